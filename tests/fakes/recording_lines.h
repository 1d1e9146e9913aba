#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/output.h"

namespace farwatcher::fakes {

// A destination that keeps what is written to it line by line, without line ends: for tests of
// a table's lines.
class RecordingLines final : public io::Output {
 public:
  void WriteItem(std::string_view text) override { current_ += text; }
  void WriteLine(std::string_view text) override {
    current_ += text;
    lines.push_back(current_);
    current_.clear();
  }
  std::vector<std::string> lines;

 private:
  std::string current_;
};

}  // namespace farwatcher::fakes
