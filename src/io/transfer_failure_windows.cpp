#include <windows.h>

#include "io/transfer_failure.h"

namespace farwatcher::io {

bool IsNoRoom(HostErrorCode code) {
  return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
}

void IgnoreSizeLimitSignal() {}  // Windows has no size limit signal

}  // namespace farwatcher::io
