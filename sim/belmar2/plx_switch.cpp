/*
 * Serves the switch's registers from a plain array, apart from the class code and the EEPROM
 * controller. A control write records a read or write command as pending and starts its busy
 * period; the work is done lazily, by complete(), at the first later access to the control or
 * buffer register that finds the period over. Code that touches those registers must therefore
 * settle the pending command first.
 */
#include "plx_switch.h"

namespace zorsim::belmar2 {

uint32_t PlxSwitch::eeprom_word(uint32_t word) const
{
    // Bytes are stored inverted, so a zeroed file reads as a blank EEPROM of 0xFF bytes. The mask
    // wraps the address: word 0x2000 is word 0.
    const uint8_t *p = ctx_.eeprom + (word & plx::eeprom_address_mask) * 4;
    return static_cast<uint32_t>(static_cast<uint8_t>(~p[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(~p[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(~p[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(~p[3])) << 24;
}

void PlxSwitch::set_eeprom_word(uint32_t word, uint32_t value)
{
    uint8_t *p = ctx_.eeprom + (word & plx::eeprom_address_mask) * 4;
    for (unsigned k = 0; k < 4; k++)
        p[k] = static_cast<uint8_t>(~(value >> (8 * k)));
}

bool PlxSwitch::busy() const { return ctx_.settings.eeprom_stuck_busy || ctx_.busy(ctx_.vs->eeprom.busy); }

// The command whose busy period has ended.
void PlxSwitch::complete()
{
    EepromControllerState &e = ctx_.vs->eeprom;
    if (e.pending == 0)
        return;
    e.pending = 0;
    if (e.pending_command == plx::eeprom_read) {
        e.buffer = eeprom_word(e.pending_word);
        return;
    }
    // A refused write is pending as command 0: it takes its busy time and ends here with the
    // EEPROM unchanged.
    if (e.pending_command != plx::eeprom_write)
        return;
    uint32_t value = e.pending_value;
    uint32_t drop_byte = 0;
    uint8_t drop_mask = 0;
    if (ctx_.dropped_bit(4, drop_byte, drop_mask)) {
        // The dropped bit keeps its old value.
        uint32_t mask = uint32_t{drop_mask} << (8 * drop_byte);
        value = (value & ~mask) | (eeprom_word(e.pending_word) & mask);
    }
    set_eeprom_word(e.pending_word, value);
}

uint32_t PlxSwitch::read(uint32_t offset)
{
    EepromControllerState &e = ctx_.vs->eeprom;
    switch (offset) {
    case plx::class_revision:
        return class_revision();
    case plx::eeprom_control:
        if (ctx_.settings.eeprom_stuck_busy || ctx_.poll_busy(e.busy))
            return e.control | plx::eeprom_busy;
        complete();
        return e.control;
    case plx::eeprom_buffer:
        // While busy the buffer still shows its old value; a finished read fills it here.
        if (!busy())
            complete();
        return e.buffer;
    default:
        return ctx_.vs->plx[offset / 4];
    }
}

void PlxSwitch::write(uint32_t offset, uint32_t value)
{
    EepromControllerState &e = ctx_.vs->eeprom;
    switch (offset) {
    case plx::class_revision:
        return; // read-only
    case plx::eeprom_control: {
        if (!busy())
            complete();
        if (busy())
            return;
        uint32_t command = value & plx::eeprom_command_mask;
        uint32_t word = value & plx::eeprom_address_mask;
        e.control = value & (plx::eeprom_command_mask | plx::eeprom_address_mask);
        if (command == plx::eeprom_write_enable) {
            e.write_enabled = 1;
            return;
        }
        if (command == plx::eeprom_write) {
            // The controller sends the write either way; the EEPROM takes it
            // only after a write enable.
            if (e.write_enabled == 0)
                command = 0;
            // One enable serves one write, so each word needs its own.
            e.write_enabled = 0;
        } else if (command != plx::eeprom_read) {
            return;
        }
        e.pending = 1;
        e.pending_command = command;
        e.pending_word = static_cast<uint16_t>(word);
        // The controller takes the data buffer when the command comes: a
        // later write to the buffer does not reach the EEPROM.
        e.pending_value = e.buffer;
        ctx_.start_busy(e.busy, command == plx::eeprom_read ? BusyKind::eeprom_read : BusyKind::eeprom_write,
                        ctx_.settings.eeprom_busy_reads);
        return;
    }
    case plx::eeprom_buffer:
        // Settles a finished read first; otherwise its word would later replace the value written
        // here.
        if (!busy())
            complete();
        e.buffer = value;
        return;
    default:
        ctx_.vs->plx[offset / 4] = value;
        return;
    }
}

} // namespace zorsim::belmar2
