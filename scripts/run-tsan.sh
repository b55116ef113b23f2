#!/usr/bin/env bash
# Builds the thread tests with ThreadSanitizer and runs them: the font race test draws text on
# the message thread while the glyph warm-up draws on its own thread, and the processor's thread
# test runs audio, state, mode, program and meter calls at once. Any unsynchronised access fails.
#
#   scripts/run-tsan.sh [--build-only | --run-only]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROOT}/build-tsan"
JOBS="${JOBS:-4}"
MODE="${1:-all}"

if [ "${MODE}" != "--run-only" ]; then
  cmake -S "${ROOT}" -B "${BUILD}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLN27_SANITIZE=OFF -DLN27_TSAN=ON -DLN27_BUILD_BENCH=OFF
  ninja -C "${BUILD}" -j "${JOBS}" FontsRaceTests FontsTests ThreadsTests
fi
[ "${MODE}" = "--build-only" ] && exit 0

# The suppressions cover only JUCE's own glyph-cache LRU stamp (see the file).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=${ROOT}/scripts/tsan-glyphcache.supp ${TSAN_OPTIONS:-}"
run() { if command -v xvfb-run > /dev/null; then xvfb-run -a "$@"; else "$@"; fi; }

run "${BUILD}/tests/FontsRaceTests"
run "${BUILD}/tests/FontsTests"
run "${BUILD}/tests/ThreadsTests"
