#pragma once

#include <cstdint>

#include "base/run_error.h"

// The host's failure codes that the console and the file system of one host share. (Inside io
// only: transfer_failure_posix.cpp or transfer_failure_windows.cpp.)
namespace farwatcher::io {

// A failure code of the host: errno on POSIX hosts, GetLastError() on Windows.
using HostErrorCode = std::uint32_t;

// The host had no room to write: a full disk, a quota, or the largest file that the process may
// write (on POSIX hosts; the signal that would end the process there is ignored).
bool IsNoRoom(HostErrorCode code);

// From now on a write past the size limit of the process fails with no room (61) instead of
// ending the process with its outputs cut: on POSIX hosts SIGXFSZ is ignored, once however
// often this is called. Nothing to do on Windows.
void IgnoreSizeLimitSignal();

// The number of a failed read, write or close of a file or of the console: 61 when there was no
// room to write, 57 for any other failure.
inline std::int16_t TransferFailureNumber(HostErrorCode code) {
  return IsNoRoom(code) ? base::error::kDiskFull : base::error::kDeviceIoError;
}

}  // namespace farwatcher::io
