#include "io/ending_signals_posix.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace farwatcher::io::ending_signals {

namespace {

static_assert(std::atomic<CleanUp>::is_always_lock_free);

// The registered steps, read by the handler.
std::atomic<CleanUp> steps[kStepCount];
// The one table of saved actions: for each signal, the action that was there before the
// handler, and whether the handler is installed for it (only then is the action put back).
struct sigaction savedActions[kSignalSlots];
bool installedHere[kSignalSlots] = {};
bool installed = false;

// The signals of an instruction that faults.
bool IsFault(int signalNumber) {
  return signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE ||
         signalNumber == SIGILL;
}

bool InRange(int signalNumber) { return signalNumber > 0 && signalNumber < kSignalSlots; }

// Only async-signal-safe calls: the steps', sigaction and raise. With the action from before
// back in place, the signal then does what it would have done without this handler: a fault
// happens again when the handler returns (the kernel sent it for the instruction); any other
// signal is raised again, held back by the handler's mask, and delivered once it returns.
void EndProcess(int signalNumber, siginfo_t* info, void*) {
  const int savedErrno = errno;
  for (std::atomic<CleanUp>& step : steps) {
    if (const CleanUp cleanUp = step.load()) cleanUp();
  }
  errno = savedErrno;
  if (!InRange(signalNumber)) return;
  sigaction(signalNumber, &savedActions[signalNumber], nullptr);
  // si_code > 0: the kernel sent it for this instruction, not kill or raise.
  if (IsFault(signalNumber) && info != nullptr && info->si_code > 0) return;
  raise(signalNumber);
}

// One call both installs the handler and reads what was there; a second puts that back where
// it was not the default (ignored, or a handler of its own). Until then the handler does what
// that action would have done anyway, after the steps.
void Install() {
  struct sigaction action {};
  action.sa_sigaction = EndProcess;
  // Every other signal waits while the steps run.
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  ForEachEndingSignal([&action](int signalNumber) {
    if (!InRange(signalNumber)) return;
    struct sigaction& before = savedActions[signalNumber];
    if (sigaction(signalNumber, &action, &before) != 0) return;
    if ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL) {
      sigaction(signalNumber, &before, nullptr);
      return;
    }
    installedHere[signalNumber] = true;
  });
  installed = true;
}

void Release() {
  for (int signalNumber = 1; signalNumber < kSignalSlots; ++signalNumber) {
    if (installedHere[signalNumber]) sigaction(signalNumber, &savedActions[signalNumber], nullptr);
    installedHere[signalNumber] = false;
  }
  installed = false;
}

sigset_t HeldSignals() {
  sigset_t held;
  sigemptyset(&held);
  ForEachEndingSignal([&held](int signalNumber) {
    if (!IsFault(signalNumber)) sigaddset(&held, signalNumber);
  });
  return held;
}

}  // namespace

void Register(Step step, CleanUp cleanUp) {
  steps[static_cast<int>(step)].store(cleanUp);
  if (!installed) Install();
}

void Unregister(Step step) {
  steps[static_cast<int>(step)].store(nullptr);
  for (const std::atomic<CleanUp>& left : steps) {
    if (left.load() != nullptr) return;
  }
  if (installed) Release();
}

namespace {

// The holds that are open, and the signal mask from before the outermost (when it could be
// set).
int holdDepth = 0;
bool maskSet = false;
sigset_t beforeHold;

const sigset_t& Held() {
  static const sigset_t held = HeldSignals();
  return held;
}

}  // namespace

HeldBack::HeldBack() {
  if (holdDepth++ > 0) return;
  maskSet = pthread_sigmask(SIG_BLOCK, &Held(), &beforeHold) == 0;
}

HeldBack::~HeldBack() {
  if (--holdDepth > 0) return;
  if (maskSet) pthread_sigmask(SIG_SETMASK, &beforeHold, nullptr);
  maskSet = false;
}

LetThrough::LetThrough() {
  if (holdDepth == 0) return;
  // A hold made meanwhile is an outermost one again.
  depth_ = std::exchange(holdDepth, 0);
  if (maskSet) pthread_sigmask(SIG_SETMASK, &beforeHold, nullptr);
}

LetThrough::~LetThrough() {
  if (depth_ == 0) return;
  holdDepth = depth_;
  if (maskSet) pthread_sigmask(SIG_BLOCK, &Held(), nullptr);
}

}  // namespace farwatcher::io::ending_signals
