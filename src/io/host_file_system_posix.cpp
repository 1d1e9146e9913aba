// The file system of a POSIX host, with the habits of the DOS file systems that the game's
// files come from (host_path_posix.h): `\` separates directories as `/` does, letter case of
// A-Z is ignored when a name is looked up, and a file with no write permission bit is read-only
// even for root. An output replaces its target through a new file beside it
// (replacement_posix.h) or, where none can take its place, is held in memory and written into
// the target itself at the close.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/run_error.h"
#include "io/directory_listing.h"
#include "io/ending_signals_posix.h"
#include "io/host_file_system.h"
#include "io/host_path_posix.h"
#include "io/replacement_posix.h"
#include "io/transfer_failure.h"

namespace farwatcher::io {

namespace {

using Operation = HostOperation;
using posix::FailureNumber;
using posix::IdentityOf;

[[noreturn]] void RaiseTransferFailure(int errorCode) {
  base::Raise(TransferFailureNumber(static_cast<HostErrorCode>(errorCode)));
}

bool IsReadOnly(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & 0222) == 0;
}

bool IsAmong(const struct stat& status, std::span<const FileIdentity> files) {
  return std::find(files.begin(), files.end(), IdentityOf(status)) != files.end();
}

// Writes all of `bytes` at `offset` (a regular file) or at the file's own position (offset
// -1: a device, a FIFO); 0 or the errno of the failure.
int WriteAll(int descriptor, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t put = offset < 0 ? write(descriptor, bytes.data(), bytes.size())
                                   : pwrite(descriptor, bytes.data(), bytes.size(), offset);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing would never end.
    if (put == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(put));
    if (offset >= 0) offset += put;
  }
  return 0;
}

#ifdef FALLOC_FL_KEEP_SIZE
// The blocks for `size` bytes taken now, the file's size left alone: 0, or the errno of no room.
// A file system that cannot reserve them is written all the same.
int ReserveRoom(int descriptor, std::size_t size) {
  if (size > 0 && fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    return errno;
  }
  return 0;
}
#else
int ReserveRoom(int, std::size_t) { return 0; }  // the host reserves no room ahead
#endif

// Room for `size` bytes in the regular file, looked for before any of its bytes change: the
// size limit of the process, and (where the host can reserve it) the room on the disk. 0 or
// the errno of what lacks.
int FindRoom(int descriptor, std::size_t size) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      size > limit.rlim_cur) {
    return EFBIG;
  }
  return ReserveRoom(descriptor, size);
}

// Where an output goes at its close: the new file made for the target, put in its place.
// `heldTarget` stays open on the file being replaced until then: the output's identity is that
// file's device and inode, and a file that is still open keeps its inode number even after
// another process has renamed a file over it, so no file made meanwhile can take the number
// and be refused as already open (55).
struct Replacement {
  posix::NewFile newFile;
  std::string targetPath;
  int heldTarget = -1;
};

// An output written into its target itself: its bytes wait in memory until the close, so that
// a run that fails before then leaves the target as it was.
struct InPlace {
  bool regular = false;     // a regular file: overwritten from its start and cut to the bytes
  std::string createdPath;  // the target, where the open created it: removed when abandoned
  std::string held;
};

class PosixFile final : public HostFile {
 public:
  // A file opened for reading.
  PosixFile(int descriptor, const struct stat& status)
      : descriptor_(descriptor),
        identity_(IdentityOf(status)),
        size_(S_ISREG(status.st_mode) ? static_cast<std::int64_t>(status.st_size) : 0) {}

  // An output: it starts empty, whatever its target holds. A replacement's bytes go to its new
  // file, which the replacement owns.
  PosixFile(FileIdentity identity, Replacement replacement)
      : descriptor_(replacement.newFile.descriptor),
        identity_(identity),
        size_(0),
        replacement_(std::move(replacement)) {}
  PosixFile(int descriptor, FileIdentity identity, InPlace inPlace)
      : descriptor_(descriptor), identity_(identity), size_(0), inPlace_(std::move(inPlace)) {}

  ~PosixFile() override {
    Discard();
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
    if (inPlace_.has_value()) {
      inPlace_->held.append(bytes);
      return;
    }
    if (const int errorCode = WriteAll(descriptor_, bytes, -1)) RaiseTransferFailure(errorCode);
  }

  void Close() override {
    if (replacement_.has_value()) {
      descriptor_ = -1;  // the new file's: closed as it is put in place
      try {
        posix::PutInPlace(replacement_->newFile, replacement_->targetPath);
      } catch (const base::RunError&) {
        ReleaseTarget();
        replacement_.reset();
        throw;
      }
      ReleaseTarget();
      replacement_.reset();
      return;
    }
    const int descriptor = std::exchange(descriptor_, -1);
    int errorCode = inPlace_.has_value() ? WriteInPlace(descriptor) : 0;
    // On Linux the descriptor is released also when close is interrupted; retrying could close
    // a descriptor opened meanwhile.
    if (close(descriptor) != 0 && errno != EINTR && errorCode == 0) errorCode = errno;
    if (errorCode != 0) {
      Discard();
      RaiseTransferFailure(errorCode);
    }
    if (inPlace_.has_value() && !inPlace_->createdPath.empty()) posix::Keep(inPlace_->createdPath);
    inPlace_.reset();
  }

