// A data disk that filled up after the workspace was last closed: the window still opens the
// workspace and shows it, and a change fails with its message instead of taking the opening with
// it. The disk is a small tmpfs mounted in user and mount namespaces of a child process of the
// test's own; the test is skipped where the system allows no such namespaces.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "app/controller.hpp"
#include "support/fixed_environment.hpp"
#include "support/temp_dir.hpp"
#include "workspace/sample.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {
namespace {

using testing::TempDir;

constexpr int kNoNamespace = 77;

bool writeAll(const char* file, const std::string& text) {
  const int fd = ::open(file, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// Runs `body` in a child process that sees a tmpfs of `options` at `disk` (as root of a user
// namespace mapped to the test's user), and answers its exit status: kNoNamespace when the
// namespaces or the mount were refused.
int onSmallDisk(const std::filesystem::path& disk, const char* options,
                const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(kNoNamespace);
    writeAll("/proc/self/setgroups", "deny");
    if (!writeAll("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeAll("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      ::_exit(kNoNamespace);
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, options) != 0)
      ::_exit(kNoNamespace);
    int status = 1;
    try {
      status = body();
    } catch (...) {
      status = 2;
    }
    ::_exit(status);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Writes until the disk refuses another byte.
void fill(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  const std::string block(4096, 'x');
  while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
  }
}

// Two workspaces on the disk: one closed before it filled up (its -shm gone with its last
// connection, and no room to make it again), one still open in another window while it filled.
TEST(FullDataDisk, TheWorkspaceStillOpensAndAChangeFailsWithItsMessage) {
  const TempDir dir;
  const std::filesystem::path disk = dir.path() / "disk";
  std::filesystem::create_directories(disk);
  const std::filesystem::path report = dir.path() / "report";
  const Environment env = testing::fixedEnvironment("2026-06-12T12:00:00Z");
  const auto at = [&](const char* name) {
    return workspace::Locations{disk / name, dir.path() / "config"};
  };
  const int status = onSmallDisk(disk, "size=4m", [&] {
    std::ofstream out(report);
    std::string first;
    {
      Controller closed(at("closed"), env);
      const auto opened = closed.open(workspace::Workspace::sample, std::nullopt);
      if (!opened || opened->firstRows.empty()) return 3;
      first = opened->firstRows.front().id;
    }
    Controller stillOpen(at("open"), env);
    if (!stillOpen.open(workspace::Workspace::sample, std::nullopt)) return 3;
    fill(disk / "filler");

    for (const char* name : {"closed", "open"}) {
      out << "[" << name << "]\n";
      Controller window(at(name), env);
      try {
        const auto opened = window.open(workspace::Workspace::sample, std::nullopt);
        out << "opened " << (opened ? opened->count : -1) << "\n";
        out << "list " << window.listPage({}, 0, 10).page.rows.size() << "\n";
        out << "matter " << (window.matter(first) ? "shown" : "missing") << "\n";
      } catch (const std::exception& e) {
        out << "open failed: " << e.what() << "\n";
        continue;
      }
      try {
        window.onStatus(first, "closed");
        out << "change stored\n";
      } catch (const std::exception& e) {
        out << "change failed: " << e.what() << "\n";
      }
      out << "status " << window.matter(first)->status << "\n";
    }
    return 0;
  });
  if (status == kNoNamespace)
    GTEST_SKIP() << "no mount namespace for a small disk of the test's own";
  ASSERT_EQ(status, 0);
  const std::string said = testing::readFile(report);
  const std::string count = std::to_string(workspace::sampleMatters().size());
  for (const char* name : {"[closed]", "[open]"}) {
    SCOPED_TRACE(name);
    const auto from = said.find(name);
    ASSERT_NE(from, std::string::npos) << said;
    const std::string part = said.substr(from, said.find("\n[", from + 1) - from);
    EXPECT_NE(part.find("opened " + count + "\n"), std::string::npos) << part;
    EXPECT_NE(part.find("list " + count + "\n"), std::string::npos) << part;
    EXPECT_NE(part.find("matter shown\n"), std::string::npos) << part;
    EXPECT_NE(part.find("change failed: "), std::string::npos) << part;
    EXPECT_NE(part.find(" full"), std::string::npos) << part;
    EXPECT_EQ(part.find("status closed"), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace ordovan::app
