#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <span>
#include <string>

#include "io/host_file_system.h"

// The new file that takes the place of an output's target at the close (POSIX hosts): made
// beside the target with the target's permissions, owner and access control list, removed when
// a signal ends the run before it is in place, put in place by one rename.
namespace farwatcher::io::posix {

// The new file beside `target` (in its directory: a rename reaches no further), opened for
// writing; -1 when none can be made there, or when what must be kept of `replaced` cannot be
// given to it (an access control list the file system refuses): the target is then written in
// place. `replaced` is the target as it is (nullptr when there is none yet) and
// `replacedDescriptor` a descriptor open on it; a new file for no target gets `newFileMode`.
//
// The file is created with the permission bits that the target and 0600 have in common, so
// that no one may open it who may not open the target; then it gets the target's owner and
// group (as far as the process may give them), its access control list, and every permission
// bit of the target, set-group-id and sticky included where the host allows them. Its name
// starts with a dot and ends in ".tmp" (".sight025.db.3f2a91c4.tmp"), so a file left behind
// by a process killed outright is never taken for a file of the game or of a later run, which
// are all found by names of their own. From its creation until PutInPlace or Discard a signal
// that ends the run removes it.
int CreateReplacement(const std::string& target, const struct stat* replaced,
                      int replacedDescriptor, mode_t newFileMode, std::string& newPath);

// Creates the missing target `path` itself, for writing (where no new file can be made beside
// it); -1 when it cannot be, errno saying why. Until Discard or, once it is complete, Keep, a
// signal that ends the run removes it, as it removes a new file beside a target.
int CreateInPlace(const std::string& path);
void Keep(const std::string& path);

// One rename: whoever opens the target gets the earlier file or this one, whole. On failure
// the new file is removed and the failure raised (57, or 61 for no room).
void PutInPlace(const std::string& newPath, const std::string& target);
// Removes a new file that will not be put in place.
void Discard(const std::string& newPath);

// A new file may take the place of `target`. Not when the file has other names (hard links):
// they would go on reaching the old bytes. Nor where the host refuses the rename: in a
// directory with the sticky bit (such as /tmp) only the owner of the file or of the directory
// may, or a privileged user.
bool MayReplace(const std::string& target, const struct stat& replaced);

// An output open on a channel is being written to a new file that is to take the place of
// `target` (not there yet): the name reaches that output as surely as an existing file would.
// Such a file is one of CreateReplacement's names for `target`, ignoring case as HostPath
// does, and `openFiles` holds it.
bool IsBeingReplaced(const std::string& target, std::span<const FileIdentity> openFiles);

// The file's identity as the program compares files.
FileIdentity IdentityOf(const struct stat& status);

}  // namespace farwatcher::io::posix
