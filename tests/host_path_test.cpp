#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>

#include "base/run_error.h"
#include "io/host_file_system.h"
#include "io/host_path_posix.h"
#include "support/temp_dir.h"

namespace farwatcher {
namespace {

namespace fs = std::filesystem;
using io::HostOperation;
using io::posix::FailureNumber;
using io::posix::HostPath;
using io::posix::ThroughLinks;
using testing::WriteFileBytes;

class HostPathTest : public ::testing::Test {
 protected:
  testing::ScopedTempDir dir_;
};

// Each part as written where such an entry exists, else the entry that matches it ignoring the
// case of A-Z (the first in byte order), else as written; `\` and `/` both separate.
TEST_F(HostPathTest, NamesMapOntoTheEntriesThatMatchThemIgnoringCase) {
  fs::create_directory("game");
  WriteFileBytes("game/hullspec.dat", "");
  WriteFileBytes("game/Both.txt", "");
  WriteFileBytes("game/both.txt", "");
  WriteFileBytes("game/\xc4.txt", "");  // a byte beyond ASCII has no other case
  struct Case {
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"game/hullspec.dat", "game/hullspec.dat"},
      {"GAME\\HULLSPEC.DAT", "game/hullspec.dat"},
      {"Game/HullSpec.Dat", "game/hullspec.dat"},
      {"game\\\\hullspec.dat", "game/hullspec.dat"},  // an empty part is none
      {"game/both.txt", "game/both.txt"},             // as written: it exists
      {"game/Both.txt", "game/Both.txt"},
      {"game/BOTH.TXT", "game/Both.txt"},  // the first in byte order: 'B' before 'b'
      {"game/New.txt", "game/New.txt"},    // to be created: as written
      {"nodir/DEEPER/X.txt", "nodir/DEEPER/X.txt"},
      {"GAME\\", "game/"},  // the separator at the end stays
      {"game/\xe4.txt", "game/\xe4.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HostPath(c.name), c.path);
  }
  // A name from the root is looked up from there.
  const std::string root = dir_.Path().string();
  EXPECT_EQ(HostPath(root + "\\GAME\\HULLSPEC.DAT"), root + "/game/hullspec.dat");
}

// What the lookup tells of the last part, which its callers then need not ask again: the entry
// itself where it was found as written (a link not followed), none where nothing matches, and
// nothing known otherwise.
TEST_F(HostPathTest, TheLookupTellsWhatItSawOfTheLastPart) {
  using Kind = io::posix::LastPart::Kind;
  fs::create_directory("game");
  WriteFileBytes("game/hullspec.dat", "");
  fs::create_symlink("hullspec.dat", "game/link.dat");
  struct Case {
    const char* name;
    Kind kind;
    bool link;
  };
  const Case cases[] = {
      {"game/hullspec.dat", Kind::kFound, false},    {"game/link.dat", Kind::kFound, true},
      {"GAME/HULLSPEC.DAT", Kind::kUnknown, false},  // found ignoring case: not looked at
      {"game/new.dat", Kind::kMissing, false},       {"nodir/new.dat", Kind::kMissing, false},
      {"game/hullspec.dat/", Kind::kUnknown, false},  // a separator at the end: the host decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    io::posix::LastPart lastPart;
    const std::string path = HostPath(c.name, lastPart);
    EXPECT_EQ(path, HostPath(c.name));
    EXPECT_EQ(lastPart.kind, c.kind);
    if (c.kind == Kind::kFound) {
      EXPECT_EQ(S_ISLNK(lastPart.entry.st_mode), c.link);
      EXPECT_EQ(S_ISREG(lastPart.entry.st_mode), !c.link);
    }
  }
}

TEST_F(HostPathTest, ANameWithADriveIsRefused) {
  for (const char* name : {"c:x.dat", "Z:\\games\\x.dat"}) {
    SCOPED_TRACE(name);
    try {
      io::posix::RefuseDrive(name);
      ADD_FAILURE() << "not refused";
    } catch (const base::RunError& e) {
      EXPECT_EQ(e.errorNumber, base::error::kDeviceUnavailable);
    }
  }
  EXPECT_NO_THROW(io::posix::RefuseDrive("1:x.dat"));
  EXPECT_NO_THROW(io::posix::RefuseDrive("x"));
}

// The symbolic links at the end of a path are followed, relative ones from the directory of
// the link, up to a file not there yet; a loop ends the walk without hanging.
TEST_F(HostPathTest, LinksAtTheEndAreFollowedToTheFileTheyName) {
  fs::create_directory("games");
  WriteFileBytes("games/report.txt", "");
  fs::create_symlink("games/report.txt", "direct.txt");
  fs::create_symlink("report.txt", "games/relative.txt");
  fs::create_symlink("games/relative.txt", "chain.txt");
  fs::create_symlink("games/new.txt", "dangling.txt");
  fs::create_symlink("loop.txt", "loop.txt");
  EXPECT_EQ(ThroughLinks("plain.txt"), "plain.txt");
  EXPECT_EQ(ThroughLinks("direct.txt"), "games/report.txt");
  EXPECT_EQ(ThroughLinks("chain.txt"), "games/report.txt");
  EXPECT_EQ(ThroughLinks("dangling.txt"), "games/new.txt");
  EXPECT_EQ(ThroughLinks("loop.txt"), "loop.txt");
}

// The host's failures as the program numbers them, by operation (text input, byte file, text
// output, removal).
TEST_F(HostPathTest, HostFailuresBecomeTheProgramsNumbers) {
  fs::create_directory("present");
  struct Case {
    const char* label;
    int errorCode;
    const char* path;
    std::array<int, 4> numbers;
  };
  const Case cases[] = {
      {"missing file", ENOENT, "present/x.txt", {53, 53, 53, 53}},
      {"missing directory", ENOENT, "absent/x.txt", {76, 76, 76, 53}},
      {"not a directory", ENOTDIR, "present/x.txt", {76, 76, 76, 53}},
      // A loop of symbolic links: a path to mend, as the one above, wherever it is opened.
      {"symbolic link loop", ELOOP, "present/x.txt", {76, 76, 76, 53}},
      {"too long", ENAMETOOLONG, "x", {64, 64, 64, 64}},
      {"a directory", EISDIR, "present", {75, 75, 75, 75}},
      {"refused", EACCES, "x", {70, 70, 70, 70}},
      {"not permitted", EPERM, "x", {70, 70, 70, 70}},
      {"read-only file system", EROFS, "x", {70, 70, 70, 70}},
      {"no handle left", EMFILE, "x", {67, 67, 67, 67}},
      {"no handle left in the system", ENFILE, "x", {67, 67, 67, 67}},
      {"no room for a new file", ENOSPC, "x", {53, 75, 67, 75}},
      {"no reader of a FIFO", ENXIO, "x", {53, 75, 67, 75}},
  };
  const HostOperation operations[] = {HostOperation::kTextInput, HostOperation::kByPosition,
                                      HostOperation::kTextOutput, HostOperation::kRemove};
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < std::size(operations); ++i) {
      SCOPED_TRACE(std::string(c.label) + " " + std::to_string(i));
      EXPECT_EQ(FailureNumber(c.errorCode, c.path, operations[i]), c.numbers[i]);
    }
  }
}

}  // namespace
}  // namespace farwatcher
