#include "app/backup_rotation.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include "text/calendar.hpp"

namespace ordovan::app {

namespace {

std::string mondayOf(const std::string& date) {
  return text::addDays(date, -((text::weekdayOf(date) + 6) % 7));
}

}  // namespace

std::vector<std::string> backupsToPrune(std::vector<std::string> dates, RotationRule rule) {
  std::sort(dates.begin(), dates.end(), std::greater<>());
  dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
  std::set<std::string> kept;
  // Each period's newest backup stands for it; a period whose newest an earlier rule kept
  // already is not counted again, so the weeks reach back past the days.
  const auto keepNewestOf = [&](int periods,
                                const std::function<std::string(const std::string&)>& periodOf) {
    std::string last;
    int taken = 0;
    for (const std::string& d : dates) {
      if (taken >= periods) return;
      const std::string period = periodOf(d);
      if (period == last) continue;
      last = period;
      if (kept.insert(d).second) ++taken;
    }
  };
  keepNewestOf(rule.days, [](const std::string& d) { return d; });
  keepNewestOf(rule.weeks, mondayOf);
  std::vector<std::string> pruned;
  for (auto it = dates.rbegin(); it != dates.rend(); ++it)
    if (kept.count(*it) == 0) pruned.push_back(*it);
  return pruned;
}

}  // namespace ordovan::app
