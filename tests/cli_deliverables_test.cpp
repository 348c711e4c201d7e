// The deliverable commands of the ordovan executable, run as a user runs them: pdf writes one
// matter's PDF, export saves a bundle into the deliverables folder (--out standing in for it),
// and what export saves is accepted by unzip and by `ordovan verify`.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "pdf_tools.hpp"
#include "records/json.hpp"
#include "support/cli_runner.hpp"

namespace ordovan {
namespace {

using testing::CliResult;
using ::testing::HasSubstr;
using testing::readFile;
using testing::runCli;
using testing::shellQuoted;
using testing::TempDir;

// Runs export, pdf and verify against a throwaway home folder and checks the files they leave, not
// only their messages. Export prints the path it saved, and the tests pass that path on to verify
// and read the matter back with show to see whether the export was recorded. Commands within one
// test share a data folder, so such a read sees the earlier export. File permissions are checked
// outside this fixture, because that test needs a new folder and a different environment for each
// umask.
class DeliverablesCli : public ::testing::Test {
 protected:
  CliResult run(const std::vector<std::string>& args) const {
    // XDG_CONFIG_HOME takes precedence over HOME/.config where it is set, so it is removed as well
    // as HOME being replaced; otherwise a run could reach the settings of whoever runs the tests.
    return runCli(dir.path() / "d", dir.path(), args, "",
                  "-u XDG_CONFIG_HOME HOME=" + shellQuoted(dir.path().string()));
  }
  // Not "out": the runner captures standard output under that name.
  std::filesystem::path out() const { return dir.path() / "deliverables"; }

