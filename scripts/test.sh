#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. unit and host tests with AddressSanitizer and UndefinedBehaviorSanitizer (ctest, under Xvfb)
#   2. the thread tests with ThreadSanitizer
#   3. the state-loader fuzzer for a bounded time
#   4. the standalone program under Xvfb
#   5. the VST3 in Ardour, a real third-party host
#   6. the release deliverables: the libraries they link, and their stripped form
#   7. our own code compiled warning-free (the build logs, GCC, clang and MinGW)
#   8. the Windows x64 deliverables, cross-built with MinGW-w64, checked and run under wine
# The five build trees compile side by side; the stages then run one after another and each
# one's failure fails the run.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

bash scripts/setup.sh --test || exit 1

cores=$(nproc)
side_jobs=$(( cores / 4 > 1 ? cores / 4 : 1 ))
main_jobs=$(( cores - 2 * side_jobs > 2 ? cores - 2 * side_jobs : 2 ))
logs="$root/build-logs"
mkdir -p "$logs"

# The product as shipped, for the standalone and Ardour stages.
( cmake -S . -B build-host -G Ninja -DCMAKE_BUILD_TYPE=Release -DLN27_BUILD_TESTS=OFF -DLN27_BUILD_BENCH=OFF \
  && cmake --build build-host -j "$side_jobs" --target LN27_VST3 LN27_Standalone ) > "$logs/release.log" 2>&1 &
release_pid=$!
( JOBS=$side_jobs bash scripts/run-tsan.sh --build-only ) > "$logs/tsan-build.log" 2>&1 &
tsan_pid=$!
( JOBS=$side_jobs bash scripts/windows-build.sh ) > "$logs/windows-build.log" 2>&1 &
windows_pid=$!

cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLN27_SANITIZE=ON || exit 1
cmake --build build-tests -j "$main_jobs" 2>&1 | tee "$logs/tests-build.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || exit 1
LN27_FUZZ_STEP=build LN27_FUZZ_JOBS=$main_jobs bash scripts/run-fuzz.sh > "$logs/fuzz-build.log" 2>&1
fuzz_built=$?

release_ok=0; wait "$release_pid" || release_ok=$?
tsan_built=0; wait "$tsan_pid" || tsan_built=$?
windows_built=0; wait "$windows_pid" || windows_built=$?

passed=0
failed=0
stage() {
  local name="$1"; shift
  echo "=== $name"
  if "$@"; then passed=$((passed + 1)); echo "=== $name: PASS"; else failed=$((failed + 1)); echo "=== $name: FAIL"; fi
}
built() { [ "$1" -eq 0 ] || { echo "build failed, see $2:"; tail -n 40 "$2"; return 1; }; }

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

stage "thread sanitizer" bash -c "$(declare -f built); built $tsan_built '$logs/tsan-build.log' && bash scripts/run-tsan.sh --run-only"
stage "state fuzzer" bash -c "$(declare -f built); built $fuzz_built '$logs/fuzz-build.log' && LN27_FUZZ_STEP=run bash scripts/run-fuzz.sh 60"
stage "standalone under Xvfb" bash -c "$(declare -f built); built $release_ok '$logs/release.log' && bash scripts/standalone-test.sh build-host"
stage "Ardour host" bash -c "$(declare -f built); built $release_ok '$logs/release.log' && bash scripts/ardour-host-test.sh build-host"
stage "release deliverables" bash -c "$(declare -f built); built $release_ok '$logs/release.log' \
  && bash scripts/check-deliverables.sh --self-test && bash scripts/check-deliverables.sh \
  build-host/LN27_artefacts/Release/VST3/VORNLN27.vst3 build-host/LN27_artefacts/Release/Standalone/VORNLN27"
stage "Windows deliverables under wine" bash -c "$(declare -f built); built $windows_built '$logs/windows-build.log' && timeout 900 bash scripts/windows-test.sh build-win"

# Compilers print each warning once, when they compile the file (ccache replays them), so a
# fresh tree's logs hold every warning in our sources and headers.
own_warnings() {
  local root_re
  root_re=$(printf '%s' "$root" | sed 's/[][\\.*^$+?(){}|]/\\&/g')
  cat "$logs/tests-build.log" "$logs/release.log" "$logs/tsan-build.log" "$logs/fuzz-build.log" \
      "$logs/windows-build.log" 2>/dev/null \
    | sed 's/\x1b\[[0-9;]*[mK]//g' \
    | grep -E "^((\.\./)+|$root_re/)?(support|processor|ui|editor|tests|bench)/[^ :]+:[0-9]+(:[0-9]+)?: warning:" \
    | sort -u > "$logs/own-warnings.txt"
  [ -s "$logs/own-warnings.txt" ] || return 0
  echo "warnings in our own code (each is also in $logs/own-warnings.txt):"
  cat "$logs/own-warnings.txt"
  return 1
}
stage "own code warning-free" own_warnings

# Editor and font tests need an X display; Xvfb gives them one without a screen.
stage "unit and host tests" xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build-tests --output-on-failure -j "$cores"

echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
