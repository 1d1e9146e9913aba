#include "gamedata/turn_files.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "gamedata/record_reader.h"
#include "io/files.h"

namespace farwatcher::gamedata {

namespace {

constexpr std::int32_t kTargetRecordLength = 34;
constexpr std::int32_t kShipPositionRecordLength = 8;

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

TargetRecord DecodeTargetRecord(const std::array<char, kTargetRecordLength>& bytes) {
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
    const std::array<char, kShipPositionRecordLength>& bytes) {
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
  std::int32_t position = 3;
  for (std::int32_t k = 1; k <= count; ++k) {
    std::array<char, kTargetRecordLength> bytes{};
    files.ReadBytesAt(channel, position, bytes);
    const TargetRecord record = DecodeTargetRecord(bytes);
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
    position += kTargetRecordLength;
  }
}

void LoadShipPositions(io::Files& files, int channel, ShipTable& table) {
  for (std::int32_t i = 1; i <= kLastShip; ++i) {
    std::array<char, kShipPositionRecordLength> bytes{};
    files.ReadBytesAt(channel, kShipPositionRecordLength * i - 7, bytes);
    const ShipPositionRecord record = DecodeShipPositionRecord(bytes);
    if (record.x > 0 && record.y > 0) {
      ShipRecord& ship = table[static_cast<std::size_t>(i)];
      ship.x = record.x;
      ship.y = record.y;
      ship.owner = record.owner;
      ship.mass = record.mass;
    }
  }
}

}  // namespace farwatcher::gamedata
