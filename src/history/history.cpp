#include "history/history.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ascii.h"
#include "base/byte_scan.h"
#include "base/run_error.h"
#include "gamedata/tables.h"
#include "io/files.h"
#include "text/format.h"

namespace farwatcher::history {
namespace {

using gamedata::kFirstTurn;
using gamedata::kLastTurn;

constexpr char kSeparator = ',';
constexpr char kQuote = '"';
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr std::size_t kFieldCount = 12;
constexpr std::size_t kRaceField = 2;
constexpr std::size_t kHullField = 8;
constexpr std::size_t kNameField = 11;

// The files are read in pieces of this size, so that a file's size need not be known first.
constexpr std::size_t kReadPiece = 64 * 1024;

bool IsLineEndByte(char c) { return c == kCarriageReturn || c == kLineFeed; }

// The bytes that end an unquoted field, or make it bad: the separator, both line end bytes and
// the double quote.
constexpr std::array<bool, 256> kFieldStops = [] {
  std::array<bool, 256> stops{};
  for (const char c : {kSeparator, kCarriageReturn, kLineFeed, kQuote}) {
    stops[static_cast<unsigned char>(c)] = true;
  }
  return stops;
}();

// A row that does not read as a sighting, and why.
struct BadRow {
  std::string reason;
  // Where to go on reading: past the line end that follows the fault, or, for a quote that is
  // never closed, past the end of the row's first line, so that the rows after it still count.
  std::size_t resumeAt = 0;
};

// The 1-based number of the line on which `offset` lies. A line ends in CR LF, LF or CR.
class LineCounter {
 public:
  explicit LineCounter(std::string_view bytes) : bytes_(bytes) {}

  int LineAt(std::size_t offset) {
    for (; counted_ < offset; ++counted_) {
      const char c = bytes_[counted_];
      if (c == kCarriageReturn ||
          (c == kLineFeed && (counted_ == 0 || bytes_[counted_ - 1] != kCarriageReturn))) {
        ++line_;
      }
    }
    return line_;
  }

