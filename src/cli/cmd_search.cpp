#include <iostream>

#include "app/view_models.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "records/tables.hpp"
#include "text/join.hpp"
#include "text/number_text.hpp"
#include "workspace/search_index.hpp"

namespace ordovan::cli {

namespace {

// Matters listed unless --limit or --all asks for another number.
constexpr std::size_t kShownByDefault = 50;

// A word with one dash in front ("-ibanez", a name typed after a hyphen) is the text searched
// for, not an option: only "--" starts one here. Such words move after the end of the options,
// joining what a "--" of the user's already ends them with.
CommandArgs withDashedTextLast(const CommandArgs& argv) {
  CommandArgs options, texts;
  std::size_t i = 0;
  for (; i < argv.size() && argv[i] != "--"; ++i) {
    const std::string& arg = argv[i];
    if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-')
      texts.push_back(arg);
    else
      options.push_back(arg);
  }
  if (texts.empty()) return argv;
  options.push_back("--");
  options.insert(options.end(), texts.begin(), texts.end());
  if (i < argv.size())
    options.insert(options.end(), argv.begin() + static_cast<long>(i) + 1, argv.end());
  return options;
}

// A filter's key as given, refused with the keys there are when it is none of them: an unknown key
// would silently match nothing.
std::optional<std::string> knownKey(const Args& a, const char* option,
                                    const std::vector<KeyLabel>& table) {
  const auto given = a.value(option);
  if (!given) return std::nullopt;
  std::string keys;
  for (const KeyLabel& k : table) {
    if (k.key == *given) return given;
    keys.append(keys.empty() ? "" : ", ").append(k.key);
  }
  throw UsageError("--" + std::string(option) + " takes one of " + keys + ", not '" + *given + "'");
}

}  // namespace

int cmdSearch(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(withDashedTextLast(argv), {"status", "area", kWorkspaceOption, "limit"},
                           {"json", "flagged", "urgent", "all"});
  if (a.positional.size() > 1)
    throw UsageError("expected one search text (quote a text with spaces)");
  std::size_t shown = kShownByDefault;
  if (const auto limit = a.value("limit")) {
    if (a.has("all")) throw UsageError("--limit and --all together");
    const bool digits = !limit->empty() && limit->size() <= 9 &&
                        limit->find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoul(*limit) == 0)
      throw UsageError("--limit takes a number of matters from 1, not '" + *limit + "'");
    shown = std::stoul(*limit);
  }
  if (a.has("all")) shown = static_cast<std::size_t>(-1);
  workspace::SearchQuery q;
  q.text = a.positional.empty() ? std::string() : a.positional.front();
  q.status = knownKey(a, "status", statusLabels());
  q.area = knownKey(a, "area", areaLabels());
  q.flagged = a.has("flagged");
  q.urgent = a.has("urgent");
  q.limit = shown;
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
  const auto listed = static_cast<std::int64_t>(result.matches.size());
  if (result.count > listed)
    std::cout << "and " << text::groupedCount(result.count - listed)
              << " more (--all, --limit N)\n";
  std::cout << text::groupedCount(result.count) << " of " << text::groupedCount(result.total) << " "
            << text::pluralNoun(result.total, "matter", "matters") << "\n";
  return 0;
}

}  // namespace ordovan::cli
