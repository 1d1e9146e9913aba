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

namespace {

// The part with the most coordinates, the lowest of equal parts, of parts that are more than kGap
// apart: the coordinates are sorted.
AxisRange LargestPartOfSorted(const std::vector<int>& coordinates) {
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

}  // namespace

AxisRange ShownRange(std::vector<int> coordinates) {
  if (coordinates.empty()) return {};
  // The coordinates need no sorting: in buckets kGap wide, from the lowest one up, two
  // neighbours of one bucket lie less than kGap apart, so a part can end only between two
  // buckets that hold coordinates, where the highest of the one and the lowest of the next are
  // neighbours. Each bucket keeps its count and its lowest and highest coordinate. The thousands
  // of coordinates of a map with tracks fill a few dozen buckets; coordinates so far apart that
  // their buckets would cost more than a sort are sorted.
  const auto [lowest, highest] = std::minmax_element(coordinates.begin(), coordinates.end());
  const std::int64_t low = *lowest;
  const auto bucketCount = static_cast<std::size_t>((*highest - low) / kGap + 1);
  constexpr std::size_t kMostBuckets = 4096;
  if (bucketCount > kMostBuckets) {
    std::sort(coordinates.begin(), coordinates.end());
    return LargestPartOfSorted(coordinates);
  }
  std::vector<RangeBucket> buckets(bucketCount);
  for (const int value : coordinates) {
    // Below kMostBuckets x kGap from the lowest: the offset fits 32 bits.
    const auto offset = static_cast<std::uint32_t>(value - low);
    RangeBucket& bucket = buckets[offset / static_cast<std::uint32_t>(kGap)];
    bucket.low = std::min(bucket.low, value);
    bucket.high = std::max(bucket.high, value);
    ++bucket.count;
  }
  return ShownRangeOfBuckets(buckets);
}

AxisRange ShownRangeOfBuckets(std::span<const RangeBucket> buckets) {
  AxisRange best{};
  std::size_t bestCount = 0;
  AxisRange part{};
  std::size_t partCount = 0;
  for (const RangeBucket& bucket : buckets) {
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
