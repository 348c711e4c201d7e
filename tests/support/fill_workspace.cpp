// Fills the firm workspace of a data folder with COUNT tiny matters in one write, for the suites
// that need a large rail without building thousands of calls:
//   ordovan_fill_workspace DATA_DIR COUNT
// Matter i (from 1) is "m-fill-<i>", numbered OV-2025-<i>, created i minutes after New Year
// 2025; every status and a few practice areas take turns, every seventh has an open conflict flag
// and every eleventh an urgent escalation, so that filters have something to find; each has a
// next action due on one of the 400 days from New Year 2026, so that the docket has rows.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "records/instant.hpp"
#include "records/tables.hpp"
#include "text/calendar.hpp"
#include "workspace/data_dir.hpp"
#include "workspace/store.hpp"

namespace {

using namespace ordovan;

Matter tinyMatter(std::size_t i) {
  static const char* const kAreas[] = {"personal-injury", "family", "criminal", "immigration"};
  const auto& statuses = statusLabels();
  char digits[16];
  std::snprintf(digits, sizeof digits, "%05zu", i);
  char number[16];
  std::snprintf(number, sizeof number, "%04zu", i);
  Matter m;
  m.id = std::string("m-fill-") + digits;
  m.firmId = "firm";
  m.no = std::string("OV-2025-") + number;
  m.title = "Filler " + std::to_string(i) + " — generated matter";
  const std::int64_t newYear2025 = 1735689600000;
  m.createdAt = formatInstant(newYear2025 + static_cast<std::int64_t>(i) * 60000);
  m.updatedAt = m.createdAt;
  m.status = std::string(statuses[i % statuses.size()].key);
  m.area = kAreas[i % 4];
  if (i % 7 == 0) {
    ConflictFlag flag;
    flag.id = m.id + "-f1";
    flag.matterNo = "OV-2025-0001";
    flag.matterId = "m-fill-00001";
    flag.matchedName = "Someone Else";
    m.conflicts.push_back(flag);
  }
  m.nextAction.text = "Call the client back";
  m.nextAction.due = text::addDays("2026-01-01", static_cast<long long>(i % 400));
  m.nextAction.why = "Generated";
  if (i % 11 == 0) {
    Escalation e;
    e.level = "urgent";
    m.escalations.push_back(e);
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATA_DIR COUNT\n", argv[0]);
    return 2;
  }
  try {
    const auto where =
        workspace::resolveLocations(std::string(argv[1]), workspace::currentEnvironment());
    const std::size_t count = std::strtoul(argv[2], nullptr, 10);
    std::vector<Matter> list;
    list.reserve(count);
    for (std::size_t i = 1; i <= count; ++i) list.push_back(tinyMatter(i));
    auto store = workspace::WorkspaceStore::open(where, workspace::Workspace::firm);
    store.putMatters(list);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
