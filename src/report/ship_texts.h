#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gamedata/tables.h"

// The race and hull texts that a ship's entry and database row show. The turn files do not
// bound `owner` or `hull`; a number beyond the tables shows as the empty text, just as a hull
// number that hullspec.dat gave no name.
namespace farwatcher::report {

// The 12 bytes of the adjective of race `owner`, unchanged (race 0 holds zero bytes).
inline std::string_view RaceAdjective(const gamedata::RaceTable& races, std::int16_t owner) {
  if (owner < 0 || owner > gamedata::kLastRace) {
    return {};
  }
  const auto& adjective = races[static_cast<std::size_t>(owner)].adjective;
  return {adjective.data(), adjective.size()};
}

inline std::string_view HullName(const gamedata::HullNameTable& hulls, std::int16_t hull) {
  if (hull < 0 || hull > gamedata::kLastHull) {
    return {};
  }
  return hulls[static_cast<std::size_t>(hull)];
}

inline std::string_view ShipName(const gamedata::ShipRecord& ship) {
  return {ship.name.data(), ship.name.size()};
}

// The race adjectives and hull names without their leading and trailing spaces, as every line
// of a ship shows them: trimmed once for a listing pass rather than for each of its lines. The
// tables must outlive it.
class TrimmedShipTexts {
 public:
  TrimmedShipTexts(const gamedata::RaceTable& races, const gamedata::HullNameTable& hulls);

  // TrimmedView(RaceAdjective(races, owner)) and TrimmedView(HullName(hulls, hull)).
  std::string_view Race(std::int16_t owner) const {
    if (owner < 0 || owner > gamedata::kLastRace) return {};
    return races_[static_cast<std::size_t>(owner)];
  }
  std::string_view Hull(std::int16_t hull) const {
    if (hull < 0 || hull > gamedata::kLastHull) return {};
    return hulls_[static_cast<std::size_t>(hull)];
  }

 private:
  std::array<std::string_view, gamedata::kLastRace + 1> races_;
  std::array<std::string_view, gamedata::kLastHull + 1> hulls_;
};

}  // namespace farwatcher::report
