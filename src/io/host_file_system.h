#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"

namespace farwatcher::io {

// The file itself, whatever name reached it: two names are the same file when both give the
// same identity (device and inode on POSIX).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// One entry of a directory, with the kind of what its name reaches: a symbolic link is
// followed, and one that reaches nothing is kOther, as are devices, FIFOs and sockets.
struct DirectoryEntry {
  enum class Kind : std::uint8_t { kRegularFile, kDirectory, kOther };
  std::string name;
  Kind kind = Kind::kOther;
};

// A file opened by the host. Every failure raises base::RunError: 61 when a write finds no room
// (a full disk, a quota, the size limit of the process), 57 for any other failed read, write or
// close.
class HostFile {
 public:
  // Releases the file if Close was not called, ignoring failures. An output file released so is
  // abandoned: a new file made beside its target is removed, and the target keeps what it held.
  virtual ~HostFile() = default;

  // The file that the name reached at the open. For an output that replaces its target at the
  // close, that is the target as it was (the new file while no target existed), so that the
  // target is known as open on a channel.
  virtual FileIdentity Identity() const = 0;
  // The size in bytes when the file was opened (0 for a device).
  virtual std::int64_t Size() const = 0;

  // Files opened for text input: the next bytes, at most buffer.size() of them; 0 at the end.
  virtual std::size_t Read(std::span<char> buffer) = 0;
  // Files opened by position: the bytes from `offset` on, at most buffer.size(); fewer when the
  // file ends first.
  virtual std::size_t ReadAt(std::int64_t offset, std::span<char> buffer) = 0;
  // Files opened for output: writes all of the bytes.
  virtual void Write(std::string_view bytes) = 0;
  // Releases the file; it is released also when this raises. An output that replaces its target
  // is put in place here, in one step; when that fails the target keeps what it held.
  virtual void Close() = 0;
};

// What the program does with a file. It decides the number of a failure that no other rule
// names (OtherFailureNumber) and, for an open for reading, how the file is read.
enum class HostOperation {
  kTextInput,   // read as lines, from the start
  kByPosition,  // byte and record files, read at positions
  kTextOutput,
  kRemove,
};

// The number of an open or removal that failed for a reason no other rule names: 53 for text
// input, 67 for text output, 75 for byte and record files and for removal.
inline std::int16_t OtherFailureNumber(HostOperation operation) {
  switch (operation) {
    case HostOperation::kTextInput:
      return base::error::kFileNotFound;
    case HostOperation::kTextOutput:
      return base::error::kTooManyFiles;
    case HostOperation::kByPosition:
    case HostOperation::kRemove:
      break;
  }
  return base::error::kPathFileAccessError;
}

// The file system of the host. Names come checked for bad characters (Files does that); the
// host maps them onto its own paths and turns its failures into the program's error numbers:
// 68 for a drive the host lacks, 64 for a name too long, 53 for a missing file, 76 for a missing
// directory on the way, 75 for a directory or a read-only file, 70 for a refused permission,
// 67 when no file handle is left. No open waits for another program (a FIFO's other end).
class HostFileSystem {
 public:
  virtual ~HostFileSystem() = default;

  // Opens an existing file for reading, as `operation` (kTextInput or kByPosition) reads it; a
  // directory is refused with 75.
  virtual std::unique_ptr<HostFile> OpenForReading(std::string_view name,
                                                   HostOperation operation) = 0;

  // Opens the file for writing from its start: after the close it holds exactly the bytes
  // written. `openFiles` are the files open on the program's channels: when the name reaches one
  // of them, 55 is raised before anything changes. No room for a new file gives 67, as does an
  // open that fails for a reason that no other rule names (a FIFO that no program reads).
  //
  // Where the name is a regular file, or no file yet, the bytes go to a new file beside it that
  // replaces it at the close; until then the name keeps reaching what it reached, and a file
  // that is never closed leaves it so. Every refusal that writing into the file itself would meet
  // is raised here all the same. Anything else (a device, a FIFO), and a file that no new file
  // can replace (other names, a directory that takes no new file, what of the file a new one
  // cannot be given), is written in place: its bytes are held until the close, which writes
  // them into the file (a regular file overwritten from its start, once there is room for them,
  // and cut to their length), so a file never closed keeps what it held. A file that such an
  // open had to create goes again when it is not closed.
  virtual std::unique_ptr<HostFile> OpenForWriting(std::string_view name,
                                                   std::span<const FileIdentity> openFiles) = 0;

  // Removes the file from its directory: 75 for a read-only file, then 55 when it is one of
  // `openFiles`, 53 when it is missing (also when its directory is), 75 for a directory.
  virtual void Remove(std::string_view name, std::span<const FileIdentity> openFiles) = 0;

  // The entries of the directory `name` ("" for the current directory), in no set order and
  // without "." and "..", read in one pass: the kinds come with the names wherever the host
  // gives them, so that a directory of many files costs a few system calls. 76 for a directory
  // that is missing or not a directory, 70 for one that may not be read or searched.
  virtual std::vector<DirectoryEntry> ListDirectory(std::string_view name) = 0;

  // Runs `closes`, the closes of a run's outputs one after the other, as one step for the
  // signals that end the process, where the host has them: a signal that comes meanwhile ends
  // the run once every output is in place. A close that may wait for another program (a FIFO
  // written in place) lets it through.
  virtual void CloseTogether(const std::function<void()>& closes) { closes(); }
};

// The file system of this host (host_file_system_posix.cpp or host_file_system_windows.cpp).
std::unique_ptr<HostFileSystem> MakeHostFileSystem();

}  // namespace farwatcher::io
