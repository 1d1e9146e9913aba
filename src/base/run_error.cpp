/*
 * Turns error numbers into message text through one switch, which what() also goes through, so an
 * exception and a direct lookup give the same words.
 */
#include "base/run_error.h"

namespace farwatcher::base {

// data() works as a C string only because each return below is a string literal: zero-terminated
// and alive for the whole run. Returning a view of a local or a substring would break this.
const char* RunError::what() const noexcept { return ErrorMessageText(errorNumber).data(); }

std::string_view ErrorMessageText(int errorNumber) {
  switch (errorNumber) {
    case error::kIllegalFunctionCall:
      return "Illegal function call";
    case error::kOverflow:
      return "Overflow";
    case error::kOutOfMemory:
      return "Out of memory";
    case error::kTypeMismatch:
      return "Type mismatch";
    case error::kBadFileNameOrNumber:
      return "Bad file name or number";
    case error::kFileNotFound:
      return "File not found";
    case error::kFileAlreadyOpen:
      return "File already open";
    case error::kDeviceIoError:
      return "Device I/O error";
    case error::kDiskFull:
      return "Disk full";
    case error::kInputPastEndOfFile:
      return "Input past end of file";
    case error::kBadRecordNumber:
      return "Bad record number";
    case error::kBadFileName:
      return "Bad file name";
    case error::kTooManyFiles:
      return "Too many files";
    case error::kDeviceUnavailable:
      return "Device unavailable";
    case error::kPermissionDenied:
      return "Permission denied";
    case error::kDiskNotReady:
      return "Disk not ready";
    case error::kDiskMediaError:
      return "Disk-media error";
    case error::kPathFileAccessError:
      return "Path/File access error";
    case error::kPathNotFound:
      return "Path not found";
    // Numbers without a case, such as 54 or a negative one, end here, so what() never gets a null
    // pointer.
    default:
      return "Unprintable error";
  }
}

}  // namespace farwatcher::base
