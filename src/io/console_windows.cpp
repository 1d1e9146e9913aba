// The console device on Windows: standard input and output as the process's standard handles.
// A console window gets raw key input through the console modes and shows every byte as the
// code page 437 glyph that Console hands over (in UTF-8, written as UTF-16); the code pages of
// the console are set to 437, so typed keys arrive as code page 437 bytes. Clearing the screen
// and the erase of a row's last character go through the console API on the screen buffer. Pipes
// and files are read and written as bytes, unchanged. Every console setting is put back at exit,
// after a Ctrl-C or Ctrl-Break that ends the process, and when the window is closed.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/run_error.h"
#include "io/console_device.h"
#include "io/transfer_failure.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace farwatcher::io {

namespace {

constexpr UINT kCodePage437 = 437;
constexpr DWORD kRawInputClearedModes =
    ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;

// The console's settings before the program changed them. Process state, as the console is: the
// exit handler and the console control handler (which runs on a thread of its own) restore them.
struct SavedConsole {
  std::atomic<bool> inputModeChanged{false};
  DWORD inputMode = 0;
  std::atomic<bool> outputModeChanged{false};
  DWORD outputMode = 0;
  std::atomic<bool> inputCodePageChanged{false};
  UINT inputCodePage = 0;
  std::atomic<bool> outputCodePageChanged{false};
  UINT outputCodePage = 0;
};
SavedConsole saved;

void RestoreInputMode() {
  if (saved.inputModeChanged.exchange(false)) {
    SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), saved.inputMode);
  }
}

void RestoreConsole() {
  RestoreInputMode();
  if (saved.outputModeChanged.exchange(false)) {
    SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), saved.outputMode);
  }
  if (saved.inputCodePageChanged.exchange(false)) SetConsoleCP(saved.inputCodePage);
  if (saved.outputCodePageChanged.exchange(false)) SetConsoleOutputCP(saved.outputCodePage);
}

void RestoreAtExit() { RestoreConsole(); }

// Queues a Ctrl-C key press (the character 3) on the console input.
bool QueueCtrlC() {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = 'C';
  record.Event.KeyEvent.uChar.AsciiChar = 3;
  record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
  DWORD written = 0;
  return WriteConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), &record, 1, &written) && written == 1;
}

