/*
 * Finds the phases of an update in its journalled requests and spreads power cuts over them.
 * RunJournal::add joins overlapping snapshots into one list, find_phases walks it once and notes
 * request numbers, and plan_cuts turns these into cut points. Requests count from 1, so a mark of
 * 0 means not found. The order of calls matters: first_gap() must be 0 and problem() empty before
 * plan_cuts, which subtracts from the unsigned marks without checking them.
 */
#include "power_loss_plan.h"

#include <algorithm>

namespace zor::e2e {

namespace {

constexpr uint32_t csr_write = 54, csr_read = 55, plx_write = 112;
constexpr uint32_t debug_request = 18;

constexpr uint32_t cpld_main = 0x150000, cpld_sdi3g = 0xCF000;
constexpr uint32_t cfgcr = 0x1C0, cfgtxdr = 0x1C4;
constexpr uint32_t isc_erase = 0x0E, prog_incr = 0x70, read_incr = 0x73, program_done = 0x5E, isc_noop = 0xFF;

constexpr uint32_t flash_registers = 0x160000, flash_registers_end = 0x169000;
constexpr uint32_t flash_window = 0x16C000, flash_window_end = 0x16D000;
constexpr uint32_t se4 = 0xDC;
constexpr uint32_t qpp4_all_chips = 0x168340;

constexpr uint32_t eeprom_control = 0x260;
// eeprom_command is a mask and the other two are values under it: 0x6012 & 0xE000 is 0x6000, a
// read.
constexpr uint32_t eeprom_command = 0xE000, eeprom_write = 0x4000, eeprom_read = 0x6000;

// The command frames of one CPLD port.
struct FrameTracker {
    uint32_t base;
    RunPhases::Cpld &phases;
    // open lasts from a non-zero cfgcr write to the zero one. command_next holds until the first
    // cfgtxdr write after the opening, which is the command; later ones in the frame are passed
    // over.
    bool open = false, command_next = false;
    uint32_t command = 0;

    void see(uint64_t i, const zorsim::JournalEntry &e)
    {
        if (e.op != csr_write || e.offset < base || e.offset > base + 0xFFF)
            return;
        if (e.offset == base + cfgcr) {
            if (e.value != 0) {
                open = command_next = true;
                return;
            }
            if (open)
                closed(i);
            open = false;
        } else if (e.offset == base + cfgtxdr && command_next) {
            command = e.value;
            command_next = false;
            // The read is marked at its command word, the other commands in closed(), when their
            // frame ends.
            if (command == read_incr && phases.first_read == 0)
                phases.first_read = i;
        }
    }

