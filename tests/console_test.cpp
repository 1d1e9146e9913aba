#include "io/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "fakes/fake_console_device.h"
#include "fakes/memory_file_system.h"
#include "io/code_location.h"
#include "io/files.h"
#include "io/host_file_system.h"
#include "io/output.h"
#include "io/unhandled_error.h"
#include "support/game_bytes.h"
#include "support/utf8.h"

namespace farwatcher::io {
namespace {

using fakes::FakeConsoleDevice;
using fakes::MemoryFileSystem;
using farwatcher::testing::DecodeOneCodePoint;
using farwatcher::testing::ErrorNumberOf;

std::string Repeat(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

std::string Escaped(const std::string& bytes) { return ::testing::PrintToString(bytes); }

// --- Output -------------------------------------------------------------------------------

TEST(ConsoleOutputTest, FitRule) {
  struct Case {
    const char* name;
    int before;  // characters already on the line
    int item;    // length of the item written next
    std::string expected;
    int column;
  };
  const Case cases[] = {
      {"item that fills the rest of the line", 75, 5, Repeat('x', 75) + Repeat('y', 5), 80},
      {"item one too long", 75, 6, Repeat('x', 75) + "\n" + Repeat('y', 6), 6},
      {"long item at line start wraps at column 81", 0, 100,
       Repeat('y', 80) + "\n" + Repeat('y', 20), 20},
      {"item after a full line", 80, 2, Repeat('x', 80) + "\n" + Repeat('y', 2), 2},
      {"empty item after a full line", 80, 0, Repeat('x', 80), 80},
      {"256 at line start", 0, 256,
       Repeat('y', 80) + "\n" + Repeat('y', 80) + "\n" + Repeat('y', 80) + "\n" + Repeat('y', 16),
       16},
      {"256 after text", 10, 256,
       Repeat('x', 10) + "\n" + Repeat('y', 80) + "\n" + Repeat('y', 80) + "\n" + Repeat('y', 80) +
           "\n" + Repeat('y', 16),
       16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsoleDevice device;
    Console console(device);
    console.WriteItem(Repeat('x', c.before));
    console.WriteItem(Repeat('y', c.item));
    console.Flush();
    EXPECT_EQ(device.output, c.expected);
    EXPECT_EQ(console.Column(), c.column);
  }
}

TEST(ConsoleOutputTest, LineEndAfterAFullLineWritesOneLineFeed) {
  FakeConsoleDevice device;
  Console console(device);
  console.WriteLine(Repeat('x', 80));
  EXPECT_EQ(console.Column(), 0);
  console.WriteItem(Repeat('x', 79));
  console.WriteItem("y");
  console.WriteLine("");
  console.WriteItem("z");
  console.Flush();
  EXPECT_EQ(device.output, Repeat('x', 80) + "\n" + Repeat('x', 79) + "y\nz");
}

TEST(ConsoleOutputTest, BellAndLineEndsInsideText) {
  struct Case {
    std::string before;
    std::string item;
    std::string expected;
    int column;
  };
  const Case cases[] = {
      {"", "ab\acd", "ab\acd", 4},
      {Repeat('x', 79), "\a", Repeat('x', 79) + "\a", 79},  // the bell fits and takes no column
      {"", "ab\rcd\nef", "ab\ncd\nef", 2},
      {"", "a\r\nb", "a\n\nb", 1},
      // Within one item, after a full line: the bell stays on it, a line end is the only one.
      {"", Repeat('x', 80) + "\ay", Repeat('x', 80) + "\a\ny", 1},
      {"", Repeat('x', 80) + "\ry", Repeat('x', 80) + "\ny", 1},
  };
  for (const bool terminal : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Escaped(c.item) + (terminal ? " on a terminal" : " redirected"));
      FakeConsoleDevice device("", terminal, terminal);
      Console console(device);
      console.WriteItem(c.before);
      console.WriteItem(c.item);
      console.Flush();
      EXPECT_EQ(device.output, c.expected);
      EXPECT_EQ(console.Column(), c.column);
    }
  }
}

TEST(ConsoleOutputTest, TerminalShowsCodePage437GlyphsRedirectedWritesBytes) {
  const std::string item("\x00\x01\x1b\x7f\x80\xb3\xe1\xffZ", 9);
  const std::string glyphs =
      " "       // 0
      "\u263A"  // 1
      "\u2190"  // 27
      "\u2302"  // 127
      "\u00C7"  // 128
      "\u2502"  // 179
      "\u00DF"  // 225
      "\u00A0"  // 255
      "Z";
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "redirected");
    FakeConsoleDevice device("", false, terminal);
    Console console(device);
    console.WriteItem(item);
    console.Flush();
    EXPECT_EQ(device.output, terminal ? glyphs : item);
    EXPECT_EQ(console.Column(), 9);
  }
}