 private:
  std::string_view bytes_;
  std::size_t counted_ = 0;
  int line_ = 1;
};

// Past the line end that starts at `at` (CR LF, LF or CR alone).
std::size_t PastLineEndAt(std::string_view bytes, std::size_t at) {
  if (bytes[at] == kCarriageReturn && at + 1 < bytes.size() && bytes[at + 1] == kLineFeed) {
    return at + 2;
  }
  return at + 1;
}

// Past the next line end at or after `offset`, or the end of the bytes.
std::size_t PastLineEnd(std::string_view bytes, std::size_t offset) {
  const std::size_t end = bytes.find_first_of("\r\n", offset);
  return end == std::string_view::npos ? bytes.size() : PastLineEndAt(bytes, end);
}

// The fields of one row, as views of the file's bytes where a field holds no doubled quote, of
// `unquoted` where one does.
struct Row {
  std::array<std::string_view, kFieldCount> fields;
  std::array<std::string, kFieldCount> unquoted;
  std::size_t next = 0;
};

// Splits the row that begins at `start`; `row.next` becomes the offset past its line end.
// Raises nothing: a row that breaks the rules comes back as a BadRow.
std::optional<BadRow> SplitRow(std::string_view bytes, std::size_t start, Row& row) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  const auto bad = [&](std::string reason, std::size_t at) {
    return BadRow{std::move(reason), PastLineEnd(bytes, at)};
  };
  const auto cutShort = [&](std::size_t at) {
    return bad("no line end after the row (the file may be cut short)", at);
  };
  std::size_t at = start;
  if (at < size && IsLineEndByte(data[at])) return bad("an empty line", at);
  std::size_t count = 0;
  for (;;) {
    std::string_view field;
    if (at < size && data[at] == kQuote) {
      ++at;
      const std::size_t first = at;
      std::string* copy = nullptr;  // once a doubled quote has been met
      for (;;) {
        const std::size_t quote = bytes.find(kQuote, at);
        if (quote == std::string_view::npos) {
          return BadRow{"a double quote that is never closed", PastLineEnd(bytes, start)};
        }
        if (quote + 1 < size && data[quote + 1] == kQuote) {
          // A row is given up at its thirteenth field, so count is below kFieldCount here.
          if (copy == nullptr) {
            copy = &row.unquoted[count];
            copy->clear();
          }
          copy->append(data + at, quote - at);
          copy->push_back(kQuote);
          at = quote + 2;
          continue;
        }
        if (copy != nullptr) {
          copy->append(data + at, quote - at);
          field = *copy;
        } else {
          field = bytes.substr(first, quote - first);
        }
        at = quote + 1;
        break;
      }
      if (at < size && data[at] != kSeparator && !IsLineEndByte(data[at])) {
        return bad("text after a closing double quote", at);
      }
    } else {
      const std::size_t first = at;
      while (at < size && !kFieldStops[static_cast<unsigned char>(data[at])]) ++at;
      if (at < size && data[at] == kQuote) {
        return bad("a double quote inside an unquoted field", at);
      }
      field = std::string_view(data + first, at - first);
    }
    row.fields[count++] = field;
    if (at >= size) return cutShort(at);
    if (data[at] == kSeparator) {
      if (count == kFieldCount) return bad("more than 12 fields", at);
      ++at;
      continue;
    }
    at = PastLineEndAt(bytes, at);
    if (count != kFieldCount) {
      return BadRow{std::to_string(count) + (count == 1 ? " field" : " fields") + ", not 12", at};
    }
    row.next = at;
    return std::nullopt;
  }
}

// A decimal number from `low` to `high`: an optional minus and digits, nothing else.
std::optional<std::int16_t> NumberIn(std::string_view field, int low, int high) {
  const char* at = field.data();
  const char* const end = at + field.size();
  const bool negative = at != end && *at == '-';
  if (negative) ++at;
  if (at == end) return std::nullopt;
  // Held at a value beyond every bound once it passes them, so that no count of digits
  // overflows it.
  constexpr int kBeyond = 1'000'000;
  int value = 0;
  for (; at != end; ++at) {
    const unsigned digit = static_cast<unsigned char>(*at) - static_cast<unsigned>('0');
    if (digit > 9) return std::nullopt;
    value = std::min(value * 10 + static_cast<int>(digit), kBeyond);
  }
  if (negative) value = -value;
  if (value < low || value > high) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

constexpr int kInt16Low = -32768;
constexpr int kInt16High = 32767;

// The numeric fields of a row, in the order in which they are checked: the field, its name in
// a note, and its bounds.
struct NumberField {
  std::size_t index;
  std::string_view what;
  int low;
  int high;
  std::int16_t Sighting::*into;
};
constexpr std::array<NumberField, 9> kNumberFields = {{
    {0, "the turn", kFirstTurn, kLastTurn, &Sighting::turn},
    {1, "the ship id", 1, gamedata::kLastShip, &Sighting::id},
    {3, "x", kInt16Low, kInt16High, &Sighting::x},
    {4, "y", kInt16Low, kInt16High, &Sighting::y},
    {5, "the warp", kInt16Low, kInt16High, &Sighting::warp},
    {6, "the heading", kInt16Low, kInt16High, nullptr},
    {7, "the mass", kInt16Low, kInt16High, &Sighting::mass},
    {9, "the origin", 0, gamedata::kLastPlanet, &Sighting::origin},
    {10, "the destination", 0, gamedata::kLastPlanet, &Sighting::destination},
}};
constexpr std::size_t kHeadingField = 6;

// The numbers of a row of twelve fields, or why they are no sighting. The text of a fault is
// made only for a row that has one.
std::optional<std::string> ReadFields(const std::array<std::string_view, kFieldCount>& fields,
                                      std::int16_t fileTurn, Sighting& sighting) {
  for (const NumberField& number : kNumberFields) {
    const std::string_view field = fields[number.index];
    if (number.index == kHeadingField) {
      if (field == "???") {
        sighting.heading.reset();
        continue;
      }
      const std::optional<std::int16_t> heading = NumberIn(field, number.low, number.high);
      if (!heading.has_value()) {
        return std::string("the heading is neither ??? nor a number from -32768 to 32767");
      }
      // -1 is how the game's files say "no heading"; the listing shows it as ???.
      sighting.heading = heading == -1 ? std::nullopt : heading;
      continue;
    }
    const std::optional<std::int16_t> value = NumberIn(field, number.low, number.high);
    if (!value.has_value()) {
      return std::string(number.what) + " is not a number from " + std::to_string(number.low) +
             " to " + std::to_string(number.high);
    }
    sighting.*number.into = *value;
    if (number.index == 0 && sighting.turn != fileTurn) {
      return "turn " + std::to_string(sighting.turn) + " in the file of turn " +
             std::to_string(fileTurn);
    }
  }
  return std::nullopt;
}

// The bytes that PlainRowReader may read after a file's bytes: a line feed, which stops every
// scan of a field at the end of the bytes without a test of the end, then room for the widest
// load that starts at or before it.
constexpr std::size_t kReadPadding = 16;

// Writes the padding after the `length` bytes at `bytes`, which have room for it.
void PadAfter(char* bytes, std::size_t length) {
  bytes[length] = kLineFeed;
  std::memset(bytes + length + 1, 0, kReadPadding - 1);
}

// The bytes of the files read one after another, with room for the padding after them: a
// block that only ever grows, so that the files after the largest cost no allocation, and
// whose bytes are not set before they are read.
class ReadBuffer {
 public:
  // Room for `size` bytes and the padding, the first `kept` bytes held kept.
  char* Room(std::size_t size, std::size_t kept) {
    if (size + kReadPadding > capacity_) {
      auto grown = std::make_unique_for_overwrite<char[]>(size + kReadPadding);
      if (kept > 0) std::memcpy(grown.get(), bytes_.get(), kept);
      bytes_ = std::move(grown);
      capacity_ = size + kReadPadding;
    }
    return bytes_.get();
  }
  const char* Data() const { return bytes_.get(); }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
};

// The rows that the listing writes take one pass with no field quoted: PlainRowReader reads such
// a row straight into its values, and gives up on anything else (a quote, a field that is no
// plain number, a bound passed, a row cut short), leaving the row to SplitRow and ReadFields,
// which find why. It accepts only rows that those accept, with the same values.
//
// The bytes it reads must be followed by kReadPadding bytes that start with a line feed
// (PadAfter): every scan stops there at the latest, so that no byte needs a test of the end.
class PlainRowReader {
 public:
  PlainRowReader(std::string_view bytes, std::int16_t fileTurn)
      : begin_(bytes.data()), end_(bytes.data() + bytes.size()), fileTurn_(fileTurn) {
    if (fileTurn < kFirstTurn || fileTurn > kLastTurn) return;  // no row reads: turnMask_ is 0
    char turnText[sizeof turnPattern_] = {};
    char* const end = text::PutNumberText(turnText, fileTurn);
    *end = kSeparator;
    turnLength_ = static_cast<std::size_t>(end + 1 - turnText);
    std::memcpy(&turnPattern_, turnText, sizeof turnPattern_);
    // Made from bytes as the pattern is, so that it fits the host's byte order.
    unsigned char maskBytes[sizeof turnMask_] = {};
    std::memset(maskBytes, 0xFF, turnLength_);
    std::memcpy(&turnMask_, maskBytes, sizeof turnMask_);
  }

  // The row at `start`: true with the sighting, its text fields and the offset past its line
  // end, or false.
  [[gnu::always_inline]] bool Read(std::size_t start, Sighting& sighting,
                                   std::array<std::string_view, kFieldCount>& fields,
                                   std::size_t& next) const {
    const char* p = begin_ + start;
    // The turn as the listing writes it: the text of the file's turn and a separator, one
    // compare of a word (another spelling of the same number is left to ReadFields).
    std::uint32_t turnWord = 0;
    std::memcpy(&turnWord, p, sizeof turnWord);
    if ((turnWord & turnMask_) != turnPattern_) return false;
    sighting.turn = fileTurn_;
    p += turnLength_;
    if (!(p = Number<1, gamedata::kLastShip>(p, sighting.id)) ||
        !(p = Text(p, fields[kRaceField])) || !(p = Number<kInt16Low, kInt16High>(p, sighting.x)) ||
        !(p = Number<kInt16Low, kInt16High>(p, sighting.y)) ||
        !(p = OftenOneDigit<kInt16Low, kInt16High>(p, sighting.warp))) {
      return false;
    }
    // Most rows have a heading: its number is tried first, and ??? where it is none. The
    // padding holds the four bytes of "???," wherever the heading starts.
    std::int16_t heading = 0;
    if (const char* const after = Number<kInt16Low, kInt16High>(p, heading)) {
      // -1 is how the game's files say "no heading".
      sighting.heading = heading == -1 ? std::nullopt : std::optional<std::int16_t>(heading);
      p = after;
    } else if (std::memcmp(p, "???,", 4) == 0) {
      sighting.heading.reset();
      p += 4;
    } else {
      return false;
    }
    if (!(p = Number<kInt16Low, kInt16High>(p, sighting.mass)) ||
        !(p = Text(p, fields[kHullField])) ||
        !(p = OftenOneDigit<0, gamedata::kLastPlanet>(p, sighting.origin)) ||
        !(p = OftenOneDigit<0, gamedata::kLastPlanet>(p, sighting.destination))) {
      return false;
    }
    // The name ends at the row's line end, which must lie inside the bytes: the line feed of
    // the padding is no line end.
    const char* const stop = FieldStop(p);
    fields[kNameField] = std::string_view(p, static_cast<std::size_t>(stop - p));
    const char* after = stop + 1;
    // CR LF, as the listing ends its rows, in one compare of two bytes; the line feed of the
    // padding belongs to no line end.
    std::uint16_t pair = 0;
    std::memcpy(&pair, stop, sizeof pair);
    if (pair == kCarriageReturnLineFeed && after != end_) {
      after = stop + 2;
    } else if (*stop == kLineFeed) {
      if (stop == end_) return false;
    } else if (*stop == kCarriageReturn) {
      // An LF after a CR belongs to its line end.
      if (after != end_ && *after == kLineFeed) ++after;
    } else {
      return false;
    }
    next = static_cast<std::size_t>(after - begin_);
    return true;
  }

 private:
  // The two bytes CR LF as a word of the host's byte order.
  static constexpr std::uint16_t kCarriageReturnLineFeed =
      std::bit_cast<std::uint16_t>(std::array<char, 2>{kCarriageReturn, kLineFeed});

  // Number, for a field that holds one digit in most rows: the warp (0 to 9 in the game), and
  // the origin and destination, 0 in every row whose planets were not estimated. One digit and
  // its separator are two byte tests, where the general path costs a few dozen instructions;
  // anything else takes that path.
  template <int kLow, int kHigh>
  [[gnu::always_inline]] static const char* OftenOneDigit(const char* p, std::int16_t& into) {
    static_assert(kLow <= 0 && kHigh >= 9);
    const unsigned digit = static_cast<unsigned char>(p[0]) - unsigned{'0'};
    if (digit <= 9 && p[1] == kSeparator) {
      into = static_cast<std::int16_t>(digit);
      return p + 2;
    }
    return Number<kLow, kHigh>(p, into);
  }

  // Past a plain number from kLow to kHigh and the separator after it, or nullptr. A field that
  // cannot be negative takes no minus here (a minus zero is left to NumberIn, which reads it).
  template <int kLow, int kHigh>
  [[gnu::always_inline]] static const char* Number(const char* p, std::int16_t& into) {
    static_assert(kHigh > 0);
    unsigned magnitude = 0;
    const char* const end = Digits<kHigh>(p, magnitude);
    if (end == nullptr) {
      // A minus is no digit, so a number that starts with one ends up here. Few numbers are
      // negative: theirs is a path of its own, and the others pay no test for it.
      if constexpr (kLow < 0) {
        if (*p == '-') return NegativeNumber<kLow>(p + 1, into);
      }
      return nullptr;
    }
    if (*end != kSeparator) return nullptr;
    if constexpr (kLow > 0) {
      if (magnitude < static_cast<unsigned>(kLow)) return nullptr;
    }
    into = static_cast<std::int16_t>(magnitude);
    return end + 1;
  }

  // Number after its minus.
  template <int kLow>
  [[gnu::noinline]] static const char* NegativeNumber(const char* p, std::int16_t& into) {
    unsigned magnitude = 0;
    const char* const end = Digits<-kLow>(p, magnitude);
    if (end == nullptr || *end != kSeparator) return nullptr;
    into = static_cast<std::int16_t>(-static_cast<int>(magnitude));
    return end + 1;
  }

  // The value of the one to five digits at `p`, at most kMost, and the end of the digits, or
  // nullptr for none, for a greater value and for more digits (leading zeros, or a value past
  // every bound, are left to NumberIn).
  //
  // Up to four digits are read as one 32-bit word: each of its bytes made its digit's value,
  // the first byte that is no digit ends the number, and its digits, moved to the top of the
  // word (the bytes below them read as leading zeros), are joined in two multiplications, two
  // digits and then four at a time. That costs the same for one digit as for four, fewer
  // instructions than a loop over them; a fifth digit is added on its own.
  template <int kMost>
  [[gnu::always_inline]] static const char* Digits(const char* p, unsigned& value) {
    if constexpr (std::endian::native != std::endian::little) {
      // The word below takes the first byte as its lowest: elsewhere a loop over the digits.
      const char* const first = p;
      value = 0;
      for (; static_cast<unsigned char>(*p) - unsigned{'0'} <= 9 && p - first <= 5; ++p) {
        value = value * 10 + (static_cast<unsigned char>(*p) - unsigned{'0'});
      }
      const auto count = p - first;
      return count == 0 || count > 5 || value > static_cast<unsigned>(kMost) ? nullptr : p;
    }
    std::uint32_t word = 0;
    std::memcpy(&word, p, sizeof word);
    // A digit's byte becomes its value; every other byte a value over 9 ('0' is 0x30, and only
    // the bytes 0x30 to 0x39 have 3 in their upper half).
    const std::uint32_t values = word ^ 0x30303030U;
    // The top bit of each byte over 9: adding 0x76 carries a byte over 9 into it. A carry out of
    // such a byte can only disturb the bytes above it, past the first.
    const std::uint32_t overNine = (values | (values + 0x76767676U)) & 0x80808080U;
    // The digits before the first byte over 9; four when there is none (countr_zero(0) is 32).
    const auto length = static_cast<unsigned>(std::countr_zero(overNine)) / 8;
    if (length == 0) return nullptr;
    // The digits d0 d1 d2 d3 in the bytes 0 to 3, d0 the first.
    const std::uint32_t digits = values << (8 * (sizeof word - length));
    // Each byte plus ten times the byte below it: 10 d0 + d1 in byte 1 and 10 d2 + d3 in byte
    // 3, none over 99, so no sum leaves its byte; those two pairs are kept, in bytes 0 and 2.
    const std::uint32_t pairs = ((digits * (1U + (10U << 8))) >> 8) & 0x00FF00FFU;
    // The same for the two pairs: 100 times the first plus the second in the upper half (the
    // part of the product past 32 bits, 100 times the second pair, is dropped).
    value = (pairs * (1U + (100U << 16))) >> 16;
    p += length;
    if (length == sizeof word) {
      const auto IsDigit = [](char c) {
        return static_cast<unsigned char>(c) - unsigned{'0'} <= 9;
      };
      if (IsDigit(*p)) {
        value = value * 10 + (static_cast<unsigned char>(*p) - unsigned{'0'});
        return value > static_cast<unsigned>(kMost) ? nullptr : p + 1;
      }
    }
    // Four digits stay within a bound of 9999 or more.
    if constexpr (kMost < 9999) {
      if (value > static_cast<unsigned>(kMost)) return nullptr;
    }
    return p;
  }

  // Past an unquoted text field and the separator after it, or nullptr.
  [[gnu::always_inline]] static const char* Text(const char* p, std::string_view& field) {
    const char* const stop = FieldStop(p);
    if (*stop != kSeparator) return nullptr;
    field = std::string_view(p, static_cast<std::size_t>(stop - p));
    return stop + 1;
  }

  // The first byte at or after `p` that ends an unquoted field, or may (the vector form also
  // stops at the control bytes below CR, which its callers take for no field end): the line feed
  // of the padding at the latest. Sixteen bytes at a time where the vector instructions are there
  // (every x86-64), else eight: a word without such a byte costs a few operations, and in one that
  // has some the lowest flagged byte is the first of them (base/byte_scan.h). No load reaches past
  // the padding, as each starts at or before the line feed that ends it.
  [[gnu::always_inline]] static const char* FieldStop(const char* p) {
#if defined(__SSE2__)
    static_assert(kReadPadding >= sizeof(__m128i));
    const __m128i separators = _mm_set1_epi8(kSeparator);
    const __m128i carriageReturns = _mm_set1_epi8(kCarriageReturn);
    const __m128i quotes = _mm_set1_epi8(kQuote);
    for (;; p += sizeof(__m128i)) {
      __m128i bytes;
      std::memcpy(&bytes, p, sizeof bytes);
      // Both line end bytes in one test, as bytes no greater than CR: the control bytes below
      // it stop the scan too, and a field that holds one is left to the general reader, which
      // takes it as text.
      const __m128i lineEnds = _mm_cmpeq_epi8(_mm_min_epu8(bytes, carriageReturns), bytes);
      const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, separators), lineEnds),
                                         _mm_cmpeq_epi8(bytes, quotes));
      const auto found = static_cast<unsigned>(_mm_movemask_epi8(stops));
      if (found != 0) return p + std::countr_zero(found);
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
      constexpr std::ptrdiff_t kWord = sizeof(std::uint64_t);
      static_assert(kReadPadding >= kWord);
      const auto zeros = [](std::uint64_t word) {
        return (word - base::kEveryByte) & ~word & base::kHighBits;
      };
      for (;; p += kWord) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, kWord);
        const std::uint64_t found = zeros(word ^ (base::kEveryByte * kSeparator)) |
                                    zeros(word ^ (base::kEveryByte * kCarriageReturn)) |
                                    zeros(word ^ (base::kEveryByte * kLineFeed)) |
                                    zeros(word ^ (base::kEveryByte * kQuote));
        if (found != 0) return p + std::countr_zero(found) / 8;
      }
    }
    while (!kFieldStops[static_cast<unsigned char>(*p)]) ++p;
    return p;
