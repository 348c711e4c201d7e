/*
 * Builds the list of matters that are new to the firm and the one-time notices for the urgent
 * ones. morningList settles the starting instant, fetches the ids created after it, and loads each
 * matter; place ranks it and words its reason, then markTheCall adds when the first call came. The
 * results are sorted and reduced to the items shown. takeUrgentNotices runs on a finished list and
 * records the announced ids in the store's meta. The last opening is read here but never set.
 */
#include "app/morning_list.hpp"

#include <algorithm>
#include <climits>

#include "app/firm_hours.hpp"
#include "app/workspace_service.hpp"
#include "records/instant.hpp"
#include "text/calendar.hpp"
#include "text/court_holidays.hpp"

namespace ordovan::app::service {

namespace {

constexpr const char* kLastOpenedKey = "lastOpened";
constexpr const char* kUrgentNoticedKey = "urgentNoticed";
constexpr std::size_t kNoticesKept = 1000;
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
constexpr const char* kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kShortWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string daysText(long long d) {
  return std::to_string(d) + (d == 1 ? " day" : " days");
}

// What makes a matter stand where it does, and how near its deadline is (for the order within
// a priority).
struct Placed {
  MorningItem item;
  // Stands for no deadline from today on; any real count is smaller, so the first one found
  // replaces it.
  long long nearest = LLONG_MAX;
  std::string createdAt;
};

// Tries three grounds in strict order: an urgent escalation, a deadline at most 30 days off, then
// the next action. The first that holds gives both priority and reason, so an urgent matter with a
// near deadline shows only the escalation.
Placed place(const Matter& m, const std::string& today, const Firm& firm) {
  Placed p;
  p.item.id = m.id;
  p.item.no = m.no;
  p.item.title = m.title;
  p.createdAt = m.createdAt;
  // A near deadline is raised as an escalation too, counted from the day of the call; it is
  // placed below by its count from today instead.
  const auto aboutADeadline = [&](const Escalation& e) {
    return std::any_of(m.deadlines.begin(), m.deadlines.end(), [&](const Deadline& d) {
      // The link between the two is the wording alone: the escalation's reason has to begin with
      // the deadline's title and " falls on ". If that phrase changes where escalations are
      // written, near deadlines start to rank as urgent.
      return e.reason.rfind(d.title + " falls on ", 0) == 0;
    });
  };
  const auto urgent =
      std::find_if(m.escalations.begin(), m.escalations.end(),
                   [&](const Escalation& e) { return e.level == "urgent" && !aboutADeadline(e); });
  const Deadline* near = nullptr;
  for (const Deadline& d : m.deadlines) {
    if (!text::isRealDate(d.due)) continue;
    const long long days = text::daysBetween(today, d.due);
    // Past deadlines are passed over and one due today counts as 0. The strict comparison keeps
    // the first of two that fall on the same day.
    if (days >= 0 && days < p.nearest) {
      p.nearest = days;
      near = &d;
    }
  }
  if (urgent != m.escalations.end()) {
    p.item.priority = MorningPriority::urgent;
    p.item.reason = urgent->reason;
  } else if (near != nullptr && p.nearest <= 30) {
    // With deadlines 20 and 9 days off, 9 is nearest and gives deadlineWithin14. Day 14 still
    // belongs there, 15 to 30 give deadlineWithin30, and 31 leaves the matter to its next action.
    p.item.priority =
        p.nearest <= 14 ? MorningPriority::deadlineWithin14 : MorningPriority::deadlineWithin30;
    p.item.reason = near->title;
    p.item.reason.append(" falls on ")
        .append(text::longDate(near->due))
        .append(" — ")
        .append(p.nearest == 0 ? std::string("today") : daysText(p.nearest) + " from now")
        .append(" (verify).");
  } else {
    const std::string& due = m.nextAction.due;
    // Dates written year first compare correctly as text. An overdue action counts as due today;
    // one without a real date ranks as later and shows its text alone.
    const bool today_ = text::isRealDate(due) && due <= today;
    p.item.priority = today_ ? MorningPriority::callbackToday : MorningPriority::later;
    p.item.reason = m.nextAction.text;
    if (text::isRealDate(due)) {
      // On 2026-03-10, a due date of 2026-03-09 reads "Due since Monday, March 9, 2026." and one
      // of 2026-03-10 reads "Due today."
      p.item.reason.append(" Due ")
          .append(due < today ? "since " : "")
          .append(due == today ? "today" : text::longDateWithWeekday(due));
      // The next business morning does not skip holidays; the list says when the courts close.
      const auto holiday = text::courtHolidayOn(
          firm.state == "FL" ? text::CourtCalendar::florida : text::CourtCalendar::federal, due);
      if (holiday) {
        p.item.reason.append(", ").append(holiday->name);
        if (holiday->observed) p.item.reason.append(" (observed)");
        p.item.reason.append(", a court holiday");
      }
      p.item.reason.append(".");
    }
  }
  return p;
}

// Goes by the matter's first call. Without a call, or with a zone that cannot be resolved,
// calledAt stays empty and afterHours false.
void markTheCall(MorningItem& item, const Matter& m, const Firm& firm, const FirmHours& hours) {
  if (m.intakes.empty()) return;
  try {
    const text::ZonedParts at = text::zonedParts(m.intakes.front().startedAt, firm.timezone);
    const text::YearMonthDay ymd = text::parseDate(at.date);
    item.calledAt = std::string(kShortWeekdays[at.dow]) + ", " + kShortMonths[ymd.month - 1] + " " +
                    std::to_string(ymd.day) + ", " + text::timeOfDay(at.hour, at.minute);
    const bool weekday = at.dow >= 1 && at.dow <= 5;
    // The opening hour is inside and the closing hour outside: with hours 9 to 17, a call at 16:59
    // is in hours and one at 17:00 is after them. Weekends count as after hours throughout;
    // holidays are not looked at.
    item.afterHours = !weekday || at.hour < hours.opens || at.hour >= hours.closes;
  } catch (const text::ZoneError&) {
    // A firm zone that names nothing: the call's time cannot be placed, so nothing is marked.
  }
}

}  // namespace

const char* priorityKey(MorningPriority p) {
  switch (p) {
    case MorningPriority::urgent:
      return "urgent";
    case MorningPriority::deadlineWithin14:
      return "deadline-14";
    case MorningPriority::deadlineWithin30:
      return "deadline-30";
    case MorningPriority::callbackToday:
      return "callback-today";
    case MorningPriority::later:
      // Leaves the switch for the return below, which also answers a value outside the enum.
      // Without a default case, a compiler can warn when a new priority has no key.
      break;
  }
  return "later";
}

const char* priorityLabel(MorningPriority p) {
  switch (p) {
    case MorningPriority::urgent:
      return "Urgent";
    case MorningPriority::deadlineWithin14:
      return "Deadline within 14 days";
    case MorningPriority::deadlineWithin30:
      return "Deadline within 30 days";
    case MorningPriority::callbackToday:
      return "Call back today";
    case MorningPriority::later:
      break;
  }
  return "Later";
}

MorningList morningList(const Environment& env, const StoreAccess& access, const Firm& firm,
                        const std::optional<std::string>& since) {
  MorningList out;
  if (since) {
    const auto ms = parseInstantMs(*since);
    if (!ms)
      throw OperationError(OperationError::Kind::invalid,
                           "--since needs an instant such as 2026-03-09T21:00:00Z, not " + *since);
    // Written back in the program's own form, since the store is asked with this text and not with
    // the user's spelling.
    out.since = formatInstant(*ms);
  } else {
    inStore(access, [&](workspace::WorkspaceStore& store) {
      if (auto meta = store.getMeta(kLastOpenedKey); meta && meta->is_string())
        out.since = meta->get<std::string>();
      return 0;
    });
    // Reached when no opening is recorded, or the record is not a string: the list then covers the
    // last 24 hours.
    if (out.since.empty()) out.since = formatInstant(env.nowMs() - kDayMs);
  }
  std::string today;
  try {
    today = text::zonedParts(env.nowInstant(), firm.timezone).date;
  } catch (const text::ZoneError&) {
    // With an unusable zone, today is the date written in the present instant, so the list is
    // still made.
    today = env.nowInstant().substr(0, 10);
  }
  const auto ids = inStore(
      access, [&](workspace::WorkspaceStore& store) { return store.idsCreatedAfter(out.since); });
  const std::string now = env.nowInstant();
  const FirmHours hours = firmHours(access);
  std::vector<Placed> placed;
  for (const std::string& id : ids) {
    // Each matter is loaded separately after the ids were read, so one may be gone by now; it is
    // skipped.
    const auto m = findMatter(access, id, MatterName::id);
    // A matter dated after the present (a clock set back, a seeded sample) is not news yet.
    if (!m || m->createdAt > now) continue;
    Placed p = place(*m, today, firm);
    markTheCall(p.item, *m, firm, hours);
    placed.push_back(std::move(p));
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    // Compares the enumerators by their declared order, so reordering MorningPriority reorders the
    // list.
    if (a.item.priority != b.item.priority) return a.item.priority < b.item.priority;
    // `nearest` may also be set on urgent and later matters; there it must not count, and the
    // earlier call goes first.
    const bool byDeadline = a.item.priority == MorningPriority::deadlineWithin14 ||
                            a.item.priority == MorningPriority::deadlineWithin30;
    if (byDeadline && a.nearest != b.nearest) return a.nearest < b.nearest;
    return a.createdAt < b.createdAt;
  });
  for (Placed& p : placed) out.items.push_back(std::move(p.item));
  return out;
}

