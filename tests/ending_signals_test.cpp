#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "io/ending_signals_posix.h"

namespace farwatcher {
namespace {

using io::ending_signals::HeldBack;
using io::ending_signals::LetThrough;
using io::ending_signals::Register;
using io::ending_signals::Step;
using io::ending_signals::Unregister;

void CallersHandler(int) {}
void NoCleanUp() {}

struct sigaction ActionOf(int signalNumber) {
  struct sigaction action {};
  sigaction(signalNumber, nullptr, &action);
  return action;
}

void SetHandler(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(signalNumber, &action, nullptr), 0);
}

// The handler and the flags that a program sets (the C library adds one of its own, the
// restorer, whenever it installs an action).
bool SameAction(const struct sigaction& a, const struct sigaction& b) {
  constexpr int kFlags = SA_SIGINFO | SA_RESTART | SA_NODEFER | SA_RESETHAND | SA_ONSTACK;
  return a.sa_handler == b.sa_handler && (a.sa_flags & kFlags) == (b.sa_flags & kFlags);
}

// Each signal that ends the process, as the table takes them.
std::vector<int> EndingSignals() {
  std::vector<int> numbers;
  io::ending_signals::ForEachEndingSignal([&numbers](int n) { numbers.push_back(n); });
  return numbers;
}

// Installing the one table and releasing it leaves every action as it was: the default, an
// ignored signal (nohup), a handler of the caller's. While installed, only signals at their
// default get the handler; the others keep what they had. The table stays while any step is
// registered.
TEST(EndingSignalsTest, InstallingAndReleasingRestoresTheEarlierActions) {
  struct Case {
    const char* label;
    int signalNumber;
    void (*handler)(int);
    bool takenOver;
  };
  const Case cases[] = {
      {"the default", SIGUSR1, SIG_DFL, true},
      {"the default of a real-time signal", SIGRTMIN, SIG_DFL, true},
      {"the last real-time signal", SIGRTMAX, SIG_DFL, true},
      {"an ignored signal", SIGHUP, SIG_IGN, false},
      {"an ignored real-time signal", SIGRTMIN + 1, SIG_IGN, false},
      {"a handler of the caller's", SIGTERM, CallersHandler, false},
  };
  std::vector<struct sigaction> before;
  for (const Case& c : cases) {
    SetHandler(c.signalNumber, c.handler);
    before.push_back(ActionOf(c.signalNumber));
  }
  std::vector<struct sigaction> allBefore;
  for (const int signalNumber : EndingSignals()) allBefore.push_back(ActionOf(signalNumber));

  Register(Step::kTerminal, NoCleanUp);
  Register(Step::kUnfinishedOutputs, NoCleanUp);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(!SameAction(ActionOf(cases[i].signalNumber), before[i]), cases[i].takenOver);
  }
  Unregister(Step::kTerminal);  // one step left: still installed
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(!SameAction(ActionOf(cases[i].signalNumber), before[i]), cases[i].takenOver);
  }
  Unregister(Step::kUnfinishedOutputs);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_TRUE(SameAction(ActionOf(cases[i].signalNumber), before[i]));
  }
  // Every ending signal is back where it was, not only those above.
  const std::vector<int> all = EndingSignals();
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i]);
    EXPECT_TRUE(SameAction(ActionOf(all[i]), allBefore[i]));
  }
  for (const Case& c : cases) SetHandler(c.signalNumber, SIG_DFL);
}

// A signal that ends the run runs the steps in their order (the terminal first), then ends the
// process by that same signal; the real-time signals as the others. A signal held back waits
// for the end of the hold, and then does the same.
void Say(std::string_view text) {
  if (write(STDERR_FILENO, text.data(), text.size()) < 0) std::_Exit(3);
}
void WriteTerminal() { Say("terminal;"); }
void WriteOutputs() { Say("outputs;"); }

TEST(EndingSignalsDeathTest, ASignalRunsTheStepsInOrderAndEndsTheProcessByItself) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signalNumber : {SIGTERM, SIGINT, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(signalNumber);
    EXPECT_EXIT(
        {
          // Registered in the other order: the handler's order is the steps' own.
          Register(Step::kUnfinishedOutputs, WriteOutputs);
          Register(Step::kTerminal, WriteTerminal);
          raise(signalNumber);
          std::_Exit(0);
        },
        ::testing::KilledBySignal(signalNumber), "^terminal;outputs;$");
    EXPECT_EXIT(
        {
          Register(Step::kUnfinishedOutputs, WriteOutputs);
          {
            const HeldBack heldBack;
            raise(signalNumber);
            Say("held;");
          }
          std::_Exit(0);
        },
        ::testing::KilledBySignal(signalNumber), "^held;outputs;$");
    // A hold inside another keeps the signal waiting until the outer one ends; a step that
    // lets it through inside the hold gets it at once.
    EXPECT_EXIT(
        {
          Register(Step::kUnfinishedOutputs, WriteOutputs);
          {
            const HeldBack outer;
            { const HeldBack inner; }
            raise(signalNumber);
            Say("held;");
            {
              const LetThrough letThrough;
              Say("never;");
            }
          }
          std::_Exit(0);
        },
        ::testing::KilledBySignal(signalNumber), "^held;outputs;$");
    EXPECT_EXIT(
        {
          Register(Step::kUnfinishedOutputs, WriteOutputs);
          {
            const HeldBack outer;
            {
              const LetThrough letThrough;
              const HeldBack inside;  // a hold of its own again
              raise(signalNumber);
              Say("held inside;");
            }
          }
          std::_Exit(0);
        },
        ::testing::KilledBySignal(signalNumber), "^held inside;outputs;$");
  }
}

}  // namespace
}  // namespace farwatcher
