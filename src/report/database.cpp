#include "report/database.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/byte_scan.h"
#include "base/run_error.h"
#include "io/output.h"
#include "report/ship_texts.h"
#include "text/format.h"

namespace farwatcher::report {
namespace {

constexpr char kSeparator = ',';

// A text field of the row: the text without leading and trailing spaces. One that would break
// the row apart for a reader (it holds a comma, a double quote or a line end) goes inside
// double quotes with its own double quotes doubled, the way every CSV reader takes it back. Any
// other field is written exactly as it is.
class TextField {
 public:
  explicit TextField(std::string_view value)
      : text_(text::TrimmedView(value)), quoted_(NeedsQuotes(text_)) {}

  // The field's text, with its doubled quotes, is a text of the program and stays within the
  // text length limit like any other; 5 beyond it.
  std::size_t MaxSize() const {
    std::size_t length = text_.size();
    if (quoted_) {
      for (const char c : text_) length += c == '"' ? 1 : 0;
    }
    if (length > base::kMaxTextLength) base::Raise(base::error::kIllegalFunctionCall);
    return quoted_ ? length + 2 : length;
  }

  char* Put(char* out) const {
    if (!quoted_) {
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

 private:
  static bool NeedsQuotes(std::string_view text) {
#if defined(__SSE2__)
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

  std::string_view text_;
  bool quoted_;
};

// The row of one ship, formed straight into the buffer of the file it goes to.
class DatabaseRow final : public io::LineText {
 public:
  DatabaseRow(std::int16_t turnNumber, int shipId, const gamedata::ShipRecord& ship,
              std::string_view race, std::string_view hull)
      : turnNumber_(turnNumber),
        shipId_(shipId),
        ship_(ship),
        race_(race),
        hull_(hull),
        name_(ShipName(ship)) {}

  std::size_t MaxSize() const override {
    constexpr std::size_t kNumbers = 9;  // "???" for no heading is shorter than a number
    constexpr std::size_t kSeparators = 11;
    return kNumbers * text::kNumberTextRoom + kSeparators + race_.MaxSize() + hull_.MaxSize() +
           name_.MaxSize();
  }

  char* Put(char* out) const override {
    const auto separator = [&] { *out++ = kSeparator; };
    const auto number = [&](std::int16_t value) {
      out = text::PutNumberText(out, value);
      separator();
    };
    const auto field = [&](const TextField& text) { out = text.Put(out); };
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
  TextField race_;
  TextField hull_;
  TextField name_;
};

}  // namespace

void WriteDatabaseRow(io::Output& database, std::int16_t turnNumber, int shipId,
                      const gamedata::ShipRecord& ship, const gamedata::RaceTable& races,
                      const gamedata::HullNameTable& hulls) {
  // A row only ever goes to a file, where its pieces mean nothing: it is one formed line, which
  // a file forms straight into its own buffer.
  database.WriteFormedLine(DatabaseRow(turnNumber, shipId, ship, RaceAdjective(races, ship.owner),
                                       HullName(hulls, ship.hull)));
}

void WriteDatabaseRow(io::Output& database, std::int16_t turnNumber, int shipId,
                      const gamedata::ShipRecord& ship, const TrimmedShipTexts& texts) {
  database.WriteFormedLine(
      DatabaseRow(turnNumber, shipId, ship, texts.Race(ship.owner), texts.Hull(ship.hull)));
}

}  // namespace farwatcher::report
