#pragma once

#include <string_view>

namespace farwatcher::io {

// Where a line of a listing goes: the console, or a text file open on a channel. WriteItem
// appends a text; WriteLine appends a text and then a line end (one LF on the console, CR LF in
// a file).
class Output {
 public:
  virtual ~Output() = default;
  virtual void WriteItem(std::string_view text) = 0;
  virtual void WriteLine(std::string_view text) = 0;
};

}  // namespace farwatcher::io
