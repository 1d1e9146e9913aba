#pragma once

#include <string>
#include <string_view>

#include "io/output.h"

namespace farwatcher::fakes {

// A listing destination in memory that ends lines as a file does (CR LF): what a text or
// database file would hold, byte for byte.
class RecordingOutput final : public io::Output {
 public:
  void WriteItem(std::string_view text) override { bytes += text; }
  void WriteLine(std::string_view text) override {
    bytes += text;
    bytes += "\r\n";
  }
  std::string_view PlainLineEnd() const override { return "\r\n"; }
  std::string bytes;
};

}  // namespace farwatcher::fakes
