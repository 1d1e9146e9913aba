#include "io/glyph_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/byte_scan.h"
#include "base/code_page_437.h"

namespace farwatcher::io {

namespace {

// The bytes that are their own glyph and their own UTF-8 form: printable ASCII (0x7F is a
// glyph of its own, the control bytes too).
bool IsOwnGlyph(char c) { return c >= ' ' && c <= '~'; }

// The least room the text takes once anything is written.
constexpr std::size_t kFirstRoom = 256;

}  // namespace

void GlyphText::Grow(std::size_t count) {
  text_.resize(std::max({2 * text_.size(), used_ + count, kFirstRoom}));
}

void GlyphText::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
  used_ += bytes.size();
}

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
    Append(std::string_view(run, static_cast<std::size_t>(p - run)));
    for (; p != end && !IsOwnGlyph(*p); ++p) {
      // At most three bytes: no allocation.
      std::string glyph;
      base::AppendUtf8(glyph, base::CodePage437Glyph(static_cast<unsigned char>(*p)));
      Append(glyph);
    }
  }
}

void GlyphText::WriteLine(std::string_view text) {
  WriteItem(text);
  *Room(1) = '\n';
  ++used_;
  if (drain_ && used_ >= kDrainBytes) Drain();
}

std::string GlyphText::Take() {
  text_.resize(used_);
  used_ = 0;
  std::string text = std::move(text_);
  text_.clear();
  return text;
}

void GlyphText::Drain() {
  if (!drain_ || used_ == 0) return;
  drain_(std::string_view(text_.data(), used_));
  used_ = 0;
}

}  // namespace farwatcher::io
