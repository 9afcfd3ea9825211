#include "spi_flash.h"

#include <cstring>

namespace zorsim::belmar2 {

namespace {
constexpr uint32_t chip_mask = static_cast<uint32_t>(flash_chip_size - 1);
constexpr uint32_t bytes_per_chip = flash_window_size / flash_chips;

uint8_t stuck_error_bits(StuckError e)
{
    switch (e) {
    case StuckError::e_err:
        return spi::e_err;
    case StuckError::p_err:
        return spi::p_err;
    case StuckError::none:
        break;
    }
    return 0;
}
} // namespace

uint32_t SpiFlashBank::read(uint32_t offset)
{
    uint32_t rel = offset - flash_base;
    unsigned chip = rel >> 12;
    uint32_t in_chip = rel & 0xFFF;
    if (chip <= flash_all_chips && (in_chip & 0xF) == 0)
        return command(chip, static_cast<uint8_t>(in_chip >> 4), 0);
    if (chip < flash_chips && in_chip == flash_address_reg)
        return ctx_.vs->flash[chip].address;
    if (in_window(offset))
        return read_window(offset);
    return ctx_.csr[offset / 4];
}

void SpiFlashBank::write(uint32_t offset, uint32_t value)
{
    uint32_t rel = offset - flash_base;
    unsigned chip = rel >> 12;
    uint32_t in_chip = rel & 0xFFF;
    if (chip <= flash_all_chips && (in_chip & 0xF) == 0) {
        command(chip, static_cast<uint8_t>(in_chip >> 4), value);
        return;
    }
    if (chip < flash_chips && in_chip == flash_address_reg) {
        ctx_.vs->flash[chip].address = value;
        return;
    }
    if (in_window(offset)) {
        write_window(offset, value);
        return;
    }
    ctx_.csr[offset / 4] = value;
}

uint32_t SpiFlashBank::command(unsigned chip, uint8_t cmd, uint32_t value)
{
    // A controller still in reset sends nothing; its answer reads 0.
    if (ctx_.vs->flash_controller_ready == 0)
        return 0;
    if (chip < flash_chips)
        return chip_command(chip, cmd, value, ctx_.vs->flash[chip].address);
    uint32_t address = ctx_.vs->flash[0].address;
    uint32_t answer = 0;
    for (unsigned c = 0; c < flash_chips; c++)
        answer |= chip_command(c, cmd, value, address);
    return answer;
}

bool SpiFlashBank::quad(unsigned chip) const { return (ctx_.nv->flash_cr[chip] & spi::cr_quad) != 0; }

bool SpiFlashBank::busy(unsigned chip) const
{
    const FlashChipState &s = ctx_.vs->flash[chip];
    return s.stuck != 0 || ctx_.busy(s.busy);
}

uint8_t SpiFlashBank::read_status(unsigned chip)
{
    FlashChipState &s = ctx_.vs->flash[chip];
    uint8_t sr = s.sr1;
    if (s.stuck != 0)
        sr |= spi::wip | stuck_error_bits(ctx_.settings.flash[chip].stuck_error);
    else if (ctx_.poll_busy(s.busy))
        sr |= spi::wip;
    return sr;
}

// A program, erase or WRR that found WEL set.  Counts it, lets a stuck-WIP
// fault strike, and clears WEL.  Returns false when the operation must not
// change the array (the fault strikes with an error bit).
bool SpiFlashBank::begin_operation(unsigned chip, bool &failed)
{
    FlashChipState &s = ctx_.vs->flash[chip];
    const FlashChipFaults &f = ctx_.settings.flash[chip];
    s.sr1 &= static_cast<uint8_t>(~spi::wel);
    s.operations++;
    failed = false;
    if (f.wip_stuck.enabled() && s.operations >= static_cast<uint64_t>(f.wip_stuck.value)) {
        s.stuck = 1;
        failed = f.stuck_error != StuckError::none;
    }
    return !failed;
}

uint32_t SpiFlashBank::chip_command(unsigned chip, uint8_t cmd, uint32_t value, uint32_t address)
{
    FlashChipState &s = ctx_.vs->flash[chip];
    const Settings &st = ctx_.settings;
    bool failed = false;
    switch (cmd) {
    case spi::rdsr1:
        return read_status(chip);
    case spi::clsr:
        s.sr1 &= static_cast<uint8_t>(~(spi::e_err | spi::p_err));
        return 0;
    default:
        break;
    }
    if (busy(chip)) {
        // A busy chip does not answer: the controller shifts in ones.
        if (cmd == spi::k4qior)
            read_into_window(chip, UINT32_MAX);
        return cmd == spi::rdid ? 0xFFFFFF : (cmd == spi::rdcr ? 0xFF : 0);
    }
    switch (cmd) {
    case spi::rdid:
        return st.flash[chip].rdid.value;
    case spi::rdcr:
        return ctx_.nv->flash_cr[chip];
    case spi::reset:
        s.sr1 &= static_cast<uint8_t>(~spi::wel);
        s.bar = 0;
        return 0;
    case spi::wren:
        if (!st.flash[chip].wel_never)
            s.sr1 |= spi::wel;
        return 0;
    case spi::brwr:
        s.bar = static_cast<uint8_t>(value & spi::bar_mask);
        return 0;
    case spi::wrr:
        if ((s.sr1 & spi::wel) == 0)
            return 0;
        s.wrr_value = static_cast<uint8_t>(value);
        if (begin_operation(chip, failed)) {
            uint8_t &cr = ctx_.nv->flash_cr[chip];
            cr = static_cast<uint8_t>((value & 0xFF) | (cr & spi::cr_otp_mask));
        }
        ctx_.start_busy(s.busy, BusyKind::flash_register_write, st.flash_wrr_busy_reads);
        return 0;
    case spi::k4se:
        if ((s.sr1 & spi::wel) == 0)
            return 0;
        if (begin_operation(chip, failed))
            erase_sector(chip, address);
        ctx_.start_busy(s.busy, BusyKind::flash_sector_erase, st.flash_erase_busy_reads);
        return 0;
    case spi::k4qpp:
        if ((s.sr1 & spi::wel) == 0 || !quad(chip))
            return 0;
        if (begin_operation(chip, failed))
            program_page(chip, address);
        ctx_.start_busy(s.busy, BusyKind::flash_page_program, st.flash_program_busy_reads);
        return 0;
    case spi::k4qior:
        // Without QUAD the part does not drive IO2 and IO3: the controller
        // reads ones.
        read_into_window(chip, quad(chip) ? address : UINT32_MAX);
        return 0;
    default:
        return 0;
    }
}

void SpiFlashBank::erase_sector(unsigned chip, uint32_t address)
{
    uint32_t sector = address & chip_mask & ~(flash_sector_size - 1);
    std::memset(ctx_.flash + chip * flash_chip_size + sector, 0, flash_sector_size);
}

// Programs the chip's share of the window.  The page buffer is 512 bytes:
// bytes past the page's end wrap to its start, as the datasheet says.
void SpiFlashBank::program_page(unsigned chip, uint32_t address)
{
    if (ctx_.settings.flash[chip].no_stick)
        return;
    uint8_t *array = ctx_.flash + chip * flash_chip_size;
    uint32_t page = address & chip_mask & ~(flash_page_size - 1);
    uint32_t start = address & (flash_page_size - 1);
    uint32_t drop_byte = UINT32_MAX;
    uint8_t drop_mask = 0;
    ctx_.dropped_bit(bytes_per_chip, drop_byte, drop_mask);
    const uint8_t *window = ctx_.vs->window + chip;
    for (uint32_t k = 0; k < bytes_per_chip; k++) {
        uint8_t data = window[k * flash_chips];
        if (k == drop_byte)
            data |= drop_mask;
        // Stored inverted: clearing a bit of the chip sets it in the file.
        array[page + ((start + k) & (flash_page_size - 1))] |= static_cast<uint8_t>(~data);
    }
}

// Fills the chip's share of the window; an address of UINT32_MAX stands
// for a chip that does not answer.
void SpiFlashBank::read_into_window(unsigned chip, uint32_t address)
{
    uint8_t *window = ctx_.vs->window + chip;
    if (address == UINT32_MAX) {
        for (uint32_t k = 0; k < bytes_per_chip; k++)
            window[k * flash_chips] = 0xFF;
        return;
    }
    const uint8_t *array = ctx_.flash + chip * flash_chip_size;
    for (uint32_t k = 0; k < bytes_per_chip; k++)
        window[k * flash_chips] = static_cast<uint8_t>(~array[(address + k) & chip_mask]);
}

} // namespace zorsim::belmar2
