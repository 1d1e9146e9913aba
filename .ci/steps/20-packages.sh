#!/usr/bin/env bash
# Packages: builds the .deb and the .tar.gz with CPack in build-package/ (a release build with
# debug information, as the default preset makes, without the tests), runs lintian on the .deb
# (any error or warning fails), checks what both hold, installs the .deb, and runs the installed
# program and the one unpacked from the .tar.gz on the demo game against its golden files. The
# man page is checked for mistakes with groff and read with man from where it was installed, with
# each of its sections.
#
# As root, on a machine where farwatcher is not installed yet, the .deb is installed with
# dpkg -i and removed again afterwards; otherwise it is unpacked into a temporary root.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

# dpkg-dev and file: the .deb's library dependencies; groff-base and man-db: the man page
# checks; lintian: Debian's checks of the .deb.
ensure_packages cmake make g++ dpkg-dev file groff-base man-db lintian

fail() {
  echo "packages: $*" >&2
  exit 1
}

dir=build-package
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFARWATCHER_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)"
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

contents=$(dpkg -c "$deb")
echo "$contents"
for path in usr/bin/farwatcher usr/share/man/man1/farwatcher.1.gz \
  usr/share/bash-completion/completions/farwatcher \
  usr/share/doc/farwatcher/copyright usr/share/doc/farwatcher/changelog.gz; do
  has "$contents" " \./${path//./\\.}\$" ".deb lacks $path"
done

listing=$(tar -tzf "$tarball")
echo "== $tarball"
echo "$listing"
for path in bin/farwatcher share/man/man1/farwatcher.1.gz \
  share/bash-completion/completions/farwatcher README.md LICENSE; do
  has "$listing" "^[^/]+/${path//./\\.}\$" ".tar.gz lacks $path"
done

scratch=$(mktemp -d)
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT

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

# run_demo PROGRAM: a whole run of PROGRAM on the demo game, in a fresh directory, against the
# golden files.
run_demo() {
  local game
  game=$(mktemp -d "$scratch/demo.XXXX")
  "$dir/farwatcher-demo-game" "$game"
  (cd "$game" && printf '7\n25\n' | "$1" >screen.out) || fail "$1 failed on the demo game"
  [[ -f "$game/sight025.txt" ]] || fail "$1 wrote no sight025.txt"
  for file in screen.out sight025.txt sight025.db; do
    cmp "tests/golden/demo/$file" "$game/$file" || fail "$1 gives another $file"
  done
}

check_program() {
  local output
  output=$("$1" --version) || fail "$1 --version failed"
  [[ "$(head -n 1 <<<"$output")" == "farwatcher $version" ]] ||
    fail "$1 --version says '$output', the package is $version"
  "$1" --help >/dev/null || fail "$1 --help failed"
  run_demo "$1"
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
else
  echo "== unpacked into a temporary root"
  root=$unpacked
  man_root=$unpacked
fi
check_program "$root/usr/bin/farwatcher"
check_man_page "$man_root/usr/share/man/man1/farwatcher.1.gz"
[[ "$(zcat "$unpacked/usr/share/doc/farwatcher/changelog.gz" | head -n 1)" == "farwatcher ($version) "* ]] ||
  fail "the changelog's latest entry is not version $version"

# The copyright file's second paragraph is the licence's permission text, in Debian's indented
# form, and its copyright line is LICENSE's.
copyright="$unpacked/usr/share/doc/farwatcher/copyright"
awk '/^License: Expat$/ { paragraph++; next }
     paragraph == 2 { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }' "$copyright" |
  cmp <(sed -n '/^Permission is hereby granted/,$p' LICENSE) - ||
  fail "the copyright file's licence text is not LICENSE's"
[[ "$(sed -n 's/^Copyright (c) //p' LICENSE)" == "$(sed -n 's/^Copyright: //p' "$copyright")" ]] ||
  fail "the copyright file's copyright line is not LICENSE's"

# As the README says: the folder to unpack into need not exist yet.
echo "== .tar.gz unpacked into a new folder"
opt="$scratch/home/opt"
mkdir -p "$opt" && tar -xzf "$tarball" -C "$opt"
top="$opt/$(basename "$tarball" .tar.gz)"
cmp README.md "$top/README.md" || fail "the .tar.gz's README.md is not README.md"
cmp LICENSE "$top/LICENSE" || fail "the .tar.gz's LICENSE is not LICENSE"
check_program "$top/bin/farwatcher"
check_man_page "$top/share/man/man1/farwatcher.1.gz"
echo "== packages are good: $(basename "$deb") $(basename "$tarball")"