#endif
  }

  const char* begin_;
  const char* end_;
  std::int16_t fileTurn_;
  // The turn field with its separator ("24,"): its bytes as the low bytes of a word, the mask of
  // those bytes and their count. A mask of 0 with a pattern that is not 0 matches no row.
  std::uint32_t turnPattern_ = 1;
  std::uint32_t turnMask_ = 0;
  std::size_t turnLength_ = 0;
};

// Every row of one file's bytes: `take(sighting, fields)` for each row that reads, in file
// order, the others counted in the result. The bytes are followed by their padding (PadAfter).
template <typename Take>
SkippedRows ParseRows(std::string_view bytes, std::int16_t turn, std::string_view fileName,
                      Take take) {
  SkippedRows skipped;
  skipped.fileName = std::string(fileName);
  skipped.turn = turn;
  // The ships read so far, by id: a byte each, so that the test and the mark are a load and a
  // store.
  std::array<bool, gamedata::kLastShip + 1> seen{};
  LineCounter lines(bytes);
  Row row;
  std::size_t at = 0;
  const auto skip = [&](std::size_t start, std::string reason) {
    if (skipped.count == 0) {
      skipped.firstLine = lines.LineAt(start);
      skipped.firstReason = std::move(reason);
    }
    ++skipped.count;
  };
  const PlainRowReader plain(bytes, turn);
  // Every field of it is set by a row that reads, by either reader, before it is taken.
  Sighting sighting;
  // The plain reader's texts, apart from the general reader's row: a `take` that uses no text
  // lets them go unformed.
  std::array<std::string_view, kFieldCount> plainFields;
  while (at < bytes.size()) {
    const std::size_t start = at;
    if (plain.Read(start, sighting, plainFields, at)) {
      const auto id = static_cast<std::size_t>(sighting.id);
      if (!seen[id]) {
        seen[id] = true;
        take(sighting, plainFields);
        continue;
      }
    }
    if (std::optional<BadRow> bad = SplitRow(bytes, start, row)) {
      at = bad->resumeAt;
      skip(start, std::move(bad->reason));
      continue;
    }
    at = row.next;
    if (std::optional<std::string> reason = ReadFields(row.fields, turn, sighting)) {
      skip(start, std::move(*reason));
      continue;
    }
    const auto id = static_cast<std::size_t>(sighting.id);
    if (seen[id]) {
      skip(start, "ship " + std::to_string(sighting.id) + " a second time");
      continue;
    }
    seen[id] = true;
    take(sighting, row.fields);
  }
  return skipped;
}

