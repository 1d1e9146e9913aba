# Shared by .ci/run and the step scripts in .ci/steps/.

# ensure_packages PACKAGE...: installs the Debian packages that are not installed yet
# (apt-get update first, once per run).
ensure_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  echo "installing: ${missing[*]}"
  if [[ -z "${FARWATCHER_APT_UPDATED:-}" ]]; then
    apt-get update
    export FARWATCHER_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}
