#include "driver/run.h"

#include <array>
#include <memory>
#include <string_view>

#include "base/ascii.h"
#include "base/run_error.h"
#include "driver/command_line.h"
#include "driver/file_error.h"
#include "driver/player_number.h"
#include "driver/run_sequence.h"
#include "driver/run_state.h"
#include "driver/run_steps.h"
#include "gamedata/channels.h"
#include "gamedata/static_tables.h"
#include "gamedata/tables.h"
#include "gamedata/turn_files.h"
#include "io/console.h"
#include "io/console_device.h"
#include "io/files.h"
#include "io/host_file_system.h"
#include "io/unhandled_error.h"
#include "report/listing.h"
#include "text/format.h"

namespace farwatcher::driver {

namespace {

inline constexpr std::array<std::string_view, 4> kStaticFiles = {"hullspec.dat", "planet.nm",
                                                                 "xyplan.dat", "race.nm"};
inline constexpr std::array<std::string_view, 4> kTitleLines = {"MERIDANTHOS 3.x", "FARWATCHER",
                                                                "by", "Quorvandel"};
inline constexpr std::int16_t kTitleWidth = 75;
inline constexpr std::int16_t kFirstTurn = 1;
inline constexpr std::int16_t kLastTurn = 500;


void RunSequence(Session& session) {
  io::Console& console = session.console;
  io::Files& files = session.files;
  RunState& state = session.state;
  auto tables = std::make_unique<gamedata::GameTables>();

  io::SetCodeLocation(step::kBanner);
  ShowBanner(console);
  CheckResetOption(session);

  io::SetCodeLocation(step::kStaticFileChecks);
  for (std::string_view name : kStaticFiles) CheckFilePresent(session, std::string(name));

  io::SetCodeLocation(step::kLoadHullNames);
  gamedata::LoadHullNames(files, tables->hulls);
  io::SetCodeLocation(step::kLoadPlanets);
  gamedata::LoadPlanets(files, tables->planets);
  io::SetCodeLocation(step::kLoadRaces);
  gamedata::LoadRaces(files, tables->races);

  // A number given on the command line leaves player.dat alone.
  state.playerNumberText =
      session.playerOption.empty() ? ReadPlayerNumber(session) : session.playerOption;
  io::SetCodeLocation(step::kTurnDirectory);
  state.turnDirectory = ReadTurnDirectory(session.commandLine);
  io::SetCodeLocation(step::kPlayerNumberValue);
  state.playerNumber = text::RoundToInteger(text::NumericValue(state.playerNumberText));

  io::SetCodeLocation(step::kTurnPrompt);
  state.turnNumber = session.turnOption ? *session.turnOption : AskTurnNumber(console);
  state.turnText = text::RightJustifyNumber(state.turnNumber, 3, "0");
  console.WriteLine("");

  io::SetCodeLocation(step::kTurnFileOpens);
  state.targetFileName = "target" + state.playerNumberText + ".dat";
  state.shipPositionFileName = "shipxy" + state.playerNumberText + ".dat";
  JoinDirectory(state.targetFileName, state.turnDirectory);
  JoinDirectory(state.shipPositionFileName, state.turnDirectory);
  CheckFilePresent(session, state.targetFileName);
  files.OpenByteFile(gamedata::channel::kTarget, state.targetFileName);
  CheckFilePresent(session, state.shipPositionFileName);
  files.OpenByteFile(gamedata::channel::kShipPosition, state.shipPositionFileName);

  io::SetCodeLocation(step::kLoadTargets);
  gamedata::LoadTargets(files, tables->ships);
  io::SetCodeLocation(step::kLoadShipPositions);
  gamedata::LoadShipPositions(files, tables->ships);
  files.CloseFile(gamedata::channel::kShipPosition);

  io::SetCodeLocation(step::kOutputCreation);
  state.reportFileName = "sight" + state.turnText + ".txt";
  state.databaseFileName = "sight" + state.turnText + ".db";
  try {
    state.currentFileName = state.databaseFileName;
    files.OpenTextOutput(gamedata::channel::kDatabase, state.currentFileName);
    state.currentFileName = state.reportFileName;
    files.OpenTextOutput(gamedata::channel::kReport, state.currentFileName);
  } catch (const base::RunError& failure) {
    ReportFileError(failure.errorNumber, session);
  }

  io::SetCodeLocation(step::kListing);
  io::ChannelOutput reportFile(files, gamedata::channel::kReport);
  io::ChannelOutput databaseFile(files, gamedata::channel::kDatabase);
  report::ListForeignShips(*tables, state.playerNumber, state.turnNumber,
                           {.screen = console, .report = reportFile, .database = databaseFile});

  io::SetCodeLocation(step::kFinalClose);
  files.CloseAllFiles();
  console.Flush();
}

}  // namespace

void ShowBanner(io::Console& console) {
  console.ClearScreen();
  console.WriteLine("");
  for (std::string_view line : kTitleLines) console.WriteLine(text::CenterText(line, kTitleWidth));
  for (int i = 0; i < 4; ++i) console.WriteLine("");
}

std::string ReadTurnDirectory(std::string_view commandLine) {
  if (commandLine.empty()) return {};
  return text::TrimText(base::AsciiLowerCase(commandLine));
}

void JoinDirectory(std::string& name, std::string_view directory) {
  if (directory.empty()) return;
  std::string joined(directory);
  joined += '\\';
  joined += name;
  if (joined.size() > base::kMaxTextLength) throw base::RunError(base::error::kIllegalFunctionCall);
  name = std::move(joined);
  text::ReplaceAll(name, "\\\\", "\\");
}

std::int16_t AskTurnNumber(io::Console& console) {
  console.WriteItem("Current Turn # ? ");
  for (;;) {
    const std::string entry = console.ReadConsoleLine();
    try {
      const std::int16_t turn = text::RoundToInteger(text::NumericValue(entry));
      if (turn >= kFirstTurn && turn <= kLastTurn) return turn;
    } catch (const base::RunError&) {
      // A value that does not convert is refused like any other value out of range.
    }
    console.WriteItem("\a");
    console.WriteItem("Say what ? ");
  }
}

int RunProgram(const std::vector<std::string>& arguments, io::Console& console, io::Files& files) {
  const CommandLine commandLine = ParseCommandLine(arguments);
  try {
    // Everything before the banner belongs to this step; of it only the argument text can fail,
    // when it is too long for a text (5).
    io::SetCodeLocation(step::kCommandLine);
    switch (commandLine.action) {
      case CommandLine::Action::kUsageError:
        // Before anything else is written or opened: a mistyped line changes nothing.
        console.WriteErrorLine(UsageErrorLine(commandLine.reason));
        console.WriteErrorLine(kUsageHintLine);
        return kUsageErrorStatus;
      case CommandLine::Action::kHelp:
        console.WriteItem(UsageText());
        console.Flush();
        return 0;
      case CommandLine::Action::kVersion:
        console.WriteItem(VersionText());
        console.Flush();
        return 0;
      case CommandLine::Action::kRun:
        break;
    }
    Session session{console, files, io::CommandLineText(commandLine.argumentText), {}};
    session.turnOption = commandLine.turnNumber;
    session.playerOption = commandLine.playerNumberText;
    RunSequence(session);
    return 0;
  } catch (const EndRun& end) {
    try {
      console.Flush();
    } catch (const base::RunError&) {
      return 1;
    }
    return end.exitStatus;
  } catch (const base::RunError& failure) {
    return io::ReportUnhandledError(failure.errorNumber, console, files);
  } catch (const io::BreakRequested&) {
    return io::ReportBreak(console, files);
  }
}

int RunOnHost(const std::vector<std::string>& arguments) {
  const std::unique_ptr<io::ConsoleDevice> device = io::MakeHostConsoleDevice();
  const std::unique_ptr<io::HostFileSystem> host = io::MakeHostFileSystem();
  io::Console console(*device);
  io::Files files(*host);
  return RunProgram(arguments, console, files);
}

}  // namespace farwatcher::driver
