// Three small decisions taken for every new call: whether the caller is a prospective client
// inside the firm's practice, what an attorney should see first, and when the next action is due.
#pragma once

#include <string>
#include <vector>

#include "records/records.hpp"
#include "text/regex.hpp"

namespace ordovan::analysis {

struct AnalysisResult;

// "in", "refer" or "out", with the reason in words; the first rule that applies decides.
Qualification qualify(const AnalysisResult& analysis, const Firm& firm);

// Urgent and soon items in the order raised (not sorted): the first one's reason becomes the
// why of an in-practice call's next action. callDate is the call's local calendar date.
std::vector<Escalation> raiseEscalations(const AnalysisResult& analysis,
                                         const std::vector<Deadline>& deadlines,
                                         const std::string& callDate);

// The call's own date when it came in before 9 on a weekday, else the next weekday.
// weekday: 0 = Sunday … 6 = Saturday; hour 0–23. Holidays are not considered.
std::string nextBusinessMorning(const std::string& date, int weekday, int hour);

// The caller lines of every answer group, joined by single spaces.
std::string callerAnswerText(const AnalysisResult& analysis);

const std::vector<text::PatternSource>& qualifyPatterns();

}  // namespace ordovan::analysis
