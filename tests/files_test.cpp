#include "io/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/run_error.h"
#include "fakes/memory_file_system.h"
#include "io/host_file_system.h"
#include "io/output.h"
#include "support/files_fixture.h"
#include "support/temp_dir.h"

namespace farwatcher::io {
namespace {

namespace fs = std::filesystem;
using testing::Failure;
using testing::kNotTried;
using testing::kOpeners;
using testing::Opener;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Bytes that differ from block to block and within one, so that a read from the wrong place
// shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
  return bytes;
}

class FilesTest : public testing::FilesFixture {
 protected:
  std::vector<std::string> ReadAllLines(int channel) {
    std::vector<std::string> lines;
    for (;;) {
      try {
        lines.push_back(files_.ReadTextLine(channel));
      } catch (const base::RunError& e) {
        EXPECT_EQ(e.errorNumber, base::error::kInputPastEndOfFile);
        return lines;
      }
    }
  }
};

// --- Byte and record files -------------------------------------------------------------------

TEST_F(FilesTest, ReadBytesAtFillsWithZerosBeyondTheEnd) {
  const std::string big = Pattern(200'000);
  struct Case {
    const char* label;
    std::string contents;
    std::int32_t position;
    std::size_t count;
  };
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
    WriteFileBytes("data.dat", c.contents);
    files_.OpenByteFile(1, "data.dat");
    const std::size_t offset = static_cast<std::size_t>(c.position) - 1;
    const std::size_t inside =
        offset < c.contents.size() ? std::min(c.count, c.contents.size() - offset) : 0;
    std::string expected = inside > 0 ? c.contents.substr(offset, inside) : "";
    expected.resize(c.count, '\0');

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

// The size taken at the open stays; bytes that the file lost since read as zero.
TEST_F(FilesTest, AFileThatShrinksAfterTheOpenReadsAsZeros) {
  const std::string big = Pattern(200'000);
  WriteFileBytes("shipxy3.dat", big);
  files_.OpenByteFile(2, "shipxy3.dat");
  std::string got(10, 'x');
  ASSERT_EQ(files_.ReadBytesAt(2, 1, got), 10);
  fs::resize_file("shipxy3.dat", 70'000);
  EXPECT_EQ(files_.ReadBytesAt(2, 69'996, got), 10);
  EXPECT_EQ(got, big.substr(69'995, 5) + std::string(5, '\0'));
  EXPECT_EQ(files_.ReadBytesAt(2, 100'001, got), 10);
  EXPECT_EQ(got, std::string(10, '\0'));
  // A large read too.
  std::string large(20'000, 'x');
  EXPECT_EQ(files_.ReadBytesAt(2, 60'001, large), 20'000);
  EXPECT_EQ(large, big.substr(60'000, 10'000) + std::string(10'000, '\0'));
}

TEST_F(FilesTest, SetPositionAndReadNextBytes) {
  WriteFileBytes("data.dat", "0123456789");
  files_.OpenByteFile(1, "data.dat");
  std::string got(3, 'x');
  EXPECT_EQ(files_.ReadNextBytes(1, got), 3);  // from offset 0 after the open
  EXPECT_EQ(got, "012");
  EXPECT_EQ(files_.ReadNextBytes(1, got), 3);
  EXPECT_EQ(got, "345");
  files_.SetPosition(1, 9);
  EXPECT_EQ(files_.ReadNextBytes(1, got), 2);
  EXPECT_EQ(got, std::string("89\0", 3));
  EXPECT_EQ(files_.ReadNextBytes(1, got), 0);  // stays at the end
  EXPECT_EQ(got, std::string(3, '\0'));
  files_.SetPosition(1, 2'147'483'647);
  EXPECT_EQ(files_.ReadNextBytes(1, got), 0);
}

TEST_F(FilesTest, PositionsAndRecordNumbersBelowOneRaise63) {
  WriteFileBytes("data.dat", "0123456789");
  files_.OpenByteFile(1, "data.dat");
  files_.OpenRecordFile(2, "data.dat", 2);
  std::string got(2, 'x');
  struct Case {
    const char* label;
    std::function<void()> step;
  };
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
    EXPECT_EQ(Failure(c.step), base::error::kBadRecordNumber);
  }
  // A failed read changes nothing: the buffer and the current position are as they were.
  EXPECT_EQ(got, "xx");
  EXPECT_EQ(files_.ReadNextBytes(1, got), 2);
  EXPECT_EQ(got, "01");
}

TEST_F(FilesTest, RecordFileOf499Records) {
  constexpr std::int32_t kLength = 6;
  std::string contents;
  for (int r = 1; r <= 499; ++r) {
    const std::string record = "r" + std::to_string(1000 + r) + "|";
    contents += record;
  }
  ASSERT_EQ(contents.size(), 499u * kLength);
  WriteFileBytes("xyplan.dat", contents);
  files_.OpenRecordFile(6, "xyplan.dat", kLength);

  struct Case {
    std::int32_t record;
    std::int32_t found;
    std::string bytes;
  };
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
  EXPECT_EQ(Failure([&] { files_.OpenRecordFile(5, "xyplan.dat", 0); }),
            base::error::kIllegalFunctionCall);
  EXPECT_EQ(Failure([&] { files_.OpenRecordFile(5, "xyplan.dat", 20); }), 0);

  // The current position follows the record read.
  std::string got(kLength, 'x');
  files_.ReadRecordNumber(6, 2, got);
  EXPECT_EQ(files_.ReadNextBytes(6, got), kLength);
  EXPECT_EQ(got, "r1003|");
}

// --- Text input ------------------------------------------------------------------------------

TEST_F(FilesTest, ReadTextLineSplitsLines) {
  // Lines as long as a text may be, so that the second one crosses the end of the first block
  // read (65536 bytes) ...
  const std::string longest(32'767, 'x');
  const std::string acrossBlocks = longest + "\r\n" + std::string(32'767, 'z');
  // ... or ends in a CR that is the last byte of that block, with its LF in the next.
  const std::string atBlockEnd = longest + "\r\n" + std::string(32'766, 'y');
  struct Case {
    const char* label;
    std::string contents;
    std::vector<std::string> lines;
  };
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
    WriteFileBytes("lines.txt", c.contents);
    files_.OpenTextInput(7, "lines.txt");
    EXPECT_EQ(ReadAllLines(7), c.lines);
    // Past the end it stays at the end.
    EXPECT_EQ(Failure([&] { files_.ReadTextLine(7); }), base::error::kInputPastEndOfFile);
    files_.CloseFile(7);
  }
}

// A text holds at most 32767 characters, so a line of more bytes raises 5 once its 32768th byte
// is read: whatever the file holds after it is never read for that line.
TEST_F(FilesTest, ALineLongerThanTheLongestTextRaises5) {
  const std::string longest(32'767, 'x');
  struct Case {
    const char* label;
    std::string contents;
    int number;  // of the first ReadTextLine
  };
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
    WriteFileBytes("player.dat", c.contents);
    files_.OpenTextInput(9, "player.dat");
    std::string line;
    EXPECT_EQ(Failure([&] { line = files_.ReadTextLine(9); }), c.number);
    if (c.number == 0) {
      EXPECT_EQ(line, longest);
    }
    files_.CloseFile(9);
  }
  // A device that never ends and holds only zero bytes: without the bound the read would go
  // on for ever, keeping nothing.
  files_.OpenTextInput(9, "/dev/zero");
  EXPECT_EQ(Failure([&] { files_.ReadTextLine(9); }), base::error::kIllegalFunctionCall);
  files_.CloseFile(9);
}

// --- Text output -----------------------------------------------------------------------------

// A formed line of fixed bytes, or one that cannot be formed: its Room raises.
class FixedLine final : public LineText {
 public:
  explicit FixedLine(std::string bytes, bool fails = false)
      : bytes_(std::move(bytes)), fails_(fails) {}
  std::size_t Room() const override {
    if (fails_) base::Raise(base::error::kIllegalFunctionCall);
    return bytes_.size();
  }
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

TEST_F(FilesTest, TextOutputHoldsExactlyTheBytesWritten) {
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes.push_back(static_cast<char>(b));
  const std::string big = Pattern(150'000);
  struct Case {
    const char* label;
    std::function<void()> write;
    std::string expected;
  };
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
    WriteFileBytes("sight001.db", "old contents that must go");
    files_.OpenTextOutput(3, "sight001.db");
    c.write();
    files_.CloseFile(3);
    EXPECT_EQ(ReadFileBytes("sight001.db"), c.expected);
  }
}

// A line that cannot be formed raises before any byte of it is written: the file keeps what came
// before and goes on after it.
TEST_F(FilesTest, ALineThatCannotBeFormedWritesNothing) {
  files_.OpenTextOutput(3, "sight001.db");
  files_.WriteLine(3, "first");
  EXPECT_EQ(Failure([&] { files_.WriteFormedLine(3, FixedLine("lost", true)); }),
            base::error::kIllegalFunctionCall);
  files_.WriteLine(3, "next");
  files_.CloseFile(3);
  EXPECT_EQ(ReadFileBytes("sight001.db"), "first\r\nnext\r\n");
}

TEST_F(FilesTest, OpenTextOutputCreatesWithTheNameAsWritten) {
  files_.OpenTextOutput(2, "Sight001.TXT");
  files_.CloseFile(2);
  EXPECT_TRUE(fs::exists(dir_.Path() / "Sight001.TXT"));

  // An existing file matching in other letter case is the one emptied; no second file appears.
  WriteFileBytes("player.dat", "5\r\n");
  files_.OpenTextOutput(9, "PLAYER.DAT");
  files_.WriteLine(9, "7");
  files_.CloseFile(9);
  EXPECT_EQ(ReadFileBytes("player.dat"), "7\r\n");
  EXPECT_FALSE(fs::exists(dir_.Path() / "PLAYER.DAT"));
}

// A device with no room: it is written in place, so its bytes wait for the close, where the
// failure shows however many there are.
TEST_F(FilesTest, NoRoomRaises61AtAWriteOrAtTheClose) {
  struct Case {
    const char* label;
    std::size_t bytes;
    int atWrite;
    int atClose;
  };
  const Case cases[] = {
      {"nothing written", 0, 0, 0},
      {"a short line", 10, 0, base::error::kDiskFull},
      {"more than a buffer", 200'000, 0, base::error::kDiskFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    files_.OpenTextOutput(3, "/dev/full");
    EXPECT_EQ(Failure([&] { files_.WriteItem(3, std::string(c.bytes, 'x')); }), c.atWrite);
    EXPECT_EQ(Failure([&] { files_.CloseFile(3); }), c.atClose);
    // The channel is free either way.
    EXPECT_EQ(Failure([&] { files_.WriteItem(3, "x"); }), base::error::kBadFileNameOrNumber);
  }
}

// The largest file that the process may write (ulimit -f) is no room to write either: past it a
// write fails where the process would otherwise have been ended by a signal, and the file that
// the output was to replace keeps its earlier bytes.
TEST_F(FilesTest, WritesPastTheSizeLimitRaise61AndLeaveTheEarlierFile) {
  struct Case {
    const char* label;
    std::size_t bytes;
    bool inPlace;  // the file has a second name, so it is written in place
    int atWrite;
    int atClose;
  };
  const Case cases[] = {
      {"within the limit", 1000, false, 0, 0},
      {"past it at the close", 2000, false, 0, base::error::kDiskFull},
      {"past it at a write", 200'000, false, base::error::kDiskFull, 0},
      // Found before any byte of the file changes.
      {"in place, within the limit", 1000, true, 0, 0},
      {"in place, past it", 200'000, true, 0, base::error::kDiskFull},
  };
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct Restore {
    rlimit limit;
    ~Restore() { setrlimit(RLIMIT_FSIZE, &limit); }
  } restore{saved};
  rlimit tight = saved;
  tight.rlim_cur = 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFileBytes("sight001.db", "old rows");
    if (c.inPlace) fs::create_hard_link("sight001.db", "archive.db");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    files_.OpenTextOutput(3, "sight001.db");
    EXPECT_EQ(Failure([&] { files_.WriteItem(3, std::string(c.bytes, 'x')); }), c.atWrite);
    EXPECT_EQ(Failure([&] { files_.CloseFile(3); }), c.atClose);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    const bool complete = c.atWrite == 0 && c.atClose == 0;
    EXPECT_EQ(ReadFileBytes("sight001.db"), complete ? std::string(c.bytes, 'x') : "old rows");
    if (c.inPlace) {
      EXPECT_EQ(ReadFileBytes("archive.db"), ReadFileBytes("sight001.db"));
      fs::remove("archive.db");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  }
}

std::vector<std::string> OtherEntries(std::initializer_list<std::string_view> keep);

// CloseAllFiles hands every output's bytes to the host before it closes any: a write that fails
// then leaves every output's file as it was, also one on a channel closed before the failing
// one. After a failed close the outputs left are abandoned, not closed. Every channel is free
// afterwards, and the first failure is the one raised.
TEST_F(FilesTest, CloseAllFilesReplacesNoFileOnceAnOutputHasFailed) {
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct Restore {
    rlimit limit;
    ~Restore() { setrlimit(RLIMIT_FSIZE, &limit); }
  } restore{saved};
  struct Case {
    const char* label;
    const char* second;  // the output on channel 3, after report.txt on channel 2
    std::size_t bytes;   // written to it
    int number;
  };
  const Case cases[] = {
      {"a write past the size limit", "big.txt", 2000, base::error::kDiskFull},
      // Written in place: its bytes wait for its close, which fails; channel 4 is then left.
      {"a close that fails", "/proc/self/mem", 10, base::error::kDeviceIoError},
      {"no failure", "big.txt", 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFileBytes("report.txt", "earlier report");
    WriteFileBytes("rows.db", "earlier rows");
    WriteFileBytes("race.nm", "r");
    files_.OpenByteFile(1, "race.nm");
    files_.OpenTextOutput(2, "report.txt");
    files_.WriteLine(2, "new report");
    files_.OpenTextOutput(3, c.second);
    files_.WriteItem(3, std::string(c.bytes, 'x'));
    files_.OpenTextOutput(4, "rows.db");
    files_.WriteLine(4, "new rows");
    rlimit tight = saved;
    tight.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    EXPECT_EQ(Failure([&] { files_.CloseAllFiles(); }), c.number);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    const bool completed = c.number == 0;
    const bool reportClosedFirst = c.number != base::error::kDiskFull;
    EXPECT_EQ(ReadFileBytes("report.txt"),
              completed || reportClosedFirst ? "new report\r\n" : "earlier report");
    EXPECT_EQ(ReadFileBytes("rows.db"), completed ? "new rows\r\n" : "earlier rows");
    for (int channel : {1, 2, 3, 4}) {
      SCOPED_TRACE(channel);
      EXPECT_EQ(Failure([&] { files_.OpenByteFile(channel, "race.nm"); }), 0);
    }
    files_.CloseAllFiles();
    std::error_code ignored;
    fs::remove("big.txt", ignored);
    EXPECT_EQ(OtherEntries({"report.txt", "rows.db", "race.nm"}), std::vector<std::string>{});
  }
}

// A device that refuses every transfer (offset 0 of a process's memory is never mapped).
TEST_F(FilesTest, OtherTransferFailuresRaise57) {
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  files_.OpenTextInput(7, "/proc/self/mem");
  EXPECT_EQ(Failure([&] { files_.ReadTextLine(7); }), base::error::kDeviceIoError);
  files_.CloseFile(7);

  files_.OpenTextOutput(3, "/proc/self/mem");
  files_.WriteItem(3, "x");
  EXPECT_EQ(Failure([&] { files_.CloseFile(3); }), base::error::kDeviceIoError);
}

// --- Replacing output files ------------------------------------------------------------------

// The names in the current directory other than `keep`.
std::vector<std::string> OtherEntries(std::initializer_list<std::string_view> keep) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) names.push_back(name);
  }
  return names;
}

TEST_F(FilesTest, AnOutputTakesThePlaceOfItsFileAtTheClose) {
  const std::string rows = Pattern(150'000);  // more than a buffer: some reach the host early
  struct Case {
    const char* label;
    bool existed;
    fs::perms permissions;
  };
  const Case cases[] = {
      {"a new file", false, fs::perms::none},
      {"an existing file", true, fs::perms::owner_read | fs::perms::owner_write},
      {"permission bits are kept", true,
       fs::perms::owner_all | fs::perms::group_write | fs::perms::others_read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove("sight001.db");
    if (c.existed) {
      WriteFileBytes("sight001.db", "old rows");
      fs::permissions("sight001.db", c.permissions);
    }
    files_.OpenTextOutput(3, "sight001.db");
    files_.WriteItem(3, rows);
    // Until the close the name reaches the earlier file (or none) ...
    if (c.existed) {
      EXPECT_EQ(ReadFileBytes("sight001.db"), "old rows");
    } else {
      EXPECT_FALSE(fs::exists("sight001.db"));
    }
    // ... and the new one has a name that none of the program's names (found ignoring case)
    // and no pattern such as sight*.db reaches.
    const std::vector<std::string> pending = OtherEntries({"sight001.db"});
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].front(), '.');
    EXPECT_TRUE(pending[0].ends_with(".tmp")) << pending[0];
    files_.CloseFile(3);
    EXPECT_EQ(ReadFileBytes("sight001.db"), rows);
    if (c.existed) {
      EXPECT_EQ(fs::status("sight001.db").permissions(), c.permissions);
    }
    EXPECT_EQ(OtherEntries({"sight001.db"}), std::vector<std::string>{});
  }
}

// A run that fails after the open leaves the earlier file whole, and nothing beside it.
TEST_F(FilesTest, AnOutputThatIsNotCompletedLeavesTheEarlierFile) {
  struct Case {
    const char* label;
    bool existed;
    std::function<void(Files&)> end;
  };
  const Case cases[] = {
      {"abandoned", true, [](Files& files) { files.AbandonAllFiles(); }},
      {"abandoned, no earlier file", false, [](Files& files) { files.AbandonAllFiles(); }},
      {"still open when Files ends", true, [](Files&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove("sight001.txt");
    if (c.existed) WriteFileBytes("sight001.txt", "old report");
    {
      Files files(*host_);
      files.OpenTextOutput(2, "sight001.txt");
      files.WriteItem(2, Pattern(100'000));
      c.end(files);
    }
    if (c.existed) {
      EXPECT_EQ(ReadFileBytes("sight001.txt"), "old report");
    } else {
      EXPECT_FALSE(fs::exists("sight001.txt"));
    }
    EXPECT_EQ(OtherEntries({"sight001.txt"}), std::vector<std::string>{});
  }
}

// Another run may put its own file in place of the one that an output will replace. The
// files made after that must still count as other files, never as the output (55), although
// the host may hand out the number of a file that nothing holds open any more.
TEST_F(FilesTest, AFileReplacedByAnotherRunIsStillNoneOfTheNewFiles) {
  WriteFileBytes("sight001.db", "old rows");
  files_.OpenTextOutput(3, "sight001.db");
  WriteFileBytes("other.db", "another run's rows");
  fs::rename("other.db", "sight001.db");
  for (int i = 0; i < 16; ++i) {
    const std::string name = "sight" + std::to_string(100 + i) + ".txt";
    SCOPED_TRACE(name);
    WriteFileBytes(name, "made meanwhile");
    EXPECT_NO_THROW(files_.OpenTextOutput(4, name));
    files_.CloseFile(4);
  }
  files_.CloseFile(3);
  EXPECT_EQ(ReadFileBytes("sight001.db"), "");
}

// A symbolic link stays a link: the file that it names is the one replaced (or created).
TEST_F(FilesTest, AnOutputThroughASymbolicLinkReplacesTheFileItNames) {
  fs::create_directory("games");
  struct Case {
    const char* label;
    std::string link;    // the name the program writes
    std::string target;  // the file that ends up with the bytes
    bool targetExists;
  };
  const Case cases[] = {
      {"a link", "sight001.txt", "games/report.txt", true},
      {"a link in another letter case", "SIGHT002.TXT", "games/other.txt", true},
      {"a link to a link", "sight003.txt", "games/deep.txt", true},
      {"a link to no file yet", "sight004.txt", "games/new.txt", false},
  };
  fs::create_symlink("games/report.txt", "sight001.txt");
  fs::create_symlink(fs::absolute("games/other.txt"), "sight002.txt");
  fs::create_symlink("deep.txt", "games/middle.txt");
  fs::create_symlink("games/middle.txt", "sight003.txt");
  fs::create_symlink("new.txt", "games/link.txt");
  fs::create_symlink("games/link.txt", "sight004.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.targetExists) WriteFileBytes(c.target, "old");
    files_.OpenTextOutput(2, c.link);
    files_.WriteLine(2, c.label);
    if (c.targetExists) {
      EXPECT_EQ(ReadFileBytes(c.target), "old");
    }
    files_.CloseFile(2);
    EXPECT_EQ(ReadFileBytes(c.target), std::string(c.label) + "\r\n");
    EXPECT_TRUE(fs::is_symlink(base::AsciiLowerCase(c.link)));
  }
  EXPECT_TRUE(fs::is_symlink("games/middle.txt"));
  EXPECT_TRUE(fs::is_symlink("games/link.txt"));
  EXPECT_EQ(OtherEntries({"games", "sight001.txt", "sight002.txt", "sight003.txt", "sight004.txt"}),
            std::vector<std::string>{});
}

// What is not a regular file of its own is written where it is: devices, FIFOs, and a file that
// has other names (each name must see the new bytes). Its bytes wait in memory until the close,
// so an output abandoned before then (a failed run) leaves the file as it was.
TEST_F(FilesTest, OutputsThatCannotBeReplacedAreWrittenInPlace) {
  WriteFileBytes("sight001.db", "old rows, longer than the new ones");
  fs::create_hard_link("sight001.db", "archive.db");
  files_.OpenTextOutput(3, "sight001.db");
  files_.WriteLine(3, std::string(100'000, 'a'));  // more than the layer's buffer
  EXPECT_EQ(ReadFileBytes("archive.db"), "old rows, longer than the new ones");
  files_.AbandonAllFiles();
  EXPECT_EQ(ReadFileBytes("archive.db"), "old rows, longer than the new ones");
  EXPECT_EQ(ReadFileBytes("sight001.db"), "old rows, longer than the new ones");

  files_.OpenTextOutput(3, "sight001.db");
  files_.WriteLine(3, "new rows");
  EXPECT_EQ(ReadFileBytes("archive.db"), "old rows, longer than the new ones");
  files_.CloseFile(3);
  EXPECT_EQ(ReadFileBytes("archive.db"), "new rows\r\n");
  EXPECT_EQ(ReadFileBytes("sight001.db"), "new rows\r\n");

  files_.OpenTextOutput(3, "/dev/null");
  files_.WriteLine(3, "gone");
  files_.CloseFile(3);

  // A FIFO is a destination only when a program reads it; without one the open fails at once
  // instead of waiting for a reader that may never come.
  ASSERT_EQ(mkfifo("sight001.txt", 0644), 0);
  EXPECT_EQ(Failure([&] { files_.OpenTextOutput(2, "sight001.txt"); }), base::error::kTooManyFiles);
  const int reader = open("sight001.txt", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  files_.OpenTextOutput(2, "SIGHT001.TXT");
  files_.WriteLine(2, "through the FIFO");
  files_.CloseFile(2);
  std::array<char, 64> got{};
  const ssize_t length = read(reader, got.data(), got.size());
  close(reader);
  EXPECT_EQ(std::string(got.data(), static_cast<std::size_t>(std::max<ssize_t>(length, 0))),
            "through the FIFO\r\n");
  EXPECT_TRUE(fs::is_fifo("sight001.txt"));
  EXPECT_EQ(OtherEntries({"sight001.db", "archive.db", "sight001.txt"}),
            std::vector<std::string>{});
}

// A file may be written but its directory takes no new file: it is written in place. (Only
// without privileges: root may create files anywhere.)
TEST_F(FilesTest, AFileInADirectoryThatTakesNoNewFileIsWrittenInPlace) {
  if (geteuid() == 0) GTEST_SKIP() << "root may create files in any directory";
  fs::create_directory("locked");
  WriteFileBytes("locked/sight001.txt", "old report");
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
  files_.OpenTextOutput(2, "locked/sight001.txt");
  files_.WriteLine(2, "new report");
  files_.CloseFile(2);
  fs::permissions("locked", fs::perms::owner_all);
  EXPECT_EQ(ReadFileBytes("locked/sight001.txt"), "new report\r\n");
  // A new file cannot be made there at all: the number of a refused permission, as before.
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(Failure([&] { files_.OpenTextOutput(2, "locked/sight002.txt"); }),
            base::error::kPermissionDenied);
  fs::permissions("locked", fs::perms::owner_all);
}

// --- Channels --------------------------------------------------------------------------------

TEST_F(FilesTest, BadChannelsRaise52) {
  WriteFileBytes("a.txt", "line\r\n");
  files_.OpenTextInput(1, "a.txt");
  files_.OpenTextOutput(2, "out.txt");
  files_.OpenByteFile(3, "a.txt");
  files_.OpenRecordFile(4, "a.txt", 2);
  std::string into(2, 'x');
  struct Case {
    const char* label;
    std::function<void()> step;
  };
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
    EXPECT_EQ(Failure(c.step), base::error::kBadFileNameOrNumber);
  }
  EXPECT_FALSE(fs::exists(dir_.Path() / "b.txt"));
  EXPECT_EQ(files_.ReadTextLine(1), "line");

  // A free channel, and channel 255, are fine to close.
  EXPECT_EQ(Failure([&] { files_.CloseFile(200); }), 0);
  EXPECT_EQ(Failure([&] { files_.CloseFile(255); }), 0);
}

TEST_F(FilesTest, OpenOnAChannelInUseRaises55AndKeepsTheOpenFile) {
  WriteFileBytes("first.txt", "one\r\ntwo\r\n");
  WriteFileBytes("other.txt", "other\r\n");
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
  EXPECT_EQ(files_.ReadTextLine(7), "one");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Failure(c.open), base::error::kFileAlreadyOpen);
  }
  EXPECT_EQ(files_.ReadTextLine(7), "two");
  EXPECT_EQ(ReadFileBytes("other.txt"), "other\r\n");
}

TEST_F(FilesTest, EmptyingOrDeletingAFileOpenElsewhereRaises55) {
  fs::create_directory("sub");
  WriteFileBytes("data.txt", "data\r\n");
  fs::create_hard_link("data.txt", "link.txt");
  using Case = testing::SameFileCase;
  const Case cases[] = {
      {"as text input, same name", [&] { files_.OpenTextInput(1, "data.txt"); }, "data.txt",
       "data\r\n"},
      {"as byte file, other case", [&] { files_.OpenByteFile(1, "data.txt"); }, "DATA.TXT",
       "data\r\n"},
      {"as record file, other spelling", [&] { files_.OpenRecordFile(1, "Data.Txt", 3); },
       "sub/../data.txt", "data\r\n"},
      {"as text output, dotted",
       [&] {
         files_.OpenTextOutput(1, "data.txt");
         files_.WriteItem(1, "new");
       },
       ".\\data.txt", "new"},
      {"a hard link", [&] { files_.OpenTextInput(1, "data.txt"); }, "link.txt", "data\r\n"},
      // An output to a name with no file yet is known by its new file until the close.
      {"as a new text output, other case",
       [&] {
         fs::remove("data.txt");
         files_.OpenTextOutput(1, "data.txt");
         files_.WriteItem(1, "new");
       },
       "DATA.TXT", "new"},
      {"as a new text output, through a link to it",
       [&] {
         fs::remove("data.txt");
         files_.OpenTextOutput(1, "data.txt");
         files_.WriteItem(1, "new");
       },
       "pending.txt", "new"},
  };
  fs::create_symlink("data.txt", "pending.txt");
  ExpectSameFileRefused(cases);
}

// --- Names and the host ----------------------------------------------------------------------

TEST_F(FilesTest, HostConditionsBecomeErrorNumbers) {
  WriteFileBytes("plain.txt", "plain\r\n");
  WriteFileBytes("locked.txt", "locked\r\n");
  fs::permissions("locked.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory("sub");
  fs::create_symlink("loop", "loop");  // a symbolic link loop: the path leads nowhere
  const std::string tooLongPart(300, 'n');
  std::string tooLongPath;
  while (tooLongPath.size() < 5000) tooLongPath += "d/";
  tooLongPath += "x.txt";

  struct Case {
    std::string name;
    // For OpenTextInput, OpenByteFile, OpenRecordFile, OpenTextOutput, DeleteFile in turn.
    std::array<int, 5> numbers;
  };
  const Case cases[] = {
      {"missing.txt", {53, 53, 53, kNotTried, 53}},
      {"nodir/x.txt", {76, 76, 76, 76, 53}},
      {"nodir\\deeper\\x.txt", {76, 76, 76, 76, 53}},
      {"plain.txt/x.txt", {76, 76, 76, 76, 53}},
      {"plain.txt\\", {76, 76, 76, 76, 53}},
      {"sub", {75, 75, 75, 75, 75}},
      {"SUB\\", {75, 75, 75, 75, 75}},
      {".", {75, 75, 75, 75, 75}},
      {"loop", {76, 76, 76, 76, 53}},
      {"LOOP", {76, 76, 76, 76, 53}},
      {"loop/x.txt", {76, 76, 76, 76, 53}},
      {"locked.txt", {0, 0, 0, 75, 75}},
      {"Locked.TXT", {0, 0, 0, 75, 75}},
      {"PLAIN.txt", {0, 0, 0, kNotTried, kNotTried}},
      {"c:\\games\\x.dat", {68, 68, 68, 68, 68}},
      {"Z:plain.txt", {68, 68, 68, 68, 68}},
      {tooLongPart, {64, 64, 64, 64, 64}},
      {tooLongPath, {64, 64, 64, 64, 64}},
      {"", {64, 64, 64, 64, 64}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < std::size(kOpeners); ++i) {
      if (c.numbers[i] == kNotTried) continue;
      SCOPED_TRACE(std::string(kOpeners[i].label) + " " + c.name.substr(0, 40));
      EXPECT_EQ(Failure([&] { kOpeners[i].run(files_, c.name); }), c.numbers[i]);
      files_.CloseAllFiles();
    }
  }
  // Nothing was created, emptied or removed.
  EXPECT_EQ(ReadFileBytes("locked.txt"), "locked\r\n");
  EXPECT_EQ(ReadFileBytes("plain.txt"), "plain\r\n");
  EXPECT_TRUE(fs::is_directory("sub"));
  EXPECT_TRUE(fs::is_symlink("loop"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 4);
}

TEST_F(FilesTest, BadNamesRaise64BeforeTheHostIsAsked) {
  WriteFileBytes("plain.txt", "plain\r\n");
  std::vector<std::string> names;
  for (char bad : std::string_view("\"+,;<=>[]|*?")) names.push_back(std::string("a") + bad + "b");
  for (int control : {1, 9, 10, 13, 26, 31}) {
    names.push_back("plain" + std::string(1, static_cast<char>(control)) + ".txt");
  }
  names.push_back(std::string("plain.txt\0", 10));
  names.insert(names.end(), {":x", "1:x", "ab:c", "c:a:b", "c:*.dat", "plain.txt:"});
  for (const std::string& name : names) {
    for (const Opener& opener : kOpeners) {
      SCOPED_TRACE(std::string(opener.label) + " " + name);
      EXPECT_EQ(Failure([&] { opener.run(files_, name); }), base::error::kBadFileName);
    }
  }
  EXPECT_EQ(ReadFileBytes("plain.txt"), "plain\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, NamesAreFoundInOtherLetterCase) {
  fs::create_directories("Game/Turn 12");
  WriteFileBytes("Game/Turn 12/target3.dat", "target\r\n");
  WriteFileBytes("hullspec.dat", "hulls\r\n");
  WriteFileBytes("a.txt", "lower\r\n");
  WriteFileBytes("A.txt", "upper\r\n");
  WriteFileBytes("\xe9t\xe9.txt", "accented\r\n");
  const std::string absolute = dir_.Path().string();
  struct Case {
    std::string name;
    std::string line;  // empty: not found (53)
  };
  const Case cases[] = {
      {"HULLSPEC.DAT", "hulls"},
      {"game\\TURN 12\\Target3.DAT", "target"},
      {"GAME/turn 12/TARGET3.dat", "target"},
      {"game//turn 12\\\\target3.dat", "target"},
      {absolute + "\\GAME\\Turn 12\\target3.DAT", "target"},
      {"a.txt", "lower"},  // as written first
      {"A.txt", "upper"},
      {"a.TXT", "upper"},     // several match: the first in byte order ('A' before 'a')
      {"\xc9t\xc9.txt", ""},  // only A-Z have a case
      {"\xe9T\xe9.TXT", "accented"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.line.empty()) {
      EXPECT_EQ(Failure([&] { files_.OpenTextInput(9, c.name); }), base::error::kFileNotFound);
    } else {
      EXPECT_EQ(FirstLine(c.name), c.line);
    }
  }

  // Output into a directory found in other case; the new file's own name as written.
  files_.OpenTextOutput(2, "GAME\\Report.TXT");
  files_.CloseFile(2);
  EXPECT_TRUE(fs::exists(dir_.Path() / "Game" / "Report.TXT"));
}

TEST_F(FilesTest, TooManyOpenFilesRaise67) {
#ifdef FARWATCHER_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizers' runtime needs file descriptors of its own";
#endif
  WriteFileBytes("plain.txt", "plain\r\n");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The lowest free descriptor becomes the limit, so no further one can be had.
  const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> numbers;
  for (const Opener& opener : kOpeners) {
    if (std::string_view(opener.label) == "DeleteFile") continue;
    numbers.push_back(Failure([&] { opener.run(files_, "plain.txt"); }));
  }
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(numbers, (std::vector<int>{67, 67, 67, 67}));
  EXPECT_EQ(ReadFileBytes("plain.txt"), "plain\r\n");
}

// A file checked for its presence and then loaded is opened once; the file kept between the
// two never costs a report: an open that finds no descriptor left lets it go and asks again.
TEST_F(FilesTest, AFileKeptAfterItsPresenceCheckGivesWayToAnotherOpen) {
#ifdef FARWATCHER_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizers' runtime needs file descriptors of its own";
#endif
  WriteFileBytes("kept.dat", "kept");
  WriteFileBytes("other.dat", "other");
  files_.OpenTextInput(7, "kept.dat");
  files_.CloseFileKeepingIt(7);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The kept file holds the last descriptor below the limit.
  const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const int number = Failure([&] { files_.OpenByteFile(2, "other.dat"); });
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(number, 0);
  std::array<char, 5> bytes{};
  EXPECT_EQ(files_.ReadBytesAt(2, 1, bytes), 5);
  EXPECT_EQ(std::string(bytes.data(), bytes.size()), "other");
  files_.CloseFile(2);
  // The kept file went: kept.dat is opened anew.
  files_.OpenByteFile(2, "kept.dat");
  files_.CloseFile(2);
}

TEST_F(FilesTest, FifoWithoutWriterReadsAsAnEmptyFile) {
  // A FIFO in place of a game file: its open must not wait for a writer that never comes.
  ASSERT_EQ(mkfifo("target7.dat", 0644), 0);
  files_.OpenTextInput(7, "target7.dat");
  EXPECT_EQ(Failure([&] { files_.ReadTextLine(7); }), base::error::kInputPastEndOfFile);
  files_.OpenByteFile(1, "TARGET7.DAT");
  std::array<char, 2> count{'x', 'x'};
  EXPECT_EQ(files_.ReadBytesAt(1, 1, count), 0);
  EXPECT_EQ(count, (std::array<char, 2>{}));
  files_.CloseAllFiles();
}

TEST_F(FilesTest, RefusedPermissionRaises70) {
  // Even root may not create files in the kernel's own directories.
  if (!fs::is_directory("/sys/kernel")) GTEST_SKIP() << "no /sys";
  EXPECT_EQ(Failure([&] { files_.OpenTextOutput(2, "/sys/farwatcher.txt"); }),
            base::error::kPermissionDenied);
}

TEST_F(FilesTest, DeleteFileRemovesTheFileFoundByItsName) {
  struct Case {
    std::string existing;
    std::string name;
  };
  const Case cases[] = {
      {"player.dat", "player.dat"},
      {"player.dat", "PLAYER.DAT"},
      {"sub/player.dat", "SUB\\Player.dat"},
  };
  fs::create_directory("sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(c.existing, "5\r\n");
    files_.DeleteFile(c.name);
    EXPECT_FALSE(fs::exists(c.existing));
    EXPECT_EQ(Failure([&] { files_.DeleteFile(c.name); }), base::error::kFileNotFound);
  }
}

// ---- Files kept after a presence check, on a file system in memory -------------------------

TEST(KeptFilesTest, TheLoadAfterAPresenceCheckTakesTheFileItOpened) {
  fakes::MemoryFileSystem host;
  host.AddFile("race.nm", "races");
  host.AddFile("planet.nm", "planets");
  Files files(host);
  files.OpenTextInput(7, "race.nm");
  files.CloseFileKeepingIt(7);
  files.OpenTextInput(7, "planet.nm");
  files.CloseFileKeepingIt(7);
  EXPECT_EQ(host.OperationCount(), 2);
  EXPECT_EQ(host.OpenFileCount(), 2);
  files.OpenByteFile(1, "race.nm");
  files.OpenRecordFile(2, "planet.nm", 3);
  EXPECT_EQ(host.OperationCount(), 2);
  std::array<char, 3> record{};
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
