// The console device on POSIX hosts: standard input and output as file descriptors 0 and 1,
// raw input through termios, the terminal controls as the escape sequences of an ANSI terminal.

#include <poll.h>
#include <termios.h>
#include <unistd.h>
#ifdef __GLIBC__  // set by the headers above
#include <malloc.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "base/run_error.h"
#include "io/console_device.h"
#include "io/ending_signals_posix.h"
#include "io/transfer_failure.h"

namespace farwatcher::io {

namespace {

// The terminal settings in force before raw input began. Process state, as the terminal is:
// the exit handler and the signal handlers restore them.
termios savedSettings{};
volatile std::sig_atomic_t rawActive = 0;

// While the terminal is raw, putting the settings back is the first clean-up step of the
// signals that end the process (ending_signals_posix.h). (With ISIG off the keyboard sends none
// of them, but another process, a timer, a limit or a fault can.)
void RestoreSettings() {
  if (rawActive != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
    rawActive = 0;
  }
}

void RestoreAtExit() { RestoreSettings(); }

bool WaitFor(int fd, short events, int milliseconds) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = poll(&entry, 1, milliseconds);
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return true;  // let the read or write itself report the failure
  }
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

#ifdef __GLIBC__
constexpr int kHeapStep = 1 << 20;
constexpr int kHeapKept = 8 << 20;
#endif

class PosixConsoleDevice final : public ConsoleDevice {
 public:
  PosixConsoleDevice()
      : inputTerminal_(isatty(STDIN_FILENO) == 1), outputTerminal_(isatty(STDOUT_FILENO) == 1) {
    // A closed pipe on standard output is a failed write (57), not the end of the process; a
    // write past the size limit of the process fails with no room (61) in the same way.
    std::signal(SIGPIPE, SIG_IGN);
    IgnoreSizeLimitSignal();
#ifdef __GLIBC__
    // A run needs a few hundred KiB of memory: the C library takes it from the kernel in one
    // step of at least 1 MiB (pages never touched cost nothing) and keeps what is freed until
    // the process ends, rather than growing and shrinking the heap a little at a time.
    mallopt(M_TOP_PAD, kHeapStep);
    mallopt(M_TRIM_THRESHOLD, kHeapKept);
#endif
    static const bool exitHandlerRegistered = std::atexit(RestoreAtExit) == 0;
    static_cast<void>(exitHandlerRegistered);
  }

  ~PosixConsoleDevice() override {
    if (rawDepth_ > 0) {
      rawDepth_ = 1;
      EndRawInput();
    }
  }

  PosixConsoleDevice(const PosixConsoleDevice&) = delete;
  PosixConsoleDevice& operator=(const PosixConsoleDevice&) = delete;

  bool InputIsTerminal() const override { return inputTerminal_; }
  bool OutputIsTerminal() const override { return outputTerminal_; }

  void Write(std::string_view bytes) override {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t written = write(STDOUT_FILENO, data, left);
      if (written > 0) {
        data += written;
        left -= static_cast<std::size_t>(written);
      } else if (written < 0 && errno == EINTR) {
        continue;
      } else if (written < 0 && WouldBlock(errno)) {
        WaitFor(STDOUT_FILENO, POLLOUT, -1);
      } else if (written < 0) {
        // No room (a full disk, the size limit) is 61; EPIPE, EIO and the rest 57.
        base::Raise(TransferFailureNumber(static_cast<HostErrorCode>(errno)));
      } else {
        base::Raise(base::error::kDeviceIoError);  // a write that takes nothing
      }
    }
  }

  void WriteStandardError(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = write(STDERR_FILENO, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
      } else if (written < 0 && errno == EINTR) {
        continue;
      } else if (written < 0 && WouldBlock(errno)) {
        WaitFor(STDERR_FILENO, POLLOUT, -1);
      } else {
        return;
      }
    }
  }

  // ESC [ H: the cursor to the top-left corner; ESC [ 2 J: the whole screen blank.
  void ClearScreen() override { Write("\x1b[H\x1b[2J"); }

  // On the cursor's row the cursor waits after the character for the lazy wrap: backspace,
  // blank, backspace, as for every other erase within a row. On the row above: ESC [ A, up one
  // row; ESC [ n G, to column n; the blank, which moves the cursor on, so the column is named
  // again after it.
  void EraseCharacter(int column, EraseRow row) override {
    if (row == EraseRow::kCursor) {
      Write("\b \b");
      return;
    }
    const std::string toColumn = "\x1b[" + std::to_string(column) + "G";
    Write("\x1b[A" + toColumn + " " + toColumn);
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = read(STDIN_FILENO, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno == EINTR) continue;
      if (!WouldBlock(errno)) throw base::RunError(base::error::kDeviceIoError);
      WaitFor(STDIN_FILENO, POLLIN, -1);
    }
  }

  // Non-canonical, no echo, no signal keys, no Ctrl-S/Ctrl-Q flow control and no CR-to-LF
  // translation (Enter arrives as 13); a read returns as soon as one byte is there. Output
  // processing stays on, so an LF still moves to the start of the next line.
  void BeginRawInput() override {
    if (rawDepth_++ > 0 || !inputTerminal_) return;
    termios settings{};
    if (tcgetattr(STDIN_FILENO, &settings) != 0) return;
    savedSettings = settings;
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    rawActive = 1;
    ending_signals::Register(ending_signals::Step::kTerminal, RestoreSettings);
    // TCSANOW, not TCSAFLUSH: what was typed ahead is kept for the read.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) {
      rawActive = 0;
      ending_signals::Unregister(ending_signals::Step::kTerminal);
    }
  }

  void EndRawInput() override {
    if (rawDepth_ == 0 || --rawDepth_ > 0) return;
    RestoreSettings();
    ending_signals::Unregister(ending_signals::Step::kTerminal);
  }

  bool WaitForInput(int milliseconds) override {
    return WaitFor(STDIN_FILENO, POLLIN, milliseconds);
  }

  void DiscardTypeAhead() override {
    if (inputTerminal_) tcflush(STDIN_FILENO, TCIFLUSH);
  }

  void Sleep(int milliseconds) override {
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }

 private:
  bool inputTerminal_;
  bool outputTerminal_;
  int rawDepth_ = 0;
};

}  // namespace

std::unique_ptr<ConsoleDevice> MakeHostConsoleDevice() {
  return std::make_unique<PosixConsoleDevice>();
}

}  // namespace farwatcher::io
