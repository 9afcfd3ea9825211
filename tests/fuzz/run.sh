#!/bin/sh
# Runs every fuzz target of a build over its seeds.
#   tests/fuzz/run.sh BUILD SECONDS         each target for SECONDS
#   tests/fuzz/run.sh BUILD SECONDS RUNS    each target for RUNS inputs,
#                                           SECONDS at most (CI)
# New inputs go to BUILD/fuzz/corpus/<target>, so a later run starts where
# this one ended; the seeds in tests/fuzz/corpus stay as they are.  An input
# that fails is written to BUILD/fuzz/findings/ and the script fails.
set -eu
build=$1
seconds=$2
runs=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$build/fuzz
mkdir -p "$work/findings"

status=0
for seeds in "$here"/corpus/*/; do
    target=$(basename "$seeds")
    program=$build/tests/fuzz/${target}_fuzz
    if [ ! -x "$program" ]; then
        echo "fuzz: $program is missing (build the target fuzz_targets)" >&2
        exit 1
    fi
    mkdir -p "$work/corpus/$target"
    log=$work/$target.log
    # stdout closed: the code under test prints its diagnostics there.
    if "$program" -max_total_time="$seconds" ${runs:+-runs="$runs"} -timeout=10 -rss_limit_mb=2048 \
        -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/findings/$target-" \
        "$work/corpus/$target" "$seeds" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        status=1
    fi
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    # libFuzzer counts whole seconds: a run shorter than one reports 0 per second.
    case "${rate:-?}" in
    0) speed="all within a second" ;;
    *) speed="${rate:-?} per second" ;;
    esac
    echo "fuzz $target: $result, ${executed:-?} inputs, $speed"
    if [ "$result" = FAILED ]; then
        grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "$log" >&2 || tail -n 20 "$log" >&2
    fi
done
exit $status
