#include "starmap/svg_text.h"

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "base/code_page_437.h"
#include "text/format.h"

namespace farwatcher::starmap {

namespace {

// The bytes that stand for themselves in character data: printable ASCII that is no markup.
// Quotes mean something only inside attribute values, where no game text goes.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = ' '; c <= '~'; ++c) plain[static_cast<std::size_t>(c)] = true;
  plain['&'] = plain['<'] = plain['>'] = false;
  return plain;
}();

char* PutBytes(char* out, std::string_view bytes) {
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

// The shortest reference for each character that character data must not hold as itself, or
// the character in UTF-8.
char* PutGlyph(char* out, char16_t glyph) {
  switch (glyph) {
    case u'&':
      return PutBytes(out, "&amp;");
    case u'<':
      return PutBytes(out, "&lt;");
    case u'>':
      return PutBytes(out, "&gt;");
    default:
      break;
  }
  const unsigned value = glyph;
  if (value < 0x80) {
    *out++ = static_cast<char>(value);
  } else if (value < 0x800) {
    *out++ = static_cast<char>(0xC0 | (value >> 6));
    *out++ = static_cast<char>(0x80 | (value & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (value >> 12));
    *out++ = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (value & 0x3F));
  }
  return out;
}

// std::llround, without its call for the values of a picture: below 2^52 a double's part after
// the point, the value less its whole part, is exact, so comparing it with a half rounds
// exactly as llround does (halves away from zero). Larger values, infinities and NaN go to
// llround itself.
std::int64_t RoundHalfAway(double value) {
  constexpr double kExactFractions = 4503599627370496.0;  // 2^52
  if (!(std::fabs(value) < kExactFractions)) return std::llround(value);
  auto whole = static_cast<std::int64_t>(value);  // toward zero
  const double fraction = value - static_cast<double>(whole);
  if (fraction >= 0.5) ++whole;
  if (fraction <= -0.5) --whole;
  return whole;
}

const auto& kPairs = text::number_forms::kDigitPairs;

// Writes the `count` last digits of `value`, leading zeros included, so that they end at `end`:
// two at a time from the last one back.
void PutLastDigits(char* end, std::uint64_t value, int count) {
  for (; count >= 2; count -= 2) {
    const std::size_t pair = 2 * static_cast<std::size_t>(value % 100);
    value /= 100;
    end -= 2;
    end[0] = kPairs[pair];
    end[1] = kPairs[pair + 1];
  }
  if (count == 1) end[-1] = static_cast<char>('0' + value % 10);
}

void PutPair(char* at, std::uint32_t pair) { std::memcpy(at, &kPairs[2 * pair], 2); }

// The digits of `value` without leading zeros (one 0 for zero). The whole parts of a picture's
// numbers have one to four digits: each length is a short step of 32-bit arithmetic of its own,
// and longer numbers are counted.
char* PutDigits(char* out, std::uint64_t value) {
  if (value >= 10000) {
    int count = 5;
    for (std::uint64_t limit = 100000; count < 20 && value >= limit; limit *= 10) ++count;
    PutLastDigits(out + count, value, count);
    return out + count;
  }
  const auto small = static_cast<std::uint32_t>(value);
  if (small < 10) {
    *out = static_cast<char>('0' + small);
    return out + 1;
  }
  if (small < 100) {
    PutPair(out, small);
    return out + 2;
  }
  const std::uint32_t high = small / 100;
  const std::uint32_t low = small % 100;
  if (small < 1000) {
    *out = static_cast<char>('0' + high);
    PutPair(out + 1, low);
    return out + 3;
  }
  PutPair(out, high);
  PutPair(out + 2, low);
  return out + 4;
}

// PutFixed for a number of decimals known where it is compiled, so that the unit's multiplication
// and division are constants.
template <int kDecimals>
char* PutDecimals(char* out, double value) {
  constexpr std::uint64_t kUnit = kDecimals == 0   ? 1
                                  : kDecimals == 1 ? 10
                                  : kDecimals == 2 ? 100
                                                   : 1000;
  const std::int64_t scaled = RoundHalfAway(value * static_cast<double>(kUnit));
  if (scaled < 0) *out++ = '-';
  const std::uint64_t magnitude =
      scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  out = PutDigits(out, magnitude / kUnit);
  if constexpr (kDecimals > 0) {
    *out = '.';
    PutLastDigits(out + 1 + kDecimals, magnitude % kUnit, kDecimals);
    out += 1 + kDecimals;
  }
  return out;
}

}  // namespace

char* PutXmlText(char* out, std::string_view bytes) {
  const char* next = bytes.data();
  const char* const end = next + bytes.size();
  while (next != end) {
    // A run of bytes that stand for themselves is copied at once.
    const char* plainEnd = next;
    while (plainEnd != end && kPlain[static_cast<unsigned char>(*plainEnd)]) ++plainEnd;
    out = PutBytes(out, {next, static_cast<std::size_t>(plainEnd - next)});
    if (plainEnd == end) break;
    out = PutGlyph(out, base::CodePage437Glyph(static_cast<unsigned char>(*plainEnd)));
    next = plainEnd + 1;
  }
  return out;
}

void AppendXmlText(std::string& out, std::string_view bytes) {
  const std::size_t size = out.size();
  out.resize(size + kXmlBytesPerByte * bytes.size());
  out.resize(static_cast<std::size_t>(PutXmlText(out.data() + size, bytes) - out.data()));
}

char* PutFixed(char* out, double value, int decimals) {
  switch (decimals) {
    case 0:
      return PutDecimals<0>(out, value);
    case 1:
      return PutDecimals<1>(out, value);
    case 2:
      return PutDecimals<2>(out, value);
    case 3:
      return PutDecimals<3>(out, value);
    default:
      throw std::out_of_range("PutFixed: decimals");
  }
}

void AppendFixed(std::string& out, double value, int decimals) {
  char digits[kNumberRoom];
  out.append(digits, PutFixed(digits, value, decimals));
}

char* PutInteger(char* out, std::int64_t value) {
  if (value < 0) *out++ = '-';
  return PutDigits(
      out, value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
}

void AppendInteger(std::string& out, std::int64_t value) {
  char digits[kNumberRoom];
  out.append(digits, PutInteger(digits, value));
}

}  // namespace farwatcher::starmap