// No byte of a name can reach the terminal as a control: every byte but the bell and the line
// ends shows as one printable glyph, each a different one.
TEST(ConsoleOutputTest, EveryByteShowsAsItsOwnPrintableGlyph) {
  std::set<long> seen;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == 7 || byte == 10 || byte == 13) continue;
    SCOPED_TRACE(byte);
    FakeConsoleDevice device("", false, true);
    Console console(device);
    console.WriteItem(std::string(1, static_cast<char>(byte)));
    console.Flush();
    const long codePoint = DecodeOneCodePoint(device.output);
    ASSERT_NE(codePoint, -1) << Escaped(device.output);
    if (byte >= 32 && byte <= 126) {
      EXPECT_EQ(codePoint, byte);
    }
    EXPECT_GE(codePoint, 0x20);
    EXPECT_FALSE(codePoint >= 0x7F && codePoint <= 0x9F);
    if (byte != 0) {
      EXPECT_TRUE(seen.insert(codePoint).second) << "glyph used twice";
    }
  }
}

// A line of items goes out at once when it fits and is printable ASCII; in every other case
// item by item. Either way the bytes and the column are those of the items written one by one
// (WriteItem of the indent and of each item, WriteLine of the last), which is what the cases
// compare against, on a terminal and redirected, from several columns.
// A line of items is game data: on a terminal its bell and line-end bytes are glyphs of one
// column each like every other byte, so a name cannot ring, break the entry or forge a line;
// redirected they act as in any text (ItemLineWritesWhatItsItemsWriteOneByOne).
TEST(ConsoleOutputTest, ItemLineOnATerminalShowsEveryByteAsItsGlyph) {
  struct Case {
    const char* name;
    int before;
    std::vector<std::string> items;
    std::string shown;
    int column;
  };
  const Case cases[] = {
      {"bell, CR, LF and Escape",
       0,
       {"#201 ", "a\a\r\n\x1b[2J"},
       "  #201 a\u2022\u266A\u25D9\u2190[2J\n",
       0},
      {"the glyphs take a column each in the fit rule",
       70,
       {"12345678\r\n"},
       Repeat('=', 70) + "  \n12345678\u266A\u25D9\n",
       0},
      {"the lazy wrap after a glyph in the 80th column",
       0,
       {Repeat('x', 79) + "\a" + Repeat('y', 176)},
       "  \n" + Repeat('x', 79) + "\u2022\n" + Repeat('y', 80) + "\n" + Repeat('y', 80) + "\n" +
           Repeat('y', 16) + "\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemLine line;
    for (const std::string& item : c.items) line.AddItem(item);
    FakeConsoleDevice device("", false, true);
    Console console(device);
    console.WriteItem(Repeat('=', c.before));
    console.WriteItemLine("  ", line);
    console.Flush();
    EXPECT_EQ(Escaped(device.output), Escaped(c.shown));
    EXPECT_EQ(console.Column(), c.column);
  }
}

// Text formed as UTF-8 for another reader goes out as it is: no wrap, no glyphs.
TEST(ConsoleOutputTest, TextForAnotherReaderIsWrittenAsItIs) {
  FakeConsoleDevice device;
  Console console(device);
  const std::string text = Repeat('a', 100) + "\u2022\n" + Repeat('b', 90);
  console.WriteText(text);
  EXPECT_EQ(console.Column(), 80);
  console.WriteText("\n");
  console.Flush();
  EXPECT_EQ(device.output, text + "\n");
  EXPECT_EQ(console.Column(), 0);
}

TEST(ConsoleOutputTest, ItemLineWritesWhatItsItemsWriteOneByOne) {
  struct Case {
    const char* name;
    std::string indent;
    std::vector<std::string> items;
    bool redirectedOnly = false;  // a game text that acts redirected: on a terminal, glyphs
  };
  const Case cases[] = {
      {"plain items", "  ", {"#", "007", " ", "Korvan      ", "Night Heron"}},
      {"a line that ends exactly at column 80", "  ", {Repeat('a', 40), Repeat('b', 38)}},
      {"one byte beyond column 80", "  ", {Repeat('a', 40), Repeat('b', 39)}},
      {"a plain item, then one of glyphs", "   ", {"Night", std::string("\x80\xe1 \x00!", 5)}},
      {"glyphs, then plain", "", {std::string("\x01\xff", 2), "Heron"}},
      {"a glyph in the indent", "\x01 ", {"#", "007", " ", "Night Heron"}},
      {"a bell in the indent", "\a ", {"ab"}, true},
      {"a bell in the last item", "  ", {"ab", "c\ad"}, true},
      {"a line end inside an item", "  ", {"ab\rc", "d"}, true},
      {"an item of 255 bytes", "", {"x", Repeat('y', 255)}},
      {"an item of 256 bytes", "", {"x", Repeat('y', 256)}},
      {"no items", "  ", {}},
      {"nothing at all", "", {}},
  };
  for (const bool terminal : {false, true}) {
    for (const int before : {0, 1, 5, 79, 80}) {
      for (const Case& c : cases) {
        if (terminal && c.redirectedOnly) continue;
        SCOPED_TRACE(::testing::Message() << c.name << " after " << before << " columns"
                                          << (terminal ? " on a terminal" : " redirected"));
        ItemLine line;
        for (const std::string& item : c.items) line.AddItem(item);

        FakeConsoleDevice expectedDevice("", false, terminal);
        Console expected(expectedDevice);
        expected.WriteItem(Repeat('=', before));
        expected.WriteItem(c.indent);
        for (std::size_t i = 0; i + 1 < c.items.size(); ++i) expected.WriteItem(c.items[i]);
        expected.WriteLine(c.items.empty() ? std::string() : c.items.back());
        expected.Flush();

        FakeConsoleDevice device("", false, terminal);
        Console console(device);
        console.WriteItem(Repeat('=', before));
        console.WriteItemLine(c.indent, line);
        console.Flush();
        EXPECT_EQ(Escaped(device.output), Escaped(expectedDevice.output));
        EXPECT_EQ(console.Column(), expected.Column());
      }
    }
  }
}

// The items of a line are formed in its own buffer: bytes written into the room it gives count
// once they are taken, and an item ends only at EndItem.
TEST(ItemLineTest, ItemsFormedInPlace) {
  ItemLine line;
  line.AddItem("ab");
  char* out = line.Room(3);
  out[0] = 'c';
  out[1] = 'd';
  line.Advance(out + 2);  // of the room of 3, two bytes are taken
  EXPECT_EQ(line.ItemCount(), 1u);
  EXPECT_EQ(line.Text(), "ab");  // bytes after the last item end belong to no item
  line.EndItem();
  line.AddItem(std::string_view{});
  // Room beyond what the line holds moves its bytes: they stay.
  const std::string big = Repeat('z', 5000);
  line.AddItem(big);
  ASSERT_EQ(line.ItemCount(), 4u);
  EXPECT_EQ(line.Item(0), "ab");
  EXPECT_EQ(line.Item(1), "cd");
  EXPECT_EQ(line.Item(2), "");
  EXPECT_EQ(line.Item(3), big);
  EXPECT_EQ(line.Text(), "abcd" + big);

  line.Clear();
  EXPECT_EQ(line.ItemCount(), 0u);
  EXPECT_EQ(line.Text(), "");
  line.AddItem("e");
  EXPECT_EQ(line.Text(), "e");
}

// A writer forms its items after what the line holds; the line shows them once the writer has
// gone, and an item beyond those it announced is refused, as are more than the line can hold.
TEST(ItemLineTest, WriterEndsItemsInItsRoom) {
  ItemLine line;
  line.AddItem("ab");
  {
    ItemLine::Writer writer(line, 4, 2);
    char* out = writer.Start();
    *out++ = 'c';
    writer.EndItemAt(out);
    writer.EndItemAt(out);  // an empty item
    *out++ = 'd';           // bytes after the last end belong to no item
    EXPECT_THROW(writer.EndItemAt(out), std::length_error);
    EXPECT_EQ(line.ItemCount(), 1u);
  }
  ASSERT_EQ(line.ItemCount(), 3u);
  EXPECT_EQ(line.Item(1), "c");
  EXPECT_EQ(line.Item(2), "");
  EXPECT_EQ(line.Text(), "abc");
  line.AddItem("e");
  EXPECT_EQ(line.Text(), "abce");

  EXPECT_THROW(ItemLine::Writer(line, 1, ItemLine::kMaxItems), std::length_error);
  EXPECT_EQ(line.Text(), "abce");
}

// A line holds kMaxItems items; one more is refused and leaves the line as it was, and a line
// cleared has room for them all again.
TEST(ItemLineTest, HoldsAtMostItsItems) {
  ItemLine line;
  for (int round = 0; round < 2; ++round) {
    line.Clear();
    for (std::size_t i = 0; i < ItemLine::kMaxItems; ++i) line.AddItem("x");
    EXPECT_THROW(line.AddItem("y"), std::length_error);
    EXPECT_EQ(line.ItemCount(), ItemLine::kMaxItems);
    EXPECT_EQ(line.Item(ItemLine::kMaxItems - 1), "x");
    EXPECT_EQ(line.Text(), Repeat('x', static_cast<int>(ItemLine::kMaxItems)));
  }
}

// On a terminal the clear is the device's, handed over after the output written before it;
// redirected nothing is written for it.
TEST(ConsoleOutputTest, ClearScreen) {
  struct Case {
    bool terminal;
    std::string output;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {false, "abcd", {"Write"}},
      {true, "ab[ClearScreen]cd", {"Write", "ClearScreen", "Write"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal ? "terminal" : "redirected");
    FakeConsoleDevice device("", false, c.terminal);
    Console console(device);
    console.WriteItem("ab");
    console.ClearScreen();
    EXPECT_EQ(console.Column(), 0);
    console.WriteItem("cd");
    console.Flush();
    EXPECT_EQ(device.output, c.output);
    EXPECT_EQ(device.calls, c.calls);
  }
}

TEST(ConsoleOutputTest, OutputIsBuffered) {
  FakeConsoleDevice device;
  {
    Console console(device);
    console.WriteLine("abc");
    EXPECT_EQ(device.writes, 0);
    console.Flush();
    EXPECT_EQ(device.output, "abc\n");
    EXPECT_EQ(device.writes, 1);
    console.Flush();
    EXPECT_EQ(device.writes, 1);

    const std::string row = Repeat('r', 40);
    for (int i = 0; i < 2000; ++i) console.WriteLine(row);
    EXPECT_LT(device.writes, 20);
    console.WriteItem("last");
  }  // destruction flushes
  EXPECT_EQ(device.output.size(), 4 + 2000 * 41 + 4);
  EXPECT_EQ(device.output.substr(device.output.size() - 5), "\nlast");
}

// A failed write is raised once; the console then drops its output, so that the report of the
// failure cannot fail again.
TEST(ConsoleOutputTest, FailedWriteIsRaisedOnceThenOutputIsDropped) {
  FakeConsoleDevice device;
  device.failWritesWith = base::error::kDiskFull;
  {
    Console console(device);
    console.WriteItem("x");
    EXPECT_EQ(ErrorNumberOf([&] { console.Flush(); }), base::error::kDiskFull);
    console.WriteLine("report");
    EXPECT_EQ(ErrorNumberOf([&] { console.Flush(); }), 0);
    console.WriteLine("more");
  }
  EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "Write"), 1);
}

