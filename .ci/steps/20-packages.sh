#!/usr/bin/env bash
# Packages: builds the .deb and the .tar.gz with CPack from the default preset's build in build/
# (the one that the tests ran on) when that is a release build, and otherwise from a release
# build of its own in build-package/ (RelWithDebInfo, as the default preset makes, without the
# tests). It runs lintian on the .deb (any error or warning fails) and checks what both hold: the
# program, the man page, the bash completion, the README of the installed program, the
# changelog, the licence and the demo game, the generator's game byte for byte. It installs the
# .deb and, as a user would, copies the demo game out of /usr/share/doc/farwatcher/examples and
# runs the installed program in the copy against the golden files, and the same with the demo
# game and the program of the unpacked .tar.gz. The man page is checked for mistakes with groff
# and read with man from where it was installed, with each of its sections.
#
# As root, on a machine where farwatcher is not installed yet, the .deb is installed with
# dpkg -i and removed again afterwards, and the demo runs as the user nobody; otherwise the .deb
# is unpacked into a temporary root and the demo runs as the calling user.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

# dpkg-dev and file: the .deb's library dependencies; groff-base and man-db: the man page
# checks; lintian: Debian's checks of the .deb.
ensure_packages cmake ninja-build g++ dpkg-dev file groff-base man-db lintian

fail() {
  echo "packages: $*" >&2
  exit 1
}

# on_off VALUE: a CMake truth value as ON or OFF.
on_off() {
  case "${1^^}" in
  1 | ON | TRUE | YES | Y) echo ON ;;
  *) echo OFF ;;
  esac
}

