#pragma once

#include <cstddef>
#include <functional>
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
  // Collects the whole text, for Take.
  GlyphText() = default;
  // Hands the text on to `drain` in pieces whenever it holds kDrainBytes or more, and at
  // Drain(), so that a table of any length takes no more memory than one piece.
  explicit GlyphText(std::function<void(std::string_view)> drain) : drain_(std::move(drain)) {}

  static constexpr std::size_t kDrainBytes = 64 * 1024;

  void WriteItem(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  // Printable ASCII, which is its own UTF-8 form, that ends in its line end ('\n'): taken as
  // it is, without a look at its bytes.
  void WriteAsciiLineWithEnd(std::string_view line) {
    text_.append(line);
    if (drain_ && text_.size() >= kDrainBytes) Drain();
  }
  // The text written so far; the output is empty afterwards.
  std::string Take() { return std::move(text_); }
  // Hands what is held to the drain.
  void Drain();

 private:
  std::function<void(std::string_view)> drain_;
  std::string text_;
};

}  // namespace farwatcher::io
