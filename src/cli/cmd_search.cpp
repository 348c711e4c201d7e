#include <iostream>

#include "app/view_models.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "records/tables.hpp"
#include "text/join.hpp"
#include "text/number_text.hpp"
#include "workspace/search_index.hpp"

namespace ordovan::cli {

int cmdSearch(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a =
      parseArgs(argv, {"status", "area", kWorkspaceOption}, {"json", "flagged", "urgent"});
  if (a.positional.size() > 1)
    throw UsageError("expected one search text (quote a text with spaces)");
  workspace::SearchQuery q;
  q.text = a.positional.empty() ? std::string() : a.positional.front();
  q.status = a.value("status");
  q.area = a.value("area");
  q.flagged = a.has("flagged");
  q.urgent = a.has("urgent");
  q.limit = static_cast<std::size_t>(-1);
  OpenWorkspace open = openForCommand(a, global);
  workspace::SearchResult result;
  try {
    result = app::service::search(app::service::directAccess(open.store), q);
  } catch (const workspace::SearchError& e) {
    throw UsageError(e.what());
  }
  if (a.has("json")) {
    Json items = Json::array();
    for (const workspace::SearchMatch& m : result.matches) {
      items.push_back(Json{{"id", m.summary.id},
                           {"no", m.summary.no},
                           {"title", m.summary.title},
                           {"status", m.summary.status},
                           {"hits", app::searchHitsJson(m.hits)}});
    }
    std::cout << dumpJson(Json{{"total", result.total}, {"count", result.count}, {"items", items}})
              << "\n";
    return 0;
  }
  if (result.matches.empty()) {
    std::cout << "No matter matches \xE2\x80\x9C" << q.text << "\xE2\x80\x9D.\n";
    return 0;
  }
  for (const workspace::SearchMatch& m : result.matches) {
    const std::string_view label = statusLabel(m.summary.status);
    std::cout << m.summary.no << " · " << m.summary.title << " · "
              << (label.empty() ? std::string_view(m.summary.status) : label) << "\n";
    for (const workspace::SearchHit& h : m.hits)
      std::cout << "    " << h.label << ": " << h.text << "\n";
  }
  std::cout << text::groupedCount(result.count) << " of " << text::groupedCount(result.total) << " "
            << text::pluralNoun(result.total, "matter", "matters") << "\n";
  return 0;
}

}  // namespace ordovan::cli
