// Matter assembly: the single place where one call becomes a complete matter file. Runs the fact
// extraction, deadlines, qualification, escalations and conflict check, and writes the title,
// summary, next action and first timeline entry. Pure: the present instant is an argument.
#pragma once

#include <string>
#include <vector>

#include "analysis/conflicts.hpp"
#include "analysis/facts.hpp"
#include "records/records.hpp"
#include "text/regex.hpp"

namespace ordovan::analysis {

// Throws text::ZoneError when the intake's startedAt is not an instant or the firm's timezone is
// not a zone of the tz database; any transcript otherwise yields a matter. `existing` is every
// matter of the workspace in the controller's order; `now` is an ISO 8601 instant.
Matter buildMatter(const Intake& intake, const Firm& firm, const std::vector<Matter>& existing,
                   const std::string& matterNo, const std::string& now);
// The same against matters prepared once for the conflict check: what the overload above gives
// for the matters the index holds, without normalising their parties again.
Matter buildMatter(const Intake& intake, const Firm& firm, const ConflictSource& existing,
                   const std::string& matterNo, const std::string& now);

// What buildMatter works out from the call alone, before anything of the workspace is read: the
// transcript's facts, parties and dates, the deadlines, qualification, escalations and summary.
// It is the long part of building a matter, so a caller can do it before taking the workspace.
struct CallReading {
  AnalysisResult analysis;  // parties without ids yet
  std::vector<Deadline> deadlines;
  Qualification qualification;
  std::vector<Escalation> escalations;
  std::vector<SummaryPart> summary;
  std::string callTime;  // the call's local time of day
  std::string due;       // the next business morning
};
// Throws text::ZoneError as buildMatter does.
CallReading readCall(const Intake& intake, const Firm& firm);
// buildMatter from the reading of the same intake (its id and receivedAt may have been settled
// since): gives what buildMatter gives.
Matter buildMatter(CallReading reading, const Intake& intake, const Firm& firm,
                   const ConflictSource& existing, const std::string& matterNo,
                   const std::string& now);

// Surname, " — ", the incident kind, and the place when it is short enough.
std::string matterTitle(const Facts& facts, const std::string& area);

const std::vector<text::PatternSource>& assemblyPatterns();

}  // namespace ordovan::analysis
