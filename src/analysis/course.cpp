#include "analysis/course.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>

namespace farwatcher::analysis {

// Why extended precision: the rule of the estimation is that each quantity is computed with a
// 64-bit significand (rounding to nearest) and rounded to 32 bits when it is stored. The planets
// chosen depend on the last bit of every float that is compared: a bearing right at the
// 1.5-degree tolerance changes sides when it rounds the other way. So the estimate is only
// fixed, the same on every build and in every listing, when each step rounds exactly so.
// Long double operands and an explicit float cast at each store give those floats exactly;
// float or double arithmetic rounds differently in the last bit now and then.
// A host whose long double is not the 80-bit x87 format (MSVC, AArch64) would build without
// complaint and pick other planets at the edges, so it must not build at all.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the course estimation needs long double with a 64-bit significand (x87 format)");

namespace {

using gamedata::kLastPlanet;
using PlanetEntry = CourseEstimator::Entry;
using GridAxis = CourseEstimator::Axis;

constexpr float kTolerance = 1.5f;  // degrees; a difference of this much or more never wins
// 57.2958 as the 32-bit value 57.295799255371094, slightly more than 180/pi.
constexpr float kDegreesPerRadian = 57.2958f;
constexpr long double kQuarterTurn = 90.0L;
constexpr long double kHalfTurn = 180.0L;
constexpr long double kFullTurn = 360.0L;

// The angle between bearing and heading the short way round, 0 to 180. `difference` is
// |bearing - heading| as stored; a heading of 0 to 359 keeps it below 360, so only the step
// across north applies, but any 16-bit heading is reduced correctly.
float AheadDifference(float difference) {
  if (difference <= static_cast<float>(kHalfTurn)) return difference;
  const float rest = static_cast<float>(std::fmod(static_cast<long double>(difference), kFullTurn));
  if (rest <= static_cast<float>(kHalfTurn)) return rest;
  return static_cast<float>(kFullTurn - static_cast<long double>(rest));
}

// The sines of 0 to 90 whole degrees, worked out as the program is compiled: the series
// x - x^3/3! + x^5/5! - ... in long double, whose terms fall fast for x up to pi/2. They are
// within the last bit of the exact values, far closer than the course line test needs
// (NearCourseLine: it has half a degree to spare), and they take the place of a sine and a
// cosine of the library for each moving ship.
constexpr std::array<double, 91> kSinesOfDegrees = [] {
  constexpr long double kRadiansPerDegree = 3.14159265358979323846264338327950288L / 180.0L;
  std::array<double, 91> sines{};
  for (std::size_t degrees = 0; degrees < sines.size(); ++degrees) {
    const long double x = static_cast<long double>(degrees) * kRadiansPerDegree;
    long double term = x;
    long double sum = 0.0L;
    for (int k = 1; k < 40; k += 2) {
      sum += term;
      term = -term * x * x / static_cast<long double>((k + 1) * (k + 2));
    }
    sines[degrees] = static_cast<double>(sum);
  }
  return sines;
}();

// The sine of a whole number of degrees, 0 <= degrees < 720, from the quarter turn above.
double SineOfDegrees(int degrees) {
  if (degrees >= 360) degrees -= 360;
  if (degrees <= 90) return kSinesOfDegrees[static_cast<std::size_t>(degrees)];
  if (degrees <= 180) return kSinesOfDegrees[static_cast<std::size_t>(180 - degrees)];
  if (degrees <= 270) return -kSinesOfDegrees[static_cast<std::size_t>(degrees - 180)];
  return -kSinesOfDegrees[static_cast<std::size_t>(360 - degrees)];
}

// A moving ship's heading (0 or more, any 16-bit number) reduced to a turn, 0 to 359.
int HeadingInATurn(std::int16_t heading) { return heading % 360; }

// A planet more than 2 degrees off the heading and its opposite is not examined further
// (CourseSearch::NearCourseLine): half a degree over the tolerance, vastly more than the
// rounding of the arithmetic. The test compares slopes: tan(2 degrees).
constexpr double kCourseLineSlope = 0.03492076949174773;

// A whole-number distance R beyond which no planet passes the range test of CourseSearch, for a
// range limit L (a float of at least 0): the next float above L, rounded up to a whole
// number. Why no planet with dx x dx + dy x dy > R x R passes: that sum is a whole number below
// 2^34, so the test computes it exactly, and the true distance s exceeds R, which is at least
// the next float above L. Rounding to nearest never carries a value past a representable
// number, so s rounded to 64 bits and then to 32 bits stays at or above that next float, and
// the stored distance is greater than L: the test skips the planet too. R stays below 2^32, so
// R x R fits in 64 bits.
std::int64_t RejectionReach(float limit) {
  // The floats of at least 0 count up as their bits do, so the next one above has the bits one
  // more. Its floor (the conversion towards zero) goes back to a float exactly: it is either
  // below 2^24 or the float itself, a whole number. So a fraction shows as a floor that is less.
  const auto next = std::bit_cast<float>(std::bit_cast<std::uint32_t>(limit) + 1);
  const auto whole = static_cast<std::int64_t>(next);
  return static_cast<float>(whole) < next ? whole + 1 : whole;
}

// The cells of an axis over the coordinates first to last: the smallest shift that makes at most
// kMaxCellsAnAxis of them.
GridAxis AxisOver(std::int32_t first, std::int32_t last) {
  GridAxis axis;
  axis.first = first;
  axis.last = last;
  while (((last - first) >> axis.shift) >= CourseEstimator::kMaxCellsAnAxis) ++axis.shift;
  axis.count = ((last - first) >> axis.shift) + 1;
  return axis;
}

// The cell of a coordinate that lies on the axis.
std::int32_t CellOf(const GridAxis& axis, std::int64_t coordinate) {
  return static_cast<std::int32_t>((coordinate - axis.first) >> axis.shift);
}

// The cells that the coordinates low to high reach, as first and last cell; none (first >
// last) when they lie beside the axis.
struct CellSpan {
  std::int32_t first;
  std::int32_t last;
};
CellSpan CellsReached(const GridAxis& axis, std::int64_t low, std::int64_t high) {
  if (high < axis.first || low > axis.last) return {1, 0};
  return {CellOf(axis, std::max<std::int64_t>(low, axis.first)),
          CellOf(axis, std::min<std::int64_t>(high, axis.last))};
}

// A moving ship with a heading: among the planets within 2 x warp x warp, the one closest to
// straight ahead is the destination and the one closest to straight behind the origin, each only
// when strictly under the tolerance; equal differences go to the lower planet number. The
// planets are handed to Examine in any order (the tie rule does not depend on it); the result is
// what Store writes.
class CourseSearch {
 public:
  explicit CourseSearch(const gamedata::ShipRecord& ship)
      : x_(ship.x),
        y_(ship.y),
        // In 32 bits: 2 x 32767 x 32767 still fits, and no warp can wrap the limit around.
        rangeLimit_(static_cast<float>(2 * std::int32_t{ship.warp} * std::int32_t{ship.warp})),
        reach_(RejectionReach(rangeLimit_)),
        reachSquared_(reach_ * reach_),
        heading_(static_cast<long double>(ship.heading)),
        headingSine_(SineOfDegrees(HeadingInATurn(ship.heading))),
        headingCosine_(SineOfDegrees(HeadingInATurn(ship.heading) + 90)) {}

