#pragma once

#include "gamedata/tables.h"

namespace farwatcher::io {
class Files;
}

namespace farwatcher::gamedata {

// The game's static files, read from the current directory. Each loader opens its file on the
// channel its caller gives, reads it and closes it again before it returns. None of them has a
// header; numbers are 16-bit signed, low byte first; bytes past the end of a file read as
// zero.
//
// hullspec.dat, on `channel` (byte file): records of 60 bytes, record k at offset
// 60 x (k - 1)
//   offset 0, 30 bytes: hull name       offset 30, 30 bytes: further data, not read
//   Reading stops at the first name that starts at or past the end of the file; a name cut
//   short is kept with zero bytes and is the last. At most 200 names are read.
//   Entry 0 becomes "(Unknown Class)", the entries past the last name the empty text.
void LoadHullNames(io::Files& files, int channel, HullNameTable& table);

// The channels of LoadPlanets' two files. They may be one: planet.nm is closed before xyplan.dat
// is opened.
struct PlanetFileChannels {
  int names = 0;      // planet.nm
  int positions = 0;  // xyplan.dat
};

// planet.nm, on channels.names (20-byte records): planet n's name at offset 20 x (n - 1),
// n = 1..500.
// xyplan.dat, on channels.positions (6-byte records): planet n at offset 6 x (n - 1):
//   offset 0: x    offset 2: y    offset 4: a third value, not read
void LoadPlanets(io::Files& files, PlanetFileChannels channels, PlanetTable& table);

// race.nm, on `channel` (byte file), read in sequence: 11 full names of 30 bytes
// (offset 0), 11 short names of 20 bytes (offset 330), 11 adjectives of 12 bytes (offset 550).
void LoadRaces(io::Files& files, int channel, RaceTable& table);

}  // namespace farwatcher::gamedata
