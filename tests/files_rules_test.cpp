// The file layer's rules that hold on every host. The tables of opens run over the file system
// in memory and over this host's, so that the fake is held to what a host answers; the rules that
// no host takes part in run on the fake alone. Built for every host, Windows included.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "fakes/memory_file_system.h"
#include "io/files.h"
#include "io/output.h"
#include "support/files_fixture.h"

namespace farwatcher::io {
namespace {

using testing::ErrorNumberOf;
using testing::kNotTried;
using testing::kOpeners;
using testing::Opener;
using testing::Pattern;

// --- The fake and the host, on the same tables ----------------------------------------------

template <typename FileSystem>
class FilesOnEveryHostTest : public testing::FilesOn<FileSystem> {};

// Googletest calls GetName for each type of the list; returning kName puts the file system's name
// into the suite's name instead of a number, so a failure shows whether it was met in memory or on
// the host.
struct FileSystemName {
  template <typename FileSystem>
  static std::string GetName(int) {
    return FileSystem::kName;
  }
};
using FileSystems = ::testing::Types<testing::MemoryFiles, testing::HostFiles>;
TYPED_TEST_SUITE(FilesOnEveryHostTest, FileSystems, FileSystemName);

// The conditions that every host meets alike; each host's own (drives, symbolic links, locks)
// are tested on that host.
TYPED_TEST(FilesOnEveryHostTest, HostConditionsBecomeErrorNumbers) {
  auto& fileSystem = this->fileSystem_;
  Files& files = this->files_;
  fileSystem.Write("plain.txt", "plain\r\n");
  fileSystem.Write("locked.txt", "locked\r\n");
  fileSystem.MakeReadOnly("locked.txt");
  fileSystem.MakeDirectory("sub");
  // 300 bytes is over the limit of 255 for one part, while the name as a whole stays under 4095.
  const std::string tooLongPart(300, 'n');
  // The opposite case: the loop ends at 5000 bytes and the file name makes it 5005, over 4095,
  // though no part is longer than 5 bytes.
  std::string tooLongPath;
  while (tooLongPath.size() < 5000) tooLongPath += "d/";
  tooLongPath += "x.txt";

  struct Case {
    std::string name;
    // For OpenTextInput, OpenByteFile, OpenRecordFile, OpenTextOutput, DeleteFile in turn.
    std::array<int, 5> numbers;
  };
  // kNotTried marks calls that would succeed and change files that later cases and the final
  // checks count on: an output to `missing.txt` would create it, one to `PLAIN.txt` would empty
  // it, and a deletion would remove it. 0 stands for a call that raises nothing, so `locked.txt`
  // can be read in each way but neither replaced nor deleted. Deletion answers 53 where the opens
  // answer 76, because a missing directory counts as a missing file there.
  const Case cases[] = {
      {"missing.txt", {53, 53, 53, kNotTried, 53}},
      {"nodir/x.txt", {76, 76, 76, 76, 53}},
      {"nodir\\deeper\\x.txt", {76, 76, 76, 76, 53}},
      {"plain.txt/x.txt", {76, 76, 76, 76, 53}},
      {"sub", {75, 75, 75, 75, 75}},
      {"SUB\\", {75, 75, 75, 75, 75}},
      {".", {75, 75, 75, 75, 75}},
      {"locked.txt", {0, 0, 0, 75, 75}},
      {"Locked.TXT", {0, 0, 0, 75, 75}},
      {"PLAIN.txt", {0, 0, 0, kNotTried, kNotTried}},
      {tooLongPart, {64, 64, 64, 64, 64}},
      {tooLongPath, {64, 64, 64, 64, 64}},
      {"", {64, 64, 64, 64, 64}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < std::size(kOpeners); ++i) {
      if (c.numbers[i] == kNotTried) continue;
      SCOPED_TRACE(std::string(kOpeners[i].label) + " " + c.name.substr(0, 40));
      EXPECT_EQ(ErrorNumberOf([&] { kOpeners[i].run(files, c.name); }), c.numbers[i]);
      // An open that succeeded would keep its channel and file in use, and the calls after it
      // could then meet 55 in place of the number expected.
      files.CloseAllFiles();
    }
  }
  // Nothing was created, emptied or removed.
  EXPECT_EQ(fileSystem.Read("locked.txt"), "locked\r\n");
  EXPECT_EQ(fileSystem.Read("plain.txt"), "plain\r\n");
  EXPECT_TRUE(fileSystem.IsDirectory("sub"));
  // The three are `plain.txt`, `locked.txt` and `sub`; a file made by a refused output would be a
  // fourth.
  EXPECT_EQ(fileSystem.EntryCount(), 3u);
}

// Whatever name reaches it, a file open on one channel is neither emptied nor deleted through
// another.
TYPED_TEST(FilesOnEveryHostTest, EmptyingOrDeletingAFileOpenElsewhereRaises55) {
  auto& fileSystem = this->fileSystem_;
  Files& files = this->files_;
  // Made so that the spelling `sub/..\data.txt` passes through a directory that exists on a real
  // host too.
  fileSystem.MakeDirectory("sub");
  using Case = testing::SameFileCase;
  // Each case opens `data.txt` on channel 1 in its step, then gives another name that reaches it
  // and the bytes expected in the file. Reading leaves `data` and its line end; the text outputs
  // write `new` with no line end, which takes the file's place once they are closed.
  const Case cases[] = {
      {"as text input, same name", [&] { files.OpenTextInput(1, "data.txt"); }, "data.txt",
       "data\r\n"},
      {"as byte file, other case", [&] { files.OpenByteFile(1, "data.txt"); }, "DATA.TXT",
       "data\r\n"},
      {"as record file, other spelling", [&] { files.OpenRecordFile(1, "Data.Txt", 3); },
       "sub/..\\data.txt", "data\r\n"},
      {"as text output, dotted",
       [&] {
         files.OpenTextOutput(1, "data.txt");
         files.WriteItem(1, "new");
       },
       ".\\data.txt", "new"},
      {"as text output, absolute",
       [&] {
         files.OpenTextOutput(1, "data.txt");
         files.WriteItem(1, "new");
       },
       fileSystem.Absolute("DATA.TXT"), "new"},
      {"a hard link",
       [&] {
         fileSystem.Link("link.txt", "data.txt");
         files.OpenTextInput(1, "data.txt");
       },
       "link.txt", "data\r\n"},
      // An output to a name with no file yet is known by its new file until the close.
      {"as a new text output, other case",
       [&] {
         // Removing the file first makes this an output to a name without a file; the fake then
         // has to find it through its pending entries, in another letter case.
         fileSystem.Remove("data.txt");
         files.OpenTextOutput(1, "data.txt");
         files.WriteItem(1, "new");
       },
       "DATA.TXT", "new"},
  };
  this->ExpectSameFileRefused(cases);
}

TYPED_TEST(FilesOnEveryHostTest, DeleteFileRemovesTheFileFoundByItsName) {
  auto& fileSystem = this->fileSystem_;
  Files& files = this->files_;
  struct Case {
    std::string existing;
    std::string name;
  };
  const Case cases[] = {
      {"player.dat", "player.dat"},
      {"player.dat", "PLAYER.DAT"},
      {"sub/player.dat", "SUB\\Player.dat"},
  };
  fileSystem.MakeDirectory("sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fileSystem.Write(c.existing, "5\r\n");
    files.DeleteFile(c.name);
    EXPECT_FALSE(fileSystem.Exists(c.existing));
    EXPECT_EQ(ErrorNumberOf([&] { files.DeleteFile(c.name); }), base::error::kFileNotFound);
  }
}

// --- Byte and record files, on the fake -------------------------------------------------------

using FilesOnMemoryTest = testing::FilesOn<testing::MemoryFiles>;

TEST_F(FilesOnMemoryTest, ReadBytesAtFillsWithZerosBeyondTheEnd) {
  const std::string big = Pattern(200'000);
  struct Case {
    const char* label;
    std::string contents;
    std::int32_t position;
    std::size_t count;
  };
  // Positions count from 1 and a block is 65536 bytes. Position 65530 is offset 65529, so 20 bytes
  // run over the first boundary; position 60000 with 140000 bytes ends at offset 199998 and passes
  // offsets 65536 and 131072. Position 199990 has 11 bytes left for a read of 16, so 5 zeros
  // follow. Position 190001 has 10000 left for 20000.
  const Case cases[] = {
      {"empty file", "", 1, 4},
      {"start", "ABCDEF", 1, 4},
      {"ends at the last byte", "ABCDEF", 3, 4},
      {"just past the end", "ABCDEF", 7, 4},
      {"straddles the end", "ABCDEF", 5, 4},
      {"far past the end", "ABCDEF", 2'000'000'000, 3},
      {"across a block boundary", big, 65'530, 20},
      {"across two boundaries", big, 60'000, 140'000},
      {"last bytes of a big file", big, 199'990, 16},
      {"a whole file at once", big, 1, 200'000},
      {"a large read that straddles the end", big, 190'001, 20'000},
      {"a large read from inside a block", big, 5, 4'096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fileSystem_.Write("data.dat", c.contents);
    files_.OpenByteFile(1, "data.dat");
    const std::size_t offset = static_cast<std::size_t>(c.position) - 1;
    // The bytes the file can give. The test for an offset past the end comes first, as the
    // unsigned subtraction would wrap round: for `ABCDEF`, position 5 and count 4 it is min(4, 6 -
    // 4) = 2, and for position 7 it is 0.
    const std::size_t inside =
        offset < c.contents.size() ? std::min(c.count, c.contents.size() - offset) : 0;
    std::string expected = inside > 0 ? c.contents.substr(offset, inside) : "";
    expected.resize(c.count, '\0');

    // Filled with `x` so that a zero at the end must have been written by the read and not left
    // from before.
    std::string got(c.count, 'x');
    EXPECT_EQ(files_.ReadBytesAt(1, c.position, got), static_cast<std::int32_t>(inside));
    EXPECT_EQ(got, expected);

    // The current position is the one after the bytes found.
    std::string next(1, 'x');
    const std::int32_t foundNext = files_.ReadNextBytes(1, next);
    if (offset + inside < c.contents.size()) {
      EXPECT_EQ(foundNext, 1);
      EXPECT_EQ(next[0], c.contents[offset + inside]);
    } else {
      EXPECT_EQ(foundNext, 0);
      EXPECT_EQ(next[0], '\0');
    }
    files_.CloseFile(1);
  }
}

TEST_F(FilesOnMemoryTest, SetPositionAndReadNextBytes) {
  fileSystem_.Write("data.dat", "0123456789");
  files_.OpenByteFile(1, "data.dat");
  std::string got(3, 'x');
  EXPECT_EQ(files_.ReadNextBytes(1, got), 3);  // from offset 0 after the open
  EXPECT_EQ(got, "012");
  EXPECT_EQ(files_.ReadNextBytes(1, got), 3);
  EXPECT_EQ(got, "345");
  // Position 9 is offset 8, so two bytes are left of the three asked for and the third becomes
  // zero.
  files_.SetPosition(1, 9);
  EXPECT_EQ(files_.ReadNextBytes(1, got), 2);
  // The length is given because a string made from the literal alone would stop at the zero byte.
  EXPECT_EQ(got, std::string("89\0", 3));
  EXPECT_EQ(files_.ReadNextBytes(1, got), 0);  // stays at the end
  EXPECT_EQ(got, std::string(3, '\0'));
  files_.SetPosition(1, 2'147'483'647);
  EXPECT_EQ(files_.ReadNextBytes(1, got), 0);
}

TEST_F(FilesOnMemoryTest, PositionsAndRecordNumbersBelowOneRaise63) {
  fileSystem_.Write("data.dat", "0123456789");
  files_.OpenByteFile(1, "data.dat");
  files_.OpenRecordFile(2, "data.dat", 2);
  std::string got(2, 'x');
  struct Case {
    const char* label;
    std::function<void()> step;
  };
  // The lowest number is the hard one: taking 1 from it overflows 32 bits, so a number below 1 has
  // to be refused before it is turned into an offset in that width.
  const Case cases[] = {
      {"ReadBytesAt 0", [&] { files_.ReadBytesAt(1, 0, got); }},
      {"ReadBytesAt -1", [&] { files_.ReadBytesAt(1, -1, got); }},
      {"ReadBytesAt lowest", [&] { files_.ReadBytesAt(1, INT32_MIN, got); }},
      {"SetPosition 0", [&] { files_.SetPosition(1, 0); }},
      {"SetPosition -5", [&] { files_.SetPosition(2, -5); }},
      {"ReadRecordNumber 0", [&] { files_.ReadRecordNumber(2, 0, got); }},
      {"ReadRecordNumber lowest", [&] { files_.ReadRecordNumber(2, INT32_MIN, got); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ErrorNumberOf(c.step), base::error::kBadRecordNumber);
  }
  // A failed read changes nothing: the buffer and the current position are as they were.
  EXPECT_EQ(got, "xx");
  // The refused calls moved nothing and channel 1 has read nothing so far, so these are the first
  // two bytes of the file.
  EXPECT_EQ(files_.ReadNextBytes(1, got), 2);
  EXPECT_EQ(got, "01");
}

TEST_F(FilesOnMemoryTest, RecordFileOf499Records) {
  constexpr std::int32_t kLength = 6;
  std::string contents;
  for (int r = 1; r <= 499; ++r) {
    // Adding 1000 gives each number four digits, so a record is `r`, four digits and `|`: 6 bytes,
    // and record 499 is `r1499|`.
    const std::string record = "r" + std::to_string(1000 + r) + "|";
    contents += record;
  }
  ASSERT_EQ(contents.size(), 499u * kLength);
  fileSystem_.Write("xyplan.dat", contents);
  files_.OpenRecordFile(6, "xyplan.dat", kLength);

  struct Case {
    std::int32_t record;
    std::int32_t found;
    std::string bytes;
  };
  // Record r starts at offset (r - 1) x 6. Record 499 starts at 2988 and ends with the file at
  // 2994; record 500 would start just there, so nothing is found and the buffer is zeros.
  const Case cases[] = {
      {1, 6, "r1001|"},
      {499, 6, "r1499|"},
      {500, 0, std::string(6, '\0')},
      // (r - 1) x 6 is 2 modulo 2^32: a 32-bit offset would read bytes of record 1.
      {715'827'884, 0, std::string(6, '\0')},
      {INT32_MAX, 0, std::string(6, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    std::string got(kLength, 'x');
    EXPECT_EQ(files_.ReadRecordNumber(6, c.record, got), c.found);
    EXPECT_EQ(got, c.bytes);
  }

  // A record of no bytes is refused, and the channel stays free.
  EXPECT_EQ(ErrorNumberOf([&] { files_.OpenRecordFile(5, "xyplan.dat", 0); }),
            base::error::kIllegalFunctionCall);
  // Succeeds on the channel just refused. The file's 2994 bytes are no multiple of 20, so a length
  // that leaves a short last record is accepted too.
  EXPECT_EQ(ErrorNumberOf([&] { files_.OpenRecordFile(5, "xyplan.dat", 20); }), 0);

  // The current position follows the record read.
  std::string got(kLength, 'x');
  files_.ReadRecordNumber(6, 2, got);
  EXPECT_EQ(files_.ReadNextBytes(6, got), kLength);
  EXPECT_EQ(got, "r1003|");
}

// --- Text input -------------------------------------------------------------------------------

TEST_F(FilesOnMemoryTest, ReadTextLineSplitsLines) {
  // Lines as long as a text may be, so that the second one crosses the end of the first block
  // read (65536 bytes) ...
  const std::string longest(32'767, 'x');
  // The first line and its end take 32769 bytes. Another 32767 bring the count to 65536, so the
  // second line's CR LF opens the next block; with 32766 the CR is the last byte of the block
  // instead.
  const std::string acrossBlocks = longest + "\r\n" + std::string(32'767, 'z');
  // ... or ends in a CR that is the last byte of that block, with its LF in the next.
  const std::string atBlockEnd = longest + "\r\n" + std::string(32'766, 'y');
  struct Case {
    const char* label;
    std::string contents;
    std::vector<std::string> lines;
  };
  // A CR ends a line and takes one LF after it along. A lone LF is text and makes a CR right after
  // it text as well: `a LF CR b CR c` is split at the second CR. In `a LF CR LF CR b` the second
  // LF follows a CR that is text, so it is not lone, and the CR after it ends the line. Zero bytes
  // are dropped, yet a file of them holds one empty line. Some literals with byte 26 are split
  // because the hex escape would take in a following `a` or `b` as a digit.
  const Case cases[] = {
      {"empty file", "", {}},
      {"7 CR LF", "7\r\n", {"7"}},
      {"CR alone ends lines", "a\rb\r", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"last line without an end", "a\r\nb", {"a", "b"}},
      {"empty lines", "\r\n\r\r\n", {"", "", ""}},
      {"only one LF goes with a CR", "a\r\n\nb", {"a", "\nb"}},
      {"CR CR", "a\r\rb", {"a", "", "b"}},
      {"lone LF is text", "a\nb\r\n", {"a\nb"}},
      {"lone LF at the end", "a\n", {"a\n"}},
      {"CR after a lone LF is text", "a\n\rb\rc", {"a\n\rb", "c"}},
      {"LF at line start is lone", "a\r\n\n\rb\r", {"a", "\n\rb"}},
      {"LF after a CR of the text is not lone", "a\n\r\n\rb", {"a\n\r\n", "b"}},
      {"byte 26 ends the file",
       "a\x1a"
       "b\r\nc\r\n",
       {"a"}},
      {"byte 26 first",
       "\x1a"
       "abc\r\n",
       {}},
      {"byte 26 after a line end", "a\r\n\x1a\r\n", {"a"}},
      {"zero bytes dropped", std::string("a\0b\0\r\n", 6), {"ab"}},
      {"only zero bytes", std::string("\0\0", 2), {""}},
      {"a zero byte parts LF and CR", std::string("a\n\0\rb", 5), {"a\n", "b"}},
      {"spaces, quotes and commas stay", " a, \"b\" \r\n", {" a, \"b\" "}},
      {"bytes above 127 stay", "\x80\xff\r\n", {"\x80\xff"}},
      {"a line across a block end",
       acrossBlocks + "\r\ny",
       {longest, std::string(32'767, 'z'), "y"}},
      {"CR LF across a block end", atBlockEnd + "\r\ny", {longest, std::string(32'766, 'y'), "y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fileSystem_.Write("lines.txt", c.contents);
    files_.OpenTextInput(7, "lines.txt");
    EXPECT_EQ(ReadAllLines(7), c.lines);
    // Past the end it stays at the end.
    EXPECT_EQ(ErrorNumberOf([&] { files_.ReadTextLine(7); }), base::error::kInputPastEndOfFile);
    files_.CloseFile(7);
  }
}

// A text holds at most 32767 characters, so a line of more bytes raises 5 once its 32768th byte
// is read: whatever the file holds after it is never read for that line.
TEST_F(FilesOnMemoryTest, ALineLongerThanTheLongestTextRaises5) {
  const std::string longest(32'767, 'x');
  struct Case {
    const char* label;
    std::string contents;
    int number;  // of the first ReadTextLine
  };
  // The limit counts bytes read, not characters kept: a zero byte after 32767 others is dropped
  // from the text, yet it is byte 32768 and raises. A line end, a byte 26 or the end of the file
  // in that place does not count.
  const Case cases[] = {
      {"32767 bytes and a line end", longest + "\r\nnext", 0},
      {"32767 bytes and the end of the file", longest, 0},
      {"32767 bytes and a byte 26", longest + "\x1a" + "more", 0},
      {"32768 bytes", longest + "x\r\n", base::error::kIllegalFunctionCall},
      {"dropped zero bytes count too", longest + std::string(1, '\0') + "\r\n",
       base::error::kIllegalFunctionCall},
      {"lone LFs are bytes of the line", std::string(40'000, '\n'),
       base::error::kIllegalFunctionCall},
      {"300000 bytes without a line end", std::string(300'000, 'y'),
       base::error::kIllegalFunctionCall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fileSystem_.Write("player.dat", c.contents);
    files_.OpenTextInput(9, "player.dat");
    std::string line;
    EXPECT_EQ(ErrorNumberOf([&] { line = files_.ReadTextLine(9); }), c.number);
    // After an error `line` is still empty, so the text is compared where the read succeeded.
    if (c.number == 0) {
      EXPECT_EQ(line, longest);
    }
    files_.CloseFile(9);
  }
}

// --- Text output ------------------------------------------------------------------------------

// A formed line of fixed bytes, or one that cannot be formed: its Room raises.
class FixedLine final : public LineText {
 public:
  explicit FixedLine(std::string bytes, bool fails = false)
      : bytes_(std::move(bytes)), fails_(fails) {}
  // Raising here, and not in Put, means that no byte has been formed when the error comes.
  std::size_t MaxSize() const override {
    if (fails_) base::Raise(base::error::kIllegalFunctionCall);
    return bytes_.size();
  }
  // Returns the position after the last byte put, which is what `std::copy` gives; `out` must have
  // room for MaxSize bytes.
  char* Put(char* out) const override { return std::copy(bytes_.begin(), bytes_.end(), out); }

 private:
  std::string bytes_;
  bool fails_;
};

ItemLine LineOf(std::initializer_list<std::string_view> items) {
  ItemLine line;
  for (const std::string_view item : items) line.AddItem(item);
  return line;
}

TEST_F(FilesOnMemoryTest, TextOutputHoldsExactlyTheBytesWritten) {
  // Covers 0, 10, 13 and 26 too, the bytes that text input treats specially: output must pass them
  // on unchanged.
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes.push_back(static_cast<char>(b));
  const std::string big = Pattern(150'000);
  struct Case {
    const char* label;
    std::function<void()> write;
    std::string expected;
  };
  // The big text is 150000 bytes, written in different cuts: 150 items of 1000, one item, or 70000
  // and 80000 bytes with a single `x` between them, so that the last block must not overtake a
  // byte still waiting. The formed line of 150000 bytes comes after 65000 others, which must stand
  // before it in the file. An empty item line, like an empty formed line, is just CR LF.
  const Case cases[] = {
      {"nothing", [] {}, ""},
      {"empty WriteLine", [&] { files_.WriteLine(3, ""); }, "\r\n"},
      {"items and lines",
       [&] {
         files_.WriteItem(3, "ab");
         files_.WriteLine(3, "c");
         files_.WriteItem(3, "d");
       },
       "abc\r\nd"},
      {"every byte value", [&] { files_.WriteItem(3, allBytes); }, allBytes},
      {"more than a buffer",
       [&] {
         for (std::size_t at = 0; at < big.size(); at += 1000) {
           files_.WriteItem(3, std::string_view(big).substr(at, 1000));
         }
       },
       big},
      {"one item bigger than the buffer", [&] { files_.WriteLine(3, big); }, big + "\r\n"},
      {"blocks with nothing pending and blocks after pending bytes, in their order",
       [&] {
         files_.WriteItem(3, std::string_view(big).substr(0, 70'000));
         files_.WriteItem(3, "x");
         files_.WriteItem(3, std::string_view(big).substr(70'000));
         files_.WriteLine(3, "y");
       },
       big.substr(0, 70'000) + "x" + big.substr(70'000) + "y\r\n"},
      {"lines of items after their indent",
       [&] {
         files_.WriteItemLine(3, "   ", LineOf({"#", "007", " ", "Korvan"}));
         files_.WriteItemLine(3, "", LineOf({}));
       },
       "   #007 Korvan\r\n\r\n"},
      {"formed lines",
       [&] {
         files_.WriteItem(3, "a");
         files_.WriteFormedLine(3, FixedLine("25,7,Korvan"));
         files_.WriteFormedLine(3, FixedLine(""));
       },
       "a25,7,Korvan\r\n\r\n"},
      {"a formed line bigger than the buffer, after other bytes",
       [&] {
         files_.WriteItem(3, std::string_view(big).substr(0, 65'000));
         files_.WriteFormedLine(3, FixedLine(big));
       },
       big.substr(0, 65'000) + big + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The old bytes must be gone even when a case writes nothing, so opening and closing alone
    // empties the file.
    fileSystem_.Write("sight001.db", "old contents that must go");
    files_.OpenTextOutput(3, "sight001.db");
    c.write();
    files_.CloseFile(3);
    EXPECT_EQ(fileSystem_.Read("sight001.db"), c.expected);
  }
}

// A line that cannot be formed raises before any byte of it is written: the file keeps what came
// before and goes on after it.
TEST_F(FilesOnMemoryTest, ALineThatCannotBeFormedWritesNothing) {
  files_.OpenTextOutput(3, "sight001.db");
  files_.WriteLine(3, "first");
  EXPECT_EQ(ErrorNumberOf([&] { files_.WriteFormedLine(3, FixedLine("lost", true)); }),
            base::error::kIllegalFunctionCall);
  // The channel stays usable after the error, and no stray line end is left between the two lines.
  files_.WriteLine(3, "next");
  files_.CloseFile(3);
  EXPECT_EQ(fileSystem_.Read("sight001.db"), "first\r\nnext\r\n");
}

// --- Channels and names -----------------------------------------------------------------------

TEST_F(FilesOnMemoryTest, BadChannelsRaise52) {
  fileSystem_.Write("a.txt", "line\r\n");
  files_.OpenTextInput(1, "a.txt");
  files_.OpenTextOutput(2, "out.txt");
  files_.OpenByteFile(3, "a.txt");
  files_.OpenRecordFile(4, "a.txt", 2);
  std::string into(2, 'x');
  struct Case {
    const char* label;
    std::function<void()> step;
  };
  // Channels run from 1 to 255; an open on 0, 256 or -1 is refused, and so is a close of 0. The
  // case with position 0 on a text output would earn 63 for its position, but the channel is
  // judged first and gives 52.
  const Case cases[] = {
      {"open on channel 0", [&] { files_.OpenTextInput(0, "a.txt"); }},
      {"open on channel 256", [&] { files_.OpenByteFile(256, "a.txt"); }},
      {"open on channel -1", [&] { files_.OpenTextOutput(-1, "b.txt"); }},
      {"close channel 0", [&] { files_.CloseFile(0); }},
      {"read a free channel", [&] { files_.ReadTextLine(5); }},
      {"write a free channel", [&] { files_.WriteLine(255, "x"); }},
      {"bytes of a free channel", [&] { files_.ReadBytesAt(5, 1, into); }},
      {"write a text input", [&] { files_.WriteItem(1, "x"); }},
      {"line of a text output", [&] { files_.ReadTextLine(2); }},
      {"bytes of a text input", [&] { files_.ReadBytesAt(1, 1, into); }},
      {"bytes of a text output, bad position too", [&] { files_.ReadBytesAt(2, 0, into); }},
      {"line of a byte file", [&] { files_.ReadTextLine(3); }},
      {"write a record file", [&] { files_.WriteLine(4, "x"); }},
      {"record of a byte file", [&] { files_.ReadRecordNumber(3, 1, into); }},
      {"set position of a text input", [&] { files_.SetPosition(1, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ErrorNumberOf(c.step), base::error::kBadFileNameOrNumber);
  }
  EXPECT_FALSE(fileSystem_.Exists("b.txt"));
  // The refused calls have not moved the text input on channel 1, which still gives its first
  // line.
  EXPECT_EQ(files_.ReadTextLine(1), "line");

  // A free channel, and channel 255, are fine to close.
  EXPECT_EQ(ErrorNumberOf([&] { files_.CloseFile(200); }), 0);
  EXPECT_EQ(ErrorNumberOf([&] { files_.CloseFile(255); }), 0);
}

TEST_F(FilesOnMemoryTest, OpenOnAChannelInUseRaises55AndKeepsTheOpenFile) {
  fileSystem_.Write("first.txt", "one\r\ntwo\r\n");
  fileSystem_.Write("other.txt", "other\r\n");
  struct Case {
    const char* label;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"OpenTextInput", [&] { files_.OpenTextInput(7, "other.txt"); }},
      {"OpenTextOutput", [&] { files_.OpenTextOutput(7, "other.txt"); }},
      {"OpenByteFile", [&] { files_.OpenByteFile(7, "other.txt"); }},
      {"OpenRecordFile", [&] { files_.OpenRecordFile(7, "other.txt", 4); }},
      {"the same file", [&] { files_.OpenTextInput(7, "first.txt"); }},
  };
  files_.OpenTextInput(7, "first.txt");
  // One line is read first, so that the later read shows both that the channel kept its file and
  // that it kept its place.
  EXPECT_EQ(files_.ReadTextLine(7), "one");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ErrorNumberOf(c.open), base::error::kFileAlreadyOpen);
  }
  EXPECT_EQ(files_.ReadTextLine(7), "two");
  EXPECT_EQ(fileSystem_.Read("other.txt"), "other\r\n");
}

TEST_F(FilesOnMemoryTest, BadNamesRaise64BeforeTheHostIsAsked) {
  // With this file there, a name cut short at its zero byte or at its final colon would reach it
  // and raise nothing.
  fileSystem_.Write("plain.txt", "plain\r\n");
  std::vector<std::string> names;
  for (char bad : std::string_view("\"+,;<=>[]|*?")) names.push_back(std::string("a") + bad + "b");
  for (int control : {1, 9, 10, 13, 26, 31}) {
    names.push_back("plain" + std::string(1, static_cast<char>(control)) + ".txt");
  }
  // The length 10 takes the zero byte into the name.
  names.push_back(std::string("plain.txt\0", 10));
  // The colon stands here with nothing before it, after a digit, after two letters, twice, before
  // a refused `*`, and at the end of a name.
  names.insert(names.end(), {":x", "1:x", "ab:c", "c:a:b", "c:*.dat", "plain.txt:"});
  for (const std::string& name : names) {
    for (const Opener& opener : kOpeners) {
      SCOPED_TRACE(std::string(opener.label) + " " + name);
      EXPECT_EQ(ErrorNumberOf([&] { opener.run(files_, name); }), base::error::kBadFileName);
    }
  }
  // The file layer refused them all itself.
  EXPECT_EQ(fileSystem_.host.OperationCount(), 0);
}

// --- Files kept after a presence check ----------------------------------------------------------

TEST(KeptFilesTest, TheLoadAfterAPresenceCheckTakesTheFileItOpened) {
  fakes::MemoryFileSystem host;
  host.AddFile("race.nm", "races");
  host.AddFile("planet.nm", "planets");
  // Declared after `host`, so it is destroyed first and can release its files while the file
  // system still exists.
  Files files(host);
  files.OpenTextInput(7, "race.nm");
  // Frees channel 7, which the next open takes again, but leaves the host's file open: the counts
  // below show two opens and two files not yet released.
  files.CloseFileKeepingIt(7);
  files.OpenTextInput(7, "planet.nm");
  files.CloseFileKeepingIt(7);
  EXPECT_EQ(host.OperationCount(), 2);
  EXPECT_EQ(host.OpenFileCount(), 2);
  files.OpenByteFile(1, "race.nm");
  files.OpenRecordFile(2, "planet.nm", 3);
  EXPECT_EQ(host.OperationCount(), 2);
  std::array<char, 3> record{};
  // With records of 3 bytes, record 2 of `planets` is offsets 3 to 5, `net`.
  EXPECT_EQ(files.ReadRecordNumber(2, 2, record), 3);
  EXPECT_EQ(std::string(record.data(), 3), "net");
  files.CloseAllFiles();
  EXPECT_EQ(host.OpenFileCount(), 0);

  struct Case {
    const char* what;
    std::function<void(Files&)> between;
    std::function<void(Files&)> load;
    int opens;  // the host's opens of both together
  };
  // 2 means that the kept file was not taken: the presence check opened it once and the load
  // opened it again. For 1 the load has to spell the name the same way, must not be a text input,
  // and must come before the files are closed or abandoned.
  const Case cases[] = {
      {"another spelling", [](Files&) {}, [](Files& f) { f.OpenByteFile(1, "\\race.nm"); }, 2},
      {"text input again", [](Files&) {}, [](Files& f) { f.OpenTextInput(1, "race.nm"); }, 2},
      {"all files closed between", [](Files& f) { f.CloseAllFiles(); },
       [](Files& f) { f.OpenByteFile(1, "race.nm"); }, 2},
      {"all files abandoned between", [](Files& f) { f.AbandonAllFiles(); },
       [](Files& f) { f.OpenByteFile(1, "race.nm"); }, 2},
      {"the same name", [](Files&) {}, [](Files& f) { f.OpenByteFile(1, "race.nm"); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = host.OperationCount();
    files.OpenTextInput(7, "race.nm");
    files.CloseFileKeepingIt(7);
    c.between(files);
    c.load(files);
    EXPECT_EQ(host.OperationCount() - before, c.opens);
    // Also releases a kept file that no load took, so none stays open into the next case.
    files.CloseAllFiles();
    EXPECT_EQ(host.OpenFileCount(), 0);
  }

  // A text input that was read is closed: its position has moved.
  files.OpenTextInput(7, "race.nm");
  EXPECT_EQ(files.ReadTextLine(7), "races");
  files.CloseFileKeepingIt(7);
  EXPECT_EQ(host.OpenFileCount(), 0);
}

}  // namespace
}  // namespace farwatcher::io
