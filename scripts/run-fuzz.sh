#!/usr/bin/env bash
# Builds the state-loader fuzzer with clang (address and undefined-behaviour sanitizers) and runs
# it for a bounded time, seeded with state blobs the processor writes itself.
#
#   scripts/run-fuzz.sh [seconds [libFuzzer flags...]]        default 60 seconds
#
# Environment:
#   LN27_FUZZ_STEP        all (default): build, then run; build: configure, build and write the
#                         seeds only; run: run what an earlier build step left
#   LN27_FUZZ_BUILD_DIR   build tree (default build-fuzz); corpus and findings stay inside it
#   LN27_FUZZ_JOBS        ninja -j for the build (default 4)
#   LN27_FUZZ_MALLOC_MB   largest single allocation an input may make, in MB (default 256)
#   LN27_FUZZ_RSS_MB      memory the whole fuzzer may use, in MB (default 2048)
# Exits non-zero when the build fails or the fuzzer finds a crash, an exception, a leak, an
# allocation over the limit or a hang; the input that caused it is left in <build>/fuzz-artifacts/.
set -euo pipefail

# All in one function, called with the exit on the last line, so bash has read the whole script
# before the long run starts and an edit of the file meanwhile does no harm.
main() {
    local root build seconds jobs step seeds corpus artifacts
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    build="${LN27_FUZZ_BUILD_DIR:-$root/build-fuzz}"
    seconds="${1:-60}"
    local extra=("${@:2}")
    jobs="${LN27_FUZZ_JOBS:-4}"
    step="${LN27_FUZZ_STEP:-all}"
    seeds="$build/fuzz-seeds"
    corpus="$build/fuzz-corpus"
    artifacts="$build/fuzz-artifacts"

    case "$step" in
        all|build|run) ;;
        *) echo "run-fuzz.sh: LN27_FUZZ_STEP must be all, build or run, not '$step'" >&2; return 2 ;;
    esac

    if [ "$step" != run ]; then
        cmake -S "$root" -B "$build" -G Ninja \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DLN27_FUZZ=ON -DLN27_SANITIZE=ON -DLN27_BUILD_BENCH=OFF
        ninja -C "$build" -j "$jobs" StateFuzz StateFuzzSeeds
        rm -rf "$seeds"
        "$build/tests/fuzz/StateFuzzSeeds" "$seeds"
    fi

    if [ "$step" = build ]; then
        return 0
    fi

    if [ ! -x "$build/tests/fuzz/StateFuzz" ] || [ ! -d "$seeds" ]; then
        echo "run-fuzz.sh: nothing built in $build; run the build step first" >&2
        return 1
    fi

    # New inputs go to the corpus, which a later run picks up again. The fuzzer takes this
    # process's place, so a signal to it reaches the fuzzer.
    mkdir -p "$corpus" "$artifacts"
    exec "$build/tests/fuzz/StateFuzz" \
        -max_total_time="$seconds" \
        -timeout=10 \
        -malloc_limit_mb="${LN27_FUZZ_MALLOC_MB:-256}" \
        -rss_limit_mb="${LN27_FUZZ_RSS_MB:-2048}" \
        -max_len=65536 \
        -dict="$root/tests/fuzz/state.dict" \
        -artifact_prefix="$artifacts/" \
        -print_final_stats=1 \
        "${extra[@]}" \
        "$corpus" "$seeds"
}

main "$@"; exit
