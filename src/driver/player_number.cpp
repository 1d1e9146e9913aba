/*
 * Gets the player number from player.dat, asking for it when the file is missing, and deletes that
 * file on a reset. An existing file and a finished dialogue both leave it open on
 * channel::kPlayerFile, so one read and one close serve both paths. A completed reset and a failed
 * first open of an existing file throw EndRun, which RunProgram turns into the exit status.
 */
#include "driver/player_number.h"

#include <string_view>

#include "base/ascii.h"
#include "base/run_error.h"
#include "driver/channels.h"
#include "driver/code_locations.h"
#include "driver/file_error.h"
#include "io/console.h"
#include "io/files.h"
#include "text/format.h"

namespace farwatcher::driver {

namespace {

inline constexpr std::string_view kPlayerFileName = "player.dat";
inline constexpr std::string_view kPlayerAnswers = "123456789AB";

}  // namespace

std::string ReadPlayerNumber(Session& session) {
  bool missing = false;
  try {
    session.files.OpenTextInput(channel::kPlayerFile, kPlayerFileName);
  } catch (const base::RunError& failure) {
    if (failure.errorNumber != base::error::kFileNotFound) {
      PlayerFileError(failure.errorNumber, session);
    }
    // Reached only for a missing file, since PlayerFileError does not return. The dialogue runs
    // after the handler, so its own errors are not reported here.
    missing = true;
  }
  if (missing) RunStep(location::kPlayerNumberAsked, AskPlayerNumber, session);
  std::string number = text::TrimText(session.files.ReadTextLine(channel::kPlayerFile));
  session.files.CloseFile(channel::kPlayerFile);
  return number;
}

void AskPlayerNumber(Session& session) {
  io::Console& console = session.console;
  std::string answer;
  for (;;) {
    console.WriteLine("");
    console.WriteItem("Enter your player number (123456789AB) ? ");
    answer = text::TrimText(base::AsciiUpperCase(console.ReadConsoleLine()));
    // The size test comes first, so an empty answer never reaches answer[0], and "10" typed in
    // full is refused.
    if (answer.size() == 1 && kPlayerAnswers.find(answer[0]) != std::string_view::npos) break;
    console.WriteItem("\a");
    console.WriteLine("Try again...");
  }
  console.WriteLine("");
  console.WriteLine("");
  // Stored in decimal because the text also forms file names: "b" becomes "B", then "11", giving
  // target11.dat.
  if (answer == "A") answer = "10";
  if (answer == "B") answer = "11";
  session.files.OpenTextOutput(channel::kPlayerFile, kPlayerFileName);
  session.files.WriteLine(channel::kPlayerFile, answer);
  session.files.CloseFile(channel::kPlayerFile);
  session.files.OpenTextInput(channel::kPlayerFile, kPlayerFileName);
}

void PlayerFileError(std::int16_t errorNumber, Session& session) {
  io::Console& console = session.console;
  console.WriteLine("");
  console.WriteLine("");
  console.WriteLine("\a");
  console.WriteLine("Unrecoverable error attempting to access file: PLAYER.DAT");
  console.WriteItem("Error Code: ");
  console.WriteItem(text::ListNumberText(errorNumber));
  console.WriteLine("   (p. 392)");
  // Closed before the throw, as RunProgram only flushes the console when it catches EndRun.
  session.files.CloseAllFiles();
  if (IsScripted(session)) {
    WriteAfterReport(console, FileFailureLine(errorNumber, kPlayerFileName));
  }
  throw EndRun{1};
}

void CheckResetOption(Session& session) {
  if (!session.resetOption) return;
  try {
    session.files.DeleteFile(kPlayerFileName);
  } catch (const base::RunError& failure) {
    // With no number stored there is nothing to forget: the reset has done its job.
    if (failure.errorNumber != base::error::kFileNotFound) throw;
  }
  io::Console& console = session.console;
  console.WriteLine("");
  console.WriteLine("");
  console.WriteLine("Old Player Number delete!");
  console.WriteLine("");
  session.files.CloseAllFiles();
  throw EndRun{0};
}

}  // namespace farwatcher::driver
