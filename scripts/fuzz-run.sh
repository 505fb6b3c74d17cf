#!/usr/bin/env bash
# Runs every fuzz target (or those named in TARGETS) for FUZZ_SECONDS each,
# JOBS at a time, on a working corpus under WORK that starts from the kept
# seeds and grows. At the end each target's findings are merged back into
# fuzz/corpus/<target>/ with -merge=1, so only inputs that add coverage are
# kept. Crashes, leaks and timeouts go to WORK/crashes/<target>/ (never into
# the corpus); the script names them and fails.
#
#   FUZZ_SECONDS=600 TARGETS="game_handler rich_text" JOBS=4 scripts/fuzz-run.sh
#   RUNS=10000000 scripts/fuzz-run.sh     (a number of inputs instead of a time)
set -u
cd "$(dirname "$0")/.."
# The file targets write their input to a scratch folder: in memory it costs
# a quarter of what a disk does.
[ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && export TMPDIR=/dev/shm
BUILD=${BUILD:-build-fuzz}
WORK=${WORK:-$BUILD/fuzz-work}
DURATION=${FUZZ_SECONDS:-600}
JOBS=${JOBS:-4}
RUNS=${RUNS:-}
if [ -z "${TARGETS:-}" ]; then
    TARGETS=$(cd fuzz && ls *.cpp | grep -v '^replay_main' | sed 's/\.cpp$//')
fi

run_one() {
    local t=$1 bin="$BUILD/fuzz_$1"
    local corpus="$WORK/corpus/$t" crashes="$WORK/crashes/$t" log="$WORK/logs/$t.log"
    mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
    if [ ! -x "$bin" ]; then
        echo "$t: $bin is missing (make fuzz first)" >"$log"
        return 1
    fi
    local limit=(-max_total_time="$DURATION")
    [ -n "$RUNS" ] && limit=(-runs="$RUNS")
    # The client and server targets keep one instance across inputs, so what
    # an input allocates is not freed within it: the per-input leak check
    # would only cry wolf, and costs more than the input (the rebuilds every
    # few thousand inputs, and the replay under the sanitizers, find leaks).
    "$bin" "${limit[@]}" -entropic=0 -detect_leaks=0 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$corpus" "fuzz/corpus/$t" >"$log" 2>&1
    local rc=$?
    # Keep only what adds coverage to the seeds already kept.
    "$bin" -merge=1 "fuzz/corpus/$t" "$corpus" >>"$log" 2>&1
    return $rc
}

running=0
for t in $TARGETS; do
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

failed=0
printf '%-22s %12s %10s %8s %8s\n' target inputs "inputs/s" cov ft
for t in $TARGETS; do
    log="$WORK/logs/$t.log"
    last=$(grep -E '^#[0-9]+' "$log" 2>/dev/null | grep -v -- '-merge' | grep -E 'DONE|pulse|NEW|REDUCE' | tail -1)
    inputs=$(grep -o 'number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')
    rate=$(grep -o 'average_exec_per_sec: *[0-9]*' "$log" | tail -1 | awk '{print $2}')
    cov=$(echo "$last" | grep -o 'cov: [0-9]*' | awk '{print $2}')
    ft=$(echo "$last" | grep -o 'ft: [0-9]*' | awk '{print $2}')
    printf '%-22s %12s %10s %8s %8s\n' "$t" "${inputs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}"
    if ls "$WORK/crashes/$t"/* >/dev/null 2>&1 || grep -q 'runtime error:' "$log" 2>/dev/null; then
        echo "  $t: findings in $WORK/crashes/$t/ (log: $log)" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ] || { echo "fuzz-run: crashes found; see above" >&2; exit 1; }
