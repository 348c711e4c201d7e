#include "deliverables/calendar_file.hpp"

#include <libical/ical.h>

#include <string>
#include <vector>

#include "text/calendar.hpp"

namespace ordovan::deliverables {

namespace {

constexpr const char* kUidDomain = "@ordovan.tarrow.org";
// The reminders of every event, in days before it.
constexpr int kReminderDays[] = {7, 1};

icaltimetype dateValue(std::string_view date) {
  const text::YearMonthDay ymd = text::parseDate(date);
  icaltimetype t = icaltime_null_date();
  t.year = static_cast<int>(ymd.year);
  t.month = ymd.month;
  t.day = ymd.day;
  return t;
}

// "2026-06-12T12:00:00.000Z" (or without the fraction) as a UTC date-time; an instant that
// cannot be read becomes the Unix epoch rather than an invalid property.
icaltimetype utcValue(std::string_view instant) {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  if (instant.size() >= 19 && text::isRealDate(instant.substr(0, 10))) {
    const text::YearMonthDay ymd = text::parseDate(instant.substr(0, 10));
    const auto two = [&](std::size_t at) {
      const char a = instant[at], b = instant[at + 1];
      return a >= '0' && a <= '9' && b >= '0' && b <= '9' ? (a - '0') * 10 + (b - '0') : 0;
    };
    year = static_cast<int>(ymd.year);
    month = ymd.month;
    day = ymd.day;
    hour = two(11);
    minute = two(14);
    second = two(17);
  }
  icaltimetype t = icaltime_null_time();
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.zone = icaltimezone_get_utc_timezone();
  return t;
}

std::string summaryOf(const Matter& m, const std::string& what) {
  std::string s = m.no;
  s.append(" · ").append(what);
  return s;
}

struct EventText {
  std::string uid;
  std::string date;
  std::string summary;
  std::string description;
};

icalcomponent* event(const EventText& e, const icaltimetype& stamp) {
  icalcomponent* ev = icalcomponent_new_vevent();
  icalcomponent_add_property(ev, icalproperty_new_uid(e.uid.c_str()));
  icalcomponent_add_property(ev, icalproperty_new_dtstamp(stamp));
  icalcomponent_add_property(ev, icalproperty_new_dtstart(dateValue(e.date)));
  icalcomponent_add_property(ev, icalproperty_new_dtend(dateValue(text::addDays(e.date, 1))));
  icalcomponent_add_property(ev, icalproperty_new_summary(e.summary.c_str()));
  icalcomponent_add_property(ev, icalproperty_new_description(e.description.c_str()));
  // A day that blocks nothing: the attorney's free time is not the docket's to claim.
  icalcomponent_add_property(ev, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
  for (const int days : kReminderDays) {
    icalcomponent* alarm = icalcomponent_new_valarm();
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icaltriggertype trigger = icaltriggertype_from_int(0);
    trigger.duration = icaldurationtype_from_int(-days * 24 * 60 * 60);
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    icalcomponent_add_property(alarm, icalproperty_new_description(e.summary.c_str()));
    icalcomponent_add_component(ev, alarm);
  }
  return ev;
}

}  // namespace

std::string deadlineEventUid(const Matter& matter, const Deadline& deadline) {
  std::string uid = "deadline-";
  uid.append(deadline.id).append(".").append(matter.id).append(kUidDomain);
  return uid;
}

std::string nextActionEventUid(const Matter& matter) {
  std::string uid = "next-action.";
  uid.append(matter.id).append(kUidDomain);
  return uid;
}

struct CalendarFile::Calendar {
  icalcomponent* root = nullptr;
  ~Calendar() {
    if (root != nullptr) icalcomponent_free(root);
  }
};

CalendarFile::CalendarFile(std::string_view stampedAt)
    : calendar_(std::make_unique<Calendar>()), stamp_(stampedAt) {
  calendar_->root = icalcomponent_new_vcalendar();
  icalcomponent_add_property(calendar_->root, icalproperty_new_version("2.0"));
  icalcomponent_add_property(calendar_->root,
                             icalproperty_new_prodid("-//Tarrow//Ordovan " ORDOVAN_VERSION "//EN"));
  icalcomponent_add_property(calendar_->root, icalproperty_new_calscale("GREGORIAN"));
  icalcomponent_add_property(calendar_->root, icalproperty_new_method(ICAL_METHOD_PUBLISH));
}

CalendarFile::~CalendarFile() = default;

void CalendarFile::add(const Matter& m) {
  const icaltimetype stamp = utcValue(stamp_);
  std::vector<EventText> texts;
  for (const Deadline& d : m.deadlines) {
    std::string description = d.basis;
    description.append(".\nRule: ").append(d.rule).append(".\nMatter: ").append(m.title);
    description.append("\nVerify this date.");
    texts.push_back({deadlineEventUid(m, d), d.due, summaryOf(m, d.title), description});
  }
  if (!m.nextAction.text.empty()) {
    std::string description = m.nextAction.why;
    if (!description.empty()) description.append("\n");
    description.append("Matter: ").append(m.title);
    texts.push_back({nextActionEventUid(m), m.nextAction.due,
                     summaryOf(m, "Next action: " + m.nextAction.text), description});
  }
  for (const EventText& e : texts) {
    if (!text::isRealDate(e.date) || text::parseDate(e.date).year < 1 ||
        text::parseDate(e.date).year > 9998)
      continue;
    icalcomponent_add_component(calendar_->root, event(e, stamp));
    ++events_;
  }
}

std::string CalendarFile::text() const {
  char* raw = icalcomponent_as_ical_string_r(calendar_->root);
  if (raw == nullptr) return {};
  std::string out(raw);
  icalmemory_free_buffer(raw);
  return out;
}

}  // namespace ordovan::deliverables
