#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/run_state.h"

namespace farwatcher::driver {

// The report of the file `name` that cannot be opened:
// "UNABLE TO ACCESS FILE: " for 53, "UNABLE TO LOCATE PATH FOR FILE: " for 76, and the long form
// with "ERROR CODE: " for any other number. Closes every file and ends the run (exit status 1).
// After the report, on standard error: in a scripted run the failure as one line
// (FileFailureLine); when the missing file is the player's target file and the turn
// directory holds other players' ones, which they are and how to change the player number.
[[noreturn]] void ReportFileError(std::int16_t errorNumber, const std::string& name,
                                  Session& session);

// Returns when the file can be opened for reading (it is opened on channel::kPresenceCheck and
// closed again, its host file kept for the load's open: Files::CloseFileKeepingIt); otherwise
// the file-error report ends the run.
void CheckFilePresent(Session& session, const std::string& name);

// The run is scripted (--turn): whoever reads its standard output may be no person, so every
// report that ends the run is also one line on standard error.
bool IsScripted(const Session& session);

// The line on standard error of a file that cannot be opened, for a script to show or log:
// "farwatcher: target7.dat: file not found in /home/me/game (error 53)". `fileName` as the run
// formed it (a turn directory joined with '\'); a name without a directory, or with a relative
// one, is named in the current directory; control bytes of the names are written as \xHH.
std::string FileFailureLine(std::int16_t errorNumber, std::string_view fileName);

// The line on standard error of a failure that no report handles: its number in plain words and
// the code location of the step that failed ("farwatcher: standard input ended before an answer
// (error 62) at address 0002:0003").
std::string UnhandledFailureLine(std::int16_t errorNumber);

// Writes a line on standard error once what the console holds for standard output is out, so
// that on a terminal it comes after the report. A console that cannot write stays silent: the
// line still goes out.
void WriteAfterReport(io::Console& console, std::string_view line);

}  // namespace farwatcher::driver
