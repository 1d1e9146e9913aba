#pragma once

#include <csignal>

// The signals whose default action ends the process, for the handlers that put process state
// back before it ends (inside io only: console_posix.cpp, host_file_system_posix.cpp). SIGKILL
// cannot be caught; SIGPIPE and SIGXFSZ are ignored by the program (a failed write reports
// them), and stops do not end it. The real-time signals end it too: SIGRTMIN to SIGRTMAX.
namespace farwatcher::io {

inline constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE, SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,  // SIGIO on Linux; where SIGIO is ignored by default, it has no such name
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// Signal numbers are below this; handlers keep per-signal state in arrays of this size.
inline constexpr int kSignalSlots = 128;

// The signals of an instruction that faults.
inline bool IsFault(int signalNumber) {
  return signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE ||
         signalNumber == SIGILL;
}

}  // namespace farwatcher::io
