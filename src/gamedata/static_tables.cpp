#include "gamedata/static_tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "gamedata/record_reader.h"
#include "io/files.h"

namespace farwatcher::gamedata {

namespace {

constexpr std::int32_t kHullRecordLength = 60;
constexpr std::size_t kHullNameLength = 30;
constexpr std::int32_t kPlanetNameLength = 20;
constexpr std::int32_t kPlanetPositionLength = 6;

// Each file is read in one piece and its records then taken from memory: the same bytes as a
// read of each record on its own (zero past the end of the file), for one call in place of
// hundreds. The read sets every byte of its buffer, so the buffers start with no zeros of their
// own.
constexpr std::size_t kHullNamesReach = kHullRecordLength * (kLastHull - 1) + kHullNameLength;
constexpr std::size_t kPlanetNamesSize = std::size_t{kPlanetNameLength} * kLastPlanet;
constexpr std::size_t kPlanetPositionsSize = std::size_t{kPlanetPositionLength} * kLastPlanet;

}  // namespace

void LoadHullNames(io::Files& files, int channel, HullNameTable& table) {
  table.fill(HullNameText());
  files.OpenByteFile(channel, "hullspec.dat");
  // Every byte up to the end of the 200th name, which the names past it do not reach.
  std::array<char, kHullNamesReach> bytes;
  const auto found = static_cast<std::size_t>(files.ReadBytesAt(channel, 1, bytes));
  for (std::size_t k = 1; k <= static_cast<std::size_t>(kLastHull); ++k) {
    const std::size_t start = kHullRecordLength * (k - 1);
    // A name that starts at or past the end of the file ends the names; one cut short by it
    // keeps the zero bytes that the read put after the end, and is the last.
    if (start >= found) break;
    table[k] = std::string_view(bytes.data() + start, kHullNameLength);
    if (found - start < kHullNameLength) break;
  }
  files.CloseFile(channel);
  table[0] = "(Unknown Class)";
}

void LoadPlanets(io::Files& files, PlanetFileChannels channels, PlanetTable& table) {
  files.OpenRecordFile(channels.names, "planet.nm", kPlanetNameLength);
  {
    std::array<char, kPlanetNamesSize> names;
    files.ReadBytesAt(channels.names, 1, names);
    for (std::size_t n = 1; n <= static_cast<std::size_t>(kLastPlanet); ++n) {
      auto& name = table[n].name;
      std::memcpy(name.data(), names.data() + name.size() * (n - 1), name.size());
    }
  }
  files.CloseFile(channels.names);

  files.OpenRecordFile(channels.positions, "xyplan.dat", kPlanetPositionLength);
  std::array<char, kPlanetPositionsSize> positions;
  files.ReadBytesAt(channels.positions, 1, positions);
  for (std::size_t n = 1; n <= static_cast<std::size_t>(kLastPlanet); ++n) {
    RecordReader record{
        std::span(positions).subspan(kPlanetPositionLength * (n - 1), kPlanetPositionLength)};
    PlanetRecord& planet = table[n];
    planet.x = record.Int16();
    planet.y = record.Int16();
  }
  files.CloseFile(channels.positions);
}

void LoadRaces(io::Files& files, int channel, RaceTable& table) {
  files.OpenByteFile(channel, "race.nm");
  files.SetPosition(channel, 1);
  // Three blocks in file order, each field read where the one before it ended.
  for (std::size_t r = 1; r <= static_cast<std::size_t>(kLastRace); ++r) {
    files.ReadNextBytes(channel, table[r].fullName);
  }
  for (std::size_t r = 1; r <= static_cast<std::size_t>(kLastRace); ++r) {
    files.ReadNextBytes(channel, table[r].shortName);
  }
  for (std::size_t r = 1; r <= static_cast<std::size_t>(kLastRace); ++r) {
    files.ReadNextBytes(channel, table[r].adjective);
  }
  files.CloseFile(channel);
}

}  // namespace farwatcher::gamedata
