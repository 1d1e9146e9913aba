#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "bench_game.h"
#include "driver/channels.h"
#include "fakes/fake_console_device.h"
#include "fakes/memory_file_system.h"
#include "io/console.h"
#include "io/files.h"
#include "io/output.h"
#include "report/database.h"
#include "report/listing.h"

namespace farwatcher::bench {
namespace {

constexpr std::int16_t kTurn = 25;

// A listing destination that collects what it is given, lines ended as in a file.
class StringOutput final : public io::Output {
 public:
  void WriteItem(std::string_view text) override { bytes.append(text); }
  void WriteLine(std::string_view text) override {
    bytes.append(text);
    bytes.append("\r\n");
  }
  std::string bytes;
};

// The whole listing pass of the largest game: estimation, screen, text report and database,
// each into memory through the program's own console and file channels.
void BM_ListForeignShips(benchmark::State& state) {
  const BenchGame game = MakeBenchGame();
  fakes::FakeConsoleDevice device;
  fakes::MemoryFileSystem host;
  for (auto _ : state) {
    device.output.clear();
    device.calls.clear();
    io::Console screen(device);
    io::Files files(host);
    files.OpenTextOutput(driver::channel::kDatabase, "sight025.db");
    files.OpenTextOutput(driver::channel::kReport, "sight025.txt");
    io::ChannelOutput reportFile(files, driver::channel::kReport);
    io::ChannelOutput databaseFile(files, driver::channel::kDatabase);
    report::ListForeignShips(game, report::ListedShips(game, kPlayer), kTurn,
                             {.screen = screen, .report = reportFile, .database = databaseFile});
    files.CloseAllFiles();
    screen.Flush();
  }
  // Every pass writes the same bytes.
  const std::size_t bytes = device.output.size() + host.Contents("sight025.txt")->size() +
                            host.Contents("sight025.db")->size();
  state.SetItemsProcessed(state.iterations() * gamedata::kLastShip);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ListForeignShips);

// The entries and rows alone, without the estimation and the channels: 500 entries formed once
// and written twice (screen and report indents), and 500 database rows, into plain memory.
void BM_WriteEntriesAndRows(benchmark::State& state) {
  const BenchGame game = MakeBenchGame();
  StringOutput screen;
  StringOutput text;
  StringOutput database;
  for (auto _ : state) {
    screen.bytes.clear();
    text.bytes.clear();
    database.bytes.clear();
    report::ListingEntry entry;
    for (int id = 1; id <= gamedata::kLastShip; ++id) {
      const auto& ship = game.ships[static_cast<std::size_t>(id)];
      entry.Form(id, ship, game.races, game.hulls);
      entry.WriteTo(screen, "  ");
      entry.WriteTo(text, "   ");
      report::WriteDatabaseRow(database, kTurn, id, ship, game.races, game.hulls);
    }
    benchmark::DoNotOptimize(database.bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * gamedata::kLastShip);
}
BENCHMARK(BM_WriteEntriesAndRows);

// The screen entries alone, through the console's fit rule, into memory.
void BM_ConsoleEntries(benchmark::State& state) {
  const BenchGame game = MakeBenchGame();
  fakes::FakeConsoleDevice device;
  for (auto _ : state) {
    device.output.clear();
    device.calls.clear();
    io::Console screen(device);
    report::ListingEntry entry;
    for (int id = 1; id <= gamedata::kLastShip; ++id) {
      entry.Form(id, game.ships[static_cast<std::size_t>(id)], game.races, game.hulls);
      entry.WriteTo(screen, "  ");
    }
    screen.Flush();
  }
  state.SetItemsProcessed(state.iterations() * gamedata::kLastShip);
}
BENCHMARK(BM_ConsoleEntries);

}  // namespace
}  // namespace farwatcher::bench
