// The file system of a Windows host, through the Win32 API. Windows itself has the habits of
// the DOS file systems that the game's files come from: drive letters, `\` and `/` as
// separators, names matched without regard to letter case, and the read-only attribute.
//
// Names are 8-bit bytes and go to the ANSI functions as they are, so the system reads them in
// the ANSI code page, as it gave the command line to the program.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/run_error.h"
#include "io/directory_listing.h"
#include "io/host_file_system.h"
#include "io/transfer_failure.h"

namespace farwatcher::io {

namespace {

using Operation = HostOperation;

// The program's own files never lock others out: while one channel writes a file another may
// read it, and another run may put a new file in its place, as on POSIX hosts. A file that
// another program opened without sharing refuses the open with a sharing violation (70).
constexpr DWORD kShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The program's number for a failed open, attribute query or removal.
std::int16_t FailureNumber(DWORD errorCode, Operation operation) {
  switch (errorCode) {
    case ERROR_FILE_NOT_FOUND:
      return base::error::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_CANT_RESOLVE_FILENAME:  // symbolic links that lead round in a loop
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return operation == Operation::kRemove ? base::error::kFileNotFound
                                             : base::error::kPathNotFound;
    case ERROR_INVALID_DRIVE:
      return base::error::kDeviceUnavailable;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME:
      return base::error::kBadFileName;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return base::error::kPermissionDenied;
    case ERROR_NOT_READY:
      return base::error::kDiskNotReady;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_NOT_DOS_DISK:
      return base::error::kDiskMediaError;
    case ERROR_TOO_MANY_OPEN_FILES:
      return base::error::kTooManyFiles;
    default:
      // No room for a new file (a full disk) among them: an output that cannot be made, 67.
      break;
  }
  return OtherFailureNumber(operation);
}

[[noreturn]] void RaiseTransferFailure(DWORD errorCode) {
  base::Raise(TransferFailureNumber(errorCode));
}

// The attributes of what the name reaches, or nothing with the system's error code.
struct Attributes {
  std::optional<DWORD> value;
  DWORD errorCode = ERROR_SUCCESS;
};

Attributes AttributesOf(const std::string& path) {
  const DWORD value = GetFileAttributesA(path.c_str());
  if (value == INVALID_FILE_ATTRIBUTES) return {std::nullopt, GetLastError()};
  return {value, ERROR_SUCCESS};
}

bool IsDirectory(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// An existing file that the program may not change or remove: a directory, or a file with the
// read-only attribute.
bool RefusesChange(DWORD attributes) {
  return IsDirectory(attributes) || (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Devices (NUL, CON) have no file index; each open of one is a file of its own.
FileIdentity DeviceIdentity() {
  static std::atomic<std::uint64_t> next{0};
  return {~std::uint64_t{0}, next++};
}

// The volume and the file index: the same for every name that reaches the file.
FileIdentity IdentityOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information)) {
    return DeviceIdentity();
  }
  return {information.dwVolumeSerialNumber,
          (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

bool IsAmong(const FileIdentity& identity, std::span<const FileIdentity> files) {
  return std::find(files.begin(), files.end(), identity) != files.end();
}

// Where an output goes at its close: the new file beside the target, put in its place.
struct Replacement {
  std::string newPath;
  std::string targetPath;
  bool targetExisted = false;
};

// An output written into its target itself: its bytes wait in memory until the close, so that
// a run that fails before then leaves the target as it was.
struct InPlace {
  bool disk = false;        // a file on a disk: overwritten from its start and cut to the bytes
  std::string createdPath;  // the target, where the open created it: deleted when abandoned
  std::string held;
};

class WindowsFile final : public HostFile {
 public:
  explicit WindowsFile(HANDLE handle)
      : WindowsFile(handle, IdentityOf(handle), std::nullopt, std::nullopt) {}

  WindowsFile(HANDLE handle, FileIdentity identity, std::optional<Replacement> replacement,
              std::optional<InPlace> inPlace = std::nullopt)
      : handle_(handle),
        identity_(identity),
        replacement_(std::move(replacement)),
        inPlace_(std::move(inPlace)) {
    LARGE_INTEGER size{};
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size)) {
      size_ = size.QuadPart;
    }
  }

  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    Discard();
  }

  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  FileIdentity Identity() const override { return identity_; }
  std::int64_t Size() const override { return size_; }

  std::size_t Read(std::span<char> buffer) override { return ReadWith(buffer, nullptr); }

  std::size_t ReadAt(std::int64_t offset, std::span<char> buffer) override {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return ReadWith(buffer, &position);
  }

  void Write(std::string_view bytes) override {
    if (inPlace_.has_value()) {
      inPlace_->held.append(bytes);
      return;
    }
    WriteAll(bytes);
  }

  void Close() override {
    if (inPlace_.has_value()) {
      try {
        WriteInPlace();
      } catch (const base::RunError&) {
        CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
        Discard();
        throw;
      }
    }
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    if (!CloseHandle(handle)) {
      const DWORD errorCode = GetLastError();
      Discard();
      RaiseTransferFailure(errorCode);
    }
    inPlace_.reset();
    if (!replacement_.has_value()) return;
    if (!PutInPlace(*replacement_)) {
      const DWORD errorCode = GetLastError();
      Discard();
      RaiseTransferFailure(errorCode);
    }
    replacement_.reset();
  }

 private:
  static constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

  // One step that readers see whole. ReplaceFile keeps what the replaced file had besides its
  // bytes (attributes, access rights); it needs the file to be there still, and when it could
  // only take the old file away, the new one is moved in by name.
  static bool PutInPlace(const Replacement& replacement) {
    const char* target = replacement.targetPath.c_str();
    const char* made = replacement.newPath.c_str();
    if (replacement.targetExisted &&
        ReplaceFileA(target, made, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
      return true;
    }
    if (replacement.targetExisted) {
      const DWORD errorCode = GetLastError();
      if (errorCode != ERROR_FILE_NOT_FOUND && errorCode != ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
        return false;
      }
    }
    return MoveFileExA(made, target, MOVEFILE_REPLACE_EXISTING) != 0;
  }

  void WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kMaxTransfer));
      DWORD put = 0;
      if (!WriteFile(handle_, bytes.data(), chunk, &put, nullptr)) {
        RaiseTransferFailure(GetLastError());
      }
      // A write that takes nothing would never end.
      if (put == 0) base::Raise(base::error::kDeviceIoError);
      bytes.remove_prefix(put);
    }
  }

  // The held bytes into the target: a file on a disk is overwritten from its start and then
  // cut to their length.
  void WriteInPlace() {
    const std::string held = std::exchange(inPlace_->held, {});
    if (inPlace_->disk) {
      LARGE_INTEGER start{};
      if (!SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN)) {
        RaiseTransferFailure(GetLastError());
      }
    }
    WriteAll(held);
    if (inPlace_->disk && !SetEndOfFile(handle_)) RaiseTransferFailure(GetLastError());
  }

  // Leaves the target as it was: a new file beside it is removed, as is a target that the open
  // created; held bytes are dropped. (After the handle is closed.)
  void Discard() {
    if (replacement_.has_value()) DeleteFileA(replacement_->newPath.c_str());
    replacement_.reset();
    if (inPlace_.has_value() && !inPlace_->createdPath.empty()) {
      DeleteFileA(inPlace_->createdPath.c_str());
    }
    inPlace_.reset();
  }

  // With a position the read starts there (the handle's own position is then left wherever it
  // ends); without one at the handle's position. The end of the file, or of a pipe whose writer
  // has gone, reads as 0 bytes.
  std::size_t ReadWith(std::span<char> buffer, OVERLAPPED* position) {
    const DWORD wanted = static_cast<DWORD>(std::min(buffer.size(), kMaxTransfer));
    DWORD got = 0;
    if (ReadFile(handle_, buffer.data(), wanted, &got, position)) return got;
    const DWORD errorCode = GetLastError();
    if (errorCode == ERROR_HANDLE_EOF || errorCode == ERROR_BROKEN_PIPE) return 0;
    RaiseTransferFailure(errorCode);
  }

  HANDLE handle_;
  FileIdentity identity_;
  std::optional<Replacement> replacement_;
  std::optional<InPlace> inPlace_;
  std::int64_t size_ = 0;
};

