#include "io/console.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/ascii.h"
#include "base/run_error.h"
#include "io/console_device.h"

namespace farwatcher::io {

namespace {

constexpr unsigned char kCtrlC = 3;
constexpr unsigned char kBell = 7;
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kTab = 9;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kEscape = 27;
constexpr unsigned char kDelete = 127;

// A typed line holds at most this many characters.
constexpr std::size_t kMaxLineLength = 255;
// An item this long always starts on a line of its own.
constexpr std::size_t kLongItemLength = 256;
// Output is handed to the device when the buffer reaches this size, and at the latest before a
// read, a pause or by Flush.
constexpr std::size_t kFlushSize = 8192;
// Redirected, nobody watches the output appear: a larger buffer, so that a whole listing of 500
// ships goes out in a single write at the end.
constexpr std::size_t kRedirectedFlushSize = 64 * 1024;
constexpr std::size_t kInputBlockSize = 4096;
// The bytes of a key's escape sequence arrive together; an Escape key pressed alone is followed
// by nothing within this time.
constexpr int kEscapeSequenceMilliseconds = 50;
constexpr int kKeyPauseMilliseconds = 500;

// The glyph that code page 437, the PC text-mode character set, shows for each byte, as a
// Unicode code point. 0 is shown as a space. The entries of 7, 10 and 13 are never used: those
// bytes are the bell and line ends.
constexpr std::array<char16_t, 256> kCodePage437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

void AppendUtf8(std::string& out, char16_t codePoint) {
  const unsigned value = codePoint;
  if (value < 0x80) {
    out.push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (value >> 6)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (value >> 12)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
}

bool IsBlank(char c) { return c == ' ' || c == static_cast<char>(kTab); }

// The value of a typed line, or nothing when the line is invalid.
std::optional<std::string> LineValue(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  if (start < line.size() && line[start] == '"') {
    const std::size_t close = line.find('"', start + 1);
    if (close == std::string_view::npos) return std::string(line.substr(start + 1));
    for (std::size_t i = close + 1; i < line.size(); ++i) {
      if (!IsBlank(line[i])) return std::nullopt;
    }
    return std::string(line.substr(start + 1, close - start - 1));
  }
  // Unquoted, the value would end at a comma; whatever followed it would be left over.
  if (line.find(',', start) != std::string_view::npos) return std::nullopt;
  std::size_t end = line.size();
  while (end > start && line[end - 1] == ' ') --end;
  return std::string(line.substr(start, end - start));
}

}  // namespace

// Raw terminal input for the lifetime of the object, also when the read ends by an exception.
class Console::RawInput {
 public:
  explicit RawInput(ConsoleDevice& device) : device_(device) { device_.BeginRawInput(); }
  ~RawInput() { device_.EndRawInput(); }
  RawInput(const RawInput&) = delete;
  RawInput& operator=(const RawInput&) = delete;

