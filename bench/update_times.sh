#!/bin/sh
# Whole-process time of the updater on a virtual board, next to the number
# of driver requests the board was sent (counted by the board, which
# `zorsim show` prints).
#   bench/update_times.sh [BUILD_DIR] [RUNS] [tsv]
# `make bench` runs it through bench/run.sh with "tsv".  The build also
# copies it to BUILD_DIR/bench/update_times_bench, which times the build it
# sits in when run with no arguments (options starting with -- are ignored).
#
# Runs, each RUNS times (default 3) on a board made afresh:
#   first run     a blank board (blank flashes, CPLDs and EEPROM) brought to
#                 the built-in images: every flash block, both CPLD images and
#                 the EEPROM written; the SDI3G CPLD waits, as in the
#                 operator's first run
#   forced rerun  -f on a board that holds the images: the FPGA's flashes are
#                 only read and compared, the CPLDs and the EEPROM rewritten
#   up to date    the same board without -f: every chip reports the built-in
#                 version, so no flash is touched
# Times are wall-clock milliseconds of `zorsim run ... zorbootstrap -a`:
# minimum, median and maximum; peak memory is the largest resident set of
# the runs (from /usr/bin/time, where it is installed).  With "tsv" each
# run type is one tab-separated line: name, requests, minimum, median and
# maximum milliseconds, peak KiB and median user+system milliseconds (or -).
set -eu
case "${1:-}" in --*) set -- ;; esac
here=$(dirname "$0")
if [ -x "$here/../tools/zorbootstrap" ]; then default_build="$here/.."; else default_build=build-bench; fi
build=$(cd "${1:-$default_build}" && pwd)
runs=${2:-3}
format=${3:-text}
zorsim=$build/sim/zorsim/zorsim
updater=$build/tools/zorbootstrap
for program in "$zorsim" "$updater"; do
    if [ ! -x "$program" ]; then
        echo "no $program; build first (make build BUILD=$build BUILD_TYPE=Release)" >&2
        exit 1
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset ZORSIM_DIR LD_PRELOAD || true

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# timed COMMAND...: runs the command; its peak resident KiB and its user
# and system seconds appended to $work/rss when /usr/bin/time can tell.
timed() {
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f '%M %U %S' -a -o "$work/rss" "$@"
    else
        "$@"
    fi
}

# requests: the driver requests the board in $work/boards was sent since
# its power-up.
requests() {
    "$zorsim" show "$work/boards" | sed -n 's/^  since power-up: \([0-9]*\) driver requests.*/\1/p'
}

# bench NAME CREATE_OPTIONS UPDATER_OPTIONS: one line of figures.
bench() {
    name=$1
    create=$2
    options=$3
    : > "$work/times"
    : > "$work/rss"
    i=0
    while [ "$i" -lt "$runs" ]; do
        rm -rf "$work/boards"
        # shellcheck disable=SC2086
        "$zorsim" create "$work/boards" $create > /dev/null
        start=$(now_ms)
        # Status 3: every chip written, complete after a cold reboot.
        # shellcheck disable=SC2086
        timed "$zorsim" run "$work/boards" -- "$updater" $options < /dev/null > /dev/null || [ $? -eq 3 ]
        end=$(now_ms)
        echo $((end - start)) >> "$work/times"
        i=$((i + 1))
    done
    count=$(requests)
    rss=$(sort -n "$work/rss" | tail -n 1 | cut -d' ' -f1)
    cpu=$(awk '{ printf "%d\n", ($2 + $3) * 1000 }' "$work/rss" | sort -n | awk '{ t[NR] = $1 } END { print NR ? t[int((NR + 1) / 2)] : "-" }')
    sort -n "$work/times" | awk -v name="$name" -v count="$count" -v rss="${rss:--}" -v cpu="${cpu:--}" -v format="$format" '
        { t[NR] = $1 }
        END {
            median = t[int((NR + 1) / 2)]
            if (format == "tsv")
                printf "%s\t%d\t%d\t%d\t%d\t%s\t%s\n", name, count, t[1], median, t[NR], rss, cpu
            else
                printf "%-14s %10d requests  min %5d ms  median %5d ms  max %5d ms  %4.0f ns per request  cpu %s ms  peak %s KiB\n",
                    name, count, t[1], median, t[NR], count ? median * 1e6 / count : 0, cpu, rss
        }'
}

[ "$format" = tsv ] || echo "zorbootstrap -a on one virtual Belmar2, $runs runs each"
bench "first run" "--blank" "-a"
bench "forced rerun" "--builtin" "-f -a"
bench "up to date" "--builtin" "-a"
