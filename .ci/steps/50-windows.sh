#!/usr/bin/env bash
# Windows: cross-builds farwatcher.exe and the unit tests with mingw-w64 (warnings as errors, the
# "mingw" preset, build-mingw/), runs the unit tests and the end-to-end suites under wine on the
# same fixtures and golden files as on Linux, the terminal suite on wine's console in a tmux pane,
# and packs the .zip with CPack (farwatcher.exe, README.md and LICENSE).
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

# wine64 runs 64-bit programs; googletest holds the GoogleTest sources that the cross build
# compiles (there is no mingw-w64 package of it); tmux gives the terminal suite its terminal;
# librsvg2-bin renders the star maps that the Windows program writes.
ensure_packages cmake make ninja-build python3 g++ g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
  googletest wine wine64 tmux librsvg2-bin

echo "-- cross build (mingw-w64)"
cmake --preset mingw
cmake --build --preset mingw

# The end-to-end cases make their demo game with this host's generator.
if [[ ! -x build/farwatcher-demo-game ]]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target farwatcher-demo-game
fi

# wine in a private prefix, without a display, without its debugging messages and without the
# offers to install its browser and .NET runtimes.
scratch="$(mktemp -d)"
export WINEPREFIX="$scratch/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wine() {
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap stop_wine EXIT

echo "-- wine prefix"
timeout 300 wineboot -i </dev/null >/dev/null 2>&1
# One wine server for all runs. Started on demand instead, it would be started by a test's run,
# inherit that run's output pipes and hold them open for seconds after the program has ended.
# (The server that wineboot started is let go first: it is not the persistent kind.)
timeout 60 wineserver -w
wineserver -p </dev/null >/dev/null 2>&1
timeout 120 wine build-mingw/farwatcher.exe --version </dev/null >/dev/null 2>&1

echo "-- unit tests under wine"
# Every test program that tests/CMakeLists.txt builds for this host, as the build lists them.
while read -r test; do
  echo "$(basename "$test" .exe)"
  timeout 300 wine "$test" --gtest_brief=1 </dev/null
done <build-mingw/tests/test-programs.txt

echo "-- end-to-end tests under wine"
# The suites of the native build that hold on every host (the terminal and fault suites use a
# POSIX terminal and POSIX faults; the stress suite runs in the native build only). A suite that
# ends in 77 could not run a single case (a tool such as sqlite3 missing).
# Now and then wine itself ends a run at once, with status 1 and no output at all (seen about
# once in ten whole runs of these suites, never in the native build and never twice in a row):
# a suite that fails is run once more, and fails the step only if it fails again.
run_suite() {
  FARWATCHER_RUNNER=wine FARWATCHER_DEMO_GAME="$PWD/build/farwatcher-demo-game" \
    timeout 900 python3 "tests/e2e/${1}_e2e.py" build-mingw/farwatcher.exe </dev/null
}
for suite in driver listing demo options sqlite track inbound map; do
  status=0
  run_suite "$suite" || status=$?
  if ((status != 0 && status != 77)); then
    echo "e2e ${suite}: failed under wine (status ${status}); once more"
    status=0
    run_suite "$suite" || status=$?
  fi
  if ((status == 77)); then
    echo "e2e ${suite}: skipped"
  elif ((status != 0)); then
    exit "$status"
  fi
done

# The console on a terminal: wine gives farwatcher.exe a console of its own in a tmux pane. The
# suite lists the checks it skips under wine, each with its reason, at its end.
echo "-- terminal tests under wine"
FARWATCHER_RUNNER=wine FARWATCHER_DEMO_GAME="$PWD/build/farwatcher-demo-game" \
  timeout 600 python3 tests/e2e/terminal_e2e.py build-mingw/farwatcher.exe </dev/null

echo "-- zip (CPack)"
rm -f build-mingw/farwatcher-*.zip
(cd build-mingw && cpack -G ZIP)
python3 - build-mingw/farwatcher-*.zip <<'EOF'
import sys, zipfile
names = [name.split("/", 1)[-1] for name in zipfile.ZipFile(sys.argv[1]).namelist()]
missing = [want for want in ("farwatcher.exe", "README.md")
           if not any(name.rsplit("/", 1)[-1] == want for name in names)]
if missing:
    sys.exit("the zip lacks %s: %s" % (", ".join(missing), names))
print("zip holds", ", ".join(names))
EOF
# The packed program is stripped: it must still run.
unpacked="$scratch/unpacked"
python3 -m zipfile -e build-mingw/farwatcher-*.zip "$unpacked"
timeout 60 wine "$(find "$unpacked" -name farwatcher.exe)" --version </dev/null
