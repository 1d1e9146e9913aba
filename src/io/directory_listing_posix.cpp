/*
 * Lists a directory with one pass of readdir over a stream that is closed by its owner object,
 * also when an error is raised midway. Each entry other than "." and ".." is stored with its kind,
 * taken from the entry or from a stat. A failed open or read raises the run error that its errno
 * maps to.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "base/run_error.h"
#include "io/directory_listing.h"

namespace farwatcher::io {

namespace {

using Kind = DirectoryEntry::Kind;

Kind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return Kind::kRegularFile;
  if (S_ISDIR(mode)) return Kind::kDirectory;
  return Kind::kOther;
}

// The kind from the entry itself where the file system records it; a symbolic link, or an
// entry whose kind is not recorded, costs one stat that follows the links.
Kind KindOf(DIR* stream, const dirent& entry) {
  switch (entry.d_type) {
    case DT_REG:
      return Kind::kRegularFile;
    case DT_DIR:
      return Kind::kDirectory;
    case DT_LNK:
    case DT_UNKNOWN:
      break;
    default:
      return Kind::kOther;
  }
  struct stat status {};
  // The name is resolved against the open stream, not the current directory. A link whose target
  // is gone fails here and is still listed, as kOther.
  if (fstatat(dirfd(stream), entry.d_name, &status, 0) != 0) return Kind::kOther;
  return KindOfMode(status.st_mode);
}

std::int16_t ListingFailureNumber(int errorCode) {
  switch (errorCode) {
    case EACCES:
    case EPERM:
      return base::error::kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return base::error::kTooManyFiles;
    case ENAMETOOLONG:
      return base::error::kBadFileName;
    case ENOENT:
    case ENOTDIR:
      return base::error::kPathNotFound;
    default:
      return base::error::kDeviceIoError;
  }
}

// Closes the stream on every way out, a failed allocation included.
class DirectoryStream {
 public:
  explicit DirectoryStream(DIR* stream) : stream_(stream) {}
  ~DirectoryStream() { closedir(stream_); }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  DIR* Get() const { return stream_; }

 private:
  DIR* stream_;
};

}  // namespace

std::vector<DirectoryEntry> ListHostDirectory(const std::string& path) {
  DIR* const opened = opendir(path.empty() ? "." : path.c_str());
  if (opened == nullptr) base::Raise(ListingFailureNumber(errno));
  const DirectoryStream stream(opened);
  std::vector<DirectoryEntry> entries;
  for (;;) {
    // A null from readdir means either the end or a failure, and only errno tells them apart. It
    // is cleared on every pass because a failed fstatat in KindOf leaves it set, which would turn
    // a normal end into an error.
    errno = 0;
    const dirent* const entry = readdir(stream.Get());
    if (entry == nullptr) {
      if (errno != 0) base::Raise(ListingFailureNumber(errno));
      return entries;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    // The name is copied now, since the next readdir may overwrite the entry.
    entries.push_back({std::string(name), KindOf(stream.Get(), *entry)});
  }
}

}  // namespace farwatcher::io
