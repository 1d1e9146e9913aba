#pragma once

#include "gamedata/tables.h"

namespace farwatcher::io {
class Files;
}

namespace farwatcher::gamedata {

// The turn files are opened by the driver, as byte files; each loader reads its file on the
// channel the driver opened it on.
//
// target<P>.dat, on `channel`: a count (2 bytes at offset 0), then `count` records of 34
// bytes, record k at offset 2 + 34 x (k - 1):
//   0 id   2 owner   4 warp   6 x   8 y   10 hull   12 heading   14 name (20 bytes)
// A record is taken when x > 0 and 0 < id <= 500, whatever its y; it sets owner, warp, x, y,
// hull, heading and name of ship id, a later record of the same id over an earlier one. No pass
// when the count is 0 or negative; every record is read at its true position, also past byte
// 32767 (count 965 and more), and records past the end of the file read as zero and are skipped.
// The channel stays open.
void LoadTargets(io::Files& files, int channel, ShipTable& table);

// shipxy<P>.dat, on `channel`: 500 records of 8 bytes, ship i at offset 8 x (i - 1):
//   0 x   2 y   4 owner   6 mass
// A record is taken when x > 0 and y > 0; it sets x, y, owner and mass of ship i, over what the
// target file gave. Loaded after the targets. The channel stays open.
void LoadShipPositions(io::Files& files, int channel, ShipTable& table);

}  // namespace farwatcher::gamedata
