// The docket as an iCalendar file (RFC 5545), written by libical: each candidate deadline an
// all-day event on its due date, each next action one on its own, so that no time zone ever
// moves them a day; each event keeps the same UID from one export to the next, so a calendar
// that imports the file again updates its events instead of adding copies.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "records/records.hpp"

namespace ordovan::deliverables {

struct EventText;

// The UIDs the file gives a matter's events.
std::string deadlineEventUid(const Matter& matter, const Deadline& deadline);
std::string nextActionEventUid(const Matter& matter);

// Builds one calendar a matter at a time, so that a whole workspace is never held at once.
class CalendarFile {
 public:
  // `stampedAt`: the instant the file is made (DTSTAMP of every event), ISO 8601 in UTC.
  explicit CalendarFile(std::string_view stampedAt);
  ~CalendarFile();
  CalendarFile(const CalendarFile&) = delete;
  CalendarFile& operator=(const CalendarFile&) = delete;

  // The matter's deadlines and next action as events, each with reminders 7 days and 1 day
  // before. A date that is not a real calendar date gives no event. Whether the matter belongs
  // in the docket is the caller's choice.
  void add(const Matter& matter);
  // One deadline of the matter alone, as add() writes it (the same UID, so adding it to a
  // calendar that imported the docket updates that event).
  void addDeadline(const Matter& matter, const Deadline& deadline);
  int events() const { return events_; }
  // The file's text, lines ending in CRLF.
  std::string text() const;

 private:
  struct Calendar;
  void addEvent(const EventText& e);
  std::unique_ptr<Calendar> calendar_;
  std::string stamp_;
  int events_ = 0;
};

}  // namespace ordovan::deliverables
