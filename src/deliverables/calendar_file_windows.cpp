// The Windows build has no libical yet (it is not among the libraries its prefix is built
// from): a calendar file is refused with a reason, and nothing else of the docket changes.
#include <stdexcept>

#include "deliverables/calendar_file.hpp"

namespace ordovan::deliverables {

struct CalendarFile::Calendar {};

CalendarFile::CalendarFile(std::string_view stampedAt) : stamp_(stampedAt) {
  throw std::runtime_error("calendar files are not available in the Windows build yet");
}
CalendarFile::~CalendarFile() = default;
void CalendarFile::add(const Matter&) {}
void CalendarFile::addDeadline(const Matter&, const Deadline&) {}
void CalendarFile::addEvent(const EventText&) {}
std::string CalendarFile::text() const {
  return {};
}

}  // namespace ordovan::deliverables
