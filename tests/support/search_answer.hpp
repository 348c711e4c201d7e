// A search's whole answer as one text (counts, matters in order, every hit with its marks), so two
// stores' answers to the same search compare byte for byte.
#pragma once

#include <string>

#include "workspace/search_index.hpp"

namespace ordovan::testing {

inline std::string searchAnswer(const workspace::SearchResult& r) {
  std::string out = std::to_string(r.count) + " of " + std::to_string(r.total) + "\n";
  for (const workspace::SearchMatch& m : r.matches) {
    out += m.summary.id + " " + m.summary.no + " " + m.summary.title + "\n";
    for (const workspace::SearchHit& h : m.hits) {
      out += "  " + h.field + " | " + h.label + " | " + h.text + " |";
      for (const auto& [b, e] : h.marks) {
        out += ' ';
        out += std::to_string(b);
        out += '-';
        out += std::to_string(e);
      }
      out += "\n";
    }
  }
  return out;
}

}  // namespace ordovan::testing
