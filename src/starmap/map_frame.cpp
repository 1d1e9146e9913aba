#include "starmap/map_frame.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

namespace farwatcher::starmap {

namespace {

constexpr int kQuarterTurn = 90;
constexpr int kHalfTurn = 180;
constexpr int kFullTurn = 360;
constexpr double kPi = 3.14159265358979323846;

// sin(x) for 0 <= x <= pi/4 by its Taylor series, and cos(x) likewise: 12 terms leave an error
// far below the last bit of a double.
constexpr double SineSeries(double x) {
  double term = x;
  double sum = x;
  for (int n = 1; n < 12; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

constexpr double CosineSeries(double x) {
  double term = 1;
  double sum = 1;
  for (int n = 1; n < 12; ++n) {
    term *= -x * x / ((2 * n - 1) * (2 * n));
    sum += term;
  }
  return sum;
}

// The sine of 0 to 90 whole degrees.
constexpr std::array<double, kQuarterTurn + 1> kSineOfDegrees = [] {
  std::array<double, kQuarterTurn + 1> table{};
  for (int degrees = 0; degrees <= kQuarterTurn; ++degrees) {
    // Each half of the quarter from the series that converges fastest there.
    table[static_cast<std::size_t>(degrees)] =
        degrees <= 45 ? SineSeries(degrees * kPi / kHalfTurn)
                      : CosineSeries((kQuarterTurn - degrees) * kPi / kHalfTurn);
  }
  table[0] = 0;
  table[kQuarterTurn] = 1;
  return table;
}();

// The sine of whole degrees 0 to 359.
double SineOfDegrees(int degrees) {
  if (degrees <= kQuarterTurn) return kSineOfDegrees[static_cast<std::size_t>(degrees)];
  if (degrees <= kHalfTurn) return kSineOfDegrees[static_cast<std::size_t>(kHalfTurn - degrees)];
  if (degrees <= kHalfTurn + kQuarterTurn) {
    return -kSineOfDegrees[static_cast<std::size_t>(degrees - kHalfTurn)];
  }
  return -kSineOfDegrees[static_cast<std::size_t>(kFullTurn - degrees)];
}

}  // namespace

void GameBox::Add(int x, int y) {
  if (empty_) {
    minX_ = maxX_ = x;
    minY_ = maxY_ = y;
    empty_ = false;
    return;
  }
  minX_ = std::min(minX_, x);
  maxX_ = std::max(maxX_, x);
  minY_ = std::min(minY_, y);
  maxY_ = std::max(maxY_, y);
}

void GameBox::Clamp(int& x, int& y) const {
  x = std::clamp(x, minX_, maxX_);
  y = std::clamp(y, minY_, maxY_);
}

// Each bucket holds the coordinates of one stretch kGap wide, from the lowest 16-bit value up, so
// two neighbours in one bucket lie less than kGap apart: a part can end only between two buckets
// that hold coordinates, where the highest of the one and the lowest of the next are neighbours.
// No coordinate needs sorting, and the buckets are a few dozen.
AxisRange ShownRangeFinder::Range() const {
  AxisRange best{};
  std::size_t bestCount = 0;
  AxisRange part{};
  std::size_t partCount = 0;
  for (const Bucket& bucket : buckets_) {
    if (bucket.count == 0) continue;
    if (partCount > 0 && static_cast<std::int64_t>(bucket.low) - part.high > kGap) {
      if (partCount > bestCount) {
        bestCount = partCount;
        best = part;
      }
      partCount = 0;
    }
    if (partCount == 0) part.low = bucket.low;
    part.high = bucket.high;
    partCount += bucket.count;
  }
  return partCount > bestCount ? part : best;
}

MapFrame::MapFrame(const GameBox& box, double left, double top, double width)
    : left_(left), top_(top), width_(width) {
  const double inside = width - 2 * kMargin;
  const double spanX = std::max(box.MaxX() - box.MinX(), kMinimumSpan);
  const double spanY = std::max(box.MaxY() - box.MinY(), kMinimumSpan);
  scale_ = std::min(inside / spanX, inside / spanY);
  height_ = std::max(spanY * scale_, kMinimumHeight) + 2 * kMargin;
  centreX_ = (static_cast<double>(box.MinX()) + box.MaxX()) / 2;
  centreY_ = (static_cast<double>(box.MinY()) + box.MaxY()) / 2;
}

PicturePoint HeadingDirection(std::int16_t heading) {
  const int degrees = ((heading % kFullTurn) + kFullTurn) % kFullTurn;
  const double sine = SineOfDegrees(degrees);
  const double cosine = SineOfDegrees((degrees + kQuarterTurn) % kFullTurn);
  // Up the page is -y in the picture.
  return {sine, -cosine};
}

}  // namespace farwatcher::starmap
