#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace farwatcher::io {

// The host's side of the console: standard input and output as bytes, the two terminal controls
// that Console needs, and the terminal modes. Console (console.h) holds all the rules of the
// screen and of line input on top of it; tests drive Console through a fake device.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  virtual bool InputIsTerminal() const = 0;
  virtual bool OutputIsTerminal() const = 0;

  // Writes the bytes to standard output, all of them. Console buffers and calls this rarely.
  // A failure raises base::RunError (61 when there is no room, 57 otherwise).
  virtual void Write(std::string_view bytes) = 0;

  // Writes the bytes to standard error at once, unbuffered and unchanged. A failure is ignored:
  // a diagnostic has nowhere else to go, and the exit status tells the rest.
  virtual void WriteStandardError(std::string_view bytes) = 0;

  // Reads at most `size` bytes of standard input into `buffer`; blocks until at least one is
  // there. Returns 0 at the end of input.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;

  // Terminal output only; Console calls them after writing what it buffered before, so that
  // output and controls reach the screen in order. A failure raises base::RunError as Write does.
  //
  // Clears the screen and puts the cursor in its top-left corner.
  virtual void ClearScreen() = 0;
  // Blanks the character in `column` (counted from 1) of the cursor's row or of the row above
  // it, and leaves the cursor on it. Console erases the last character of a full row this way:
  // after it the cursor is still on its row (the wrap is lazy), or, once the next character has
  // wrapped and been erased, at the start of the next row.
  enum class EraseRow { kCursor, kAbove };
  virtual void EraseCharacter(int column, EraseRow row) = 0;

  // Terminal input only: while raw, bytes arrive one key at a time, without echo and without
  // signal keys (Ctrl-C arrives as byte 3). EndRawInput restores the settings that were in
  // force before; the device also restores them on every way out of the process.
  virtual void BeginRawInput() = 0;
  virtual void EndRawInput() = 0;

  // Terminal input only: true when a byte can be read within `milliseconds`.
  virtual bool WaitForInput(int milliseconds) = 0;
  // Terminal input only: throws away what was typed and not yet read.
  virtual void DiscardTypeAhead() = 0;
  virtual void Sleep(int milliseconds) = 0;
};

// The device of this host (console_posix.cpp or console_windows.cpp).
std::unique_ptr<ConsoleDevice> MakeHostConsoleDevice();

}  // namespace farwatcher::io
