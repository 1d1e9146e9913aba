/*
 * Keeps a file system in maps: normalized names are keys to shared file data, and directories are
 * a set of such keys. A host operation counts itself, raises a failure injected for the written
 * name, finds the key it reaches, raises a failure injected for that key, and then acts on what
 * stands there. Opens hand out a MemoryFile that calls back to take room, raise injected failures
 * and put an output in place. An output to a name without a file is known through `pending_` until
 * its close.
 */
#include "fakes/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/ascii.h"
#include "base/run_error.h"

namespace farwatcher::fakes {

namespace {

// Every file of a memory file system is on this device.
constexpr std::uint64_t kDevice = 1;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The longest name, and the longest part of one, that the hosts take.
constexpr std::size_t kMaxNameBytes = 4095;
constexpr std::size_t kMaxPartBytes = 255;

// The key of the directory that holds `key`; "" for the top directory.
std::string ParentKey(const std::string& key) {
  // `a/b` gives `a`, while `a` and the empty key both give the empty key, so a walk upwards ends
  // there and ".." at the top stays at the top.
  const std::size_t slash = key.rfind('/');
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

// The name's parts joined with `/`, "." dropped and ".." taking off the part before it: the one
// spelling of each file and directory.
std::string Key(std::string_view name) {
  std::string key;
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") {
      // Going up works on the text alone: `x/../a` becomes `a` whether or not a directory `x`
      // exists.
      key = ParentKey(key);
    } else if (!part.empty() && part != ".") {
      if (!key.empty()) key.push_back('/');
      key.append(part);
    }
    start = end + 1;
  }
  return key;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return base::AsciiLowerCase(a) == base::AsciiLowerCase(b);
}

const std::string& KeyOf(const std::string& key) { return key; }
template <typename Value>
const std::string& KeyOf(const std::pair<const std::string, Value>& entry) {
  return entry.first;
}

// The key of the entry of directory `parent` named `part` in some letter case, the first in
// byte order; empty when there is none.
template <typename Keys>
std::string FirstInAnyCase(const Keys& keys, const std::string& parent, std::string_view part) {
  const std::string prefix = parent.empty() ? std::string() : parent + "/";
  // Keys are sorted by bytes, so those with the prefix stand together: the walk begins at the
  // first of them and stops at the first key without it. For the top directory the prefix is empty
  // and the walk covers the whole container.
  for (auto it = keys.lower_bound(prefix); it != keys.end(); ++it) {
    const std::string& key = KeyOf(*it);
    if (!key.starts_with(prefix)) break;
    const std::string_view rest = std::string_view(key).substr(prefix.size());
    if (rest.find('/') == std::string_view::npos && SameIgnoringCase(rest, part)) return key;
  }
  return {};
}

bool IsAmong(io::FileIdentity identity, std::span<const io::FileIdentity> files) {
  return std::find(files.begin(), files.end(), identity) != files.end();
}

}  // namespace

// What a key leads to, shared by pointer: linked names hold the same object, and an open file
// keeps it after its name is gone. Opens are compared by `inode`, so a replacement carries the
// number of the file it replaces.
struct MemoryFileSystem::FileData {
  std::string bytes;
  std::uint64_t inode = 0;
  bool readOnly = false;
  bool special = false;
};

// One open of a file: a read position for text input, writes appended at the end. An output
// that replaces its file writes to a file data of its own, put under the key at the close.
class MemoryFileSystem::MemoryFile final : public io::HostFile {
 public:
  // kOpen serves reading, kReplaces writes into data not yet under the key, and kInPlace holds the
  // bytes back because other names share the data.
  enum class Kind { kOpen, kReplaces, kInPlace };

