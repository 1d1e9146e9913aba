#!/usr/bin/env bash
# The libFuzzer targets: builds the fuzz preset (clang, build-fuzz/) and runs every target at
# once, each for FARWATCHER_FUZZ_SECONDS (default 30) over a copy of its seed corpus from
# fuzz/corpus/, so the repository is never changed. A crash, a leak, a hang (an input taking
# more than 10 s), a blow-up past 2 GB or any sanitizer report fails the step; the log and the
# input that caused it are kept in the scratch directory named at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages cmake ninja-build clang libclang-rt-14-dev

seconds="${FARWATCHER_FUZZ_SECONDS:-30}"
# Every target that fuzz/ holds (fuzz_<name>.cpp, seeds in fuzz/corpus/<name>/), so that a new
# one is fuzzed here without being named twice.
targets=()
for source in fuzz/fuzz_*.cpp; do
  name=${source#fuzz/fuzz_}
  targets+=("${name%.cpp}")
done

cmake --preset fuzz
cmake --build --preset fuzz

root="$PWD"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/farwatcher-fuzz-ci-XXXXXX")"
# The targets' own scratch directories go in there too.
mkdir -p "$scratch/tmp"
export TMPDIR="$scratch/tmp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

pids=()
for target in "${targets[@]}"; do
  work="$scratch/$target"
  mkdir -p "$work/corpus"
  cp "fuzz/corpus/$target/"* "$work/corpus/"
  (
    cd "$work"
    exec "$root/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" \
      >"$work/log" 2>&1
  ) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz_$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$scratch/$target/log")"
  else
    echo "fuzz_$target: FAILED; the end of its log ($scratch/$target/log):"
    tail -n 60 "$scratch/$target/log"
    failed=1
  fi
done

if ((failed)); then
  echo "fuzzing found faults; logs and inputs are in $scratch"
  exit 1
fi
rm -rf "$scratch"
