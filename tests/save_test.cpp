// The deliverables folder and saving into it: where the folder is, that it is made, that a save
// lands whole under the expected path and that no name can climb out of the folder.

#include "deliverables/save.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <limits>

#include "deliverables/deliverables_dir.hpp"
#include "deliverables/error.hpp"
#include "support/bundle_fixtures.hpp"

namespace ordovan::deliverables {
namespace {

using ordovan::testing::TempDir;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows as a content
// mismatch, not as an exception.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Directory order is unspecified, so the names are sorted for ElementsAre. Dot files are listed
// too, which is how a leftover .part temporary would show.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Rows whose file gives no usable value for XDG_DOCUMENTS_DIR expect the fallback ~/Documents.
// Backslash escapes are undone and a trailing slash is dropped.
TEST(DocumentsDir, ReadsUserDirsLikeXdgUserDir) {
  const struct {
    const char* what;
    std::optional<std::string> userDirs;  // content of user-dirs.dirs, or no file
    std::string expected;                 // "~" stands for the home folder
  } cases[] = {
      {"no file", std::nullopt, "~/Documents"},
      {"home-relative", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "~/Dokumente"},
      {"absolute, trailing slash", "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs"},
      {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", "~"},
      {"escaped quote and blank", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "~/My \"Docs\""},
      {"relative value ignored", "XDG_DOCUMENTS_DIR=\"Docs\"\n", "~/Documents"},
      {"unquoted value ignored", "XDG_DOCUMENTS_DIR=$HOME/Docs\n", "~/Documents"},
      {"comment ignored", "# XDG_DOCUMENTS_DIR=\"/wrong\"\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n",
       "~/Documents"},
      {"last assignment wins",
       "XDG_DOCUMENTS_DIR=\"$HOME/first\"\nXDG_DOCUMENTS_DIR=\"$HOME/second\"\n", "~/second"},
      {"longer key is another key", "XDG_DOCUMENTS_DIR_OLD=\"/old\"\n", "~/Documents"},
  };
  for (const auto& c : cases) {
    TempDir home;
    TempDir config;
    if (c.userDirs) config.write("user-dirs.dirs", *c.userDirs);
    std::string expected = c.expected;
    // rfind with position 0 tests only the first character: "~/Dokumente" becomes the home path
    // plus "/Dokumente", "~" the home path alone, and "/srv/docs" stays as it is.
    if (expected.rfind('~', 0) == 0) expected = home.path.string() + expected.substr(1);
    EXPECT_EQ(documentsDir({home.path.string(), config.path.string()}), expected) << c.what;
  }
}

TEST(DocumentsDir, ConfigFolderDefaultsToDotConfig) {
  TempDir home;
  fs::create_directories(home.path / ".config");
  home.write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  EXPECT_EQ(documentsDir({home.path.string(), std::nullopt}), (home.path / "Papers").string());
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
  EXPECT_EQ(documentsDir({home.path.string(), "relative/config"}), (home.path / "Papers").string());
}

TEST(DeliverablesDir, CreatedOnceAndStable) {
  TempDir home;
  const UserDirsEnv env{home.path.string(), std::nullopt};
  const std::string dir = deliverablesDir(env);
  EXPECT_EQ(dir, (home.path / "Documents" / "Ordovan").string());
  EXPECT_TRUE(fs::is_directory(dir));
  // The unnamed stream closes at the end of this statement, so the bytes are in the file before
  // the second call, which must leave them alone.
  std::ofstream(fs::path(dir) / "kept.zip") << "earlier export";
  EXPECT_EQ(deliverablesDir(env), dir);
  EXPECT_EQ(readFile(fs::path(dir) / "kept.zip"), "earlier export");
}

TEST(DeliverablesDir, AFileInTheWayFailsWithTheSystemsText) {
  TempDir home;
  fs::create_directories(home.path / "Documents");
  home.write("Documents/Ordovan", "not a folder");
  try {
    deliverablesDir({home.path.string(), std::nullopt});
    ADD_FAILURE() << "a file named Ordovan was accepted as the folder";
  } catch (const DeliverableError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("Ordovan"));
    // The wanted text is asked of the system for ENOTDIR, since its wording differs between
    // platforms.
    EXPECT_THAT(e.what(), ::testing::HasSubstr(std::system_category().message(ENOTDIR)));
  }
}

// Tests save through services: the first function names the folder, the second records each path
// revealed. Both capture this and read the members when called. root must stay declared before
// folder, because members are initialised in declaration order and folder is built from root.path.
struct SaveFixture : ::testing::Test {
  TempDir root;
  fs::path folder = root.path / "Documents" / "Ordovan";  // does not exist yet
  std::vector<std::string> revealed;
  SaveServices services{[this] { return folder.string(); },
                        [this](const std::string& p) { revealed.push_back(p); }};
};

TEST_F(SaveFixture, MatterBundleInItsSubfolderReplacedOnASecondSave) {
  const std::string name = "OV-2025-0142 Quillmoor Freight \u2014 matter bundle.zip";
  const std::string path =
      saveDeliverable(name, "first", "application/zip", "OV-2025-0142", services);
  EXPECT_EQ(path, folder.string() + "/OV-2025-0142/" + name);
  EXPECT_EQ(path.substr(path.rfind('/') + 1), name);
  EXPECT_EQ(readFile(path), "first");

  // With the same name and subfolder, the second save returns the same path and replaces the
  // content instead of adding a numbered copy.
  EXPECT_EQ(saveDeliverable(name, "second", "application/zip", "OV-2025-0142", services), path);
  EXPECT_EQ(readFile(path), "second");
  EXPECT_THAT(listing(folder / "OV-2025-0142"), ::testing::ElementsAre(name));  // no temporaries
  EXPECT_THAT(revealed, ::testing::ElementsAre(path, path));
}

TEST_F(SaveFixture, AllMattersBundleDirectlyInTheFolder) {
  const std::string path = saveDeliverable("Harbor & Vale, PLLC \u2014 all matters.zip", "zip",
                                           "application/zip", std::nullopt, services);
  EXPECT_EQ(path, folder.string() + "/Harbor & Vale, PLLC \u2014 all matters.zip");
  EXPECT_EQ(readFile(path), "zip");
}

// The number after .ordovan- is the writer's process id, and a temporary may go only when that
// process is gone. The largest pid_t stands for such a process, as Linux hands out no id that
// high, while getpid() names a live one. .ordovan-notes.part has no id and report.part lacks the
// prefix, so both stay.
TEST_F(SaveFixture, TheNextSaveRemovesTemporariesThatAKilledSaveLeft) {
  fs::create_directories(folder);
  // A writer that is gone, a writer still running (this process), and files that are not ours.
  const std::string gone =
      ".ordovan-" + std::to_string(std::numeric_limits<pid_t>::max()) + "-0-1.part";
  const std::string running = ".ordovan-" + std::to_string(::getpid()) + "-0-1.part";
  for (const std::string& name :
       {gone, running, std::string(".ordovan-notes.part"), std::string("report.part")})
    std::ofstream(folder / name) << "half";
  saveDeliverable("a.zip", "bytes", "application/zip", std::nullopt, services);
  EXPECT_THAT(listing(folder), ::testing::UnorderedElementsAre(running, ".ordovan-notes.part",
                                                               "report.part", "a.zip"));
}

TEST_F(SaveFixture, RevealFailureDoesNotFailTheSave) {
  // The exception must stay inside the save, which still returns the path of a whole file.
  services.reveal = [](const std::string&) { throw std::runtime_error("no file manager"); };
  const std::string path =
      saveDeliverable("a.zip", "bytes", "application/zip", std::nullopt, services);
  EXPECT_EQ(readFile(path), "bytes");
}

TEST_F(SaveFixture, FailuresLeaveNothingBehind) {
  // The folder cannot be had: nothing is written anywhere.
  SaveServices noFolder{[]() -> std::string { throw DeliverableError("no Documents folder"); }, {}};
  EXPECT_THROW(saveDeliverable("a.zip", "x", "application/zip", std::nullopt, noFolder),
               DeliverableError);
  EXPECT_FALSE(fs::exists(folder));

  // The target name is taken by a folder: the rename fails, the temporary is removed.
  fs::create_directories(folder / "taken.zip" / "inside");
  EXPECT_THROW(saveDeliverable("taken.zip", "x", "application/zip", std::nullopt, services),
               DeliverableError);
  // listing does not descend, so the one name is the blocking folder itself; a leftover .part
  // would be a second.
  EXPECT_THAT(listing(folder), ::testing::ElementsAre("taken.zip"));
  EXPECT_TRUE(revealed.empty());
}

// A streamed deliverable whose writer fails after some bytes (a bundle whose fifth matter cannot be
// built): the earlier file of that name survives whole, no temporary is left, and the writer's
// own error comes out rather than a write error.
TEST_F(SaveFixture, AWriterFailingHalfWayLeavesTheEarlierFile) {
  const std::string path =
      saveDeliverable("a.zip", "earlier", "application/zip", std::nullopt, services);
  const DeliverableWriter failing = [](const ByteSink& sink) {
    sink(std::string(300 * 1024, 'x'));  // past the write buffer, so bytes reach the file
    sink("more");
    throw std::runtime_error("the fifth matter cannot be built");
  };
  // DeliverableError is caught first so that a wrapped error lands there even if the type derives
  // from std::runtime_error.
  try {
    saveDeliverableStreamed("a.zip", failing, "application/zip", std::nullopt, services);
    ADD_FAILURE() << "the save went through";
  } catch (const DeliverableError&) {
    ADD_FAILURE() << "the writer's error was turned into a write error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the fifth matter cannot be built");
  }
  // The bytes already written went to a temporary, which takes the name a.zip only once the writer
  // has finished.
  EXPECT_EQ(readFile(path), "earlier");
  EXPECT_THAT(listing(folder), ::testing::ElementsAre("a.zip"));