  // No planet farther than this along x or along y passes the range test.
  std::int64_t Reach() const { return reach_; }

  void Examine(const PlanetEntry& planet) {
    // Differences in 32 bits, so coordinates far apart never wrap; both are exact as floats.
    const std::int32_t wideDx = std::int32_t{planet.x} - x_;
    const std::int32_t wideDy = std::int32_t{planet.y} - y_;
    // Most planets are far away: the whole-number test rejects them without the arithmetic
    // below, and never one that the exact test would examine (see RejectionReach).
    if (std::int64_t{wideDx} * wideDx + std::int64_t{wideDy} * wideDy > reachSquared_) return;
    const auto dx = static_cast<float>(wideDx);
    const auto dy = static_cast<float>(wideDy);
    const auto distance = static_cast<float>(
        std::sqrt(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy));
    if (distance > rangeLimit_) return;
    if (!NearCourseLine(dx, dy)) return;

    const float bearing = BearingTo(dx, dy);
    const auto difference =
        static_cast<float>(std::fabs(static_cast<long double>(bearing) - heading_));
    const float ahead = AheadDifference(difference);
    if (Beats(ahead, planet.planet, bestAhead_, destination_)) {
      bestAhead_ = ahead;
      destination_ = planet.planet;
    }
    // Straight behind is measured from the unreduced difference: it has no gap at north.
    const auto behind =
        static_cast<float>(std::fabs(static_cast<long double>(difference) - kHalfTurn));
    if (Beats(behind, planet.planet, bestBehind_, origin_)) {
      bestBehind_ = behind;
      origin_ = planet.planet;
    }
  }

