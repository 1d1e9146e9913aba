#include "io/files.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/run_error.h"
#include "io/host_file_system.h"

namespace farwatcher::io {

namespace {

// Reads and writes go to the host in pieces of this size; whole files of the game fit in a few.
constexpr std::size_t kBlockSize = 64 * 1024;
// A read of at least this many bytes bypasses the cache.
constexpr std::size_t kDirectReadBytes = 4096;

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kEndOfFileMark = 26;
// The end of every line of a text output file.
constexpr std::string_view kLineEnd = Files::kLineEnd;

// The characters that no file name may hold, on any host. A colon is allowed only as the second
// character after a drive letter; whether that drive exists is the host's affair. An empty name
// names no file and is refused the same way.
void CheckFileName(std::string_view name) {
  if (name.empty()) base::Raise(base::error::kBadFileName);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (static_cast<unsigned char>(c) < 32) base::Raise(base::error::kBadFileName);
    switch (c) {
      case '"':
      case '+':
      case ',':
      case ';':
      case '<':
      case '=':
      case '>':
      case '[':
      case ']':
      case '|':
      case '*':
      case '?':
        base::Raise(base::error::kBadFileName);
      case ':':
        if (i != 1 || !base::IsAsciiLetter(name[0])) base::Raise(base::error::kBadFileName);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// What is open on one channel: the file and, by kind, what is kept for reading or writing it.
class Channel {
 public:
  explicit Channel(std::unique_ptr<HostFile> file) : file_(std::move(file)) {}
  virtual ~Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  FileIdentity Identity() const { return file_->Identity(); }

  // The file, released from the channel, which is done with it.
  std::unique_ptr<HostFile> TakeFile() { return std::move(file_); }

  // Completes what is pending and releases the file; it is released also when this raises.
  virtual void Finish() { file_->Close(); }
  // An output: hands its pending bytes to the host, short of the close.
  virtual bool IsOutput() const { return false; }
  virtual void Complete() {}

 protected:
  HostFile& File() { return *file_; }
  // Releases the file without closing it (HostFile: an output is abandoned). Nothing else may
  // be done with the channel afterwards.
  void Abandon() { file_.reset(); }

 private:
  std::unique_ptr<HostFile> file_;
};

namespace {

// Lines of a text file, read through a buffer.
//
// A CR ends a line, and an LF right after it is consumed with it. An LF anywhere else is a byte
// of the text, and so is a CR right after such an LF. "Right after" means the next byte of the
// file: zero bytes are dropped from the text but still stand between their neighbours. A byte
// 26 is the end of the file; nothing after it is ever read.
//
// A line holds at most kMaxTextLength bytes, zero bytes included: the text could not be longer,
// and a file with no line end (a huge one, a device, an endless FIFO) is read no further.
class TextInputChannel final : public Channel {
 public:
  TextInputChannel(std::unique_ptr<HostFile> file, std::string_view name)
      : Channel(std::move(file)), name_(name) {}

  // The name the file was opened by.
  const std::string& Name() const { return name_; }

  // No byte of the file has been asked for.
  bool Untouched() const { return !touched_; }

  std::string ReadTextLine() {
    touched_ = true;
    if (!Peek().has_value()) base::Raise(base::error::kInputPastEndOfFile);
    std::string text;
    char previous = 0;
    bool previousIsLoneLineFeed = false;
    std::size_t taken = 0;
    while (const std::optional<char> next = Peek()) {
      const char c = *next;
      if (c == kCarriageReturn && !previousIsLoneLineFeed) {
        ++start_;
        if (Peek() == kLineFeed) ++start_;
        break;
      }
      if (++taken > base::kMaxTextLength) base::Raise(base::error::kIllegalFunctionCall);
      ++start_;
      if (c != 0) text.push_back(c);
      previousIsLoneLineFeed = c == kLineFeed && previous != kCarriageReturn;
      previous = c;
    }
    return text;
  }

 private:
  // The next byte, or none at the end of the file (a byte 26 included); refills the buffer.
  std::optional<char> Peek() {
    if (start_ == end_) {
      if (atEnd_) return std::nullopt;
      // A small file (player.dat holds a few bytes) needs no whole block to come in at once.
      const std::int64_t size = File().Size();
      buffer_.resize(size > 0 && size < static_cast<std::int64_t>(kBlockSize)
                         ? static_cast<std::size_t>(size) + 1
                         : kBlockSize);
      start_ = 0;
      end_ = 0;  // nothing is left of the old bytes when the read fails
      end_ = File().Read(buffer_);
      if (end_ == 0) {
        atEnd_ = true;
        return std::nullopt;
      }
    }
    if (buffer_[start_] == kEndOfFileMark) {
      atEnd_ = true;
      start_ = end_;
      return std::nullopt;
    }
    return buffer_[start_];
  }

  std::vector<char> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  bool touched_ = false;
  std::string name_;
};

// A text file being written. Bytes collect in a buffer that goes to the host when it passes the
// block size and at the close. When a write fails its bytes are dropped and the failure raised.
// The file then lacks them, so it is never completed: the close abandons it (an output that was
// to replace its file leaves that file as it was), raising nothing more. Lines are written
// straight into the buffer: its room is made first, then the pieces copied.
class TextOutputChannel final : public Channel {
 public:
  // Room for a whole block and a line beyond it from the start: the buffer fills without being
  // moved.
  explicit TextOutputChannel(std::unique_ptr<HostFile> file)
      : Channel(std::move(file)),
        buffer_(std::make_unique_for_overwrite<char[]>(kBlockSize + kLineRoom)),
        room_(kBlockSize + kLineRoom) {}

  void Append(std::string_view bytes) {
    // A block or more with nothing pending (a writer that forms its own blocks) goes to the host
    // as it is: the bytes and the calls are those of a copy through the buffer, without the copy.
    if (used_ == 0 && bytes.size() >= kBlockSize) {
      WriteOut(bytes);
      return;
    }
    Put(Room(bytes.size()), bytes);
    FlushIfFull();
  }

  // The pieces of one line and its line end, put into the buffer before it may be flushed.
  void AppendLine(std::string_view indent, std::string_view text) {
    char* out = Room(indent.size() + text.size() + kLineEnd.size());
    out = Put(out, indent);
    out = Put(out, text);
    Put(out, kLineEnd);
    FlushIfFull();
  }

  // What the line forms, and the line end. MaxSize() raises before anything is written, so a line
  // that cannot be formed leaves the buffer as it was.
  void AppendFormedLine(const LineText& line) {
    char* const out = Room(line.MaxSize() + kLineEnd.size());
    char* const end = line.Put(out);
    Put(end, kLineEnd);
    FlushIfFull();
  }

  bool IsOutput() const override { return true; }
  void Complete() override {
    if (!failed_) Flush();
  }

  void Finish() override {
    if (failed_) {
      Abandon();
      return;
    }
    try {
      Flush();
    } catch (const base::RunError&) {
      Abandon();
      throw;
    }
    File().Close();
  }

 private:
  // A line of a listing fits in this much beyond a full block.
  static constexpr std::size_t kLineRoom = 1024;

  // Room for `count` bytes after the pending ones. Put then fills it and moves used_ on.
  char* Room(std::size_t count) {
    if (room_ - used_ < count) Grow(used_ + count);
    return buffer_.get() + used_;
  }
  // A single item longer than the room (a text can hold 32767 bytes) grows the buffer.
  void Grow(std::size_t room) {
    auto larger = std::make_unique_for_overwrite<char[]>(room);
    if (used_ > 0) std::memcpy(larger.get(), buffer_.get(), used_);
    buffer_ = std::move(larger);
    room_ = room;
  }
  char* Put(char* out, std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    out += bytes.size();
    used_ = static_cast<std::size_t>(out - buffer_.get());
    return out;
  }

  void FlushIfFull() {
    if (used_ >= kBlockSize) Flush();
  }
  void Flush() {
    const std::string_view bytes(buffer_.get(), used_);
    used_ = 0;  // dropped, also when the write fails
    if (bytes.empty()) return;
    WriteOut(bytes);
  }
  void WriteOut(std::string_view bytes) {
    try {
      File().Write(bytes);
    } catch (const base::RunError&) {
      failed_ = true;
      throw;
    }
  }

  std::unique_ptr<char[]> buffer_;  // the pending bytes are its first used_
  std::size_t room_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

// A byte or record file. Its size is taken at the open; bytes within it are read through a
// cache of one block (one host read per block for a file read from start to end), bytes at or
// beyond it read as zero without asking the host.
class PositionedChannel final : public Channel {
 public:
  // recordLength 0 makes a byte file.
  PositionedChannel(std::unique_ptr<HostFile> file, std::int32_t recordLength)
      : Channel(std::move(file)), size_(File().Size()), recordLength_(recordLength) {}

  // Fills `into` from the byte offset; returns how many of its bytes lay inside the file. The
  // current offset moves past those.
  std::int32_t ReadAt(std::int64_t offset, std::span<char> into) {
    // Most reads (a record of a loader) lie inside the block that the read before them loaded:
    // one copy.
    const auto size = static_cast<std::int64_t>(into.size());
    if (blockStart_ >= 0 && offset >= blockStart_ &&
        offset + size <= blockStart_ + static_cast<std::int64_t>(blockSize_)) {
      if (size > 0) {
        std::memcpy(into.data(), block_.get() + (offset - blockStart_),
                    static_cast<std::size_t>(size));
      }
      offset_ = offset + size;
      return static_cast<std::int32_t>(size);
    }
    std::int64_t found = 0;
    if (offset < size_) {
      found = std::min<std::int64_t>(static_cast<std::int64_t>(into.size()), size_ - offset);
    }
    if (found >= static_cast<std::int64_t>(kDirectReadBytes)) {
      // A large read (a whole file read at once) goes from the host straight into `into`,
      // without the copy out of the cache. Bytes that the host no longer has read as zero.
      std::int64_t have = 0;
      while (have < found) {
        const std::size_t got = File().ReadAt(
            offset + have,
            into.subspan(static_cast<std::size_t>(have), static_cast<std::size_t>(found - have)));
        if (got == 0) break;
        have += static_cast<std::int64_t>(got);
      }
      std::fill(into.begin() + have, into.end(), '\0');
      offset_ = offset + found;
      return static_cast<std::int32_t>(found);
    }
    for (std::int64_t done = 0; done < found;) {
      const std::int64_t at = offset + done;
      const std::int64_t blockStart = at - at % static_cast<std::int64_t>(kBlockSize);
      Load(blockStart);
      const std::int64_t inBlock = at - blockStart;
      const std::int64_t count =
          std::min(found - done, static_cast<std::int64_t>(kBlockSize) - inBlock);
      std::memcpy(into.data() + done, block_.get() + inBlock, static_cast<std::size_t>(count));
      done += count;
    }
    std::fill(into.begin() + found, into.end(), '\0');
    offset_ = offset + found;
    return static_cast<std::int32_t>(found);
  }

  std::int64_t Size() const { return size_; }
  std::int64_t CurrentOffset() const { return offset_; }
  void SetCurrentOffset(std::int64_t offset) { offset_ = offset; }
  // 0 for a byte file.
  std::int32_t RecordLength() const { return recordLength_; }

 private:
  // Fills the cache with the block at blockStart. Bytes that the host no longer has (the file
  // shrank since the open) read as zero.
  void Load(std::int64_t blockStart) {
    if (blockStart == blockStart_) return;
    blockStart_ = -1;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::int64_t>(kBlockSize, size_ - blockStart));
    // Only the bytes within the file are ever taken from the cache, so a small file gets a
    // small one. The host's bytes go in as they are read, zeros only after the last of them.
    if (blockRoom_ < wanted) {
      block_ = std::make_unique_for_overwrite<char[]>(wanted);
      blockRoom_ = wanted;
    }
    blockSize_ = wanted;
    const std::span<char> block(block_.get(), wanted);
    std::size_t have = 0;
    while (have < wanted) {
      const std::size_t got = File().ReadAt(blockStart + static_cast<std::int64_t>(have),
                                            block.subspan(have, wanted - have));
      if (got == 0) break;
      have += got;
    }
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(have), block.end(), '\0');
    blockStart_ = blockStart;
  }

  std::int64_t size_;
  std::int32_t recordLength_;
  std::int64_t offset_ = 0;
  std::unique_ptr<char[]> block_;  // the cache: its first blockSize_ bytes
  std::size_t blockRoom_ = 0;
  std::size_t blockSize_ = 0;
  std::int64_t blockStart_ = -1;
};

// The channel's file as the kind an operation needs; a file of another kind is refused as a free
// channel is. Every kind is final, so comparing the exact type decides what a dynamic_cast
// would, at a fraction of its cost on the path of every written item.
template <class Kind>
Kind& As(Channel& channel) {
  static_assert(std::is_final_v<Kind>, "a channel kind with subclasses needs dynamic_cast");
  if (typeid(channel) != typeid(Kind)) base::Raise(base::error::kBadFileNameOrNumber);
  return static_cast<Kind&>(channel);
}

}  // namespace

Files::Files(HostFileSystem& host) : host_(host) {}

Files::~Files() { AbandonAllFiles(); }

Channel& Files::InUse(int channel) {
  if (channel < 1 || channel > kLastChannel || channels_[channel] == nullptr) {
    base::Raise(base::error::kBadFileNameOrNumber);
  }
  return *channels_[channel];
}

void Files::CheckFree(int channel) {
  if (channel < 1 || channel > kLastChannel) base::Raise(base::error::kBadFileNameOrNumber);
  if (channels_[channel] != nullptr) base::Raise(base::error::kFileAlreadyOpen);
}

std::vector<FileIdentity> Files::OpenIdentities() const {
  std::vector<FileIdentity> identities;
  for (const auto& channel : channels_) {
    if (channel != nullptr) identities.push_back(channel->Identity());
  }
  return identities;
}

std::unique_ptr<HostFile> Files::OpenForReading(std::string_view name, HostOperation operation,
                                                bool mayTakeKept) {
  if (mayTakeKept) {
    for (auto kept = kept_.begin(); kept != kept_.end(); ++kept) {
      if (kept->name != name) continue;
      std::unique_ptr<HostFile> file = std::move(kept->file);
      kept_.erase(kept);
      return file;
    }
  }
  try {
    return host_.OpenForReading(name, operation);
  } catch (const base::RunError& failure) {
    // Without the kept files the open may find the handle it lacked, as it would have.
    if (failure.errorNumber != base::error::kTooManyFiles || kept_.empty()) throw;
  }
  kept_.clear();
  return host_.OpenForReading(name, operation);
}

void Files::OpenTextInput(int channel, std::string_view name) {
  CheckFree(channel);
  CheckFileName(name);
  channels_[channel] = std::make_unique<TextInputChannel>(
      OpenForReading(name, HostOperation::kTextInput, false), name);
}

std::string Files::ReadTextLine(int channel) {
  return As<TextInputChannel>(InUse(channel)).ReadTextLine();
}

void Files::OpenTextOutput(int channel, std::string_view name) {
  CheckFree(channel);
  CheckFileName(name);
  channels_[channel] =
      std::make_unique<TextOutputChannel>(host_.OpenForWriting(name, OpenIdentities()));
}

void Files::WriteItem(int channel, std::string_view text) {
  As<TextOutputChannel>(InUse(channel)).Append(text);
}

void Files::WriteLine(int channel, std::string_view text) {
  As<TextOutputChannel>(InUse(channel)).AppendLine({}, text);
}

void Files::WriteItemLine(int channel, std::string_view indent, const ItemLine& line) {
  As<TextOutputChannel>(InUse(channel)).AppendLine(indent, line.Text());
}

void Files::WriteFormedLine(int channel, const LineText& line) {
  As<TextOutputChannel>(InUse(channel)).AppendFormedLine(line);
}

void Files::OpenByteFile(int channel, std::string_view name) {
  CheckFree(channel);
  CheckFileName(name);
  channels_[channel] = std::make_unique<PositionedChannel>(
      OpenForReading(name, HostOperation::kByPosition, true), 0);
}

void Files::OpenRecordFile(int channel, std::string_view name, std::int32_t recordLength) {
  CheckFree(channel);
  // A record of no bytes would put every record at the start of the file.
  if (recordLength <= 0) base::Raise(base::error::kIllegalFunctionCall);
  CheckFileName(name);
  channels_[channel] = std::make_unique<PositionedChannel>(
      OpenForReading(name, HostOperation::kByPosition, true), recordLength);
}

std::int32_t Files::ReadBytesAt(int channel, std::int32_t position, std::span<char> into) {
  PositionedChannel& open = As<PositionedChannel>(InUse(channel));
  if (position <= 0) base::Raise(base::error::kBadRecordNumber);
  return open.ReadAt(std::int64_t{position} - 1, into);
}

std::int64_t Files::OpenedFileSize(int channel) {
  return As<PositionedChannel>(InUse(channel)).Size();
}

std::int32_t Files::ReadNextBytes(int channel, std::span<char> into) {
  PositionedChannel& open = As<PositionedChannel>(InUse(channel));
  return open.ReadAt(open.CurrentOffset(), into);
}

void Files::SetPosition(int channel, std::int32_t position) {
  PositionedChannel& open = As<PositionedChannel>(InUse(channel));
  if (position <= 0) base::Raise(base::error::kBadRecordNumber);
  open.SetCurrentOffset(std::int64_t{position} - 1);
}

std::int32_t Files::ReadRecordNumber(int channel, std::int32_t record, std::span<char> into) {
  PositionedChannel& open = As<PositionedChannel>(InUse(channel));
  const std::int32_t length = open.RecordLength();
  if (length == 0) base::Raise(base::error::kBadFileNameOrNumber);  // a byte file has no records
  if (record <= 0) base::Raise(base::error::kBadRecordNumber);
  // A buffer of another size than a record gets the record's first bytes, or the record and
  // zeros after it; it is never overrun.
  const std::size_t recordBytes = static_cast<std::size_t>(length);
  std::span<char> part = into.first(std::min(into.size(), recordBytes));
  const std::int32_t found = open.ReadAt((std::int64_t{record} - 1) * length, part);
  std::fill(into.begin() + static_cast<std::ptrdiff_t>(part.size()), into.end(), '\0');
  return found;
}

void Files::CloseFile(int channel) {
  if (channel < 1 || channel > kLastChannel) base::Raise(base::error::kBadFileNameOrNumber);
  if (channels_[channel] == nullptr) return;
  const std::unique_ptr<Channel> closing = std::move(channels_[channel]);
  closing->Finish();
}

void Files::CloseFileKeepingIt(int channel) {
  Channel& open = InUse(channel);
  if (typeid(open) != typeid(TextInputChannel) ||
      !static_cast<TextInputChannel&>(open).Untouched()) {
    CloseFile(channel);
    return;
  }
  const std::unique_ptr<Channel> closing = std::move(channels_[channel]);
  std::string name = static_cast<TextInputChannel&>(*closing).Name();
  kept_.push_back({std::move(name), closing->TakeFile()});
}

void Files::CloseAllFiles() {
  kept_.clear();
  // Every output's bytes reach the host before any output is closed (and so takes its file's
  // place, or writes it in place): a write that fails then, on a full disk or past the size
  // limit, leaves every output's file as it was.
  try {
    for (const auto& open : channels_) {
      if (open != nullptr && open->IsOutput()) open->Complete();
    }
  } catch (const base::RunError&) {
    AbandonAllFiles();
    throw;
  }
  // After a failed close the outputs still open are abandoned, not closed: the run has failed.
  std::optional<base::RunError> failure;
  host_.CloseTogether([&] {
    for (int channel = 1; channel <= kLastChannel; ++channel) {
      if (failure.has_value() && channels_[channel] != nullptr && channels_[channel]->IsOutput()) {
        channels_[channel].reset();
        continue;
      }
      try {
        CloseFile(channel);
      } catch (const base::RunError& e) {
        if (!failure.has_value()) failure = e;
      }
    }
  });
  if (failure.has_value()) throw *failure;
}

void Files::AbandonAllFiles() {
  // Releasing a host file that was not closed abandons it (see HostFile); an output's pending
  // bytes go with its channel.
  kept_.clear();
  for (auto& channel : channels_) channel.reset();
}

void Files::DeleteFile(std::string_view name) {
  CheckFileName(name);
  host_.Remove(name, OpenIdentities());
}

std::vector<DirectoryEntry> Files::ListDirectory(std::string_view name) {
  if (!name.empty()) CheckFileName(name);
  return host_.ListDirectory(name);
}

}  // namespace farwatcher::io
