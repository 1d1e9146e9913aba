#include "driver/file_error.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/run_error.h"
#include "driver/channels.h"
#include "driver/command_line.h"
#include "driver/run_sequence.h"
#include "io/code_location.h"
#include "io/console.h"
#include "io/current_directory.h"
#include "io/files.h"
#include "text/format.h"

namespace farwatcher::driver {

namespace {

// The player numbers whose files a turn directory can hold: target1.dat to target11.dat.
constexpr int kLastPlayer = 11;

// What went wrong with a file, in the words of a person rather than of the error table.
std::string_view PlainReason(std::int16_t errorNumber) {
  switch (errorNumber) {
    case base::error::kFileNotFound:
      return "file not found";
    case base::error::kPathNotFound:
      return "directory not found";
    case base::error::kPathFileAccessError:
      return "cannot be opened: it is a directory or a read-only file";
    case base::error::kPermissionDenied:
      return "permission denied";
    case base::error::kTooManyFiles:
      return "cannot be opened: no file handle or no room left";
    case base::error::kDiskFull:
      return "no room left on the disk";
    case base::error::kFileAlreadyOpen:
      return "already open under another name";
    case base::error::kBadFileName:
      return "not a valid file name";
    case base::error::kDeviceUnavailable:
      return "names a drive, which this system does not have";
    case base::error::kDeviceIoError:
      return "reading or writing failed";
    case base::error::kInputPastEndOfFile:
      return "standard input ended before an answer";
    case base::error::kIllegalFunctionCall:
      return "a text grew longer than 32767 bytes";
    default:
      return base::ErrorMessageText(errorNumber);
  }
}

std::string ErrorNumberText(std::int16_t errorNumber) {
  return "(error " + std::to_string(errorNumber) + ")";
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAbsolute(std::string_view directory) {
  if (!directory.empty() && IsSeparator(directory[0])) return true;
  return directory.size() >= 2 && base::IsAsciiLetter(directory[0]) && directory[1] == ':';
}

// The directory a file name of the run is in, as a person would look for it: the directory part
// of the name, put behind the current directory unless it is absolute. The separators are the
// current directory's own ('\' on Windows).
std::string DirectoryOf(std::string_view fileName) {
  const std::size_t last = fileName.find_last_of("/\\");
  std::string part(last == std::string_view::npos ? std::string_view{} : fileName.substr(0, last));
  if (IsAbsolute(part)) return part;
  std::string current = io::CurrentDirectoryName();
  if (current.empty()) current = "the current directory";
  if (part.empty()) return current;
  const char separator = current.find('\\') != std::string::npos ? '\\' : '/';
  for (char& c : part) {
    if (IsSeparator(c)) c = separator;
  }
  if (!IsSeparator(current.back())) current += separator;
  return current + part;
}

std::string_view BaseName(std::string_view fileName) {
  const std::size_t last = fileName.find_last_of("/\\");
  return last == std::string_view::npos ? fileName : fileName.substr(last + 1);
}

// True when the file can be opened for reading; nothing is reported either way.
bool Exists(io::Files& files, const std::string& name) {
  try {
    files.OpenTextInput(channel::kPresenceCheck, name);
    files.CloseFile(channel::kPresenceCheck);
    return true;
  } catch (const base::RunError&) {
    return false;
  }
}

// The players other than this one whose target files the turn directory holds.
std::vector<std::string> OtherPlayersHere(Session& session) {
  std::vector<std::string> players;
  for (int player = 1; player <= kLastPlayer; ++player) {
    const std::string number = std::to_string(player);
    if (number == session.state.playerNumberText) continue;
    std::string name = "target" + number + ".dat";
    try {
      JoinDirectory(name, session.state.turnDirectory);
    } catch (const base::RunError&) {
      return {};  // a directory too long for a name: its files were never within reach
    }
    if (Exists(session.files, name)) players.push_back(number);
  }
  return players;
}

// A word as a POSIX shell takes it: as it is when it holds only letters, digits and "_./-~+,:@%",
// otherwise between double quotes, with '"', '\', '$' and '`' escaped (a message quotes the
// whole command between single quotes).
std::string ShellWord(std::string_view word) {
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return base::IsAsciiLetter(c) || (c >= '0' && c <= '9') ||
           std::string_view("_./-~+,:@%").find(c) != std::string_view::npos;
  });
  if (plain) return std::string(word);
  std::string quoted = "\"";
  for (const char c : word) {
    if (std::string_view("\"\\$`").find(c) != std::string_view::npos) quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A run that misses its target file where other players' are was most likely given the wrong
// number, which player.dat then keeps for every later run: say which numbers would do and how
// to give one. The reset must be run where this run was, so it gets this run's -C directories.
std::string OtherPlayersHint(const std::vector<std::string>& players, const Session& session) {
  std::string files;
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (i > 0) files += i + 1 == players.size() ? " and " : ", ";
    files += "target" + players[i] + ".dat";
  }
  std::string reset = "farwatcher";
  for (const std::string& directory : session.directoryOptions) {
    reset += " -C " + ShellWord(directory);
  }
  reset += " RESET";
  const bool playerOption = !session.playerOption.empty();
  std::string line = "farwatcher: this directory has " + files + "; ";
  if (players.size() == 1) {
    line += "if you are player " + players[0] + ", ";
    line += playerOption ? "use --player " + players[0]
                         : "run '" + reset + "' or use --player " + players[0];
  } else {
    line += "if you are one of those players, ";
    line += playerOption ? "use --player with your number"
                         : "run '" + reset + "' or use --player with your number";
  }
  return ControlBytesEscaped(line);
}

}  // namespace

bool IsScripted(const Session& session) { return session.turnOption.has_value(); }

std::string FileFailureLine(std::int16_t errorNumber, std::string_view fileName) {
  // The names come from the command line and the host: their control bytes are escaped.
  const std::string directory = ControlBytesEscaped(DirectoryOf(fileName));
  std::string line = "farwatcher: " + ControlBytesEscaped(BaseName(fileName)) + ": ";
  if (errorNumber == base::error::kPathNotFound) {
    line += "directory " + directory + " not found";
  } else {
    line += std::string(PlainReason(errorNumber)) + " in " + directory;
  }
  return line + " " + ErrorNumberText(errorNumber);
}

std::string UnhandledFailureLine(std::int16_t errorNumber) {
  return "farwatcher: " + std::string(PlainReason(errorNumber)) + " " +
         ErrorNumberText(errorNumber) + " at address " +
         io::FormatCodeLocation(io::CurrentCodeLocation());
}

void WriteAfterReport(io::Console& console, std::string_view line) {
  try {
    console.Flush();
  } catch (const base::RunError&) {
    // Standard output is gone; standard error is where the failure can still be seen.
  }
  console.WriteErrorLine(line);
}

void ReportFileError(std::int16_t errorNumber, const std::string& name, Session& session) {
  io::Console& console = session.console;
  console.WriteLine("");
  console.WriteLine("");
  console.WriteLine("\a");
  console.WriteLine("*** PROGRAM ERROR ***");
  if (errorNumber == base::error::kFileNotFound) {
    console.WriteItem("UNABLE TO ACCESS FILE: ");
    console.WriteLine(name);
  } else if (errorNumber == base::error::kPathNotFound) {
    console.WriteItem("UNABLE TO LOCATE PATH FOR FILE: ");
    console.WriteLine(name);
  } else {
    console.WriteLine("");
    console.WriteLine("");
    console.WriteLine("\a");
    console.WriteItem("PROBLEMS ACCESSING FILE: ");
    console.WriteLine(name);
    console.WriteItem("ERROR CODE: ");
    console.WriteItem(text::ListNumberText(errorNumber));
    console.WriteLine("   (See Basic Manual, p. 392)");
  }
  // The run ends here: an output created already does not replace the earlier one.
  session.files.AbandonAllFiles();
  if (IsScripted(session)) WriteAfterReport(console, FileFailureLine(errorNumber, name));
  if (errorNumber == base::error::kFileNotFound && !session.state.targetFileName.empty() &&
      name == session.state.targetFileName) {
    const std::vector<std::string> players = OtherPlayersHere(session);
    if (!players.empty()) {
      WriteAfterReport(console, OtherPlayersHint(players, session));
    }
  }
  throw EndRun{1};
}

void CheckFilePresent(Session& session, const std::string& name) {
  try {
    session.files.OpenTextInput(channel::kPresenceCheck, name);
    // Kept for the load that follows, which then opens nothing again.
    session.files.CloseFileKeepingIt(channel::kPresenceCheck);
  } catch (const base::RunError& failure) {
    ReportFileError(failure.errorNumber, name, session);
  }
}

}  // namespace farwatcher::driver