// Closes a handle that is not handed on.
class HandleGuard {
 public:
  explicit HandleGuard(HANDLE handle) : handle_(handle) {}
  ~HandleGuard() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;

  HANDLE Get() const { return handle_; }
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

// A new file may take the place of the file open on `handle`. Not when the file has other names
// (hard links): they would go on reaching the old bytes. Nor when it could not be taken away: a
// program holds it open without letting it be deleted, or access rights forbid that.
bool MayReplace(HANDLE handle, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information) || information.nNumberOfLinks > 1) {
    return false;
  }
  const HandleGuard removable(CreateFileA(path.c_str(), DELETE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return removable.Get() != INVALID_HANDLE_VALUE;
}

// A name that starts with a drive the system does not have cannot be reached. (The open itself
// would only say that the path was not found.)
void RefuseMissingDrive(std::string_view name) {
  if (name.size() < 2 || !base::IsAsciiLetter(name[0]) || name[1] != ':') return;
  const char root[] = {name[0], ':', '\\', '\0'};
  const UINT type = GetDriveTypeA(root);
  if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN)
    base::Raise(base::error::kDeviceUnavailable);
}

// The number of a failed open: a directory or a read-only file that the open was refused for
// is 75, whatever the system called the refusal.
[[noreturn]] void RaiseOpenFailure(DWORD errorCode, const std::string& path, Operation operation,
                                   bool writing) {
  if (errorCode == ERROR_ACCESS_DENIED) {
    const Attributes attributes = AttributesOf(path);
    if (attributes.value.has_value() &&
        (IsDirectory(*attributes.value) || (writing && RefusesChange(*attributes.value)))) {
      base::Raise(base::error::kPathFileAccessError);
    }
  }
  base::Raise(FailureNumber(errorCode, operation));
}

