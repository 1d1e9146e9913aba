#include "starmap/svg_text.h"

#include <array>
#include <charconv>
#include <cmath>

#include "base/code_page_437.h"
#include "text/format.h"

namespace farwatcher::starmap {

namespace {

// The shortest reference for each character that character data must not hold as itself, or
// an empty view. Quotes mean something only inside attribute values, where no game text goes.
std::string_view Reference(char16_t glyph) {
  switch (glyph) {
    case u'&':
      return "&amp;";
    case u'<':
      return "&lt;";
    case u'>':
      return "&gt;";
    default:
      return {};
  }
}

void AppendGlyph(std::string& out, char16_t glyph) {
  const std::string_view reference = Reference(glyph);
  if (!reference.empty()) {
    out += reference;
  } else {
    base::AppendUtf8(out, glyph);
  }
}

constexpr std::array<std::int64_t, 4> kPowersOfTen = {1, 10, 100, 1000};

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

}  // namespace

void AppendXmlText(std::string& out, std::string_view bytes) {
  // Printable ASCII that is no markup stands for itself: such runs are copied at once.
  const auto plain = [](char c) {
    return c >= ' ' && c <= '~' && c != '&' && c != '<' && c != '>';
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t end = i;
    while (end < bytes.size() && plain(bytes[end])) ++end;
    out.append(bytes.substr(i, end - i));
    if (end == bytes.size()) break;
    AppendGlyph(out, base::CodePage437Glyph(static_cast<unsigned char>(bytes[end])));
    i = end + 1;
  }
}

void AppendFixed(std::string& out, double value, int decimals) {
  const std::int64_t unit = kPowersOfTen.at(static_cast<std::size_t>(decimals));
  const std::int64_t scaled = RoundHalfAway(value * static_cast<double>(unit));
  std::uint64_t magnitude =
      scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  // The digits from the last one back, the point after `decimals` of them: the map writes
  // tens of thousands of numbers, so this stays a loop of a few instructions a digit.
  std::array<char, 24> digits;  // written before it is read: no fill needed
  char* const end = digits.data() + digits.size();
  char* first = end;
  for (int place = 0; place < decimals; ++place) {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  if (decimals > 0) *--first = '.';
  // The whole part two digits at a time.
  const auto& pairs = text::number_forms::kDigitPairs;
  while (magnitude >= 100) {
    const std::size_t pair = 2 * static_cast<std::size_t>(magnitude % 100);
    magnitude /= 100;
    first -= 2;
    first[0] = pairs[pair];
    first[1] = pairs[pair + 1];
  }
  if (magnitude >= 10) {
    first -= 2;
    first[0] = pairs[2 * magnitude];
    first[1] = pairs[2 * magnitude + 1];
  } else {
    *--first = static_cast<char>('0' + magnitude);
  }
  if (scaled < 0) *--first = '-';
  out.append(first, end);
}

void AppendInteger(std::string& out, std::int64_t value) {
  std::array<char, 24> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

}  // namespace farwatcher::starmap
