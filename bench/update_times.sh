#!/bin/sh
# Whole-process time of the updater on a virtual board, next to the number
# of driver requests the board was sent (counted by the board, which
# `zorsim show` prints).
#   bench/update_times.sh [BUILD_DIR] [RUNS]
# The build copies it to BUILD_DIR/bench/update_times_bench, which
# `make bench` runs with no arguments (options starting with -- are
# ignored); it then times the build it sits in.
#
# Runs, each RUNS times (default 3) on a board made afresh:
#   first run     a blank board (blank flashes, CPLDs and EEPROM) brought to
#                 the built-in images: every flash block, both CPLD images and
#                 the EEPROM written; the SDI3G CPLD waits, as in the
#                 operator's first run
#   forced rerun  -f on a board that holds the images: the FPGA's flashes are
#                 only read and compared, the CPLDs and the EEPROM rewritten
# Times are wall-clock milliseconds of `zorsim run ... zorbootstrap -a`:
# minimum, median and maximum.
set -eu
case "${1:-}" in --*) set -- ;; esac
here=$(dirname "$0")
if [ -x "$here/../tools/zorbootstrap" ]; then default_build="$here/.."; else default_build=build-bench; fi
build=$(cd "${1:-$default_build}" && pwd)
runs=${2:-3}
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
    i=0
    while [ "$i" -lt "$runs" ]; do
        rm -rf "$work/boards"
        # shellcheck disable=SC2086
        "$zorsim" create "$work/boards" $create > /dev/null
        start=$(now_ms)
        # shellcheck disable=SC2086
        "$zorsim" run "$work/boards" -- "$updater" $options < /dev/null > /dev/null
        end=$(now_ms)
        echo $((end - start)) >> "$work/times"
        i=$((i + 1))
    done
    count=$(requests)
    sort -n "$work/times" | awk -v name="$name" -v count="$count" '
        { t[NR] = $1 }
        END {
            median = t[int((NR + 1) / 2)]
            printf "%-14s %10d requests  min %5d ms  median %5d ms  max %5d ms  %4.0f ns per request\n",
                name, count, t[1], median, t[NR], median * 1e6 / count
        }'
}

echo "zorbootstrap -a on one virtual Belmar2, $runs runs each"
bench "first run" "--blank" "-a"
bench "forced rerun" "--builtin" "-f -a"
