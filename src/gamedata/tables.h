#pragma once

#include <array>
#include <cstdint>
#include <string>

// The tables of a run. Every number is 16-bit signed as in the game's files; names are
// fixed-width byte fields taken over byte for byte (trailing spaces and zero bytes stay).
namespace farwatcher::gamedata {

inline constexpr int kLastHull = 200;
inline constexpr int kLastPlanet = 500;
inline constexpr int kLastRace = 11;
inline constexpr int kLastShip = 500;

// The turns of a game: the turn prompt, --turn and the sight files of the history take these.
inline constexpr std::int16_t kFirstTurn = 1;
inline constexpr std::int16_t kLastTurn = 500;

// Index: a ship's hull number. Entry 0 is "(Unknown Class)"; entries 1 to k hold the k names of
// hullspec.dat as 30-character texts; the others are empty.
using HullNameTable = std::array<std::string, kLastHull + 1>;

struct PlanetRecord {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::array<char, 20> name{};
};
// Index: the planet number, 1 to 500; entry 0 stays all zero.
using PlanetTable = std::array<PlanetRecord, kLastPlanet + 1>;

struct RaceRecord {
  std::array<char, 30> fullName{};
  std::array<char, 20> shortName{};
  std::array<char, 12> adjective{};
};
// Index: the race number (= player number, = a ship's owner), 1 to 11; entry 0 stays zero.
using RaceTable = std::array<RaceRecord, kLastRace + 1>;

struct ShipRecord {
  std::int16_t owner = 0;
  std::int16_t warp = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t hull = 0;
  std::int16_t heading = 0;      // degrees; -1 when the game gives none
  std::int16_t mass = 0;         // above 0 only for a ship the position file reported
  std::int16_t destination = 0;  // estimated planet, 0 = none
  std::int16_t origin = 0;       // estimated planet, 0 = none
  std::array<char, 20> name{};
};
// Index: the ship id, 1 to 500; entry 0 is never filled.
using ShipTable = std::array<ShipRecord, kLastShip + 1>;

// The tables of a run: filled by the loaders, then only read. About 40 KB, so a run keeps them
// on the heap.
struct GameTables {
  HullNameTable hulls;
  PlanetTable planets{};
  RaceTable races{};
  ShipTable ships{};
};

}  // namespace farwatcher::gamedata
