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

Box LabelBox(const Label& label, double fontSize) {
  const double width = TextWidth(label.text, fontSize);
  const double left = label.anchor == Anchor::start    ? label.x
                      : label.anchor == Anchor::middle ? label.x - width / 2
                                                       : label.x - width;
  return {left - kSpare, label.baseline - kAscent * fontSize - kSpare, left + width + kSpare,
          label.baseline + kDescent * fontSize + kSpare};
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
      cells_(columns_ * rows_) {}

std::size_t FreeSpace::Column(double x) const {
  const double cell = std::floor((x - area_.left) / kCell);
  return static_cast<std::size_t>(std::clamp(cell, 0.0, static_cast<double>(columns_ - 1)));
}

std::size_t FreeSpace::Row(double y) const {
  const double cell = std::floor((y - area_.top) / kCell);
  return static_cast<std::size_t>(std::clamp(cell, 0.0, static_cast<double>(rows_ - 1)));
}

void FreeSpace::Take(const Box& box) {
  if (!box.Overlaps(area_)) return;  // nothing placed inside can meet it
  const std::size_t index = boxes_.size();
  boxes_.push_back(box);
  for (std::size_t row = Row(box.top); row <= Row(box.bottom); ++row) {
    for (std::size_t column = Column(box.left); column <= Column(box.right); ++column) {
      cells_[row * columns_ + column].push_back(index);
    }
  }
}

bool FreeSpace::IsFree(const Box& box) const {
  if (!box.Inside(area_)) return false;
  for (std::size_t row = Row(box.top); row <= Row(box.bottom); ++row) {
    for (std::size_t column = Column(box.left); column <= Column(box.right); ++column) {
      for (const std::size_t index : cells_[row * columns_ + column]) {
        if (boxes_[index].Overlaps(box)) return false;
      }
    }
  }
  return true;
}

std::size_t FreeSpace::TakeFirstFree(const std::array<Label, 8>& spots, double fontSize) {
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const Box box = LabelBox(spots[i], fontSize);
    if (IsFree(box)) {
      Take(box);
      return i;
    }
  }
  return spots.size();
}

std::size_t FreeSpace::TakeFirstInside(const std::array<Label, 8>& spots, double fontSize) {
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < spots.size(); ++i) {
    if (LabelBox(spots[i], fontSize).Inside(area_)) {
      chosen = i;
      break;
    }
  }
  Take(LabelBox(spots[chosen], fontSize));
  return chosen;
}

}  // namespace farwatcher::starmap
