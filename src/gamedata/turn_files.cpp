#include "gamedata/turn_files.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gamedata/record_reader.h"
#include "io/files.h"

namespace farwatcher::gamedata {

namespace {

constexpr std::int32_t kTargetRecordLength = 34;
constexpr std::int32_t kShipPositionRecordLength = 8;
// The target records are read this many at a time (a count may reach 32767, a megabyte), and
// the 500 position records at once: a call per block rather than per record, with the same
// bytes as reading each record on its own. The read sets every byte of its buffer (zero past the
// end of the file), so the buffers start with no zeros of their own.
constexpr std::int32_t kTargetRecordsARead = 128;

struct TargetRecord {
  std::int16_t id = 0;
  std::int16_t owner = 0;
  std::int16_t warp = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t hull = 0;
  std::int16_t heading = 0;
  std::array<char, 20> name{};
};

struct ShipPositionRecord {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t owner = 0;
  std::int16_t mass = 0;
};

TargetRecord DecodeTargetRecord(std::span<const char, kTargetRecordLength> bytes) {
  RecordReader reader(bytes);
  TargetRecord record;
  record.id = reader.Int16();
  record.owner = reader.Int16();
  record.warp = reader.Int16();
  record.x = reader.Int16();
  record.y = reader.Int16();
  record.hull = reader.Int16();
  record.heading = reader.Int16();
  reader.Field(record.name);
  return record;
}

ShipPositionRecord DecodeShipPositionRecord(
    std::span<const char, kShipPositionRecordLength> bytes) {
  RecordReader reader(bytes);
  ShipPositionRecord record;
  record.x = reader.Int16();
  record.y = reader.Int16();
  record.owner = reader.Int16();
  record.mass = reader.Int16();
  return record;
}

}  // namespace

void LoadTargets(io::Files& files, int channel, ShipTable& table) {
  std::array<char, 2> countBytes{};
  files.ReadBytesAt(channel, 1, countBytes);
  const std::int16_t count = RecordReader(countBytes).Int16();

  // Positions in 32 bits: record k starts at 3 + 34 x (k - 1), past 32767 from record 965 on,
  // and at most 1114047 for the largest count. Records past the end of the file read as zeros
  // and fail the test below.
  std::array<char, kTargetRecordLength * kTargetRecordsARead> block;
  for (std::int32_t first = 1; first <= count; first += kTargetRecordsARead) {
    const std::int32_t records = std::min(kTargetRecordsARead, count - first + 1);
    const std::span<char> bytes =
        std::span(block).first(static_cast<std::size_t>(kTargetRecordLength * records));
    files.ReadBytesAt(channel, 3 + kTargetRecordLength * (first - 1), bytes);
    for (std::size_t at = 0; at < bytes.size(); at += kTargetRecordLength) {
      const TargetRecord record =
          DecodeTargetRecord(bytes.subspan(at).first<kTargetRecordLength>());
      // An id above 500 has no entry in the table; such a record is skipped like one of id 0.
      if (record.x > 0 && record.id > 0 && record.id <= kLastShip) {
        ShipRecord& ship = table[static_cast<std::size_t>(record.id)];
        ship.owner = record.owner;
        ship.warp = record.warp;
        ship.x = record.x;
        ship.y = record.y;
        ship.hull = record.hull;
        ship.heading = record.heading;
        ship.name = record.name;
      }
    }
  }
}

void LoadShipPositions(io::Files& files, int channel, ShipTable& table) {
  std::array<char, std::size_t{kShipPositionRecordLength} * kLastShip> bytes;
  files.ReadBytesAt(channel, 1, bytes);
  for (std::size_t i = 1; i <= static_cast<std::size_t>(kLastShip); ++i) {
    const ShipPositionRecord record =
        DecodeShipPositionRecord(std::span(bytes)
                                     .subspan(kShipPositionRecordLength * (i - 1))
                                     .first<kShipPositionRecordLength>());
    if (record.x > 0 && record.y > 0) {
      ShipRecord& ship = table[i];
      ship.x = record.x;
      ship.y = record.y;
      ship.owner = record.owner;
      ship.mass = record.mass;
    }
  }
}

}  // namespace farwatcher::gamedata
