#!/usr/bin/env bash
# Runs fuzz targets for FUZZ_SECONDS each, FUZZ_JOBS at a time, then prints per target the
# executions, coverage (libFuzzer's cov: and ft:) and the outcome.
#   fuzz/run.sh BUILD_DIR TARGET...
# Each target starts from its committed corpus (fuzz/corpus/<target>) and a scratch corpus in
# the build folder that keeps what earlier runs found. Crashes go to fuzz/crashes/<target>/.
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
shift
seconds="${FUZZ_SECONDS:-600}"
jobs="${FUZZ_JOBS:-2}"
scratch="$build/fuzz-scratch"
logs="$build/fuzz-logs"
mkdir -p "$logs"

# Findings stop a target, except the few in JUCE's own code listed in tests/sanitizers.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitizers/ubsan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp"

run_target() {
    local target="$1"
    mkdir -p "$scratch/$target" "$root/fuzz/crashes/$target"
    local dict=()
    if [ -f "$root/fuzz/$target.dict" ]; then dict=(-dict="$root/fuzz/$target.dict"); fi
    # A single input that takes longer than the timeout counts as a hang.
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$root/fuzz/crashes/$target/" "${dict[@]}" \
        "$scratch/$target" "$root/fuzz/corpus/$target" >"$logs/$target.log" 2>&1
}

failed=()
running=0
declare -A pids
for target in "$@"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
    echo "fuzz: $target for ${seconds}s (log: $logs/$target.log)"
    run_target "$target" &
    pids[$target]=$!
    running=$((running + 1))
done

for target in "$@"; do
    if ! wait "${pids[$target]}"; then failed+=("$target"); fi
done

echo
printf '%-20s %12s %8s %8s %8s  %s\n' target executions cov ft corpus result
for target in "$@"; do
    log="$logs/$target.log"
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    last="$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1)"
    cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
    ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
    corp="$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")"
    result=clean
    if [[ " ${failed[*]} " == *" $target "* ]]; then result="FAILED (see $log, fuzz/crashes/$target/)"; fi
    printf '%-20s %12s %8s %8s %8s  %s\n' "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
done

if [ ${#failed[@]} -ne 0 ]; then
    echo
    for target in "${failed[@]}"; do
        echo "--- $target"
        grep -E 'ERROR|SUMMARY|quorvel-fuzz:|Test unit written|runtime error' "$logs/$target.log" | head -20
    done
    exit 1
fi
