#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "history/history.h"

namespace farwatcher::io {
class Output;
}

// The ships' tracks across turns as a table of at most 80 columns: a line of column titles,
// then per ship a line with its id and its latest race, hull and name, one line per turn it was
// seen (turn, position, warp, heading, mass, estimated origin --> destination, and from its
// second sighting on the distance moved since the previous one and the turns between them), and
// an empty line. Every column is as wide as the widest value that a sight file can hold, so the
// columns line up whatever the files hold.
//
// Game texts (race, hull, name) are another player's bytes. The ship's line is written as a line
// of items (io::Output::WriteItemLine), which the console on a terminal shows byte by byte as
// code page 437 glyphs, control bytes included; written to an io::GlyphText, the same table
// becomes UTF-8 text for everything that is not a terminal.
namespace farwatcher::history {

// Which of the asked ids have tracks: those with sightings, ascending and each once, and those
// without. No ids asked means every ship of the history.
struct TrackSelection {
  std::vector<std::int16_t> shown;
  std::vector<std::int16_t> unseen;
};
TrackSelection SelectTracks(const History& history, std::span<const std::int16_t> asked);

// The table of the ships `ids`, each of which has sightings in `history`; game texts as the
// files hold them.
void WriteTrackTable(io::Output& output, const History& history, std::span<const std::int16_t> ids);

// The same table as UTF-8 text, each line ended by '\n': every byte of the table as the UTF-8
// form of its code page 437 glyph (the table's own bytes are printable ASCII and stay as they
// are), so that no byte of a name reaches a pager or a terminal as a control byte, and the names
// read correctly in any editor.
std::string TrackTableText(const History& history, std::span<const std::int16_t> ids);
// The same text handed to `drain` in pieces of about 64 KB, each ending at a line end, so that
// the table of a long history takes no more memory than a piece.
void WriteTrackTableText(const std::function<void(std::string_view)>& drain, const History& history,
                         std::span<const std::int16_t> ids);

}  // namespace farwatcher::history
