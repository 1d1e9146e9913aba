#include "driver/inbound.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "driver/channels.h"
#include "driver/code_locations.h"
#include "gamedata/static_tables.h"
#include "gamedata/tables.h"
#include "history/history.h"
#include "inbound/inbound_table.h"
#include "io/console.h"
#include "io/files.h"
#include "io/glyph_text.h"

namespace farwatcher::driver {

namespace {

// A ship is new when the files of this many turns before the shown one do not list it.
constexpr int kEarlierTurns = 10;

void WriteNote(io::Console& console, const std::string& text) {
  console.WriteErrorLine("farwatcher: " + text);
}

// The sight files that the table needs, read in one place: those of `turn` and the ten turns
// before it, or without a turn those of the latest turn whose file is there (read or not) and the
// ten before it. The latest file is found in one listing of the directory, so that only the
// eleven files are read, not the whole game's. Turn 0: there is no sight file (or the directory
// could not be listed: the history's unreadDirectory says why).
struct SightFiles {
  std::int16_t turn = 0;
  history::History history;
};
SightFiles ReadSightFiles(io::Files& files, std::optional<std::int16_t> turn) {
  SightFiles found;
  if (turn) {
    found.turn = *turn;
  } else {
    history::LatestSightFile latest = history::FindLatestSightFile(files);
    found.turn = latest.turn;
    if (found.turn == 0) {
      found.history.unreadDirectory = std::move(latest.unreadDirectory);
      return found;
    }
  }
  const int first = std::max<int>(found.turn - kEarlierTurns, gamedata::kFirstTurn);
  found.history = history::ReadSelectedHistory(
      files, channel::kHistory,
      {.turns = {static_cast<std::int16_t>(first), found.turn}, .ids = {}, .texts = true});
  return found;
}

// Both planet files can be opened; otherwise a note names the first that cannot.
bool PlanetFilesPresent(io::Console& console, io::Files& files) {
  for (const char* name : {"planet.nm", "xyplan.dat"}) {
    try {
      files.OpenTextInput(channel::kPresenceCheck, name);
      files.CloseFile(channel::kPresenceCheck);
    } catch (const base::RunError& failure) {
      WriteNote(console, std::string(name) + ": not read: " +
                             std::string(base::ErrorMessageText(failure.errorNumber)) + " (error " +
                             std::to_string(failure.errorNumber) + ")");
      return false;
    }
  }
  return true;
}

// On a terminal through the console, which shows the game texts as glyphs; anywhere else as
// UTF-8 text, as the table of --track is.
void WriteTable(io::Console& console, std::int16_t turn, const gamedata::PlanetTable& planets,
                const std::vector<inbound::PlanetArrivals>& table) {
  if (!table.empty()) {
    if (console.OutputIsTerminal()) {
      inbound::WriteInboundTable(console, turn, planets, table);
    } else {
      io::GlyphText text([&console](std::string_view piece) { console.WriteText(piece); });
      inbound::WriteInboundTable(text, turn, planets, table);
      text.Drain();
    }
  }
  console.Flush();
}

}  // namespace

int ShowInbound(io::Console& console, io::Files& files, std::optional<std::int16_t> turnOption,
                std::span<const std::int16_t> planetsAsked) {
  const SightFiles read = RunStep(location::kHistoryRead, ReadSightFiles, files, turnOption);
  const history::History& history = read.history;
  const std::int16_t turn = read.turn;
  if (turn == 0) {
    for (const std::string& line : history::HistoryNotes(history)) WriteNote(console, line);
    WriteNote(console,
              "no sight file (sight001.db to sight500.db) in the current directory: each run "
              "of the listing writes one");
    return 1;
  }
  for (const std::string& line : history::HistoryNotes(history)) WriteNote(console, line);
  if (!std::binary_search(history.turnsRead.begin(), history.turnsRead.end(), turn)) {
    const bool unread = std::any_of(history.unreadFiles.begin(), history.unreadFiles.end(),
                                    [turn](const auto& file) { return file.turn == turn; });
    // An unread file has had its note.
    if (!unread) {
      WriteNote(console, "no sight file of turn " + std::to_string(turn) + " (" +
                             history::TurnOutputName(turn, history::TurnOutput::kDatabase) +
                             ") in the current directory: the listing of that turn writes it");
    }
    return 1;
  }

  // The history holds the turn and the ten before it only: a ship of the turn is new when the
  // turn's sighting is its only one.
  std::vector<inbound::TurnShip> ships;
  for (const auto& [id, sightings] : history.ships) {
    const history::Sighting& latest = sightings.back();
    if (latest.turn != turn) continue;
    const history::ShipTexts& texts = history.latestTexts.at(id);
    ships.push_back({.id = id,
                     .race = texts.race,
                     .hull = texts.hull,
                     .x = latest.x,
                     .y = latest.y,
                     .warp = latest.warp,
                     .mass = latest.mass,
                     .destination = latest.destination,
                     .isNew = sightings.size() == 1});
  }

  if (!PlanetFilesPresent(console, files)) return 1;
  const auto planets = std::make_unique<gamedata::PlanetTable>();
  RunStep(location::kLoadPlanets, gamedata::LoadPlanets, files,
          gamedata::PlanetFileChannels{channel::kPlanetNames, channel::kPlanetPositions}, *planets);

  const std::vector<inbound::PlanetArrivals> table =
      inbound::FindArrivals(ships, *planets, planetsAsked);
  if (table.empty()) {
    WriteNote(console, "no ship of " +
                           history::TurnOutputName(turn, history::TurnOutput::kDatabase) +
                           " has an estimated destination");
  }
  RunStep(location::kInboundTable, WriteTable, console, turn, *planets, table);
  return 0;
}

}  // namespace farwatcher::driver
