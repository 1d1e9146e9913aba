#include "io/host_path_posix.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "base/ascii.h"
#include "base/run_error.h"

namespace farwatcher::io::posix {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string Join(const std::string& directory, std::string_view part) {
  if (directory.empty()) return std::string(part);
  std::string path = directory;
  if (path.back() != '/') path.push_back('/');
  path.append(part);
  return path;
}

// The entry of `directory` that matches `part` ignoring the case of A-Z, the first in byte
// order when several do.
std::optional<std::string> FindIgnoringCase(const std::string& directory, std::string_view part) {
  DIR* stream = opendir(directory.empty() ? "." : directory.c_str());
  if (stream == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(stream)) {
    const std::string_view entryName(entry->d_name);
    if (base::EqualIgnoringAsciiCase(entryName, part) && (!best.has_value() || entryName < *best)) {
      best = std::string(entryName);
    }
  }
  closedir(stream);
  return best;
}

// The directory that holds the last part of a host path exists.
bool ParentDirectoryExists(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  std::string parent;
  if (slash == std::string::npos) {
    parent = ".";
  } else if (slash == 0) {
    parent = "/";
  } else {
    parent = path.substr(0, slash);
  }
  struct stat status {};
  return stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string HostPath(std::string_view name) {
  LastPart lastPart;
  return HostPath(name, lastPart);
}

std::string HostPath(std::string_view name, LastPart& lastPart) {
  lastPart = {};
  std::string path;
  if (!name.empty() && IsSeparator(name.front())) path = "/";
  bool missing = false;
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string_view part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    lastPart = {};
    std::string exact = Join(path, part);
    if (missing) {
      lastPart.kind = LastPart::Kind::kMissing;
      path = std::move(exact);
      continue;
    }
    if (lstat(exact.c_str(), &lastPart.entry) == 0) {
      lastPart.kind = LastPart::Kind::kFound;
      path = std::move(exact);
      continue;
    }
    if (errno != ENOENT) {
      path = std::move(exact);
      continue;
    }
    if (const std::optional<std::string> found = FindIgnoringCase(path, part)) {
      path = Join(path, *found);
    } else {
      lastPart.kind = LastPart::Kind::kMissing;
      path = std::move(exact);
      missing = true;
    }
  }
  if (!name.empty() && IsSeparator(name.back()) && !path.empty() && path.back() != '/') {
    path.push_back('/');
    lastPart = {};
  }
  return path;
}

std::string AsWritten(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

void RefuseDrive(std::string_view name) {
  if (name.size() >= 2 && base::IsAsciiLetter(name[0]) && name[1] == ':') {
    base::Raise(base::error::kDeviceUnavailable);
  }
}

std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ThroughLinks(std::string path) {
  constexpr int kMostLinks = 40;  // as the kernel's own limit: more raise ELOOP at the stat
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    std::string link(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    // A link that changed while it was read is left to the rename.
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) break;
    link.resize(static_cast<std::size_t>(length));
    path = link.front() == '/' ? link : DirectoryPart(path) + link;
  }
  return path;
}

std::int16_t FailureNumber(int errorCode, const std::string& path, HostOperation operation) {
  switch (errorCode) {
    case ENAMETOOLONG:
      return base::error::kBadFileName;
    case ENOENT:
      if (operation == HostOperation::kRemove || ParentDirectoryExists(path)) {
        return base::error::kFileNotFound;
      }
      return base::error::kPathNotFound;
    case ENOTDIR:
    case ELOOP:
      // The path cannot be followed to its end: a part of it is no directory, or its symbolic
      // links lead round in a loop. Either way the user mends the path, whatever the operation.
      return operation == HostOperation::kRemove ? base::error::kFileNotFound
                                                 : base::error::kPathNotFound;
    case EISDIR:
      return base::error::kPathFileAccessError;
    case EACCES:
    case EPERM:
    case EROFS:
      return base::error::kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return base::error::kTooManyFiles;
    default:
      // No room for a new file (ENOSPC, EDQUOT) among them: an output that cannot be made, 67.
      break;
  }
  return OtherFailureNumber(operation);
}

}  // namespace farwatcher::io::posix