  // Pieces large and small arrive in order.
  const std::string big(700 * 1024, 'b');
  // Pieces of 4, 716800, 0 and 4 bytes make 716808. The large piece must not overtake the small
  // head, and the empty one must not end the stream.
  saveDeliverableStreamed(
      "a.zip",
      [&](const ByteSink& sink) {
        sink("head");
        sink(big);
        sink("");
        sink("tail");
      },
      "application/zip", std::nullopt, services);
  EXPECT_EQ(readFile(path), "head" + big + "tail");
}

TEST_F(SaveFixture, NamesThatWouldLeaveTheFolderAreRefused) {
  // The explicit length 8 keeps the NUL and the .zip after it; without it the string would end at
  // "nul", an ordinary name. An empty subfolder is refused, unlike nullopt, which asks for none.
  const struct {
    std::string name;
    std::optional<std::string> subfolder;
  } cases[] = {
      {"../escape.zip", std::nullopt},
      {"..", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"a/b.zip", std::nullopt},
      {"ok.zip", ".."},
      {"ok.zip", "../up"},
      {"ok.zip", ""},
      {std::string("nul\0.zip", 8), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(saveDeliverable(c.name, "x", "application/zip", c.subfolder, services),
                 DeliverableError)
        << c.name << " in " << c.subfolder.value_or("(none)");
  }
  // ElementsAre() without arguments wants an empty folder. Listing root rather than folder also
  // shows a Documents folder made before the name was refused, or one that "../escape.zip" was
  // written into.
  EXPECT_THAT(listing(root.path), ::testing::ElementsAre());
}

}  // namespace
}  // namespace ordovan::deliverables
