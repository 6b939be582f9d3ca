#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test layer:
#   host    the host's pure logic (GoogleTest via CTest)      tests/host
#   unit    the document's logic under node (node --test)     tests/unit
#   page    the page in Debian's Chromium (Playwright)        tests/page
#   desktop the real host under Xvfb (WebKitWebDriver)        tests/desktop
# Under CI a layer that cannot run here fails instead of skipping.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test || exit 1
scripts/build.sh test || exit 1
export ORVANE_HOST_BINARY="$PWD/build/test/orvane"

failed=()
step() {
  local name=$1; shift
  echo "==== $name"
  local start=$SECONDS
  if "$@"; then echo "==== $name: passed ($((SECONDS - start)) s)"; else echo "==== $name: FAILED ($((SECONDS - start)) s)"; failed+=("$name"); fi
}
step "host logic (ctest)" ctest --test-dir build/test --output-on-failure -j "$(nproc)"
step "document logic (node)" node --test tests/unit/
step "page in Chromium" node --test --test-concurrency=2 tests/page/
step "host under Xvfb" node --test --test-concurrency=1 tests/desktop/

if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all test layers passed"