// The whole file on the channel, or why it was not read: its bytes are the first `length` of
// `buffer`, followed by their padding. A file that grew since its open is read to the size it
// had then; one whose size is not known (a device) in pieces, up to the bound.
std::optional<std::string> ReadWholeFile(io::Files& files, int channel, ReadBuffer& buffer,
                                         std::size_t& length) {
  length = 0;
  const std::int64_t size = files.OpenedFileSize(channel);
  if (size > kMaxSightFileBytes) {
    return "larger than " + std::to_string(kMaxSightFileBytes) + " bytes";
  }
  for (;;) {
    const std::size_t wanted = size > 0 ? static_cast<std::size_t>(size) - length : kReadPiece;
    char* const bytes = buffer.Room(length + wanted, length);
    // Positions are 32-bit: the size bound keeps them well inside.
    const std::int32_t found = files.ReadBytesAt(channel, static_cast<std::int32_t>(length) + 1,
                                                 std::span(bytes + length, wanted));
    length += static_cast<std::size_t>(found);
    if (length > static_cast<std::size_t>(kMaxSightFileBytes)) {
      length = 0;
      return "larger than " + std::to_string(kMaxSightFileBytes) + " bytes";
    }
    if (size > 0 || static_cast<std::size_t>(found) < wanted) {
      PadAfter(bytes, length);
      return std::nullopt;
    }
  }
}

