#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/host_file_system.h"
#include "io/output.h"

namespace farwatcher::io {

class Channel;

// The program's files, reached through channels 1 to 255 that the caller numbers. A channel
// holds at most one open file of one kind: text input, text output, byte file or record file.
//
// Every operation raises base::RunError on failure and then has no other effect (a failed open
// leaves the channel free). Numbers: 52 for a channel of 0 or above 255, or an operation on a
// channel with no file or a file of the wrong kind; 55 for an open on a channel in use, and for
// OpenTextOutput or DeleteFile of a file that is open on some channel (the same file, however
// it is spelled); 62 for ReadTextLine with no byte left; 63 for a position or record number of
// 0 or less; 64 for a name that is empty or holds a control character, one of " + , ; < = > [ ]
// | * ?, or a colon other than one after a leading drive letter (checked before the host is
// asked); the other name and host errors as the host file system maps them (64, 67, 68, 70, 75,
// 76, 53, 57, 61).
//
// Positions are 1-based and 32-bit. Reads beyond the end of a file are no error: the missing
// bytes read as zero and `found` counts the bytes that lay inside the file.
//
// Written bytes are buffered and reach the file at the latest when it is closed; a failure at
// any write or at the close raises its base::RunError, so no output is lost silently. An output
// file is complete only once it is closed: until then its name reaches what it reached before,
// and a file abandoned before its close, or whose close fails, leaves it so (one written in
// place, such as a device or a file with several names, gets its bytes only at its close;
// HostFileSystem::OpenForWriting has the rules). Byte and record files are read through a block
// buffer, so a whole loader costs a few system calls.
class Files {
 public:
  static constexpr int kLastChannel = 255;

  explicit Files(HostFileSystem& host);
  ~Files();  // abandons what is still open (AbandonAllFiles)

  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Text files. Lines of an output file end in CR LF; nothing else is ever added.
  static constexpr std::string_view kLineEnd = "\r\n";
  void OpenTextInput(int channel, std::string_view name);
  // The next line: bytes up to a CR (an LF right after it is consumed too), the end of the
  // file or a byte 26. Zero bytes are dropped; a lone LF is an ordinary byte of the line. A line
  // of more than 32767 bytes (zero bytes included) raises 5, the number of a text that long,
  // once its 32768th byte is read: a file with no line end is never read further.
  std::string ReadTextLine(int channel);
  // Creates the file, or replaces an existing one: after the close it holds exactly the bytes
  // written.
  void OpenTextOutput(int channel, std::string_view name);
  void WriteItem(int channel, std::string_view text);
  void WriteLine(int channel, std::string_view text);
  // WriteLine of the indent and the bytes of the line's items, which a file takes as they are.
  void WriteItemLine(int channel, std::string_view indent, const ItemLine& line);
  // WriteLine of the text that the line forms, formed straight into the file's buffer. Should
  // the forming raise, the file gets none of the line.
  void WriteFormedLine(int channel, const LineText& line);

  // Byte and record files: opened for reading only; the file is never changed.
  void OpenByteFile(int channel, std::string_view name);
  // A recordLength of 0 or less raises 5.
  void OpenRecordFile(int channel, std::string_view name, std::int32_t recordLength);
  // Fills `into` from the 1-based byte position; returns `found`. The current position becomes
  // position - 1 + found.
  std::int32_t ReadBytesAt(int channel, std::int32_t position, std::span<char> into);
  // The size in bytes of the byte or record file on the channel, as it was at the open: the
  // bytes that ReadBytesAt finds.
  std::int64_t OpenedFileSize(int channel);
  // As ReadBytesAt, from the current position.
  std::int32_t ReadNextBytes(int channel, std::span<char> into);
  // The current position becomes byte offset position - 1.
  void SetPosition(int channel, std::int32_t position);
  // Record r (1-based) of a record file: recordLength bytes from offset (r - 1) x recordLength,
  // computed without overflow. `into` should hold recordLength bytes; a shorter one gets the
  // record's first bytes, a longer one zeros after the record. 52 on a byte file.
  std::int32_t ReadRecordNumber(int channel, std::int32_t record, std::span<char> into);

  // Completes pending writes and closes; a channel with no open file is passed over. The
  // channel is free afterwards even when completing the writes failed.
  void CloseFile(int channel);
  // Closes every open channel in the order of the channels; every channel is free afterwards.
  // First every output's pending bytes go to the host: when that fails, every file is abandoned
  // (AbandonAllFiles) and the failure raised, so no output takes its file's place. Then each
  // channel is closed; after a failed close, the outputs not closed yet are abandoned, and the
  // first failure is raised after all of them.
  void CloseAllFiles();
  // CloseFile of a text input channel from which nothing was read, keeping the file it had
  // open: the next OpenByteFile or OpenRecordFile of the same name, spelled the same, takes it
  // instead of asking the host again, so that a file checked for its presence and then loaded is
  // opened once. Every report stays what a second open would give: an open that finds no file
  // handle left (67) lets the kept files go and asks once more, and the kept files go at
  // CloseAllFiles and AbandonAllFiles too.
  void CloseFileKeepingIt(int channel);
  // Closes every channel after a failure that ends the run, completing nothing: the pending
  // bytes of an output are dropped, and an output that was to replace its file at the close
  // leaves that file as it was before the run (or absent). Raises nothing.
  void AbandonAllFiles();
  void DeleteFile(std::string_view name);

  // The entries of the directory `name`, "" for the current one (HostFileSystem::ListDirectory:
  // one pass, with each entry's kind). Any other name is checked as the name of a file is.
  std::vector<DirectoryEntry> ListDirectory(std::string_view name);

 private:
  // The channel's file; 52 for a bad channel number or a free channel.
  Channel& InUse(int channel);
  // 52 for a bad channel number, 55 for a channel in use.
  void CheckFree(int channel);
  // The files open on all channels, so that the host can refuse to empty or delete one of them.
  std::vector<FileIdentity> OpenIdentities() const;
  // The host's open for reading of `name`, or the file that CloseFileKeepingIt kept for it when
  // `mayTakeKept`.
  std::unique_ptr<HostFile> OpenForReading(std::string_view name, HostOperation operation,
                                           bool mayTakeKept);

  struct KeptFile {
    std::string name;
    std::unique_ptr<HostFile> file;
  };

  HostFileSystem& host_;
  std::array<std::unique_ptr<Channel>, kLastChannel + 1> channels_;
  std::vector<KeptFile> kept_;
};

// A text output channel as a listing destination.
class ChannelOutput final : public Output {
 public:
  ChannelOutput(Files& files, int channel) : files_(files), channel_(channel) {}
  void WriteItem(std::string_view text) override { files_.WriteItem(channel_, text); }
  void WriteLine(std::string_view text) override { files_.WriteLine(channel_, text); }
  std::string_view PlainLineEnd() const override { return Files::kLineEnd; }
  void WriteItemLine(std::string_view indent, const ItemLine& line) override {
    files_.WriteItemLine(channel_, indent, line);
  }
  void WriteFormedLine(const LineText& line) override { files_.WriteFormedLine(channel_, line); }

 private:
  Files& files_;
  int channel_;
};

}  // namespace farwatcher::io
