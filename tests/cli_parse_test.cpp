// The parse command as a user runs it: every fixture through the real binary, standard input,
// and the errors a user can meet.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

struct CliRun {
  int status = -1;
  std::string out, err;
};

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One folder for the whole run, removed with the program.
fs::path scratch() {
  static const ordovan::testing::TempDir dir;
  return dir.path();
}

// Runs the binary with a shell-quoted argument string (and optional standard input file).
CliRun ordovan(const std::string& args, const std::string& stdinFile = "") {
  const fs::path err = scratch() / "stderr.txt";
  std::string cmd = std::string("'") + ORDOVAN_BINARY + "' " + args + " 2>'" + err.string() + "'";
  if (!stdinFile.empty()) cmd += " <'" + stdinFile + "'";
  CliRun r;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.err = readAll(err);
  return r;
}

const fs::path kFixtures = fs::path(ORDOVAN_SOURCE_DIR) / "tests/fixtures/transcripts";

TEST(CliParse, EveryFixturePrintsItsExpectedLines) {
  for (const auto& entry : fs::directory_iterator(kFixtures)) {
    if (!entry.is_regular_file()) continue;
    const std::string expected =
        readAll(kFixtures / "expected" / (entry.path().filename().string() + ".json"));
    const CliRun byName = ordovan("parse '" + entry.path().string() + "'");
    EXPECT_EQ(byName.status, 0) << entry.path() << byName.err;
    EXPECT_EQ(byName.out, expected) << entry.path();
    const CliRun byStdin = ordovan("parse -", entry.path().string());
    EXPECT_EQ(byStdin.out, expected) << entry.path() << " on standard input";
  }
}

TEST(CliParse, ErrorsAndLimits) {
  const fs::path dir = scratch();
  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string errContains;
  };
  const fs::path atLimit = dir / "at-limit.txt", overLimit = dir / "over-limit.txt",
                 empty = dir / "empty.txt";
  {
    std::string body = "Agent: ";
    body.resize(16u << 20, 'a');
    std::ofstream(atLimit, std::ios::binary) << body;
    std::ofstream(overLimit, std::ios::binary) << body << "a";
    std::ofstream(empty, std::ios::binary) << "";
  }
  const fs::path fifo = dir / "pipe";
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Case cases[] = {
      {"no file", "parse", 2, "Usage: ordovan parse FILE|-"},
      {"two files", "parse a b", 2, "Usage: ordovan parse FILE|-"},
      {"unknown option", "parse --bogus x", 2, "Usage: ordovan parse"},
      {"missing file", "parse '" + (dir / "nope.txt").string() + "'", 1,
       "cannot read " + (dir / "nope.txt").string() + ": No such file or directory"},
      {"directory", "parse '" + dir.string() + "'", 1, "cannot read " + dir.string() + ": "},
      {"over the size limit", "parse '" + overLimit.string() + "'", 1, "larger than 16 MiB"},
      {"at the size limit", "parse '" + atLimit.string() + "'", 0, ""},
      {"empty file", "parse '" + empty.string() + "'", 0, ""},
      // analyze reads through the same capped reader.
      {"analyze a directory", "analyze '" + dir.string() + "' --started-at 2026-01-01T00:00:00Z", 1,
       "cannot read " + dir.string() + ": "},
      // A device or a pipe is refused before a byte is read: a pipe no one writes would wait for
      // ever.
      {"analyze an endless device", "analyze /dev/zero --started-at 2026-01-01T00:00:00Z", 1,
       "cannot read /dev/zero: it is not a plain file"},
      {"a pipe no one writes", "parse '" + fifo.string() + "'", 1,
       "cannot read " + fifo.string() + ": it is not a plain file"},
      {"analyze over the size limit",
       "analyze '" + overLimit.string() + "' --started-at 2026-01-01T00:00:00Z", 1,
       "larger than 16 MiB"},
  };
  for (const Case& c : cases) {
    const CliRun r = ordovan(c.args);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.errContains), std::string::npos) << c.name << ": " << r.err;
    if (c.status != 0) {
      EXPECT_EQ(r.out, "") << c.name;
    }
  }
  EXPECT_EQ(ordovan("parse '" + empty.string() + "'").out, "[]\n");
  EXPECT_EQ(ordovan("parse -", overLimit.string()).status, 1);
  fs::remove_all(dir);
}

}  // namespace
