#!/bin/sh
# The benchmark suite in one run: every figure next to its floor or peer
# from the same run, written as Markdown to bench/REPORT.md.
#   bench/run.sh [BUILD_DIR] [REPORT]
# BUILD_DIR is an optimised build with the benchmarks (make bench builds
# build-bench); REPORT defaults to REPORT.md beside this script.  Figures
# that need valgrind or /usr/bin/time say so where those are missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-bench}" && pwd)
report=${2:-$here/REPORT.md}
command_line=${BENCH_COMMAND:-sh bench/run.sh ${1:-build-bench}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset ZORSIM_DIR LD_PRELOAD || true

for program in tools/zorbootstrap sim/zorsim/zorsim firmware/zorfwgen bench/vizovi/vizovi_request_bench \
    bench/vizovi/vizovi_request_count bench/zorbootstrap/crc32_bench bench/zorbootstrap/jedec_bench \
    bench/zorbootstrap/boards/kestrel_flash_bench; do
    if [ ! -x "$build/$program" ]; then
        echo "run.sh: no $build/$program; build first (make bench)" >&2
        exit 1
    fi
done

say() { echo "run.sh: $*" >&2; }

# csv_value FILE NAME COLUMN: a column of Google Benchmark's CSV output for
# the benchmark NAME (its median when repeated).
csv_value() {
    awk -F, -v name="$2" -v col="$3" '
        { n = $1; gsub(/"/, "", n); sub(/\/real_time/, "", n) }
        n == name "_median" { print $col; found = 1; exit }
        n == name { v = $col }
        END { if (!found && v != "") print v }' "$1"
}

# gbench EXE OUT: the benchmark's CSV, medians of five repetitions.
gbench() {
    "$1" --benchmark_format=csv --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        > "$2" 2> "$work/gbench.err" || { cat "$work/gbench.err" >&2; return 1; }
}

# calc EXPRESSION: awk arithmetic, printed with the given format.
calc() { awk "BEGIN { printf $1 }"; }

met() { if [ "$1" = 1 ]; then echo "met"; else echo "**not met**"; fi; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date -u '+%Y-%m-%d %H:%M UTC')

# 1. Request cost.
say "request cost"
gbench "$build/bench/vizovi/vizovi_request_bench" "$work/request.csv"
floor_real=$(csv_value "$work/request.csv" RegisterReadFloor 3)
floor_cpu=$(csv_value "$work/request.csv" RegisterReadFloor 4)
debug_real=$(csv_value "$work/request.csv" RegisterReadThroughDebugCall 3)
debug_cpu=$(csv_value "$work/request.csv" RegisterReadThroughDebugCall 4)
driver_real=$(csv_value "$work/request.csv" RegisterReadThroughLibrary 3)
driver_cpu=$(csv_value "$work/request.csv" RegisterReadThroughLibrary 4)
status_cpu=$(csv_value "$work/request.csv" BoardStatusThroughLibrary 4)
status_real=$(csv_value "$work/request.csv" BoardStatusThroughLibrary 3)
status_floor_cpu=$(csv_value "$work/request.csv" BoardStatusRequestsFloor 4)
status_floor_real=$(csv_value "$work/request.csv" BoardStatusRequestsFloor 3)
status_ratio=$(calc "\"%.2f\", $status_cpu / (4 * $floor_cpu)")
status_raw_ratio=$(calc "\"%.2f\", $status_cpu / $status_floor_cpu")
debug_ratio=$(calc "\"%.2f\", $debug_cpu / $floor_cpu")
driver_ratio=$(calc "\"%.2f\", $driver_cpu / $floor_cpu")

count_requests=100000
instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
        "$build/bench/vizovi/vizovi_request_count" "$1" "$2" > /dev/null 2>&1 || return 1
    sed -n 's/^summary: *//p' "$work/callgrind.out"
}
lib_ins="not measured (valgrind is not installed)"
if command -v valgrind > /dev/null 2>&1; then
    say "instruction counts (callgrind)"
    lib_ins="not measured (callgrind failed)"
fi
if command -v valgrind > /dev/null 2>&1 &&
    lib0=$(instructions library 0) && libn=$(instructions library $count_requests) &&
    floor0=$(instructions floor 0) && floorn=$(instructions floor $count_requests) &&
    [ -n "$lib0" ] && [ -n "$libn" ] && [ -n "$floor0" ] && [ -n "$floorn" ]; then
    lib_ins=$(calc "\"%.0f\", ($libn - $lib0) / $count_requests")
    floor_ins=$(calc "\"%.0f\", ($floorn - $floor0) / $count_requests")
    ins_ratio=$(calc "\"%.2f\", $lib_ins / $floor_ins")
else
    floor_ins=$lib_ins
    ins_ratio="-"
fi

# 2 and 7. Board update, peak memory.
say "board updates"
sh "$here/update_times.sh" "$build" 3 tsv > "$work/update.tsv"
update_field() { awk -F'\t' -v name="$1" -v col="$2" '$1 == name { print $col }' "$work/update.tsv"; }

# 6. Container.
say "container"
sh "$here/container_times.sh" "$build" 5 tsv > "$work/container.tsv"
container_field() { awk -F'\t' -v name="$1" -v col="$2" 'index($1, name) == 1 { print $col; exit }' "$work/container.tsv"; }
container_bytes=$(container_field container 2)

# 3. Cost growth of the FPGA programmer.
say "FPGA programmer on three image sizes"
full=$(wc -c < "$build/firmware/ic1_top_2_6_22_1.bit")
: > "$work/growth.tsv"
for part in 4 2 1; do
    # The generator takes sizes 2 more than a multiple of 4.
    size=$(( (full / part - 2) / 4 * 4 + 2 ))
    "$build/firmware/zorfwgen" bit --version 2.6.22.1 --size "$size" -o "$work/image_$part.bit" > /dev/null
done
for run in 1 2 3; do
    "$build/bench/zorbootstrap/boards/kestrel_flash_bench" --image "$work/image_4.bit" "$work/image_2.bit" \
        "$work/image_1.bit" >> "$work/growth.tsv"
done
# Per size the median of the three runs, then a least-squares line.
sort -n -k1,1 -k2,2 "$work/growth.tsv" | awk -F'\t' '
    { b[$1] = b[$1] " " $2; r[$1] = $3; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    END { for (i = 1; i <= n; ++i) { split(b[order[i]], t, " "); print order[i] "\t" t[2] "\t" r[order[i]] } }' \
    > "$work/growth_median.tsv"
awk -F'\t' '
    { x[NR] = $1; y[NR] = $2; sx += $1; sy += $2 }
    END {
        mx = sx / NR; my = sy / NR
        for (i = 1; i <= NR; ++i) { sxx += (x[i] - mx) ^ 2; sxy += (x[i] - mx) * (y[i] - my); syy += (y[i] - my) ^ 2 }
        slope = sxy / sxx; icpt = my - slope * mx
        for (i = 1; i <= NR; ++i) sse += (y[i] - icpt - slope * x[i]) ^ 2
        r2 = syy > 0 ? 1 - sse / syy : 1
        printf "%.3f\t%.1f\t%.5f\n", slope * 1e9, icpt * 1e3, r2
    }' "$work/growth_median.tsv" > "$work/fit.tsv"
slope=$(cut -f1 "$work/fit.tsv")
intercept=$(cut -f2 "$work/fit.tsv")
r2=$(cut -f3 "$work/fit.tsv")

# 4 and 5. Checksum and JEDEC conversion.
say "crc32"
gbench "$build/bench/zorbootstrap/crc32_bench" "$work/crc32.csv"
say "JEDEC conversion"
gbench "$build/bench/zorbootstrap/jedec_bench" "$work/jedec.csv"
bps() { calc "\"%.2f\", $(csv_value "$1" "$2" 6) / 1e9"; }
crc_bps=$(bps "$work/crc32.csv" BM_crc32)
crc_table_bps=$(bps "$work/crc32.csv" BM_crc32_table_path)
zlib_bps=$(bps "$work/crc32.csv" BM_zlib_crc32)
cksum_bps=$(bps "$work/crc32.csv" BM_cksum_program)
jed_bps=$(bps "$work/jedec.csv" BM_jed_to_bit)
loop_bps=$(bps "$work/jedec.csv" BM_read_loop)
jed_ratio=$(calc "\"%.2f\", $loop_bps / $jed_bps")

# 8. DMA round trip.
dma_ratio=""
if [ -x "$build/bench/vizovi/vizovi_dma_bench" ]; then
    say "DMA round trip"
    gbench "$build/bench/vizovi/vizovi_dma_bench" "$work/dma.csv"
    dma_bps=$(bps "$work/dma.csv" DmaRoundTrip8MiB)
    memcpy_bps=$(bps "$work/dma.csv" Memcpy8MiB)
    memcpy_rt_bps=$(bps "$work/dma.csv" MemcpyRoundTrip8MiB)
    dma_ratio=$(calc "\"%.2f\", $dma_bps / $memcpy_bps")
    dma_rt_ratio=$(calc "\"%.2f\", $dma_bps / $memcpy_rt_bps")
fi

# 9. Capture and the colour conversion.
say "capture"
capture_bench=$build/bench/vizovi/vizovi_capture_bench
if [ -x "$capture_bench" ]; then
    gbench "$capture_bench" "$work/capture.csv"
    mpix() { calc "\"%.0f\", $(csv_value "$work/capture.csv" "$1" 7) / 1e6"; }
    ms() { calc "\"%.2f\", $(csv_value "$work/capture.csv" "$1" 3) / 1e6 * ($2)"; }
    conv_mpix=$(mpix ColourConversion)
    yuv_mpix=$(mpix LibyuvArgbToUyvy)
    copy_mpix=$(mpix FrameCopy)
    conv_ms=$(ms ColourConversion 1)
    yuv_ms=$(ms LibyuvArgbToUyvy 1)
    copy_ms=$(ms FrameCopy 1)
    capture_ms=$(calc "\"%.2f\", $(csv_value "$work/capture.csv" Capture/YCbCr 3)")
    capture_rgb_ms=$(calc "\"%.2f\", $(csv_value "$work/capture.csv" Capture/RgbConverted 3)")
fi

# 10. Saving an option into a 1,000-line options file, and video-mode
# texts parsed.
optionfile_bench=$build/bench/vizovi/vizovi_optionfile_bench
parse_bench=$build/bench/vizovi/vizovi_videomode_parse_bench
if [ -x "$optionfile_bench" ]; then
    say "options file"
    gbench "$optionfile_bench" "$work/optionfile.csv"
    optms() { calc "\"%.2f\", $(csv_value "$work/optionfile.csv" "$1" 3) / 1e6"; }
    save_ms=$(optms OptionFileSave1000Lines)
    cp_ms=$(optms CpSameBytes)
    nosync_ms=$(optms WriteSameBytesNoSync)
    save_cpu_ms=$(calc "\"%.2f\", $(csv_value "$work/optionfile.csv" OptionFileSave1000Lines 4) / 1e6")
    save_ratio=$(calc "\"%.2f\", $save_ms / $cp_ms")
fi
if [ -x "$parse_bench" ]; then
    say "video-mode texts"
    gbench "$parse_bench" "$work/parse.csv"
    parses=$(calc "\"%.2f\", $(csv_value "$work/parse.csv" String2Videomode 7) / 1e6")
    parse_ns=$(calc "\"%.0f\", $(csv_value "$work/parse.csv" String2Videomode 4)")
fi

# Other benchmarks of the tree, for reference.
say "other benchmarks"
: > "$work/other.md"
for exe in "$build/bench/sim/zorsim_register_bench" "$build/bench/sim/belmar2/belmar2_register_bench"; do
    [ -x "$exe" ] || continue
    gbench "$exe" "$work/other.csv"
    awk -F, -v exe="$(basename "$exe")" '
        { n = $1; gsub(/"/, "", n); sub(/\/real_time/, "", n) }
        n ~ /_median$/ { sub(/_median$/, "", n); printf "| `%s` | %s | %.1f ns | %.1f ns |\n", exe, n, $3, $4 }' \
        "$work/other.csv" >> "$work/other.md"
done

load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# The report.
cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
cpu_mhz=$(sed -n 's/^cpu MHz[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
memory=$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
compiler=$(c++ --version 2> /dev/null | head -n 1)
floor_ns=$floor_real

{
    echo "# Benchmark figures"
    echo
    echo "Made by \`$command_line\` on $started."
    echo
    echo "Machine: $cpu_model, $(nproc) cores seen (\`nproc\`), ${cpu_mhz:-?} MHz, $memory;"
    echo "load average $load_before at the start and $load_after at the end"
    echo "(other work shared the machine where the load is above 0); Linux $(uname -r);"
    echo "$compiler, Release build in \`$(basename "$build")\`."
    echo
    echo "Wall-clock times on a shared machine vary by a factor of up to two from run"
    echo "to run; CPU times and instruction counts are steadier, and the request-cost"
    echo "target is judged on CPU time.  Every figure is from this one run."
    echo
    echo "## 1. Request cost"
    echo
    echo "One register read (request 18, operation 55) to a simulated board that"
    echo "answers at once, median of five repetitions.  The floor is the same work"
    echo "without the library: clear the 1072-byte record, lock and unlock one mutex,"
    echo "the same \`ioctl\` on the same descriptor.  Instructions per request are"
    echo "counted with callgrind: the count for $count_requests requests less the count for"
    echo "none, divided by $count_requests; both include the simulated driver."
    echo "The board status read sends four requests to the board's video side, whose"
    echo "answers cost the simulated driver more than a register read; its own floor"
    echo "is those four requests sent the floor's way."
    echo
    echo "| Path | Wall time | CPU time | CPU vs. floor | Instructions per request | Target | Result |"
    echo "|---|---|---|---|---|---|---|"
    echo "| floor: record, mutex, \`ioctl\` | $(calc "\"%.1f\", $floor_real") ns | $(calc "\"%.1f\", $floor_cpu") ns | 1 | $floor_ins | | |"
    echo "| \`ox_debug_call\` | $(calc "\"%.1f\", $debug_real") ns | $(calc "\"%.1f\", $debug_cpu") ns | $debug_ratio | $lib_ins ($ins_ratio of the floor) | ≤ 1.3 × floor | $(met "$(calc "\"%d\", ($debug_ratio <= 1.3)")") |"
    echo "| \`ox_driver_call\` with a record of the caller's | $(calc "\"%.1f\", $driver_real") ns | $(calc "\"%.1f\", $driver_cpu") ns | $driver_ratio | | (for reference) | |"
    echo "| \`ku_status\`: four requests (21, 26, 42, 17) | $(calc "\"%.1f\", $status_real") ns | $(calc "\"%.1f\", $status_cpu") ns | $status_ratio of 4 floors | | ≤ 1.3 × 4 floors | $(met "$(calc "\"%d\", ($status_ratio <= 1.3)")") |"
    echo "| the same four requests without the library | $(calc "\"%.1f\", $status_floor_real") ns | $(calc "\"%.1f\", $status_floor_cpu") ns | | | (for reference: \`ku_status\` is $status_raw_ratio ×) | |"
    echo
    echo "## 2. Board update"
    echo
    echo "\`zorbootstrap -a\` on one virtual Belmar2, whole process (\`zorsim run\`"
    echo "included), median of three runs with minimum and maximum; requests are those"
    echo "the board counted.  CPU is user plus system time; the rest of the wall time"
    echo "the process waited, mostly for the shared processor (see the load above)."
    echo
    echo "| Run | Driver requests | Wall time (min–max) | CPU time | Wall time per request | Floor of 1 (wall) | Per request vs. floor |"
    echo "|---|---|---|---|---|---|---|"
    for run in "first run" "forced rerun" "up to date"; do
        case $run in
        "first run") label="(a) full update, blank board to built-in images" ;;
        "forced rerun") label="(b) \`-f\` over a current board (FPGA flash read only)" ;;
        *) label="(c) every chip up to date (no flash access)" ;;
        esac
        requests=$(update_field "$run" 2)
        median=$(update_field "$run" 4)
        per=$(calc "\"%.0f\", $median * 1e6 / $requests")
        versus=$(calc "\"%.1f\", $per / $floor_ns")
        # A run of a few requests is all fixed cost: no per-request figure.
        if [ "$requests" -lt 1000 ]; then per="—"; versus="—"; else per="$per ns"; fi
        echo "| $label | $requests | $median ms ($(update_field "$run" 3)–$(update_field "$run" 5)) | $(update_field "$run" 7) ms | $per | $(calc "\"%.0f\", $floor_ns") ns | $versus |"
    done
    echo
    echo "A request to the virtual board does more than the minimal board of row 1:"
    echo "the flash and CPLD models behind the registers, the journal, and the"
    echo "programmers' own work between requests.  Run (c) is the process start, the"
    echo "session and the version reads only."
    echo
    echo "## 3. Cost growth of the FPGA programmer"
    echo
    echo "\`virtex7_program_interleaved\` writing images made by \`zorfwgen bit\` into the"
    echo "blank flashes of a fresh virtual Belmar2, one process per image from fork to"
    echo "exit, median of three runs per size."
    echo
    echo "| Image | Bytes | Process time | Driver requests |"
    echo "|---|---|---|---|"
    awk -F'\t' -v full="$full" '
        { name = ($1 < full / 3) ? "1/4" : ($1 < full * 3 / 4) ? "1/2" : "full"
          printf "| %s | %d | %.3f s | %d |\n", name, $1, $2, $3 }' "$work/growth_median.tsv"
    echo
    echo "Least-squares line: $slope ns per byte, $intercept ms fixed; R² = $r2."
    echo "Target: time grows linearly with size (R² ≥ 0.99): $(met "$(calc "\"%d\", ($r2 >= 0.99)")")."
    echo
    echo "## 4. Checksum"
    echo
    echo "Over the built-in FPGA image (28,734,918 bytes), median of five repetitions."
    echo "GNU \`cksum\` is the same polynomial, most significant bit first, and is timed"
    echo "as a whole process on the same file (in the page cache); zlib's \`crc32_z\` is"
    echo "the same polynomial, least significant bit first, on the same bytes."
    echo
    echo "| Checksum | Throughput | Target | Result |"
    echo "|---|---|---|---|"
    echo "| \`crc32\` of the container | $crc_bps GB/s | ≥ \`cksum\` | $(met "$(calc "\"%d\", ($crc_bps >= $cksum_bps)")") |"
    echo "| \`crc32\` table path alone (no carry-less multiplication) | $crc_table_bps GB/s | | |"
    echo "| zlib \`crc32_z\` | $zlib_bps GB/s | | |"
    echo "| GNU \`cksum\` | $cksum_bps GB/s | | |"
    echo
    echo "## 5. JEDEC conversion"
    echo
    echo "\`bs_jed_to_bit\` over the built-in main CPLD file next to a plain loop"
    echo "summing the same bytes, median of five repetitions."
    echo
    echo "| Work | Throughput | Target | Result |"
    echo "|---|---|---|---|"
    echo "| \`bs_jed_to_bit\` | $jed_bps GB/s | within 2 × the read loop | $(met "$(calc "\"%d\", ($jed_ratio <= 2)")") ($jed_ratio ×) |"
    echo "| plain read loop | $loop_bps GB/s | | |"
    echo
    echo "## 6. Container"
    echo
    echo "Dump (\`-w\`) and load (\`-r\` with \`-c 9\`: read and check, no board) of"
    echo "the container of every built-in image ($container_bytes bytes), whole"
    echo "process, median of five runs; peak memory is the largest resident set."
    echo
    echo "| Command | Wall time (min–max) | vs. \`cp\` | Peak memory |"
    echo "|---|---|---|---|"
    cp_median=$(container_field "cp" 3)
    for name in "zorbootstrap -w" "zorbootstrap -r" "cp"; do
        median=$(container_field "$name" 3)
        echo "| $(container_field "$name" 1) | $median ms ($(container_field "$name" 2)–$(container_field "$name" 4)) | $(calc "\"%.1f\", $median / ($cp_median > 0 ? $cp_median : 1)") | $(container_field "$name" 5) KiB |"
    done
    rss_r=$(container_field "zorbootstrap -r" 5)
    if [ "$rss_r" != "-" ]; then
        ratio=$(calc "\"%.2f\", $rss_r * 1024 / $container_bytes")
        echo
        echo "Peak memory of \`-r\`: $ratio × the container (the process, its libraries and"
        echo "its built-in images included).  Target: at most 2 × the container:"
        echo "$(met "$(calc "\"%d\", ($ratio <= 2)")")."
    else
        echo
        echo "Peak memory not measured: /usr/bin/time is not installed (Debian package time)."
    fi
    echo
    echo "## 7. Peak memory of a full update"
    echo
    rss_full=$(update_field "first run" 6)
    if [ "$rss_full" != "-" ]; then
        beyond=$(calc "\"%.1f\", ($rss_full * 1024 - $container_bytes) / 1048576")
        echo "| Run | Peak resident memory | Built-in images (their container) | Beyond the images | Target | Result |"
        echo "|---|---|---|---|---|---|"
        echo "| (a) full update | $(calc "\"%.1f\", $rss_full / 1024") MiB | $(calc "\"%.1f\", $container_bytes / 1048576") MiB | $beyond MiB | < 64 MiB | $(met "$(calc "\"%d\", ($beyond < 64)")") |"
        echo
        echo "The whole process under \`zorsim run\`; its resident set also holds the"
        echo "virtual board's flash and CPLD files, which the simulated driver maps into"
        echo "the updater's process."
    else
        echo "Not measured: /usr/bin/time is not installed (Debian package time)."
    fi
    if [ -n "$dma_ratio" ]; then
        echo
        echo "## 8. DMA round trip"
        echo
        echo "\`ku_memory_dma\` of 8 MiB to a virtual board's frame memory and back,"
        echo "synchronous, 8 MiB counted once per round trip; in the same run \`memcpy\`"
        echo "of 8 MiB, and \`memcpy\` of 8 MiB there and back (the two copies a round"
        echo "trip makes, through three buffers), counted the same way.  Median of five"
        echo "repetitions."
        echo
        echo "| Work | Throughput | Target | Result |"
        echo "|---|---|---|---|"
        echo "| DMA round trip | $dma_bps GB/s | ≥ 0.8 × \`memcpy\` of 8 MiB | $(met "$(calc "\"%d\", ($dma_ratio >= 0.8)")") ($dma_ratio ×) |"
        echo "| \`memcpy\` of 8 MiB | $memcpy_bps GB/s | | |"
        echo "| \`memcpy\` there and back | $memcpy_rt_bps GB/s | | |"
        echo
        echo "The round trip runs at $dma_rt_ratio × \`memcpy\` there and back.  It copies"
        echo "every byte twice where \`memcpy\` of 8 MiB copies it once, so against that"
        echo "row it cannot pass 0.5 × unless a copy beats \`memcpy\`."
    fi
    if [ -x "$capture_bench" ]; then
        echo
        echo "## 9. Capture and colour conversion"
        echo
        echo "One 1920 x 1080 frame, median of five repetitions, wall time.  The"
        echo "conversion is full-range RGB to BT.709 video range in place (the 4:2:2"
        echo "groups B G0 R G1 to Cb Y0 Cr Y1); libyuv's \`ARGBToUYVY\` packs a 32-bit"
        echo "RGB frame into the same 4:2:2 form.  A capture is \`ku_captureex\` from a"
        echo "virtual 1080p board in virtual time (no wait for the frame): the request,"
        echo "the board drawing the frame and copying it with its audio into the buffer,"
        echo "and, when the board delivers RGB, the conversion."
        echo
        echo "| Work | Time per frame | Pixels per second | Target | Result |"
        echo "|---|---|---|---|---|"
        echo "| colour conversion | $conv_ms ms | $conv_mpix M/s | ≥ libyuv's \`ARGBToUYVY\` | $(met "$(calc "\"%d\", ($conv_mpix >= $yuv_mpix)")") |"
        echo "| libyuv \`ARGBToUYVY\` | $yuv_ms ms | $yuv_mpix M/s | | |"
        echo "| \`memcpy\` of the frame | $copy_ms ms | $copy_mpix M/s | | |"
        echo "| synchronous capture, YCbCr delivered | $capture_ms ms | | $(calc "\"%.1f\", $capture_ms / $copy_ms") × the copy | |"
        echo "| synchronous capture, RGB delivered and converted | $capture_rgb_ms ms | | $(calc "\"%.1f\", $capture_rgb_ms / $copy_ms") × the copy | |"
    fi
    if [ -x "$optionfile_bench" ]; then
        echo
        echo "## 10. Options file"
        echo
        echo "\`ku_option_file_write\` of one option into a user options file of 1,000"
        echo "lines (ten card sections, about 9 KB) in a folder of the benchmark's own:"
        echo "read, rewrite into a temporary file, sync it and the folder, rename, under"
        echo "the file's lock.  Beside it \`cp\` of the same file, a process per copy as a"
        echo "user runs it, and the same bytes written in the benchmark's process without"
        echo "a sync.  Median of five repetitions, wall time."
        echo
        echo "| Work | Wall time | Target | Result |"
        echo "|---|---|---|---|"
        echo "| save of one option ($save_cpu_ms ms CPU) | $save_ms ms | within 2 × \`cp\` | $(met "$(calc "\"%d\", ($save_ratio <= 2)")") ($save_ratio ×) |"
        echo "| \`cp\` of the same bytes | $cp_ms ms | | |"
        echo "| the same bytes written without a sync | $nosync_ms ms | | |"
    fi
    if [ -x "$parse_bench" ]; then
        echo
        echo "## 11. Video-mode texts"
        echo
        echo "\`ku_support_string2videomode\` over six texts of the forms users write"
        echo "(\"PAL\" to \"SMPTE274/24P/RGBA/10B\"), for reference: $parses million"
        echo "texts per second ($parse_ns ns CPU each)."
    fi
    if [ -s "$work/other.md" ]; then
        echo
        echo "## Other benchmarks"
        echo
        echo "Medians of five repetitions, for reference."
        echo
        echo "| Executable | Benchmark | Wall time | CPU time |"
        echo "|---|---|---|---|"
        cat "$work/other.md"
    fi
} > "$report"
say "wrote $report"
