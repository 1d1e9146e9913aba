#pragma once

// Every channel a run opens a file on, in one table, so that a reuse is decided here and nowhere
// else: the driver knows the order of the steps, so it alone can tell when a channel is free.
// Every layer that opens a file takes its channel from its caller. A number serves two files
// only when the first is closed before the second is opened; each reuse below says which step
// closes the first.
namespace farwatcher::driver::channel {

// hullspec.dat, opened and closed by LoadHullNames before the turn files are opened.
inline constexpr int kHullNames = 1;
// The target file: opened by the driver after the static files are loaded (hullspec.dat has
// left channel 1 by then) and open until the final close.
inline constexpr int kTarget = 1;

// The ship position file: opened by the driver, closed by it right after LoadShipPositions.
inline constexpr int kShipPosition = 2;
// The text report: created after the ship position file has left channel 2.
inline constexpr int kReport = 2;

// The database file.
inline constexpr int kDatabase = 3;

// Each earlier turn's sight<TTT>.db, opened, read whole and closed again by
// history::ReadSelectedHistory, one file after the other; no other file uses it, so the history
// can be read while the files of the listing are open.
inline constexpr int kHistory = 4;

// planet.nm, opened and closed by LoadPlanets.
inline constexpr int kPlanetNames = 5;
// race.nm, opened and closed by LoadRaces, which runs after LoadPlanets has closed planet.nm.
inline constexpr int kRaceNames = 5;

// xyplan.dat, opened and closed by LoadPlanets after planet.nm.
inline constexpr int kPlanetPositions = 6;

// The presence check of a file: opened and closed again at once, so any file can be checked
// while the others are open; the file stays open off the channels until its load opens it
// (io::Files::CloseFileKeepingIt).
inline constexpr int kPresenceCheck = 7;

// The star map sight<TTT>.svg, with --map: created after the text report, open until the final
// close.
inline constexpr int kMap = 8;

// player.dat, open only while the player number is read or stored.
inline constexpr int kPlayerFile = 9;

// CloseAllFiles closes in the order of the channels and raises the first failure. The text
// report is closed before the database file, so when both fail (a full disk) the report's
// failure is the one reported.
static_assert(kReport < kDatabase, "the text report is closed before the database file");

}  // namespace farwatcher::driver::channel
