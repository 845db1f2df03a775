#!/usr/bin/env bash
# Makes sure the Debian packages one purpose needs are installed, each purpose adding to
# the one before it:
#   run   building and running the program and qlzcat (bash scripts/run)
#   test  the unit and end-to-end tests (bash scripts/test)
#   ci    benchmarks, fuzz targets and the Debian package check (.ci/run)
#   docs  the screen pictures of the README (scripts/pictures.sh)
# Run as root it names the packages it installs and installs them; otherwise it stops
# with the apt-get line to run.
# Usage: deps.sh [run|test|ci|docs]   (default: test)
set -euo pipefail
purpose=${1:-test}
run=(cmake g++ make pkg-config libncurses-dev libcli11-dev nlohmann-json3-dev zlib1g-dev libxxhash-dev)
# strace and python3 drive the fault and file checks, git the fresh-clone test, dpkg-dev
# and file the package build (dpkg-shlibdeps), stress-ng the load the end-to-end tests are
# tried under.
test=(libgtest-dev libgmock-dev googletest tmux man-db python3 strace git dpkg-dev file stress-ng)
# libsqlite3-dev: the search benchmark's baseline; sqlite3: the import benchmark's baseline;
# time: the memory figures.
ci=(libbenchmark-dev libsqlite3-dev sqlite3 time clang libclang-rt-14-dev lintian)
docs=(tmux python3 python3-pil fonts-dejavu-core)
case $purpose in
  run) packages=("${run[@]}") ;;
  test) packages=("${run[@]}" "${test[@]}") ;;
  ci) packages=("${run[@]}" "${test[@]}" "${ci[@]}") ;;
  docs) packages=("${run[@]}" "${docs[@]}") ;;
  *) echo "usage: deps.sh [run|test|ci|docs]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing the packages '$purpose' needs: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >&2
  apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
else
  echo "Missing packages for '$purpose'. Run:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
