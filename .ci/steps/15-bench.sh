#!/usr/bin/env bash
# The budgets of a whole run on the largest game that do not depend on the machine's load:
# instructions (callgrind counts the same on every run of one binary; checked on the toolchain
# they are set for), system calls, and peak memory, also of the history's reading (--map's
# earlier turns, --track over 500 sight files). bench/run builds the bench preset (build-bench/) and measures them;
# the wall time against its baseline is left out, since on a loaded CI machine the ratio of two
# runs of a few milliseconds says more about the neighbours than about the program. Run
# bench/run alone for all four budgets. Then the microbenchmarks, which nothing else builds, are
# built and each run briefly, so that one that no longer compiles or that crashes fails here.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

# The bench preset builds the benchmarks and the tests; bench/run measures with the other three.
ensure_packages cmake ninja-build g++ python3 libbenchmark-dev libgtest-dev libgmock-dev strace valgrind \
  time

bench/run --no-wall-time

echo "-- microbenchmarks, each briefly"
cmake --build --preset bench --target farwatcher_bench
build-bench/farwatcher_bench --benchmark_min_time=0.001
