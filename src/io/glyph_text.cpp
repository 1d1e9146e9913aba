#include "io/glyph_text.h"

#include <cstddef>

#include "base/code_page_437.h"
#include "io/console.h"

namespace farwatcher::io {

namespace {

// The text handed on at a time: a few pages, far below what a long table would take whole.
constexpr std::size_t kPieceBytes = 64 * 1024;

}  // namespace

void GlyphText::WriteItem(std::string_view text) {
  for (const char c : text) {
    base::AppendUtf8(text_, base::CodePage437Glyph(static_cast<unsigned char>(c)));
  }
}

void GlyphText::WriteLine(std::string_view text) {
  WriteItem(text);
  text_ += '\n';
  if (console_ != nullptr && text_.size() >= kPieceBytes) Finish();
}

void GlyphText::Finish() {
  if (console_ == nullptr || text_.empty()) return;
  console_->WriteText(text_);
  text_.clear();
}

}  // namespace farwatcher::io
