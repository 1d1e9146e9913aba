#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "io/host_file_system.h"

// The program's names on a POSIX host, with the habits of the DOS file systems that the game's
// files come from: `\` separates directories as `/` does, and letter case of A-Z is ignored
// when a name is looked up. Also the program's numbers for the host's failures on such a path.
namespace farwatcher::io::posix {

// The host path of a program's name. Each part is taken as written when such an entry exists,
// otherwise as the entry that matches it ignoring case (the first in byte order when several
// do), otherwise as written (a file about to be created, or a missing one that the open then
// reports). A separator at the end stays, so that a file named with one is refused as the host
// refuses it.
std::string HostPath(std::string_view name);

// What HostPath learnt of the last part of the path on its way, so that its caller need not
// ask the host again.
struct LastPart {
  enum class Kind {
    kUnknown,  // not looked at as written (found ignoring case, or the name ends in a separator)
    kFound,    // `entry` is what the path names itself (lstat: a symbolic link not followed)
    kMissing,  // no entry matches it, as written or ignoring case (nor its directory, maybe)
  };
  Kind kind = Kind::kUnknown;
  struct stat entry {};
};
std::string HostPath(std::string_view name, LastPart& lastPart);

// The host path of a name whose every part is an entry as written: each `\` a `/`. HostPath
// gives the same path for such a name, at the cost of a lookup of each part.
std::string AsWritten(std::string_view name);

// POSIX has no drives: a name that starts with one (`c:`) raises 68.
void RefuseDrive(std::string_view name);

// The directory part of a host path, with its separator ("" for a name in the current
// directory).
std::string DirectoryPart(const std::string& path);

// The path that `path` reaches once the symbolic links at its end are followed (a link to a
// file not there yet included); `path` itself when it is no link.
std::string ThroughLinks(std::string path);

// The program's number for a failed open, stat or removal of `path` (errorCode: errno).
std::int16_t FailureNumber(int errorCode, const std::string& path, HostOperation operation);

}  // namespace farwatcher::io::posix
