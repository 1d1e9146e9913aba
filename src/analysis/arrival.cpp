#include "analysis/arrival.h"

#include <cmath>

namespace farwatcher::analysis {

double DistancePerTurn(std::int16_t warp) { return static_cast<double>(warp) * warp; }

double Distance(double dx, double dy) {
  // One product a statement: within an expression a compiler may fuse a product and a sum into
  // one rounding (a multiply-add), which would change the last bit on some machines.
  const double xx = dx * dx;
  const double yy = dy * dy;
  return std::sqrt(xx + yy);
}

std::int64_t TurnsToArrive(std::int16_t shipX, std::int16_t shipY, std::int16_t warp,
                           std::int16_t targetX, std::int16_t targetY) {
  // Each difference and its square are exact in a double (at most 2^32 each).
  const double dx = static_cast<double>(targetX) - shipX;
  const double dy = static_cast<double>(targetY) - shipY;
  const double distance = Distance(dx, dy);
  if (distance == 0) return 0;
  const double perTurn = DistancePerTurn(warp);
  if (perTurn == 0) return -1;
  return static_cast<std::int64_t>(std::ceil(distance / perTurn));
}

}  // namespace farwatcher::analysis
