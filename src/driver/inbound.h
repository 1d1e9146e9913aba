#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace farwatcher::io {
class Console;
class Files;
}  // namespace farwatcher::io

namespace farwatcher::driver {

// The run of --inbound: from the latest sight<TTT>.db of the current directory (or that of
// `turn`) and the planets of planet.nm and xyplan.dat there, the planets that the turn's ships
// are flying to (or the planets `planets`, with the ships near them as well), as a table on the
// console, without banner or prompt. A ship is new when none of the ten earlier turns' files
// lists it. What the files do not give goes to standard error, each line after "farwatcher: ":
// a sight file of those turns that was not read, the rows it skipped, a planet file that cannot
// be opened. Returns the exit status: 1 when the turn's sight file or a planet file cannot be
// read, else 0. Raises what the console raises, and a failed read of a planet file.
int ShowInbound(io::Console& console, io::Files& files, std::optional<std::int16_t> turn,
                std::span<const std::int16_t> planets);

}  // namespace farwatcher::driver
