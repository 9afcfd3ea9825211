// Power-up of the virtual Belmar2: what the chips load from their
// non-volatile storage, and the versions the driver then reports.
#include "belmar2_board.h"
#include "config_stream.h"
#include "eeprom_image.h"

namespace zorsim::belmar2 {

namespace {

// The FPGA reads its configuration from the flashes, image byte o from
// chip o % 8 at address o / 8.
StreamResult load_fpga(const Belmar2Board &board)
{
    return walk_stream([&board](uint64_t o) { return board.image_byte(o); }, flash_file_size,
                       sync_search_limit);
}

uint32_t cpld_version(const uint8_t *rows)
{
    return (uint32_t{rows[0]} << 24) | (uint32_t{rows[1]} << 16) | (uint32_t{rows[2]} << 8) | rows[3];
}

// The switch loads its register settings from the EEPROM.
void load_plx(ChipContext &ctx, PowerUpVersions &v)
{
    int entries = walk_eeprom(ctx.eeprom, [&ctx](uint32_t reg, uint32_t value) {
        reg &= ~3u;
        // The class code and the EEPROM controller are not loadable.
        if (reg != plx::class_revision && reg != plx::eeprom_control && reg != plx::eeprom_buffer)
            ctx.vs->plx[reg / 4] = value;
    });
    if (entries < 0)
        return;
    v.plx_loaded = 1;
    v.plx_entries = static_cast<uint32_t>(entries);
    v.pcie = ctx.vs->plx[plx::version_register / 4];
}

} // namespace

void Belmar2Board::power_up()
{
    // The magic goes last, so that a power-up cut short is done again.
    // Board time goes on, so that `zorsim show` still tells the last run.
    VolatileState &vs = *ctx_.vs;
    const uint64_t clock = vs.clock_ns;
    const uint64_t run_start = vs.run_start_ns;
    files_.state.zero(0, state_file_size);
    vs.clock_ns = clock;
    vs.run_start_ns = run_start;
    vs.layout = layout_version;
    vs.rng = ctx_.settings.seed;
    for (unsigned c = 0; c < flash_chips; c++)
        vs.flash[c].stuck = ctx_.settings.flash[c].wip_stuck.value == 0 ? 1 : 0;

    PowerUpVersions &v = vs.versions;
    StreamResult fpga = load_fpga(*this);
    v.fpga_loaded = fpga.loaded ? 1 : 0;
    v.fpga = fpga.version;
    for (unsigned i = 0; i < cpld_count; i++) {
        bool loads = module_fitted(i) && ctx_.nv->cpld[i].done != 0;
        v.cpld[i] = loads ? cpld_version(ctx_.cpld[i]) : 0;
    }
    load_plx(ctx_, v);

    vs.powered = 1;
    vs.magic = volatile_magic;
}

} // namespace zorsim::belmar2
