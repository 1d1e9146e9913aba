#pragma once

#include <cstdint>

namespace farwatcher::io {

class Console;
class Files;

// The end of a run that no handler took:
// 1. a line end; the message text of the number; " in line 0 of module FARWATCH at address "
//    and the current code location (code_location.h); a line end;
// 2. every file closed without completing it (Files::AbandonAllFiles): the outputs of the failed
//    run leave the files that they were to replace as they were;
// 3. when standard input and output are both terminals: a line end, "Hit any key to return to
//    system", a short pause, type-ahead discarded, one key, a line end.
// Returns the exit status, 1.
int ReportUnhandledError(std::int16_t errorNumber, Console& console, Files& files);

// The end of a run after Ctrl-C: "*Break*" has been written by ReadConsoleLine; steps 2 and 3
// above. Returns the exit status, 1.
int ReportBreak(Console& console, Files& files);

}  // namespace farwatcher::io