  // Whether a planet's difference wins over the best one so far: a smaller one, or an equal one
  // of a lower number, so that the planet chosen is the one that a pass in ascending number
  // keeping only strictly smaller differences would choose. Before any planet has won, the best
  // is the tolerance with planet 0, which no planet number is below: a difference must be
  // strictly under the tolerance.
  static bool Beats(float difference, std::int16_t planet, float best, std::int16_t bestPlanet) {
    return difference < best || (difference == best && planet < bestPlanet);
  }

  // Whether the direction (dx, dy) lies within 2 degrees of the heading or of its opposite;
  // (0, 0) does. A planet off both can win neither: its bearing, difference and
  // reduction above come within a ten-thousandth of a degree of the true angles (57.2958 is
  // within 4e-7 of 180/pi, and each float holds a bearing to 3e-5 degrees), so both of its
  // differences come out far above the tolerance. The test takes a few products, where the
  // arithmetic it saves takes an arctangent and a remainder. The component across the heading
  // against the one along it: |across| <= tan(angle) x |along|.
  bool NearCourseLine(float dx, float dy) const {
    const double along = dx * headingSine_ + dy * headingCosine_;
    const double across = dx * headingCosine_ - dy * headingSine_;
    return std::fabs(across) <= kCourseLineSlope * std::fabs(along);
  }

  void Store(gamedata::ShipRecord& ship) const {
    ship.destination = destination_;
    ship.origin = origin_;
  }

