/*
 * Fills the arrays that Race and Hull later only bounds-check and index, storing views rather than
 * copies of the texts.
 */
#include "report/ship_texts.h"

#include <cstddef>
#include <cstdint>

#include "text/format.h"

namespace farwatcher::report {

TrimmedShipTexts::TrimmedShipTexts(const gamedata::RaceTable& races,
                                   const gamedata::HullNameTable& hulls) {
  // Numbers run from 0 to kLastRace inclusive, matching the array's kLastRace + 1 slots.
  for (std::int16_t owner = 0; owner <= gamedata::kLastRace; ++owner) {
    races_[static_cast<std::size_t>(owner)] = text::TrimmedView(RaceAdjective(races, owner));
  }
  for (std::int16_t hull = 0; hull <= gamedata::kLastHull; ++hull) {
    hulls_[static_cast<std::size_t>(hull)] = text::TrimmedView(HullName(hulls, hull));
  }
}

}  // namespace farwatcher::report