  TempDir dir;
};

bool haveUnzip() {
  // The shell's command -v exits with 0 only if the program is found. Without unzip just that one
  // check is left out, and verify still runs.
  return std::system("command -v unzip >/dev/null 2>&1") == 0;
}

TEST_F(DeliverablesCli, ExportSavesTheMatterBundleInItsFolderAndRecordsIt) {
  const CliResult r =
      run({"export", "OV-2026-0019", "--workspace", "sample", "--out", out().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::filesystem::path saved =
      out() / "OV-2026-0019" / "OV-2026-0019 Quiroga — matter bundle.zip";
  // The output is the path and one newline, nothing else, so a caller can take the path by
  // dropping the last character.
  EXPECT_EQ(r.out, saved.string() + "\n");
  ASSERT_TRUE(std::filesystem::is_regular_file(saved));
  // Nothing but the bundle is left in its folder (no temporary file).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saved.parent_path()),
                          std::filesystem::directory_iterator()),
            1);

  const CliResult verified = run({"verify", saved.string()});
  EXPECT_EQ(verified.status, 0) << verified.out;
  EXPECT_THAT(verified.out, HasSubstr("INTACT: 4 of 4 files match manifest.json"));
  if (haveUnzip()) {
    const pdftest::Run unzip = pdftest::run("unzip -t " + shellQuoted(saved.string()));
    EXPECT_EQ(unzip.status, 0) << unzip.output;
  }

  // The export is in the matter's timeline, stamped like its updatedAt.
  const CliResult shown = run({"show", "OV-2026-0019", "--workspace", "sample"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const Json m = parseJson(shown.out);
  const Json& last = m["timeline"].back();
  EXPECT_EQ(last["kind"], "export");
  EXPECT_EQ(last["title"], "Matter bundle exported");
  EXPECT_EQ(last["at"], m["updatedAt"]);
  // Only the start of the id is fixed: the matter's own id followed by -x.
  EXPECT_EQ(last["id"].get<std::string>().rfind("seed_OV20260019-x", 0), 0u) << last["id"];

  // A second export replaces the file under the same name.
  const CliResult again =
      run({"export", "seed_OV20260019", "--workspace", "sample", "--out", out().string()});
  ASSERT_EQ(again.status, 0) << again.err;
  // This time the matter was named by its id and not by its number, yet the path must be the same.
  EXPECT_EQ(again.out, r.out);
}

TEST_F(DeliverablesCli, ARecordingNamedInLatin1IsStoredUnderTheNameTheMatterRecords) {
  testing::writeFile(dir.path() / "call.txt",
                     "Agent: Who is calling?\nCaller: This is Ana Reyes, a truck hit me.\n");
  const std::filesystem::path recording = dir.path() / std::string("caf\xe9 call.wav");
  testing::writeFile(recording, "RIFF....WAVE");
  const CliResult added = run({"add-call", (dir.path() / "call.txt").string(), "--recording",
                               recording.string(), "--workspace", "firm"});
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string no = added.out.substr(0, added.out.find(' '));
  const CliResult shown = run({"show", no, "--workspace", "firm"});
  ASSERT_EQ(shown.status, 0);
  EXPECT_EQ(parseJson(shown.out)["documents"][0]["name"], "caf\uFFFD call.wav");

  // The recording is found under that name: it goes into the bundle, which verifies.
  const CliResult exported = run({"export", no, "--workspace", "firm", "--out", out().string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const CliResult verified = run({"verify", exported.out.substr(0, exported.out.size() - 1)});
  EXPECT_EQ(verified.status, 0) << verified.out;
  // The matter's changes travel with it as audit.jsonl, whose chain holds.
  EXPECT_THAT(verified.out, HasSubstr("INTACT: 6 of 6 files"));
  EXPECT_THAT(verified.out, HasSubstr("audit.jsonl \u2014 "));
  EXPECT_THAT(verified.out, HasSubstr(" together\n"));
  EXPECT_THAT(verified.out, HasSubstr("caf\uFFFD call.wav"));
}

// Returns 0 when the path cannot be read. No check below expects 0, so a missing file fails
// instead of passing unnoticed.
unsigned modeOf(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  // Keeps the nine permission bits and drops the file type.
  return st.st_mode & 0777u;
}

// Whatever umask the user starts it under, and whatever mode the data folder already had, what
// the program writes is readable by its user only; the sealing key is kept away from the data.
TEST(PrivateFiles, DataKeyAndDeliverablesAreTheUsersAlone) {
  // A umask of 0 removes nothing, so a file created with the common 0666 would stay open to
  // everyone; the program has to narrow the mode itself.
  for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{0}}) {
    TempDir dir;
    const auto data = dir.path() / "data";
    const auto saved = dir.path() / "deliverables";
    // The folder exists beforehand with a wider mode. The chmod that follows sets 0755 exactly,
    // since the mode from create_directory depends on the umask of the test process.
    std::filesystem::create_directory(data);
    ::chmod(data.c_str(), 0755);
    const std::string env = "-u XDG_CONFIG_HOME HOME=" + shellQuoted(dir.path().string());
    // The umask belongs to the whole process and is inherited by the commands run below. It is put
    // back before the ASSERT lines, which leave the function on failure and would otherwise pass
    // this mask on to later tests.
    const mode_t before = ::umask(mask);
    // Storing a firm key is what makes the program need its sealing key, so secret.key exists for
    // the checks further down. The secret itself arrives on standard input.
    const CliResult keyed =
        runCli(data, dir.path(),
               {"firm", "--workspace", "firm", "--firm-key", "k", "--secret-stdin"}, "s3cret", env);
    const CliResult exported = runCli(
        data, dir.path(),
        {"export", "OV-2026-0019", "--workspace", "sample", "--out", saved.string()}, "", env);
    ::umask(before);
    ASSERT_EQ(keyed.status, 0) << keyed.err;
    ASSERT_EQ(exported.status, 0) << exported.err;

    // The folder started at 0755, so the program must tighten an existing folder and not only the
    // ones it creates.
    EXPECT_EQ(modeOf(data), 0700u) << std::oct << mask;
    int databases = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data)) {
      EXPECT_NE(e.path().filename(), "secret.key") << "the key lies beside the data";
      if (e.path().extension() == ".sqlite3") ++databases;
      EXPECT_EQ(modeOf(e.path()), e.is_directory() ? 0700u : 0600u)
          << e.path() << " under umask " << std::oct << mask;
    }
    // Shows that the loop had real data to look at; over an empty folder its checks would pass
    // without testing anything.
    EXPECT_GE(databases, 1);
    // With XDG_CONFIG_HOME removed, the settings folder falls back to .config under HOME.
    const auto keyDir = dir.path() / ".config" / "ordovan";
    EXPECT_EQ(modeOf(keyDir), 0700u) << std::oct << mask;
    EXPECT_EQ(modeOf(keyDir / "secret.key"), 0600u) << std::oct << mask;
    const std::filesystem::path bundle =
        saved / "OV-2026-0019" / "OV-2026-0019 Quiroga — matter bundle.zip";
    // The bundle and both folder levels above it are checked, because export creates all three.
    EXPECT_EQ(modeOf(bundle), 0600u) << std::oct << mask;
    EXPECT_EQ(modeOf(bundle.parent_path()), 0700u) << std::oct << mask;
    EXPECT_EQ(modeOf(saved), 0700u) << std::oct << mask;
  }
}

TEST_F(DeliverablesCli, ExportAllSavesOneBundleDirectlyInTheFolder) {
  const CliResult r = run({"export", "--all", "--workspace", "sample", "--out", out().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Named after the firm, with no folder for a matter in between.
  const std::filesystem::path saved = out() / "Harbor & Vale, PLLC — all matters.zip";
  EXPECT_EQ(r.out, saved.string() + "\n");
  const CliResult verified = run({"verify", saved.string()});
  EXPECT_EQ(verified.status, 0) << verified.out;
  EXPECT_THAT(verified.out, HasSubstr("INTACT: 20 of 20 files match manifest.json"));
  // Inside the joint bundle each matter's files sit under its number, which keeps equal names such
  // as matter-file.pdf apart.
  EXPECT_THAT(verified.out, HasSubstr("matters/OV-2026-0019/matter-file.pdf"));
}

TEST_F(DeliverablesCli, ExportWithoutOutUsesTheDocumentsFolder) {
  // HOME is the test's folder and no user-dirs file names another documents folder.
  const CliResult r = run({"export", "OV-2025-0142", "--workspace", "sample"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Without --out the path is built from HOME, so this test relies on the replaced HOME to stay
  // out of the real Documents folder.
  const std::filesystem::path saved = dir.path() / "Documents" / "Ordovan" / "OV-2025-0142" /
                                      "OV-2025-0142 Quillmoor Freight — matter bundle.zip";
  EXPECT_EQ(r.out, saved.string() + "\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(saved));
}

TEST_F(DeliverablesCli, PdfWritesTheMatterFileOrTheTranscript) {
  PDFTEST_REQUIRE_TOOLS();
  const std::string file = (dir.path() / "m.pdf").string();
  const CliResult r = run({"pdf", "OV-2026-0019", "--workspace", "sample", "-o", file});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pdftest::run("qpdf --check " + shellQuoted(file)).status, 0);
  EXPECT_THAT(pdftest::run("pdftotext -raw -enc UTF-8 " + shellQuoted(file) + " -").output,
              HasSubstr("Matter file · OV-2026-0019"));

  const std::string transcript = (dir.path() / "t.pdf").string();
  const CliResult t =
      run({"pdf", "OV-2026-0019", "--transcript", "--workspace", "sample", "--output", transcript});
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_THAT(pdftest::run("pdftotext -raw -enc UTF-8 " + shellQuoted(transcript) + " -").output,
              HasSubstr("Transcript · OV-2026-0019"));

  // Standard output carries the very bytes of the file: no line ending is translated.
  const CliResult out = run({"pdf", "OV-2026-0019", "--workspace", "sample", "-o", "-"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out.rfind("%PDF-1.7", 0), 0u);
  EXPECT_TRUE(out.out == readFile(file)) << "standard output differs from -o FILE";
}

// Folder and file names that are not ASCII reach the file system as the user wrote them, and
// what a command prints names them the same way.
TEST_F(DeliverablesCli, NamesHoldingADashAndAnAccentAreKept) {
  const std::filesystem::path folder = dir.path() / u8"Clients \u2014 \u00c9mile";
  const std::string folderName = (dir.path() / "Clients \xE2\x80\x94 \xC3\x89mile").string();
  const CliResult r = run({"export", "OV-2026-0019", "--workspace", "sample", "--out", folderName});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string saved =
      folderName + "/OV-2026-0019/OV-2026-0019 Quiroga \xE2\x80\x94 matter bundle.zip";
  EXPECT_EQ(r.out, saved + "\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / u8"OV-2026-0019" /
                                               u8"OV-2026-0019 Quiroga \u2014 matter bundle.zip"));
  const CliResult verified = run({"verify", saved});
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;

  const std::string pdf = folderName + "/Dossier \xC3\xA9t\xC3\xA9 \xE2\x80\x94 1.pdf";
  const CliResult written = run({"pdf", "OV-2026-0019", "--workspace", "sample", "-o", pdf});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / u8"Dossier \u00e9t\u00e9 \u2014 1.pdf"));
}

// On a full disk the file that was there stays whole: the new one replaces it only once written,
// whichever command writes it. A small disk of its own is mounted in a namespace of the test's
// (as root, or an unprivileged user where the system allows user namespaces).
TEST_F(DeliverablesCli, AFileThatCannotBeWrittenLeavesTheFileThatWasThere) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no mount namespace for a small disk of the test's own";
  ASSERT_EQ(run({"list", "--workspace", "sample"}).status, 0);  // the data folder, off the disk
  const std::filesystem::path disk = dir.path() / "disk";
  std::filesystem::create_directories(disk);
  const std::string target = (disk / "out").string();
  const std::vector<std::string> commands = {
      "pdf OV-2026-0019 --workspace sample -o " + shellQuoted(target),
      "letter OV-2026-0019 --kind engagement --workspace sample -o " + shellQuoted(target),
      "calendar --all --workspace sample -o " + shellQuoted(target),
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const std::string script =
        "mount -t tmpfs -o size=64k tmpfs " + shellQuoted(disk.string()) + " && printf good > " +
        shellQuoted(target) + " && (dd if=/dev/zero of=" + shellQuoted((disk / "fill").string()) +
        " bs=4k 2>/dev/null; true) && XDG_CONFIG_HOME=" +
        shellQuoted((dir.path() / "xdg-config").string()) + " TZ=UTC " +
        shellQuoted(ORDOVAN_BINARY) + " --data-dir " + shellQuoted((dir.path() / "d").string()) +
        " --now 2026-06-12T12:00:00Z " + command + " 2>" +
        shellQuoted((dir.path() / "cmd.err").string()) + "; echo $? > " +
        shellQuoted((dir.path() / "cmd.status").string()) + "; cat " + shellQuoted(target) + " > " +
        shellQuoted((dir.path() / "after").string()) + "; ls -a " + shellQuoted(disk.string()) +
        " > " + shellQuoted((dir.path() / "left").string());
    ASSERT_EQ(std::system(("unshare -rm sh -c " + shellQuoted(script)).c_str()), 0);
    EXPECT_EQ(readFile(dir.path() / "cmd.status"), "1\n");
    EXPECT_THAT(readFile(dir.path() / "cmd.err"), HasSubstr("cannot write " + target));
    EXPECT_EQ(readFile(dir.path() / "after"), "good");
    EXPECT_THAT(readFile(dir.path() / "left"), Not(HasSubstr(".part")));
  }
}

TEST_F(DeliverablesCli, RefusalsAndFailures) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const std::string missingFolder = (dir.path() / "no" / "such" / "x.pdf").string();
  const std::string aFile = (dir.path() / "plain-file").string();
  testing::writeFile(aFile, "x");
  const Case cases[] = {
      {{"pdf", "OV-2026-0019", "--workspace", "sample"}, 2, "-o FILE"},
      {{"pdf", "--workspace", "sample", "-o", "x.pdf"}, 2, "expected one matter"},
      {{"pdf", "OV-9999-0001", "--workspace", "sample", "-o", "x.pdf"},
       1,
       "No matter OV-9999-0001 in this workspace."},
      {{"pdf", "OV-2026-0019", "--workspace", "sample", "-o", missingFolder}, 1, "cannot write"},
      {{"export", "--workspace", "sample"}, 2, "or --all"},
      {{"export", "OV-2026-0019", "--all", "--workspace", "sample"}, 2, "--all takes no matter"},
      {{"export", "--all", "--workspace", "sample", "--out", "-"}, 2, "--out takes a folder"},
      {{"export", "OV-9999-0001", "--workspace", "sample", "--out", out().string()},
       1,
       "No matter OV-9999-0001"},
      // The deliverables folder is a file: nothing can be saved there.
      {{"export", "OV-2026-0019", "--workspace", "sample", "--out", aFile}, 1, "the export failed"},
  };
  for (const Case& c : cases) {
    const CliResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.err)) << c.args[0];
  }
  // The failed export recorded nothing.
  const Json m = parseJson(run({"show", "OV-2026-0019", "--workspace", "sample"}).out);
  EXPECT_NE(m["timeline"].back()["kind"], "export");
}

}  // namespace
}  // namespace ordovan
