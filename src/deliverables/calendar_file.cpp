/*
 * Turns matters' deadlines and next actions into iCalendar text through a libical opened at run
 * time. The constructor makes the root calendar, add and addDeadline shape a record into an
 * EventText, and addEvent drops unusable dates before hanging the built event on the root. The
 * text method then serialises the whole tree. Every libical call goes through one function table,
 * filled on first use, so a library that cannot be opened shows up as an exception from the
 * constructor.
 */
#include "deliverables/calendar_file.hpp"

#include <dlfcn.h>
#include <libical/ical.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/calendar.hpp"

namespace ordovan::deliverables {

namespace {

// libical needs ICU, which is far too large to load at every start of every command: the
// library is opened only when a calendar is first written, and its functions are reached
// through this table, each typed by its own declaration in libical's header.
#define ORDOVAN_ICAL_FUNCTIONS(X)   \
  X(icalcomponent_new_vcalendar)    \
  X(icalcomponent_new_vevent)       \
  X(icalcomponent_new_valarm)       \
  X(icalcomponent_add_property)     \
  X(icalcomponent_add_component)    \
  X(icalcomponent_as_ical_string_r) \
  X(icalcomponent_free)             \
  X(icalmemory_free_buffer)         \
  X(icalproperty_new_version)       \
  X(icalproperty_new_prodid)        \
  X(icalproperty_new_calscale)      \
  X(icalproperty_new_method)        \
  X(icalproperty_new_uid)           \
  X(icalproperty_new_dtstamp)       \
  X(icalproperty_new_dtstart)       \
  X(icalproperty_new_dtend)         \
  X(icalproperty_new_summary)       \
  X(icalproperty_new_description)   \
  X(icalproperty_new_transp)        \
  X(icalproperty_new_action)        \
  X(icalproperty_new_trigger)       \
  X(icaltime_null_date)             \
  X(icaltime_null_time)             \
  X(icaltimezone_get_utc_timezone)  \
  X(icaltriggertype_from_int)       \
  X(icaldurationtype_from_int)

// One pointer per listed function, named after it. The types come from decltype, which is
// unevaluated, so naming the functions here needs no link to libical. A name added to the list
// gets both its field and its binding.
struct Ical {
#define ORDOVAN_ICAL_POINTER(f) decltype(&::f) f = nullptr;
  ORDOVAN_ICAL_FUNCTIONS(ORDOVAN_ICAL_POINTER)
#undef ORDOVAN_ICAL_POINTER
};

// libical 3's shared object, the one libical-dev links against.
constexpr const char* kIcalLibrary = "libical.so.3";

Ical loadIcal() {
  // RTLD_NOW resolves the library's undefined functions here, so a broken install fails at this
  // call and not midway through a calendar.
  void* handle = ::dlopen(kIcalLibrary, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr)
    throw std::runtime_error(std::string("libical is not installed (") + ::dlerror() + ")");
  Ical lib;
  bool complete = true;
  // A missing symbol only clears the flag, and the check after the loop refuses the table, so no
  // null pointer gets out. The address is copied with memcpy because dlsym returns an object
  // pointer, which C++ does not promise can be cast to a function pointer.
  const auto bind = [&](auto& pointer, const char* name) {
    void* symbol = ::dlsym(handle, name);
    if (symbol == nullptr) complete = false;
    std::memcpy(&pointer, &symbol, sizeof pointer);
  };
#define ORDOVAN_ICAL_BIND(f) bind(lib.f, #f);
  ORDOVAN_ICAL_FUNCTIONS(ORDOVAN_ICAL_BIND)
#undef ORDOVAN_ICAL_BIND
  if (!complete) throw std::runtime_error("the installed libical lacks a function it needs");
  return lib;  // the library stays loaded for the life of the process
}

// The static is filled once, even with several threads calling. If loading throws, it stays unset
// and the next call tries again.
const Ical& ical() {
  static const Ical lib = loadIcal();
  return lib;
}

// The reminders of every event, in days before it.
constexpr int kReminderDays[] = {7, 1};

// Starting from the null date keeps the value marked as a date without a time, which is what makes
// the event all-day. The caller must have checked that the date is real.
icaltimetype dateValue(std::string_view date) {
  const text::YearMonthDay ymd = text::parseDate(date);
  icaltimetype t = ical().icaltime_null_date();
  t.year = static_cast<int>(ymd.year);
  t.month = ymd.month;
  t.day = ymd.day;
  return t;
}

// "2026-06-12T12:00:00.000Z" (or without the fraction) as a UTC date-time; an instant that
// cannot be read becomes the Unix epoch rather than an invalid property.
icaltimetype utcValue(std::string_view instant) {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  // Nineteen characters reach the end of the seconds, so the fixed offsets below stay in range.
  // For "2026-06-12T12:05:09Z", offsets 11, 14 and 17 give 12, 5 and 9. A pair that is not two
  // digits counts as 0.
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
  icaltimetype t = ical().icaltime_null_time();
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  // The UTC zone makes libical write the stamp with a trailing Z instead of as a floating time.
  t.zone = ical().icaltimezone_get_utc_timezone();
  return t;
}

std::string summaryOf(const Matter& m, const std::string& what) {
  std::string s = m.no;
  s.append(" · ").append(what);
  return s;
}

}  // namespace

// Declared outside the unnamed namespace because the header forward-declares it for addEvent.
struct EventText {
  std::string uid;
  std::string date;
  std::string summary;
  std::string description;
};

namespace {

// The caller receives an unattached component and must add it to a parent or free it. DTEND is
// exclusive, so an event on 2026-06-12 ends on 2026-06-13.
icalcomponent* event(const EventText& e, const icaltimetype& stamp) {
  icalcomponent* ev = ical().icalcomponent_new_vevent();
  ical().icalcomponent_add_property(ev, ical().icalproperty_new_uid(e.uid.c_str()));
  ical().icalcomponent_add_property(ev, ical().icalproperty_new_dtstamp(stamp));
  ical().icalcomponent_add_property(ev, ical().icalproperty_new_dtstart(dateValue(e.date)));
  ical().icalcomponent_add_property(
      ev, ical().icalproperty_new_dtend(dateValue(text::addDays(e.date, 1))));
  ical().icalcomponent_add_property(ev, ical().icalproperty_new_summary(e.summary.c_str()));
  ical().icalcomponent_add_property(ev, ical().icalproperty_new_description(e.description.c_str()));
  // A day that blocks nothing: the attorney's free time is not the docket's to claim.
  ical().icalcomponent_add_property(ev, ical().icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
  for (const int days : kReminderDays) {
    icalcomponent* alarm = ical().icalcomponent_new_valarm();
    ical().icalcomponent_add_property(alarm, ical().icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icaltriggertype trigger = ical().icaltriggertype_from_int(0);
    // A negative duration fires before the start: 7 days becomes -604800 seconds and 1 day -86400.
    // The trigger's time stays null, so libical writes the duration.
    trigger.duration = ical().icaldurationtype_from_int(-days * 24 * 60 * 60);
    ical().icalcomponent_add_property(alarm, ical().icalproperty_new_trigger(trigger));
    ical().icalcomponent_add_property(alarm,
                                      ical().icalproperty_new_description(e.summary.c_str()));
    ical().icalcomponent_add_component(ev, alarm);
  }
  return ev;
}

}  // namespace

struct CalendarFile::Calendar {
  icalcomponent* root = nullptr;
  // Freeing the root frees the events and alarms attached to it. The null check matters when
  // loading failed in the constructor: calling ical() again here could throw out of a destructor.
  ~Calendar() {
    if (root != nullptr) ical().icalcomponent_free(root);
  }
};

CalendarFile::CalendarFile(std::string_view stampedAt)
    : calendar_(std::make_unique<Calendar>()), stamp_(stampedAt) {
  calendar_->root = ical().icalcomponent_new_vcalendar();
  ical().icalcomponent_add_property(calendar_->root, ical().icalproperty_new_version("2.0"));
  ical().icalcomponent_add_property(
      calendar_->root,
      ical().icalproperty_new_prodid("-//Tarrow//Ordovan " ORDOVAN_VERSION "//EN"));
  ical().icalcomponent_add_property(calendar_->root, ical().icalproperty_new_calscale("GREGORIAN"));
  ical().icalcomponent_add_property(calendar_->root,
                                    ical().icalproperty_new_method(ICAL_METHOD_PUBLISH));
}

// Defaulted here because unique_ptr needs the complete Calendar type to delete it.
CalendarFile::~CalendarFile() = default;

namespace {

EventText deadlineEvent(const Matter& m, const Deadline& d) {
  std::string description = d.basis;
  description.append(".\nRule: ").append(d.rule).append(".\nMatter: ").append(m.title);
  description.append("\nVerify this date.");
  return {deadlineEventUid(m, d), d.due, summaryOf(m, d.title), description};
}

}  // namespace

void CalendarFile::addEvent(const EventText& e) {
  // The real-date test runs first, so parseDate sees only valid input. The upper year limit keeps
  // the following day, used for DTEND, within four-digit years.
  if (!text::isRealDate(e.date) || text::parseDate(e.date).year < 1 ||
      text::parseDate(e.date).year > 9998)
    return;
  ical().icalcomponent_add_component(calendar_->root, event(e, utcValue(stamp_)));
  ++events_;
}

void CalendarFile::add(const Matter& m) {
  for (const Deadline& d : m.deadlines) addEvent(deadlineEvent(m, d));
  // A next action without text gives no event. The line break is added only after a reason, so the
  // description never opens with a blank line.
  if (!m.nextAction.text.empty()) {
    std::string description = m.nextAction.why;
    if (!description.empty()) description.append("\n");
    description.append("Matter: ").append(m.title);
    addEvent({nextActionEventUid(m), m.nextAction.due,
              summaryOf(m, "Next action: " + m.nextAction.text), description});
  }
}

void CalendarFile::addDeadline(const Matter& m, const Deadline& d) {
  addEvent(deadlineEvent(m, d));
}

std::string CalendarFile::text() const {
  // The _r variant returns a buffer the caller owns, so it is copied and handed back to libical.
  // The tree is left as it was, and more events may be added afterwards.
  char* raw = ical().icalcomponent_as_ical_string_r(calendar_->root);
  if (raw == nullptr) return {};
  std::string out(raw);
  ical().icalmemory_free_buffer(raw);
  return out;
}

}  // namespace ordovan::deliverables
