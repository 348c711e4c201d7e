// The lookup behind merging a newly named party into the list of a call's parties: the first
// party whose lower-cased name equals the new one, or, among parties of the same kind, contains
// it or is contained in it. Answering it by comparing with every earlier party made a call that
// names tens of thousands of parties take quadratic time; this index answers it in time that
// grows with the new name's length, not with the number of parties.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ordovan::analysis {

class PartyNameIndex {
 public:
  // Registers the party at position `at` (positions are given in increasing order).
  void add(std::string_view lowerName, std::string_view kind, std::size_t at);
  // The first registered position whose name equals `lowerName`, or whose kind is `kind` and
  // whose name contains `lowerName` or is contained in it.
  std::optional<std::size_t> firstMatch(std::string_view lowerName, std::string_view kind) const;

 private:
  // Every substring of the names of one kind, as a suffix automaton over their bytes; each state
  // keeps the first position whose name holds its substrings.
  class Substrings {
   public:
    Substrings();
    void add(std::string_view name, std::size_t at);
    std::optional<std::size_t> firstContaining(std::string_view text) const;

   private:
    struct State {
      std::uint32_t length = 0;
      std::int32_t link = -1;
      std::int32_t firstEdge = -1;
      std::size_t first = 0;
    };
    struct Edge {
      unsigned char byte;
      std::int32_t to;
      std::int32_t next;
    };
    std::int32_t target(std::int32_t state, unsigned char byte) const;
    void setTarget(std::int32_t state, unsigned char byte, std::int32_t to);
    std::int32_t cloneOf(std::int32_t q, std::uint32_t length);
    std::int32_t extend(std::int32_t last, unsigned char byte, std::size_t at);

    std::vector<State> states_;
    std::vector<Edge> edges_;
    std::array<std::int32_t, 256> rootTargets_;  // the root leads to every byte seen; a table
    bool empty_ = true;
  };

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using FirstByText = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;

  struct OfKind {
    Substrings substrings;
    // Names of this kind by length, each with its first position, for "contained in".
    std::map<std::size_t, FirstByText> byLength;
  };

  FirstByText firstByName_;
  std::map<std::string, OfKind, std::less<>> kinds_;
};

}  // namespace ordovan::analysis
