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
  // Lines of printable ASCII formed in place, each ended by '\n' by the one who forms it:
  // AsciiLinesRoom gives room for `count` bytes at the text's end, EndAsciiLines takes the bytes
  // written there up to `end`, the end of a line. Such bytes are their own UTF-8 form, so the
  // lines cost no conversion and no copy, and a run of them one test of the room.
  char* AsciiLinesRoom(std::size_t count) { return Room(count); }
  void EndAsciiLines(const char* end) {
    used_ = static_cast<std::size_t>(end - text_.data());
    if (drain_ && used_ >= kDrainBytes) Drain();
  }

  // The text written so far; the output is empty afterwards.
  std::string Take();
  // Hands what is held to the drain.
  void Drain();

 private:
  // Room for `count` bytes after the text. The text is the first used_ bytes of text_, whose
  // bytes after them mean nothing: text_ only grows, by doubling, so that room costs neither an
  // allocation nor setting its bytes but when it grows.
  char* Room(std::size_t count) {
    if (text_.size() - used_ < count) Grow(count);
    return text_.data() + used_;
  }
  void Grow(std::size_t count);
  void Append(std::string_view bytes);

  std::function<void(std::string_view)> drain_;
  std::string text_;
  std::size_t used_ = 0;
};

}  // namespace farwatcher::io