// The file that an open handle reaches, symbolic links followed, so that a replacement is made
// beside that file and takes its place, and a link stays a link. The name as given when the
// system cannot tell.
std::string FinalPath(HANDLE handle, const std::string& path) {
  std::string final(MAX_PATH, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        GetFinalPathNameByHandleA(handle, final.data(), static_cast<DWORD>(final.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return path;
    if (length < final.size()) {
      final.resize(length);
      return final;
    }
    final.assign(length + 1, '\0');
  }
  return path;
}

// The directory part of a path, with its separator or drive ("" for a name in the current
// directory).
std::string DirectoryPart(const std::string& path) {
  std::size_t split = path.find_last_of("\\/");
  if (split == std::string::npos && path.size() >= 2 && path[1] == ':') split = 1;
  return split == std::string::npos ? std::string() : path.substr(0, split + 1);
}

// Creates the new file that will replace `target`, in the target's directory and with its
// attributes (hidden, system, archive). Its name starts with a dot and ends in ".tmp"
// (".sight025.db.3f2a91c4.tmp"), so a file left behind by a run that was killed is never taken
// for a file of the game or of a later run, which are all found by names of their own.
// INVALID_HANDLE_VALUE when no such file can be made there.
HANDLE CreateReplacement(const std::string& target, DWORD attributes, std::string& newPath) {
  static std::atomic<unsigned> counter{0};
  const std::string directory = DirectoryPart(target);
  const std::string base = target.substr(directory.size());
  if (base.empty()) return INVALID_HANDLE_VALUE;
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD madeWith = (attributes & kKept) != 0 ? attributes & kKept : FILE_ATTRIBUTE_NORMAL;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned long long mixed =
        (GetTickCount64() * 0x9E3779B97F4A7C15ULL) ^
        (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^ counter++;
    char unique[17];
    std::snprintf(unique, sizeof unique, "%08llx", mixed & 0xFFFFFFFFULL);
    newPath = directory + "." + base + "." + unique + ".tmp";
    const HANDLE made = CreateFileA(newPath.c_str(), GENERIC_WRITE, kShareMode, nullptr, CREATE_NEW,
                                    madeWith, nullptr);
    if (made != INVALID_HANDLE_VALUE) return made;
    const DWORD errorCode = GetLastError();
    if (errorCode != ERROR_FILE_EXISTS && errorCode != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// An output open on a channel is being written to a new file that is to take the place of
// `target` (not there yet): the name reaches that output as surely as an existing file would.
// Such a file is one of CreateReplacement's names for `target` (the system finds it ignoring
// case), and `openFiles` holds it.
bool IsBeingReplaced(const std::string& target, std::span<const FileIdentity> openFiles) {
  if (openFiles.empty()) return false;
  const std::string directory = DirectoryPart(target);
  const std::string base = target.substr(directory.size());
  if (base.empty() || base.find_first_of("*?") != std::string::npos) return false;
  constexpr std::size_t kUniqueLength = 8;
  const std::string prefix = "." + base + ".";
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((directory + prefix + "*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool among = false;
  do {
    if (std::strlen(found.cFileName) != prefix.size() + kUniqueLength + 4) continue;
    const HandleGuard handle(CreateFileA((directory + found.cFileName).c_str(), 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    among = handle.Get() != INVALID_HANDLE_VALUE && IsAmong(IdentityOf(handle.Get()), openFiles);
  } while (!among && FindNextFileA(search, &found));
  FindClose(search);
  return among;
}

class WindowsFileSystem final : public HostFileSystem {
 public:
  std::unique_ptr<HostFile> OpenForReading(std::string_view name, Operation operation) override {
    RefuseMissingDrive(name);
    const std::string path(name);
    // Without backup semantics a directory does not open: the failure is classified below.
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, kShareMode, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      RaiseOpenFailure(GetLastError(), path, operation, false);
    }
    return std::make_unique<WindowsFile>(handle);
  }

  std::unique_ptr<HostFile> OpenForWriting(std::string_view name,
                                           std::span<const FileIdentity> openFiles) override {
    RefuseMissingDrive(name);
    const std::string path(name);
    // The read-only attribute is the program's rule, whoever runs it: it is looked at before
    // the open, which might be allowed to write.
    const Attributes attributes = AttributesOf(path);
    if (attributes.value.has_value()) {
      if (RefusesChange(*attributes.value)) base::Raise(base::error::kPathFileAccessError);
    } else if (attributes.errorCode != ERROR_FILE_NOT_FOUND) {
      base::Raise(FailureNumber(attributes.errorCode, Operation::kTextOutput));
    }

    if (!attributes.value.has_value()) {
      if (IsBeingReplaced(path, openFiles)) base::Raise(base::error::kFileAlreadyOpen);
      std::string newPath;
      const HANDLE made = CreateReplacement(path, FILE_ATTRIBUTE_NORMAL, newPath);
      if (made != INVALID_HANDLE_VALUE) {
        return std::make_unique<WindowsFile>(made, IdentityOf(made),
                                             Replacement{newPath, path, false});
      }
      // Otherwise the file is created in place, and a refusal is the one that creation meets.
    }

    // Opened as writing into the file opens it, so that whatever refuses that refuses the
    // replacement too, and without emptying it, so that a file open on a channel is left as it
    // is.
    HandleGuard handle(CreateFileA(path.c_str(), GENERIC_WRITE, kShareMode, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.Get() == INVALID_HANDLE_VALUE) {
      RaiseOpenFailure(GetLastError(), path, Operation::kTextOutput, true);
    }
    // A file that the open made (no new file could be made beside it) goes again when the run
    // fails.
    const std::string createdPath = GetLastError() == ERROR_ALREADY_EXISTS ? std::string() : path;
    const FileIdentity identity = IdentityOf(handle.Get());
    if (IsAmong(identity, openFiles)) base::Raise(base::error::kFileAlreadyOpen);
    // A device (NUL, CON) or a pipe is written in place, at the close.
    if (GetFileType(handle.Get()) != FILE_TYPE_DISK) {
      return std::make_unique<WindowsFile>(handle.Release(), identity, std::nullopt,
                                           InPlace{.disk = false, .createdPath = {}, .held = {}});
    }
    if (attributes.value.has_value() && MayReplace(handle.Get(), path)) {
      const std::string target = FinalPath(handle.Get(), path);
      std::string newPath;
      const HANDLE made = CreateReplacement(target, *attributes.value, newPath);
      if (made != INVALID_HANDLE_VALUE) {
        return std::make_unique<WindowsFile>(made, identity, Replacement{newPath, target, true});
      }
    }
    // No new file can take its place: it is written in place at the close.
    return std::make_unique<WindowsFile>(
        handle.Release(), identity, std::nullopt,
        InPlace{.disk = true, .createdPath = createdPath, .held = {}});
  }

  void Remove(std::string_view name, std::span<const FileIdentity> openFiles) override {
    RefuseMissingDrive(name);
    const std::string path(name);
    const Attributes attributes = AttributesOf(path);
    if (!attributes.value.has_value()) {
      if (attributes.errorCode == ERROR_FILE_NOT_FOUND && IsBeingReplaced(path, openFiles)) {
        base::Raise(base::error::kFileAlreadyOpen);
      }
      base::Raise(FailureNumber(attributes.errorCode, Operation::kRemove));
    }
    if (RefusesChange(*attributes.value)) base::Raise(base::error::kPathFileAccessError);
    {
      // Opened for no access at all, only to learn which file the name reaches.
      const HandleGuard handle(CreateFileA(path.c_str(), 0,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (handle.Get() == INVALID_HANDLE_VALUE) {
        base::Raise(FailureNumber(GetLastError(), Operation::kRemove));
      }
      if (IsAmong(IdentityOf(handle.Get()), openFiles)) base::Raise(base::error::kFileAlreadyOpen);
    }
    if (!DeleteFileA(path.c_str())) base::Raise(FailureNumber(GetLastError(), Operation::kRemove));
  }

  std::vector<DirectoryEntry> ListDirectory(std::string_view name) override {
    RefuseMissingDrive(name);
    return ListHostDirectory(std::string(name));
  }
};

}  // namespace

std::unique_ptr<HostFileSystem> MakeHostFileSystem() {
  return std::make_unique<WindowsFileSystem>();
}

}  // namespace farwatcher::io
