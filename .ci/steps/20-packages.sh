#!/usr/bin/env bash
# Packages: builds the .deb and the .tar.gz with CPack in build-package/ (a release build with
# debug information, as the default preset makes, without the tests), checks that both hold
# the binary and the man page, installs the .deb and runs the installed binary, and checks the
# man page for mistakes with groff.
#
# As root, on a machine where farwatcher is not installed yet, the .deb is installed with
# dpkg -i and removed again afterwards; otherwise it is unpacked into a temporary root.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

# dpkg-dev and file: the .deb's library dependencies; groff-base: the man page check.
ensure_packages cmake make g++ dpkg-dev file groff-base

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

contents=$(dpkg -c "$deb")
echo "$contents"
grep -Eq ' \./usr/bin/farwatcher$' <<<"$contents" || fail ".deb lacks usr/bin/farwatcher"
grep -Eq ' \./usr/share/man/man1/farwatcher\.1$' <<<"$contents" ||
  fail ".deb lacks usr/share/man/man1/farwatcher.1"

listing=$(tar -tzf "$tarball")
echo "== $tarball"
echo "$listing"
grep -Eq '^[^/]+/bin/farwatcher$' <<<"$listing" || fail ".tar.gz lacks bin/farwatcher"
grep -Eq '^[^/]+/share/man/man1/farwatcher\.1$' <<<"$listing" ||
  fail ".tar.gz lacks share/man/man1/farwatcher.1"

# groff reports its warnings on standard error but still exits 0.
check_man_page() {
  local warnings
  warnings=$(groff -man -Tutf8 -ww -z "$1" 2>&1) || fail "groff failed on $1"
  [[ -z "$warnings" ]] || fail "groff warns about $1: $warnings"
}

check_installed() {
  local root=$1 output
  output=$("$root/usr/bin/farwatcher" --version) || fail "the installed binary failed"
  [[ "$output" == "farwatcher $version" ]] ||
    fail "--version says '$output', the package is $version"
  "$root/usr/bin/farwatcher" --help >/dev/null || fail "--help failed"
  cmp doc/farwatcher.1 "$root/usr/share/man/man1/farwatcher.1" ||
    fail "the installed man page differs from doc/farwatcher.1"
  check_man_page "$root/usr/share/man/man1/farwatcher.1"
}

if [[ $EUID -eq 0 ]] && ! dpkg-query -W farwatcher >/dev/null 2>&1; then
  echo "== dpkg -i"
  dpkg -i "$deb"
  trap 'dpkg -r farwatcher >/dev/null' EXIT
  [[ "$(command -v farwatcher)" == /usr/bin/farwatcher ]] || fail "farwatcher is not on PATH"
  check_installed ""
else
  echo "== unpacking into a temporary root"
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  dpkg-deb -x "$deb" "$root"
  check_installed "$root"
fi
echo "== packages are good: $(basename "$deb") $(basename "$tarball")"
