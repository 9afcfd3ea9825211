#!/bin/sh
# Whole-process times of the container dump (-w) and load (-r) of the full
# built-in image set, next to a plain copy of the same file with cp.
#   bench/container_times.sh [BUILD_DIR] [RUNS] [tsv]
# `make bench` runs it through bench/run.sh with "tsv".  The build also
# copies it to BUILD_DIR/bench/container_times_bench, which times the build it
# sits in when run with no arguments (options starting with -- are ignored).
# The load runs with "-c 9" so that it reads and checks the container and
# then opens no board.  Times are wall-clock milliseconds over RUNS runs
# (default 10): minimum, median and maximum, and the largest resident set
# of the runs (from /usr/bin/time, where it is installed).  With "tsv" each
# line is tab-separated: name, minimum, median and maximum milliseconds,
# peak KiB (or -); a first line gives the container's size in bytes.
set -eu
case "${1:-}" in --*) set -- ;; esac
here=$(dirname "$0")
if [ -x "$here/../tools/zorbootstrap" ]; then default_build="$here/.."; else default_build=build-bench; fi
build=${1:-$default_build}
runs=${2:-10}
format=${3:-text}
updater=$build/tools/zorbootstrap
if [ ! -x "$updater" ]; then
    echo "no $updater; build first (make build BUILD=$build BUILD_TYPE=Release)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No simulated boards: the load must not find any.
unset ZORSIM_DIR LD_PRELOAD || true

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# time_runs NAME COMMAND...: runs the command RUNS times, prints one line.
time_runs() {
    name=$1
    shift
    : > "$work/times"
    : > "$work/rss"
    i=0
    while [ "$i" -lt "$runs" ]; do
        start=$(now_ms)
        # Status 4 ("No board found."): the load opens no board on purpose.
        if [ -x /usr/bin/time ]; then
            /usr/bin/time -f %M -a -o "$work/rss" "$@" > /dev/null || [ $? -eq 4 ]
        else
            "$@" > /dev/null || [ $? -eq 4 ]
        fi
        end=$(now_ms)
        echo $((end - start)) >> "$work/times"
        i=$((i + 1))
    done
    rss=$(sort -n "$work/rss" | tail -n 1)
    sort -n "$work/times" | awk -v name="$name" -v rss="${rss:--}" -v format="$format" '
        { t[NR] = $1 }
        END {
            if (format == "tsv")
                printf "%s\t%d\t%d\t%d\t%s\n", name, t[1], t[int((NR + 1) / 2)], t[NR], rss
            else
                printf "%-34s min %5d ms  median %5d ms  max %5d ms  peak %s KiB\n", name, t[1], t[int((NR + 1) / 2)], t[NR], rss
        }'
}

"$updater" -w "$work/builtin.bin" > /dev/null
bytes=$(wc -c < "$work/builtin.bin")
if [ "$format" = tsv ]; then
    printf 'container\t%s\n' "$bytes"
else
    echo "container of the built-in images: $bytes bytes, $runs runs each"
fi
time_runs "zorbootstrap -w (dump)" "$updater" -w "$work/out.bin"
time_runs "zorbootstrap -r -c 9 (load, check)" "$updater" -r "$work/builtin.bin" -c 9
time_runs "cp of the same file" cp "$work/builtin.bin" "$work/copy.bin"
