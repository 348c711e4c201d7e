// The data each screen draws, as JSON: the rail, the workspace card and selector, the matter
// document and the inspector. Every text that depends on the data (dates in the firm's zone, day
// counts, note numbers, meta lines) is written here; the interface only lays the values out.
// Pure: "now" and the zones are arguments.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/busy.hpp"
#include "records/json.hpp"
#include "records/records.hpp"
#include "workspace/search_index.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {

// The zones a view model reads dates in: the firm's (rail, document) and the computer's own
// (sample matters' creation dates, the inspector's timeline).
struct Zones {
  std::string firm;
  std::string local;
};

// The calendar date of `instant` in `zone` (a zone that cannot be used reads as UTC).
std::string todayIn(std::string_view instant, std::string_view zone);

// "OV-2026-0031 · 9:05 PM · 2 conflict flags · urgent".
std::string railMetaLine(const workspace::MatterSummary& s, const std::string& today,
                         const Zones& zones);
// A search match's hits: [{field, label, text, marks: [[from, to], …]}], as the rail and
// `ordovan search --json` show them.
Json searchHitsJson(const std::vector<workspace::SearchHit>& hits);
Json railItem(const workspace::MatterSummary& s, bool isNew, const std::string& today,
              const Zones& zones);
// Head count and items, in the order given.
Json railView(const std::vector<workspace::MatterSummary>& list,
              const std::vector<std::string>& newMarks, const std::string& today,
              const Zones& zones);

// The rail's filter choices: every status, and the practice areas of the firm and of its matters.
Json railFilters(const std::vector<std::string>& areasInUse, const Firm& firm);

// "4 matters · 4 practice areas · intake line not connected".
// With `lineFailed` (the last check found the line refusing the firm or out of reach) the line
// reads "intake line not connected" whatever the profile holds.
std::string workspaceCardLine(std::size_t matterCount, const Firm& firm, bool lineFailed = false);
Json workspaceCard(workspace::Workspace ws, const Firm& firm, std::size_t matterCount,
                   bool lineFailed = false);
// The selector's two options and the "Synthetic records" tag.
Json workspaceHeader(workspace::Workspace ws, const Firm& firm);

// The profile as the settings screen edits it, without the clear signing secret: `secret` is
// empty and `secretSet` tells whether one is kept.
Json publicFirm(const Firm& firm);

// The matter document; `audioUrl` is the playable address of its recording, when there is one.
Json matterDocument(const Matter& m, const Zones& zones,
                    const std::optional<std::string>& audioUrl);
// The inspector for `today` (the firm's calendar date) and the busy marker. `prospectNotes`
// holds, by other matter's id, what a flag says of that matter (formerProspectNote).
Json inspectorView(const Matter& m, const std::string& today, Busy busy, const Zones& zones,
                   const std::map<std::string, std::string>& prospectNotes = {});

}  // namespace ordovan::app
