// The floor of a listing run: the file work that every run on the largest game must do, and
// nothing else. bench/run measures it beside the program as a second baseline.
//
//     farwatcher-floor SCREEN-BYTES REPORT-NAME REPORT-BYTES DATABASE-NAME DATABASE-BYTES
//                      INPUT...
//
// Reads each INPUT whole (the six game files and player.dat), reads the turn's line from
// standard input, writes SCREEN-BYTES bytes to standard output and each output's bytes to a
// new file beside it that is then renamed over it, as the program puts its outputs in place.
// Exit status 0, or 1 with a line on standard error when a step fails.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

void ReadWhole(int descriptor, const std::string& what) {
  static char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got < 0) Fail(what);
    if (got < static_cast<ssize_t>(sizeof buffer)) return;
  }
}

void WriteAll(int descriptor, const std::vector<char>& bytes, const std::string& what) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (put <= 0) Fail(what);
    done += static_cast<std::size_t>(put);
  }
}

void ReplaceWith(const std::string& name, std::size_t size) {
  const std::string newName = "." + name + ".floor.tmp";
  const int descriptor = open(newName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor < 0) Fail(newName);
  WriteAll(descriptor, std::vector<char>(size, 'x'), newName);
  if (close(descriptor) != 0) Fail(newName);
  if (rename(newName.c_str(), name.c_str()) != 0) Fail(name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fputs(
        "usage: farwatcher-floor SCREEN-BYTES REPORT-NAME REPORT-BYTES DATABASE-NAME "
        "DATABASE-BYTES INPUT...\n",
        stderr);
    return 2;
  }
  for (int i = 6; i < argc; ++i) {
    const int descriptor = open(argv[i], O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) Fail(argv[i]);
    ReadWhole(descriptor, argv[i]);
    close(descriptor);
  }
  ReadWhole(0, "standard input");
  WriteAll(1, std::vector<char>(std::strtoul(argv[1], nullptr, 10), 'x'), "standard output");
  ReplaceWith(argv[2], std::strtoul(argv[3], nullptr, 10));
  ReplaceWith(argv[4], std::strtoul(argv[5], nullptr, 10));
  return 0;
}