// While keys are read raw, Ctrl-C is a key like any other: a console that reports it as an event
// all the same (wine's console on a terminal does) gets it queued as the character 3. Any other
// event puts the settings back and lets the default handling end the process.
BOOL WINAPI RestoreOnControlEvent(DWORD event) {
  if (event == CTRL_C_EVENT && saved.inputModeChanged && QueueCtrlC()) return TRUE;
  RestoreConsole();
  return FALSE;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

[[noreturn]] void RaiseWriteFailure(DWORD errorCode) {
  base::Raise(TransferFailureNumber(errorCode));
}

// The length of `bytes` without an incomplete UTF-8 sequence at its end.
std::size_t CompleteUtf8Length(std::string_view bytes) {
  std::size_t end = bytes.size();
  std::size_t continuation = 0;
  while (end > 0 && continuation < 3 &&
         (static_cast<unsigned char>(bytes[end - 1]) & 0xC0) == 0x80) {
    --end;
    ++continuation;
  }
  if (end == 0) return bytes.size();
  const auto lead = static_cast<unsigned char>(bytes[end - 1]);
  std::size_t needed = 0;
  if ((lead & 0xE0) == 0xC0) {
    needed = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    needed = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    needed = 3;
  } else {
    return bytes.size();
  }
  return continuation < needed ? end - 1 : bytes.size();
}

class WindowsConsoleDevice final : public ConsoleDevice {
 public:
  WindowsConsoleDevice()
      : input_(GetStdHandle(STD_INPUT_HANDLE)),
        output_(GetStdHandle(STD_OUTPUT_HANDLE)),
        inputTerminal_(IsConsole(input_)),
        outputTerminal_(IsConsole(output_)) {
    static const bool exitHandlerRegistered = std::atexit(RestoreAtExit) == 0;
    static_cast<void>(exitHandlerRegistered);
    if (!inputTerminal_ && !outputTerminal_) return;
    SetConsoleCtrlHandler(RestoreOnControlEvent, TRUE);
    if (inputTerminal_) {
      saved.inputCodePage = GetConsoleCP();
      if (saved.inputCodePage != kCodePage437 && SetConsoleCP(kCodePage437)) {
        saved.inputCodePageChanged = true;
      }
    }
    if (outputTerminal_) {
      saved.outputCodePage = GetConsoleOutputCP();
      if (saved.outputCodePage != kCodePage437 && SetConsoleOutputCP(kCodePage437)) {
        saved.outputCodePageChanged = true;
      }
      // Processed output carries out the bell, the line end and the backspace that Console
      // writes. The virtual-terminal mode, where the console has it, defers the wrap: the 80th
      // character of a row leaves the cursor on that row, as Console's own lazy wrap expects
      // (a console without it wraps at once, so on a window 80 columns wide a full row is
      // followed by an empty one). Console never writes an escape sequence.
      DWORD mode = 0;
      if (GetConsoleMode(output_, &mode)) {
        saved.outputMode = mode;
        const DWORD processed = mode | ENABLE_PROCESSED_OUTPUT;
        if (SetConsoleMode(output_, processed | ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
            SetConsoleMode(output_, processed)) {
          saved.outputModeChanged = true;
        }
      }
    }
  }

  ~WindowsConsoleDevice() override { RestoreConsole(); }

  WindowsConsoleDevice(const WindowsConsoleDevice&) = delete;
  WindowsConsoleDevice& operator=(const WindowsConsoleDevice&) = delete;

  bool InputIsTerminal() const override { return inputTerminal_; }
  bool OutputIsTerminal() const override { return outputTerminal_; }

  void Write(std::string_view bytes) override {
    if (outputTerminal_) {
      WriteToConsole(bytes);
    } else {
      WriteBytes(bytes);
    }
  }

  // The bytes as they are, also to a console: a diagnostic is plain ASCII but for the words of
  // the command line that it quotes, which came in the same code page.
  void WriteStandardError(std::string_view bytes) override {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(error, bytes.data(), chunk, &written, nullptr) || written == 0) return;
      bytes.remove_prefix(written);
    }
  }

  // The rows of the window blank, in the colours of the text, and the cursor in its top-left
  // corner; the rows above the window (what scrolled off) stay, as on a terminal.
  void ClearScreen() override {
    FlushPending();
    const CONSOLE_SCREEN_BUFFER_INFO info = ScreenBufferInfo();
    const SMALL_RECT window = info.srWindow;
    const COORD corner{0, window.Top};
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) *
                        static_cast<DWORD>(std::max(0, window.Bottom - window.Top + 1));
    DWORD done = 0;
    if (!FillConsoleOutputCharacterW(output_, L' ', cells, corner, &done) ||
        !FillConsoleOutputAttribute(output_, info.wAttributes, cells, corner, &done) ||
        !SetConsoleCursorPosition(output_, corner)) {
      RaiseWriteFailure(GetLastError());
    }
  }

  // By position, not by backspace: a console whose rows are 80 columns wide keeps the cursor on
  // the last column after the 80th character, and a backspace from there would go back two.
  void EraseCharacter(int column, EraseRow row) override {
    FlushPending();
    const CONSOLE_SCREEN_BUFFER_INFO info = ScreenBufferInfo();
    const int y = info.dwCursorPosition.Y - (row == EraseRow::kAbove ? 1 : 0);
    const COORD at{static_cast<SHORT>(std::clamp(column - 1, 0, info.dwSize.X - 1)),
                   static_cast<SHORT>(std::max(0, y))};
    DWORD done = 0;
    if (!FillConsoleOutputCharacterW(output_, L' ', 1, at, &done) ||
        !SetConsoleCursorPosition(output_, at)) {
      RaiseWriteFailure(GetLastError());
    }
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD got = 0;
    if (ReadFile(input_, buffer, wanted, &got, nullptr)) return got;
    const DWORD errorCode = GetLastError();
    // The writing end of a pipe was closed: the input has ended.
    if (errorCode == ERROR_BROKEN_PIPE || errorCode == ERROR_HANDLE_EOF) return 0;
    throw base::RunError(base::error::kDeviceIoError);
  }

  // Key presses only, one at a time, without echo; Ctrl-C arrives as byte 3.
  void BeginRawInput() override {
    if (rawDepth_++ > 0 || !inputTerminal_) return;
    DWORD mode = 0;
    if (!GetConsoleMode(input_, &mode)) return;
    saved.inputMode = mode;
    if (SetConsoleMode(input_, mode & ~kRawInputClearedModes)) saved.inputModeChanged = true;
    // A console drawn on a terminal (wine's) takes the terminal's keys only once it is asked
    // for input; until then the terminal echoes them itself and holds them where the discard of
    // the type-ahead does not reach. A look at the input, which takes nothing, asks.
    INPUT_RECORD record{};
    DWORD count = 0;
    PeekConsoleInputW(input_, &record, 1, &count);
  }

  void EndRawInput() override {
    if (rawDepth_ == 0 || --rawDepth_ > 0) return;
    RestoreInputMode();
  }

  bool WaitForInput(int milliseconds) override {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    for (;;) {
      if (InputReady()) return true;
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) return false;
      const DWORD left = static_cast<DWORD>(deadline - now);
      if (inputTerminal_) {
        if (WaitForSingleObject(input_, left) != WAIT_OBJECT_0 && !InputReady()) return false;
      } else {
        ::Sleep(std::min<DWORD>(left, 10));
      }
    }
  }

  void DiscardTypeAhead() override {
    if (inputTerminal_) FlushConsoleInputBuffer(input_);
  }

  void Sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }

 private:
  void WriteBytes(std::string_view bytes) {
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(output_, bytes.data(), chunk, &written, nullptr)) {
        RaiseWriteFailure(GetLastError());
      }
      if (written == 0) throw base::RunError(base::error::kDeviceIoError);
      bytes.remove_prefix(written);
    }
  }

  // The bytes come from Console: glyphs in UTF-8, the bell, line ends and backspaces. A glyph
  // split between two writes is held back until its end arrives.
  void WriteToConsole(std::string_view bytes) {
    pending_.append(bytes);
    const std::size_t complete = CompleteUtf8Length(pending_);
    const std::string text = pending_.substr(0, complete);
    pending_.erase(0, complete);
    WriteText(text);
  }

  // What a control must not overtake: the start of a glyph whose end never came is shown as
  // what it is, an invalid sequence.
  void FlushPending() {
    const std::string text = std::move(pending_);
    pending_.clear();
    WriteText(text);
  }

  CONSOLE_SCREEN_BUFFER_INFO ScreenBufferInfo() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) RaiseWriteFailure(GetLastError());
    return info;
  }

  void WriteText(std::string_view text) {
    if (text.empty()) return;
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) throw base::RunError(base::error::kDeviceIoError);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    std::size_t done = 0;
    while (done < wide.size()) {
      DWORD written = 0;
      if (!WriteConsoleW(output_, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                         &written, nullptr)) {
        RaiseWriteFailure(GetLastError());
      }
      if (written == 0) throw base::RunError(base::error::kDeviceIoError);
      done += written;
    }
  }

  // A byte can be read without waiting. At a console only a key press that gives a character
  // counts; other events (key releases, mouse, focus) are taken out of the way.
  bool InputReady() {
    if (inputTerminal_) {
      for (;;) {
        INPUT_RECORD record{};
        DWORD count = 0;
        if (!PeekConsoleInputW(input_, &record, 1, &count)) return true;
        if (count == 0) return false;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            record.Event.KeyEvent.uChar.UnicodeChar != 0) {
          return true;
        }
        ReadConsoleInputW(input_, &record, 1, &count);
      }
    }
    if (GetFileType(input_) == FILE_TYPE_PIPE) {
      DWORD available = 0;
      // A broken pipe reads as the end of the input: the read reports it at once.
      if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) return true;
      return available > 0;
    }
    return true;
  }

  HANDLE input_;
  HANDLE output_;
  bool inputTerminal_;
  bool outputTerminal_;
  int rawDepth_ = 0;
  std::string pending_;  // the start of a UTF-8 sequence whose end comes with the next write
};

}  // namespace

std::unique_ptr<ConsoleDevice> MakeHostConsoleDevice() {
  return std::make_unique<WindowsConsoleDevice>();
}

}  // namespace farwatcher::io
