#pragma once

#include <cstdint>

#include "gamedata/tables.h"

// The largest game the program meets, in memory: 500 planets spread over 1000..3000 on both
// axes, 200 hull names, 11 races, and 500 foreign ships that all get listed. The values come
// from one fixed pseudo-random sequence, so every run of a benchmark sees the same game.
namespace farwatcher::bench {

inline constexpr std::int16_t kPlayer = 7;

using BenchGame = gamedata::GameTables;

BenchGame MakeBenchGame();

}  // namespace farwatcher::bench
