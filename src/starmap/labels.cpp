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

// The box of a label whose text is `width` pixels wide.
Box BoxOfWidth(const Label& label, double width, double fontSize) {
  const double left = label.anchor == Anchor::start    ? label.x
                      : label.anchor == Anchor::middle ? label.x - width / 2
                                                       : label.x - width;
  return {left - kSpare, label.baseline - kAscent * fontSize - kSpare, left + width + kSpare,
          label.baseline + kDescent * fontSize + kSpare};
}

// The boxes of `spots`, each text's width worked out once: the spots of one label share it.
std::array<Box, 8> SpotBoxes(const std::array<Label, 8>& spots, double fontSize) {
  std::array<Box, 8> boxes;
  std::string_view measured;
  double width = 0;
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const std::string_view text = spots[i].text;
    if (i == 0 || text.data() != measured.data() || text.size() != measured.size()) {
      measured = text;
      width = TextWidth(text, fontSize);
    }
    boxes[i] = BoxOfWidth(spots[i], width, fontSize);
  }
  return boxes;
}

}  // namespace

Box LabelBox(const Label& label, double fontSize) {
  return BoxOfWidth(label, TextWidth(label.text, fontSize), fontSize);
}

std::array<Label, 8> LabelSpots(std::string_view text, double x, double y, double clearance,
                                double fontSize) {
  // Each spot puts the label's box just outside the square of half-side `clearance` around the
  // point: beside it, above or below it, or off one of its corners.
  const double toRight = x + clearance + kSpare;
  const double toLeft = x - clearance - kSpare;
  const double above = y - clearance - kDescent * fontSize - kSpare;
  const double below = y + clearance + kAscent * fontSize + kSpare;
  const double centred = y + kMiddle * fontSize;
  return {{
      {text, toRight, centred, Anchor::start},
      {text, toLeft, centred, Anchor::end},
      {text, x, above, Anchor::middle},
      {text, x, below, Anchor::middle},
      {text, toRight, above, Anchor::start},
      {text, toLeft, above, Anchor::end},
      {text, toRight, below, Anchor::start},
      {text, toLeft, below, Anchor::end},
  }};
}

FreeSpace::FreeSpace(const Box& area)
    : area_(area),
      columns_(
          static_cast<std::size_t>(std::max(1.0, std::ceil((area.right - area.left) / kCell)))),
      rows_(static_cast<std::size_t>(std::max(1.0, std::ceil((area.bottom - area.top) / kCell)))),
      lastColumn_(static_cast<double>(columns_ - 1)),
      lastRow_(static_cast<double>(rows_ - 1)),
      latestEntry_(columns_ * rows_, kNoEntry) {}

// The cell of a coordinate: the quotient rounded down, and the first or the last cell where it
// lies before or beyond them. Between them a truncation rounds down.
std::size_t FreeSpace::Column(double x) const {
  const double cell = (x - area_.left) / kCell;
  if (!(cell >= 1)) return 0;  // NaN too
  if (cell >= lastColumn_) return columns_ - 1;
  return static_cast<std::size_t>(static_cast<std::int32_t>(cell));
}

std::size_t FreeSpace::Row(double y) const {
  const double cell = (y - area_.top) / kCell;
  if (!(cell >= 1)) return 0;
  if (cell >= lastRow_) return rows_ - 1;
  return static_cast<std::size_t>(static_cast<std::int32_t>(cell));
}

FreeSpace::Cells FreeSpace::CellsOf(const Box& box) const {
  return {Column(box.left), Column(box.right), Row(box.top), Row(box.bottom)};
}

void FreeSpace::Take(const Box& box) {
  if (!box.Overlaps(area_)) return;  // nothing placed inside can meet it
  const auto index = static_cast<std::uint32_t>(boxes_.size());
  boxes_.push_back(box);
  const Cells cells = CellsOf(box);
  for (std::size_t row = cells.firstRow; row <= cells.lastRow; ++row) {
    for (std::size_t column = cells.firstColumn; column <= cells.lastColumn; ++column) {
      std::uint32_t& latest = latestEntry_[row * columns_ + column];
      entries_.push_back({index, latest});
      latest = static_cast<std::uint32_t>(entries_.size() - 1);
    }
  }
}

bool FreeSpace::IsFree(const Box& box) const {
  if (!box.Inside(area_)) return false;
  const Cells cells = CellsOf(box);
  for (std::size_t row = cells.firstRow; row <= cells.lastRow; ++row) {
    for (std::size_t column = cells.firstColumn; column <= cells.lastColumn; ++column) {
      for (std::uint32_t entry = latestEntry_[row * columns_ + column]; entry != kNoEntry;
           entry = entries_[entry].next) {
        if (boxes_[entries_[entry].box].Overlaps(box)) return false;
      }
    }
  }
  return true;
}

std::size_t FreeSpace::TakeFirstFree(const std::array<Label, 8>& spots, double fontSize) {
  const std::array<Box, 8> boxes = SpotBoxes(spots, fontSize);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (IsFree(boxes[i])) {
      Take(boxes[i]);
      return i;
    }
  }
  return spots.size();
}

std::size_t FreeSpace::TakeFirstInside(const std::array<Label, 8>& spots, double fontSize) {
  const std::array<Box, 8> boxes = SpotBoxes(spots, fontSize);
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].Inside(area_)) {
      chosen = i;
      break;
    }
  }
  Take(boxes[chosen]);
  return chosen;
}

}  // namespace farwatcher::starmap
