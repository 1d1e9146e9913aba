#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

namespace farwatcher::base {

// The failure that every console, file and conversion operation raises. errorNumber is one of
// the numbers below; the handlers of the run test it, and ReportUnhandledError shows its text.
class RunError : public std::exception {
 public:
  explicit RunError(std::int16_t number) noexcept : errorNumber(number) {}
  const char* what() const noexcept override;

  std::int16_t errorNumber;
};

// Raises RunError `number`.
[[noreturn]] inline void Raise(std::int16_t number) { throw RunError(number); }

// The longest text the program holds: its texts carry a 16-bit length. A text that would grow
// past it raises 5 (Illegal function call).
inline constexpr std::size_t kMaxTextLength = 32767;

namespace error {
inline constexpr std::int16_t kIllegalFunctionCall = 5;
inline constexpr std::int16_t kOverflow = 6;
inline constexpr std::int16_t kOutOfMemory = 7;
inline constexpr std::int16_t kTypeMismatch = 13;
inline constexpr std::int16_t kBadFileNameOrNumber = 52;
inline constexpr std::int16_t kFileNotFound = 53;
inline constexpr std::int16_t kFileAlreadyOpen = 55;
inline constexpr std::int16_t kDeviceIoError = 57;
inline constexpr std::int16_t kDiskFull = 61;
inline constexpr std::int16_t kInputPastEndOfFile = 62;
inline constexpr std::int16_t kBadRecordNumber = 63;
inline constexpr std::int16_t kBadFileName = 64;
inline constexpr std::int16_t kTooManyFiles = 67;
inline constexpr std::int16_t kDeviceUnavailable = 68;
inline constexpr std::int16_t kPermissionDenied = 70;
inline constexpr std::int16_t kDiskNotReady = 71;
inline constexpr std::int16_t kDiskMediaError = 72;
inline constexpr std::int16_t kPathFileAccessError = 75;
inline constexpr std::int16_t kPathNotFound = 76;
}  // namespace error

// The message text of an error number ("File not found" for 53); "Unprintable error" for a
// number that has none.
std::string_view ErrorMessageText(int errorNumber);

}  // namespace farwatcher::base
