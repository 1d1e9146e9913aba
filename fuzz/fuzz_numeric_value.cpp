// NumericValue and RoundToInteger over arbitrary text. The only failures allowed are RunError 6
// (Overflow) and 13 (Type mismatch); a value that comes back is a finite real, and its rounding
// is the host's round-to-nearest-even whenever that lies in 16 bits, error 6 otherwise. The
// first 8 bytes are also rounded as a raw double, for the values that no text gives (NaN,
// infinities).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/run_error.h"
#include "support/fuzz_support.h"
#include "text/format.h"

namespace {

using namespace farwatcher;
using fuzz::Require;

void CheckRounding(double value) {
  // The default floating-point environment rounds to nearest, ties to even.
  const double nearest = std::nearbyint(value);
  const bool fits = nearest >= -32768.0 && nearest <= 32767.0;  // false for NaN
  try {
    const std::int16_t rounded = text::RoundToInteger(value);
    Require(fits, "RoundToInteger returned a value outside 16 bits");
    Require(rounded == nearest, "RoundToInteger differs from round-to-nearest-even");
  } catch (const base::RunError& failure) {
    Require(failure.errorNumber == base::error::kOverflow, "RoundToInteger raised other than 6");
    Require(!fits, "RoundToInteger refused a value that fits");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view textIn(reinterpret_cast<const char*>(data), size);
  try {
    const double value = text::NumericValue(textIn);
    Require(std::isfinite(value), "NumericValue returned a value that is not finite");
    CheckRounding(value);
  } catch (const base::RunError& failure) {
    Require(failure.errorNumber == base::error::kOverflow ||
                failure.errorNumber == base::error::kTypeMismatch,
            "NumericValue raised other than 6 or 13");
  }
  if (size >= sizeof(double)) {
    double raw = 0;
    std::memcpy(&raw, data, sizeof raw);
    CheckRounding(raw);
  }
  return 0;
}
