#!/usr/bin/env bash
# Configures and builds into the folder given as $1 (default build), with extra CMake
# arguments after it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DQLZ_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
