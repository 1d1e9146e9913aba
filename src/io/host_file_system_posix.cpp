// The file system of a POSIX host, with the habits of the DOS file systems that the game's
// files come from: `\` separates directories as `/` does, letter case of A-Z is ignored when a
// name is looked up, and a file with no write permission bit is read-only even for root.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/run_error.h"
#include "io/host_file_system.h"
#include "io/transfer_failure.h"

namespace farwatcher::io {

namespace {

using Operation = HostOperation;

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

// The host path of a program's name. Each part is taken as written when such an entry exists,
// otherwise as the entry that matches it ignoring case, otherwise as written (a file about to be
// created, or a missing one that the open then reports). A separator at the end stays, so that
// a file named with one is refused as the host refuses it.
std::string HostPath(std::string_view name) {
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
    std::string exact = Join(path, part);
    struct stat status {};
    if (missing || lstat(exact.c_str(), &status) == 0 || errno != ENOENT) {
      path = std::move(exact);
      continue;
    }
    if (const std::optional<std::string> found = FindIgnoringCase(path, part)) {
      path = Join(path, *found);
    } else {
      path = std::move(exact);
      missing = true;
    }
  }
  if (!name.empty() && IsSeparator(name.back()) && !path.empty() && path.back() != '/') {
    path.push_back('/');
  }
  return path;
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

// The program's number for a failed open, stat or removal of `path`.
std::int16_t FailureNumber(int errorCode, const std::string& path, Operation operation) {
  switch (errorCode) {
    case ENAMETOOLONG:
      return base::error::kBadFileName;
    case ENOENT:
      if (operation == Operation::kRemove || ParentDirectoryExists(path)) {
        return base::error::kFileNotFound;
      }
      return base::error::kPathNotFound;
    case ENOTDIR:
      return operation == Operation::kRemove ? base::error::kFileNotFound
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

[[noreturn]] void RaiseTransferFailure(int errorCode) {
  base::Raise(TransferFailureNumber(static_cast<HostErrorCode>(errorCode)));
}

bool IsReadOnly(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & 0222) == 0;
}

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

bool IsAmong(const struct stat& status, std::span<const FileIdentity> files) {
  return std::find(files.begin(), files.end(), IdentityOf(status)) != files.end();
}

class PosixFile final : public HostFile {
 public:
  PosixFile(int descriptor, const struct stat& status)
      : descriptor_(descriptor),
        identity_(IdentityOf(status)),
        size_(S_ISREG(status.st_mode) ? static_cast<std::int64_t>(status.st_size) : 0) {}

  ~PosixFile() override {
    if (descriptor_ >= 0) close(descriptor_);
  }

  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  FileIdentity Identity() const override { return identity_; }
  std::int64_t Size() const override { return size_; }

  std::size_t Read(std::span<char> buffer) override {
    for (;;) {
      const ssize_t got = read(descriptor_, buffer.data(), buffer.size());
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) RaiseTransferFailure(errno);
    }
  }

  std::size_t ReadAt(std::int64_t offset, std::span<char> buffer) override {
    for (;;) {
      const ssize_t got =
          pread(descriptor_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) RaiseTransferFailure(errno);
    }
  }

  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t put = write(descriptor_, bytes.data(), bytes.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        RaiseTransferFailure(errno);
      }
      // A write that takes nothing would never end.
      if (put == 0) base::Raise(base::error::kDeviceIoError);
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  }

  void Close() override {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    // On Linux the descriptor is released also when close is interrupted; retrying could close
    // a descriptor opened meanwhile.
    if (close(descriptor) != 0 && errno != EINTR) RaiseTransferFailure(errno);
  }

 private:
  int descriptor_;
  FileIdentity identity_;
  std::int64_t size_;
};

int OpenRetrying(const std::string& path, int flags) {
  for (;;) {
    const int descriptor = open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
}

// The open descriptor as a file; a directory is refused.
std::unique_ptr<HostFile> Adopt(int descriptor, const std::string& path, Operation operation) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    const int errorCode = errno;
    close(descriptor);
    base::Raise(FailureNumber(errorCode, path, operation));
  }
  if (S_ISDIR(status.st_mode)) {
    close(descriptor);
    base::Raise(base::error::kPathFileAccessError);
  }
  return std::make_unique<PosixFile>(descriptor, status);
}

// POSIX has no drives: a name that starts with one cannot be reached.
void RefuseDrive(std::string_view name) {
  if (name.size() >= 2 && base::IsAsciiLetter(name[0]) && name[1] == ':')
    base::Raise(base::error::kDeviceUnavailable);
}

class PosixFileSystem final : public HostFileSystem {
 public:
  // Past the size limit of the process a write fails with EFBIG (61, as a full disk) instead of
  // the signal ending the process with the outputs cut.
  PosixFileSystem() { std::signal(SIGXFSZ, SIG_IGN); }

  std::unique_ptr<HostFile> OpenForReading(std::string_view name, Operation operation) override {
    RefuseDrive(name);
    const std::string path = HostPath(name);
    // A directory opens for reading on Linux; Adopt refuses it. Without O_NONBLOCK the open of
    // a FIFO in place of a file would wait for a writer, possibly for ever; with it the open
    // returns at once, and with no writer the reading finds the end of the file. The reads
    // themselves block as usual.
    const int descriptor = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
    if (descriptor < 0) base::Raise(FailureNumber(errno, path, operation));
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags != -1) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    return Adopt(descriptor, path, operation);
  }

  std::unique_ptr<HostFile> CreateOrEmpty(std::string_view name,
                                          std::span<const FileIdentity> openFiles) override {
    RefuseDrive(name);
    const std::string path = HostPath(name);
    // What exists is examined before it is emptied. A path that fails for another reason than
    // a missing file fails here: the open would name a trailing separator as a directory.
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode) || IsReadOnly(status))
        base::Raise(base::error::kPathFileAccessError);
      if (IsAmong(status, openFiles)) base::Raise(base::error::kFileAlreadyOpen);
    } else if (errno != ENOENT) {
      base::Raise(FailureNumber(errno, path, Operation::kTextOutput));
    }
    const int descriptor = OpenRetrying(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (descriptor < 0) base::Raise(FailureNumber(errno, path, Operation::kTextOutput));
    return Adopt(descriptor, path, Operation::kTextOutput);
  }

  void Remove(std::string_view name, std::span<const FileIdentity> openFiles) override {
    RefuseDrive(name);
    const std::string path = HostPath(name);
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
      base::Raise(FailureNumber(errno, path, Operation::kRemove));
    if (IsReadOnly(status)) base::Raise(base::error::kPathFileAccessError);
    if (IsAmong(status, openFiles)) base::Raise(base::error::kFileAlreadyOpen);
    if (S_ISDIR(status.st_mode)) base::Raise(base::error::kPathFileAccessError);
    if (unlink(path.c_str()) != 0) base::Raise(FailureNumber(errno, path, Operation::kRemove));
  }
};

}  // namespace

std::unique_ptr<HostFileSystem> MakeHostFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace farwatcher::io
