#pragma once

#include <string>
#include <string_view>

#include "io/output.h"

namespace farwatcher::io {

// An output that collects what is written to it as UTF-8 text: each byte as the UTF-8 form of
// its code page 437 glyph, control bytes included, lines ended by '\n'. The tables meant for
// people (--track, --inbound) go through it when they do not go to a terminal, so that a pager
// or an editor gets text it can show and no byte of another player's name acts on it.
class GlyphText final : public Output {
 public:
  void WriteItem(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  // The text written so far; the output is empty afterwards.
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace farwatcher::io
