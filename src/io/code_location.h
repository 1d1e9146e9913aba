#pragma once

#include <cstdint>
#include <string>

namespace farwatcher::io {

// Where the run is: the subsystem and the step within it. The driver sets it before each step
// it starts, and the unhandled-error report prints it as "SSSS:TTTT" (upper-case hex), so a
// report names the step that failed. The codes themselves are listed in driver/code_locations.h.
struct CodeLocation {
  std::uint16_t subsystem = 0;
  std::uint16_t step = 0;
};

void SetCodeLocation(CodeLocation location);
CodeLocation CurrentCodeLocation();
std::string FormatCodeLocation(CodeLocation location);

}  // namespace farwatcher::io
