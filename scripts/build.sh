#!/usr/bin/env bash
# Builds the web page and the desktop host of one kind:
#   scripts/build.sh release   dist/web (the web deployment) and build/release/orvane,
#                              what scripts/run.sh starts
#   scripts/build.sh test      dist/web-test and build/test/orvane with the test hooks,
#                              and the GoogleTest suite
# Each kind has its own web output and build folder, so running the
# application never disturbs a test build and the other way round. The host
# build builds the web page too, and only when its sources changed
# (CMakeLists.txt): one web build per host build, none when nothing changed.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
case "$kind" in
  release) opts=(-DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF) ;;
  test) opts=(-DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=ON) ;;
  *) echo "usage: scripts/build.sh [release|test] [cmake options]" >&2; exit 2 ;;
esac
cmake -S . -B "build/$kind" -G Ninja "${opts[@]}" "$@" >/dev/null
cmake --build "build/$kind"
