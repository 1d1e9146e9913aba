// ReadTextLine over an arbitrary file. The lines are checked against a model of the rules on the
// whole file at once: a line ends at a CR (an LF right after it belongs to the line end), at the
// end of the file or at a byte 26, after which nothing is read; zero bytes are dropped but still
// stand between their neighbours; an LF that does not follow a CR is a byte of the line, and so
// is a CR right after such an LF. A line of more than 32767 bytes (zero bytes included) raises 5
// at its 32768th byte. Reading past the last line raises 62 and nothing else.
//
// The file layer reads in blocks of 64 KiB. When the low four bits of the first byte are all
// set, the file starts with enough filler that the rest of the input straddles the first block
// boundary, so a line end split between two blocks is tried too. (Only then: a file of that size
// costs a hundred times the run of a small one.) The filler is lines of 1022 bytes, each ended
// by CR LF, so that it does not make a line too long by itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "fakes/memory_file_system.h"
#include "io/files.h"
#include "support/fuzz_support.h"

namespace {

using namespace farwatcher;
using fuzz::Require;

constexpr std::size_t kFileBlock = 64 * 1024;
constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kEndOfFile = 26;
constexpr std::size_t kLongestLine = 32767;

// The lines that read whole, and whether the next one is too long.
struct Model {
  std::vector<std::string> lines;
  bool tooLong = false;
};

Model ModelLines(std::string_view file) {
  file = file.substr(0, file.find(kEndOfFile));
  Model model;
  std::size_t i = 0;
  while (i < file.size()) {
    std::string line;
    std::size_t taken = 0;
    bool afterLoneLineFeed = false;
    while (i < file.size()) {
      const char c = file[i++];
      if (c == kCarriageReturn && !afterLoneLineFeed) {
        if (i < file.size() && file[i] == kLineFeed) ++i;
        break;
      }
      if (++taken > kLongestLine) {
        model.tooLong = true;
        return model;
      }
      if (c != 0) line.push_back(c);
      const bool followsCarriageReturn = i >= 2 && file[i - 2] == kCarriageReturn;
      afterLoneLineFeed = c == kLineFeed && !followsCarriageReturn;
    }
    model.lines.push_back(std::move(line));
  }
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string file;
  if ((data[0] & 0x0F) == 0x0F) {
    const std::size_t before = 1 + (data[0] >> 4);
    while (file.size() < kFileBlock - before) file += std::string(1022, 'x') + "\r\n";
    file.resize(kFileBlock - before);
  }
  file.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  fakes::MemoryFileSystem host;
  host.AddFile("lines.txt", file);
  io::Files files(host);
  std::vector<std::string> lines;
  bool tooLong = false;
  try {
    files.OpenTextInput(1, "lines.txt");
  } catch (const base::RunError& failure) {
    Require(false, failure.what());
  }
  for (;;) {
    try {
      lines.push_back(files.ReadTextLine(1));
    } catch (const base::RunError& failure) {
      tooLong = failure.errorNumber == base::error::kIllegalFunctionCall;
      Require(tooLong || failure.errorNumber == base::error::kInputPastEndOfFile,
              "ReadTextLine raised other than 5 or 62");
      break;
    }
    Require(lines.size() <= file.size(), "more lines than bytes");
  }
  const Model model = ModelLines(file);
  Require(lines == model.lines, "lines differ from the rules");
  Require(tooLong == model.tooLong, "a line too long not raised as 5, or raised when not");
  return 0;
}
