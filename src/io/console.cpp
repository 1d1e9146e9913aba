#include "io/console.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/ascii.h"
#include "base/byte_scan.h"
#include "base/code_page_437.h"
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

// The bell and the two line ends are the only bytes that do not take one column.
bool HoldsBellOrLineEnd(std::string_view bytes) {
  return base::AnyByte(
      bytes,
      [](std::uint64_t word) {
        return base::WordHoldsByte(word, kBell) || base::WordHoldsByte(word, kLineFeed) ||
               base::WordHoldsByte(word, kCarriageReturn);
      },
      [](unsigned char byte) {
        return byte == kBell || byte == kLineFeed || byte == kCarriageReturn;
      });
}

// Bytes 32 to 126 are their own glyphs in code page 437, and one byte each in UTF-8.
bool IsOwnGlyph(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 32 && byte <= 126;
}

// The glyphs of bytes that each take one column, in UTF-8: the runs of bytes that are their own
// glyphs at once, each other byte through the table. (The bell and the two line ends get here
// only from a game text on a terminal.)
void AppendGlyphs(std::string& out, std::string_view bytes) {
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = start;
    while (end < bytes.size() && IsOwnGlyph(bytes[end])) ++end;
    out.append(bytes, start, end - start);
    if (end < bytes.size())
      base::AppendUtf8(out, base::CodePage437Glyph(static_cast<unsigned char>(bytes[end++])));
    start = end;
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
  // An empty text would write nothing: the fit rule never acts for it, as no line lacks room
  // for no bytes. (The empty line between two entries of a listing is one of these.)
  if (!text.empty()) WriteItem(text);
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

void Console::WriteItemLine(std::string_view indent, const ItemLine& line) {
  const std::string_view text = line.Text();
  const auto room = static_cast<std::size_t>(kConsoleWidth - column_);
  // When every item ends within the current line, no item of fewer than 256 bytes makes the fit
  // rule act, and no longer one fits in a line. When every byte is printable ASCII besides, no
  // byte is a bell or a line end and each is its own glyph: the bytes go out as they are, at
  // once. (A line of other bytes goes item by item, with the same result.)
  static_assert(kConsoleWidth < kLongItemLength);
  std::array<char, kConsoleWidth + 1> whole;
  if (indent.size() + text.size() <= std::min(room, whole.size() - 1)) {
    // Such a line is formed first with its indent and its line end, at most a screen's width
    // and one byte: then one test of the formed bytes (the indent alone is too short for the
    // vector test) and one append, rather than two tests and three appends.
    char* out = whole.data();
    for (const char c : indent) *out++ = c;  // a few bytes: cheaper than a call of memcpy
    std::memcpy(out, text.data(), text.size());
    out += text.size();
    const std::string_view formed(whole.data(), static_cast<std::size_t>(out - whole.data()));
    if (base::IsPrintableAscii(formed)) {
      *out = '\n';
      if (!broken_) buffer_.append(formed.data(), formed.size() + 1);
      column_ = 0;
      FlushIfFull();
      return;
    }
  }
  if (!terminalOutput_) {
    Output::WriteItemLine(indent, line);
    return;
  }
  // The calls of Output::WriteItemLine, every byte of the items one column and its glyph.
  WriteGlyphItem(indent);
  const std::size_t count = line.ItemCount();
  for (std::size_t i = 0; i < count; ++i) WriteGlyphItem(line.Item(i));
  PutLineEnd();
  FlushIfFull();
}

void Console::WriteGlyphItem(std::string_view text) {
  const std::size_t length = text.size();
  const auto room = static_cast<std::size_t>(kConsoleWidth - column_);
  if (column_ > 0 && (length >= kLongItemLength || room < length)) PutLineEnd();
  PutColumns(text);
  FlushIfFull();
}

void Console::WriteText(std::string_view text) {
  const std::size_t lastLineEnd = text.rfind('\n');
  const std::size_t lastLine =
      lastLineEnd == std::string_view::npos ? column_ + text.size() : text.size() - lastLineEnd - 1;
  column_ = static_cast<int>(std::min<std::size_t>(lastLine, kConsoleWidth));
  if (broken_) return;
  if (text.size() < (terminalOutput_ ? kFlushSize : kRedirectedFlushSize)) {
    buffer_.append(text);
    FlushIfFull();
    return;
  }
  // A text as large as the buffer goes out as it is, after what the buffer holds.
  Flush();
  try {
    device_.Write(text);
  } catch (const base::RunError&) {
    broken_ = true;
    throw;
  }
}

// The bytes between bells and line ends go out in runs, which PutColumns writes at once; each
// bell and line end on its own.
void Console::Put(std::string_view text) {
  if (!HoldsBellOrLineEnd(text)) {
    PutColumns(text);
    return;
  }
  const auto takesColumn = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte != kBell && byte != kLineFeed && byte != kCarriageReturn;
  };
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && takesColumn(text[end])) ++end;
    PutColumns(text.substr(start, end - start));
    if (end < text.size()) PutByte(static_cast<unsigned char>(text[end++]));
    start = end;
  }
}

void Console::PutColumns(std::string_view bytes) {
  while (!bytes.empty()) {
    if (column_ == kConsoleWidth) PutLineEnd();  // the lazy wrap
    const std::string_view piece =
        bytes.substr(0, static_cast<std::size_t>(kConsoleWidth - column_));
    if (!broken_) {
      if (terminalOutput_) {
        AppendGlyphs(buffer_, piece);
      } else {
        buffer_.append(piece);
      }
    }
    column_ += static_cast<int>(piece.size());
    bytes.remove_prefix(piece.size());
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
  const char c = static_cast<char>(byte);
  PutColumns(std::string_view(&c, 1));
}

void Console::PutLineEnd() {
  if (!broken_) buffer_.push_back('\n');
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
        [](ConsoleDevice& device) { device.EraseCharacter(kConsoleWidth, EraseRow::kCursor); });
    --column_;
  } else if (column_ > 0) {
    PutControl("\b \b");
    --column_;
  } else if (terminalOutput_) {
    RunControl(
        [](ConsoleDevice& device) { device.EraseCharacter(kConsoleWidth, EraseRow::kAbove); });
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
  // What the screen holds so far goes first, so that on a terminal, or where both streams go to
  // one file, the note stands where it happened. Should that fail, the note is still written,
  // and the failure raised after it.
  std::string line(text);
  line += '\n';
  try {
    Flush();
  } catch (const base::RunError&) {
    device_.WriteStandardError(line);
    throw;
  }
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

}  // namespace farwatcher::io
