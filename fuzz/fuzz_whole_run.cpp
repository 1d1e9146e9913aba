// A whole run on arbitrary game files: the input is split into the six game files
// (support/fuzz_support.h) in memory, player.dat holds 7, and turn 42 is typed on
// a redirected console. Every file is there and readable, so whatever the files hold the run
// must list and end with exit status 0: the text report ending in its form feed, the database
// file empty or ending in a line end. Any other end (a crash, a sanitizer report, a report of
// the program, another exit status) is a finding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/run.h"
#include "fakes/fake_console_device.h"
#include "fakes/memory_file_system.h"
#include "io/console.h"
#include "io/files.h"
#include "support/fuzz_support.h"

namespace {

using namespace farwatcher;
using fuzz::Require;

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fakes::MemoryFileSystem host;
  host.AddFile("player.dat", "7\r\n");
  fuzz::AddGameFiles(host, data, size);

  fakes::FakeConsoleDevice device("42\n");
  device.recordCalls = false;
  int status = -1;
  {
    io::Console console(device);
    io::Files files(host);
    status = driver::RunProgram({}, console, files);
  }
  Require(status == 0 || status == 1, "exit status other than 0 and 1");
  Require(status == 0, "a run on readable game files ended in a report");
  // After the last entry's empty line (or the turn entry's line end), one more empty line.
  Require(EndsWith(device.output, "\n\n"), "screen listing without its closing empty line");
  const std::string report = host.Contents("sight042.txt").value_or("");
  Require(EndsWith(report, "\f"), "text report without its form feed");
  const std::string database = host.Contents("sight042.db").value_or("");
  Require(database.empty() || EndsWith(database, "\r\n"), "database file with a cut row");
  return 0;
}
