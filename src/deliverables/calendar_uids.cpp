// The events' identities, apart from the writer that needs libical: the docket names its
// events by them on every system.
#include "deliverables/calendar_file.hpp"

namespace ordovan::deliverables {
namespace {

constexpr const char* kUidDomain = "@ordovan.tarrow.org";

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

}  // namespace ordovan::deliverables
