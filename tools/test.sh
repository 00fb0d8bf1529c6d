#!/usr/bin/env bash
# Sets up, builds and runs every test (offscreen, one 240 x 320 screen).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TUNEDECK_BUILD:-$top/build}
"$top/tools/setup.sh"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
