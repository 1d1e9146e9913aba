#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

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

// A hull's name: up to 30 bytes, every byte kept, with its length. The bytes live in the table
// itself rather than in a string of their own, so loading the 200 names of a game allocates
// nothing. It reads as a std::string_view and takes any text that converts to one.
class HullNameText {
 public:
  static constexpr std::size_t kMaxSize = 30;  // the name field of a hullspec.dat record

  HullNameText() = default;
  // A longer text has no place in the table: that is a caller's fault, reported as
  // std::string does for a size it cannot hold.
  explicit HullNameText(std::string_view text) { *this = text; }

  HullNameText& operator=(std::string_view text) {
    if (text.size() > kMaxSize) throw std::length_error("a hull name holds at most 30 bytes");
    text.copy(bytes_.data(), text.size());
    size_ = static_cast<std::uint8_t>(text.size());
    return *this;
  }

  std::size_t size() const { return size_; }
  operator std::string_view() const { return {bytes_.data(), size_}; }
  friend bool operator==(const HullNameText& name, std::string_view text) {
    return std::string_view(name) == text;
  }

 private:
  std::array<char, kMaxSize> bytes_{};
  std::uint8_t size_ = 0;
};

// Index: a ship's hull number. Entry 0 is "(Unknown Class)"; entries 1 to k hold the k names of
// hullspec.dat as 30-byte texts; the others are empty.
using HullNameTable = std::array<HullNameText, kLastHull + 1>;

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
