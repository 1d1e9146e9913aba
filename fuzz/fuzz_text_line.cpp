// ReadTextLine over an arbitrary file. The lines are checked against a model of the rules on the
// whole file at once: a line ends at a CR (an LF right after it belongs to the line end), at the
// end of the file or at a byte 26, after which nothing is read; zero bytes are dropped but still
// stand between their neighbours; an LF that does not follow a CR is a byte of the line, and so
// is a CR right after such an LF. Reading past the last line raises 62 and nothing else.
//
// The file layer reads in blocks of 64 KiB. When the low four bits of the first byte are all
// set, the file starts with enough filler that the rest of the input straddles the first block
// boundary, so a line end split between two blocks is tried too. (Only then: a file of that size
// costs a hundred times the run of a small one.)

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

std::vector<std::string> ModelLines(std::string_view file) {
  file = file.substr(0, file.find(kEndOfFile));
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < file.size()) {
    std::string line;
    bool afterLoneLineFeed = false;
    while (i < file.size()) {
      const char c = file[i++];
      if (c == kCarriageReturn && !afterLoneLineFeed) {
        if (i < file.size() && file[i] == kLineFeed) ++i;
        break;
      }
      if (c != 0) line.push_back(c);
      const bool followsCarriageReturn = i >= 2 && file[i - 2] == kCarriageReturn;
      afterLoneLineFeed = c == kLineFeed && !followsCarriageReturn;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string file;
  if ((data[0] & 0x0F) == 0x0F) {
    const std::size_t before = 1 + (data[0] >> 4);
    file.assign(kFileBlock - before, 'x');
  }
  file.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  fakes::MemoryFileSystem host;
  host.AddFile("lines.txt", file);
  io::Files files(host);
  std::vector<std::string> lines;
  try {
    files.OpenTextInput(1, "lines.txt");
  } catch (const base::RunError& failure) {
    Require(false, failure.what());
  }
  for (;;) {
    try {
      lines.push_back(files.ReadTextLine(1));
    } catch (const base::RunError& failure) {
      Require(failure.errorNumber == base::error::kInputPastEndOfFile,
              "ReadTextLine raised other than 62");
      break;
    }
    Require(lines.size() <= file.size(), "more lines than bytes");
  }
  Require(lines == ModelLines(file), "lines differ from the rules");
  return 0;
}
