#pragma once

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

}  // namespace farwatcher::report
