#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "io/code_location.h"

// The code locations of the unhandled-error report ("... at address 0003:0004"): the first
// group names the subsystem, the second the step within it. The man page and doc/errors.md list
// them.
namespace farwatcher::driver::location {

// 0001: the run sequence.
inline constexpr io::CodeLocation kBanner{0x0001, 0x0001};
inline constexpr io::CodeLocation kStaticFileChecks{0x0001, 0x0002};
inline constexpr io::CodeLocation kTurnDirectory{0x0001, 0x0003};
inline constexpr io::CodeLocation kPlayerNumberValue{0x0001, 0x0004};
inline constexpr io::CodeLocation kTurnPrompt{0x0001, 0x0005};
inline constexpr io::CodeLocation kTurnFileOpens{0x0001, 0x0006};
inline constexpr io::CodeLocation kOutputCreation{0x0001, 0x0007};
inline constexpr io::CodeLocation kFinalClose{0x0001, 0x0008};
// Reading the command line, before the banner: the argument text can be too long for a text.
inline constexpr io::CodeLocation kCommandLine{0x0001, 0x0009};
// 0002: the player number store.
inline constexpr io::CodeLocation kReset{0x0002, 0x0001};
inline constexpr io::CodeLocation kPlayerFileRead{0x0002, 0x0002};
inline constexpr io::CodeLocation kPlayerNumberAsked{0x0002, 0x0003};
// 0003: the game data.
inline constexpr io::CodeLocation kLoadHullNames{0x0003, 0x0001};
inline constexpr io::CodeLocation kLoadPlanets{0x0003, 0x0002};
inline constexpr io::CodeLocation kLoadRaces{0x0003, 0x0003};
inline constexpr io::CodeLocation kLoadTargets{0x0003, 0x0004};
inline constexpr io::CodeLocation kLoadShipPositions{0x0003, 0x0005};
// 0005: the reports.
inline constexpr io::CodeLocation kListing{0x0005, 0x0001};
inline constexpr io::CodeLocation kStarMap{0x0005, 0x0002};
// 0006: the tracks from the sight files: --track, --inbound, and the star map of --map.
inline constexpr io::CodeLocation kHistoryRead{0x0006, 0x0001};
inline constexpr io::CodeLocation kTrackTable{0x0006, 0x0002};
inline constexpr io::CodeLocation kInboundTable{0x0006, 0x0003};

}  // namespace farwatcher::driver::location

namespace farwatcher::driver {

// Runs one step of the run at its code location: sets the location, calls step(args...) and
// returns what it returns. When the step returns, the location it was started from is set again,
// so a step nested in another hands the location back to the outer one. When it throws, its
// location stays, so that what reports the failure (the unhandled-error report, or the line of a
// close that fails after a break) names the step that failed.
template <typename Step, typename... Args>
std::invoke_result_t<Step, Args...> RunStep(io::CodeLocation location, Step&& step,
                                            Args&&... args) {
  const io::CodeLocation outer = io::CurrentCodeLocation();
  io::SetCodeLocation(location);
  if constexpr (std::is_void_v<std::invoke_result_t<Step, Args...>>) {
    std::invoke(std::forward<Step>(step), std::forward<Args>(args)...);
    io::SetCodeLocation(outer);
  } else {
    std::invoke_result_t<Step, Args...> result =
        std::invoke(std::forward<Step>(step), std::forward<Args>(args)...);
    io::SetCodeLocation(outer);
    return result;
  }
}

}  // namespace farwatcher::driver
