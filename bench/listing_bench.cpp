#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "bench_game.h"
#include "gamedata/channels.h"
#include "io/console.h"
#include "io/console_device.h"
#include "io/files.h"
#include "io/host_file_system.h"
#include "io/output.h"
#include "report/database.h"
#include "report/listing.h"

namespace farwatcher::bench {
namespace {

constexpr std::int16_t kTurn = 25;

// Redirected standard output, kept in memory.
class MemoryConsoleDevice final : public io::ConsoleDevice {
 public:
  bool InputIsTerminal() const override { return false; }
  bool OutputIsTerminal() const override { return false; }
  void Write(std::string_view bytes) override { output.append(bytes); }
  void WriteStandardError(std::string_view) override {}
  std::size_t Read(char*, std::size_t) override { return 0; }
  void ClearScreen() override {}
  void EraseCharacter(int, EraseRow) override {}
  void BeginRawInput() override {}
  void EndRawInput() override {}
  bool WaitForInput(int) override { return false; }
  void DiscardTypeAhead() override {}
  void Sleep(int) override {}

  std::string output;
};

// A file being written, in memory.
class MemoryFile final : public io::HostFile {
 public:
  MemoryFile(std::string& contents, std::uint64_t inode) : contents_(contents), inode_(inode) {
    contents_.clear();
  }
  io::FileIdentity Identity() const override { return {1, inode_}; }
  std::int64_t Size() const override { return 0; }
  std::size_t Read(std::span<char>) override { return 0; }
  std::size_t ReadAt(std::int64_t, std::span<char>) override { return 0; }
  void Write(std::string_view bytes) override { contents_.append(bytes); }
  void Close() override {}

 private:
  std::string& contents_;
  std::uint64_t inode_;
};

// Output files in memory; nothing is read.
class MemoryFileSystem final : public io::HostFileSystem {
 public:
  std::unique_ptr<io::HostFile> OpenForReading(std::string_view, io::InputKind) override {
    throw base::RunError(base::error::kFileNotFound);
  }
  std::unique_ptr<io::HostFile> CreateOrEmpty(std::string_view name,
                                              std::span<const io::FileIdentity>) override {
    return std::make_unique<MemoryFile>(name == "sight025.db" ? database : report,
                                        name == "sight025.db" ? 1 : 2);
  }
  void Remove(std::string_view, std::span<const io::FileIdentity>) override {}

  std::string report;
  std::string database;
};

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
  MemoryConsoleDevice device;
  MemoryFileSystem host;
  std::size_t bytes = 0;
  for (auto _ : state) {
    device.output.clear();
    io::Console screen(device);
    io::Files files(host);
    files.OpenTextOutput(gamedata::channel::kDatabase, "sight025.db");
    files.OpenTextOutput(gamedata::channel::kReport, "sight025.txt");
    io::ChannelOutput reportFile(files, gamedata::channel::kReport);
    io::ChannelOutput databaseFile(files, gamedata::channel::kDatabase);
    report::ListForeignShips(game, kPlayer, kTurn,
                             {.screen = screen, .report = reportFile, .database = databaseFile});
    files.CloseAllFiles();
    screen.Flush();
    bytes = device.output.size() + host.report.size() + host.database.size();
  }
  state.SetItemsProcessed(state.iterations() * gamedata::kLastShip);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ListForeignShips);

// The entries and rows alone, without the estimation and the channels: 500 screen entries,
// 500 report entries and 500 database rows into plain memory.
void BM_WriteEntriesAndRows(benchmark::State& state) {
  const BenchGame game = MakeBenchGame();
  StringOutput screen;
  StringOutput text;
  StringOutput database;
  for (auto _ : state) {
    screen.bytes.clear();
    text.bytes.clear();
    database.bytes.clear();
    for (int id = 1; id <= gamedata::kLastShip; ++id) {
      const auto& ship = game.ships[static_cast<std::size_t>(id)];
      report::WriteListingEntry(screen, "  ", id, ship, game.races, game.hulls);
      report::WriteListingEntry(text, "   ", id, ship, game.races, game.hulls);
      report::WriteDatabaseRow(database, kTurn, ",", id, ship, game.races, game.hulls);
    }
    benchmark::DoNotOptimize(database.bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * gamedata::kLastShip);
}
BENCHMARK(BM_WriteEntriesAndRows);

// The screen entries alone, through the console's fit rule, into memory.
void BM_ConsoleEntries(benchmark::State& state) {
  const BenchGame game = MakeBenchGame();
  MemoryConsoleDevice device;
  for (auto _ : state) {
    device.output.clear();
    io::Console screen(device);
    for (int id = 1; id <= gamedata::kLastShip; ++id) {
      report::WriteListingEntry(screen, "  ", id, game.ships[static_cast<std::size_t>(id)],
                                game.races, game.hulls);
    }
    screen.Flush();
  }
  state.SetItemsProcessed(state.iterations() * gamedata::kLastShip);
}
BENCHMARK(BM_ConsoleEntries);

}  // namespace
}  // namespace farwatcher::bench
