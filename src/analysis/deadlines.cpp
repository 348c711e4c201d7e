#include "analysis/deadlines.hpp"

#include <algorithm>
#include <functional>
#include <string_view>

#include "text/calendar.hpp"
#include "text/court_holidays.hpp"
#include "text/utf8.hpp"

namespace ordovan::analysis {

namespace {

struct Period {
  int amount = 0;
  enum Unit { Days, Years } unit = Days;
};

// Whose legal holidays can carry a rule's date: the courts of the law that sets the period, or,
// for a date the caller reports, the courts of the state the matter arose in (Florida's when it
// is Florida or unstated; no list is held for another state).
enum class Courts { florida, federal, ofTheState };

struct DeadlineRule {
  std::string_view id;
  std::string_view trigger;  // a DateMention kind
  std::string_view title;
  std::string_view rule;  // the citation shown to users
  std::function<bool(const DeadlineContext&, const std::string& triggerDate)> applies;
  Period period;
  // The basis reads: before + "(" + long trigger date + ")" + after.
  std::string_view basisBefore;
  std::string_view basisAfter = {};
  Courts courts = Courts::florida;
};

bool floridaOrUnstated(const DeadlineContext& c) {
  return !c.state || *c.state == "FL";
}
bool personalInjury(const DeadlineContext& c) {
  return c.area == "personal-injury";
}
bool afterCutover(const std::string& date) {
  return date > kNegligenceCutover;
}

constexpr Period days(int n) {
  return {n, Period::Days};
}
constexpr Period years(int n) {
  return {n, Period::Years};
}

const std::vector<DeadlineRule>& rules() {
  using C = const DeadlineContext&;
  using D = const std::string&;
  static const std::vector<DeadlineRule> table = {
      {"fl-negligence-2y", "incident", "Negligence limitations period (2 years)",
       "§ 95.11(5)(a), Fla. Stat. — two years for an action founded on negligence; enacted by ch. "
       "2023-15, Laws of Fla. (HB 837) for causes of action accruing after March 24, 2023 "
       "(formerly "
       "numbered § 95.11(4)(a))",
       [](C c, D d) {
         return personalInjury(c) && floridaOrUnstated(c) && !c.medical && !c.death &&
                afterCutover(d);
       },
       years(2), "2 years from the incident date "},
      {"fl-negligence-4y-pre-hb837", "incident",
       "Negligence limitations period (4 years, accrued before HB 837)",
       "Former § 95.11(3)(a), Fla. Stat. (2022) — four years; ch. 2023-15, Laws of Fla., applies "
       "the "
       "two-year period only to causes of action accruing after March 24, 2023",
       [](C c, D d) {
         return personalInjury(c) && floridaOrUnstated(c) && !c.medical && !c.death &&
                !afterCutover(d);
       },
       years(4), "4 years from the incident date "},
      {"fl-pip-14d", "incident", "PIP initial-treatment window (14 days)",
       "§ 627.736(1)(a), Fla. Stat. — PIP medical benefits cover initial services and care only if "
       "received within 14 days after the motor vehicle accident",
       [](C c, D) { return personalInjury(c) && floridaOrUnstated(c) && c.motorVehicle; }, days(14),
       "14 days after the accident "},
      {"fl-medmal-2y", "incident",
       "Medical malpractice limitations period (2 years from discovery)",
       "§ 95.11(5)(c), Fla. Stat. — two years from when the incident or injury was or should have "
       "been "
       "discovered; four-year outer limit with exceptions",
       [](C c, D) { return personalInjury(c) && floridaOrUnstated(c) && c.medical; }, years(2),
       "2 years from the incident date the caller gave ", " — discovery date may differ"},
      {"fl-wrongful-death-2y", "incident", "Wrongful death limitations period (2 years)",
       "§ 95.11(5)(e), Fla. Stat. — two years for an action for wrongful death",
       [](C c, D) { return personalInjury(c) && floridaOrUnstated(c) && c.death; }, years(2),
       "2 years from the date given for the death "},
      {"fl-sovereign-notice-3y", "incident", "Written claim to the agency (3 years)",
       "§ 768.28(6)(a), Fla. Stat. — claim presented in writing to the agency (and the Department "
       "of "
       "Financial Services where required) within 3 years after the claim accrues; suit within 4 "
       "years, § 768.28(14)",
       [](C c, D) { return floridaOrUnstated(c) && c.governmentDefendant; }, years(3),
       "3 years from the incident date "},
      {"ftca-2y",
       "incident",
       "Federal administrative claim (2 years)",
       "28 U.S.C. § 2401(b) — tort claim against the United States presented in writing to the "
       "federal agency within two years after it accrues",
       [](C c, D) { return c.federalDefendant; },
       years(2),
       "2 years from the incident date ",
       {},
       Courts::federal},
      {"fl-civil-answer-20d", "service", "Response to a served complaint (20 days)",
       "Fla. R. Civ. P. 1.140(a)(1) — answer within 20 days after service of original process",
       [](C c, D) { return floridaOrUnstated(c) && c.area != "family"; }, days(20),
       "20 days after service "},
      {"fl-family-answer-20d", "service", "Answer to a family-law petition (20 days)",
       "Fla. Fam. L. R. P. 12.140(a)(1) — respondent serves an answer within 20 days after service",
       [](C c, D) { return floridaOrUnstated(c) && c.area == "family"; }, days(20),
       "20 days after service "},
      {"fl-speedy-trial-misd", "arrest", "Speedy trial — misdemeanor (90 days)",
       "Fla. R. Crim. P. 3.191(a) — trial within 90 days of arrest for a misdemeanor, absent a "
       "demand or waiver",
       [](C c, D) { return c.area == "criminal" && floridaOrUnstated(c); }, days(90),
       "90 days after the arrest "},
      {"fl-speedy-trial-felony", "arrest", "Speedy trial — felony (175 days)",
       "Fla. R. Crim. P. 3.191(a) — trial within 175 days of arrest for a felony, absent a demand "
       "or waiver",
       [](C c, D) { return c.area == "criminal" && floridaOrUnstated(c); }, days(175),
       "175 days after the arrest "},
      {"bia-appeal-30d",
       "decision",
       "Appeal of an immigration judge's decision (30 days)",
       "8 C.F.R. § 1003.38(b) — notice of appeal to the Board of Immigration Appeals within 30 "
       "calendar days after the decision",
       [](C c, D) { return c.area == "immigration"; },
       days(30),
       "30 days after the decision ",
       {},
       Courts::federal},
      {"asylum-1y",
       "entry",
       "Asylum one-year filing deadline",
       "INA § 208(a)(2)(B), 8 U.S.C. § 1158(a)(2)(B) — asylum application within 1 year after "
       "arrival, subject to exceptions",
       [](C c, D) { return c.area == "immigration"; },
       years(1),
       "1 year after the arrival date given ",
       {},
       Courts::federal},
      {"court-date-stated",
       "court",
       "Court date the caller reported",
       "Caller-reported date — confirm against the court docket or the notice itself",
       [](C, D) { return true; },
       days(0),
       "Date the caller gave ",
       {},
       Courts::ofTheState},
  };
  return table;
}

std::string dueDate(const std::string& trigger, Period p) {
  return p.unit == Period::Years ? text::addYears(trigger, p.amount)
                                 : text::addDays(trigger, p.amount);
}

// The due date is never moved; a weekend is only pointed out.
std::string weekendNote(const std::string& due) {
  const int dow = text::weekdayOf(due);
  if (dow != 0 && dow != 6) return {};
  return std::string(" — falls on a ") + (dow == 0 ? "Sunday" : "Saturday") +
         "; the time-computation rules may carry it to the next business day";
}

// The holiday list a rule's date meets; none for a caller's date in a state whose list is not held.
std::optional<text::CourtCalendar> calendarOf(Courts courts, const DeadlineContext& c) {
  if (courts == Courts::ofTheState && !floridaOrUnstated(c)) return std::nullopt;
  return courts == Courts::federal ? text::CourtCalendar::federal : text::CourtCalendar::florida;
}

// A weekday that is a legal holiday of the rule's courts is pointed out the same way; the date
// still stays.
std::string holidayNote(const std::string& due, Courts courts, const DeadlineContext& c) {
  const auto calendar = calendarOf(courts, c);
  if (!calendar) return {};
  const auto holiday = text::courtHolidayOn(*calendar, due);
  if (!holiday) return {};
  std::string note = " — falls on ";
  note.append(holiday->name);
  if (holiday->observed) note.append(" (observed)");
  note.append(
      ", a legal holiday; the time-computation rules may carry it to the next business day");
  return note;
}

bool closedDay(const std::string& date, const std::optional<text::CourtCalendar>& calendar) {
  const int dow = text::weekdayOf(date);
  return dow == 0 || dow == 6 || (calendar && text::courtHolidayOn(*calendar, date));
}

}  // namespace

std::optional<DeadlineCounting> countingOf(const Deadline& deadline,
                                           const std::optional<std::string>& state) {
  const auto rule = std::find_if(rules().begin(), rules().end(),
                                 [&](const DeadlineRule& r) { return r.id == deadline.ruleId; });
  const auto colon = deadline.id.rfind(':');
  if (rule == rules().end() || colon == std::string::npos) return std::nullopt;
  DeadlineCounting out;
  out.triggerDate = deadline.id.substr(colon + 1);
  if (!text::isRealDate(out.triggerDate) || !text::isRealDate(deadline.due) ||
      dueDate(out.triggerDate, rule->period) != deadline.due)
    return std::nullopt;
  out.trigger = rule->trigger;
  out.amount = rule->period.amount;
  out.years = rule->period.unit == Period::Years;
  DeadlineContext context;
  context.state = state;
  const auto calendar = calendarOf(rule->courts, context);
  if (closedDay(deadline.due, calendar)) {
    std::string day = deadline.due;
    // A run of closed days is at most a long weekend beside a holiday or two; the bound only
    // keeps a damaged table from looping.
    for (int i = 0; i < 14 && closedDay(day, calendar); ++i) day = text::addDays(day, 1);
    out.carriedTo = day;
  }
  return out;
}

DeadlineContext deadlineContextOf(const AnalysisResult& result) {
  DeadlineContext c;
  c.area = result.area;
  c.state = result.facts.state;
  c.dates = result.dates;
  c.motorVehicle = result.motorVehicle;
  c.governmentDefendant = result.governmentDefendant;
  c.federalDefendant = result.federalDefendant;
  c.death = result.death;
  c.medical =
      result.facts.incidentType &&
      text::toLower(*result.facts.incidentType).find("medical negligence") != std::string::npos;
  return c;
}

std::vector<Deadline> computeDeadlines(const DeadlineContext& context) {
  std::vector<Deadline> out;
  for (const DeadlineRule& r : rules()) {
    // Only the first mention of the trigger kind counts, even when a later one would qualify.
    const auto mention = std::find_if(context.dates.begin(), context.dates.end(),
                                      [&](const DateMention& m) { return m.kind == r.trigger; });
    if (mention == context.dates.end() || !r.applies(context, mention->date)) continue;
    Deadline d;
    d.due = dueDate(mention->date, r.period);
    d.id = std::string(r.id) + ":" + mention->date;
    d.title = r.title;
    d.basis = std::string(r.basisBefore) + "(" + text::longDate(mention->date) + ")" +
              std::string(r.basisAfter);
    const std::string weekend = weekendNote(d.due);
    d.basis.append(weekend.empty() ? holidayNote(d.due, r.courts, context) : weekend);
    d.rule = r.rule;
    d.ruleId = r.id;
    d.sourceLine = mention->cite;
    d.verify = true;
    out.push_back(std::move(d));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Deadline& a, const Deadline& b) { return a.due < b.due; });
  return out;
}

}  // namespace ordovan::analysis
