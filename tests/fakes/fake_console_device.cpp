/*
 * Plays a console from memory: input is served from a fixed string through one read position, and
 * output piles up in a string. Read and DiscardTypeAhead both move that position forward, and
 * NextPause tells them where the current burst ends. WaitForInput leaves the position alone but
 * uses up a pause it meets there.
 */
#include "fakes/fake_console_device.h"

#include <algorithm>
#include <cstring>

#include "base/run_error.h"

namespace farwatcher::fakes {

void FakeConsoleDevice::Record(std::string_view call) {
  if (recordCalls) calls.emplace_back(call);
}

void FakeConsoleDevice::Write(std::string_view bytes) {
  Record("Write");
  // Thrown after the call is recorded but before anything is appended, so a failed write leaves
  // `output` and `writes` unchanged.
  if (failWritesWith != 0) throw base::RunError(static_cast<std::int16_t>(failWritesWith));
  output.append(bytes);
  ++writes;
}

void FakeConsoleDevice::Control(std::string name) {
  calls.push_back(name);
  if (failWritesWith != 0) throw base::RunError(static_cast<std::int16_t>(failWritesWith));
  output.append("[" + name + "]");
}

void FakeConsoleDevice::ClearScreen() { Control("ClearScreen"); }

void FakeConsoleDevice::EraseCharacter(int column, EraseRow row) {
  Control("EraseCharacter " + std::to_string(column) + (row == EraseRow::kAbove ? " above" : ""));
}

std::size_t FakeConsoleDevice::NextPause(std::size_t from) const {
  std::size_t next = input_.size();
  for (const std::size_t pause : pauses) {
    // Taking the minimum means `pauses` need not be sorted.
    if (pause >= from) next = std::min(next, pause);
  }
  return next;
}

std::size_t FakeConsoleDevice::Read(char* buffer, std::size_t size) {
  Record("Read");
  if (recordCalls) outputSizeAtRead_.push_back(output.size());
  // The + 1 skips a pause right at the position, which would otherwise look like the end of input.
  // With 5 bytes and a pause at 2, large reads give 2, then 3, then 0.
  std::size_t n = std::min(size, NextPause(position_ + 1) - position_);
  if (readChunk != 0) n = std::min(n, readChunk);
  if (n == 0) return 0;  // the end of the input
  std::memcpy(buffer, input_.data() + position_, n);
  position_ += n;
  return n;
}

std::vector<std::string> FakeConsoleDevice::OutputAtRead() const {
  std::vector<std::string> shown;
  // Relies on `output` only growing between reads.
  for (const std::size_t size : outputSizeAtRead_) shown.push_back(output.substr(0, size));
  return shown;
}

void FakeConsoleDevice::BeginRawInput() {
  Record("Begin");
  ++rawDepth;
}

void FakeConsoleDevice::EndRawInput() {
  Record("End");
  --rawDepth;
}

bool FakeConsoleDevice::WaitForInput(int) {
  Record("Wait");
  // A pause is waited out once; after it the next burst is there.
  const auto pause = std::find(pauses.begin(), pauses.end(), position_);
  if (pause != pauses.end()) {
    // Once erased, the pause no longer stops DiscardTypeAhead at this position either.
    pauses.erase(pause);
    return false;
  }
  return position_ < input_.size();
}

void FakeConsoleDevice::DiscardTypeAhead() {
  Record("Discard");
  ++discards;
  // What was typed up to now; at a pause nothing is waiting.
  position_ = NextPause(position_);
}

void FakeConsoleDevice::Sleep(int milliseconds) {
  if (recordCalls) calls.push_back("Sleep " + std::to_string(milliseconds));
  sleptMilliseconds += milliseconds;
}

}  // namespace farwatcher::fakes
