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

# Each layer prints its time with the machine's load when it began and when
# it ended (/proc/loadavg's averages over 1, 5 and 15 minutes: these machines
# are shared, and a layer takes longer on a busy one); the page and desktop
# layers also name their slowest files (scripts/slowest-files.mjs).
load() { cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown; }
echo "load: averages over 1, 5 and 15 minutes, on $(nproc) cores"
failed=()
step() {
  local name=$1; shift
  local start=$SECONDS load_start result=passed
  load_start=$(load)
  echo "==== $name (load $load_start)"
  "$@" || { result=FAILED; failed+=("$name"); }
  echo "==== $name: $result in $((SECONDS - start)) s (load $load_start at start, $(load) at end)"
}
# node --test as it reports by default (spec on a terminal, tap otherwise),
# with the slowest files of the run after the layer's own report.
slowest=$(mktemp)
trap 'rm -f "$slowest"' EXIT
reporter=tap
[[ -t 1 ]] && reporter=spec
node_test_timed() {
  local status=0
  node --test --test-reporter="$reporter" --test-reporter-destination=stdout \
    --test-reporter=./scripts/slowest-files.mjs --test-reporter-destination="$slowest" "$@" || status=$?
  echo "slowest files:"
  sed 's/^/  /' "$slowest"
  return "$status"
}
step "host logic (ctest)" ctest --test-dir build/test --output-on-failure -j "$(nproc)"
step "document logic (node)" node --test tests/unit/
step "page in Chromium" node_test_timed --test-concurrency=2 tests/page/
step "host under Xvfb" node_test_timed --test-concurrency=1 tests/desktop/
release_build() { scripts/build.sh release && node --test --test-concurrency=1 tests/release/; }
step "release build" release_build

if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all test layers passed"
