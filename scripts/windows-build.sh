#!/usr/bin/env bash
# Builds both Windows x64 deliverables (VORNLN27.vst3 and the standalone VORNLN27.exe) on Linux
# with MinGW-w64, and the Windows test programs that scripts/windows-test.sh runs under wine:
#   scripts/windows-build.sh            build tree build-win, libraries in build-win-deps
# JOBS sets the parallel jobs (default: the number of cores). Packages: scripts/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$root/build-win"
deps="$root/build-win-deps/prefix"
jobs="${JOBS:-$(nproc)}"

# The test programs that run under wine besides the host test: everything that opens no window,
# and the font race test, which proves that nothing draws text beside the editor's paint there.
LN27_WINDOWS_UNIT_TESTS=(TopDownTests BottomUpTests BiquadTests ParametersTests ProgramsTests
                         StateTests LearnTests UndoTests ProcessorShellTests FontsRaceTests)

JOBS="$jobs" bash scripts/windows-deps.sh "$deps"

launcher=()
if command -v ccache > /dev/null; then
  export CCACHE_BASEDIR="$root"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DLN27_WIN_DEPS="$deps" \
  -DCMAKE_BUILD_TYPE=Release -DLN27_BUILD_TESTS=ON -DLN27_BUILD_BENCH=OFF "${launcher[@]}"
cmake --build "$build" -j "$jobs" --target LN27_VST3 LN27_Standalone LN27HostTests "${LN27_WINDOWS_UNIT_TESTS[@]}"

printf '%s\n' "${LN27_WINDOWS_UNIT_TESTS[@]}" > "$build/windows-unit-tests.txt"
echo "VST3:       $build/LN27_artefacts/Release/VST3/VORNLN27.vst3"
echo "Standalone: $build/LN27_artefacts/Release/Standalone/VORNLN27.exe"
