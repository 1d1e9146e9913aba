// The file system of a Windows host, through the Win32 API. Windows itself has the habits of
// the DOS file systems that the game's files come from: drive letters, `\` and `/` as
// separators, names matched without regard to letter case, and the read-only attribute.
//
// Names are 8-bit bytes and go to the ANSI functions as they are, so the system reads them in
// the ANSI code page, as it gave the command line to the program.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/run_error.h"
#include "io/host_file_system.h"
#include "io/transfer_failure.h"

namespace farwatcher::io {

namespace {

using Operation = HostOperation;

// The program's own files never lock others out: while one channel writes a file another may
// read it, as on POSIX hosts. A file that another program opened without sharing refuses the
// open with a sharing violation (70).
constexpr DWORD kShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The program's number for a failed open, attribute query or removal.
std::int16_t FailureNumber(DWORD errorCode, Operation operation) {
  switch (errorCode) {
    case ERROR_FILE_NOT_FOUND:
      return base::error::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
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

class WindowsFile final : public HostFile {
 public:
  explicit WindowsFile(HANDLE handle) : handle_(handle), identity_(IdentityOf(handle)) {
    LARGE_INTEGER size{};
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size)) {
      size_ = size.QuadPart;
    }
  }

  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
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

  void Close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) RaiseTransferFailure(GetLastError());
  }

 private:
  static constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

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

  std::unique_ptr<HostFile> CreateOrEmpty(std::string_view name,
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
    // Opened without emptying it first, so that a file open on a channel is left as it is.
    HandleGuard handle(CreateFileA(path.c_str(), GENERIC_WRITE, kShareMode, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.Get() == INVALID_HANDLE_VALUE) {
      RaiseOpenFailure(GetLastError(), path, Operation::kTextOutput, true);
    }
    if (IsAmong(IdentityOf(handle.Get()), openFiles)) base::Raise(base::error::kFileAlreadyOpen);
    if (GetFileType(handle.Get()) == FILE_TYPE_DISK && !SetEndOfFile(handle.Get())) {
      base::Raise(FailureNumber(GetLastError(), Operation::kTextOutput));
    }
    return std::make_unique<WindowsFile>(handle.Release());
  }

  void Remove(std::string_view name, std::span<const FileIdentity> openFiles) override {
    RefuseMissingDrive(name);
    const std::string path(name);
    const Attributes attributes = AttributesOf(path);
    if (!attributes.value.has_value()) {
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
};

}  // namespace

std::unique_ptr<HostFileSystem> MakeHostFileSystem() {
  return std::make_unique<WindowsFileSystem>();
}

}  // namespace farwatcher::io
