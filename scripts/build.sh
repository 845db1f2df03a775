#!/usr/bin/env bash
# Configures and builds into the folder given as $1 (default build), with extra CMake
# arguments after it. QLZ_BUILD_TARGETS, when set, names the targets to build (all of
# them otherwise); QLZ_DEPS the purpose whose packages scripts/deps.sh makes sure of
# (test by default, since a full build builds the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh "${QLZ_DEPS:-test}"
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DQLZ_WERROR=ON "$@" >/dev/null
targets=()
for t in ${QLZ_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
