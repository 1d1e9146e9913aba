#pragma once

#include <signal.h>

// The one handler of the signals that end the process (POSIX hosts, inside io only). Process
// state that must be put back before the process ends is put back by clean-up steps registered
// here: the terminal's settings (console_posix.cpp) first, then the removal of the new files of
// unfinished outputs (replacement_posix.cpp). A signal that ends the run runs the registered
// steps in that order, puts back the action that was there before and ends the process by the
// same signal (exit status 128 + n), so that whoever started the program sees what happened.
namespace farwatcher::io::ending_signals {

// The steps in the order the handler runs them.
enum class Step : int { kTerminal = 0, kUnfinishedOutputs = 1 };
inline constexpr int kStepCount = 2;

// A clean-up step: only async-signal-safe calls, as it runs inside the signal handler.
using CleanUp = void (*)();

// The signals whose default action ends the process: kEndingSignals and the real-time signals
// SIGRTMIN to SIGRTMAX. SIGKILL cannot be caught; SIGPIPE and SIGXFSZ are ignored by the program
// (a failed write reports them), and stops do not end it.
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

// Every signal number is below this: the table of saved actions has one slot per number.
inline constexpr int kSignalSlots = 128;

// Each signal that ends the process: those of kEndingSignals, then SIGRTMIN to SIGRTMAX.
template <class Visit>
void ForEachEndingSignal(Visit visit) {
  for (const int signalNumber : kEndingSignals) visit(signalNumber);
#ifdef SIGRTMIN
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) visit(signalNumber);
#endif
}

// The step runs on every ending signal from now until Unregister. The first step registered
// installs the handler for each ending signal whose action is the default; a signal the process
// ignores (nohup) stays ignored, and one with a handler of its own (a sanitizer's) keeps it.
// The earlier actions are kept in one table, read by the handler.
void Register(Step step, CleanUp cleanUp);
// The step no longer runs. Once no step is left, every earlier action is put back as it was.
void Unregister(Step step);

// Holds back the ending signals (faults aside: an instruction that faults cannot wait) for as
// long as it lives, so that two steps that must not be parted (a new file made and entered for
// removal, a new file linked and renamed) see no signal between them. A signal that comes
// meanwhile is delivered once the scope ends. A hold inside another asks nothing of the host
// (the program has one thread): the signals wait for the end of the outermost.
class HeldBack {
 public:
  HeldBack();
  ~HeldBack();
  HeldBack(const HeldBack&) = delete;
  HeldBack& operator=(const HeldBack&) = delete;
};

// Inside a hold, lets the ending signals through again for as long as it lives: for a step that
// may wait for another program (a write into a FIFO), which a signal must still be able to end.
// Nothing to do outside a hold.
class LetThrough {
 public:
  LetThrough();
  ~LetThrough();
  LetThrough(const LetThrough&) = delete;
  LetThrough& operator=(const LetThrough&) = delete;

 private:
  int depth_ = 0;  // the holds it stands in for
};

}  // namespace farwatcher::io::ending_signals