// "Permission denied (error 70)".
std::string FailureText(std::int16_t errorNumber) {
  return std::string(base::ErrorMessageText(errorNumber)) + " (error " +
         std::to_string(errorNumber) + ")";
}

// The turn whose sight file the name is ("sight024.db", in any letter case), or 0.
std::int16_t SightFileTurn(std::string_view name) {
  constexpr std::string_view kPrefix = "sight";
  constexpr std::string_view kSuffix = ".db";
  constexpr std::size_t kDigits = 3;
  if (name.size() != kPrefix.size() + kDigits + kSuffix.size()) return 0;
  if (!base::EqualIgnoringAsciiCase(name.substr(0, kPrefix.size()), kPrefix) ||
      !base::EqualIgnoringAsciiCase(name.substr(kPrefix.size() + kDigits), kSuffix)) {
    return 0;
  }
  int turn = 0;
  for (const char c : name.substr(kPrefix.size(), kDigits)) {
    if (c < '0' || c > '9') return 0;
    turn = turn * 10 + (c - '0');
  }
  return turn >= kFirstTurn && turn <= kLastTurn ? static_cast<std::int16_t>(turn) : 0;
}

// The entry that names each turn's sight file, found in one pass over the listing.
struct TurnEntry {
  std::string name;  // empty: no file for the turn
  io::DirectoryEntry::Kind kind = io::DirectoryEntry::Kind::kOther;
};

