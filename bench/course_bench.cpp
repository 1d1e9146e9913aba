#include <benchmark/benchmark.h>

#include <cstddef>

#include "analysis/course.h"
#include "bench_game.h"

namespace farwatcher::bench {
namespace {

// The estimation pass of a full listing: every one of the 500 ships against the 500 planets,
// with the grid of the planets that the estimator makes once per listing.
void BM_CourseEstimatorFullShipTable(benchmark::State& state) {
  BenchGame game = MakeBenchGame();
  for (auto _ : state) {
    const analysis::CourseEstimator courses(game.planets);
    for (std::size_t id = 1; id <= static_cast<std::size_t>(gamedata::kLastShip); ++id) {
      courses.EstimateOriginAndDestination(game.ships[id]);
    }
    benchmark::DoNotOptimize(game.ships.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * gamedata::kLastShip);
}
BENCHMARK(BM_CourseEstimatorFullShipTable);

// One moving ship (warp 9) in the middle of the map: the case that looks at planets' bearings.
void BM_EstimateMovingShip(benchmark::State& state) {
  const BenchGame game = MakeBenchGame();
  gamedata::ShipRecord ship{};
  ship.x = 2000;
  ship.y = 2000;
  ship.warp = 9;
  ship.heading = 45;
  const analysis::CourseEstimator courses(game.planets);
  for (auto _ : state) {
    courses.EstimateOriginAndDestination(ship);
    benchmark::DoNotOptimize(ship);
  }
}
BENCHMARK(BM_EstimateMovingShip);

// A moving ship far from every planet: the cost of finding that none is within reach.
void BM_EstimateShipFarFromAllPlanets(benchmark::State& state) {
  const BenchGame game = MakeBenchGame();
  gamedata::ShipRecord ship{};
  ship.x = -30000;
  ship.y = -30000;
  ship.warp = 9;
  ship.heading = 45;
  const analysis::CourseEstimator courses(game.planets);
  for (auto _ : state) {
    courses.EstimateOriginAndDestination(ship);
    benchmark::DoNotOptimize(ship);
  }
}
BENCHMARK(BM_EstimateShipFarFromAllPlanets);

}  // namespace
}  // namespace farwatcher::bench
