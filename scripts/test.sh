#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test layer:
#   host    the host's pure logic (GoogleTest via CTest)      tests/host
#   unit    the document's logic under node (node --test)     tests/unit
#   page    the page in Debian's Chromium (Playwright)        tests/page
#   desktop the real host under Xvfb (WebKitWebDriver)        tests/desktop
#   release the release host builds, carries no test hook    tests/release
#           and opens no remote inspector
# Each kind of build keeps its own web output (dist/web-test for the test
# kind the layers above test, dist/web for the release), so building the
# release host changes nothing under the other layers.
# Under CI a layer that cannot run here fails instead of skipping.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test || exit 1
scripts/build.sh test || exit 1
export ORVANE_HOST_BINARY="$PWD/build/test/orvane"
export ORVANE_RELEASE_BINARY="$PWD/build/release/orvane"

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
release_build() { scripts/build.sh release && node --test --test-concurrency=1 tests/release/; }
step "release build" release_build

if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all test layers passed"