// A terminal control that fails counts as a failed write.
TEST(ConsoleOutputTest, FailedControlIsRaisedOnceThenOutputIsDropped) {
  FakeConsoleDevice device("", false, true);
  device.failWritesWith = base::error::kDeviceIoError;
  {
    Console console(device);
    EXPECT_EQ(ErrorNumberOf([&] { console.ClearScreen(); }), base::error::kDeviceIoError);
    console.WriteLine("report");
    EXPECT_EQ(ErrorNumberOf([&] { console.ClearScreen(); }), 0);
    EXPECT_EQ(ErrorNumberOf([&] { console.Flush(); }), 0);
  }
  EXPECT_EQ(device.calls, std::vector<std::string>{"ClearScreen"});
}

TEST(ConsoleTest, IsInteractiveOnlyWithBothTerminals) {
  for (const bool input : {false, true}) {
    for (const bool output : {false, true}) {
      FakeConsoleDevice device("", input, output);
      const Console console(device);
      EXPECT_EQ(console.IsInteractive(), input && output) << input << output;
    }
  }
}

// --- Input: the value rules -----------------------------------------------------------------

const char kRedo[] = "\n\nRedo from start\n";

TEST(ReadConsoleLineTest, ValueRules) {
  struct Case {
    const char* name;
    std::string input;
    std::string value;
    std::string output;  // redirected: the line ends, and "Redo from start"
  };
  const std::string redo = std::string(kRedo) + "\n";
  const Case cases[] = {
      {"spaces around", "  42  \n", "42", "\n"},
      {"leading tabs", "\t \t42\n", "42", "\n"},
      {"trailing tab stays", "42\t\n", "42\t", "\n"},
      {"empty line", "\n", "", "\n"},
      {"blanks only", " \t \n", "", "\n"},
      {"comma", "12,3\n7\n", "7", redo},
      {"comma at the end", "12,\n7\n", "7", redo},
      {"two invalid lines", "a,b\n,\n7\n", "7", std::string(kRedo) + kRedo + "\n"},
      {"quoted comma", "\"4,2\"\n", "4,2", "\n"},
      {"quoted keeps spaces", "  \" 4 \"\n", " 4 ", "\n"},
      {"quoted then blanks", "\"4,2\" \t \n", "4,2", "\n"},
      {"quoted then letter", "\"4,2\"x\n7\n", "7", redo},
      {"quoted then comma", "\"4\",2\n7\n", "7", redo},
      {"empty quotes", "\"\"\n", "", "\n"},
      {"unterminated quote", "\"4,2 \n", "4,2 ", "\n"},
      {"quote inside a value", "4\"2\n", "4\"2", "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsoleDevice device(c.input);
    Console console(device);
    EXPECT_EQ(console.ReadConsoleLine(), c.value);
    console.Flush();
    EXPECT_EQ(device.output, c.output);
  }
}

// --- Input: redirected ----------------------------------------------------------------------

TEST(ReadConsoleLineTest, RedirectedLines) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"CR LF", "42\r\n7\r\n", {"42", "7"}},
      {"last line without LF", "42\n7", {"42", "7"}},
      {"CR before the end of input", "42\r", {"42"}},
      {"CR inside a line", "4\r2\n", {"4\r2"}},
      {"CR CR LF", "42\r\r\n", {"42\r"}},
      {"past 255 dropped", Repeat('x', 300) + "\n7\n", {Repeat('x', 255), "7"}},
      {"CR as 255th dropped", Repeat('x', 254) + "\r\n", {Repeat('x', 254)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsoleDevice device(c.input);
    Console console(device);
    for (const std::string& value : c.values) EXPECT_EQ(console.ReadConsoleLine(), value);
    EXPECT_EQ(ErrorNumberOf([&] { console.ReadConsoleLine(); }), base::error::kInputPastEndOfFile);
    console.Flush();
    EXPECT_EQ(device.output, std::string(c.values.size(), '\n'));  // no line end for the failure
  }
}

