#include "io/glyph_text.h"

#include "base/code_page_437.h"

namespace farwatcher::io {

void GlyphText::WriteItem(std::string_view text) {
  for (const char c : text) {
    base::AppendUtf8(text_, base::CodePage437Glyph(static_cast<unsigned char>(c)));
  }
}

void GlyphText::WriteLine(std::string_view text) {
  WriteItem(text);
  text_ += '\n';
}

}  // namespace farwatcher::io
