#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <span>
#include <string>

#include "io/host_file_system.h"

// The new file that takes the place of an output's target at the close (POSIX hosts): made
// in the target's directory with the target's permissions, owner and access control list, and
// put in place by one rename.
//
// Where the host can, the new file has no name while it is written (O_TMPFILE): nothing is
// left of it whatever ends the run, SIGKILL included, and so no signal handler is needed for
// it. It gets a name only at the close, with the ending signals held back from that link to
// the rename that takes the target's place. Where the file system cannot make a file without a
// name, or the process cannot give one a name afterwards (no /proc), the new file is named
// from its creation, and a signal that ends the run removes it.
namespace farwatcher::io::posix {

// A new file being written, open for writing on `descriptor`.
struct NewFile {
  int descriptor = -1;
  // Its name, a hidden one beside the target (".sight025.db.3f2a91c4.tmp"); empty while it has
  // none. A file left behind by a process killed outright is so never taken for a file of the
  // game or of a later run, which are all found by names of their own.
  std::string path;
  // The file itself: a new file for no target is the output's identity until its close.
  FileIdentity identity;
};

// The new file for `target`, in its directory (a rename reaches no further); false when none
// can be made there (errno says why), or when what must be kept of `replaced` cannot be given
// to it (an access control list the file system refuses): the target is then written in place.
// `replaced` is the target as it is (nullptr when there is none yet) and `replacedDescriptor`
// a descriptor open on it; a new file for no target gets the bits that any file created here
// gets (0666 without what the umask takes away) and the directory's default access control
// list.
//
// The file is created with the permission bits that the target and 0600 have in common, so
// that no one may open it who may not open the target; then it gets the target's owner and
// group (as far as the process may give them), its access control list, and every permission
// bit of the target, set-group-id and sticky included where the host allows them.
bool CreateReplacement(const std::string& target, const struct stat* replaced,
                       int replacedDescriptor, NewFile& made);

// Closes the new file and puts it in place by one rename: whoever opens the target gets the
// earlier file or this one, whole. On failure the new file is gone and the failure raised (57,
// or 61 for no room); the target is then as it was.
void PutInPlace(NewFile& file, const std::string& target);
// Closes and removes a new file that will not be put in place.
void Discard(NewFile& file);

// Creates the missing target `path` itself, for writing (where no new file can be made beside
// it); -1 when it cannot be, errno saying why. Until Discard or, once it is complete, Keep, a
// signal that ends the run removes it.
int CreateInPlace(const std::string& path);
void Keep(const std::string& path);
void DiscardCreated(const std::string& path);

// A new file may take the place of `target`. Not when the file has other names (hard links):
// they would go on reaching the old bytes. Nor where the host refuses the rename: in a
// directory with the sticky bit (such as /tmp) only the owner of the file or of the directory
// may, or a privileged user.
bool MayReplace(const std::string& target, const struct stat& replaced);

// An output open on a channel is being written to a new file that is to take the place of
// `target` (not there yet): the name reaches that output as surely as an existing file would.
// Such a file was made for a target of the same name, ignoring case as HostPath does, in the
// same directory, and `openFiles` holds it.
bool IsBeingReplaced(const std::string& target, std::span<const FileIdentity> openFiles);

// The file's identity as the program compares files.
FileIdentity IdentityOf(const struct stat& status);

// Whether new files may be made without a name where the host can make them. On by default;
// off, every new file is named from its creation, as on a file system without such files
// (the tests reach that way so).
void AllowUnnamedFiles(bool allowed);

}  // namespace farwatcher::io::posix