    void closed(uint64_t i)
    {
        // Erase and first row keep their first request, DONE its latest. A no-op frame counts as
        // the end only once DONE was seen, so earlier ones are passed over.
        if (command == isc_erase && phases.erase == 0)
            phases.erase = i;
        else if (command == prog_incr && phases.first_row == 0)
            phases.first_row = i;
        else if (command == program_done)
            phases.done = i;
        else if (command == isc_noop && phases.done != 0 && phases.end == 0)
            phases.end = i;
    }
};

// n points spread evenly over [first, last], both ends included when n > 1.
void spread(std::vector<CutPoint> &cuts, const char *chip, const char *phase, uint64_t first, uint64_t last,
            int n)
{
    // The marks are unsigned: without this, last - first would wrap to a huge range. A phase too
    // short for its offsets puts its points on first.
    if (last < first)
        last = first;
    for (int k = 0; k < n; ++k) {
        // Multiplying before dividing keeps the spacing: 100 to 200 with n = 4 gives 100, 133,
        // 166, 200. n == 1 takes the middle and avoids dividing by zero.
        const uint64_t at = n == 1 ? first + (last - first) / 2 : first + (last - first) * k / (n - 1);
        cuts.push_back({at, chip, phase});
    }
}

void plan_cpld(std::vector<CutPoint> &cuts, const char *chip, const RunPhases::Cpld &c)
{
    // Enabled and identified, nothing changed yet.
    spread(cuts, chip, "before erase", c.erase - 1, c.erase - 1, 1);
    // Erased, DONE cleared, no row written.
    spread(cuts, chip, "erase", c.erase, c.first_row - 1, 2);
    spread(cuts, chip, "program", c.first_row, c.first_read - 1, 4);
    // The last of these is the request before DONE: every row verified.
    spread(cuts, chip, "verify", c.first_read, c.done - 1, 3);
    // The first of these is the DONE frame itself.
    spread(cuts, chip, "after DONE", c.done, c.end, 3);
}

} // namespace

void RunJournal::add(const zorsim::NodeStats &snapshot)
{
    const uint64_t total = snapshot.requests;
    // Slot 0 is never a request, hence one entry more than there are requests. New slots stay
    // unknown until a snapshot fills them.
    if (total + 1 > entries_.size()) {
        entries_.resize(total + 1);
        known_.resize(total + 1, false);
    }
    // The snapshot's last entry is request number total: 5000 requests with 4096 kept start at
    // 905. Overlap with earlier snapshots lands on the same slots.
    const uint64_t first = total - snapshot.recent.size() + 1;
    for (size_t k = 0; k < snapshot.recent.size(); ++k) {
        entries_[first + k] = snapshot.recent[k];
        known_[first + k] = true;
    }
}

uint64_t RunJournal::first_gap() const
{
    // known_[0] is true from the start, so a result of 0 cannot be a real gap.
    auto gap = std::find(known_.begin(), known_.end(), false);
    return gap == known_.end() ? 0 : static_cast<uint64_t>(gap - known_.begin());
}

RunPhases find_phases(const RunJournal &journal)
{
    RunPhases p;
    FrameTracker main{cpld_main, p.main}, sdi3g{cpld_sdi3g, p.sdi3g};
    for (uint64_t i = 1; i <= journal.size(); ++i) {
        const zorsim::JournalEntry &e = journal.at(i);
        if (e.code != debug_request)
            continue;
        main.see(i, e);
        sdi3g.see(i, e);
        const bool flash_register = e.offset >= flash_registers && e.offset < flash_registers_end;
        if ((e.op == csr_write || e.op == csr_read) && flash_register && p.flash_setup == 0)
            p.flash_setup = i;
        // 0x10 * 0xDC is 0xDC0, compared with the low 12 bits of the offset, so 0x160DC0 and
        // 0x168DC0 both count.
        if (e.op == csr_write && flash_register && (e.offset & 0xFFF) == 0x10 * se4) {
            if (p.first_erase == 0)
                p.first_erase = i;
            p.last_erase = i;
        }
        if (e.op == csr_write && e.offset == qpp4_all_chips)
            p.last_program = i;
        if (e.op == csr_read && e.offset >= flash_window && e.offset < flash_window_end)
            p.flash_end = i;
        if (e.op == plx_write && e.offset == eeprom_control) {
            const uint32_t command = e.value & eeprom_command;
            if (command == eeprom_write) {
                if (p.eeprom_first_write == 0)
                    p.eeprom_first_write = i;
                p.eeprom_last_write = i;
            } else if (command == eeprom_read) {
                if (p.eeprom_first_read == 0)
                    p.eeprom_first_read = i;
                p.eeprom_last_read = i;
            }
        }
    }
    return p;
}

std::string RunPhases::problem() const
{
    struct Step {
        const char *name;
        uint64_t at;
    };
    const Step order[] = {
        {"main CPLD erase", main.erase},
        {"main CPLD first row", main.first_row},
        {"main CPLD verify", main.first_read},
        {"main CPLD DONE", main.done},
        {"main CPLD end", main.end},
        {"flash setup", flash_setup},
        {"first flash erase", first_erase},
        {"last flash erase", last_erase},
        {"last page program", last_program},
        {"last flash read", flash_end},
        {"first EEPROM write", eeprom_first_write},
        {"last EEPROM write", eeprom_last_write},
        {"first EEPROM read", eeprom_first_read},
        {"last EEPROM read", eeprom_last_read},
        {"SDI3G CPLD erase", sdi3g.erase},
        {"SDI3G CPLD first row", sdi3g.first_row},
        {"SDI3G CPLD verify", sdi3g.first_read},
        {"SDI3G CPLD DONE", sdi3g.done},
        {"SDI3G CPLD end", sdi3g.end},
    };
    uint64_t before = 0;
    for (const Step &s : order) {
        if (s.at == 0)
            return std::string(s.name) + " not found";
        // Equal marks fail too: a run with a single flash erase has its first and last on one
        // request and is reported here.
        if (s.at <= before)
            return std::string(s.name) + " out of order";
        before = s.at;
    }
    return "";
}

// With the counts below the plan has 53 cuts: 13 for each CPLD and 27 for flash and EEPROM.
std::vector<CutPoint> plan_cuts(const RunPhases &p)
{
    std::vector<CutPoint> cuts;
    plan_cpld(cuts, "cpld main", p.main);
    // Resetting the flashes and writing their bank and configuration
    // registers, then reading the block to compare it.
    spread(cuts, "fpga flash", "setup", p.flash_setup + 8, p.flash_setup + 60, 2);
    // With flash_setup at 1000 and first_erase at 3000, these cuts come after requests 1100 and
    // 2997.
    spread(cuts, "fpga flash", "compare", p.flash_setup + 100, p.first_erase - 3, 2);
    // Eight sector erases, one per chip, a few requests each.
    spread(cuts, "fpga flash", "erase", p.first_erase - 1, p.last_erase + 2, 6);
    spread(cuts, "fpga flash", "program", p.last_erase + 3, p.last_program, 6);
    spread(cuts, "fpga flash", "verify", p.last_program + 10, p.flash_end, 3);
    spread(cuts, "eeprom", "program", p.eeprom_first_write, p.eeprom_last_write, 5);
    spread(cuts, "eeprom", "verify", p.eeprom_first_read, p.eeprom_last_read, 3);
    plan_cpld(cuts, "cpld sdi3g", p.sdi3g);
    return cuts;
}

} // namespace zor::e2e
