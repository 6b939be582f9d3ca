#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test layer:
# host logic (GoogleTest via CTest), document logic (node --test),
# the page in Chromium (Playwright), and the real host under Xvfb.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test || exit 1
scripts/build.sh -DORVANE_TESTS=ON || exit 1

failed=()
step() {
  local name=$1; shift
  echo "==== $name"
  if "$@"; then echo "==== $name: passed"; else echo "==== $name: FAILED"; failed+=("$name"); fi
}
step "host logic (ctest)" ctest --test-dir build --output-on-failure -j "$(nproc)"
step "document logic (node)" node --test test/web/
step "page in Chromium" node --test --test-concurrency=2 test/e2e/
step "host under Xvfb" node --test --test-concurrency=1 test/smoke/

if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all test layers passed"