 private:
  // The held bytes into the target: a regular file is overwritten from its start once there is
  // room for them all, and then cut to their length. 0 or the errno of the failure.
  int WriteInPlace(int descriptor) {
    const std::string held = std::exchange(inPlace_->held, {});
    if (!inPlace_->regular) {
      // A FIFO's reader may take its time, or never come back: a signal must still end the run.
      const ending_signals::LetThrough letThrough;
      return WriteAll(descriptor, held, -1);
    }
    if (const int errorCode = FindRoom(descriptor, held.size())) return errorCode;
    if (const int errorCode = WriteAll(descriptor, held, 0)) return errorCode;
    return ftruncate(descriptor, static_cast<off_t>(held.size())) == 0 ? 0 : errno;
  }

  // Leaves the target as it was: a new file beside it is removed, as is a target that the open
  // created; held bytes are dropped.
  void Discard() {
    if (replacement_.has_value()) {
      descriptor_ = -1;
      posix::Discard(replacement_->newFile);
      ReleaseTarget();
    }
    replacement_.reset();
    if (inPlace_.has_value() && !inPlace_->createdPath.empty()) {
      posix::DiscardCreated(inPlace_->createdPath);
    }
    inPlace_.reset();
  }

  void ReleaseTarget() {
    if (replacement_->heldTarget >= 0) close(std::exchange(replacement_->heldTarget, -1));
  }

  int descriptor_;
  FileIdentity identity_;
  std::int64_t size_;
  std::optional<Replacement> replacement_;
  std::optional<InPlace> inPlace_;
};