  MemoryFile(MemoryFileSystem& host, std::string key, std::shared_ptr<FileData> data,
             Kind kind = Kind::kOpen)
      : host_(host),
        key_(std::move(key)),
        data_(std::move(data)),
        size_(static_cast<std::int64_t>(data_->bytes.size())),
        replaces_(kind == Kind::kReplaces),
        inPlace_(kind == Kind::kInPlace) {
    ++host_.openFiles_;
  }
  // Without a Close before it, this drops the output: held bytes are lost and a replacement is not
  // put under the key. After a Close both calls do nothing.
  ~MemoryFile() override {
    Release();
    Abandon();
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  io::FileIdentity Identity() const override { return {kDevice, data_->inode}; }
  std::int64_t Size() const override { return size_; }

  std::size_t Read(std::span<char> buffer) override {
    const std::size_t n = ReadFrom(position_, buffer);
    position_ += n;
    return n;
  }

  std::size_t ReadAt(std::int64_t offset, std::span<char> buffer) override {
    return offset < 0 ? 0 : ReadFrom(static_cast<std::size_t>(offset), buffer);
  }

  void Write(std::string_view bytes) override {
    host_.RaiseInjected(key_, Operation::kWrite);
    if (inPlace_) {
      held_.append(bytes);
      return;
    }
    const std::size_t room = host_.TakeRoom(bytes.size());
    data_->bytes.append(bytes.substr(0, room));
    if (room < bytes.size()) base::Raise(base::error::kDiskFull);
  }

  void Close() override {
    // Comes before anything that can raise, so the file no longer counts as open even when the
    // close fails.
    Release();
    if (const std::int16_t number = host_.InjectedFailure(key_, Operation::kClose)) {
      Abandon();
      base::Raise(number);
    }
    if (inPlace_) {
      // All of the room is found before the file changes, as the hosts look for it.
      inPlace_ = false;
      if (host_.TakeRoom(held_.size()) < held_.size()) base::Raise(base::error::kDiskFull);
      data_->bytes = std::move(held_);
      return;
    }
    if (!replaces_) return;
    // The pending entry goes as the file appears in `files_`, where its identity is found from now
    // on. An output that replaces an existing file has no entry, and the call does nothing.
    host_.ForgetPending(key_, data_->inode);
    host_.files_[key_] = data_;
    replaces_ = false;
  }

 private:
  std::size_t ReadFrom(std::size_t offset, std::span<char> buffer) const {
    const std::string& bytes = data_->bytes;
    // Must come before the subtraction below, which would wrap round for an offset beyond the end.
    if (offset >= bytes.size()) return 0;
    const std::size_t n = std::min(buffer.size(), bytes.size() - offset);
    std::memcpy(buffer.data(), bytes.data() + offset, n);
    return n;
  }

  void Release() {
    if (open_) --host_.openFiles_;
    open_ = false;
  }

  // The new file of a replacing output goes; its key keeps what it had.
  void Abandon() {
    if (replaces_) host_.ForgetPending(key_, data_->inode);
    replaces_ = false;
  }

  MemoryFileSystem& host_;
  std::string key_;
  std::shared_ptr<FileData> data_;  // kept while open, also when the name is removed
  // Declared after `data_`, as the constructor sets it from `data_` and members are initialised in
  // the order of declaration.
  std::int64_t size_;
  std::size_t position_ = 0;
  bool open_ = true;
  bool replaces_;
  bool inPlace_;
  std::string held_;  // an output written in place: its bytes until the close
};

MemoryFileSystem::MemoryFileSystem() = default;
MemoryFileSystem::~MemoryFileSystem() = default;

void MemoryFileSystem::AddDirectory(std::string_view name) {
  std::string key = Key(name);
  while (!key.empty()) {
    if (files_.count(key) != 0) throw std::logic_error("a file is in the way: " + key);
    directories_.insert(key);
    key = ParentKey(key);
  }
}

void MemoryFileSystem::AddFile(std::string_view name, std::string_view bytes) {
  const std::string key = Key(name);
  if (key.empty() || directories_.count(key) != 0) {
    throw std::logic_error("not a file name: " + std::string(name));
  }
  // Done before `files_[key]` makes a slot, so that a file in the way throws without leaving a
  // null pointer in the map.
  AddDirectory(ParentKey(key));
  std::shared_ptr<FileData>& data = files_[key];
  if (!data) {
    data = std::make_shared<FileData>();
    data->inode = ++lastInode_;
  }
  data->bytes.assign(bytes);
}

void MemoryFileSystem::AddLink(std::string_view name, std::string_view existing) {
  const auto found = files_.find(Key(existing));
  if (found == files_.end()) throw std::logic_error("no such file: " + std::string(existing));
  const std::string key = Key(name);
  AddDirectory(ParentKey(key));
  // Copies the pointer, not the bytes; IsLinked counts the keys that hold the same pointer.
  // `found` stays valid, since inserting into a map moves no entries.
  files_[key] = found->second;
}

void MemoryFileSystem::AddSpecialFile(std::string_view name) {
  AddFile(name, "");
  files_.find(Key(name))->second->special = true;
}

void MemoryFileSystem::SetReadOnly(std::string_view name, bool readOnly) {
  const auto found = files_.find(Key(name));
  if (found == files_.end()) throw std::logic_error("no such file: " + std::string(name));
  found->second->readOnly = readOnly;
}

void MemoryFileSystem::Fail(std::string_view name, Operation operation, std::int16_t errorNumber) {
  // The key keeps the letter case given here; the operations that take a name look under both the
  // written and the found spelling. A later call for the same pair replaces the number, and 0
  // takes the failure away.
  failures_[{Key(name), operation}] = errorNumber;
}

void MemoryFileSystem::SetRoom(std::int64_t bytes) { room_ = std::max<std::int64_t>(bytes, 0); }

std::optional<std::string> MemoryFileSystem::Contents(std::string_view name) const {
  const auto found = files_.find(Key(name));
  if (found == files_.end()) return std::nullopt;
  return found->second->bytes;
}

bool MemoryFileSystem::IsDirectory(std::string_view name) const {
  return Look(Key(name)) == Found::kDirectory;
}

std::map<std::string, std::string> MemoryFileSystem::AllFiles() const {
  std::map<std::string, std::string> all;
  for (const auto& [key, data] : files_) all.emplace(key, data->bytes);
  return all;
}

std::string MemoryFileSystem::Find(std::string_view name) const {
  if (name.size() > kMaxNameBytes) base::Raise(base::error::kBadFileName);
  const std::string written = Key(name);
  std::string key;
  std::size_t start = 0;
  while (start < written.size()) {
    std::size_t end = written.find('/', start);
    if (end == std::string::npos) end = written.size();
    const std::string_view part = std::string_view(written).substr(start, end - start);
    if (part.size() > kMaxPartBytes) base::Raise(base::error::kBadFileName);
    std::string exact = key.empty() ? std::string(part) : key + "/" + std::string(part);
    // With a directory `sub`, `SUB/new.txt` goes like this: `SUB` is not there as written, the
    // search in any case gives `sub`, and `sub/new.txt` is then missing and returned with its last
    // part as written.
    if (files_.count(exact) == 0 && directories_.count(exact) == 0) {
      const std::string file = FirstInAnyCase(files_, key, part);
      const std::string directory = FirstInAnyCase(directories_, key, part);
      if (file.empty() && directory.empty()) {
        // Not found: the rest stays as written (so a new file gets the name given).
        return exact + std::string(std::string_view(written).substr(end));
      }
      // When a file and a directory both match, the first in byte order wins. The test for an
      // empty directory key is needed because an empty string sorts before a file's key.
      exact = file.empty() || (!directory.empty() && directory < file) ? directory : file;
    }
    key = std::move(exact);
    start = end + 1;
  }
  return key;
}

MemoryFileSystem::Found MemoryFileSystem::Reach(std::string_view name,
                                                const std::string& key) const {
  // Key drops a final separator, so the written name is needed as well: `a.txt/` and `a.txt` have
  // one key but differ here.
  const Found found = Look(key);
  // A name that ends in a separator names a directory: a file there is a path that leads on
  // from a file.
  if (found == Found::kFile && !name.empty() && IsSeparator(name.back())) return Found::kNoPath;
  return found;
}

MemoryFileSystem::Found MemoryFileSystem::Look(const std::string& key) const {
  if (key.empty()) return Found::kDirectory;
  // Each directory above the key must be in `directories_`; a file on the way, as `plain.txt` in
  // `plain.txt/x`, is not, and gives kNoPath.
  for (std::string up = ParentKey(key); !up.empty(); up = ParentKey(up)) {
    if (directories_.count(up) == 0) return Found::kNoPath;  // missing, or a file
  }
  if (files_.count(key) != 0) return Found::kFile;
  if (directories_.count(key) != 0) return Found::kDirectory;
  return Found::kMissing;
}

std::int16_t MemoryFileSystem::InjectedFailure(const std::string& key, Operation operation) const {
  const auto found = failures_.find({key, operation});
  return found == failures_.end() ? 0 : found->second;
}

void MemoryFileSystem::RaiseInjected(const std::string& key, Operation operation) const {
  if (const std::int16_t number = InjectedFailure(key, operation)) base::Raise(number);
}

std::size_t MemoryFileSystem::TakeRoom(std::size_t size) {
  if (!room_.has_value()) return size;
  const std::size_t taken = std::min(size, static_cast<std::size_t>(*room_));
  *room_ -= static_cast<std::int64_t>(taken);
  return taken;
}

std::unique_ptr<io::HostFile> MemoryFileSystem::OpenForReading(std::string_view name,
                                                               io::HostOperation) {
  ++operations_;
  // Asked under the written spelling before Find can raise for a bad name, and below under the
  // spelling found: a failure set for `a.txt` also meets an open of `A.TXT` when `a.txt` exists.
  RaiseInjected(Key(name), Operation::kOpenForReading);
  const std::string key = Find(name);
  RaiseInjected(key, Operation::kOpenForReading);
  // The cases without a `break` rely on base::Raise throwing.
  switch (Reach(name, key)) {
    case Found::kNoPath:
      base::Raise(base::error::kPathNotFound);
    case Found::kMissing:
      base::Raise(base::error::kFileNotFound);
    case Found::kDirectory:
      base::Raise(base::error::kPathFileAccessError);
    case Found::kFile:
      break;
  }
  const std::shared_ptr<FileData>& data = files_.find(key)->second;
  if (data->special) throw std::logic_error("a device or FIFO opened for reading: " + key);
  return std::make_unique<MemoryFile>(*this, key, data);
}

std::unique_ptr<io::HostFile> MemoryFileSystem::OpenForWriting(
    std::string_view name, std::span<const io::FileIdentity> openFiles) {
  ++operations_;
  RaiseInjected(Key(name), Operation::kOpenForWriting);
  const std::string key = Find(name);
  RaiseInjected(key, Operation::kOpenForWriting);
  switch (Reach(name, key)) {
    case Found::kNoPath:
      base::Raise(base::error::kPathNotFound);
    case Found::kDirectory:
      base::Raise(base::error::kPathFileAccessError);
    case Found::kFile: {
      const std::shared_ptr<FileData>& data = files_.find(key)->second;
      // Looked at before the open files, so a read-only file that is also open raises 75, not 55.
      if (data->readOnly) base::Raise(base::error::kPathFileAccessError);
      if (IsAmong({kDevice, data->inode}, openFiles)) base::Raise(base::error::kFileAlreadyOpen);
      // New data under this key alone would leave the other names with the old bytes, so linked
      // data is changed in place.
      if (IsLinked(key))
        return std::make_unique<MemoryFile>(*this, key, data, MemoryFile::Kind::kInPlace);
      // Known by the identity of the file it replaces until then, as on a host.
      auto replacement = std::make_shared<FileData>();
      replacement->inode = data->inode;
      return std::make_unique<MemoryFile>(*this, key, std::move(replacement),
                                          MemoryFile::Kind::kReplaces);
    }
    case Found::kMissing:
      break;
  }
  // A name without a file has no identity to compare, so a second output to it is caught by the
  // entry that the first one left in `pending_`.
  if (IsPending(key, openFiles)) base::Raise(base::error::kFileAlreadyOpen);
  auto data = std::make_shared<FileData>();
  data->inode = ++lastInode_;
  pending_.emplace(key, data->inode);
  return std::make_unique<MemoryFile>(*this, key, std::move(data), MemoryFile::Kind::kReplaces);
}

bool MemoryFileSystem::IsLinked(const std::string& key) const {
  const std::shared_ptr<FileData>& data = files_.find(key)->second;
  return std::count_if(files_.begin(), files_.end(),
                       [&](const auto& entry) { return entry.second == data; }) > 1;
}

bool MemoryFileSystem::IsPending(const std::string& key,
                                 std::span<const io::FileIdentity> openFiles) const {
  // The name that an output was given stands in any letter case, as its file will.
  return std::any_of(pending_.begin(), pending_.end(), [&](const auto& entry) {
    // Both must hold: an output still pending but not in the caller's list does not block the
    // name.
    return SameIgnoringCase(entry.first, key) && IsAmong({kDevice, entry.second}, openFiles);
  });
}

void MemoryFileSystem::ForgetPending(const std::string& key, std::uint64_t inode) {
  // One key can have several pending outputs, so the number picks the entry. The loop returns at
  // once, as erasing makes its iterator invalid.
  const auto [first, last] = pending_.equal_range(key);
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second == inode) {
      pending_.erase(entry);
      return;
    }
  }
}

