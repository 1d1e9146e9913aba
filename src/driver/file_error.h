#pragma once

#include <cstdint>

#include "driver/run_state.h"

namespace farwatcher::driver {

// The report of a file that cannot be opened, naming session.state.currentFileName:
// "UNABLE TO ACCESS FILE: " for 53, "UNABLE TO LOCATE PATH FOR FILE: " for 76, and the long form
// with "ERROR CODE: " for any other number. Closes every file and ends the run (exit status 1).
[[noreturn]] void ReportFileError(std::int16_t errorNumber, Session& session);

// Returns when the file can be opened for reading (it is opened on channel::kPresenceCheck and
// closed again, its host file kept for the load's open: Files::CloseFileKeepingIt); otherwise
// the file-error report ends the run.
void CheckFilePresent(Session& session, const std::string& name);

}  // namespace farwatcher::driver