TEST(ReadConsoleLineTest, RedirectedInputIsReadInBlocksAndNothingIsLost) {
  for (const std::size_t chunk : {0u, 1u, 3u}) {
    SCOPED_TRACE(chunk);
    FakeConsoleDevice device("1\n22\n333\n");
    device.readChunk = chunk;
    Console console(device);
    EXPECT_EQ(console.ReadConsoleLine(), "1");
    EXPECT_EQ(console.ReadConsoleLine(), "22");
    EXPECT_EQ(console.ReadConsoleLine(), "333");
    if (chunk == 0) {
      EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "Read"), 1);
    }
    EXPECT_EQ(ErrorNumberOf([&] { console.ReadConsoleLine(); }), base::error::kInputPastEndOfFile);
  }
}

TEST(ReadConsoleLineTest, OutputIsFlushedBeforeReading) {
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "redirected");
    FakeConsoleDevice device("5\r\n", terminal, terminal);
    Console console(device);
    console.WriteItem("Current Turn # ? ");
    EXPECT_EQ(console.ReadConsoleLine(), "5");
    ASSERT_FALSE(device.OutputAtRead().empty());
    EXPECT_EQ(device.OutputAtRead()[0], "Current Turn # ? ");
  }
}

// --- Input: terminal ------------------------------------------------------------------------

