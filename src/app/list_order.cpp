#include "app/list_order.hpp"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_set>

namespace ordovan::app {
namespace {

// Sorts positions rather than the records themselves, so that each record moves once however
// large it is, and looks the marks up in a set, so that thousands of new matters stay cheap.
template <typename T>
std::vector<T> marksFirst(std::vector<T> list, const std::vector<std::string>& newMarks) {
  const std::unordered_set<std::string_view> marked(newMarks.begin(), newMarks.end());
  std::vector<std::size_t> order(list.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return list[a].createdAt > list[b].createdAt;
  });
  if (!marked.empty()) {
    std::stable_partition(order.begin(), order.end(),
                          [&](std::size_t i) { return marked.count(list[i].id) != 0; });
  }
  std::vector<T> out;
  out.reserve(list.size());
  for (std::size_t i : order) out.push_back(std::move(list[i]));
  return out;
}

}  // namespace

std::vector<workspace::MatterSummary> listOrder(std::vector<workspace::MatterSummary> list,
                                                const std::vector<std::string>& newMarks) {
  return marksFirst(std::move(list), newMarks);
}

std::vector<Matter> listOrder(std::vector<Matter> list, const std::vector<std::string>& newMarks) {
  return marksFirst(std::move(list), newMarks);
}

}  // namespace ordovan::app
