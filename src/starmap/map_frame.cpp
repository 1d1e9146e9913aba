#include "starmap/map_frame.h"

#include <algorithm>
#include <array>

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

namespace {

// Sorts the coordinates. Those of a game are 16-bit numbers, thousands of them on a map with
// tracks: they go through two passes of a radix sort, one per byte, in far fewer steps than a
// comparison sort takes. Any other values are sorted by comparison.
void SortCoordinates(std::vector<int>& coordinates) {
  constexpr int kLowest = -32768;
  constexpr int kHighest = 32767;
  constexpr std::size_t kBuckets = 256;
  for (const int value : coordinates) {
    if (value < kLowest || value > kHighest) {
      std::sort(coordinates.begin(), coordinates.end());
      return;
    }
  }
  std::vector<int> other(coordinates.size());
  for (const int shift : {0, 8}) {
    std::array<std::size_t, kBuckets + 1> starts{};
    const auto bucket = [shift](int value) {
      return static_cast<std::size_t>(((value - kLowest) >> shift) & 0xFF);
    };
    for (const int value : coordinates) ++starts[bucket(value) + 1];
    for (std::size_t b = 1; b <= kBuckets; ++b) starts[b] += starts[b - 1];
    for (const int value : coordinates) other[starts[bucket(value)]++] = value;
    coordinates.swap(other);
  }
}

}  // namespace

AxisRange ShownRange(std::vector<int> coordinates) {
  SortCoordinates(coordinates);
  AxisRange best{};
  std::size_t bestCount = 0;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= coordinates.size(); ++i) {
    if (i < coordinates.size() && coordinates[i] - coordinates[i - 1] <= kGap) continue;
    if (i - start > bestCount) {
      bestCount = i - start;
      best = {coordinates[start], coordinates[i - 1]};
    }
    start = i;
  }
  return best;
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

PicturePoint MapFrame::ToPicture(double x, double y) const {
  return {left_ + width_ / 2 + (x - centreX_) * scale_,
          top_ + height_ / 2 - (y - centreY_) * scale_};
}

PicturePoint HeadingDirection(std::int16_t heading) {
  const int degrees = ((heading % kFullTurn) + kFullTurn) % kFullTurn;
  const double sine = SineOfDegrees(degrees);
  const double cosine = SineOfDegrees((degrees + kQuarterTurn) % kFullTurn);
  // Up the page is -y in the picture.
  return {sine, -cosine};
}

}  // namespace farwatcher::starmap