void MemoryFileSystem::Remove(std::string_view name, std::span<const io::FileIdentity> openFiles) {
  ++operations_;
  RaiseInjected(Key(name), Operation::kRemove);
  const std::string key = Find(name);
  RaiseInjected(key, Operation::kRemove);
  switch (Reach(name, key)) {
    case Found::kNoPath:
      base::Raise(base::error::kFileNotFound);
    case Found::kMissing:
      if (IsPending(key, openFiles)) base::Raise(base::error::kFileAlreadyOpen);
      base::Raise(base::error::kFileNotFound);
    case Found::kDirectory:
      base::Raise(base::error::kPathFileAccessError);
    case Found::kFile:
      break;
  }
  const auto found = files_.find(key);
  if (found->second->readOnly) base::Raise(base::error::kPathFileAccessError);
  if (IsAmong({kDevice, found->second->inode}, openFiles)) {
    base::Raise(base::error::kFileAlreadyOpen);
  }
  // Takes away this one name; the data lives on while a link or an open file holds it.
  files_.erase(found);
}

std::vector<io::DirectoryEntry> MemoryFileSystem::ListDirectory(std::string_view name) {
  ++operations_;
  RaiseInjected(Key(name), Operation::kListDirectory);
  const std::string key = Find(name);
  RaiseInjected(key, Operation::kListDirectory);
  if (Reach(name, key) != Found::kDirectory) base::Raise(base::error::kPathNotFound);
  std::vector<io::DirectoryEntry> entries;
  const auto within = [&](const std::string& entryKey) -> std::optional<std::string> {
    // An entry belongs to the directory when its parent is `key`: for `game`, `game/a.dat` gives
    // `a.dat`, with the key and its slash cut off, and `game/x/a.dat` gives nothing. The empty key
    // is its own parent, so it is ruled out first.
    if (entryKey.empty() || ParentKey(entryKey) != key) return std::nullopt;
    return key.empty() ? entryKey : entryKey.substr(key.size() + 1);
  };
  for (const auto& [fileKey, data] : files_) {
    if (std::optional<std::string> part = within(fileKey)) {
      entries.push_back({std::move(*part), data->special ? io::DirectoryEntry::Kind::kOther
                                                         : io::DirectoryEntry::Kind::kRegularFile});
    }
  }
  for (const std::string& directoryKey : directories_) {
    if (std::optional<std::string> part = within(directoryKey)) {
      entries.push_back({std::move(*part), io::DirectoryEntry::Kind::kDirectory});
    }
  }
  return entries;
}

}  // namespace farwatcher::fakes
