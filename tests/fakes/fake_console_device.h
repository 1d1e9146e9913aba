#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/console_device.h"

namespace farwatcher::fakes {

// A console device in memory: the input is a fixed byte string, the output is collected.
// Either side can pretend to be a terminal.
//
// Input can be split into bursts, as keys typed at different moments arrive: at each position
// in `pauses` nothing more is there for a while: WaitForInput says no once there, a Read hands
// out no byte past it (a Read right at it waits it out), and DiscardTypeAhead throws away the
// input up to it.
class FakeConsoleDevice final : public io::ConsoleDevice {
 public:
  explicit FakeConsoleDevice(std::string input = {}, bool terminalInput = false,
                             bool terminalOutput = false)
      : input_(std::move(input)), terminalInput_(terminalInput), terminalOutput_(terminalOutput) {}

  bool InputIsTerminal() const override { return terminalInput_; }
  bool OutputIsTerminal() const override { return terminalOutput_; }
  void Write(std::string_view bytes) override;
  void WriteStandardError(std::string_view bytes) override { errorOutput.append(bytes); }
  std::size_t Read(char* buffer, std::size_t size) override;
  // Written into `output` as "[ClearScreen]", "[EraseCharacter 80]" (the cursor's row) and
  // "[EraseCharacter 80 above]", so that a test sees where among the output bytes the control
  // came (Console never writes a '[' on its own).
  void ClearScreen() override;
  void EraseCharacter(int column, EraseRow row) override;
  void BeginRawInput() override;
  void EndRawInput() override;
  bool WaitForInput(int milliseconds) override;
  void DiscardTypeAhead() override;
  void Sleep(int milliseconds) override;

  // The bytes of the input handed out so far (or thrown away).
  std::size_t Consumed() const { return position_; }
  // The output written before each Read call.
  std::vector<std::string> OutputAtRead() const;

  // What was written, and how many Write calls it took.
  std::string output;
  // What was written to standard error.
  std::string errorOutput;
  int writes = 0;
  int rawDepth = 0;
  int discards = 0;
  int sleptMilliseconds = 0;
  // When set, every Write raises this RunError number.
  int failWritesWith = 0;
  // When set, Read hands out at most this many bytes per call (a terminal gives one key).
  std::size_t readChunk = 0;
  // Input positions where a burst of typing ends.
  std::vector<std::size_t> pauses;
  // Every call in order: "Write", "Read", "ClearScreen", "EraseCharacter 80",
  // "EraseCharacter 80 above", "Begin", "End", "Wait", "Discard", "Sleep 500".
  std::vector<std::string> calls;
  // When false, neither `calls` nor the output at each Read is kept: a fuzzer's run types
  // thousands of keys and looks at neither.
  bool recordCalls = true;

 private:
  // A terminal control: recorded as a call and as its mark in the output.
  void Control(std::string name);
  // The first pause at or after `from`, or the end of the input.
  std::size_t NextPause(std::size_t from) const;

  std::string input_;
  std::size_t position_ = 0;
  bool terminalInput_;
  bool terminalOutput_;
  void Record(std::string_view call);

  // The size of `output` at each Read, rather than a copy of it each time.
  std::vector<std::size_t> outputSizeAtRead_;
};

}  // namespace farwatcher::fakes
