#include "driver/run.h"

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/run_error.h"
#include "driver/channels.h"
#include "driver/code_locations.h"
#include "driver/command_line.h"
#include "driver/file_error.h"
#include "driver/inbound.h"
#include "driver/player_number.h"
#include "driver/run_sequence.h"
#include "driver/run_state.h"
#include "driver/tracks.h"
#include "gamedata/static_tables.h"
#include "gamedata/tables.h"
#include "gamedata/turn_files.h"
#include "history/history.h"
#include "io/console.h"
#include "io/console_device.h"
#include "io/current_directory.h"
#include "io/files.h"
#include "io/host_file_system.h"
#include "io/unhandled_error.h"
#include "report/listing.h"
#include "starmap/star_map.h"
#include "text/format.h"

namespace farwatcher::driver {

namespace {

inline constexpr std::array<std::string_view, 4> kStaticFiles = {"hullspec.dat", "planet.nm",
                                                                 "xyplan.dat", "race.nm"};
inline constexpr std::array<std::string_view, 4> kTitleLines = {"MERIDANTHOS 3.x", "FARWATCHER",
                                                                "by", "Quorvandel"};
inline constexpr std::int16_t kTitleWidth = 75;

void CheckStaticFilesPresent(Session& session) {
  for (std::string_view name : kStaticFiles) CheckFilePresent(session, std::string(name));
}

std::int16_t PlayerNumberValue(const std::string& numberText) {
  return text::RoundToInteger(text::NumericValue(numberText));
}

// The turn prompt, or the turn given on the command line, and the empty line after the entry.
void TakeTurnNumber(Session& session) {
  RunState& state = session.state;
  state.turnNumber = session.turnOption ? *session.turnOption : AskTurnNumber(session.console);
  session.console.WriteLine("");
}

// Both turn files are checked under the file-error report before they are opened.
void OpenTurnFiles(Session& session) {
  RunState& state = session.state;
  state.targetFileName = "target" + state.playerNumberText + ".dat";
  state.shipPositionFileName = "shipxy" + state.playerNumberText + ".dat";
  JoinDirectory(state.targetFileName, state.turnDirectory);
  JoinDirectory(state.shipPositionFileName, state.turnDirectory);
  CheckFilePresent(session, state.targetFileName);
  session.files.OpenByteFile(channel::kTarget, state.targetFileName);
  CheckFilePresent(session, state.shipPositionFileName);
  session.files.OpenByteFile(channel::kShipPosition, state.shipPositionFileName);
}

// Closing the ship position file frees its channel for the text report.
void LoadShipPositionFile(Session& session, gamedata::ShipTable& ships) {
  gamedata::LoadShipPositions(session.files, channel::kShipPosition, ships);
  session.files.CloseFile(channel::kShipPosition);
}

// The database file first, then the text report, then with --map the star map, all under the
// file-error report.
void CreateOutputs(Session& session) {
  const auto create = [&session](int channel, history::TurnOutput output) {
    const std::string name = history::TurnOutputName(session.state.turnNumber, output);
    try {
      session.files.OpenTextOutput(channel, name);
    } catch (const base::RunError& failure) {
      ReportFileError(failure.errorNumber, name, session);
    }
  };
  // The history of later runs reads this turn's rows back under the database file's name.
  create(channel::kDatabase, history::TurnOutput::kDatabase);
  create(channel::kReport, history::TurnOutput::kReport);
  if (session.mapOption) create(channel::kMap, history::TurnOutput::kMap);
}

// The entries on the screen and in the text report, and the rows of the database file.
// With `kept`, each entry's lines are kept there for the star map's tooltips.
void ListShips(Session& session, const gamedata::GameTables& tables,
               const std::vector<report::ListedShip>& listed, report::EntryTexts* kept) {
  io::ChannelOutput reportFile(session.files, channel::kReport);
  io::ChannelOutput databaseFile(session.files, channel::kDatabase);
  report::ListForeignShips(
      tables, listed, session.state.turnNumber,
      {.screen = session.console, .report = reportFile, .database = databaseFile}, kept);
}

// The star map draws each ship's positions of up to this many turns before the listed one.
inline constexpr int kMapTrackTurns = 10;

// Each map ship's positions and headings in the sight files of the turns before this one, as
// its track (a ship with none is new this turn), all of them in `tracks`, allocated once at their
// size, one ship's after another. What those files do not give goes to standard error as --track
// says it; the map is drawn without it.
void AddEarlierPositions(Session& session, std::vector<starmap::MapShip>& ships,
                         std::vector<starmap::TrackPoint>& tracks) {
  const history::TurnRange turns = history::TurnsBefore(session.state.turnNumber, kMapTrackTurns);
  const history::History history = RunStep(location::kHistoryRead, history::ReadHistory,
                                           session.files, channel::kHistory, turns);
  for (const std::string& note : history::HistoryNotes(history)) {
    session.console.WriteErrorLine("farwatcher: " + note);
  }
  // Where the ship of each id lies among `ships`; the history's other ships are not drawn.
  constexpr std::size_t kNoShip = SIZE_MAX;
  std::array<std::size_t, gamedata::kLastShip + 1> shipOfId;
  shipOfId.fill(kNoShip);
  for (std::size_t i = 0; i < ships.size(); ++i) {
    const int id = ships[i].id;
    if (id >= 1 && id <= gamedata::kLastShip) shipOfId[static_cast<std::size_t>(id)] = i;
  }
  const auto drawn = [&shipOfId](std::int16_t id) {
    return id >= 1 && id <= gamedata::kLastShip &&
           shipOfId[static_cast<std::size_t>(id)] != kNoShip;
  };
  std::size_t count = 0;
  for (const auto& [id, sightings] : history.ships) {
    if (drawn(id)) count += sightings.size();
  }
  // Sized once and never moved: the ships' tracks are views of it.
  tracks.resize(count);
  starmap::TrackPoint* next = tracks.data();
  for (const auto& [id, sightings] : history.ships) {
    if (!drawn(id)) continue;
    ships[shipOfId[static_cast<std::size_t>(id)]].track = std::span(next, sightings.size());
    for (const history::Sighting& seen : sightings) {
      *next++ = {seen.turn, seen.x, seen.y, seen.heading.value_or(-1)};
    }
  }
}

// The star map of the ships as the listing listed them, each with its track and the lines of its
// entry as the listing formed them (`entries`, in the same order).
void WriteStarMap(Session& session, const gamedata::GameTables& tables,
                  const std::vector<report::ListedShip>& listed,
                  const report::EntryTexts& entries) {
  std::vector<starmap::MapShip> ships;
  ships.reserve(listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const report::ListedShip& ship = listed[i];
    ships.push_back({ship.id, ship.record, {}, entries.IdentityLine(i), entries.CourseLine(i)});
  }
  std::vector<starmap::TrackPoint> tracks;
  AddEarlierPositions(session, ships, tracks);
  io::ChannelOutput map(session.files, channel::kMap);
  starmap::WriteStarMap(map,
                        {tables.planets, tables.races, tables.hulls, session.state.turnNumber,
                         session.state.playerNumber},
                        ships);
}

void CloseEverything(Session& session) {
  session.files.CloseAllFiles();
  session.console.Flush();
}

// Each step runs at its own code location (code_locations.h).
void RunSequence(Session& session) {
  io::Files& files = session.files;
  RunState& state = session.state;
  // Default-initialised: every member has its own initialiser, so value-initialisation would
  // zero the 40 KB once more before it.
  const auto tables = std::make_unique_for_overwrite<gamedata::GameTables>();

  RunStep(location::kBanner, ShowBanner, session.console);
  RunStep(location::kReset, CheckResetOption, session);
  RunStep(location::kStaticFileChecks, CheckStaticFilesPresent, session);
  RunStep(location::kLoadHullNames, gamedata::LoadHullNames, files, channel::kHullNames,
          tables->hulls);
  RunStep(location::kLoadPlanets, gamedata::LoadPlanets, files,
          gamedata::PlanetFileChannels{channel::kPlanetNames, channel::kPlanetPositions},
          tables->planets);
  RunStep(location::kLoadRaces, gamedata::LoadRaces, files, channel::kRaceNames, tables->races);

  // A number given on the command line leaves player.dat alone.
  state.playerNumberText = session.playerOption.empty()
                               ? RunStep(location::kPlayerFileRead, ReadPlayerNumber, session)
                               : session.playerOption;
  state.turnDirectory = RunStep(location::kTurnDirectory, ReadTurnDirectory, session.commandLine);
  state.playerNumber =
      RunStep(location::kPlayerNumberValue, PlayerNumberValue, state.playerNumberText);
  RunStep(location::kTurnPrompt, TakeTurnNumber, session);

  RunStep(location::kTurnFileOpens, OpenTurnFiles, session);
  RunStep(location::kLoadTargets, gamedata::LoadTargets, files, channel::kTarget, tables->ships);
  RunStep(location::kLoadShipPositions, LoadShipPositionFile, session, tables->ships);

  RunStep(location::kOutputCreation, CreateOutputs, session);
  // The ships are chosen and their courses estimated once: the listing, its database rows and
  // the star map all show these copies.
  const std::vector<report::ListedShip> listed =
      RunStep(location::kListing, report::ListedShips, *tables, state.playerNumber);
  // The star map's tooltips show the listing's entries, kept as the listing forms them.
  report::EntryTexts entries;
  RunStep(location::kListing, ListShips, session, *tables, listed,
          session.mapOption ? &entries : nullptr);
  if (session.mapOption) {
    RunStep(location::kStarMap, WriteStarMap, session, *tables, listed, entries);
  }
  RunStep(location::kFinalClose, CloseEverything, session);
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
      if (turn >= gamedata::kFirstTurn && turn <= gamedata::kLastTurn) return turn;
    } catch (const base::RunError&) {
      // A value that does not convert is refused like any other value out of range.
    }
    console.WriteItem("\a");
    console.WriteItem("Say what ? ");
  }
}

