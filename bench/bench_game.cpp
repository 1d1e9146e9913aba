/*
 * Fills one set of game tables in memory for the benchmarks, drawing every varying number from a
 * single seeded generator. Planets come first because about a quarter of the ships copy a planet's
 * coordinates. Since all draws share one state, adding, removing or reordering one changes every
 * value drawn after it.
 */
#include "bench_game.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace farwatcher::bench {
namespace {

// splitmix64: small and the same on every host.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  int Between(int low, int high) {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    z ^= z >> 31;
    // Both ends are included, and high must not be below low: for 10 to 69 the remainder modulo 60
    // is 0 to 59.
    return low + static_cast<int>(z % static_cast<std::uint64_t>(high - low + 1));
  }

 private:
  std::uint64_t state_;
};

template <std::size_t N>
void Fill(std::array<char, N>& field, std::string_view text) {
  // Blanks first, so shorter text ends in spaces; text beyond N is cut.
  field.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), N), field.begin());
}

constexpr std::array<std::string_view, 11> kAdjectives = {
    "Quillan", "Ostmeran", "Vessiri",  "Brannock", "Tessaline", "Marrowan",
    "Ylvani",  "Corvathi", "Lumenite", "Sable",    "Pellucid"};

}  // namespace

BenchGame MakeBenchGame() {
  BenchGame game;
  Random random(0x5eedf00dcafe2024);
  // One planet per cell of a 25 x 20 grid, somewhere inside it.
  for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
    auto& planet = game.planets[static_cast<std::size_t>(n)];
    // Planet 26 has column 0 and row 1, giving x 1010 to 1069 and y 1110 to 1189.
    planet.x = static_cast<std::int16_t>(1000 + ((n - 1) % 25) * 80 + random.Between(10, 69));
    planet.y = static_cast<std::int16_t>(1000 + ((n - 1) / 25) * 100 + random.Between(10, 89));
    Fill(planet.name, "Planet " + std::to_string(n));
  }
  game.hulls[0] = "(Unknown Class)";
  for (int k = 1; k <= gamedata::kLastHull; ++k) {
    std::string name = "HULL CLASS " + std::to_string(k);
    name.resize(30, ' ');
    game.hulls[static_cast<std::size_t>(k)] = name;
  }
  for (std::size_t r = 1; r <= static_cast<std::size_t>(gamedata::kLastRace); ++r) {
    Fill(game.races[r].adjective, kAdjectives[r - 1]);
  }
  for (int id = 1; id <= gamedata::kLastShip; ++id) {
    auto& ship = game.ships[static_cast<std::size_t>(id)];
    ship.owner = static_cast<std::int16_t>(random.Between(1, 10));
    // Draws 7 to 10 become 8 to 11 while 1 to 6 stay, so the ten foreign races remain equally
    // likely.
    if (ship.owner >= kPlayer) ++ship.owner;  // every race but the player's
    ship.warp = static_cast<std::int16_t>(random.Between(0, 9));
    // A heading of -1 skips the second draw, so ships use differing numbers of draws.
    ship.heading =
        static_cast<std::int16_t>(random.Between(0, 9) == 0 ? -1 : random.Between(0, 359));
    ship.hull = static_cast<std::int16_t>(random.Between(1, gamedata::kLastHull));
    ship.mass = static_cast<std::int16_t>(random.Between(20, 9000));
    if (random.Between(0, 3) == 0) {  // over a planet
      const auto& planet = game.planets[static_cast<std::size_t>(random.Between(1, 500))];
      ship.x = planet.x;
      ship.y = planet.y;
    } else {
      ship.x = static_cast<std::int16_t>(random.Between(1000, 3000));
      ship.y = static_cast<std::int16_t>(random.Between(1000, 3000));
    }
    // About one in ten is known from the position file only: no name.
    if (random.Between(0, 9) != 0) Fill(ship.name, "Ship " + std::to_string(id));
  }
  return game;
}

}  // namespace farwatcher::bench
