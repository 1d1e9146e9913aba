#pragma once

#include <cstdint>
#include <string>

#include "driver/run_state.h"

// The player number, kept in player.dat in the current directory: one line, "1" to "9", "10"
// or "11", ended by CR LF. It is asked for when the file does not exist.
namespace farwatcher::driver {

// The stored number text, trimmed of spaces; asks for it first when player.dat is missing (the
// dialogue runs at location::kPlayerNumberAsked, the rest at the caller's location).
std::string ReadPlayerNumber(Session& session);

// The dialogue of a first run; stores the answer and leaves player.dat open for reading on
// channel::kPlayerFile.
void AskPlayerNumber(Session& session);

// The report of a player.dat that exists but cannot be opened; ends the run (exit status 1). In
// a scripted run the failure is also one line on standard error.
[[noreturn]] void PlayerFileError(std::int16_t errorNumber, Session& session);

// Returns unless the run is the reset (RESET, /RESET or --reset: session.resetOption); then
// deletes player.dat, says so and ends the run (exit status 0).
void CheckResetOption(Session& session);

}  // namespace farwatcher::driver
