#include "io/glyph_text.h"

#include <cstdint>
#include <cstring>

#include "base/byte_scan.h"
#include "base/code_page_437.h"

namespace farwatcher::io {

namespace {

// The bytes that are their own glyph and their own UTF-8 form: printable ASCII (0x7F is a
// glyph of its own, the control bytes too).
bool IsOwnGlyph(char c) { return c >= ' ' && c <= '~'; }

}  // namespace

void GlyphText::WriteItem(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    // A run of bytes that stay as they are goes in at once; it is found eight bytes at a time.
    const char* const run = p;
    constexpr std::ptrdiff_t kWord = sizeof(std::uint64_t);
    for (; end - p >= kWord; p += kWord) {
      std::uint64_t word = 0;
      std::memcpy(&word, p, kWord);
      if (base::WordHoldsByteBelow(word, ' ') || base::WordHoldsByteAbove(word, '~')) break;
    }
    while (p != end && IsOwnGlyph(*p)) ++p;
    text_.append(run, static_cast<std::size_t>(p - run));
    for (; p != end && !IsOwnGlyph(*p); ++p) {
      base::AppendUtf8(text_, base::CodePage437Glyph(static_cast<unsigned char>(*p)));
    }
  }
}

void GlyphText::WriteLine(std::string_view text) {
  WriteItem(text);
  text_ += '\n';
  if (drain_ && text_.size() >= kDrainBytes) Drain();
}

void GlyphText::Drain() {
  if (!drain_ || text_.empty()) return;
  drain_(text_);
  text_.clear();
}

}  // namespace farwatcher::io
