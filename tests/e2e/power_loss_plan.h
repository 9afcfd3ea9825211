// Where to cut the power during an update: the requests of one whole run,
// as the simulated driver journals them, divided into the phases of each
// chip, and cut points spread over every phase.
#ifndef ZOR_TESTS_E2E_POWER_LOSS_PLAN_H
#define ZOR_TESTS_E2E_POWER_LOSS_PLAN_H

#include <cstdint>
#include <string>
#include <vector>

#include "driver/stats.h"

namespace zor::e2e {

// The requests of a run, 1-based: entry i is the i-th request the board
// answered.  Built from snapshots of the node's journal, each of which
// holds only the most recent requests.
class RunJournal {
public:
    // Takes the requests of a snapshot that are not known yet.
    void add(const zorsim::NodeStats &snapshot);
    uint64_t size() const { return entries_.size() - 1; }
    // The first request no snapshot covered, 0 when every one is known.
    uint64_t first_gap() const;
    const zorsim::JournalEntry &at(uint64_t i) const { return entries_[i]; }

private:
    std::vector<zorsim::JournalEntry> entries_{1};
    std::vector<bool> known_{true};
};

// One cut: the power fails once `after` requests were answered, so request
// after + 1 never reaches the board.
struct CutPoint {
    uint64_t after;
    std::string chip;  // "cpld main", "fpga flash", "eeprom", "cpld sdi3g"
    std::string phase; // e.g. "erase", "program", "verify", "after DONE"
};

// Where each chip's phases begin and end in a run that writes the main
// CPLD, the FPGA's flashes, the EEPROM and the SDI3G CPLD, in that order.
struct RunPhases {
    struct Cpld {
        uint64_t erase = 0;      // the ISC_ERASE frame closes: the rows and DONE are gone
        uint64_t first_row = 0;  // the first LSC_PROG_INCR_NV frame closes
        uint64_t first_read = 0; // the verify's first LSC_READ_INCR_NV frame opens
        uint64_t done = 0;       // the ISC_PROGRAM_DONE frame closes: DONE is set
        uint64_t end = 0;        // the closing ISC_NOOP frame closes
    };
    Cpld main, sdi3g;
    uint64_t flash_setup = 0; // first access to a flash command register
    uint64_t first_erase = 0; // first 4SE
    uint64_t last_erase = 0;
    uint64_t last_program = 0; // last page program (4QPP to all chips)
    uint64_t flash_end = 0;    // last read of the data window
    uint64_t eeprom_first_write = 0, eeprom_last_write = 0;
    uint64_t eeprom_first_read = 0, eeprom_last_read = 0;

    // Empty when every phase was found in order, else what is missing.
    std::string problem() const;
};

RunPhases find_phases(const RunJournal &journal);

// At least 50 cut points over every phase of every chip.
std::vector<CutPoint> plan_cuts(const RunPhases &phases);

} // namespace zor::e2e

#endif
