/*
 * Forms one comma-separated line for a ship and hands it to an output as a single line. Each text
 * field is trimmed and tested for quoting when it is made, so sizing and writing later work from
 * the same decision. The row first adds up an upper bound of its bytes, then writes itself front
 * to back through a moving pointer that checks no bounds. The race and hull fields are either made
 * for the one row or borrowed from a set made beforehand, while the name field is made for each
 * row.
 */
#include "report/database.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/byte_scan.h"
#include "base/run_error.h"
#include "io/output.h"
#include "report/ship_texts.h"
#include "text/format.h"

namespace farwatcher::report {
namespace {

constexpr char kSeparator = ',';

}  // namespace

// The quote test reads text_, so text_ must stay declared before quoted_: members are initialised
// in the order of their declaration.
RowField::RowField(std::string_view value)
    : text_(text::TrimmedView(value)), quoted_(NeedsQuotes(text_)) {}

RowField RowField::OfShipName(const gamedata::ShipRecord& ship) {
  const std::string_view name = ShipName(ship);
  return RowField(text::TrimmedView(name), NeedsQuotes(name));
}

std::size_t RowField::MaxSize() const {
  std::size_t length = text_.size();
  if (quoted_) {
    for (const char c : text_) length += c == '"' ? 1 : 0;
  }
  // The limit counts the doubled inner quotes but not the enclosing pair: A"B counts as 4 here and
  // returns 6, exactly what Put writes.
  if (length > base::kMaxTextLength) base::Raise(base::error::kIllegalFunctionCall);
  return quoted_ ? length + 2 : length;
}

char* RowField::Put(char* out) const {
  if (!quoted_) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text_.empty()) std::memcpy(out, text_.data(), text_.size());
    return out + text_.size();
  }
  *out++ = '"';
  for (const char c : text_) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

bool RowField::NeedsQuotes(std::string_view text) {
#if defined(__SSE2__)
  // Texts of 16 bytes or more are tested by vector; shorter ones, and hosts without SSE2, take the
  // word and byte tests below. All three tests must look for the same four characters, or quoting
  // would depend on the length of the text or the host.
  if (text.size() >= sizeof(__m128i)) {
    return base::AnyVectorByte(text, [](__m128i bytes) {
      const auto is = [bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
      const __m128i found =
          _mm_or_si128(_mm_or_si128(is('"'), is('\r')), _mm_or_si128(is('\n'), is(kSeparator)));
      return static_cast<unsigned>(_mm_movemask_epi8(found));
    });
  }
#endif
  return base::AnyByte(
      text,
      [](std::uint64_t word) {
        return base::WordHoldsByte(word, '"') || base::WordHoldsByte(word, '\r') ||
               base::WordHoldsByte(word, '\n') || base::WordHoldsByte(word, kSeparator);
      },
      [](unsigned char byte) {
        return byte == '"' || byte == '\r' || byte == '\n' || byte == kSeparator;
      });
}

RowFields::RowFields(const TrimmedShipTexts& texts) {
  // Each list allocated once at its size; the texts are trimmed already.
  const auto field = [](std::string_view trimmed) {
    return RowField(trimmed, RowField::NeedsQuotes(trimmed));
  };
  races_.reserve(gamedata::kLastRace + 1);
  // Starts at 0 so that the owner number is itself the index that Race uses; the hulls follow the
  // same rule.
  for (std::int16_t owner = 0; owner <= gamedata::kLastRace; ++owner) {
    races_.push_back(field(texts.Race(owner)));
  }
  hulls_.reserve(gamedata::kLastHull + 1);
  for (std::int16_t hull = 0; hull <= gamedata::kLastHull; ++hull) {
    hulls_.push_back(field(texts.Hull(hull)));
  }
}

const RowField& RowFields::Race(std::int16_t owner) const {
  // A number outside the table gives an empty, unquoted field, so the row keeps its twelve
  // columns.
  if (owner < 0 || owner > gamedata::kLastRace) return none_;
  return races_[static_cast<std::size_t>(owner)];
}

const RowField& RowFields::Hull(std::int16_t hull) const {
  if (hull < 0 || hull > gamedata::kLastHull) return none_;
  return hulls_[static_cast<std::size_t>(hull)];
}

namespace {

// The row of one ship, formed straight into the buffer of the file it goes to.
class DatabaseRow final : public io::LineText {
 public:
  // Keeps references to the ship and to both fields, so these must outlive the row; the callers
  // below use it only as a temporary within one call.
  DatabaseRow(std::int16_t turnNumber, int shipId, const gamedata::ShipRecord& ship,
              const RowField& race, const RowField& hull)
      : turnNumber_(turnNumber),
        shipId_(shipId),
        ship_(ship),
        race_(race),
        hull_(hull),
        name_(RowField::OfShipName(ship)) {}

  std::size_t MaxSize() const override {
    constexpr std::size_t kNumbers = 9;  // "???" for no heading is shorter than a number
    // Twelve fields have eleven commas between them: nine after the numbers, one each after race
    // and hull, none after the name.
    constexpr std::size_t kSeparators = 11;
    return kNumbers * text::kNumberTextRoom + kSeparators + race_.MaxSize() + hull_.MaxSize() +
           name_.MaxSize();
  }

  char* Put(char* out) const override {
    const auto separator = [&] { *out++ = kSeparator; };
    // A number brings its own comma, but a text field does not, because the name ends the row.
    const auto number = [&](std::int16_t value) {
      out = text::PutNumberText(out, value);
      separator();
    };
    const auto field = [&](const RowField& text) { out = text.Put(out); };
    number(turnNumber_);
    number(static_cast<std::int16_t>(shipId_));
    field(race_);
    separator();
    // Coordinates in full here, unlike the four digits of the listing.
    number(ship_.x);
    number(ship_.y);
    number(ship_.warp);
    if (ship_.heading == -1) {
      std::memcpy(out, "???", 3);
      out += 3;
      separator();
    } else {
      number(ship_.heading);
    }
    number(ship_.mass);
    field(hull_);
    separator();
    number(ship_.origin);
    number(ship_.destination);
    field(name_);
    return out;
  }

 private:
  std::int16_t turnNumber_;
  int shipId_;
  const gamedata::ShipRecord& ship_;
  const RowField& race_;
  const RowField& hull_;
  RowField name_;
};

}  // namespace

void WriteDatabaseRow(io::Output& database, std::int16_t turnNumber, int shipId,
                      const gamedata::ShipRecord& ship, const gamedata::RaceTable& races,
                      const gamedata::HullNameTable& hulls) {
  // A row only ever goes to a file, where its pieces mean nothing: it is one formed line, which
  // a file forms straight into its own buffer.
  const RowField race(RaceAdjective(races, ship.owner));
  const RowField hull(HullName(hulls, ship.hull));
  database.WriteFormedLine(DatabaseRow(turnNumber, shipId, ship, race, hull));
}

void WriteDatabaseRow(io::Output& database, std::int16_t turnNumber, int shipId,
                      const gamedata::ShipRecord& ship, const RowFields& fields) {
  database.WriteFormedLine(
      DatabaseRow(turnNumber, shipId, ship, fields.Race(ship.owner), fields.Hull(ship.hull)));
}

}  // namespace farwatcher::report
