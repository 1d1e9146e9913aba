#include "starmap/svg_text.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include "base/byte_scan.h"
#include "base/code_page_437.h"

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

// Some byte of the text does not stand for itself. Most texts are plain: they are tested
// sixteen bytes (or eight) at a time and copied whole.
bool NeedsReferences(std::string_view bytes) {
#if defined(__SSE2__)
  if (bytes.size() >= sizeof(__m128i)) {
    // As signed bytes the printable ones are those above 31 and below 127 (bytes from 128 on
    // are negative).
    return base::AnyVectorByte(bytes, [](__m128i vector) {
      const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(vector, _mm_set1_epi8(31)),
                                              _mm_cmplt_epi8(vector, _mm_set1_epi8(127)));
      const __m128i markup = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(vector, _mm_set1_epi8('&')),
                                                       _mm_cmpeq_epi8(vector, _mm_set1_epi8('<'))),
                                          _mm_cmpeq_epi8(vector, _mm_set1_epi8('>')));
      const __m128i plain = _mm_andnot_si128(markup, printable);
      return static_cast<unsigned>(_mm_movemask_epi8(plain)) ^ 0xFFFFu;
    });
  }
#endif
  return base::AnyByte(
      bytes,
      [](std::uint64_t word) {
        return base::WordHoldsByteBelow(word, ' ') || base::WordHoldsByteAbove(word, '~') ||
               base::WordHoldsByte(word, '&') || base::WordHoldsByte(word, '<') ||
               base::WordHoldsByte(word, '>');
      },
      [](unsigned char byte) { return !kPlain[byte]; });
}

}  // namespace

char* PutXmlText(char* out, std::string_view bytes) {
  if (!NeedsReferences(bytes)) return PutBytes(out, bytes);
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

namespace number_steps {

char* PutLongDigits(char* out, std::uint64_t value) {
  int count = 5;
  for (std::uint64_t limit = 100000; count < 20 && value >= limit; limit *= 10) ++count;
  PutLastDigits(out + count, value, count);
  return out + count;
}

void ThrowDecimalsOutOfRange() { throw std::out_of_range("PutFixed: decimals"); }

}  // namespace number_steps

void AppendFixed(std::string& out, double value, int decimals) {
  char digits[kNumberRoom];
  out.append(digits, PutFixed(digits, value, decimals));
}

void AppendInteger(std::string& out, std::int64_t value) {
  char digits[kNumberRoom];
  out.append(digits, PutInteger(digits, value));
}

}  // namespace farwatcher::starmap
