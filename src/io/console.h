#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "io/output.h"

namespace farwatcher::io {

class ConsoleDevice;

// Thrown by ReadConsoleLine when the user types Ctrl-C at a terminal. "*Break*" has been
// written; whoever catches it ends the run as the unhandled-error report does (ReportBreak).
struct BreakRequested {};

// The program's 80-column console on standard output and standard input.
//
// Output: every byte goes through one buffer, flushed before every read, before a pause, by
// Flush, at destruction and whenever it grows past a few kilobytes (64 KiB when redirected, so
// a whole listing takes one write). The column count C follows every byte written, echoes
// included. A line end on the console is one LF. Byte 7 (the bell) is written as it is and takes
// no column; bytes 13 and 10 inside a text are each written as a line end. On a terminal every
// other byte is shown as its code page 437 glyph in UTF-8 (0 as a space), so no byte of a name
// can act as a terminal control sequence; redirected, it is written unchanged.
//
// Game texts: a line formed of items (WriteItemLine) is a line of game data, the entry of a ship
// with its race, hull and name, which another player may have chosen. On a terminal every byte of
// it, 7, 10 and 13 included, is one column shown as its glyph (U+2022, U+25D9, U+266A), so a name
// can neither ring nor break or forge a line; the layout's own bytes are printable ASCII, which is
// its own glyph. Redirected, such a line is written as any other text, byte for byte as ever.
//
// Fit rule: before WriteItem writes a text of n bytes with C > 0, a line end is written first
// when n >= 256 or 80 - C < n. The wrap is lazy: the byte after the 80th of a line first writes
// a line end, and a line end written at that moment writes one LF only.
//
// A failed write of standard output raises its base::RunError once (61 when there is no room, 57
// otherwise); from then on the console drops its output, so that the report of that failure
// cannot fail again in a loop.
class Console final : public Output {
 public:
  static constexpr int kConsoleWidth = 80;

  explicit Console(ConsoleDevice& device);
  ~Console() override;  // flushes, ignoring a failure

  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void WriteItem(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  // When the indent and the whole line fit in the rest of the current line and are printable
  // ASCII (32 to 126) throughout, no item of them can make the fit rule act and every byte is its
  // own glyph: their bytes go out at once. Otherwise item by item, with the same result.
  void WriteItemLine(std::string_view indent, const ItemLine& line) override;

  // Writes text formed for a reader of UTF-8 rather than for the 80-column screen (a pager, an
  // editor, a file): its bytes as they are, without the fit rule or the wrap; the column count
  // is that of its last line. Call only when !OutputIsTerminal().
  void WriteText(std::string_view text);

  // Writes the text and a line end ('\n') to standard error, at once and as it is (no columns, no
  // glyphs), for a diagnostic that is not part of the screen. What is buffered for standard
  // output is written first (Flush), so that the note follows what the screen showed before it.
  void WriteErrorLine(std::string_view text);

  // Clears the screen on a terminal (ConsoleDevice::ClearScreen, after what is buffered); writes
  // nothing when redirected. Either way the column count becomes 0.
  void ClearScreen();

  // Reads one typed line and returns its value. Writes nothing before reading; callers write
  // their prompt with WriteItem first.
  // - terminal: raw input with echo, Backspace (8 or 127), at most 255 characters (the bell past
  //   that), Enter (13 or 10) ends it and writes a line end, Ctrl-C writes a line end when C > 0,
  //   then "*Break*" and a line end, and throws BreakRequested; other control bytes and the
  //   escape sequences of cursor and function keys are ignored. The terminal modes are restored
  //   on every way out. Should the terminal hang up, the bytes typed so far end the line, or
  //   base::RunError 62 is raised when there are none.
  // - redirected: the bytes up to the next LF or the end of input; a CR right before that end is
  //   dropped, bytes past the 255th are dropped; no echo, but the line end is written. End of
  //   input before any byte of a line raises base::RunError 62.
  // Value rules: leading spaces and tabs skipped; a double quote starts a quoted value that
  // runs to the next double quote (or the end), after which only spaces and tabs may follow;
  // otherwise the value runs to the end of the line, trailing spaces removed, and a comma makes
  // the line invalid. An invalid line writes a line end, "Redo from start" and a line end, and a
  // new line is read, with nothing else written.
  std::string ReadConsoleLine();

  // Both standard input and standard output are terminals.
  bool IsInteractive() const;
  // Standard output is a terminal.
  bool OutputIsTerminal() const { return terminalOutput_; }

  // The pause of the "Hit any key" prompt: output flushed, a half-second wait, type-ahead
  // discarded, one key read without echo. Call only when IsInteractive().
  void WaitForKey();

  // Writes what is buffered to the device.
  void Flush();

  // The number of characters on the current line.
  int Column() const { return column_; }

 private:
  class RawInput;

  // Output. Every byte goes into buffer_ through these; they keep column_.
  void Put(std::string_view text);
  // Bytes that each take one column (no bell, no line end): the lazy wrap, then their glyphs.
  void PutColumns(std::string_view bytes);
  // A game text item on a terminal: the fit rule as WriteItem, then every byte one glyph.
  void WriteGlyphItem(std::string_view text);
  void PutByte(unsigned char byte);
  void PutLineEnd();
  // The bell, line ends and the backspaces of an erase: written as they are, no column.
  void PutControl(std::string_view bytes);
  // Hands a terminal control (a call of the device) over after what is buffered. A failure is
  // a failed write: raised once, and later output dropped.
  template <typename Control>
  void RunControl(Control control);
  void FlushIfFull();

  // Input.
  std::string ReadTerminalLine();
  std::string ReadRedirectedLine();
  void EraseLastEcho();
  void SkipEscapeSequence();
  bool FillInput();
  int NextInputByte();
  bool InputWithin(int milliseconds);

  ConsoleDevice& device_;
  bool terminalOutput_;
  bool terminalInput_;
  int column_ = 0;
  std::string buffer_;
  bool broken_ = false;  // standard output failed once: later output is dropped
  // Standard input, read in blocks; what a block holds beyond one line stays for the next read.
  std::string inputBuffer_;
  std::size_t inputPosition_ = 0;
  bool inputEnded_ = false;
};

}  // namespace farwatcher::io
