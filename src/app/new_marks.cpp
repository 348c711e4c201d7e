#include "app/new_marks.hpp"

#include <algorithm>

namespace ordovan::app {

NewMarks::NewMarks(std::vector<std::string> ids) {
  for (std::string& id : ids) add(std::move(id));
}

NewMarks NewMarks::atOpening(const workspace::WorkspaceStore& store,
                             const std::optional<std::string>& lastOpened) {
  NewMarks marks;
  if (!lastOpened) return marks;
  auto ids = std::make_shared<std::vector<std::string>>(store.idsCreatedAfter(*lastOpened));
  if (!ids->empty())
    if (auto last = store.oldestKeyAfter(*lastOpened)) {
      Head head;
      head.count = static_cast<std::int64_t>(ids->size());
      head.last.id = std::move(last->first);
      head.last.createdAt = std::move(last->second);
      marks.head_ = std::move(head);
    }
  marks.opened_ = std::move(ids);
  return marks;
}

void NewMarks::add(std::string id) {
  addedSet_.insert(id);
  added_.push_back(std::move(id));
}

bool NewMarks::markedAtOpening(std::string_view id) const {
  return opened_ && std::binary_search(opened_->begin(), opened_->end(), id);
}

bool NewMarks::has(std::string_view id) const {
  return markedAtOpening(id) || addedSet_.count(std::string(id)) != 0;
}

std::size_t NewMarks::size() const {
  return (opened_ ? opened_->size() : 0) + added_.size();
}

std::vector<std::string> NewMarks::ids() const {
  std::vector<std::string> out;
  out.reserve(size());
  if (opened_) out = *opened_;
  out.insert(out.end(), added_.begin(), added_.end());
  return out;
}

std::vector<std::string> NewMarks::among(const std::vector<workspace::MatterSummary>& rows) const {
  std::vector<std::string> out;
  for (const workspace::MatterSummary& s : rows)
    if (has(s.id)) out.push_back(s.id);
  return out;
}

}  // namespace ordovan::app
