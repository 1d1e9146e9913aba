#!/usr/bin/env bash
# The demo game's whole run under valgrind memcheck: the first run (player number asked, then
# the turn), whose outputs must be the golden files, a run whose database file is on a full
# device, which ends in the unhandled-error report, a run with --map after the demo's
# earlier turns, whose star map with its tracks must be the golden one, and --inbound over those
# turns, whose table must be the golden one. Any memory error, and any definitely or
# indirectly lost block, fails the step.
#
# memcheck finds the allocations by putting its own malloc in place of the C library's shared
# one, so the program must load the C library: the step runs the clang preset's program
# (build-clang/, linked dynamically; the default build's is a static PIE), which .ci/run has
# built already and which the step builds where it is not built yet, or the program of the build
# directory named by FARWATCHER_BUILD_DIR as it is, if that one is dynamically linked.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages cmake ninja-build clang valgrind

if [[ -n "${FARWATCHER_BUILD_DIR:-}" ]]; then
  build="$(cd "$FARWATCHER_BUILD_DIR" && pwd)"
else
  build="$PWD/build-clang"
  [[ -f "$build/CMakeCache.txt" ]] || cmake --preset clang >/dev/null
  cmake --build --preset clang --target farwatcher farwatcher-demo-game
fi
if ! readelf -d "$build/farwatcher" | grep -q '(NEEDED)'; then
  echo "$build/farwatcher is linked statically: memcheck cannot see its allocations there"
  echo "(configure that build with -DFARWATCHER_STATIC_PIE=OFF, as the clang preset does)"
  exit 1
fi

golden="$PWD/tests/golden/demo"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/farwatcher-memcheck-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

memcheck_error=99
memcheck=(valgrind --quiet --error-exitcode="$memcheck_error" --leak-check=full
          --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect
          --track-origins=yes)

# run_checked DIRECTORY INPUT EXPECTED-STATUS [ARGUMENT...]: the program in DIRECTORY under
# memcheck.
run_checked() {
  local directory="$1" input="$2" expected="$3" status=0
  shift 3
  (cd "$directory" &&
    printf '%b' "$input" | "${memcheck[@]}" "$build/farwatcher" "$@" >screen.out) ||
    status=$?
  if ((status == memcheck_error)); then
    echo "memcheck found errors or leaks (above) in $directory"
    exit 1
  fi
  if ((status != expected)); then
    echo "exit status $status, expected $expected, in $directory"
    exit 1
  fi
}

game="$scratch/first-run"
"$build/farwatcher-demo-game" "$game"
run_checked "$game" '7\n25\n' 0
cmp "$golden/screen.out" "$game/screen.out"
cmp "$golden/sight025.txt" "$game/sight025.txt"
cmp "$golden/sight025.db" "$game/sight025.db"
echo "memcheck: the demo game's first run: no error, no leak, golden outputs"

game="$scratch/disk-full"
"$build/farwatcher-demo-game" "$game"
printf '7\r\n' >"$game/player.dat"
ln -s /dev/full "$game/sight025.db"
run_checked "$game" '25\n' 1
grep -q "Disk full in line 0 of module FARWATCH" "$game/screen.out"
echo "memcheck: a run on a full disk: no error, no leak, the unhandled-error report"

game="$scratch/map"
"$build/farwatcher-demo-game" "$game"
for turn in 21 22 23 24; do
  (cd "$game" && "$build/farwatcher" --player 7 --turn "$turn" "turn$turn" </dev/null >/dev/null)
done
run_checked "$game" '7\n25\n' 0 --map
cmp "$golden/sight025.svg" "$game/sight025.svg"
echo "memcheck: a run with --map over the demo's five turns: no error, no leak, the golden map"

# The same five turns' sight files read back by --inbound.
run_checked "$game" '' 0 --inbound
cmp "$PWD/tests/golden/inbound/demo.out" "$game/screen.out"
echo "memcheck: --inbound over the demo's five turns: no error, no leak, the golden table"
