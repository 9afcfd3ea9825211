/*
 * Plays the CPLD's command port as a small state machine over CpldState. Raising bit 7 of CFGCR
 * empties the frame and CFGTXDR writes fill it; then the first CFGRXDR read has prepare_reply()
 * build an answer, or the clearing of bit 7 has execute() hand the frame to run(). Mode, row
 * address, busy period and error bits are volatile, while DONE, the feature bytes and the rows are
 * kept in storage. Storage changes at once; the busy period started beside it only holds off later
 * commands.
 */
#include "machxo2.h"

#include <cstring>

namespace zorsim::belmar2 {

namespace {

// Operand bytes that follow each command byte (all others take three).
unsigned operand_bytes(uint8_t cmd) { return cmd == xo2::disable || cmd == xo2::refresh ? 2 : 3; }

// The reads and NOOP: they change neither the chip nor its Fail bit.
bool changes_nothing(uint8_t cmd)
{
    switch (cmd) {
    case xo2::idcode_pub:
    case xo2::read_status:
    case xo2::usercode:
    case xo2::uidcode_pub:
    case xo2::read_feature:
    case xo2::check_busy:
    case xo2::read_incr_nv:
    case xo2::noop:
        return true;
    default:
        return false;
    }
}

// Configuration rows of the array by IDCODE (MachXO2-4000HC, -7000HC);
// another device is taken as the largest.
struct ArraySize {
    uint32_t idcode;
    uint32_t rows;
};
constexpr ArraySize array_sizes[] = {{0x012BC043, 5758}, {0x012BD043, xo2::config_rows}};

uint32_t rows_of(uint32_t idcode)
{
    for (const ArraySize &a : array_sizes)
        if (a.idcode == idcode)
            return a.rows;
    return xo2::config_rows;
}

// ISC_ENABLE_X's operand (transparent configuration mode) and the flag of
// LSC_READ_INCR_NV's operand that a read through this port needs.
constexpr uint32_t enable_operand = 0x080000;
constexpr uint32_t read_flag = 0x100000;

void put_be32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

} // namespace

bool MachXO2::busy() const { return faults().stuck_busy || ctx_.busy(state().busy); }

uint32_t MachXO2::peek_status() const
{
    const CpldState &s = state();
    // The stored word carries Fail and the error code; DONE, enabled and Busy are added afresh at
    // each call, so they follow the storage and the state.
    uint32_t status = s.status;
    if (ctx_.nv->cpld[index_].done != 0)
        status |= xo2::status_done;
    if (s.enabled != 0)
        status |= xo2::status_enabled;
    if (busy())
        status |= xo2::status_busy;
    return status;
}

uint32_t MachXO2::poll_status()
{
    // The peeked Busy bit is dropped so that poll_busy() alone decides it; a stuck chip never
    // reaches that call.
    uint32_t status = peek_status() & ~xo2::status_busy;
    if (faults().stuck_busy || ctx_.poll_busy(state().busy))
        status |= xo2::status_busy;
    return status;
}

uint32_t MachXO2::read(uint32_t reg, uint32_t offset)
{
    CpldState &s = state();
    switch (reg) {
    case cfg_cr:
        return s.cfgcr;
    case cfg_tx_dr:
        return 0;
    case cfg_rx_dr:
        if (s.frame_open == 0)
            return 0;
        // Once per frame: preparing again would restart the reply and, for a row read, move the
        // row address on a second time.
        if (s.reply_ready == 0)
            prepare_reply();
        return reply_byte();
    default:
        return ctx_.csr[offset / 4];
    }
}

void MachXO2::write(uint32_t reg, uint32_t offset, uint32_t value)
{
    CpldState &s = state();
    switch (reg) {
    case cfg_cr: {
        bool was_open = s.frame_open != 0;
        s.cfgcr = value & 0xFF;
        bool open = (value & 0x80) != 0;
        // Only a change of bit 7 acts: 0x80 written twice keeps the frame already begun, and 0x00
        // on a closed port runs nothing.
        if (open && !was_open) {
            s.frame_open = 1;
            s.frame_len = 0;
            s.frame_overflow = 0;
            s.reply_ready = 0;
        } else if (!open && was_open) {
            s.frame_open = 0;
            execute();
        }
        return;
    }
    case cfg_tx_dr:
        if (s.frame_open == 0)
            return;
        // A byte too many is dropped and remembered, so that execute() refuses the frame instead
        // of running a shortened one.
        if (s.frame_len < cpld_frame_max)
            s.frame[s.frame_len++] = static_cast<uint8_t>(value);
        else
            s.frame_overflow = 1;
        return;
    case cfg_rx_dr:
        return;
    default:
        ctx_.csr[offset / 4] = value;
        return;
    }
}

// The reply of a read command, once its command and three operand bytes
// have arrived.
void MachXO2::prepare_reply()
{
    CpldState &s = state();
    // Set before the length check, so a read that comes before four bytes have arrived fixes an
    // empty reply, and the frame then reads as zeros to its end.
    s.reply_ready = 1;
    s.reply_pos = 0;
    s.reply_len = 0;
    s.reply_rows = 0;
    if (s.frame_len < 4)
        return;
    uint8_t cmd = s.frame[0];
    uint32_t operand = (uint32_t{s.frame[1]} << 16) | (uint32_t{s.frame[2]} << 8) | s.frame[3];
    switch (cmd) {
    case xo2::idcode_pub:
        put_be32(s.reply, faults().idcode.value);
        s.reply_len = 4;
        break;
    case xo2::read_status:
        put_be32(s.reply, poll_status());
        s.reply_len = 4;
        break;
    case xo2::usercode:
        put_be32(s.reply, ctx_.nv->cpld[index_].usercode);
        s.reply_len = 4;
        break;
    case xo2::uidcode_pub:
        // A 64-bit id unique to the device: its IDCODE and its position.
        put_be32(s.reply, faults().idcode.value);
        put_be32(s.reply + 4, 0x5A000000u | index_);
        s.reply_len = 8;
        break;
    case xo2::read_feature:
        std::memcpy(s.reply, ctx_.nv->cpld[index_].feature, 8);
        s.reply_len = 8;
        break;
    case xo2::check_busy:
        s.reply[0] = (poll_status() & xo2::status_busy) != 0 ? 0x80 : 0x00;
        s.reply_len = 1;
        break;
    case xo2::read_incr_nv: {
        // Operand: page count in its low 14 bits.
        uint32_t pages = operand & 0x3FFF;
        if (pages == 0)
            pages = 1;
        s.reply_len = pages * xo2::row_bytes;
        // A refused row read gives zeros, keeps the row address and leaves Fail alone.
        if (s.enabled == 0 || busy() || (operand & read_flag) == 0) {
            std::memset(s.reply, 0, sizeof s.reply);
            break;
        }
        // Up to 16,383 rows can be asked for, so they are not copied to the reply buffer;
        // reply_byte() fetches each byte from the array when it is read.
        s.reply_rows = 1;
        s.reply_row = s.address;
        // Moves by the whole count, whatever the host then reads: from row 10 with a count of 3
        // the reply covers rows 10 to 12 and the next starts at 13.
        s.address += pages;
        // With 5,758 rows, reading two from row 5,757 sets Fail (5,759 > 5,758) and reading one
        // does not. The bit outlasts the frame, as execute() leaves the status alone for reads.
        if (s.reply_row + pages > rows_of(faults().idcode.value))
            s.status |= xo2::status_fail;
        break;
    }
    default:
        break;
    }
}

uint8_t MachXO2::reply_byte()
{
    CpldState &s = state();
    if (s.reply_pos >= s.reply_len)
        return 0;
    uint32_t pos = s.reply_pos++;
    if (s.reply_rows == 0)
        return pos < sizeof s.reply ? s.reply[pos] : 0;
    // Position 35 is byte 3 of the reply's third row (35 / 16 = 2, 35 % 16 = 3).
    uint32_t row = s.reply_row + pos / xo2::row_bytes;
    return row < xo2::config_rows ? rows()[row * xo2::row_bytes + pos % xo2::row_bytes] : 0;
}

void MachXO2::execute()
{
    CpldState &s = state();
    if (s.frame_len == 0)
        return;
    uint8_t cmd = s.frame[0];
    unsigned ops = operand_bytes(cmd);
    bool ok = false;
    if (s.frame_overflow == 0 && s.frame_len >= 1 + ops) {
        uint32_t operand = 0;
        for (unsigned i = 0; i < ops; i++)
            operand = (operand << 8) | s.frame[1 + i];
        // Two operand bytes are moved up to where three would put them: 12 34 becomes 0x123400.
        if (ops == 2)
            operand <<= 8;
        unsigned datasize = s.frame_len - 1 - ops;
        if (busy())
            return; // ignored while busy; the status stays as it is
        ok = run(cmd, operand, s.frame + 1 + ops, datasize);
    } else if (busy()) {
        return;
    }
    if (changes_nothing(cmd))
        return; // reads and NOOP leave Fail as it is
    // Fail and the error code tell of the last write command taken: a good one clears what an
    // earlier one left.
    s.status &= ~(xo2::status_fail | xo2::status_err_mask);
    if (!ok)
        s.status |= xo2::status_fail | xo2::status_err_illegal;
}

// Runs a write command; false sets Fail.
bool MachXO2::run(uint8_t cmd, uint32_t operand, const uint8_t *data, unsigned datasize)
{
    CpldState &s = state();
    NvCpld &nv = ctx_.nv->cpld[index_];
    const Settings &st = ctx_.settings;
    if (changes_nothing(cmd))
        return true;
    switch (cmd) {
    case xo2::enable_x:
        if (operand != enable_operand || datasize != 0)
            return false;
        s.enabled = 1;
        return true;
    case xo2::disable:
    case xo2::refresh:
        s.enabled = 0;
        return datasize == 0;
    default:
        break;
    }
    // From here on a command needs configuration mode and its exact data size: 16 bytes for a row
    // (a frame of 20), 8 for the feature bytes, none otherwise.
    if (s.enabled == 0 || datasize != (cmd == xo2::prog_incr_nv   ? xo2::row_bytes
                                       : cmd == xo2::prog_feature ? 8u
                                                                  : 0u))
        return false;
    switch (cmd) {
    case xo2::isc_erase: {
        uint8_t what = static_cast<uint8_t>(operand >> 16);
        ctx_.start_busy(s.busy, BusyKind::cpld_erase, st.cpld_erase_busy_reads);
        s.address = 0;
        // DONE goes before the fault is looked at: a failing erase keeps the old rows, yet
        // power-up no longer takes a version from them.
        if ((what & xo2::erase_config) != 0)
            nv.done = 0;
        if (faults().fail_erase)
            return false;
        if ((what & xo2::erase_config) != 0)
            std::memset(rows(), 0, cpld_file_size);
        if ((what & xo2::erase_feature) != 0)
            std::memset(nv.feature, 0, sizeof nv.feature);
        return true;
    }
    case xo2::init_address:
        s.address = 0;
        return true;
    case xo2::prog_incr_nv: {
        ctx_.start_busy(s.busy, BusyKind::cpld_row, st.cpld_program_busy_reads);
        uint32_t row = s.address;
        const uint32_t array_rows = rows_of(faults().idcode.value);
        // The address moves on even when the row then fails, so the next command takes the row
        // after it; past the last row it stays, and programming fails until the address is reset.
        if (row < array_rows)
            s.address = row + 1;
        if (row >= array_rows || (faults().fail_row.enabled() && row == faults().fail_row.value))
            return false;
        // No k equals this value, so unless dropped_bit() names a byte the row goes in whole.
        uint32_t drop_byte = UINT32_MAX;
        uint8_t drop_mask = 0;
        ctx_.dropped_bit(xo2::row_bytes, drop_byte, drop_mask);
        uint8_t *dst = rows() + row * xo2::row_bytes;
        // Programming ORs into the flash: 0x0F over 0xF0 leaves 0xFF, hence the erase beforehand.
        // In the dropped byte, mask 0x08 turns data 0x0C into 0x04.
        for (uint32_t k = 0; k < xo2::row_bytes; k++)
            dst[k] |= k == drop_byte ? static_cast<uint8_t>(data[k] & ~drop_mask) : data[k];
        return true;
    }
    case xo2::prog_feature:
        for (unsigned k = 0; k < 8; k++)
            nv.feature[k] |= data[k];
        return true;
    case xo2::program_done:
        ctx_.start_busy(s.busy, BusyKind::cpld_done, st.cpld_program_busy_reads);
        nv.done = 1;
        return true;
    default:
        return false;
    }
}

} // namespace zorsim::belmar2
