#!/usr/bin/env bash
# A longer run of the state-loader fuzzer than the test command's: several workers side by side,
# sharing one corpus, each for the same time, at low priority.
#
#   scripts/fuzz-campaign.sh [minutes] [workers]      default 30 minutes, 6 workers
#
# Builds first (scripts/run-fuzz.sh, whose environment variables apply here too: build tree,
# ninja jobs, allocation and memory limits). LN27_FUZZ_NICE sets the workers' niceness (default 10).
# Each worker's log goes to <build>/fuzz-campaign/; findings to <build>/fuzz-artifacts/. Ends with
# the figures (workers, minutes, inputs executed) and exits non-zero when any worker failed.
set -euo pipefail

# Called with the exit on the last line: bash has read the whole script before the long run.
main() {
    local root build minutes workers niceness logs stamp started ended
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    build="${LN27_FUZZ_BUILD_DIR:-$root/build-fuzz}"
    minutes="${1:-30}"
    workers="${2:-6}"
    niceness="${LN27_FUZZ_NICE:-10}"
    logs="$build/fuzz-campaign"

    if ! [[ "$minutes" =~ ^[1-9][0-9]*$ && "$workers" =~ ^[1-9][0-9]*$ ]]; then
        echo "usage: scripts/fuzz-campaign.sh [minutes] [workers]" >&2
        return 2
    fi

    LN27_FUZZ_STEP=build LN27_FUZZ_BUILD_DIR="$build" bash "$root/scripts/run-fuzz.sh"

    rm -rf "$logs"
    mkdir -p "$logs" "$build/fuzz-artifacts"
    stamp="$logs/started"
    touch "$stamp"
    started=$(date +%s)

    # Every second worker tries inputs of any length from the start, where the others let the
    # length grow slowly from the corpus's (libFuzzer's default): large documents get their share.
    local pids=() i flags
    for ((i = 1; i <= workers; ++i)); do
        flags=()
        if ((i % 2 == 0)); then flags=(-len_control=0); fi
        LN27_FUZZ_STEP=run LN27_FUZZ_BUILD_DIR="$build" \
            nice -n "$niceness" bash "$root/scripts/run-fuzz.sh" $((minutes * 60)) "${flags[@]}" > "$logs/worker-$i.log" 2>&1 &
        pids+=($!)
    done
    # Ctrl+C ends the workers started here, and only those.
    trap 'kill "${pids[@]}" 2>/dev/null; exit 130' INT TERM
    echo "fuzz campaign: $workers workers for $minutes minutes, logs in $logs"

    local failed=0 rc
    for ((i = 1; i <= workers; ++i)); do
        rc=0
        wait "${pids[i - 1]}" || rc=$?
        if [ "$rc" -ne 0 ]; then
            echo "worker $i failed (exit $rc); see $logs/worker-$i.log:"
            grep -E "ERROR|==[0-9]+==|StateFuzz:|Test unit written|out-of-memory|timeout" "$logs/worker-$i.log" | head -n 12 || true
            failed=$((failed + 1))
        fi
    done
    trap - INT TERM
    ended=$(date +%s)

    local total=0 runs findings corpus
    for ((i = 1; i <= workers; ++i)); do
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/worker-$i.log" | tail -n 1)
        echo "worker $i: ${runs:-?} inputs"
        total=$((total + ${runs:-0}))
    done
    findings=$(find "$build/fuzz-artifacts" -type f -newer "$stamp" | wc -l)
    corpus=$(find "$build/fuzz-corpus" -type f | wc -l)
    echo "fuzz campaign: $workers workers, $(( (ended - started + 30) / 60 )) minutes, $total inputs executed," \
         "$corpus inputs in the corpus, $findings findings, $failed workers failed"
    [ "$failed" -eq 0 ] && [ "$findings" -eq 0 ]
}

main "$@"; exit
