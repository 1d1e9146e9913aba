// The value rules of ReadConsoleLine over arbitrary typing. The first input byte says whether
// standard input (bit 0) and standard output (bit 1) are terminals; the rest is what arrives on
// standard input. Lines are read until the input runs out, which must end in RunError 62 (or
// the break, at a terminal) and nothing else.
//
// Redirected input is checked against a model of the rules: a line is the bytes up to an LF or
// the end of the input, without a CR right at its end, cut to 255 characters; its value starts
// after leading spaces and tabs; a double quote there quotes the value up to the next double
// quote (or the end), after which only spaces and tabs may stand; otherwise the value is the
// line without trailing spaces, and a comma in it makes the line invalid. An invalid line gets
// "Redo from start" and is read again. Terminal input is checked for what a typed line can
// hold: printable bytes only, at most 255 of them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "fakes/fake_console_device.h"
#include "io/console.h"
#include "support/fuzz_support.h"

namespace {

using namespace farwatcher;
using fuzz::Require;

constexpr std::size_t kMaxLine = 255;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::optional<std::string> ModelValue(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  const std::string_view rest = line.substr(start);
  if (!rest.empty() && rest.front() == '"') {
    const std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return std::string(rest.substr(1));
    for (const char c : rest.substr(close + 1)) {
      if (!IsBlank(c)) return std::nullopt;
    }
    return std::string(rest.substr(1, close - 1));
  }
  if (rest.find(',') != std::string_view::npos) return std::nullopt;
  const std::size_t end = rest.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : rest.substr(0, end + 1));
}

struct ModelRun {
  std::vector<std::string> values;
  std::string output;
};

ModelRun ModelRedirected(std::string_view input) {
  ModelRun run;
  while (!input.empty()) {
    const std::size_t lineFeed = input.find('\n');
    std::string_view line = input.substr(0, lineFeed);
    input.remove_prefix(lineFeed == std::string_view::npos ? input.size() : lineFeed + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = line.substr(0, kMaxLine);
    run.output += "\n";
    if (std::optional<std::string> value = ModelValue(line)) {
      run.values.push_back(*value);
    } else {
      run.output += "\nRedo from start\n";
    }
  }
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool terminalInput = (data[0] & 1) != 0;
  const bool terminalOutput = (data[0] & 2) != 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  fakes::FakeConsoleDevice device(std::string(input), terminalInput, terminalOutput);
  device.recordCalls = false;
  if (terminalInput) device.readChunk = 1;  // a terminal hands over one key at a time
  std::vector<std::string> values;
  {
    io::Console console(device);
    for (;;) {
      try {
        values.push_back(console.ReadConsoleLine());
      } catch (const base::RunError& failure) {
        Require(failure.errorNumber == base::error::kInputPastEndOfFile,
                "ReadConsoleLine raised other than 62");
        break;
      } catch (const io::BreakRequested&) {
        Require(terminalInput, "a break from redirected input");
        break;
      }
      Require(console.Column() >= 0 && console.Column() <= io::Console::kConsoleWidth,
              "column outside the line");
      // Every line takes at least one byte, so the reading ends.
      Require(values.size() <= input.size(), "more lines than bytes");
    }
  }

  if (terminalInput) {
    for (const std::string& value : values) {
      Require(value.size() <= kMaxLine, "typed line longer than 255");
      for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        Require(byte >= 32 && byte != 127, "control byte in a typed line");
      }
    }
    return 0;
  }
  Require(device.Consumed() == input.size(), "input left unread");
  const ModelRun model = ModelRedirected(input);
  Require(values == model.values, "line values differ from the rules");
  Require(device.output == model.output, "console output differs from the rules");
  return 0;
}
