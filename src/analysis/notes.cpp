/*
 * Resolves each cited line by linear search in one shared list, whose order of growth is the
 * numbering.
 */
#include "analysis/notes.hpp"

#include <algorithm>

namespace ordovan::analysis {

std::vector<NoteRef> Notes::cite(const Citation& cite) {
  std::vector<NoteRef> refs;
  for (int n : cite) {
    if (std::any_of(refs.begin(), refs.end(), [n](const NoteRef& r) { return r.line == n; }))
      continue;
    auto it = std::find(lines_.begin(), lines_.end(), n);
    // Taking insert's result keeps the iterator valid after the vector grows.
    if (it == lines_.end()) it = lines_.insert(lines_.end(), n);
    refs.push_back(NoteRef{n, static_cast<int>(it - lines_.begin()) + 1});
  }
  return refs;
}

}  // namespace ordovan::analysis
