// The settings file is changed by reading it, changing the copy and putting the new file in its
// place; changes made at once (threads of one process, as a background backup recording itself
// beside the user's own change, or several processes) must each survive.
#include "workspace/settings_store.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace ordovan {
namespace {

constexpr int kRounds = 60;

void writeKeys(const std::filesystem::path& dir, const std::string& prefix) {
  const workspace::SettingsStore settings(dir);
  for (int i = 0; i < kRounds; ++i) settings.set(prefix + std::to_string(i), "x");
}

void expectEveryKey(const std::filesystem::path& dir, const std::vector<std::string>& prefixes) {
  const workspace::SettingsStore settings(dir);
  for (const std::string& prefix : prefixes)
    for (int i = 0; i < kRounds; ++i)
      EXPECT_EQ(settings.get(prefix + std::to_string(i)), "x") << prefix << i;
}

TEST(SettingsStore, ChangesMadeAtOnceFromThreadsAndProcessesAreAllKept) {
  testing::TempDir dir;
  std::vector<pid_t> children;
  for (const char* prefix : {"p1-", "p2-"}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      writeKeys(dir.path(), prefix);
      ::_exit(0);
    }
    children.push_back(child);
  }
  std::vector<std::thread> threads;
  for (const char* prefix : {"t1-", "t2-", "t3-"})
    threads.emplace_back([&dir, prefix] { writeKeys(dir.path(), prefix); });
  for (std::thread& t : threads) t.join();
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  expectEveryKey(dir.path(), {"p1-", "p2-", "t1-", "t2-", "t3-"});
}

}  // namespace
}  // namespace ordovan
