#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "io/current_directory.h"

namespace farwatcher::io {

std::optional<std::string> ChangeCurrentDirectory(const std::string& directory) {
  if (::chdir(directory.c_str()) == 0) return std::nullopt;
  return std::string(std::strerror(errno));
}

std::string CurrentDirectoryName() {
  // Grows until the name fits: a path has no fixed limit on every POSIX host.
  std::vector<char> name(4096);
  for (;;) {
    if (::getcwd(name.data(), name.size()) != nullptr) return std::string(name.data());
    if (errno != ERANGE) return {};
    name.resize(name.size() * 2);
  }
}

}  // namespace farwatcher::io