std::vector<TurnEntry> MatchTurns(std::vector<io::DirectoryEntry>& entries, int first, int last) {
  std::vector<TurnEntry> turns(static_cast<std::size_t>(kLastTurn) + 1);
  for (io::DirectoryEntry& entry : entries) {
    const std::int16_t turn = SightFileTurn(entry.name);
    if (turn < first || turn > last) continue;
    TurnEntry& found = turns[static_cast<std::size_t>(turn)];
    // The spelling the program writes wins, as it does when the host looks a name up; among
    // the others the first in byte order.
    const auto written = [turn] { return TurnOutputName(turn, TurnOutput::kDatabase); };
    const bool better =
        found.name.empty() ||
        (found.name != written() && (entry.name == written() || entry.name < found.name));
    if (better) found = {std::move(entry.name), entry.kind};
  }
  return turns;
}

// Where the rows of the files go, read from the last turn back: the ships asked for, each with
// its sightings and, when asked, its latest texts. Each ship asked for has room in one block
// for a sighting in every file found, which it fills from its end back: a row costs no search
// and no allocation, and each ship's sightings end up in ascending turn order where they are.
class Collector {
 public:
  Collector(const HistoryRequest& request, std::size_t fileCount)
      : perShip_(fileCount), keepTexts_(request.texts) {
    std::array<bool, gamedata::kLastShip + 1> wanted{};
    wanted.fill(request.ids.empty());
    for (const std::int16_t id : request.ids) {
      if (id >= 1 && id <= gamedata::kLastShip) wanted[static_cast<std::size_t>(id)] = true;
    }
    std::size_t ships = 0;
    for (std::size_t id = 1; id <= gamedata::kLastShip; ++id) {
      if (wanted[id]) roomEnd_[id] = ++ships * perShip_;
    }
    // Copies of one blank sighting: fewer instructions than a sighting constructed in each slot.
    block_.assign(ships * perShip_, Sighting{});
    for (std::size_t id = 1; id <= gamedata::kLastShip; ++id) {
      if (roomEnd_[id] != kNotWanted) next_[id] = RoomEnd(id);
    }
    if (keepTexts_) texts_.resize(gamedata::kLastShip + 1);
  }

