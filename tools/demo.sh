#!/bin/sh
# The updater's main job from start to end, on a virtual board with older
# firmware: update, power cycle, update again, power cycle, check.
#   tools/demo.sh [BUILD_DIR]      (make demo builds first, then runs this)
# Everything happens in a temporary folder, which is removed at the end.
set -eu
build=$(cd "${1:-build}" && pwd)
for program in sim/zorsim/zorsim tools/zorbootstrap firmware/ic1_top_2_6_22_1.bit; do
    if [ ! -e "$build/$program" ]; then
        echo "demo: no $build/$program; build first (make build)" >&2
        exit 1
    fi
done
PATH="$build/sim/zorsim:$build/tools:$PATH"
export PATH
unset ZORSIM_DIR LD_PRELOAD || true

folder=$(mktemp -d "${TMPDIR:-/tmp}/zorbootstrap-demo.XXXXXX")
trap 'rm -rf "$folder"' EXIT
trap 'exit 130' INT TERM
cd "$folder"
ln -s "$build/firmware" firmware

say() {
    printf '\n== %s\n' "$*"
}
# Shows a command, then runs it.
run() {
    printf '$ %s\n' "$*"
    "$@"
}
# The same with the operator's answers on standard input: the printf
# format of the answers, what they are in words, the command.
answer() {
    answers=$1
    words=$2
    shift 2
    printf '$ %s    (the demo answers %s)\n' "$*" "$words"
    printf "$answers" | "$@"
}

say "A virtual Belmar2 board with older firmware: FPGA 2.5.0.6, main CPLD 287," \
    "SDI3G module CPLD 128, PCIe switch EEPROM 1.4.2.1."
run zorsim create boards --fpga 2.5.0.6 --cpld 287 --sdi3g 128 --plx 1.4.2.1

say "First run.  zorbootstrap shows the board and asks; 'y' updates it.  FPGA" \
    "firmware 2.5.0.6 cannot reach the SDI3G module, so that CPLD has to wait."
# Status 3: the upgrade is incomplete until a cold reboot and a second run.
answer 'y\n\n' "'y', and Enter at the end" zorsim run boards -- zorbootstrap || [ $? -eq 3 ]

say "The chips hold the new images now (all but the SDI3G CPLD); the board" \
    "still runs what it loaded at power-up."
run zorsim show boards --compare firmware/ic1_top_2_6_22_1.bit --compare firmware/sdi3g_129.jed

say "The operator cold-reboots the machine, as the updater asked."
run zorsim power-cycle boards

say "Second run: the new FPGA firmware reaches the SDI3G module."
answer 'y\n' "'y'" zorsim run boards -- zorbootstrap

say "Power down and up again, as the updater asked."
run zorsim power-cycle boards

say "Third run, to check: everything is up to date, and not one register is written."
answer 'y\n' "'y'" zorsim run boards -- zorbootstrap
run zorsim show boards

say "Done.  The same on real boards: run zorbootstrap as a user who may open" \
    "/dev/belmar*, and follow what it says.  README.md tells more."
