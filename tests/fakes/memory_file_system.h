#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/host_file_system.h"

namespace farwatcher::fakes {

// A host file system in memory, for the tests, benchmarks and fuzzers that need files but not
// the rules of a real host (those are tested against the hosts themselves, on real files).
//
// Names: `/` and `\` both separate the parts of a name, empty parts and "." are dropped and
// ".." goes up a directory (not past the top), so "game\target7.dat", "game/target7.dat",
// "/game//target7.dat" and "game/x/../target7.dat" name the same file. There are no drives. The
// top directory always exists; AddFile and AddDirectory make the directories on the way. The
// calls that arrange and look at the files (AddFile, Contents...) take the parts exactly as
// written.
//
// It answers as a host does (io/host_file_system.h), which the tests of the file layer check
// on the same tables for both: the host's operations find each part of a name in any letter
// case of A to Z, the part as written first, else the first that matches in byte order, and a
// new file gets its name as written; a name that ends in a separator reaches only a directory; 64
// for a name of more than 4095 bytes or a part of more than 255; 53 for a missing file; 76 for a
// missing directory on the way, or a file used as one (53 for Remove); 75 for a directory, and for
// a read-only file that is to be written or removed; 55 when the file to be written or removed is
// open on a channel, under whatever name (an output not yet put in place included). Faults that no
// name explains are injected: Fail for one operation on one name, SetRoom for a disk that fills up.
//
// An output takes the place of its file at the close, as a regular file of a host does: until
// then the name reaches what it reached (nothing, for a new file), and an output released
// without its close, or whose close fails, leaves it so. A file with several names (AddLink) is
// written in place, so that every name sees the new bytes: they wait until the close, which
// finds room for them all before the file changes, and an output released without its close
// leaves the file as it was.
//
// Files opened here must be released (closed or destroyed) before the file system goes.
class MemoryFileSystem final : public io::HostFileSystem {
 public:
  enum class Operation {
    kOpenForReading,
    kOpenForWriting,
    kWrite,
    kClose,
    kRemove,
    kListDirectory
  };

  MemoryFileSystem();
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // The directory and those on its way.
  void AddDirectory(std::string_view name);
  // The file with these bytes, replacing what it held; its identity stays when it existed.
  void AddFile(std::string_view name, std::string_view bytes);
  // A second name for the existing file `existing` (a hard link): the same bytes, the same
  // identity, so that an open under either name is an open of the one file.
  void AddLink(std::string_view name, std::string_view existing);
  // A name that reaches neither a file nor a directory, as a device or a FIFO does: it is listed
  // as such, and it must never be opened for reading (on a host that could wait for ever, or
  // read without end), so such an open throws std::logic_error and fails the test.
  void AddSpecialFile(std::string_view name);
  void SetReadOnly(std::string_view name, bool readOnly = true);
  // From now on `operation` under this name raises `errorNumber`: 70 for a refused permission,
  // 67 for no file handle left, 57 or 61 for a failing write or close... An open or removal
  // fails before any rule of the names is applied; a write or close fails on every file that
  // is opened under the name afterwards, the write after writing nothing.
  void Fail(std::string_view name, Operation operation, std::int16_t errorNumber);
  // The bytes that can still be written, to all files together. A write that needs more writes
  // what fits and raises 61, as a full disk does. Without a call there is no limit.
  void SetRoom(std::int64_t bytes);

  // The bytes of the file, or nothing when there is no such file.
  std::optional<std::string> Contents(std::string_view name) const;
  bool IsDirectory(std::string_view name) const;
  // Every file, by its parts joined with `/`, and its bytes (a linked file under each name).
  std::map<std::string, std::string> AllFiles() const;
  // The files opened and not yet released.
  int OpenFileCount() const { return openFiles_; }
  // The calls of OpenForReading, OpenForWriting, Remove and ListDirectory so far, failed ones
  // included.
  int OperationCount() const { return operations_; }

  std::unique_ptr<io::HostFile> OpenForReading(std::string_view name,
                                               io::HostOperation operation) override;
  std::unique_ptr<io::HostFile> OpenForWriting(
      std::string_view name, std::span<const io::FileIdentity> openFiles) override;
  void Remove(std::string_view name, std::span<const io::FileIdentity> openFiles) override;
  // Files before directories, each in key order.
  std::vector<io::DirectoryEntry> ListDirectory(std::string_view name) override;

 private:
  struct FileData;
  class MemoryFile;
  enum class Found { kFile, kDirectory, kMissing, kNoPath };

  // The key that the host's operations reach with `name`: each part found in any letter case;
  // the parts from the first that is not found on, as written. Raises 64 for a name too long.
  std::string Find(std::string_view name) const;
  // What a name reaches, by its key (the parts joined with `/`).
  Found Look(const std::string& key) const;
  // What the host's operations reach with `name`, whose key Find gave.
  Found Reach(std::string_view name, const std::string& key) const;
  // The number injected for the operation under the key, or 0.
  std::int16_t InjectedFailure(const std::string& key, Operation operation) const;
  void RaiseInjected(const std::string& key, Operation operation) const;
  // Takes `size` bytes of the room; returns how many of them there were.
  std::size_t TakeRoom(std::size_t size);
  // The file under the key has more than one name.
  bool IsLinked(const std::string& key) const;
  // An output to the key, not there yet, is open as one of `openFiles`.
  bool IsPending(const std::string& key, std::span<const io::FileIdentity> openFiles) const;
  void ForgetPending(const std::string& key, std::uint64_t inode);

  std::map<std::string, std::shared_ptr<FileData>, std::less<>> files_;
  std::set<std::string, std::less<>> directories_;
  // The outputs to names that had no file at their open, by key: their identities.
  std::multimap<std::string, std::uint64_t, std::less<>> pending_;
  std::map<std::pair<std::string, Operation>, std::int16_t> failures_;
  std::optional<std::int64_t> room_;
  std::uint64_t lastInode_ = 0;
  int openFiles_ = 0;
  int operations_ = 0;
};

}  // namespace farwatcher::fakes
