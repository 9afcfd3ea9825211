/*
 * Models a circuit board whose registers and chip contents live in files mapped from one
 * directory. Opening a board applies the settings, maps the files and points the shared ctx_ into
 * them; except in inspect mode it then checks the stored state and powers the board up if it is
 * off. Register accesses run through an ordered series of address tests that picks the flash, CPLD
 * or FPGA model or the plain register array, while switch accesses have their own pair of methods.
 */
#include "belmar2_board.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

#include "vizovi.h"

namespace zorsim::belmar2 {

namespace {

struct CpldPort {
    uint32_t base;
    unsigned index;
};
constexpr CpldPort cpld_ports[] = {
    {cpld_port_main, cpld_main}, {cpld_port_ral, cpld_ral}, {cpld_port_sdi3g, cpld_sdi3g}};

// Indexed by CPLD number, so a name's position must match its cpld_ constant.
constexpr const char *cpld_files[cpld_count] = {"cpld-main.img", "cpld-ral.img", "cpld-sdi3g.img"};

// Registers are whole 32-bit words: offset 0x10 passes the alignment test, 0x12 does not.
bool valid_csr(uint32_t offset) { return offset < csr_space_size && (offset & 3) == 0; }

// A version word holds fix, major, minor, patch from the top byte down.
uint32_t natural_order(uint32_t version) { return version << 8 | version >> 24; }

} // namespace

Belmar2Board::Belmar2Board(std::string dir) : dir_(std::move(dir)) {}

// The error pointer must not be null. It receives an empty string on success, and a null board
// always comes with a message.
std::unique_ptr<Belmar2Board> Belmar2Board::open(const std::string &dir, std::string *error, Mode mode)
{
    Settings settings;
    *error = load_settings(dir + "/" + settings_file, settings);
    if (!error->empty())
        return nullptr;
    return open(dir, settings, error, mode);
}

std::unique_ptr<Belmar2Board> Belmar2Board::open(const std::string &dir, const Settings &settings,
                                                 std::string *error, Mode mode)
{
    std::unique_ptr<Belmar2Board> board(new Belmar2Board(dir));
    board->apply(settings);
    *error = board->open_files(mode == Mode::use);
    if (!error->empty())
        return nullptr;
    // Inspection stops here, before the lock, so it neither stamps nv.img nor powers the board up.
    if (mode == Mode::inspect)
        return board;
    // Held until return, so that two processes opening the same directory do not both stamp and
    // power up the board.
    FileLock lock(board->files_.state.fd());
    NvState &nv = *board->ctx_.nv;
    // Zero magic means the state has not been stamped yet. Any other mismatch is refused rather
    // than overwritten.
    if (nv.magic == 0) {
        nv.layout = layout_version;
        nv.magic = nv_magic;
    } else if (nv.magic != nv_magic || nv.layout != layout_version) {
        *error = dir + "/nv.img: not the state of this board model";
        return nullptr;
    }
    // A board already running is joined as it stands; powering up again would disturb its other
    // users.
    if (!board->powered())
        board->power_up();
    return board;
}

bool Belmar2Board::powered() const
{
    const VolatileState &vs = *ctx_.vs;
    return vs.magic == volatile_magic && vs.layout == layout_version && vs.powered != 0;
}

std::string Belmar2Board::open_files(bool create)
{
    struct Want {
        MappedFile *file;
        const char *name;
        size_t size;
    };
    const Want wants[] = {
        {&files_.state, "state.img", state_file_size},
        {&files_.nv, "nv.img", sizeof(NvState)},
        {&files_.flash, "flash.img", flash_file_size},
        {&files_.eeprom, "eeprom.img", plx::eeprom_size},
        {&files_.cpld[cpld_main], cpld_files[cpld_main], cpld_file_size},
        {&files_.cpld[cpld_ral], cpld_files[cpld_ral], cpld_file_size},
        {&files_.cpld[cpld_sdi3g], cpld_files[cpld_sdi3g], cpld_file_size},
    };
    for (const Want &w : wants) {
        std::string path = dir_ + "/" + w.name;
        int err = w.file->open(path, w.size, create);
        if (err != 0)
            return path + ": " + std::strerror(err);
    }
    // Reached only once every file is mapped, so a failed open leaves these pointers unset. The
    // volatile state and the registers share state.img, with the registers starting
    // volatile_region bytes in.
    ctx_.vs = reinterpret_cast<VolatileState *>(files_.state.data());
    ctx_.csr = reinterpret_cast<uint32_t *>(files_.state.data() + volatile_region);
    ctx_.nv = reinterpret_cast<NvState *>(files_.nv.data());
    ctx_.flash = files_.flash.data();
    ctx_.eeprom = files_.eeprom.data();
    for (unsigned i = 0; i < cpld_count; i++)
        ctx_.cpld[i] = files_.cpld[i].data();
    return {};
}

void Belmar2Board::apply(const Settings &s) { ctx_.apply_settings(s); }

// Changes a copy first, then the settings file, then the live board. A rejected value or a failed
// file update therefore leaves the running settings as they were.
std::string Belmar2Board::set(std::string_view key, std::string_view value)
{
    Settings s = ctx_.settings;
    std::string err = set_setting(s, key, value);
    if (!err.empty())
        return err;
    err = update_settings_file(dir_ + "/" + settings_file, key, value);
    if (!err.empty())
        return err;
    apply(s);
    if (key == "seed")
        ctx_.vs->rng = s.seed;
    // The stuck state is worked out again from operations already counted: with a limit of 100 and
    // 120 operations done, the chip sticks at once, and raising the limit to 200 frees it.
    for (unsigned c = 0; c < flash_chips; c++) {
        const OptionalCount &stuck = s.flash[c].wip_stuck;
        ctx_.vs->flash[c].stuck =
            stuck.enabled() && ctx_.vs->flash[c].operations >= static_cast<uint64_t>(stuck.value);
    }
    return {};
}

void Belmar2Board::power_cycle()
{
    FileLock lock(files_.state.fd());
    power_up();
}

void Belmar2Board::lose_power()
{
    // The cut ends the process as it would end the machine; what the chips
    // hold stays as written.
    update_settings_file(dir_ + "/" + settings_file, "power_loss_after", "");
    // Marks the board as off in the state file, so the next open for use powers it up again. This
    // must precede the kill, after which nothing runs.
    ctx_.vs->powered = 0;
    kill(getpid(), SIGKILL);
    // 137 is 128 plus signal 9, the status a shell reports for a killed process.
    _exit(137);
}

bool Belmar2Board::module_fitted(unsigned cpld) const
{
    switch (cpld) {
    case cpld_ral:
        return ctx_.settings.ral_fitted;
    case cpld_sdi3g:
        return ctx_.settings.sdi3g_fitted;
    default:
        return true;
    }
}

// The SDI3G module's CPLD port is reached through the FPGA's firmware:
// older firmware has no path to it, and newer firmware passes accesses on
// only while both programming enables are set.  Otherwise the port is an
// unconnected address: reads give 0, as an absent module does, and writes
// go nowhere.
bool Belmar2Board::cpld_port_open(unsigned cpld) const
{
    if (!module_fitted(cpld))
        return false;
    if (cpld != cpld_sdi3g)
        return true;
    // Compared raw, the fix byte would outweigh the major number. Reordering turns 0x05010203 into
    // 0x01020305, which ranks by major, minor, patch and then fix.
    return natural_order(ctx_.vs->versions.fpga) >= sdi3g_port_first_fpga &&
           ctx_.csr[sdi3g_enable_a / 4] == sdi3g_enables_on &&
           ctx_.csr[sdi3g_enable_b / 4] == sdi3g_enables_on;
}

uint32_t Belmar2Board::module_version(size_t module) const
{
    const PowerUpVersions &v = ctx_.vs->versions;
    switch (module) {
    case 0:
        return v.cpld[cpld_main];
    case 1:
        return v.fpga;
    case 2:
        return v.pcie;
    case 7:
        return v.cpld[cpld_ral];
    case 8:
        return v.cpld[cpld_sdi3g];
    default:
        return 0; // parts without a model of their own
    }
}

int Belmar2Board::csr_read(uint32_t offset, uint32_t &value)
{
    // Tested before valid_csr, so window offsets are not held to its alignment and size limits.
    if (SpiFlashBank::in_window(offset)) {
        value = flash_.read_window(offset);
        return KU_OK;
    }
    if (!valid_csr(offset)) {
        value = 0;
        return KU_ERROR_PARAMETER;
    }
    if (SpiFlashBank::owns(offset)) {
        value = flash_.read(offset);
        return KU_OK;
    }
    for (const CpldPort &p : cpld_ports) {
        // One unsigned comparison checks both ends: with base 0x100, offset 0xFC wraps to
        // 0xFFFFFFFC and fails. The module ranges below use the same trick.
        if (offset - p.base < cpld_port_span) {
            value = cpld_port_open(p.index) ? cplds_[p.index].read(offset - p.base, offset) : 0;
            return KU_OK;
        }
    }
    if (offset - ral_base < ral_end - ral_base) {
        if (!ctx_.settings.ral_fitted)
            value = 0;
        else
            value = offset == ral_ident ? module_ident_fitted : ctx_.csr[offset / 4];
        return KU_OK;
    }
    if (offset - sdi3g_base < sdi3g_end - sdi3g_base) {
        if (!ctx_.settings.sdi3g_fitted)
            value = 0;
        else if (offset == sdi3g_ident)
            value = module_ident_fitted;
        else if (offset == sdi3g_dip_switches)
            value = ctx_.settings.dip_switches.value;
        else
            value = ctx_.csr[offset / 4];
        return KU_OK;
    }
    if (FpgaPort::owns(offset)) {
        value = fpga_.read(offset);
        return KU_OK;
    }
    value = ctx_.csr[offset / 4];
    return KU_OK;
}

// Keeps the same order of tests as csr_read, so that an offset reaches the same part in both
// directions.
int Belmar2Board::csr_write(uint32_t offset, uint32_t value)
{
    if (SpiFlashBank::in_window(offset)) {
        flash_.write_window(offset, value);
        return KU_OK;
    }
    if (!valid_csr(offset))
        return KU_ERROR_PARAMETER;
    if (SpiFlashBank::owns(offset)) {
        flash_.write(offset, value);
        return KU_OK;
    }
    for (const CpldPort &p : cpld_ports) {
        if (offset - p.base < cpld_port_span) {
            if (cpld_port_open(p.index))
                cplds_[p.index].write(offset - p.base, offset, value);
            return KU_OK;
        }
    }
    if (offset - ral_base < ral_end - ral_base) {
        if (ctx_.settings.ral_fitted && offset != ral_ident)
            ctx_.csr[offset / 4] = value;
        return KU_OK;
    }
    if (offset - sdi3g_base < sdi3g_end - sdi3g_base) {
        // The ident and switch registers are read-only: writes to them are dropped but still
        // report KU_OK, as are writes to an absent module.
        if (ctx_.settings.sdi3g_fitted && offset != sdi3g_ident && offset != sdi3g_dip_switches)
            ctx_.csr[offset / 4] = value;
        return KU_OK;
    }
    if (FpgaPort::owns(offset)) {
        fpga_.write(offset, value);
        return KU_OK;
    }
    // Only writing zero makes the flash controller ready. The value is stored below in either
    // case.
    if (offset == flash_controller_reset && value == 0)
        ctx_.vs->flash_controller_ready = 1;
    ctx_.csr[offset / 4] = value;
    return KU_OK;
}

// A bad offset also zeroes value, so the caller never sees stale data.
int Belmar2Board::plx_read(uint32_t offset, uint32_t &value)
{
    if (!PlxSwitch::valid_offset(offset)) {
        value = 0;
        return KU_ERROR_PARAMETER;
    }
    value = plx_.read(offset);
    return KU_OK;
}

int Belmar2Board::plx_write(uint32_t offset, uint32_t value)
{
    if (!PlxSwitch::valid_offset(offset))
        return KU_ERROR_PARAMETER;
    plx_.write(offset, value);
    return KU_OK;
}

} // namespace zorsim::belmar2
