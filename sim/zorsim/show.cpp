// zorsim show: what each board reports, what its chips hold, and whether
// they hold given images.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "belmar2/belmar2_board.h"
#include "belmar2/inspect.h"
#include "belmar2/preload.h"
#include "boards/version_fields.h"
#include "images.h"
#include "tool.h"

namespace zorsim::tool {

using belmar2::Belmar2Board;

// Prints a text report for the selected boards of a directory and compares their chips with image
// files. show reads the files first, then finds the boards, opens them one at a time and passes
// each opened board through the print helpers, which write straight to standard output. A
// comparison picks its target chip from the content or name of the file, so the user doesn't say
// which chip is meant. A board that can't be opened makes the final status a failure but doesn't
// stop the others from being shown.
void print_reports(Belmar2Board &board)
{
    std::string line = "  reports:";
    for (size_t m = 0; m < belmar2::module_names.size(); m++) {
        line += "  " + std::string(belmar2::module_names[m]) + " " + version_text(board.module_version(m));
        if (m == 4)
            line += "\n          ";
    }
    std::printf("%s\n", line.c_str());
}

namespace {

// One file given with --compare, read once and used for each board shown. Non-empty rows mark it
// as a CPLD image; otherwise print_compare decides by the first byte of bytes.
struct Compare {
    std::string path;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> rows; // when it is a JEDEC file or rows
};

void print_chips(Belmar2Board &board)
{
    belmar2::FpgaContents f = belmar2::inspect_fpga(board);
    // The version and sync offset are printed only for a loadable configuration; otherwise one
    // line says that there is none.
    if (f.loadable)
        std::printf("  fpga flash:  configuration %s (sync word at image byte %llu)\n",
                    version_text(f.version).c_str(), static_cast<unsigned long long>(f.sync_offset));
    else
        std::printf("  fpga flash:  nothing the FPGA can load\n");
    for (unsigned c = 0; c < belmar2::cpld_count; c++) {
        belmar2::CpldContents k = belmar2::inspect_cpld(board, c);
        std::string name(belmar2::cpld_names[c]);
        std::printf("  cpld %-6s  ", name.c_str());
        // A row count of zero is reported as erased, without a version. The DONE state and the
        // fitted note follow in either case, so an erased CPLD still shows them.
        if (k.rows_used == 0)
            std::printf("erased");
        else
            std::printf("%u rows, version %s", k.rows_used, version_text(k.version).c_str());
        std::printf("%s%s\n", k.done ? ", DONE" : ", DONE not set",
                    board.module_fitted(c) ? "" : " (module not fitted)");
    }
    belmar2::EepromContents e = belmar2::inspect_eeprom(board);
    // The signature is tested first: without it the count, entries and version are not printed at
    // all.
    if (!e.signature)
        std::printf("  eeprom:      no signature, the switch loads nothing\n");
    else if (e.has_version)
        std::printf("  eeprom:      %u bytes, %u entries, version %s\n", e.count, e.entries,
                    version_text(e.version).c_str());
    else
        std::printf("  eeprom:      %u bytes, %u entries, no version entry\n", e.count, e.entries);
}

// How long the last run would have taken on hardware: the board time it used.
void print_last_run(Belmar2Board &board)
{
    const belmar2::VolatileState &vs = *board.context().vs;
    // No line appears unless the clock has moved past the start of the run, so the difference
    // printed below is above zero.
    if (vs.clock_ns <= vs.run_start_ns)
        return;
    const belmar2::Settings &s = board.settings();
    // Nanoseconds become seconds: 2500000 ns prints as 0.002500 s. Real time is tested first, so
    // the timing setting is named only when real time is off.
    std::printf("  last run:  %.6f s of board time (%s)\n",
                static_cast<double>(vs.clock_ns - vs.run_start_ns) / 1e9,
                s.realtime                             ? "real time"
                : s.timing == belmar2::Timing::slowest ? "slowest timing"
                                                       : "typical timing");
}

void print_compare(Belmar2Board &board, const Compare &c)
{
    std::string result;
    // The order of the tests decides the chip: rows go to the CPLDs, then a file starting with the
    // EEPROM signature to the EEPROM, and the rest to the FPGA flash. The emptiness test in the
    // second case keeps an empty file from being indexed; such a file ends up in the FPGA
    // comparison.
    if (!c.rows.empty()) {
        // The same rows are checked against each CPLD, and the answers are joined by commas into
        // one line.
        for (unsigned k = 0; k < belmar2::cpld_count; k++) {
            bool holds = belmar2::cpld_holds(board, k, c.rows);
            result += std::string(result.empty() ? "" : ", ") + "cpld " +
                      std::string(belmar2::cpld_names[k]) + (holds ? " holds it" : " differs");
        }
    } else if (!c.bytes.empty() && c.bytes[0] == belmar2::plx::eeprom_signature) {
        result = belmar2::eeprom_holds(board, c.bytes) ? "the eeprom holds it" : "the eeprom differs";
    } else {
        result = belmar2::fpga_holds(board, c.bytes) ? "the fpga flash holds it" : "the fpga flash differs";
    }
    std::printf("  %s: %s\n", c.path.c_str(), result.c_str());
}

} // namespace

int show(const std::string &dir, const std::vector<std::string> &wanted,
         const std::vector<std::string> &files)
{
    std::vector<Compare> compares;
    // The files are loaded before a board is opened, so an unreadable one ends the command before
    // a partial report is printed.
    for (const std::string &file : files) {
        Compare c{file, {}, {}};
        std::string error;
        if (!read_file(c.path, c.bytes, &error))
            return fail(error);
        // JEDEC content is recognised whatever the file is called. Raw rows are taken as such only
        // by the .rows ending, and then the file's bytes are used unchanged.
        if (!belmar2::jedec_rows(c.bytes, c.rows) && c.path.ends_with(".rows"))
            c.rows = c.bytes;
        compares.push_back(std::move(c));
    }
    std::string error;
    std::vector<BoardDir> boards = find_boards(dir, &error);
    if (boards.empty())
        return fail(error);
    int status = ok;
    for (const BoardDir &b : boards) {
        // An empty list of wanted boards selects all of them; otherwise one matching index or name
        // is enough.
        if (!wanted.empty() && std::none_of(wanted.begin(), wanted.end(),
                                            [&](const std::string &w) { return names_board(b, w); }))
            continue;
        std::unique_ptr<Belmar2Board> board = Belmar2Board::open(b.path, &error, Belmar2Board::Mode::inspect);
        if (board == nullptr) {
            // The failure is kept in status and returned after the loop, even when later boards
            // open without trouble.
            status = fail(error);
            continue;
        }
        std::printf("/dev/belmar%d  serial %s  %s\n", b.number, b.serial.c_str(), b.path.c_str());
        // Only the module versions and request counters depend on power; the last run, chips,
        // comparisons and settings are printed for an unpowered board too.
        if (board->powered()) {
            print_reports(*board);
            const belmar2::VolatileState &vs = *board->context().vs;
            std::printf("  since power-up: %llu driver requests, %llu register writes\n",
                        static_cast<unsigned long long>(vs.requests),
                        static_cast<unsigned long long>(vs.register_writes));
        } else
            std::printf("  reports:  none, the board has no power (it powers up at its next use)\n");
        print_last_run(*board);
        print_chips(*board);
        for (const Compare &c : compares)
            print_compare(*board, c);
        std::string settings = belmar2::format_settings(board->settings());
        if (!settings.empty()) {
            std::printf("  settings:");
            size_t pos = 0;
            // Puts the settings on one line: "a=1\nb=2\n" prints as " a=1 b=2". The step past the
            // newline relies on each setting, the last included, ending in one.
            while (pos < settings.size()) {
                size_t end = settings.find('\n', pos);
                std::printf(" %s", settings.substr(pos, end - pos).c_str());
                pos = end + 1;
            }
            std::printf("\n");
        }
    }
    return status;
}

} // namespace zorsim::tool
