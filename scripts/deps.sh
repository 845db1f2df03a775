#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are installed: installs them when run as
# root, otherwise stops with the apt-get line to run.
set -euo pipefail
packages=(cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev googletest
  libcli11-dev nlohmann-json3-dev man-db dpkg-dev
  libbenchmark-dev tmux clang libclang-rt-14-dev zlib1g-dev
  libsqlite3-dev)  # libsqlite3-dev: the search benchmark's baseline only
packages+=(stress-ng)  # tests: the CPU load the end-to-end tests are measured under
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >&2
  apt-get install -y -q "${missing[@]}" >&2
else
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
