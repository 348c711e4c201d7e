// Compiled as C++17: date/ptz.h names hh_mm_ss unqualified under `using namespace std::chrono`,
// which C++20's own std::chrono::hh_mm_ss makes ambiguous.
#include "text/posix_zone.hpp"

#include <date/ptz.h>

#include <chrono>
#include <string>

namespace ordovan::text {
namespace {

using Ms = std::chrono::milliseconds;

class Rule final : public PosixZone {
 public:
  explicit Rule(const std::string& text) : zone_(text) {}
  std::int64_t toLocalMs(std::int64_t sysMs) const override {
    const date::sys_time<Ms> t{Ms{sysMs}};
    return std::chrono::duration_cast<Ms>(zone_.to_local(t).time_since_epoch()).count();
  }
  std::int64_t toSysMs(std::int64_t localMs) const override {
    const date::local_time<Ms> t{Ms{localMs}};
    return std::chrono::duration_cast<Ms>(
               zone_.to_sys(t, date::choose::earliest).time_since_epoch())
        .count();
  }

 private:
  Posix::time_zone zone_;
};

}  // namespace

std::shared_ptr<const PosixZone> PosixZone::parse(std::string_view rule) {
  // A bare word ("Mars") is a misspelt zone name, not a rule: a rule names its offset.
  if (rule.find_first_of("0123456789") == std::string_view::npos) return nullptr;
  try {
    return std::make_shared<const Rule>(std::string(rule));
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace ordovan::text
