#include "analysis/qualify.hpp"

#include <algorithm>

#include "analysis/facts.hpp"
#include "records/tables.hpp"
#include "text/calendar.hpp"
#include "text/compiled_patterns.hpp"
#include "text/join.hpp"

namespace ordovan::analysis {

namespace {

enum PatternId { kExistingClient, kOtherSide, kVendor, kSafety };

const std::vector<text::PatternSource>& patternTable() {
  static const std::vector<text::PatternSource> table = {
      {"qualify.existingClient",
       "\\b(i['’ʼ]?m (an|the) (existing|current) client|my (case|attorney) (here|with you)|calling "
       "about my case)\\b",
       "i"},
      {"qualify.otherSide",
       "\\b(opposing counsel|i represent the (defendant|plaintiff)|calling on behalf of (the "
       ")?(insurance|carrier|adjuster))\\b",
       "i"},
      {"qualify.vendor", "\\b(selling|marketing services|seo|leads for your firm|advertis\\w*)\\b",
       "i"},
      {"qualify.safety", "\\b(threat|afraid for my (life|safety)|hit me|he hurt me|she hurt me)\\b",
       "i"},
  };
  return table;
}

const text::Regex& pattern(PatternId id) {
  static const std::vector<text::Regex> compiled = text::compilePatterns(patternTable());
  return compiled[id];
}

// Rules that end the call's qualification before the practice-area test, in the order tried.
struct OutRule {
  PatternId pattern;
  bool vendor;  // a vendor call is placed in "other" and cites nothing
  const char* reason;
};

const OutRule kOutRules[] = {
    {kExistingClient, false,
     "Caller describes an existing matter with the firm — route to the matter's attorney, not "
     "intake."},
    {kOtherSide, false,
     "Caller is on the other side of a matter (counsel or carrier), not a prospective client."},
    {kVendor, true, "Vendor or solicitation call, not a prospective client."},
};

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

const std::vector<text::PatternSource>& qualifyPatterns() {
  return patternTable();
}

std::string callerAnswerText(const AnalysisResult& analysis) {
  std::vector<std::string> groups;
  for (const AnswerGroup& g : analysis.qa) {
    std::vector<std::string> callerLines;
    for (const TranscriptLine& l : g.a)
      if (l.speaker == "caller") callerLines.push_back(l.text);
    if (!callerLines.empty()) groups.push_back(text::join(callerLines, " "));
  }
  return text::join(groups, " ");
}

Qualification qualify(const AnalysisResult& analysis, const Firm& firm) {
  const std::string answers = callerAnswerText(analysis);
  for (const OutRule& rule : kOutRules) {
    if (!pattern(rule.pattern).test(answers)) continue;
    if (rule.vendor) return {"out", "other", rule.reason, std::nullopt};
    return {"out", analysis.area, rule.reason, analysis.areaCite};
  }
  if (analysis.area == "other")
    return {"refer", "other",
            "The call did not describe a matter clearly enough to place it in a practice area — "
            "review the transcript.",
            analysis.areaCite};

  const std::string label(areaLabel(analysis.area));
  const auto& state = analysis.facts.state;
  if (contains(firm.areas, analysis.area)) {
    if (state && !contains(firm.serviceStates, *state))
      return {"refer", analysis.area,
              label + ", but it arose in " + *state + "; the firm practices in " +
                  text::join(firm.serviceStates, ", ") + ". Refer to counsel there.",
              analysis.facts.locationCite};
    return {"in", analysis.area,
            label + " in " + state.value_or(firm.state) + " — inside the firm's practice areas" +
                (state ? " and service area" : "; location to confirm") + ".",
            analysis.areaCite};
  }
  std::vector<std::string> labels;
  for (const std::string& a : firm.areas) labels.emplace_back(areaLabel(a));
  return {"refer", analysis.area,
          label + " is not one of the firm's practice areas (" + text::join(labels, ", ") +
              "). Refer out.",
          analysis.areaCite};
}

std::vector<Escalation> raiseEscalations(const AnalysisResult& analysis,
                                         const std::vector<Deadline>& deadlines,
                                         const std::string& callDate) {
  std::vector<Escalation> out;
  const Facts& f = analysis.facts;

  const Injury* severe = nullptr;
  for (const Injury& i : f.injuries)
    if (i.severity == "severe") {
      severe = &i;
      break;
    }
  if (analysis.death) {
    out.push_back({"urgent", "A death was reported on the call.",
                   severe ? std::optional<Citation>(severe->cite) : std::nullopt});
  } else if (severe) {
    std::string text = severe->text;
    if (!text.empty() && text.back() == '.') text.pop_back();
    out.push_back({"urgent", "Serious injury reported: " + text + ".", severe->cite});
  }

  if (f.custody) out.push_back({"urgent", "Someone is in custody right now.", f.custodyCite});

  for (const Deadline& d : deadlines) {
    const long long days = text::daysBetween(callDate, d.due);
    if (days < 0 || days > 30) continue;
    out.push_back({days <= 14 ? "urgent" : "soon",
                   d.title + " falls on " + text::longDate(d.due) + " — " +
                       text::plural(days, "day", "days") + " from now (verify).",
                   d.sourceLine});
  }

  if (f.noTreatmentYet && analysis.area == "personal-injury")
    out.push_back({"soon", "Caller has not been seen by a doctor yet.", f.treatmentCite});
  if (f.minorsInvolved) out.push_back({"soon", "A minor is involved.", f.narrativeCite});
  if (pattern(kSafety).test(f.narrative.value_or("")))
    out.push_back({"urgent", "Caller described a safety risk.", f.narrativeCite});
  return out;
}

std::string nextBusinessMorning(const std::string& date, int weekday, int hour) {
  auto isWeekday = [](int dow) { return dow >= 1 && dow <= 5; };
  if (isWeekday(weekday) && hour < 9) return date;
  std::string day = date;
  int dow = weekday;
  do {
    day = text::addDays(day, 1);
    dow = (dow + 1) % 7;
  } while (!isWeekday(dow));
  return day;
}

}  // namespace ordovan::analysis
