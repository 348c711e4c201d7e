// The opened signing secret in memory, however the profile that holds it came to be (read from
// its record, copied, moved, typed in): its bytes are in pages locked out of swap and left out of
// core dumps, and those pages are given back once nothing holds the secret.

#include "text/secret_text.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "records/json.hpp"
#include "records/records.hpp"

namespace ordovan::text {
namespace {

// What /proc/self/smaps says of the mapping that holds `p`.
struct Mapping {
  bool found = false;
  bool leftOutOfDumps = false;  // VmFlags "dd"
  long lockedKb = 0;
};

Mapping mappingOf(const void* p) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  std::ifstream smaps("/proc/self/smaps");
  Mapping m;
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    // A mapping's head: "from-to perms offset device inode [path]"; its fields: "Name: value".
    const std::string first = line.substr(0, line.find(' '));
    const auto dash = first.find('-');
    if (dash != std::string::npos && first.find(':') == std::string::npos) {
      if (inside) break;
      const auto from = std::stoull(first.substr(0, dash), nullptr, 16);
      const auto to = std::stoull(first.substr(dash + 1), nullptr, 16);
      inside = at >= from && at < to;
      m.found = m.found || inside;
      continue;
    }
    if (!inside) continue;
    if (line.rfind("Locked:", 0) == 0) m.lockedKb = std::stol(line.substr(7));
    if (line.rfind("VmFlags:", 0) == 0)
      m.leftOutOfDumps = (line + " ").find(" dd ") != std::string::npos;
  }
  return m;
}

bool mayLock() {
  rlimit limit{};
  return ::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 &&
         (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 64 * 1024);
}

Firm profileWith(const std::string& secret) {
  Json j = toJson(Firm{});
  j["intakeLine"] = Json{
      {"endpoint", "https://line.example.test"}, {"firmKey", "harbor-key"}, {"secret", secret}};
  return fromJson<Firm>(j);
}

TEST(SecretInMemory, ThePagesThatHoldItAreLockedLeftOutOfDumpsAndGivenBack) {
  const std::string secret = "s3cret-signing-key";  // short: no room for it inside the object
  struct Case {
    const char* how;
    std::function<Firm()> make;
  };
  const std::vector<Case> cases = {
      {"read from its record", [&] { return profileWith(secret); }},
      {"a copy of the profile",
       [&] {
         const Firm read = profileWith(secret);
         return Firm(read);
       }},
      {"moved", [&] { return Firm(profileWith(secret)); }},
      {"typed into a profile",
       [&] {
         Firm f = profileWith("an older secret of a greater length than the new one");
         f.intakeLine->secret = secret;
         return f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const void* held = nullptr;
    {
      const Firm f = c.make();
      ASSERT_TRUE(f.intakeLine);
      EXPECT_EQ(f.intakeLine->secret, secret);
      held = f.intakeLine->secret.view().data();
      const Mapping m = mappingOf(held);
      ASSERT_TRUE(m.found);
      EXPECT_TRUE(m.leftOutOfDumps);
      if (mayLock()) {
        EXPECT_GT(m.lockedKb, 0);
      }
      EXPECT_EQ(toJson(f)["intakeLine"]["secret"], secret);
    }
    EXPECT_FALSE(mappingOf(held).found) << "the secret's pages were kept after it was let go";
  }
}

}  // namespace
}  // namespace ordovan::text