TEST(ReadConsoleLineTest, TerminalKeys) {
  struct Case {
    const char* name;
    std::string input;
    std::string value;
    std::string output;
  };
  const Case cases[] = {
      {"Enter as CR", "42\r", "42", "42\n"},
      {"Enter as LF", "42\n", "42", "42\n"},
      {"Backspace", "4x\b2\r", "42", "4x\b \b2\n"},
      {"Delete key as Backspace", "ax\x7fz\r", "az", "ax\b \bz\n"},
      {"Backspace on an empty line", "\b\x7fq\r", "q", "q\n"},
      {"control bytes ignored", "\x01q\t\x1a\x1bw\r", "qw", "qw\n"},
      {"cursor and function keys ignored", "4\x1b[A\x1b[D\x1bOP\x1b[15~\x1b[1;5C\x1b[[A2\r", "42",
       "42\n"},
      {"Escape then a letter", "\x1bx\r", "x", "x\n"},
      {"high bytes echoed as glyphs", "\x80\xff\r", "\x80\xff", "\u00C7\u00A0\n"},
      {"value rules apply", "  42  \r", "42", "  42  \n"},
      {"Redo from start", "12,3\r7\r", "7", "12,3" + std::string(kRedo) + "7\n"},
      {"terminal gone after typing", "42", "42", "42\n"},
      {"at most 255 characters", Repeat('a', 255) + "bc\bd\r", Repeat('a', 254) + "d",
       Repeat('a', 80) + "\n" + Repeat('a', 80) + "\n" + Repeat('a', 80) + "\n" + Repeat('a', 15) +
           "\a\a\b \bd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsoleDevice device(c.input, true, true);
    Console console(device);
    EXPECT_EQ(console.ReadConsoleLine(), c.value);
    EXPECT_EQ(device.output, c.output);  // flushed when the read ends
    EXPECT_EQ(device.rawDepth, 0);
  }
}

// The Escape key alone: nothing follows it within the wait, so what is typed later is text.
TEST(ReadConsoleLineTest, LoneEscapeKey) {
  FakeConsoleDevice device("\x1bO\r", true, true);
  device.pauses = {1};
  Console console(device);
  EXPECT_EQ(console.ReadConsoleLine(), "O");
  EXPECT_EQ(device.output, "O\n");
}

TEST(ReadConsoleLineTest, EchoIsShownBeforeEachKeyIsAwaited) {
  FakeConsoleDevice device("42\r", true, true);
  device.readChunk = 1;
  Console console(device);
  console.WriteItem("? ");
  EXPECT_EQ(console.ReadConsoleLine(), "42");
  EXPECT_EQ(device.OutputAtRead(), (std::vector<std::string>{"? ", "? 4", "? 42"}));
}

// Backspace over the 80th character of a row: on a terminal the device erases it, whether the
// cursor still waits after it for the lazy wrap or the next echo has wrapped and been erased
// (then the cursor goes back up to column 80), so what is typed next lands where it would have.
// Redirected output gets backspaces only.
TEST(ReadConsoleLineTest, BackspaceOverTheLastColumn) {
  const std::string prompt = Repeat('p', 79);
  struct Case {
    std::string input;
    bool terminalOutput;
    std::string output;
  };
  const Case cases[] = {
      {"a\bcd\r", true, prompt + "a[EraseCharacter 80]c\nd\n"},
      {"a\bcd\r", false, prompt + "a\b \bc\nd\n"},
      {"ab\b\bcd\r", true, prompt + "a\nb\b \b[EraseCharacter 80 above]c\nd\n"},
      {"ab\b\bcd\r", false, prompt + "a\nb\b \bcd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Escaped(c.input) + (c.terminalOutput ? " terminal" : " redirected output"));
    FakeConsoleDevice device(c.input, true, c.terminalOutput);
    Console console(device);
    console.WriteItem(prompt);
    EXPECT_EQ(console.ReadConsoleLine(), "cd");
    EXPECT_EQ(device.output, c.output);
  }
}

TEST(ReadConsoleLineTest, CtrlCBreaks) {
  struct Case {
    std::string prompt;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {"Turn ? ", "12\x03z\r", "Turn ? 12\n*Break*\n"},
      {"", "\x03", "*Break*\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Escaped(c.input));
    FakeConsoleDevice device(c.input, true, true);
    Console console(device);
    console.WriteItem(c.prompt);
    EXPECT_THROW(console.ReadConsoleLine(), BreakRequested);
    EXPECT_EQ(device.rawDepth, 0);
    console.Flush();
    EXPECT_EQ(device.output, c.output);
  }
}

TEST(ReadConsoleLineTest, RawInputSpansTheReadOnly) {
  FakeConsoleDevice device("4\r", true, true);
  device.readChunk = 1;
  Console console(device);
  EXPECT_EQ(console.ReadConsoleLine(), "4");
  EXPECT_EQ(device.calls,
            (std::vector<std::string>{"Begin", "Read", "Write", "Read", "End", "Write"}));

  FakeConsoleDevice gone("", true, true);
  Console goneConsole(gone);
  EXPECT_EQ(ErrorNumberOf([&] { goneConsole.ReadConsoleLine(); }),
            base::error::kInputPastEndOfFile);
  EXPECT_EQ(gone.rawDepth, 0);
}

TEST(ConsoleTest, WaitForKey) {
  // "XY" is typed ahead before the prompt, "Z" is the key pressed after it.
  FakeConsoleDevice device("1\rXYZ7\r", true, true);
  device.pauses = {4};
  Console console(device);
  EXPECT_EQ(console.ReadConsoleLine(), "1");
  console.WriteItem("Hit any key");
  device.calls.clear();
  console.WaitForKey();
  EXPECT_EQ(device.calls,
            (std::vector<std::string>{"Write", "Begin", "Sleep 500", "Discard", "Read", "End"}));
  EXPECT_EQ(device.output, "1\nHit any key");  // the key is not shown
  EXPECT_EQ(device.rawDepth, 0);
  EXPECT_EQ(console.ReadConsoleLine(), "7");
}

// --- The unhandled-error report -------------------------------------------------------------

TEST(CodeLocationTest, FormatsUpperCaseHexGroups) {
  EXPECT_EQ(io::FormatCodeLocation({0x0003, 0x0012}), "0003:0012");
  EXPECT_EQ(io::FormatCodeLocation({0xABCD, 0x00EF}), "ABCD:00EF");
  io::SetCodeLocation({1, 10});
  EXPECT_EQ(io::FormatCodeLocation(io::CurrentCodeLocation()), "0001:000A");
}

TEST(ReportUnhandledErrorTest, ReportText) {
  const std::string report =
      "Input past end of file in line 0 of module FARWATCH at address 0003:0012\n";
  const std::string hitAnyKey = "\nHit any key to return to system\n";
  struct Case {
    const char* name;
    bool interactive;
    int failCloseWith;
    std::string output;
  };
  const Case cases[] = {
      {"redirected", false, 0, "Turn ? \n" + report},
      {"interactive", true, 0, "Turn ? \n" + report + hitAnyKey},
      // The failed run's outputs are abandoned, never closed: a close that would fail adds
      // nothing.
      {"a close would fail", false, base::error::kDiskFull, "Turn ? \n" + report},
      {"interactive, a close would fail", true, base::error::kDiskFull,
       "Turn ? \n" + report + hitAnyKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCodeLocation({0x0003, 0x0012});
    FakeConsoleDevice device("k", c.interactive, c.interactive);
    MemoryFileSystem host;
    host.AddFile("sight001.txt", "earlier run\r\n");
    if (c.failCloseWith != 0) {
      host.Fail("sight001.txt", MemoryFileSystem::Operation::kClose,
                static_cast<std::int16_t>(c.failCloseWith));
    }
    Console console(device);
    Files files(host);
    files.OpenTextOutput(2, "sight001.txt");
    files.WriteLine(2, "row");
    console.WriteItem("Turn ? ");

    EXPECT_EQ(ReportUnhandledError(base::error::kInputPastEndOfFile, console, files), 1);
    EXPECT_EQ(device.output, c.output);  // flushed
    // The failed run's output does not take the place of the earlier run's file.
    EXPECT_EQ(host.Contents("sight001.txt"), "earlier run\r\n");
    EXPECT_NO_THROW(files.OpenTextOutput(2, "other.txt"));  // channel 2 was released
    EXPECT_EQ(device.sleptMilliseconds, c.interactive ? 500 : 0);
    EXPECT_EQ(device.rawDepth, 0);
  }
}

TEST(ReportUnhandledErrorTest, BreakAbandonsFilesAndWaitsWhenInteractive) {
  for (const bool interactive : {false, true}) {
    SCOPED_TRACE(interactive ? "interactive" : "redirected");
    FakeConsoleDevice device("1\x03k", interactive, interactive);
    device.pauses = {2};
    MemoryFileSystem host;
    Console console(device);
    Files files(host);
    files.OpenTextOutput(3, "sight001.db");
    files.WriteItem(3, "row");
    console.WriteItem("? ");
    if (interactive) {
      EXPECT_THROW(console.ReadConsoleLine(), BreakRequested);
    }
    EXPECT_EQ(ReportBreak(console, files), 1);
    EXPECT_EQ(host.Contents("sight001.db"), std::nullopt);  // begun, never put in place
    EXPECT_EQ(device.output,
              interactive ? "? 1\n*Break*\n\nHit any key to return to system\n" : "? ");
  }
}

// Standard output failing while the report is written: the report still releases the files and
// returns, and does not wait for a key behind a prompt that could not be shown.
TEST(ReportUnhandledErrorTest, ConsoleFailureInsideTheReportDoesNotEscape) {
  for (const bool interactive : {false, true}) {
    SCOPED_TRACE(interactive ? "interactive" : "redirected");
    FakeConsoleDevice device("k", interactive, interactive);
    device.failWritesWith = base::error::kDeviceIoError;
    MemoryFileSystem host;
    Console console(device);
    Files files(host);
    files.OpenTextOutput(2, "sight001.txt");
    files.WriteItem(2, "row");
    int status = 0;
    EXPECT_NO_THROW(status = ReportUnhandledError(base::error::kDeviceIoError, console, files));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(host.Contents("sight001.txt"), std::nullopt);
    EXPECT_EQ(device.sleptMilliseconds, 0);
    EXPECT_EQ(device.rawDepth, 0);
  }
}

}  // namespace
}  // namespace farwatcher::io