  // A row's sighting, and its texts where kKeepTexts, which must be as the request asked.
  template <bool kKeepTexts>
  void Take(const Sighting& sighting, const std::array<std::string_view, kFieldCount>& fields) {
    const auto id = static_cast<std::size_t>(sighting.id);
    Sighting*& next = next_[id];
    if (next == nullptr) return;
    // A file gives a ship one row at most, and no more files are read than were found, so the
    // ship's room is not full yet. The turns come from the last one back, so the first row of
    // a ship holds its latest texts.
    *--next = sighting;
    if (kKeepTexts && next + 1 == RoomEnd(id)) {
      ShipTexts& texts = texts_[id];
      texts.race.assign(fields[kRaceField]);
      texts.hull.assign(fields[kHullField]);
      texts.name.assign(fields[kNameField]);
    }
  }

  void MoveInto(History& history) {
    std::vector<Tracks::Range> ranges;
    for (std::size_t id = 1; id <= gamedata::kLastShip; ++id) {
      if (next_[id] == nullptr) continue;
      const auto count = static_cast<std::size_t>(RoomEnd(id) - next_[id]);
      if (count == 0) continue;
      const auto key = static_cast<std::int16_t>(id);
      ranges.push_back({key, roomEnd_[id] - count, count});
      if (keepTexts_) {
        // In ascending id order: each goes in at the end, with no search.
        history.latestTexts.emplace_hint(history.latestTexts.end(), key, std::move(texts_[id]));
      }
    }
    history.ships = Tracks(std::move(block_), std::move(ranges));
  }

 private:
  static constexpr std::size_t kNotWanted = 0;

  Sighting* RoomEnd(std::size_t id) { return block_.data() + roomEnd_[id]; }

  std::size_t perShip_;
  bool keepTexts_;
  // Per ship, one past the end of its room in block_, or kNotWanted.
  std::array<std::size_t, gamedata::kLastShip + 1> roomEnd_{};
  // Per ship asked for, where its room was filled down to (its room's end while it has no
  // sighting); nullptr for the others.
  std::array<Sighting*, gamedata::kLastShip + 1> next_{};
  std::vector<Sighting> block_;
  // Per ship, by id, when texts are kept: a run that keeps none makes no strings.
  std::vector<ShipTexts> texts_;
};

}  // namespace

void Tracks::Add(std::int16_t id, std::span<const Sighting> sightings) {
  const auto after =
      std::lower_bound(entries_.begin(), entries_.end(), id,
                       [](const Range& entry, std::int16_t key) { return entry.id < key; });
  if (after != entries_.end() && after->id == id) {
    throw std::logic_error("ship " + std::to_string(id) + " has a track already");
  }
  entries_.insert(after, {id, sightings_.size(), sightings.size()});
  sightings_.insert(sightings_.end(), sightings.begin(), sightings.end());
}

bool Tracks::contains(std::int16_t id) const {
  return std::binary_search(entries_.begin(), entries_.end(), Range{id, 0, 0},
                            [](const Range& a, const Range& b) { return a.id < b.id; });
}

std::span<const Sighting> Tracks::at(std::int16_t id) const {
  const auto found =
      std::lower_bound(entries_.begin(), entries_.end(), id,
                       [](const Range& entry, std::int16_t key) { return entry.id < key; });
  if (found == entries_.end() || found->id != id) {
    throw std::out_of_range("ship " + std::to_string(id) + " has no track");
  }
  return TrackAt(static_cast<std::size_t>(found - entries_.begin())).sightings;
}

std::string TurnOutputName(std::int16_t turn, TurnOutput output) {
  std::string name = "sight" + text::RightJustifyNumber(turn, 3, "0");
  switch (output) {
    case TurnOutput::kReport:
      return name + ".txt";
    case TurnOutput::kDatabase:
      return name + ".db";
    case TurnOutput::kMap:
      return name + ".svg";
  }
  return name;
}

TurnRange TurnsBefore(std::int16_t turn, int count) {
  // Worked out in int and clamped, so that no count or turn overflows the 16-bit bounds.
  const int last = std::clamp(turn - 1, kFirstTurn - 1, static_cast<int>(kLastTurn));
  const int first = std::max(last - std::max(count, 0) + 1, kFirstTurn - 1);
  if (first > last) return {kLastTurn, kFirstTurn};  // no turn
  return {static_cast<std::int16_t>(first), static_cast<std::int16_t>(last)};
}

SightFile ParseSightFile(std::string_view bytes, std::int16_t turn, std::string_view fileName) {
  std::string padded(bytes.size() + kReadPadding, '\0');
  bytes.copy(padded.data(), bytes.size());
  PadAfter(padded.data(), bytes.size());
  SightFile file;
  file.skipped = ParseRows(
      std::string_view(padded.data(), bytes.size()), turn, fileName,
      [&](const Sighting& sighting, const std::array<std::string_view, kFieldCount>& fields) {
        SightRow row;
        static_cast<Sighting&>(row) = sighting;
        row.race = fields[kRaceField];
        row.hull = fields[kHullField];
        row.name = fields[kNameField];
        file.sightings.push_back(std::move(row));
      });
  return file;
}

