// The notes of a matter's document, on the screen and in the matter-file PDF alike: every
// transcript line a citation names gets one note, numbered from 1 in the order the document
// first cites it, so the same line keeps its number wherever it is cited again.
#pragma once

#include <vector>

#include "records/records.hpp"

namespace ordovan::analysis {

// A cited line and the number of its note.
struct NoteRef {
  int line = 0;
  int number = 0;
};

class Notes {
 public:
  // The notes `cite` points to, in its order and without repeats; lines not cited before take
  // the next numbers.
  std::vector<NoteRef> cite(const Citation& cite);
  // The cited lines by note: the line of note k is lines()[k - 1].
  const std::vector<int>& lines() const { return lines_; }

 private:
  std::vector<int> lines_;
};

}  // namespace ordovan::analysis
