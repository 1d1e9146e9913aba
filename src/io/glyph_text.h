#pragma once

#include <string>
#include <string_view>

#include "io/output.h"

namespace farwatcher::io {

class Console;

// An output that turns what is written to it into UTF-8 text: each byte as the UTF-8 form of its
// code page 437 glyph, control bytes included, lines ended by '\n'. The tables meant for people
// (--track, --inbound) go through it when they do not go to a terminal, so that a pager or an
// editor gets text it can show and no byte of another player's name acts on it.
//
// Made with a console, it hands the text on to Console::WriteText in pieces as it grows, so that
// a table of any length takes no more memory than a piece; Finish hands on the rest. Made
// without one, it collects the whole text for Take.
class GlyphText final : public Output {
 public:
  GlyphText() = default;
  explicit GlyphText(Console& console) : console_(&console) {}

  void WriteItem(std::string_view text) override;
  void WriteLine(std::string_view text) override;

  // With a console: writes what is not written yet.
  void Finish();
  // Without a console: the text written so far; the output is empty afterwards.
  std::string Take() { return std::move(text_); }

 private:
  Console* console_ = nullptr;
  std::string text_;
};

}  // namespace farwatcher::io