 private:
  ConsoleDevice& device_;
};

Console::Console(ConsoleDevice& device)
    : device_(device),
      terminalOutput_(device.OutputIsTerminal()),
      terminalInput_(device.InputIsTerminal()) {
  // Room up to the flush size from the start: the buffer fills without being moved.
  buffer_.reserve(terminalOutput_ ? kFlushSize : kRedirectedFlushSize);
}

Console::~Console() {
  try {
    Flush();
  } catch (const base::RunError&) {
    // Nothing is left to report it to; the run's exit status already says it failed.
  }
}

void Console::WriteItem(std::string_view text) {
  const std::size_t length = text.size();
  const auto room = static_cast<std::size_t>(kConsoleWidth - column_);
  if (column_ > 0 && (length >= kLongItemLength || room < length)) PutLineEnd();
  Put(text);
  FlushIfFull();
}

void Console::WriteLine(std::string_view text) {
  WriteItem(text);
  PutLineEnd();
  FlushIfFull();
}

template <typename Control>
void Console::RunControl(Control control) {
  if (broken_) return;
  Flush();
  try {
    control(device_);
  } catch (const base::RunError&) {
    broken_ = true;
    throw;
  }
}

void Console::ClearScreen() {
  if (terminalOutput_) RunControl([](ConsoleDevice& device) { device.ClearScreen(); });
  column_ = 0;
}

bool Console::IsInteractive() const { return terminalInput_ && terminalOutput_; }

void Console::Flush() {
  if (buffer_.empty()) return;
  try {
    device_.Write(buffer_);
  } catch (const base::RunError&) {
    broken_ = true;
    buffer_.clear();
    throw;
  }
  buffer_.clear();
}

void Console::FlushIfFull() {
  if (buffer_.size() >= (terminalOutput_ ? kFlushSize : kRedirectedFlushSize)) Flush();
}

void Console::Put(std::string_view text) {
  if (terminalOutput_) {
    for (const char c : text) PutByte(static_cast<unsigned char>(c));
    return;
  }
  // Redirected, a plain byte goes out unchanged: a run of them that fits in the rest of the line
  // is copied at once, as PutByte would write it byte by byte. The bell and the two line ends
  // are the only bytes below 14 with a meaning of their own, so one comparison settles almost
  // every byte.
  static_assert(kBell < 14 && kLineFeed < 14 && kCarriageReturn < 14);
  const auto isPlain = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 14 || (byte != kBell && byte != kCarriageReturn && byte != kLineFeed);
  };
  std::size_t start = 0;
  while (start < text.size()) {
    if (!isPlain(text[start])) {
      PutByte(static_cast<unsigned char>(text[start++]));
      continue;
    }
    if (column_ == kConsoleWidth) PutLineEnd();  // the lazy wrap
    const std::size_t room = static_cast<std::size_t>(kConsoleWidth - column_);
    const std::size_t limit = std::min(text.size(), start + room);
    std::size_t end = start + 1;
    while (end < limit && isPlain(text[end])) ++end;
    if (!broken_) buffer_.append(text.substr(start, end - start));
    column_ += static_cast<int>(end - start);
    start = end;
  }
}

void Console::PutByte(unsigned char byte) {
  if (byte == kBell) {
    PutControl("\a");
    return;
  }
  if (byte == kCarriageReturn || byte == kLineFeed) {
    PutLineEnd();
    return;
  }
  // The lazy wrap: the line is full, so this byte starts the next one.
  if (column_ == kConsoleWidth) PutLineEnd();
  if (!broken_) {
    if (terminalOutput_) {
      AppendUtf8(buffer_, kCodePage437[byte]);
    } else {
      buffer_.push_back(static_cast<char>(byte));
    }
  }
  ++column_;
}

void Console::PutLineEnd() {
  PutControl("\n");
  column_ = 0;
}

void Console::PutControl(std::string_view bytes) {
  if (!broken_) buffer_.append(bytes);
}

std::string Console::ReadConsoleLine() {
  for (;;) {
    const std::string line = terminalInput_ ? ReadTerminalLine() : ReadRedirectedLine();
    if (std::optional<std::string> value = LineValue(line)) {
      // The echo ends on the screen before the program goes on working.
      if (terminalInput_) Flush();
      return *std::move(value);
    }
    PutLineEnd();
    Put("Redo from start");
    PutLineEnd();
  }
}

std::string Console::ReadTerminalLine() {
  Flush();
  const RawInput raw(device_);
  std::string line;
  for (;;) {
    const int next = NextInputByte();
    if (next < 0) {
      // The terminal hung up: nothing more will come.
      if (line.empty()) throw base::RunError(base::error::kInputPastEndOfFile);
      PutLineEnd();
      return line;
    }
    const auto byte = static_cast<unsigned char>(next);
    if (byte == kCarriageReturn || byte == kLineFeed) {
      PutLineEnd();
      return line;
    }
    if (byte == kCtrlC) {
      if (column_ != 0) PutLineEnd();
      Put("*Break*");
      PutLineEnd();
      throw BreakRequested{};
    }
    if (byte == kBackspace || byte == kDelete) {
      if (!line.empty()) {
        line.pop_back();
        EraseLastEcho();
      }
    } else if (byte == kEscape) {
      SkipEscapeSequence();
    } else if (byte >= 32) {
      if (line.size() < kMaxLineLength) {
        line.push_back(static_cast<char>(byte));
        PutByte(byte);  // the echo: glyph and column as any other output
      } else {
        PutControl("\a");
      }
    }
    // Other control bytes are ignored.
  }
}

// Erases the last echoed character. Within a line that is "\b \b". The 80th character of a
// row is the device's to erase on a terminal: after it the cursor waits at the end of the row
// for the lazy wrap, a state in which terminals and consoles take a backspace differently. At
// column 0 the character is the last of the line above (the echo after it wrapped lazily): on a
// terminal the cursor goes up to column 80, blanks it and stays there, so C is 79. Redirected
// output has no such move: there C stays 0 and the character stays in the transcript. A
// terminal narrower than 80 columns wraps on its own and is not followed.
void Console::EraseLastEcho() {
  using EraseRow = ConsoleDevice::EraseRow;
  if (column_ == kConsoleWidth && terminalOutput_) {
    RunControl(
        [](ConsoleDevice& device) { device.EraseCharacter(kConsoleWidth, EraseRow::cursor); });
    --column_;
  } else if (column_ > 0) {
    PutControl("\b \b");
    --column_;
  } else if (terminalOutput_) {
    RunControl(
        [](ConsoleDevice& device) { device.EraseCharacter(kConsoleWidth, EraseRow::above); });
    column_ = kConsoleWidth - 1;
  }
}

// After an Escape byte: the rest of the sequence that a cursor or function key sends, ESC '[' or
// ESC 'O', then parameter bytes (0x20 to 0x3F) up to a final byte (0x40 to 0x7E). The Linux
// console sends ESC '[' '[' and a letter for some function keys. An Escape followed by anything
// else was the Escape key itself; what follows it is read as typed.
void Console::SkipEscapeSequence() {
  if (!InputWithin(kEscapeSequenceMilliseconds)) return;
  const char introducer = inputBuffer_[inputPosition_];
  if (introducer != '[' && introducer != 'O') return;
  ++inputPosition_;
  bool first = true;
  while (InputWithin(kEscapeSequenceMilliseconds)) {
    const auto byte = static_cast<unsigned char>(inputBuffer_[inputPosition_]);
    const bool linuxFunctionKey = first && introducer == '[' && byte == '[';
    first = false;
    if (linuxFunctionKey || (byte >= 0x20 && byte <= 0x3F)) {
      ++inputPosition_;
      continue;
    }
    if (byte >= 0x40 && byte <= 0x7E) ++inputPosition_;
    return;
  }
}

std::string Console::ReadRedirectedLine() {
  if (!FillInput()) throw base::RunError(base::error::kInputPastEndOfFile);
  std::string line;
  const auto add = [&line](char c) {
    if (line.size() < kMaxLineLength) line.push_back(c);
  };
  // A CR is held back until the next byte shows that it does not end the line.
  bool carriageReturnHeld = false;
  for (;;) {
    const int next = NextInputByte();
    if (next < 0 || next == kLineFeed) break;
    if (carriageReturnHeld) add(static_cast<char>(kCarriageReturn));
    carriageReturnHeld = next == kCarriageReturn;
    if (!carriageReturnHeld) add(static_cast<char>(next));
  }
  PutLineEnd();
  return line;
}

// Makes at least one byte of input available; false at the end of input.
bool Console::FillInput() {
  if (inputPosition_ < inputBuffer_.size()) return true;
  if (inputEnded_) return false;
  Flush();
  std::string block(kInputBlockSize, '\0');
  block.resize(device_.Read(block.data(), block.size()));
  inputBuffer_ = std::move(block);
  inputPosition_ = 0;
  if (inputBuffer_.empty()) inputEnded_ = true;
  return !inputEnded_;
}

// The next input byte (0 to 255), or -1 at the end of input.
int Console::NextInputByte() {
  if (!FillInput()) return -1;
  return static_cast<unsigned char>(inputBuffer_[inputPosition_++]);
}

// True when an input byte is there, or arrives within the time.
bool Console::InputWithin(int milliseconds) {
  if (inputPosition_ < inputBuffer_.size()) return true;
  if (inputEnded_) return false;
  Flush();
  return device_.WaitForInput(milliseconds) && FillInput();
}

void Console::WriteErrorLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  device_.WriteStandardError(line);
}

void Console::WaitForKey() {
  Flush();
  // Raw from before the pause: a key pressed during it is not echoed by the terminal, and the
  // discard then throws it away, so only a key pressed after the pause ends the wait.
  const RawInput raw(device_);
  device_.Sleep(kKeyPauseMilliseconds);
  device_.DiscardTypeAhead();
  inputBuffer_.clear();
  inputPosition_ = 0;
  char key = 0;
  device_.Read(&key, 1);
}

std::string CommandLineText(std::string_view joinedArguments) {
  const std::size_t start = joinedArguments.find_first_not_of(' ');
  std::string text;
  if (start != std::string_view::npos) text = joinedArguments.substr(start);
  if (text.size() > base::kMaxTextLength) base::Raise(base::error::kIllegalFunctionCall);
  return base::AsciiUpperCase(text);
}

}  // namespace farwatcher::io
