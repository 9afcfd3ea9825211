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
constexpr CpldPort kCpldPorts[] = {
    {kCpldPortMain, kCpldMain}, {kCpldPortRal, kCpldRal}, {kCpldPortSdi3g, kCpldSdi3g}};

constexpr const char *kCpldFiles[kCpldCount] = {"cpld-main.img", "cpld-ral.img", "cpld-sdi3g.img"};

bool valid_csr(uint32_t offset) { return offset < kCsrSpaceSize && (offset & 3) == 0; }

// A version word holds fix, major, minor, patch from the top byte down.
uint32_t natural_order(uint32_t version) { return version << 8 | version >> 24; }

} // namespace

Belmar2Board::Belmar2Board(std::string dir) : dir_(std::move(dir)) {}

std::unique_ptr<Belmar2Board> Belmar2Board::open(const std::string &dir, std::string &error, Mode mode) {
    Settings settings;
    error = load_settings(dir + "/" + kSettingsFile, settings);
    if (!error.empty())
        return nullptr;
    return open(dir, settings, error, mode);
}

std::unique_ptr<Belmar2Board> Belmar2Board::open(const std::string &dir, const Settings &settings,
                                                 std::string &error, Mode mode) {
    std::unique_ptr<Belmar2Board> board(new Belmar2Board(dir));
    board->apply(settings);
    error = board->open_files(mode == Mode::use);
    if (!error.empty())
        return nullptr;
    if (mode == Mode::inspect)
        return board;
    FileLock lock(board->files_.state.fd());
    NvState &nv = *board->ctx_.nv;
    if (nv.magic == 0) {
        nv.layout = kLayoutVersion;
        nv.magic = kNvMagic;
    } else if (nv.magic != kNvMagic || nv.layout != kLayoutVersion) {
        error = dir + "/nv.img: not the state of this board model";
        return nullptr;
    }
    if (!board->powered())
        board->power_up();
    return board;
}

bool Belmar2Board::powered() const {
    const VolatileState &vs = *ctx_.vs;
    return vs.magic == kVolatileMagic && vs.layout == kLayoutVersion && vs.powered != 0;
}

std::string Belmar2Board::open_files(bool create) {
    struct Want {
        MappedFile *file;
        const char *name;
        size_t size;
    };
    const Want wants[] = {
        {&files_.state, "state.img", kStateFileSize},
        {&files_.nv, "nv.img", sizeof(NvState)},
        {&files_.flash, "flash.img", kFlashFileSize},
        {&files_.eeprom, "eeprom.img", plx::kEepromSize},
        {&files_.cpld[kCpldMain], kCpldFiles[kCpldMain], kCpldFileSize},
        {&files_.cpld[kCpldRal], kCpldFiles[kCpldRal], kCpldFileSize},
        {&files_.cpld[kCpldSdi3g], kCpldFiles[kCpldSdi3g], kCpldFileSize},
    };
    for (const Want &w : wants) {
        std::string path = dir_ + "/" + w.name;
        int err = w.file->open(path, w.size, create);
        if (err != 0)
            return path + ": " + std::strerror(err);
    }
    ctx_.vs = reinterpret_cast<VolatileState *>(files_.state.data());
    ctx_.csr = reinterpret_cast<uint32_t *>(files_.state.data() + kVolatileRegion);
    ctx_.nv = reinterpret_cast<NvState *>(files_.nv.data());
    ctx_.flash = files_.flash.data();
    ctx_.eeprom = files_.eeprom.data();
    for (unsigned i = 0; i < kCpldCount; i++)
        ctx_.cpld[i] = files_.cpld[i].data();
    return {};
}

void Belmar2Board::apply(const Settings &s) { ctx_.apply_settings(s); }

std::string Belmar2Board::set(std::string_view key, std::string_view value) {
    Settings s = ctx_.settings;
    std::string err = set_setting(s, key, value);
    if (!err.empty())
        return err;
    err = update_settings_file(dir_ + "/" + kSettingsFile, key, value);
    if (!err.empty())
        return err;
    apply(s);
    if (key == "seed")
        ctx_.vs->rng = s.seed;
    for (unsigned c = 0; c < kFlashChips; c++) {
        const OptionalCount &stuck = s.flash[c].wip_stuck;
        ctx_.vs->flash[c].stuck =
            stuck.enabled() && ctx_.vs->flash[c].operations >= static_cast<uint64_t>(stuck.value);
    }
    return {};
}

