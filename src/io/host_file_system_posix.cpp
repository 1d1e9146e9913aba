// The file system of a POSIX host, with the habits of the DOS file systems that the game's
// files come from: `\` separates directories as `/` does, letter case of A-Z is ignored when a
// name is looked up, and a file with no write permission bit is read-only even for root.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/run_error.h"
#include "io/directory_listing.h"
#include "io/ending_signals_posix.h"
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

// The new files of the outputs that are still being written. A signal that ends the run
// removes them before the process ends, so that stopping a run (Ctrl-C while its screen goes
// through a pager, a hang-up, kill) leaves the earlier outputs and nothing beside them. The
// table is read by the signal handler, so it is a fixed array of paths, each published by its
// state: the handler removes only a path whose copy is complete. A path that does not fit, or
// a new file beyond the table, is simply left where a signal finds it, as after SIGKILL.
constexpr int kPendingSlots = 16;
constexpr std::size_t kPendingPathLength = 4096;
enum PendingState : int { kFree, kFilling, kHeld };
static_assert(std::atomic<int>::is_always_lock_free);

struct PendingFile {
  std::atomic<int> state{kFree};
  char path[kPendingPathLength];
};
PendingFile pendingFiles[kPendingSlots];
struct sigaction actionsBeforePending[kSignalSlots];

// Only async-signal-safe calls: unlink, sigaction and raise. With the action from before back
// in place, the signal then does what it would have done without this handler.
void RemovePendingAndEnd(int signalNumber) {
  const int savedErrno = errno;
  for (PendingFile& pending : pendingFiles) {
    if (pending.state.load() == kHeld) unlink(pending.path);
  }
  errno = savedErrno;
  if (signalNumber <= 0 || signalNumber >= kSignalSlots) return;
  sigaction(signalNumber, &actionsBeforePending[signalNumber], nullptr);
  raise(signalNumber);
}

void InstallPendingHandler(int signalNumber) {
  // A fault is left to whoever handles it (a sanitizer); a signal the process ignores (nohup)
  // stays ignored, and one that has a handler of its own keeps it. One call both installs the
  // handler and reads what was there, and a second puts that back where it was not the
  // default: until then the handler does what the action before it would have done anyway.
  if (signalNumber <= 0 || signalNumber >= kSignalSlots || IsFault(signalNumber)) return;
  struct sigaction action {};
  action.sa_handler = RemovePendingAndEnd;
  sigfillset(&action.sa_mask);
  struct sigaction& previous = actionsBeforePending[signalNumber];
  if (sigaction(signalNumber, &action, &previous) != 0) return;
  if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) {
    sigaction(signalNumber, &previous, nullptr);
  }
}

// The real-time signals are left out: a program sends them to processes of its own making,
// not to stop a run, and their 30-odd handlers would be most of a run's system calls.
bool InstallPendingHandlers() {
  for (const int signalNumber : kEndingSignals) InstallPendingHandler(signalNumber);
  return true;
}

