// The window and browser mode make themselves undumpable before they hold any secret.

#include "shell/private_memory.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ordovan::shell {
namespace {

TEST(PrivateMemory, AProcessThatAsksIsNoLongerDumpable) {
  // In a child, so that the test process itself stays as it was.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool before = ::prctl(PR_GET_DUMPABLE) == 1;
    const bool asked = keepMemoryPrivate();
    const bool after = ::prctl(PR_GET_DUMPABLE) == 0;
    ::_exit(before && asked && after ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace ordovan::shell