void Belmar2Board::power_cycle() {
    FileLock lock(files_.state.fd());
    power_up();
}

void Belmar2Board::lose_power() {
    // The cut ends the process as it would end the machine; what the chips
    // hold stays as written.
    update_settings_file(dir_ + "/" + kSettingsFile, "power_loss_after", "");
    ctx_.vs->powered = 0;
    kill(getpid(), SIGKILL);
    _exit(137);
}

bool Belmar2Board::module_fitted(unsigned cpld) const {
    switch (cpld) {
    case kCpldRal:
        return ctx_.settings.ral_fitted;
    case kCpldSdi3g:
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
bool Belmar2Board::cpld_port_open(unsigned cpld) const {
    if (!module_fitted(cpld))
        return false;
    if (cpld != kCpldSdi3g)
        return true;
    return natural_order(ctx_.vs->versions.fpga) >= kSdi3gPortFirstFpga &&
           ctx_.csr[kSdi3gEnableA / 4] == kSdi3gEnablesOn && ctx_.csr[kSdi3gEnableB / 4] == kSdi3gEnablesOn;
}

uint32_t Belmar2Board::module_version(size_t module) const {
    const PowerUpVersions &v = ctx_.vs->versions;
    switch (module) {
    case 0:
        return v.cpld[kCpldMain];
    case 1:
        return v.fpga;
    case 2:
        return v.pcie;
    case 7:
        return v.cpld[kCpldRal];
    case 8:
        return v.cpld[kCpldSdi3g];
    default:
        return 0; // parts without a model of their own
    }
}

int Belmar2Board::csr_read(uint32_t offset, uint32_t &value) {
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
    for (const CpldPort &p : kCpldPorts) {
        if (offset - p.base < kCpldPortSpan) {
            value = cpld_port_open(p.index) ? cplds_[p.index].read(offset - p.base, offset) : 0;
            return KU_OK;
        }
    }
    if (offset - kRalBase < kRalEnd - kRalBase) {
        if (!ctx_.settings.ral_fitted)
            value = 0;
        else
            value = offset == kRalIdent ? kModuleIdentFitted : ctx_.csr[offset / 4];
        return KU_OK;
    }
    if (offset - kSdi3gBase < kSdi3gEnd - kSdi3gBase) {
        if (!ctx_.settings.sdi3g_fitted)
            value = 0;
        else if (offset == kSdi3gIdent)
            value = kModuleIdentFitted;
        else if (offset == kSdi3gDipSwitches)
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

int Belmar2Board::csr_write(uint32_t offset, uint32_t value) {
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
    for (const CpldPort &p : kCpldPorts) {
        if (offset - p.base < kCpldPortSpan) {
            if (cpld_port_open(p.index))
                cplds_[p.index].write(offset - p.base, offset, value);
            return KU_OK;
        }
    }
    if (offset - kRalBase < kRalEnd - kRalBase) {
        if (ctx_.settings.ral_fitted && offset != kRalIdent)
            ctx_.csr[offset / 4] = value;
        return KU_OK;
    }
    if (offset - kSdi3gBase < kSdi3gEnd - kSdi3gBase) {
        if (ctx_.settings.sdi3g_fitted && offset != kSdi3gIdent && offset != kSdi3gDipSwitches)
            ctx_.csr[offset / 4] = value;
        return KU_OK;
    }
    if (FpgaPort::owns(offset)) {
        fpga_.write(offset, value);
        return KU_OK;
    }
    if (offset == kFlashControllerReset && value == 0)
        ctx_.vs->flash_controller_ready = 1;
    ctx_.csr[offset / 4] = value;
    return KU_OK;
}

int Belmar2Board::plx_read(uint32_t offset, uint32_t &value) {
    if (!PlxSwitch::valid_offset(offset)) {
        value = 0;
        return KU_ERROR_PARAMETER;
    }
    value = plx_.read(offset);
    return KU_OK;
}

int Belmar2Board::plx_write(uint32_t offset, uint32_t value) {
    if (!PlxSwitch::valid_offset(offset))
        return KU_ERROR_PARAMETER;
    plx_.write(offset, value);
    return KU_OK;
}

} // namespace zorsim::belmar2