History ReadSelectedHistory(io::Files& files, int channel, const HistoryRequest& request) {
  History history;
  const int first = std::max<int>(request.turns.first, kFirstTurn);
  const int last = std::min<int>(request.turns.last, kLastTurn);
  if (first > last) return history;
  std::vector<TurnEntry> turns;
  {
    std::vector<io::DirectoryEntry> entries;
    try {
      entries = files.ListDirectory("");
    } catch (const base::RunError& failure) {
      history.unreadDirectory = FailureText(failure.errorNumber);
      return history;
    }
    turns = MatchTurns(entries, first, last);
  }
  const auto filesFound = static_cast<std::size_t>(std::count_if(
      turns.begin(), turns.end(), [](const TurnEntry& entry) { return !entry.name.empty(); }));
  const auto owned = std::make_unique<Collector>(request, filesFound);
  Collector& collector = *owned;
  ReadBuffer buffer;
  std::size_t length = 0;
  // From the last turn back: the first row of a ship that is read holds its latest texts, and
  // the texts of the rows before it are never copied. The lists are put in turn order at the
  // end.
  for (int t = last; t >= first; --t) {
    const auto turn = static_cast<std::int16_t>(t);
    const TurnEntry& entry = turns[static_cast<std::size_t>(t)];
    if (entry.name.empty()) continue;
    const std::string name = TurnOutputName(turn, TurnOutput::kDatabase);
    if (entry.kind != io::DirectoryEntry::Kind::kRegularFile) {
      history.unreadFiles.push_back({name, turn, "not a regular file"});
      continue;
    }
    std::optional<std::string> unread;
    try {
      files.OpenByteFile(channel, entry.name);
    } catch (const base::RunError& failure) {
      // Gone since the listing: as if it had not been there.
      if (failure.errorNumber == base::error::kFileNotFound) continue;
      history.unreadFiles.push_back({name, turn, FailureText(failure.errorNumber)});
      continue;
    }
    try {
      unread = ReadWholeFile(files, channel, buffer, length);
      files.CloseFile(channel);
    } catch (const base::RunError& failure) {
      // The channel is free again after a failed close; after a failed read it is closed here.
      try {
        files.CloseFile(channel);
      } catch (const base::RunError&) {
        // The read's failure is the one reported.
      }
      unread = FailureText(failure.errorNumber);
    }
    if (unread.has_value()) {
      history.unreadFiles.push_back({name, turn, std::move(*unread)});
      continue;
    }
    const auto parse = [&](auto keepTexts) {
      return ParseRows(
          std::string_view(buffer.Data(), length), turn, name,
          [&](const Sighting& sighting, const std::array<std::string_view, kFieldCount>& fields) {
            collector.Take<keepTexts()>(sighting, fields);
          });
    };
    // Two readers, so that the one that keeps no texts forms none.
    SkippedRows skipped = request.texts ? parse(std::true_type{}) : parse(std::false_type{});
    history.turnsRead.push_back(turn);
    if (skipped.count > 0) history.skippedRows.push_back(std::move(skipped));
  }
  collector.MoveInto(history);
  std::reverse(history.turnsRead.begin(), history.turnsRead.end());
  std::reverse(history.skippedRows.begin(), history.skippedRows.end());
  std::reverse(history.unreadFiles.begin(), history.unreadFiles.end());
  return history;
}

LatestSightFile FindLatestSightFile(io::Files& files) {
  LatestSightFile latest;
  std::vector<io::DirectoryEntry> entries;
  try {
    entries = files.ListDirectory("");
  } catch (const base::RunError& failure) {
    latest.unreadDirectory = FailureText(failure.errorNumber);
    return latest;
  }
  for (const io::DirectoryEntry& entry : entries) {
    latest.turn = std::max(latest.turn, SightFileTurn(entry.name));
  }
  return latest;
}

History ReadHistory(io::Files& files, int channel, TurnRange turns) {
  return ReadSelectedHistory(files, channel, {.turns = turns, .ids = {}, .texts = false});
}

std::vector<std::string> HistoryNotes(const History& history) {
  std::vector<std::pair<std::int16_t, std::string>> notes;
  if (history.unreadDirectory.has_value()) {
    notes.emplace_back(0, "the current directory: not read: " + *history.unreadDirectory);
  }
  for (const UnreadFile& file : history.unreadFiles) {
    notes.emplace_back(file.turn, file.fileName + ": not read: " + file.reason);
  }
  for (const SkippedRows& skipped : history.skippedRows) {
    notes.emplace_back(
        skipped.turn, skipped.fileName + ": " + std::to_string(skipped.count) +
                          (skipped.count == 1 ? " row" : " rows") + " skipped, the first on line " +
                          std::to_string(skipped.firstLine) + ": " + skipped.firstReason);
  }
  std::stable_sort(notes.begin(), notes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> lines;
  for (auto& note : notes) lines.push_back(std::move(note.second));
  return lines;
}

}  // namespace farwatcher::history