namespace {

// Enters each directory of -C in turn. Returns false, after saying why on standard error, when
// one cannot be entered: then nothing has been read or written.
bool EnterDirectories(const CommandLine& commandLine, io::Console& console,
                      const EnterDirectory& enterDirectory) {
  if (!enterDirectory) return true;
  for (const std::string& directory : commandLine.directories) {
    if (const std::optional<std::string> reason = enterDirectory(directory)) {
      console.WriteErrorLine("farwatcher: cannot change to " + QuotedWord(directory) + ": " +
                             *reason);
      return false;
    }
  }
  return true;
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments, io::Console& console, io::Files& files,
               const EnterDirectory& enterDirectory) {
  const CommandLine commandLine = ParseCommandLine(arguments);
  // A run with --turn asks nothing: a script runs it, and gets every failure on standard error.
  const bool scripted = commandLine.turnNumber.has_value();
  try {
    // Everything before the banner belongs to this step; of it only the argument text can fail,
    // when it is too long for a text (5).
    io::SetCodeLocation(location::kCommandLine);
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
      case CommandLine::Action::kTrack:
      case CommandLine::Action::kInbound:
      case CommandLine::Action::kRun:
        break;
    }
    if (!EnterDirectories(commandLine, console, enterDirectory)) return kUsageErrorStatus;
    if (commandLine.action == CommandLine::Action::kTrack) {
      return ShowTracks(console, files, commandLine.trackIds);
    }
    if (commandLine.action == CommandLine::Action::kInbound) {
      return ShowInbound(console, files, commandLine.turnNumber, commandLine.inboundPlanets);
    }
    Session session{console, files, CommandLineText(commandLine.argumentText), {}};
    session.turnOption = commandLine.turnNumber;
    session.playerOption = commandLine.playerNumberText;
    session.mapOption = commandLine.map;
    session.resetOption = commandLine.reset;
    session.directoryOptions = commandLine.directories;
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
    const int status = io::ReportUnhandledError(failure.errorNumber, console, files);
    if (scripted) WriteAfterReport(console, UnhandledFailureLine(failure.errorNumber));
    return status;
  } catch (const std::bad_alloc&) {
    // Memory that a step could not have ends the run as any failure that no handler takes, at
    // the step's code location; the memory it held is released by now.
    const int status = io::ReportUnhandledError(base::error::kOutOfMemory, console, files);
    if (scripted) WriteAfterReport(console, UnhandledFailureLine(base::error::kOutOfMemory));
    return status;
  } catch (const io::BreakRequested&) {
    return io::ReportBreak(console, files);
  }
}

int RunOnHost(const std::vector<std::string>& arguments) {
  const std::unique_ptr<io::ConsoleDevice> device = io::MakeHostConsoleDevice();
  const std::unique_ptr<io::HostFileSystem> host = io::MakeHostFileSystem();
  io::Console console(*device);
  io::Files files(*host);
  return RunProgram(arguments, console, files, io::ChangeCurrentDirectory);
}

}  // namespace farwatcher::driver