// Holds back the signals that the handlers above take, for as long as it lives: a new file is
// made and entered in the table, or taken out of it and renamed, with no signal between the
// two steps. A signal that came meanwhile arrives once the scope ends and finds the table as the
// two steps left it, so it never leaves a new file behind nor removes one that is in place.
class EndingSignalsHeldBack {
 public:
  EndingSignalsHeldBack() {
    static const bool installed = InstallPendingHandlers();
    static_cast<void>(installed);
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signalNumber : kEndingSignals) {
      if (!IsFault(signalNumber)) sigaddset(&ending, signalNumber);
    }
    held_ = pthread_sigmask(SIG_BLOCK, &ending, &before_) == 0;
  }
  ~EndingSignalsHeldBack() {
    if (held_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  EndingSignalsHeldBack(const EndingSignalsHeldBack&) = delete;
  EndingSignalsHeldBack& operator=(const EndingSignalsHeldBack&) = delete;

 private:
  sigset_t before_{};
  bool held_ = false;
};

// With the ending signals held back (EndingSignalsHeldBack).
void HoldPending(const std::string& path) {
  if (path.size() >= kPendingPathLength) return;
  for (PendingFile& pending : pendingFiles) {
    int expected = kFree;
    if (!pending.state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(pending.path, path.c_str(), path.size() + 1);
    pending.state.store(kHeld);
    return;
  }
}

// Before the new file is renamed or removed: a signal from then on leaves it alone. Before a
// rename, with the ending signals held back.
void ForgetPending(const std::string& path) {
  for (PendingFile& pending : pendingFiles) {
    if (pending.state.load() == kHeld && path == pending.path) {
      pending.state.store(kFree);
      return;
    }
  }
}

// Where an output goes at its close: the new file beside the target, renamed over it.
// `heldTarget` stays open on the file being replaced until then: the output's identity is that
// file's device and inode, and a file that is still open keeps its inode number even after
// another process has renamed a file over it, so no file made meanwhile can take the number
// and be refused as already open (55).
struct Replacement {
  std::string newPath;
  std::string targetPath;
  int heldTarget = -1;
};

class PosixFile final : public HostFile {
 public:
  PosixFile(int descriptor, const struct stat& status,
            std::optional<Replacement> replacement = std::nullopt)
      : descriptor_(descriptor),
        identity_(IdentityOf(status)),
        // A new file that replaces its target starts empty, whatever the target holds.
        size_(S_ISREG(status.st_mode) && !replacement.has_value()
                  ? static_cast<std::int64_t>(status.st_size)
                  : 0),
        replacement_(std::move(replacement)) {}

  ~PosixFile() override {
    if (descriptor_ >= 0) close(descriptor_);
    Discard();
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
    const int descriptor = std::exchange(descriptor_, -1);
    // On Linux the descriptor is released also when close is interrupted; retrying could close
    // a descriptor opened meanwhile.
    if (close(descriptor) != 0 && errno != EINTR) {
      const int errorCode = errno;
      Discard();
      RaiseTransferFailure(errorCode);
    }
    if (!replacement_.has_value()) return;
    // One rename: whoever opens the name gets the earlier file or this one, whole.
    int renameError = 0;
    {
      const EndingSignalsHeldBack heldBack;
      ForgetPending(replacement_->newPath);
      if (rename(replacement_->newPath.c_str(), replacement_->targetPath.c_str()) != 0) {
        renameError = errno;
      }
    }
    if (renameError != 0) {
      Discard();
      RaiseTransferFailure(renameError);
    }
    ReleaseTarget();
    replacement_.reset();
  }

 private:
  // Removes a new file that will not be put in place.
  void Discard() {
    if (replacement_.has_value()) {
      unlink(replacement_->newPath.c_str());
      ForgetPending(replacement_->newPath);
      ReleaseTarget();
    }
    replacement_.reset();
  }

  void ReleaseTarget() {
    if (replacement_->heldTarget >= 0) close(std::exchange(replacement_->heldTarget, -1));
  }

  int descriptor_;
  FileIdentity identity_;
  std::int64_t size_;
  std::optional<Replacement> replacement_;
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

// Opens without waiting: the open of a FIFO would otherwise wait for the program at its other
// end, possibly for ever. The transfers themselves wait as usual.
int OpenWithoutWaiting(const std::string& path, int flags) {
  const int descriptor = OpenRetrying(path, flags | O_NONBLOCK);
  if (descriptor < 0) return descriptor;
  const int status = fcntl(descriptor, F_GETFL);
  if (status != -1) fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK);
  return descriptor;
}

// The path of a name whose every part is an entry as written: each `\` a `/`. HostPath gives
// the same path for such a name, at the cost of a lookup of each part.
std::string AsWritten(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Opens an existing file for reading: by the name as written, and only when that reaches
// nothing by the path that HostPath finds ignoring case. Without waiting, as
// OpenWithoutWaiting, but a regular file, whose reads never wait, keeps O_NONBLOCK: only what
// is not one has it taken away. A directory opens for reading on Linux and is refused here; a
// FIFO with no writer reads as an empty file.
std::unique_ptr<HostFile> OpenExistingForReading(std::string_view name, Operation operation) {
  std::string path = AsWritten(name);
  int descriptor = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
  if (descriptor < 0 && errno == ENOENT) {
    path = HostPath(name);
    descriptor = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
  }
  if (descriptor < 0) base::Raise(FailureNumber(errno, path, operation));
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
  if (!S_ISREG(status.st_mode)) fcntl(descriptor, F_SETFL, O_RDONLY);
  return std::make_unique<PosixFile>(descriptor, status);
}

// POSIX has no drives: a name that starts with one cannot be reached.
void RefuseDrive(std::string_view name) {
  if (name.size() >= 2 && base::IsAsciiLetter(name[0]) && name[1] == ':') {
    base::Raise(base::error::kDeviceUnavailable);
  }
}

// The directory part of a host path, with its separator ("" for a name in the current
// directory).
std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path that `path` reaches once the symbolic links at its end are followed (a link to a
// file not there yet included). A replacement is made beside that file and takes its place, so
// a link stays a link and the file it names gets the new bytes.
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

// Creates the new file that will replace `target`, in the target's directory (a rename reaches
// no further) and with its permission bits and, where the host allows, its owner. Its name
// starts with a dot and ends in ".tmp" (".sight025.db.3f2a91c4.tmp"), so a file left behind by
// a run that was killed is never taken for a file of the game or of a later run, which are all
// found by names of their own. -1 when no such file can be made there.
int CreateReplacement(const std::string& target, const struct stat* replaced,
                      std::string& newPath) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = target.rfind('/');
  const std::string directory = DirectoryPart(target);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long mixed = (ticks * 0x9E3779B97F4A7C15ULL) ^
                                     (static_cast<unsigned long long>(getpid()) << 20) ^ counter++;
    char unique[17];
    std::snprintf(unique, sizeof unique, "%08llx", mixed & 0xFFFFFFFFULL);
    newPath = directory + "." + base + "." + unique + ".tmp";
    int descriptor = -1;
    int openError = 0;
    {
      const EndingSignalsHeldBack heldBack;
      descriptor = OpenRetrying(newPath, O_WRONLY | O_CREAT | O_EXCL);
      if (descriptor >= 0) {
        HoldPending(newPath);
      } else {
        openError = errno;
      }
    }
    if (descriptor < 0) {
      if (openError == EEXIST) continue;
      errno = openError;
      return -1;
    }
    if (replaced != nullptr) {
      // A failure leaves the new file as the process makes it; the bytes are what matters.
      if (replaced->st_uid != geteuid() || replaced->st_gid != getegid()) {
        // The owner when the process may give it (root), else at least the group.
        const bool ownerKept = fchown(descriptor, replaced->st_uid, replaced->st_gid) == 0 ||
                               fchown(descriptor, static_cast<uid_t>(-1), replaced->st_gid) == 0;
        static_cast<void>(ownerKept);
      }
      static_cast<void>(fchmod(descriptor, replaced->st_mode & 0777));
    }
    return descriptor;
  }
  return -1;
}

// An output open on a channel is being written to a new file that is to take the place of
// `target` (not there yet): the name reaches that output as surely as an existing file would.
// Such a file is one of CreateReplacement's names for `target`, ignoring case as HostPath
// does, and `openFiles` holds it.
bool IsBeingReplaced(const std::string& target, std::span<const FileIdentity> openFiles) {
  if (openFiles.empty()) return false;
  const std::string directory = DirectoryPart(target);
  const std::string prefix = "." + target.substr(directory.size()) + ".";
  constexpr std::string_view kSuffix = ".tmp";
  constexpr std::size_t kUniqueLength = 8;
  DIR* stream = opendir(directory.empty() ? "." : directory.c_str());
  if (stream == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(stream)) {
    const std::string_view name(entry->d_name);
    if (name.size() != prefix.size() + kUniqueLength + kSuffix.size() ||
        !base::EqualIgnoringAsciiCase(name.substr(0, prefix.size()), prefix) ||
        !name.ends_with(kSuffix)) {
      continue;
    }
    struct stat status {};
    if (lstat((directory + std::string(name)).c_str(), &status) == 0 &&
        IsAmong(status, openFiles)) {
      found = true;
      break;
    }
  }
  closedir(stream);
  return found;
}

// A new file may take the place of `target`. Not when the file has other names (hard links):
// they would go on reaching the old bytes. Nor where the host refuses the rename: in a directory
// with the sticky bit (such as /tmp) only the owner of the file or of the directory may, or a
// privileged user.
bool MayReplace(const std::string& target, const struct stat& replaced) {
  if (replaced.st_nlink > 1) return false;
  const std::string directory = DirectoryPart(target);
  struct stat status {};
  if (stat(directory.empty() ? "." : directory.c_str(), &status) != 0) return false;
  if ((status.st_mode & S_ISVTX) == 0) return true;
  const uid_t user = geteuid();
  return user == 0 || replaced.st_uid == user || status.st_uid == user;
}

class PosixFileSystem final : public HostFileSystem {
 public:
  // Past the size limit of the process a write fails with EFBIG (61, as a full disk) instead of
  // the signal ending the process with the outputs cut.
  PosixFileSystem() { std::signal(SIGXFSZ, SIG_IGN); }

  std::unique_ptr<HostFile> OpenForReading(std::string_view name, Operation operation) override {
    RefuseDrive(name);
    return OpenExistingForReading(name, operation);
  }

  std::unique_ptr<HostFile> OpenForWriting(std::string_view name,
                                           std::span<const FileIdentity> openFiles) override {
    RefuseDrive(name);
    const std::string path = HostPath(name);
    // What exists is examined before anything changes. A path that fails for another reason
    // than a missing file fails here: the open would name a trailing separator as a directory.
    struct stat status {};
    const bool exists = stat(path.c_str(), &status) == 0;
    if (exists) {
      if (S_ISDIR(status.st_mode) || IsReadOnly(status)) {
        base::Raise(base::error::kPathFileAccessError);
      }
      if (IsAmong(status, openFiles)) base::Raise(base::error::kFileAlreadyOpen);
    } else if (errno != ENOENT) {
      base::Raise(FailureNumber(errno, path, Operation::kTextOutput));
    }

    if (exists && S_ISREG(status.st_mode)) {
      // The file itself is opened as writing into it would open it, so that whatever refuses
      // that (permissions, a read-only file system) refuses the replacement too.
      const int inPlace = OpenWithoutWaiting(path, O_WRONLY);
      if (inPlace < 0) base::Raise(FailureNumber(errno, path, Operation::kTextOutput));
      const std::string target = ThroughLinks(path);
      std::string newPath;
      const int descriptor =
          MayReplace(target, status) ? CreateReplacement(target, &status, newPath) : -1;
      if (descriptor >= 0) {
        return std::make_unique<PosixFile>(descriptor, status,
                                           Replacement{newPath, target, inPlace});
      }
      // No new file can take its place: the file is emptied and written in place.
      if (ftruncate(inPlace, 0) != 0) {
        const int errorCode = errno;
        close(inPlace);
        base::Raise(FailureNumber(errorCode, path, Operation::kTextOutput));
      }
      return Adopt(inPlace, path, Operation::kTextOutput);
    }

    if (!exists && !path.empty() && path.back() != '/') {
      const std::string target = ThroughLinks(path);
      if (IsBeingReplaced(target, openFiles)) base::Raise(base::error::kFileAlreadyOpen);
      std::string newPath;
      const int descriptor = CreateReplacement(target, nullptr, newPath);
      if (descriptor >= 0) {
        struct stat created {};
        if (fstat(descriptor, &created) == 0) {
          return std::make_unique<PosixFile>(descriptor, created, Replacement{newPath, target});
        }
        close(descriptor);
        unlink(newPath.c_str());
        ForgetPending(newPath);
      }
      // Otherwise the file is created in place, and a refusal is the one that creation meets.
    }

    // A device, a FIFO (which must have a reader already), a socket: written in place.
    const int descriptor = OpenWithoutWaiting(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (descriptor < 0) base::Raise(FailureNumber(errno, path, Operation::kTextOutput));
    return Adopt(descriptor, path, Operation::kTextOutput);
  }

  void Remove(std::string_view name, std::span<const FileIdentity> openFiles) override {
    RefuseDrive(name);
    const std::string path = HostPath(name);
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
      const int errorCode = errno;
      if (errorCode == ENOENT && IsBeingReplaced(ThroughLinks(path), openFiles)) {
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
    RefuseDrive(name);
    return ListHostDirectory(name.empty() ? std::string() : HostPath(name));
  }
};

}  // namespace

std::unique_ptr<HostFileSystem> MakeHostFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace farwatcher::io
