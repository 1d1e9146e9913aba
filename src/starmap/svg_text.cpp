#include "starmap/svg_text.h"

#include <array>
#include <charconv>
#include <cmath>

#include "base/code_page_437.h"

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
  const std::int64_t scaled = std::llround(value * static_cast<double>(unit));
  const std::int64_t magnitude = scaled < 0 ? -scaled : scaled;
  if (scaled < 0) out += '-';
  AppendInteger(out, magnitude / unit);
  if (decimals == 0) return;
  out += '.';
  const std::int64_t fraction = magnitude % unit;
  for (std::int64_t place = unit / 10; place > 0; place /= 10) {
    out += static_cast<char>('0' + (fraction / place) % 10);
  }
}

void AppendInteger(std::string& out, std::int64_t value) {
  std::array<char, 24> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

}  // namespace farwatcher::starmap
