// A secret typed at a terminal is asked for, never shown, and asked twice where a typing mistake
// would lock the desk out; from a pipe it is read as scripts hand it over.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_runner.hpp"
#include "support/temp_dir.hpp"

namespace ordovan {
namespace {

struct Shown {
  int status = -1;
  std::string screen;
};

// The command run at a terminal of its own, each answer typed once its prompt has appeared.
Shown atTerminal(const testing::TempDir& dir, const std::vector<std::string>& dialogue,
                 const std::vector<std::string>& args) {
  // Appended piece by piece: GCC 12 misreads a chain of + on literals as overlapping copies.
  std::vector<std::string> words = {
      "env",
      "-u",
      "DBUS_SESSION_BUS_ADDRESS",
      "XDG_CONFIG_HOME=" + (dir / "xdg").string(),
      "python3",
      std::string(ORDOVAN_SOURCE_DIR) + "/tests/support/at_terminal.py"};
  words.insert(words.end(), dialogue.begin(), dialogue.end());
  words.insert(words.end(), {"--", ORDOVAN_BINARY, "--data-dir", (dir / "data").string()});
  words.insert(words.end(), args.begin(), args.end());
  std::string cmd;
  for (const std::string& w : words) {
    cmd.append(testing::shellQuoted(w));
    cmd.append(" ");
  }
  cmd.append("> ");
  cmd.append(testing::shellQuoted((dir / "screen").string()));
  const int raw = std::system(cmd.c_str());
  return Shown{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testing::readFile(dir / "screen")};
}

const char* const kAddress = "postgresql://ordovan@127.0.0.1:1/firm";

TEST(SecretInput, APasswordTypedAtATerminalIsNeverShownAndIsAskedTwice) {
  testing::TempDir dir;
  const Shown saved = atTerminal(dir, {"Password for", "correct horse", "Again: ", "correct horse"},
                                 {"store", "password", kAddress});
  EXPECT_EQ(saved.status, 0) << saved.screen;
  EXPECT_NE(saved.screen.find("Saved the password of " + std::string(kAddress)), std::string::npos)
      << saved.screen;
  EXPECT_EQ(saved.screen.find("correct horse"), std::string::npos) << saved.screen;

  testing::TempDir other;
  const Shown differ =
      atTerminal(other, {"Password for", "correct horse", "Again: ", "correct hrose"},
                 {"store", "password", kAddress});
  EXPECT_EQ(differ.status, 1) << differ.screen;
  EXPECT_NE(differ.screen.find("The two entries differ; nothing was saved."), std::string::npos)
      << differ.screen;
  EXPECT_FALSE(std::filesystem::exists(other / "xdg" / "ordovan" / "store-passwords.json"));
}

TEST(SecretInput, TheSigningSecretTypedAtATerminalIsNeverShown) {
  testing::TempDir dir;
  const Shown saved =
      atTerminal(dir, {"Signing secret: ", "s3cret-value", "Again: ", "s3cret-value"},
                 {"firm", "--workspace", "firm", "--firm-key", "smith law", "--secret-stdin"});
  EXPECT_EQ(saved.status, 0) << saved.screen;
  EXPECT_EQ(saved.screen.find("s3cret-value"), std::string::npos) << saved.screen;
  EXPECT_NE(saved.screen.find("\"secretSet\": true"), std::string::npos) << saved.screen;
}

}  // namespace
}  // namespace ordovan