# release_build DIR: whether DIR's CMake cache is a release build, the build a package is made
# from: RelWithDebInfo, no sanitizer or fuzzer instrumentation, the hardening and the static link
# on, and no compiler or linker flags but those of the environment (CXXFLAGS, LDFLAGS), which a
# build of its own takes too. Which tests it builds does not change the program. Says why not.
release_build() {
  local cache=$1/CMakeCache.txt setting name want got
  [[ -f $cache ]] || {
    echo "$1 is not configured"
    return 1
  }
  for setting in CMAKE_BUILD_TYPE=RelWithDebInfo FARWATCHER_SANITIZE=OFF \
    FARWATCHER_BUILD_FUZZERS=OFF FARWATCHER_HARDENING=ON FARWATCHER_STATIC_PIE=ON \
    FARWATCHER_STATIC_CXX_RUNTIME=ON "CMAKE_CXX_FLAGS=${CXXFLAGS:-}" \
    "CMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g -DNDEBUG" "CMAKE_EXE_LINKER_FLAGS=${LDFLAGS:-}"; do
    name=${setting%%=*}
    want=${setting#*=}
    got=$(sed -n "s/^$name:[A-Z]*=//p" "$cache")
    if [[ $name == FARWATCHER_* ]]; then
      got=$(on_off "$got")
    fi
    [[ $got == "$want" ]] || {
      echo "$1 has $name '$got', a release build '$want'"
      return 1
    }
  done
}

if why=$(release_build build); then
  dir=build
  echo "== packages from build/, the default preset's build"
  cmake --build --preset default
else
  dir=build-package
  echo "== packages from a release build of their own in $dir/: $why"
  cmake --preset default -B "$dir" -DFARWATCHER_BUILD_TESTS=OFF >/dev/null
  cmake --build "$dir" -j "$(nproc)"
fi
rm -f "$dir"/farwatcher*.deb "$dir"/farwatcher*.tar.gz "$dir"/*.sha256
(cd "$dir" && cpack -G "DEB;TGZ")

debs=("$dir"/farwatcher_*.deb)
tarballs=("$dir"/farwatcher-*.tar.gz)
((${#debs[@]} == 1)) && [[ -f "${debs[0]}" ]] || fail "expected one .deb in $dir"
((${#tarballs[@]} == 1)) && [[ -f "${tarballs[0]}" ]] || fail "expected one .tar.gz in $dir"
deb=${debs[0]}
tarball=${tarballs[0]}
version=$(dpkg-deb -f "$deb" Version)
echo "== $deb: $(dpkg-deb -f "$deb" Package) $version, depends: $(dpkg-deb -f "$deb" Depends)"

# Every tag is shown, down to the pedantic and experimental ones; an error or a warning fails.
echo "== lintian"
lintian --pedantic --info --display-experimental --fail-on error,warning "$deb" ||
  fail "lintian finds errors or warnings in $deb"

# has LISTING PATTERN WHAT: LISTING has a line that matches the extended regular expression.
has() {
  grep -Eq "$2" <<<"$1" || fail "$3"
}

# The demo game as its generator makes it: what every package must hold byte for byte.
scratch=$(mktemp -d)
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT
# The demo runs as nobody where this runs as root: the program and the unpacked packages must be
# within its reach.
chmod 755 "$scratch"
"$dir/farwatcher-demo-game" "$scratch/generated-demo"
demo_files=$(cd "$scratch/generated-demo" && find . -mindepth 1 | sed 's|^\./||' | sort)

contents=$(dpkg -c "$deb")
echo "$contents"
doc=usr/share/doc/farwatcher
for path in usr/bin/farwatcher usr/share/man/man1/farwatcher.1.gz \
  usr/share/bash-completion/completions/farwatcher \
  $doc/copyright $doc/changelog.gz $doc/examples/demo/; do
  has "$contents" " \./${path//./\\.}\$" ".deb lacks $path"
done
has "$contents" " \./$doc/README\.md(\.gz)?\$" ".deb lacks $doc/README.md"
while read -r path; do
  has "$contents" " \./$doc/examples/demo/${path//./\\.}/?\$" ".deb lacks $doc/examples/demo/$path"
done <<<"$demo_files"
# modes LISTING PROGRAM: the lines of a package's listing (dpkg -c, tar -tv) whose mode is not
# the one its kind of entry needs: a directory open to everyone (whatever the umask of the
# build), every file readable by everyone and, but for the program, not executable (lintian
# allows executables among examples, but the demo game has none).
modes() {
  awk -v program="$2" '$1 != "drwxr-xr-x" && $1 != ($6 == program ? "-rwxr-xr-x" : "-rw-r--r--")' \
    <<<"$1"
}
wrong=$(modes "$contents" ./usr/bin/farwatcher)
[[ -z "$wrong" ]] || fail "entries of the .deb with the wrong mode: $wrong"

listing=$(tar -tzf "$tarball")
echo "== $tarball"
echo "$listing"
wrong=$(modes "$(tar -tvzf "$tarball")" "$(basename "$tarball" .tar.gz)/bin/farwatcher")
[[ -z "$wrong" ]] || fail "entries of the .tar.gz with the wrong mode: $wrong"
for path in bin/farwatcher share/man/man1/farwatcher.1.gz \
  share/bash-completion/completions/farwatcher README.md LICENSE CHANGELOG.txt examples/demo/; do
  has "$listing" "^[^/]+/${path//./\\.}\$" ".tar.gz lacks $path"
done
while read -r path; do
  has "$listing" "^[^/]+/examples/demo/${path//./\\.}/?\$" ".tar.gz lacks examples/demo/$path"
done <<<"$demo_files"

# groff reports its warnings on standard error but still exits 0.
check_man_page() {
  local warnings
  warnings=$(zcat "$1" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff failed on $1"
  [[ -z "$warnings" ]] || fail "groff warns about $1: $warnings"
  zcat "$1" | cmp doc/farwatcher.1 - || fail "$1 is not doc/farwatcher.1"
  local page
  page=$(LC_ALL=C MANWIDTH=80 man -P cat -l "$1" 2>&1) || fail "man -l $1 failed: $page"
  local section
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES DIAGNOSTICS 'EXIT STATUS' EXAMPLES \
    'REPORTING BUGS' 'SEE ALSO'; do
    has "$page" "^$section\$" "man -l $1 shows no $section section"
  done
  has "$page" '^ +farwatcher +- ' "man -l $1 does not show the program's name line"
}

# check_readme FILE: FILE is the README of the installed program, which names nothing of the
# source tree (its tools, its pictures), and shows how to copy the demo out of the .deb.
check_readme() {
  cmp doc/README.installed.md "$1" || fail "$1 is not doc/README.installed.md"
  ! grep -nE 'tools/|!\[' "$1" || fail "$1 speaks of the source tree"
  grep -q "cp -r /$doc/examples/demo " "$1" || fail "$1 does not show how to copy the demo game"
}

# as_user COMMAND...: COMMAND as the user who runs the demo (nobody when this runs as root).
as_user() {
  if [[ $EUID -eq 0 ]]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
  else
    "$@"
  fi
}

# run_copied_demo PROGRAM DEMO: as a user would, copies the demo game DEMO into a home directory
# of the user's own with cp -r and runs PROGRAM there: turn 25 with its dialogue, then turns 21
# to 24 from their directories, the tracks of the five turns and the star map of turn 25 (as the
# README shows), each against its golden file.
run_copied_demo() {
  local program=$1 demo=$2 home game
  home=$(mktemp -d "$scratch/home.XXXX")
  chmod 755 "$home"
  [[ $EUID -ne 0 ]] || chown nobody:nogroup "$home"
  game="$home/farwatcher-demo"
  as_user cp -r "$demo" "$game" || fail "cp -r $demo failed"
  diff -r "$scratch/generated-demo" "$game" || fail "the copy of $demo is not the demo game"
  [[ -z "$(as_user find "$game" ! -writable)" ]] || fail "the copy of $demo is not all writable"
  (cd "$game" && printf '7\n25\n' | as_user "$program" >"$home/screen.out") ||
    fail "$program failed on the demo game"
  cmp tests/golden/demo/screen.out "$home/screen.out" || fail "$program gives another screen"
  for file in sight025.txt sight025.db; do
    cmp "tests/golden/demo/$file" "$game/$file" || fail "$program gives another $file"
  done
  [[ "$(cat "$game/player.dat")" == $'7\r' ]] || fail "$program stored no player number 7"
  local turn
  for turn in 21 22 23 24; do
    (cd "$game" && as_user "$program" -p 7 -t "$turn" "turn$turn" </dev/null >/dev/null) ||
      fail "$program failed on turn $turn of the demo game"
  done
  (cd "$game" && as_user "$program" --track </dev/null >"$home/track.out") ||
    fail "$program --track failed on the demo game"
  cmp tests/golden/track/demo.out "$home/track.out" || fail "$program --track gives another table"
  (cd "$game" && as_user "$program" -t 25 --map </dev/null >/dev/null) ||
    fail "$program --map failed on the demo game"
  cmp tests/golden/demo/sight025.svg "$game/sight025.svg" || fail "$program gives another map"
}

check_program() {
  local output
  output=$("$1" --version) || fail "$1 --version failed"
  [[ "$(head -n 1 <<<"$output")" == "farwatcher $version" ]] ||
    fail "$1 --version says '$output', the package is $version"
  "$1" --help >/dev/null || fail "$1 --help failed"
}

unpacked="$scratch/unpacked"
dpkg-deb -x "$deb" "$unpacked"

# The package's dependencies follow from how the program is linked: a static PIE names no
# shared library and the package depends on nothing; a program that loads the C library depends
# on its package.
libraries=$(readelf -d "$unpacked/usr/bin/farwatcher" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
depends=$(dpkg-deb -f "$deb" Depends)
echo "== the program loads: ${libraries:-no shared library}"
if [[ -z "$libraries" ]]; then
  [[ -z "$depends" ]] || fail "a static program, yet the .deb depends on: $depends"
  [[ -f "$unpacked/usr/share/lintian/overrides/farwatcher" ]] ||
    fail "a static program, yet the .deb has no lintian override for it"
else
  has "$depends" 'libc6' "the program loads $libraries, yet the .deb does not depend on libc6"
fi
if [[ $EUID -eq 0 ]] && ! dpkg-query -W farwatcher >/dev/null 2>&1; then
  echo "== dpkg -i"
  dpkg -i "$deb"
  trap 'dpkg -r farwatcher >/dev/null; cleanup' EXIT
  [[ "$(command -v farwatcher)" == /usr/bin/farwatcher ]] || fail "farwatcher is not on PATH"
  root=""
  # Slim container images tell dpkg to leave out every man page.
  if [[ ! -e /usr/share/man/man1/farwatcher.1.gz ]] &&
    grep -qs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
    echo "dpkg leaves man pages out here: reading the one from the package"
    man_root=$unpacked
  else
    man_root=""
  fi
  # The same images leave out /usr/share/doc as well: the demo game then comes from the package.
  if [[ ! -d /$doc/examples/demo ]] &&
    grep -qs '^path-exclude=/usr/share/doc' /etc/dpkg/dpkg.cfg.d/*; then
    echo "dpkg leaves the documentation out here: copying the demo game from the package"
    doc_root=$unpacked
  else
    doc_root=""
  fi
else
  echo "== unpacked into a temporary root"
  root=$unpacked
  man_root=$unpacked
  doc_root=$unpacked
fi
check_program "$root/usr/bin/farwatcher"
check_man_page "$man_root/usr/share/man/man1/farwatcher.1.gz"
if [[ -f "$doc_root/$doc/README.md.gz" ]]; then
  zcat "$doc_root/$doc/README.md.gz" >"$scratch/README.md"
  check_readme "$scratch/README.md"
else
  check_readme "$doc_root/$doc/README.md"
fi
zcat "$doc_root/$doc/changelog.gz" | cmp cmake/debian/changelog - ||
  fail "the .deb's changelog is not cmake/debian/changelog"
[[ "$(zcat "$doc_root/$doc/changelog.gz" | head -n 1)" == "farwatcher ($version) "* ]] ||
  fail "the changelog's latest entry is not version $version"
echo "== the demo game of the .deb, copied and run"
run_copied_demo "$root/usr/bin/farwatcher" "$doc_root/$doc/examples/demo"

# The copyright file's second paragraph is the licence's permission text, in Debian's indented
# form, and its copyright line is LICENSE's.
copyright="$unpacked/$doc/copyright"
awk '/^License: Expat$/ { paragraph++; next }
     paragraph == 2 { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }' "$copyright" |
  cmp <(sed -n '/^Permission is hereby granted/,$p' LICENSE) - ||
  fail "the copyright file's licence text is not LICENSE's"
[[ "$(sed -n 's/^Copyright (c) //p' LICENSE)" == "$(sed -n 's/^Copyright: //p' "$copyright")" ]] ||
  fail "the copyright file's copyright line is not LICENSE's"

# As the README says: the folder to unpack into need not exist yet.
echo "== .tar.gz unpacked into a new folder"
opt="$scratch/home/opt"
mkdir -p "$opt" && chmod -R 755 "$scratch/home" && tar -xzf "$tarball" -C "$opt"
top="$opt/$(basename "$tarball" .tar.gz)"
check_readme "$top/README.md"
cmp LICENSE "$top/LICENSE" || fail "the .tar.gz's LICENSE is not LICENSE"
cmp cmake/debian/changelog "$top/CHANGELOG.txt" ||
  fail "the .tar.gz's CHANGELOG.txt is not cmake/debian/changelog"
check_program "$top/bin/farwatcher"
check_man_page "$top/share/man/man1/farwatcher.1.gz"
echo "== the demo game of the .tar.gz, copied and run"
run_copied_demo "$top/bin/farwatcher" "$top/examples/demo"
echo "== packages are good: $(basename "$deb") $(basename "$tarball")"
