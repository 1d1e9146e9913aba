#include "gamedata/static_tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "gamedata/record_reader.h"
#include "io/files.h"
#include "text/format.h"

namespace farwatcher::gamedata {

namespace {

constexpr std::int32_t kHullRecordLength = 60;
constexpr std::size_t kHullNameLength = 30;
constexpr std::int32_t kPlanetNameLength = 20;
constexpr std::int32_t kPlanetPositionLength = 6;

}  // namespace

void LoadHullNames(io::Files& files, int channel, HullNameTable& table) {
  table.fill(std::string());
  files.OpenByteFile(channel, "hullspec.dat");
  // Position p of name k is 1 + 60 x (k - 1); with at most 200 names it stays far below the
  // 32-bit limit. Names past the 200th have no entry and are not read.
  std::int32_t position = 1;
  for (std::size_t k = 1; k <= static_cast<std::size_t>(kLastHull); ++k) {
    // Bytes past the end of the file read as zero, so a name cut short keeps zero bytes.
    std::array<char, kHullNameLength> name{};
    const std::int32_t found = files.ReadBytesAt(channel, position, name);
    if (found == 0) break;
    table[k] = text::FieldToText(name);
    if (found < static_cast<std::int32_t>(kHullNameLength)) break;
    position += kHullRecordLength;
  }
  files.CloseFile(channel);
  table[0] = "(Unknown Class)";
}

void LoadPlanets(io::Files& files, PlanetFileChannels channels, PlanetTable& table) {
  files.OpenRecordFile(channels.names, "planet.nm", kPlanetNameLength);
  for (std::int32_t n = 1; n <= kLastPlanet; ++n) {
    files.ReadRecordNumber(channels.names, n, table[static_cast<std::size_t>(n)].name);
  }
  files.CloseFile(channels.names);

  files.OpenRecordFile(channels.positions, "xyplan.dat", kPlanetPositionLength);
  for (std::int32_t n = 1; n <= kLastPlanet; ++n) {
    std::array<char, kPlanetPositionLength> bytes{};
    files.ReadRecordNumber(channels.positions, n, bytes);
    RecordReader record(bytes);
    PlanetRecord& planet = table[static_cast<std::size_t>(n)];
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
