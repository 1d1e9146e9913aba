#include "starmap/labels.h"

#include <algorithm>
#include <cmath>

namespace farwatcher::starmap {

namespace {

// Advance widths in em: DejaVu Sans's, the widest of the common sans-serif faces.
constexpr double kDigitWidth = 0.637;
constexpr double kHashWidth = 0.838;
constexpr double kNarrowWidth = 0.361;  // ',', '-', ' ' and anything else of the labels
constexpr double kAscent = 0.76;        // the digits' height above the baseline
constexpr double kDescent = 0.12;       // a comma's tail below it
constexpr double kSpare = 0.5;          // pixels all round
// The height of the digits' middle above the baseline, to centre a label on a point.
constexpr double kMiddle = 0.365;

double TextWidth(std::string_view text, double fontSize) {
  double em = 0;
  for (const char c : text) {
    em += c >= '0' && c <= '9' ? kDigitWidth : c == '#' ? kHashWidth : kNarrowWidth;
  }
  return em * fontSize;
}

}  // namespace

namespace {

// The stretch of one axis that a label's box takes.
struct Stretch {
  double low;
  double high;
};

// Across: from the left of a text `width` pixels wide placed at x by its anchor.
Stretch AcrossOf(double x, Anchor anchor, double width) {
  const double left = anchor == Anchor::start    ? x
                      : anchor == Anchor::middle ? x - width / 2
                                                 : x - width;
  return {left - kSpare, left + width + kSpare};
}

// Down: from the digits' tops to a comma's tail.
Stretch DownOf(double baseline, double fontSize) {
  return {baseline - kAscent * fontSize - kSpare, baseline + kDescent * fontSize + kSpare};
}

Box BoxOf(Stretch across, Stretch down) { return {across.low, down.low, across.high, down.high}; }

}  // namespace

Box LabelBox(const Label& label, double fontSize) {
  return BoxOf(AcrossOf(label.x, label.anchor, TextWidth(label.text, fontSize)),
               DownOf(label.baseline, fontSize));
}

LabelSpotList LabelSpots(std::string_view text, double x, double y, double clearance,
                         double fontSize) {
  // Each spot puts the label's box just outside the square of half-side `clearance` around the
  // point: beside it, above or below it, or off one of its corners.
  LabelSpotList spots;
  spots.text = text;
  spots.xs = {x + clearance + kSpare, x - clearance - kSpare, x};
  spots.baselines = {y + kMiddle * fontSize, y - clearance - kDescent * fontSize - kSpare,
                     y + clearance + kAscent * fontSize + kSpare};
  const double width = TextWidth(text, fontSize);
  const Stretch right = AcrossOf(spots.xs[0], Anchor::start, width);
  const Stretch left = AcrossOf(spots.xs[1], Anchor::end, width);
  const Stretch middle = AcrossOf(spots.xs[2], Anchor::middle, width);
  const Stretch level = DownOf(spots.baselines[0], fontSize);
  const Stretch up = DownOf(spots.baselines[1], fontSize);
  const Stretch down = DownOf(spots.baselines[2], fontSize);
  // In the order of kAcross and kDown.
  spots.boxes = {BoxOf(right, level), BoxOf(left, level), BoxOf(middle, up),  BoxOf(middle, down),
                 BoxOf(right, up),    BoxOf(left, up),    BoxOf(right, down), BoxOf(left, down)};
  return spots;
}

FreeSpace::FreeSpace(const Box& area, std::size_t boxes)
    : area_(area),
      columns_(
          static_cast<std::size_t>(std::max(1.0, std::ceil((area.right - area.left) / kCell)))),
      rows_(static_cast<std::size_t>(std::max(1.0, std::ceil((area.bottom - area.top) / kCell)))),
      lastColumn_(static_cast<double>(columns_ - 1)),
      lastRow_(static_cast<double>(rows_ - 1)),
      latestEntry_(columns_ * rows_, kNoEntry) {
  // A marker's box or a label's covers up to two cells each way, most of them fewer.
  constexpr std::size_t kUsualCellsOfABox = 4;
  entries_.reserve(boxes * kUsualCellsOfABox);
}

void FreeSpace::Take(const Box& box) {
  if (!box.Overlaps(area_)) return;  // nothing placed inside can meet it
  const Cells cells = CellsOf(box);
  for (std::size_t row = cells.firstRow; row <= cells.lastRow; ++row) {
    for (std::size_t column = cells.firstColumn; column <= cells.lastColumn; ++column) {
      std::uint32_t& latest = latestEntry_[row * columns_ + column];
      entries_.push_back({box, latest});
      latest = static_cast<std::uint32_t>(entries_.size() - 1);
    }
  }
}

inline bool FreeSpace::OverlapsNothing(const Box& box) {
  for (const Box& blocker : lastBlockers_) {
    if (blocker.Overlaps(box)) return false;  // an empty box overlaps nothing
  }
  const Cells cells = CellsInside(box);
  for (std::size_t row = cells.firstRow; row <= cells.lastRow; ++row) {
    for (std::size_t column = cells.firstColumn; column <= cells.lastColumn; ++column) {
      for (std::uint32_t entry = latestEntry_[row * columns_ + column]; entry != kNoEntry;
           entry = entries_[entry].next) {
        if (entries_[entry].box.Overlaps(box)) {
          lastBlockers_[nextBlocker_] = entries_[entry].box;
          nextBlocker_ = (nextBlocker_ + 1) % kBlockersKept;
          return false;
        }
      }
    }
  }
  return true;
}

bool FreeSpace::IsFree(const Box& box) { return box.Inside(area_) && OverlapsNothing(box); }

std::size_t FreeSpace::TakeFirstFree(const LabelSpotList& spots) {
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const Box& box = spots.boxes[i];
    if (box.Inside(area_) && OverlapsNothing(box)) {
      Take(box);
      return i;
    }
  }
  return spots.size();
}

std::size_t FreeSpace::TakeFirstFreeElseInside(const LabelSpotList& spots) {
  std::size_t chosen = spots.size();  // the first inside, once found
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const Box& box = spots.boxes[i];
    if (!box.Inside(area_)) continue;
    if (OverlapsNothing(box)) {
      Take(box);
      return i;
    }
    if (chosen == spots.size()) chosen = i;
  }
  if (chosen == spots.size()) chosen = 0;
  Take(spots.boxes[chosen]);
  return chosen;
}

}  // namespace farwatcher::starmap