int OpenRetrying(const std::string& path, int flags) {
  for (;;) {
    const int descriptor = open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
}

// The status of an open descriptor; a directory is refused. The descriptor is closed when this
// raises.
struct stat StatusOf(int descriptor, const std::string& path, Operation operation) {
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
  return status;
}

// Opens an output without waiting (O_NONBLOCK): the open of a FIFO would otherwise wait for
// the program at its other end, possibly for ever. A regular file keeps the flag, which changes
// nothing for it; InPlaceOutput takes it away from anything else, whose transfers must wait as
// usual.
int OpenWithoutWaiting(const std::string& path, int flags) {
  return OpenRetrying(path, flags | O_NONBLOCK);
}

// The output descriptor from OpenWithoutWaiting as a file written in place.
std::unique_ptr<HostFile> InPlaceOutput(int descriptor, const std::string& path,
                                        std::string createdPath = {}) {
  const struct stat status = StatusOf(descriptor, path, Operation::kTextOutput);
  const bool regular = S_ISREG(status.st_mode);
  // F_SETFL sets only the status flags, and none but O_NONBLOCK was asked for.
  if (!regular) fcntl(descriptor, F_SETFL, 0);
  return std::make_unique<PosixFile>(
      descriptor, IdentityOf(status),
      InPlace{.regular = regular, .createdPath = std::move(createdPath), .held = {}});
}

// Opens an existing file for reading: by the name as written, and only when that reaches
// nothing by the path that HostPath finds ignoring case. Without waiting, as
// OpenWithoutWaiting, but a regular file, whose reads never wait, keeps O_NONBLOCK: only what
// is not one has it taken away. A directory opens for reading on Linux and is refused by
// StatusOf; a FIFO with no writer reads as an empty file.
std::unique_ptr<HostFile> OpenExistingForReading(std::string_view name, Operation operation) {
  std::string path = posix::AsWritten(name);
  int descriptor = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
  if (descriptor < 0 && errno == ENOENT) {
    path = posix::HostPath(name);
    descriptor = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
  }
  if (descriptor < 0) base::Raise(FailureNumber(errno, path, operation));
  const struct stat status = StatusOf(descriptor, path, operation);
  if (!S_ISREG(status.st_mode)) fcntl(descriptor, F_SETFL, O_RDONLY);
  return std::make_unique<PosixFile>(descriptor, status);
}

class PosixFileSystem final : public HostFileSystem {
 public:
  // Past the size limit of the process a write fails with EFBIG (61, as a full disk) instead of
  // the signal ending the process with the outputs cut.
  PosixFileSystem() { IgnoreSizeLimitSignal(); }

  std::unique_ptr<HostFile> OpenForReading(std::string_view name, Operation operation) override {
    posix::RefuseDrive(name);
    return OpenExistingForReading(name, operation);
  }

  std::unique_ptr<HostFile> OpenForWriting(std::string_view name,
                                           std::span<const FileIdentity> openFiles) override {
    posix::RefuseDrive(name);
    posix::LastPart lastPart;
    const std::string path = posix::HostPath(name, lastPart);
    // What exists is examined before anything changes. A path that fails for another reason
    // than a missing file fails here: the open would name a trailing separator as a directory.
    // The lookup of the name has seen an entry that is no symbolic link, or seen none: that
    // is what the path reaches.
    const bool direct =
        (lastPart.kind == posix::LastPart::Kind::kFound && !S_ISLNK(lastPart.entry.st_mode)) ||
        lastPart.kind == posix::LastPart::Kind::kMissing;
    struct stat status = lastPart.entry;
    bool exists = lastPart.kind == posix::LastPart::Kind::kFound;
    if (!direct) {
      exists = stat(path.c_str(), &status) == 0;
      if (!exists && errno != ENOENT) {
        base::Raise(FailureNumber(errno, path, Operation::kTextOutput));
      }
    }
    if (exists) {
      if (S_ISDIR(status.st_mode) || IsReadOnly(status)) {
        base::Raise(base::error::kPathFileAccessError);
      }
      if (IsAmong(status, openFiles)) base::Raise(base::error::kFileAlreadyOpen);
    }

    if (exists && S_ISREG(status.st_mode)) {
      // The file itself is opened as writing into it would open it, so that whatever refuses
      // that (permissions, a read-only file system) refuses the replacement too.
      const int target = OpenWithoutWaiting(path, O_WRONLY);
      if (target < 0) base::Raise(FailureNumber(errno, path, Operation::kTextOutput));
      const std::string targetPath = direct ? path : posix::ThroughLinks(path);
      posix::NewFile newFile;
      if (posix::MayReplace(targetPath, status) &&
          posix::CreateReplacement(targetPath, &status, target, newFile)) {
        return std::make_unique<PosixFile>(IdentityOf(status),
                                           Replacement{std::move(newFile), targetPath, target});
      }
      // No new file can take its place (other names, a directory that takes no new file, an
      // access control list that the new file cannot be given): written in place at the close.
      return InPlaceOutput(target, path);
    }

    if (!exists && !path.empty() && path.back() != '/') {
      const std::string target = direct ? path : posix::ThroughLinks(path);
      if (posix::IsBeingReplaced(target, openFiles)) base::Raise(base::error::kFileAlreadyOpen);
      posix::NewFile newFile;
      if (posix::CreateReplacement(target, nullptr, -1, newFile)) {
        const FileIdentity identity = newFile.identity;
        return std::make_unique<PosixFile>(identity, Replacement{std::move(newFile), target});
      }
      // Otherwise the file itself is created, and a refusal is the one that creation meets. It
      // stays empty until the close, and goes again when the run fails.
      const int created = posix::CreateInPlace(target);
      if (created >= 0) return InPlaceOutput(created, path, target);
      if (errno != EEXIST) base::Raise(FailureNumber(errno, path, Operation::kTextOutput));
      // Something came there meanwhile: opened below as it is.
    }

    // A device, a FIFO (which must have a reader already), a socket: written in place.
    const int descriptor = OpenWithoutWaiting(path, O_WRONLY | O_CREAT);
    if (descriptor < 0) base::Raise(FailureNumber(errno, path, Operation::kTextOutput));
    return InPlaceOutput(descriptor, path);
  }

  void Remove(std::string_view name, std::span<const FileIdentity> openFiles) override {
    posix::RefuseDrive(name);
    const std::string path = posix::HostPath(name);
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
      const int errorCode = errno;
      if (errorCode == ENOENT && posix::IsBeingReplaced(posix::ThroughLinks(path), openFiles)) {
        base::Raise(base::error::kFileAlreadyOpen);
      }
      base::Raise(FailureNumber(errorCode, path, Operation::kRemove));
    }
    if (IsReadOnly(status)) base::Raise(base::error::kPathFileAccessError);
    if (IsAmong(status, openFiles)) base::Raise(base::error::kFileAlreadyOpen);
    if (S_ISDIR(status.st_mode)) base::Raise(base::error::kPathFileAccessError);
    if (unlink(path.c_str()) != 0) base::Raise(FailureNumber(errno, path, Operation::kRemove));
  }

  std::vector<DirectoryEntry> ListDirectory(std::string_view name) override {
    posix::RefuseDrive(name);
    return ListHostDirectory(name.empty() ? std::string() : posix::HostPath(name));
  }

  // One hold of the ending signals for all the renames, instead of one each.
  void CloseTogether(const std::function<void()>& closes) override {
    const ending_signals::HeldBack heldBack;
    closes();
  }
};

}  // namespace

std::unique_ptr<HostFileSystem> MakeHostFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace farwatcher::io