std::vector<MorningNotice> takeUrgentNotices(const StoreAccess& access, const MorningList& list) {
  std::vector<MorningNotice> out;
  inStore(access, [&](workspace::WorkspaceStore& store) {
    // Looking up the ids and recording them belong in one transact call; apart, two runs could
    // both find a matter unannounced. An id is recorded before the caller shows its notice.
    return store.transact([&] {
      Json noticed = store.getMeta(kUrgentNoticedKey).value_or(Json::array());
      if (!noticed.is_array()) noticed = Json::array();
      for (const MorningItem& item : list.items) {
        if (item.priority != MorningPriority::urgent) continue;
        if (std::find(noticed.begin(), noticed.end(), Json(item.id)) != noticed.end()) continue;
        // Added at the end, which keeps the oldest ids in front for the trimming below: 1003 ids
        // lose the first 3.
        noticed.push_back(item.id);
        out.push_back({item.id, "Urgent: " + item.no + " " + item.title, item.reason});
      }
      // Only the newest are kept: a matter older than these is not new on any morning list.
      if (noticed.size() > kNoticesKept)
        noticed.erase(noticed.begin(),
                      noticed.begin() + static_cast<std::ptrdiff_t>(noticed.size() - kNoticesKept));
      if (!out.empty()) store.setMeta(kUrgentNoticedKey, noticed);
      return 0;
    });
  });
  return out;
}

}  // namespace ordovan::app::service
