#include "io/replacement_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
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
  char path[kPendingPathLength];
};
PendingFile pendingFiles[kPendingSlots];

// The clean-up step of the ending signals: only async-signal-safe calls (unlink).
void RemovePending() {
  for (PendingFile& pending : pendingFiles) {
    if (pending.state.load() == kHeld) unlink(pending.path);
  }
}

bool RegisterCleanUp() {
  ending_signals::Register(ending_signals::Step::kUnfinishedOutputs, RemovePending);
  return true;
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

// Gives the new file the target's access control list, or takes away the one it inherited
// from its directory where the target has none. False when the target's list cannot be read or
// given: the target is then written in place, so that its list stays.
bool CopyAccessAcl(int from, int to) {
  bool failed = false;
  const std::vector<char> acl = ReadAttribute(
      [from](char* into, std::size_t size) { return fgetxattr(from, kAccessAcl, into, size); },
      failed);
  if (failed) return false;
  if (acl.empty()) {
    // The bits set afterwards say it all, as they do for the target.
    if (fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP &&
        errno != EOPNOTSUPP) {
      return false;
    }
    return true;
  }
  return fsetxattr(to, kAccessAcl, acl.data(), acl.size(), 0) == 0;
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
bool CopyAccessAcl(int, int) { return true; }
bool InheritDefaultAcl(const std::string&, int) { return false; }
#endif

// What the new file keeps of the target: owner, group, access control list, every permission
// bit. False when the list cannot be kept. A failure of the rest leaves the new file as the
// process makes it; the bytes are what matters.
bool KeepPermissions(int descriptor, const struct stat& replaced, int replacedDescriptor) {
  if (replaced.st_uid != geteuid() || replaced.st_gid != getegid()) {
    // The owner when the process may give it (root), else at least the group.
    const bool ownerKept = fchown(descriptor, replaced.st_uid, replaced.st_gid) == 0 ||
                           fchown(descriptor, static_cast<uid_t>(-1), replaced.st_gid) == 0;
    static_cast<void>(ownerKept);
  }
  // The list before the bits: it sets the group bits to its mask, the target's own group bits.
  if (!CopyAccessAcl(replacedDescriptor, descriptor)) return false;
  // After the owner: a change of owner clears the set-user-id and set-group-id bits.
  static_cast<void>(fchmod(descriptor, replaced.st_mode & 07777));
  return true;
}

}  // namespace

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

int CreateReplacement(const std::string& target, const struct stat* replaced,
                      int replacedDescriptor, mode_t newFileMode, std::string& newPath) {
  static const bool registered = RegisterCleanUp();
  static_cast<void>(registered);
  static std::atomic<unsigned> counter{0};
  const std::string directory = DirectoryPart(target);
  const std::string base = target.substr(directory.size());
  // No one may open the new file who may not open its target: 0600 at most, and no more than
  // the target allows its owner. The umask narrows it further; the bits are set afterwards.
  const mode_t creationMode = replaced != nullptr ? (replaced->st_mode & 0600) : 0600;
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
      const ending_signals::HeldBack heldBack;
      descriptor = OpenNew(newPath, creationMode);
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
      if (!KeepPermissions(descriptor, *replaced, replacedDescriptor)) {
        close(descriptor);
        Discard(newPath);
        return -1;
      }
    } else if (!InheritDefaultAcl(directory, descriptor)) {
      static_cast<void>(fchmod(descriptor, newFileMode));
    }
    return descriptor;
  }
  return -1;
}

int CreateInPlace(const std::string& path) {
  static const bool registered = RegisterCleanUp();
  static_cast<void>(registered);
  const ending_signals::HeldBack heldBack;
  // As any program creates a file: the umask decides the bits. It is empty until its close.
  const int descriptor = OpenNew(path, 0666);
  if (descriptor >= 0) HoldPending(path);
  return descriptor;
}

void Keep(const std::string& path) { ForgetPending(path); }

void PutInPlace(const std::string& newPath, const std::string& target) {
  int renameError = 0;
  {
    const ending_signals::HeldBack heldBack;
    ForgetPending(newPath);
    if (rename(newPath.c_str(), target.c_str()) != 0) renameError = errno;
  }
  if (renameError != 0) {
    unlink(newPath.c_str());
    base::Raise(TransferFailureNumber(static_cast<HostErrorCode>(renameError)));
  }
}

void Discard(const std::string& newPath) {
  unlink(newPath.c_str());
  ForgetPending(newPath);
}

bool MayReplace(const std::string& target, const struct stat& replaced) {
  if (replaced.st_nlink > 1) return false;
  const std::string directory = DirectoryPart(target);
  struct stat status {};
  if (stat(directory.empty() ? "." : directory.c_str(), &status) != 0) return false;
  if ((status.st_mode & S_ISVTX) == 0) return true;
  const uid_t user = geteuid();
  return user == 0 || replaced.st_uid == user || status.st_uid == user;
}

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
        std::find(openFiles.begin(), openFiles.end(), IdentityOf(status)) != openFiles.end()) {
      found = true;
      break;
    }
  }
  closedir(stream);
  return found;
}

}  // namespace farwatcher::io::posix
