#include "io/replacement_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/auxv.h>
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/run_error.h"
#include "io/ending_signals_posix.h"
#include "io/host_path_posix.h"
#include "io/transfer_failure.h"

namespace farwatcher::io::posix {

namespace {

// The files still being written that a signal ending the run removes before the process ends,
// so that stopping a run (Ctrl-C while its screen goes through a pager, a hang-up, kill) leaves
// the earlier outputs and nothing beside them. The table is read by the signal handler, so it
// is a fixed array of paths, each published by its state: the handler removes only a path whose
// copy is complete. A path that does not fit, or a file beyond the table, is simply left where
// a signal finds it, as after SIGKILL.
constexpr int kPendingSlots = 16;
constexpr std::size_t kPendingPathLength = 4096;
enum PendingState : int { kFree, kFilling, kHeld };
static_assert(std::atomic<int>::is_always_lock_free);

struct PendingFile {
  std::atomic<int> state{kFree};
  char path[kPendingPathLength]{};
};
constinit PendingFile pendingFiles[kPendingSlots];

// The clean-up step of the ending signals: only async-signal-safe calls (unlink).
void RemovePending() {
  for (PendingFile& pending : pendingFiles) {
    if (pending.state.load() == kHeld) unlink(pending.path);
  }
}

// The handler is installed only once a file that a signal must remove exists: a run whose new
// files have no names needs none.
void RegisterCleanUp() {
  static bool registered = false;
  if (registered) return;
  ending_signals::Register(ending_signals::Step::kUnfinishedOutputs, RemovePending);
  registered = true;
}

// With the ending signals held back (ending_signals::HeldBack).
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

// Before the file is renamed or removed: a signal from then on leaves it alone. Before a
// rename, with the ending signals held back.
void ForgetPending(const std::string& path) {
  for (PendingFile& pending : pendingFiles) {
    if (pending.state.load() == kHeld && path == pending.path) {
      pending.state.store(kFree);
      return;
    }
  }
}

int OpenNew(const std::string& path, mode_t mode) {
  for (;;) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
}

// The effective user. The program never changes it, so it is the one the kernel started it
// with, which it hands every process in its auxiliary vector: read without asking the kernel
// again.
uid_t EffectiveUser() {
#ifdef __linux__
  errno = 0;
  const unsigned long user = getauxval(AT_EUID);
  if (errno == 0) return static_cast<uid_t>(user);
#endif
  return geteuid();
}

// The bits that a new file created with 0666 gets: the process's umask, read once (setting it
// is the only way to read it) while the program has no other thread, and only by a run that
// makes a file for no target.
mode_t NewFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(022);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

std::string DirectoryToOpen(const std::string& directory) {
  return directory.empty() ? std::string(".") : directory;
}

// A name of a new file for the target `base` in `directory` that no other file is likely to
// have: the clock's nanoseconds mixed with a count of this process's names. The file system
// decides in the end (O_EXCL, or a link that refuses an existing name): a name taken is
// followed by another.
std::string UniqueName(const std::string& directory, const std::string& base) {
  static unsigned counter = 0;
  const auto ticks =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  const unsigned long long mixed = (ticks + counter++) * 0x9E3779B97F4A7C15ULL;
  char unique[17];
  std::snprintf(unique, sizeof unique, "%08llx", mixed >> 32);
  return directory + "." + base + "." + unique + ".tmp";
}

constexpr int kNameAttempts = 100;

bool unnamedAllowed = true;

#ifdef O_TMPFILE
// A file made without a name is given one through its entry in /proc/self/fd, which needs no
// privilege (a link by the descriptor itself, AT_EMPTY_PATH, does). Where /proc is not there,
// new files are named from their creation.
bool CanNameUnnamedFiles() {
  static const bool can = access("/proc/self/fd", X_OK) == 0;
  return can;
}

int OpenUnnamed(const std::string& directory, mode_t mode) {
  for (;;) {
    const int descriptor =
        open(DirectoryToOpen(directory).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
}

// The file system (or the kernel) makes no file without a name; EOPNOTSUPP is also ENOTSUP. A
// kernel that does not know O_TMPFILE takes it for O_DIRECTORY and refuses to write a
// directory.
bool RefusesUnnamed(int errorCode) {
  return errorCode == EOPNOTSUPP || errorCode == EISDIR || errorCode == EINVAL;
}

// Gives the unnamed file on `descriptor` a name beside `target`, closes it and renames it over
// the target, with the ending signals held back from the link to the rename, so that no
// signal that can be caught leaves the name behind. 0, or the errno of the failure, after
// which the file is gone: its descriptor is closed either way.
int LinkInPlace(int descriptor, const std::string& target) {
  const std::string directory = DirectoryPart(target);
  const std::string base = target.substr(directory.size());
  char procPath[32];
  std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", descriptor);
  int failure = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = UniqueName(directory, base);
    failure = 0;
    bool linked = false;
    {
      const ending_signals::HeldBack heldBack;
      if (linkat(AT_FDCWD, procPath, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        failure = errno;
      } else {
        linked = true;
        // Closed before the rename, as a named new file is: a close that fails (a file system
        // that writes its bytes only now) keeps the target as it was.
        if (close(descriptor) != 0 && errno != EINTR) failure = errno;
        if (failure == 0 && rename(name.c_str(), target.c_str()) != 0) failure = errno;
        if (failure != 0) unlink(name.c_str());
      }
    }
    if (linked) return failure;
    if (failure != EEXIST) break;
  }
  close(descriptor);
  return failure;
}
#endif

// The named new file: made and entered for removal with the ending signals held back.
bool CreateNamed(const std::string& directory, const std::string& base, mode_t mode,
                 NewFile& made) {
  RegisterCleanUp();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string path = UniqueName(directory, base);
    int openError = 0;
    {
      const ending_signals::HeldBack heldBack;
      made.descriptor = OpenNew(path, mode);
      if (made.descriptor >= 0) {
        HoldPending(path);
      } else {
        openError = errno;
      }
    }
    if (made.descriptor >= 0) {
      made.path = std::move(path);
      return true;
    }
    if (openError != EEXIST) {
      errno = openError;
      return false;
    }
  }
  return false;
}

// The new files for targets that are not there yet, by descriptor: the names they will take.
struct AwaitedName {
  int descriptor;
  FileIdentity identity;
  std::string directory;
  std::string base;
};
std::vector<AwaitedName> awaitedNames;

void ForgetAwaited(int descriptor) {
  std::erase_if(awaitedNames, [descriptor](const AwaitedName& awaited) {
    return awaited.descriptor == descriptor;
  });
}

// Two directory parts of host paths name the same directory.
bool SameDirectory(const std::string& first, const std::string& second) {
  if (first == second) return true;
  struct stat firstStatus {};
  struct stat secondStatus {};
  return stat(DirectoryToOpen(first).c_str(), &firstStatus) == 0 &&
         stat(DirectoryToOpen(second).c_str(), &secondStatus) == 0 &&
         IdentityOf(firstStatus) == IdentityOf(secondStatus);
}

#ifdef __linux__
// The access control list as the kernel keeps it in an extended attribute: a 4-byte version,
// then entries of a 2-byte tag, 2-byte permissions and 4-byte id.
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";
constexpr std::size_t kAclHeader = 4;
constexpr std::size_t kAclEntry = 8;
constexpr std::uint16_t kAclUserObject = 0x01;
constexpr std::uint16_t kAclGroupObject = 0x04;
constexpr std::uint16_t kAclMask = 0x10;
constexpr std::uint16_t kAclOther = 0x20;

// The attribute's bytes; none when the file has none or the file system keeps none. Other
// failures (the attribute could not be read) leave `failed` set.
template <class Get>
std::vector<char> ReadAttribute(Get get, bool& failed) {
  errno = 0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = get(nullptr, 0);
    if (size <= 0) break;
    std::vector<char> bytes(static_cast<std::size_t>(size));
    const ssize_t got = get(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return bytes;
    }
    if (errno != ERANGE) break;  // grown meanwhile: asked again
  }
  failed = errno != 0 && errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP;
  return {};
}

// The list of a file that has none beyond its permission bits: the owner, the group and the
// others with the bits of `mode`. The entries' numbers are little-endian, as the kernel keeps
// them whatever the processor.
std::vector<char> BitsAsAcl(mode_t mode) {
  constexpr std::uint32_t kVersion = 2;
  constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  std::vector<char> acl;
  const auto put = [&acl](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  put(kVersion, 4);
  const std::pair<std::uint16_t, int> classes[] = {
      {kAclUserObject, 6}, {kAclGroupObject, 3}, {kAclOther, 0}};
  for (const auto& [tag, shift] : classes) {
    put(tag, 2);
    put((mode >> shift) & 07, 2);
    put(kNoId, 4);
  }
  return acl;
}

bool NoAclsHere(int errorCode) { return errorCode == ENOTSUP || errorCode == EOPNOTSUPP; }

// Gives the new file the target's access control list, and so the target's permission bits
// 0777. A target with no list beyond its bits gets them as a list of the three classes: the
// kernel keeps such a list as the bits alone, so that one call gives the new file the bits and
// takes away any list it inherited from its directory. False when the target's list cannot be
// read or given: the target is then written in place, so that its list stays. `bitsGiven`
// tells whether the bits came with the list (not on a file system without lists).
bool CopyAccessAcl(int from, int to, mode_t mode, bool& bitsGiven) {
  bitsGiven = false;
  bool failed = false;
  std::vector<char> acl = ReadAttribute(
      [from](char* into, std::size_t size) { return fgetxattr(from, kAccessAcl, into, size); },
      failed);
  if (failed) return false;
  const bool bitsOnly = acl.empty();
  if (bitsOnly) acl = BitsAsAcl(mode);
  if (fsetxattr(to, kAccessAcl, acl.data(), acl.size(), 0) == 0) {
    bitsGiven = true;
    return true;
  }
  // A file system that keeps no lists has given the new file none from its directory either.
  return bitsOnly && NoAclsHere(errno);
}

// A new file for no target in a directory with a default access control list inherits that
// list, masked by the creation mode; this gives it the list that a file created with 0666 gets.
// False when there is no such list.
bool InheritDefaultAcl(const std::string& directory, int to) {
  bool failed = false;
  const std::string path = directory.empty() ? "." : directory;
  std::vector<char> acl = ReadAttribute(
      [&path](char* into, std::size_t size) {
        return getxattr(path.c_str(), kDefaultAcl, into, size);
      },
      failed);
  if (acl.size() < kAclHeader || (acl.size() - kAclHeader) % kAclEntry != 0) return false;
  bool hasMask = false;
  for (std::size_t at = kAclHeader; at < acl.size(); at += kAclEntry) {
    std::uint16_t tag = 0;
    std::memcpy(&tag, acl.data() + at, sizeof tag);
    hasMask = hasMask || tag == kAclMask;
  }
  for (std::size_t at = kAclHeader; at < acl.size(); at += kAclEntry) {
    std::uint16_t tag = 0;
    std::uint16_t permissions = 0;
    std::memcpy(&tag, acl.data() + at, sizeof tag);
    std::memcpy(&permissions, acl.data() + at + 2, sizeof permissions);
    // The classes of the mode (owner, group or mask, others) lose what 0666 lacks: execute.
    if (tag == kAclUserObject || tag == kAclOther ||
        tag == (hasMask ? kAclMask : kAclGroupObject)) {
      permissions = static_cast<std::uint16_t>(permissions & 06);
      std::memcpy(acl.data() + at + 2, &permissions, sizeof permissions);
    }
  }
  return fsetxattr(to, kAccessAcl, acl.data(), acl.size(), 0) == 0;
}
#else
bool CopyAccessAcl(int, int, mode_t, bool& bitsGiven) {
  bitsGiven = false;
  return true;
}
bool InheritDefaultAcl(const std::string&, int) { return false; }
#endif

// What the new file keeps of the target: owner, group, access control list, every permission
// bit. False when the list cannot be kept. A failure of the rest leaves the new file as the
// process makes it; the bytes are what matters.
bool KeepPermissions(int descriptor, const struct stat& replaced, int replacedDescriptor) {
  // The owner when the process may give it (root), else at least the group. The group is given
  // even when it is the process's own: in a set-group-id directory the new file starts with the
  // directory's group, and would hand the target to that group's members.
  const bool ownerKept = (replaced.st_uid != EffectiveUser() &&
                          fchown(descriptor, replaced.st_uid, replaced.st_gid) == 0) ||
                         fchown(descriptor, static_cast<uid_t>(-1), replaced.st_gid) == 0;
  static_cast<void>(ownerKept);
  // The list before the bits: it sets the group bits to its mask, the target's own group bits.
  bool bitsGiven = false;
  if (!CopyAccessAcl(replacedDescriptor, descriptor, replaced.st_mode, bitsGiven)) return false;
  // After the owner: a change of owner clears the set-user-id and set-group-id bits. The list
  // gives none of them, nor the sticky bit.
  if (!bitsGiven || (replaced.st_mode & 07000) != 0) {
    static_cast<void>(fchmod(descriptor, replaced.st_mode & 07777));
  }
  return true;
}

}  // namespace

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

void AllowUnnamedFiles(bool allowed) { unnamedAllowed = allowed; }

bool CreateReplacement(const std::string& target, const struct stat* replaced,
                       int replacedDescriptor, NewFile& made) {
  made = {};
  const std::string directory = DirectoryPart(target);
  const std::string base = target.substr(directory.size());
  // No one may open the new file who may not open its target: 0600 at most, and no more than
  // the target allows its owner. The umask narrows it further; the bits are set afterwards.
  const mode_t creationMode = replaced != nullptr ? (replaced->st_mode & 0600) : 0600;
  bool named = true;
#ifdef O_TMPFILE
  if (unnamedAllowed && CanNameUnnamedFiles()) {
    made.descriptor = OpenUnnamed(directory, creationMode);
    if (made.descriptor < 0 && !RefusesUnnamed(errno)) return false;
    named = made.descriptor < 0;
  }
#endif
  if (named && !CreateNamed(directory, base, creationMode, made)) return false;
  if (replaced != nullptr) {
    if (!KeepPermissions(made.descriptor, *replaced, replacedDescriptor)) {
      Discard(made);
      return false;
    }
    return true;
  }
  if (!InheritDefaultAcl(directory, made.descriptor)) {
    static_cast<void>(fchmod(made.descriptor, NewFileMode()));
  }
  struct stat status {};
  if (fstat(made.descriptor, &status) != 0) {
    Discard(made);
    return false;
  }
  made.identity = IdentityOf(status);
  awaitedNames.push_back({made.descriptor, made.identity, directory, base});
  return true;
}

void PutInPlace(NewFile& file, const std::string& target) {
  const int descriptor = std::exchange(file.descriptor, -1);
  ForgetAwaited(descriptor);
  int failure = 0;
  if (file.path.empty()) {
#ifdef O_TMPFILE
    failure = LinkInPlace(descriptor, target);
#endif
  } else {
    if (close(descriptor) != 0 && errno != EINTR) failure = errno;
    if (failure == 0) {
      const ending_signals::HeldBack heldBack;
      ForgetPending(file.path);
      if (rename(file.path.c_str(), target.c_str()) != 0) failure = errno;
    }
    if (failure != 0) DiscardCreated(file.path);
  }
  file.path.clear();
  if (failure != 0) base::Raise(TransferFailureNumber(static_cast<HostErrorCode>(failure)));
}

void Discard(NewFile& file) {
  if (file.descriptor >= 0) {
    ForgetAwaited(file.descriptor);
    close(std::exchange(file.descriptor, -1));
  }
  if (!file.path.empty()) DiscardCreated(std::exchange(file.path, {}));
}

int CreateInPlace(const std::string& path) {
  RegisterCleanUp();
  const ending_signals::HeldBack heldBack;
  // As any program creates a file: the umask decides the bits. It is empty until its close.
  const int descriptor = OpenNew(path, 0666);
  if (descriptor >= 0) HoldPending(path);
  return descriptor;
}

void Keep(const std::string& path) { ForgetPending(path); }

void DiscardCreated(const std::string& path) {
  unlink(path.c_str());
  ForgetPending(path);
}

bool MayReplace(const std::string& target, const struct stat& replaced) {
  if (replaced.st_nlink > 1) return false;
  // The owner of the file, and a privileged user, may rename over it in any directory they may
  // write: only for others does the directory's sticky bit matter.
  const uid_t user = EffectiveUser();
  if (user == 0 || replaced.st_uid == user) return true;
  struct stat status {};
  if (stat(DirectoryToOpen(DirectoryPart(target)).c_str(), &status) != 0) return false;
  return (status.st_mode & S_ISVTX) == 0 || status.st_uid == user;
}

bool IsBeingReplaced(const std::string& target, std::span<const FileIdentity> openFiles) {
  const std::string directory = DirectoryPart(target);
  const std::string_view base = std::string_view(target).substr(directory.size());
  for (const AwaitedName& awaited : awaitedNames) {
    if (std::find(openFiles.begin(), openFiles.end(), awaited.identity) != openFiles.end() &&
        base::EqualIgnoringAsciiCase(awaited.base, base) &&
        SameDirectory(awaited.directory, directory)) {
      return true;
    }
  }
  return false;
}

}  // namespace farwatcher::io::posix
