// The matters a window shows as New: those an opening found created since the workspace was last
// opened, then those the session itself added (a hand-added call, a pulled one), in that order.
// An opening can mark most of a large workspace, so its marks are kept once, sorted, shared by
// every copy, and asked one id at a time; what is sent and hashed per request is only what a
// page shows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "workspace/store.hpp"

namespace ordovan::app {

class NewMarks {
 public:
  NewMarks() = default;
  // Marks these ids, in this order (repeats and ids no matter has are allowed).
  explicit NewMarks(std::vector<std::string> ids);
  // An opening's marks: every matter created after `lastOpened` (none without it). They are then
  // the head of newest-first order, which `openingHead` keeps for the pages.
  static NewMarks atOpening(const workspace::WorkspaceStore& store,
                            const std::optional<std::string>& lastOpened);

  void add(std::string id);
  bool has(std::string_view id) const;
  bool markedAtOpening(std::string_view id) const;
  bool empty() const { return size() == 0; }
  std::size_t size() const;
  // Every marked id: the opening's ascending, then the others in the order they were added.
  std::vector<std::string> ids() const;
  // The ids added after the opening (or given to the constructor).
  const std::vector<std::string>& added() const { return added_; }
  // The marked ids among `rows`, in their order.
  std::vector<std::string> among(const std::vector<workspace::MatterSummary>& rows) const;

  // How many matters the opening marked and the oldest of them (its id and createdAt only): at
  // the opening these were exactly the first `count` matters of newest-first order.
  struct Head {
    std::int64_t count = 0;
    workspace::MatterSummary last;
  };
  const std::optional<Head>& openingHead() const { return head_; }

 private:
  std::shared_ptr<const std::vector<std::string>> opened_;  // ascending
  std::optional<Head> head_;
  std::vector<std::string> added_;
  std::unordered_set<std::string> addedSet_;
};

}  // namespace ordovan::app
