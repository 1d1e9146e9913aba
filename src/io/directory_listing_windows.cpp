/*
 * Lists a directory by searching for every name in it. The path is turned into a wildcard pattern,
 * the first match comes with the opening of the search, and the loop stores each match before
 * asking for the next. Failures to open or to continue go through one mapping from system codes to
 * run errors, while an ordinary end of matches does not.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <string_view>

#include "base/run_error.h"
#include "io/directory_listing.h"

namespace farwatcher::io {

namespace {

using Kind = DirectoryEntry::Kind;

std::int16_t ListingFailureNumber(DWORD errorCode) {
  switch (errorCode) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return base::error::kPermissionDenied;
    case ERROR_INVALID_DRIVE:
      return base::error::kDeviceUnavailable;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME:
      return base::error::kBadFileName;
    case ERROR_NOT_READY:
      return base::error::kDiskNotReady;
    case ERROR_TOO_MANY_OPEN_FILES:
      return base::error::kTooManyFiles;
    default:
      return base::error::kPathNotFound;
  }
}

// Devices and the like are no files of the program's; a reparse point (a link) is taken as
// what its attributes say.
Kind KindOf(const WIN32_FIND_DATAA& found) {
  // The directory bit is tested first, so a link marked as a directory is listed as one without
  // its target being looked at.
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Kind::kDirectory;
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return Kind::kOther;
  return Kind::kRegularFile;
}

// Closes the search on every way out, a failed allocation included.
class SearchHandle {
 public:
  explicit SearchHandle(HANDLE search) : search_(search) {}
  ~SearchHandle() { FindClose(search_); }
  SearchHandle(const SearchHandle&) = delete;
  SearchHandle& operator=(const SearchHandle&) = delete;
  HANDLE Get() const { return search_; }

 private:
  HANDLE search_;
};

}  // namespace

std::vector<DirectoryEntry> ListHostDirectory(const std::string& path) {
  std::string pattern = path;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern.push_back('\\');
  pattern.push_back('*');
  WIN32_FIND_DATAA found{};
  const HANDLE opened = FindFirstFileA(pattern.c_str(), &found);
  if (opened == INVALID_HANDLE_VALUE) {
    const DWORD errorCode = GetLastError();
    // A drive's top directory holds no "." entry: nothing at all matches there.
    if (errorCode == ERROR_FILE_NOT_FOUND || errorCode == ERROR_NO_MORE_FILES) return {};
    base::Raise(ListingFailureNumber(errorCode));
  }
  // Wrapped only after the check above, so FindClose never gets INVALID_HANDLE_VALUE.
  const SearchHandle search(opened);
  std::vector<DirectoryEntry> entries;
  do {
    const std::string_view name(found.cFileName);
    // In a do-while, continue jumps to the condition, so skipping an entry still fetches the next
    // one.
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), KindOf(found)});
  } while (FindNextFileA(search.Get(), &found));
  // FindNextFileA returns false at the end and on failure alike; its error code is read before
  // another system call can replace it.
  const DWORD errorCode = GetLastError();
  if (errorCode != ERROR_NO_MORE_FILES) base::Raise(ListingFailureNumber(errorCode));
  return entries;
}

}  // namespace farwatcher::io
