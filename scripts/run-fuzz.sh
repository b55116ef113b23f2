#!/usr/bin/env bash
# Builds the state-loader fuzzer with clang (address and undefined-behaviour sanitizers) and runs
# it for a bounded time, seeded with state blobs the processor writes itself.
#
#   scripts/run-fuzz.sh [seconds]        default 60
#
# Environment: LN27_FUZZ_BUILD_DIR (default build-fuzz), LN27_FUZZ_JOBS (ninja -j, default 4).
# Exits non-zero when the build fails or the fuzzer finds a crash; the input that caused it is
# left in <build>/fuzz-artifacts/.
set -euo pipefail

# All in one function, so bash has read the whole script before the long run starts.
main() {
    local root build seconds jobs seeds corpus artifacts
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    build="${LN27_FUZZ_BUILD_DIR:-$root/build-fuzz}"
    seconds="${1:-60}"
    jobs="${LN27_FUZZ_JOBS:-4}"

    cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DLN27_FUZZ=ON -DLN27_SANITIZE=ON -DLN27_BUILD_BENCH=OFF
    ninja -C "$build" -j "$jobs" StateFuzz StateFuzzSeeds

    seeds="$build/fuzz-seeds"
    corpus="$build/fuzz-corpus"
    artifacts="$build/fuzz-artifacts"
    mkdir -p "$corpus" "$artifacts"
    rm -rf "$seeds"
    "$build/tests/fuzz/StateFuzzSeeds" "$seeds"

    # New inputs go to the corpus, which a later run picks up again.
    "$build/tests/fuzz/StateFuzz" \
        -max_total_time="$seconds" \
        -timeout=10 \
        -rss_limit_mb=4096 \
        -max_len=65536 \
        -dict="$root/tests/fuzz/state.dict" \
        -artifact_prefix="$artifacts/" \
        -print_final_stats=1 \
        "$corpus" "$seeds"
}

main "$@"
