#include "io/code_location.h"

#include <cstdio>

namespace farwatcher::io {

namespace {
// One run, one thread: the location is process state like the console itself.
CodeLocation currentLocation;
}  // namespace

void SetCodeLocation(CodeLocation location) { currentLocation = location; }

CodeLocation CurrentCodeLocation() { return currentLocation; }

std::string FormatCodeLocation(CodeLocation location) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(location.subsystem),
                static_cast<unsigned>(location.step));
  return text;
}

}  // namespace farwatcher::io