 private:
  std::int32_t x_;
  std::int32_t y_;
  float rangeLimit_;
  std::int64_t reach_;
  std::int64_t reachSquared_;
  long double heading_;
  double headingSine_;
  double headingCosine_;
  std::int16_t destination_ = 0;
  std::int16_t origin_ = 0;
  float bestAhead_ = kTolerance;
  float bestBehind_ = kTolerance;
};

bool IsMoving(const gamedata::ShipRecord& ship) { return ship.warp > 0 && ship.heading >= 0; }

}  // namespace

float BearingTo(float dx, float dy) {
  if (dx == 0.0f) return dy >= 0.0f ? 0.0f : static_cast<float>(kHalfTurn);
  // Quotient, arctangent, product and difference all in extended precision, one rounding.
  auto bearing = static_cast<float>(
      kQuarterTurn - std::atan(static_cast<long double>(dy) / static_cast<long double>(dx)) *
                         static_cast<long double>(kDegreesPerRadian));
  if (dx < 0.0f) bearing = static_cast<float>(static_cast<long double>(bearing) + kHalfTurn);
  return bearing;
}

CourseEstimator::CourseEstimator(const gamedata::PlanetTable& planets) {
  const auto numbered = std::span(planets).subspan(1);  // planets 1 to 500; entry 0 is none
  const auto [left, right] = std::minmax_element(
      numbered.begin(), numbered.end(),
      [](const gamedata::PlanetRecord& a, const gamedata::PlanetRecord& b) { return a.x < b.x; });
  const auto [bottom, top] = std::minmax_element(
      numbered.begin(), numbered.end(),
      [](const gamedata::PlanetRecord& a, const gamedata::PlanetRecord& b) { return a.y < b.y; });
  columns_ = AxisOver(left->x, right->x);
  rows_ = AxisOver(bottom->y, top->y);

  // A counting sort by cell: the number of planets of each cell, then where each cell starts,
  // then the planets in ascending number, each at the next free place of its cell.
  std::array<std::int32_t, kLastPlanet> cellOfPlanet{};
  for (int n = 1; n <= kLastPlanet; ++n) {
    const auto& planet = planets[static_cast<std::size_t>(n)];
    const std::int32_t cell = CellOf(rows_, planet.y) * columns_.count + CellOf(columns_, planet.x);
    cellOfPlanet[static_cast<std::size_t>(n - 1)] = cell;
    ++cellStarts_[static_cast<std::size_t>(cell) + 1];
  }
  for (std::size_t cell = 1; cell < cellStarts_.size(); ++cell) {
    cellStarts_[cell] = static_cast<std::uint16_t>(cellStarts_[cell] + cellStarts_[cell - 1]);
  }
  std::array<std::uint16_t, kMaxCellsAnAxis * kMaxCellsAnAxis> nextFree{};
  std::copy_n(cellStarts_.begin(), nextFree.size(), nextFree.begin());
  for (int n = 1; n <= kLastPlanet; ++n) {
    const auto& planet = planets[static_cast<std::size_t>(n)];
    const auto cell = static_cast<std::size_t>(cellOfPlanet[static_cast<std::size_t>(n - 1)]);
    entries_[nextFree[cell]++] = {planet.x, planet.y, static_cast<std::int16_t>(n)};
  }
}

void CourseEstimator::EstimateOriginAndDestination(gamedata::ShipRecord& ship) const {
  const std::span<const std::uint16_t> starts = cellStarts_;
  if (!IsMoving(ship)) {
    // The first planet exactly under the ship is its origin, and also its destination when its
    // warp is exactly 0. "First" is the lowest planet number, the first one of its cell that
    // lies there.
    ship.destination = 0;
    ship.origin = 0;
    const CellSpan column = CellsReached(columns_, ship.x, ship.x);
    const CellSpan row = CellsReached(rows_, ship.y, ship.y);
    if (column.first > column.last || row.first > row.last) return;
    const auto cell = static_cast<std::size_t>(row.first * columns_.count + column.first);
    for (std::size_t i = starts[cell]; i < starts[cell + 1]; ++i) {
      const Entry& planet = entries_[i];
      if (planet.x == ship.x && planet.y == ship.y) {
        ship.origin = planet.planet;
        if (ship.warp == 0) ship.destination = planet.planet;
        return;
      }
    }
    return;
  }
  CourseSearch search(ship);
  // The cells that the reach covers along x and along y hold every planet within it along both
  // axes, the only planets that can pass the range test (RejectionReach); the other planets of
  // those cells fail that test, as they would wherever they were met. The cells of a row from
  // one column to another are one run of entries.
  const std::int64_t reach = search.Reach();
  const CellSpan columns = CellsReached(columns_, ship.x - reach, ship.x + reach);
  const CellSpan rows = CellsReached(rows_, ship.y - reach, ship.y + reach);
  for (std::int32_t row = rows.first; columns.first <= columns.last && row <= rows.last; ++row) {
    const auto rowStart = static_cast<std::size_t>(row * columns_.count);
    const std::size_t end = starts[rowStart + static_cast<std::size_t>(columns.last) + 1];
    for (std::size_t i = starts[rowStart + static_cast<std::size_t>(columns.first)]; i < end; ++i) {
      search.Examine(entries_[i]);
    }
  }
  search.Store(ship);
}

}  // namespace farwatcher::analysis
