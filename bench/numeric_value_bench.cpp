#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "text/format.h"

namespace farwatcher::bench {
namespace {

// What the turn prompt and player.dat typically hold, and the other forms a user types.
constexpr std::array<std::string_view, 8> kEntries = {"25",  "7",   "  500", "142 ",
                                                      "3.5", "1E2", "&H1F",  "-12"};

void BM_NumericValueTypicalEntries(benchmark::State& state) {
  for (auto _ : state) {
    for (std::string_view entry : kEntries) {
      benchmark::DoNotOptimize(text::NumericValue(entry));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kEntries.size()));
}
BENCHMARK(BM_NumericValueTypicalEntries);

void BM_NumericValueTurnNumber(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(text::RoundToInteger(text::NumericValue("25")));
  }
}
BENCHMARK(BM_NumericValueTurnNumber);

}  // namespace
}  // namespace farwatcher::bench
