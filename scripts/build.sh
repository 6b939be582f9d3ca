#!/usr/bin/env bash
# Builds the web deployment (dist/web) and the desktop host (build/orvane).
#   scripts/build.sh [extra cmake -D options]
set -euo pipefail
cd "$(dirname "$0")/.."
node tools/build-web.mjs
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF "$@" >/dev/null
cmake --build build
