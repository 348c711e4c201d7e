// The window lives in a module loaded only when a window opens: the executable itself needs no
// desktop library, and a missing, damaged or unusable module, like a missing display, ends in
// browser mode with the reason on standard error instead of a failure to start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/cli_runner.hpp"
#include "support/temp_dir.hpp"

namespace ordovan {
namespace {

namespace fs = std::filesystem;

std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

const fs::path kModule = fs::path(ORDOVAN_BINARY).parent_path() / "ordovan-window.so";

TEST(WindowModule, OnlyTheModuleLinksTheDesktopLibraries) {
  const std::string exe = commandOutput("ldd " + testing::shellQuoted(ORDOVAN_BINARY));
  ASSERT_NE(exe.find("libc.so"), std::string::npos) << exe;
  for (const char* lib :
       {"libgtk-3", "libgdk-3", "libwebkit2gtk", "libjavascriptcoregtk", "libsoup-3", "libicu"})
    EXPECT_EQ(exe.find(lib), std::string::npos) << lib << " is loaded by every command";
  if (!fs::exists(kModule)) GTEST_SKIP() << "this build has no window module (no WebKitGTK)";
  const std::string module = commandOutput("ldd " + testing::shellQuoted(kModule.string()));
  EXPECT_NE(module.find("libwebkit2gtk-4.1"), std::string::npos) << module;
  EXPECT_NE(module.find("libgtk-3"), std::string::npos) << module;
}

// `ordovan window` with a display named but not openable, from three installations: the build
// tree as it is, an executable alone, and one beside a file that is not a module. Each serves
// browser mode (the address on standard output) and says why on standard error.
TEST(WindowModule, AnUnusableWindowFallsBackToBrowserModeWithItsReason) {
  testing::TempDir dir;
  const fs::path alone = dir.path() / "alone" / "bin";
  const fs::path damaged = dir.path() / "damaged" / "bin";
  for (const fs::path& bin : {alone, damaged}) {
    fs::create_directories(bin);
    fs::copy_file(ORDOVAN_BINARY, bin / "ordovan");
  }
  testing::writeFile(damaged / "ordovan-window.so", "not an ELF file");

  struct Case {
    const char* what;
    fs::path binary;
    const char* reason;
  };
  const Case cases[] = {
      {"module beside the executable", ORDOVAN_BINARY,
       fs::exists(kModule) ? "the display could not be opened" : "is not installed"},
      {"no module anywhere", alone / "ordovan", "ordovan-window.so is not installed"},
      {"a damaged module", damaged / "ordovan", "could not be loaded"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path out = dir.path() / ("out" + std::to_string(n));
    const fs::path err = dir.path() / ("err" + std::to_string(n));
    const fs::path data = dir.path() / ("data" + std::to_string(n++));
    // Started in the background and stopped once it has printed its address (or after 30 s).
    const std::string script =
        "env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS DISPLAY=:31999 " +
        testing::shellQuoted(c.binary.string()) + " --data-dir " +
        testing::shellQuoted(data.string()) + " window >" + testing::shellQuoted(out.string()) +
        " 2>" + testing::shellQuoted(err.string()) +
        " & pid=$!; for i in $(seq 300); do grep -q http " + testing::shellQuoted(out.string()) +
        " 2>/dev/null && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done; " +
        "kill $pid 2>/dev/null; wait $pid; true";
    ASSERT_EQ(std::system(("bash -c " + testing::shellQuoted(script)).c_str()), 0) << c.what;
    const std::string said = testing::readFile(err);
    EXPECT_EQ(testing::readFile(out).rfind("http://127.0.0.1:", 0), 0u) << c.what << ": " << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << c.what << ": " << said;
    EXPECT_NE(said.find("served in browser mode instead"), std::string::npos)
        << c.what << ": " << said;
  }
}

}  // namespace
}  // namespace ordovan
