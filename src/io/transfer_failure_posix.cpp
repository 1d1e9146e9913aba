#include <cerrno>
#include <csignal>

#include "io/transfer_failure.h"

namespace farwatcher::io {

// EFBIG is the size limit (RLIMIT_FSIZE): past it a write fails with EFBIG once SIGXFSZ is
// ignored, as the console and the file system do.
bool IsNoRoom(HostErrorCode code) {
  const int error = static_cast<int>(code);
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

void IgnoreSizeLimitSignal() {
  static const bool ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  static_cast<void>(ignored);
}

}  // namespace farwatcher::io
