// zorsim create: new board directories, with firmware loaded into their
// chips as the programmers would leave it.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <system_error>

#include "belmar2/belmar2_board.h"
#include "belmar2/preload.h"
#include "driver/settings.h"
#include "images.h"
#include "ospreyx/settings.h"
#include "tool.h"
#include "video/settings.h"

namespace zorsim::tool {

void print_reports(belmar2::Belmar2Board &board);

namespace {

// Board kinds that create can make.
constexpr std::string_view belmar2_kind_name = "belmar2";
constexpr std::string_view ospreyx_kind_name = "ospreyx";

// Holds either the options shared by all boards or those of a single one. The optionals tell "not
// given" from any given value, which make_plan needs when it lays one set over the other.
struct BoardOptions {
    std::optional<std::string> kind;
    std::optional<uint64_t> devtype; // ospreyx only
    std::optional<uint64_t> serial;
    std::vector<std::pair<std::string, std::string>> settings; // board.conf keys, in order
    std::vector<std::pair<Chip, std::string>> loads;           // later ones win
    std::optional<uint64_t> fpga_size;
};

// Leaves out as it was when the text is not a number.
bool parse_u64(std::string_view text, uint64_t &out)
{
    std::optional<uint64_t> n = zorsim::parse_unsigned(text);
    if (n)
        out = *n;
    return n.has_value();
}

using Handler = std::string (*)(BoardOptions &, std::string_view);

// Joins the help line of an option with the function that stores its value. The handlers capture
// nothing, so they convert to plain function pointers and the table can be constexpr.
struct Option {
    CreateOption line;
    Handler handle;
};

// Stores the number only when it parses. As with the other helpers here that return a string, an
// empty one means success.
std::string number_option(std::string_view value, std::optional<uint64_t> &into, const char *name)
{
    uint64_t n = 0;
    if (!parse_u64(value, n))
        return zor::cli::bad_value(name, "a number", value);
    into = n;
    return {};
}

// The chip is a template argument so that each instance fits the Handler type. The value is only
// recorded; make_load finds out later whether it is a version, a file or a keyword.
template <Chip C>
std::string load(BoardOptions &o, std::string_view v)
{
    o.loads.emplace_back(C, std::string(v));
    return {};
}

constexpr Option option_table[] = {
    {{"--kind", "K", "belmar2 (default) or ospreyx, a board of the older family"},
     [](BoardOptions &o, std::string_view v) {
         // A repeated --kind replaces the earlier one, as the single-valued options do; settings
         // and loads pile up in order instead.
         if (v != belmar2_kind_name && v != ospreyx_kind_name)
             return zor::cli::bad_value("--kind", "belmar2 or ospreyx", v);
         o.kind = std::string(v);
         return std::string();
     }},
    {{"--devtype", "N", "device type of an ospreyx board, 22 to 27 (default 23)"},
     [](BoardOptions &o, std::string_view v) {
         std::string err = number_option(v, o.devtype, "--devtype");
         // err must be tested first, because devtype may still be empty after a bad number. 28
         // parses but is refused here.
         if (err.empty() && (*o.devtype < 22 || *o.devtype > 27))
             err = zor::cli::bad_value("--devtype", "from 22 to 27", v);
         return err;
     }},
    {{"--serial", "N", "serial number (every board: N, N+1, ...)"},
     [](BoardOptions &o, std::string_view v) { return number_option(v, o.serial, "--serial"); }},
    {{"--plx-revision", "R", "revision of the PCIe switch (0xba, 0xca, ...)"},
     [](BoardOptions &o, std::string_view v) {
         // Stored as an ordinary board.conf key, so it is checked together with the --set keys and
         // the last of them counts.
         o.settings.emplace_back("plx_revision", std::string(v));
         return std::string();
     }},
    {{"--no-ral", "", "RAL module not fitted"},
     [](BoardOptions &o, std::string_view) {
         o.settings.emplace_back("ral_fitted", "0");
         return std::string();
     }},
    {{"--no-sdi3g", "", "SDI3G module not fitted"},
     [](BoardOptions &o, std::string_view) {
         o.settings.emplace_back("sdi3g_fitted", "0");
         return std::string();
     }},
    {{"--dip", "V", "SDI3G DIP switches as read (0xf: all OFF)"},
     [](BoardOptions &o, std::string_view v) {
         o.settings.emplace_back("dip_switches", std::string(v));
         return std::string();
     }},
    {{"--fpga", "X", "load the FPGA flash: a version (2.5.0.6), an image file, 'builtin' or 'blank'"},
     load<Chip::fpga>},
    {{"--cpld", "X", "load the main CPLD: a version in digits (287), a JEDEC file, 'builtin' or 'blank'"},
     load<Chip::cpld_main>},
    {{"--ral", "X", "load the RAL CPLD, as --cpld"}, load<Chip::cpld_ral>},
    {{"--sdi3g", "X", "load the SDI3G CPLD, as --cpld"}, load<Chip::cpld_sdi3g>},
    {{"--plx", "X", "load the switch EEPROM, as --fpga"}, load<Chip::eeprom>},
    {{"--builtin", "",
      "the built-in images into the FPGA flash, the main and SDI3G CPLDs and the EEPROM (by switch "
      "revision)"},
     [](BoardOptions &o, std::string_view) {
         // The RAL CPLD is left out because it has no built-in image; asking for one would make
         // the whole command fail.
         for (Chip c : {Chip::fpga, Chip::cpld_main, Chip::cpld_sdi3g, Chip::eeprom})
             o.loads.emplace_back(c, "builtin");
         return std::string();
     }},
    {{"--blank", "", "every chip blank (what a new board has anyway)"},
     [](BoardOptions &o, std::string_view) {
         // Loads are applied in order, so this also overrides chip options that stand before it:
         // --builtin --blank ends with blank chips.
         for (Chip c : {Chip::fpga, Chip::cpld_main, Chip::cpld_ral, Chip::cpld_sdi3g, Chip::eeprom})
             o.loads.emplace_back(c, "blank");
         return std::string();
     }},
    {{"--fpga-size", "N", "bytes of generated FPGA images (default: the built-in size)"},
     [](BoardOptions &o, std::string_view v) { return number_option(v, o.fpga_size, "--fpga-size"); }},
    {{"--set", "KEY=VALUE", "any key of board.conf (zorsim keys lists the board's)"},
     [](BoardOptions &o, std::string_view v) {
         // Splits at the first '='. An empty value is passed on as it is, where zorsim set would
         // take it as a removal.
         size_t eq = v.find('=');
         if (eq == std::string_view::npos || eq == 0)
             return zor::cli::bad_value("--set", "KEY=VALUE", v);
         o.settings.emplace_back(std::string(v.substr(0, eq)), std::string(v.substr(eq + 1)));
         return std::string();
     }},
};

// Checks the board.conf keys of an OspreyX-family board.
std::string check_ospreyx_settings(const BoardOptions &o)
{
    // Loads are refused even when they are "blank", since the list only has to be non-empty.
    if (!o.loads.empty() || o.fpga_size)
        return "an ospreyx board has no Belmar2 chips to load";
    // Used only to try the values; the caller gets the error text and not the settings.
    ospreyx::Settings settings;
    for (const auto &[key, value] : o.settings) {
        if (ospreyx::is_board_key(key)) {
            std::string err = ospreyx::set_setting(settings, key, value);
            if (!err.empty())
                return err;
        } else if (!is_core_key(key)) {
            return "unknown key '" + key + "' for an ospreyx board (zorsim keys lists its keys)";
        }
    }
    return {};
}

// Checks the board.conf keys; returns the board's settings.
std::string check_settings(const BoardOptions &o, belmar2::Settings &settings)
{
    // Applied in order, so settings ends with the last value of a repeated key. make_plan relies
    // on that when it reads the switch revision.
    for (const auto &[key, value] : o.settings) {
        if (belmar2::is_board_key(key)) {
            std::string err = belmar2::set_setting(settings, key, value);
            if (!err.empty())
                return err;
        } else if (!is_core_key(key)) {
            return "unknown key '" + key + "' (zorsim keys lists the board's keys)";
        } else if (video::is_key(key)) {
            std::string err = video::check_setting(key, value);
            if (!err.empty())
                return err;
        }
    }
    return {};
}

// What build needs for one board, with the chip images already made, so that bad options are found
// before the disk is touched.
struct Plan {
    int number;
    uint64_t serial;
    BoardOptions options;
    std::vector<std::pair<Chip, ChipLoad>> loads;
};

// Lays a board's own options over the shared ones, checks the result and makes its images. own may
// be null. Returns an error text, or an empty string when the plan is complete.
std::string make_plan(int number, const BoardOptions &all, const BoardOptions *own, Plan &plan)
{
    plan.number = number;
    plan.options = all;
    // The shared serial is a base to which the board number is added: with --serial 5000, board 2
    // gets 5002, and without the option 1003. A board's own --serial is taken as given.
    plan.serial =
        all.serial ? *all.serial + static_cast<uint64_t>(number) : 1001 + static_cast<uint64_t>(number);
    if (own != nullptr) {
        if (own->kind)
            plan.options.kind = own->kind;
        if (own->devtype)
            plan.options.devtype = own->devtype;
        if (own->serial)
            plan.serial = *own->serial;
        // Own entries go behind the shared ones, and since the last one wins they take precedence.
        plan.options.settings.insert(plan.options.settings.end(), own->settings.begin(), own->settings.end());
        plan.options.loads.insert(plan.options.loads.end(), own->loads.begin(), own->loads.end());
        if (own->fpga_size)
            plan.options.fpga_size = own->fpga_size;
    }
    // Checked on the final number, because a valid base can still go over: 4294967295 is fine for
    // board 0 but not for board 1.
    if (plan.serial > UINT32_MAX)
        return "--serial: above 4294967295";
    if (plan.options.kind.value_or(std::string(belmar2_kind_name)) == ospreyx_kind_name) {
        // devtype goes into board.conf first, so a --set devtype= later wins.
        plan.options.settings.insert(
            plan.options.settings.begin(),
            {"devtype", std::to_string(plan.options.devtype.value_or(ospreyx::default_device_type))});
        return check_ospreyx_settings(plan.options);
    }
    // A shared --devtype ends up in each board's options too, so in a mixed set it has to be given
    // after --board for the ospreyx boards.
    if (plan.options.devtype)
        return "--devtype: only for --kind ospreyx";
    belmar2::Settings settings;
    std::string err = check_settings(plan.options, settings);
    if (!err.empty())
        return err;
    // The revision comes from the checked settings, so --plx-revision and --set plx_revision= both
    // steer the choice of EEPROM image. Size 0 means the default size.
    ImageOptions image{static_cast<uint8_t>(settings.plx_revision.value),
                       static_cast<size_t>(plan.options.fpga_size.value_or(0))};
    // Every load is made, even one that a later load of the same chip will replace, so a bad value
    // is reported in either case.
    for (const auto &[chip, value] : plan.options.loads) {
        ChipLoad l;
        err = make_load(chip, value, image, l);
        if (!err.empty())
            return err;
        plan.loads.emplace_back(chip, std::move(l));
    }
    return {};
}

// Puts one prepared load into its chip. Unless blank is set, l.bytes must point to an image, which
// make_load sees to.
std::string apply_load(belmar2::Belmar2Board &board, Chip chip, const ChipLoad &l)
{
    using namespace belmar2;
    // Has a meaning only for the CPLD chips; for the FPGA and the EEPROM it comes out as
    // cpld_sdi3g and is not used.
    unsigned cpld = chip == Chip::cpld_main ? cpld_main : chip == Chip::cpld_ral ? cpld_ral : cpld_sdi3g;
    switch (chip) {
    case Chip::fpga:
        if (l.blank) {
            blank_fpga(board);
            return {};
        }
        return preload_fpga(board, *l.bytes);
    case Chip::eeprom:
        if (l.blank) {
            blank_eeprom(board);
            return {};
        }
        return preload_eeprom(board, *l.bytes);
    default:
        if (l.blank) {
            blank_cpld(board, cpld);
            return {};
        }
        return preload_cpld(board, cpld, *l.bytes);
    }
}

// Makes one board on disk: directory first, then board.conf, then the chips through the opened
// board. A failure part way leaves what was made so far in place.
std::string build(const std::string &dir, const Plan &plan)
{
    std::string path = board_path(dir, plan.number);
    std::error_code ec;
    // create_directory also returns false, but without an error code, when the directory is there
    // already; hence the two messages. An existing board is not overwritten.
    if (!std::filesystem::create_directory(path, ec))
        return path + (ec ? ": " + ec.message() : ": exists already");
    const std::string kind = plan.options.kind.value_or(std::string(belmar2_kind_name));
    {
        // The block ends the stream's life, so the file is complete and closed before the board is
        // opened from this directory.
        std::ofstream conf(path + "/" + belmar2::settings_file);
        // The fixed keys come first, so a --set of the same key stands after them; find_boards,
        // for one, keeps the last value it meets.
        conf << "family=belmar\nnumber=" << plan.number << "\nkind=" << kind << "\nserial=" << plan.serial
             << "\n";
        for (const auto &[key, value] : plan.options.settings)
            conf << key << "=" << value << "\n";
        // The stream remembers earlier failures, so this one test also covers a file that could
        // not be opened or a write that failed.
        if (!conf.flush())
            return path + "/" + belmar2::settings_file + ": cannot be written";
    }
    if (kind == ospreyx_kind_name) {
        // Its three flashes start blank; the board makes their files when
        // they are first programmed.
        std::printf("/dev/belmar%d  serial %llu  %s\n  kind ospreyx, flashes 3, 4 and 5 blank\n", plan.number,
                    static_cast<unsigned long long>(plan.serial), path.c_str());
        return {};
    }
    std::string error;
    std::unique_ptr<belmar2::Belmar2Board> board = belmar2::Belmar2Board::open(path, &error);
    if (board == nullptr)
        return error;
    // Running through the loads in order is what makes later ones win: a second image for a chip
    // goes in after the first.
    for (const auto &[chip, l] : plan.loads) {
        error = apply_load(*board, chip, l);
        if (!error.empty())
            return path + ": " + error;
    }
    // Comes after the last load and before the reports, so these show the board restarted with its
    // new contents.
    board->power_cycle();
    std::printf("/dev/belmar%d  serial %llu  %s\n", plan.number, static_cast<unsigned long long>(plan.serial),
                path.c_str());
    print_reports(*board);
    return {};
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned span stays
// valid.
std::span<const CreateOption> create_options()
{
    static const std::vector<CreateOption> lines = [] {
        std::vector<CreateOption> out;
        for (const Option &o : option_table)
            out.push_back(o.line);
        return out;
    }();
    return lines;
}

// Options apply by position: those before the first --board go to all boards, those after it to
// the board named last. --boards does not change the target and counts wherever it stands.
int create(const std::string &dir, const std::vector<std::pair<std::string, std::string>> &options)
{
    uint64_t boards = 1;
    BoardOptions all;
    std::map<int, BoardOptions> own;
    // Pointers to elements of a std::map stay valid when more are inserted, so later --board
    // options cannot upset it.
    BoardOptions *target = &all;
    for (const auto &[name, value] : options) {
        if (name == "--boards" || name == "--board") {
            uint64_t n = 0;
            // The limit covers both options; whether a --board number really exists is checked
            // after the loop.
            if (!parse_u64(value, n) || n > 64)
                return usage("create", zor::cli::bad_value(name, "a number up to 64", value));
            if (name == "--boards")
                boards = n;
            else
                target = &own[static_cast<int>(n)];
            continue;
        }
        for (const Option &o : option_table) {
            if (name != o.line.name)
                continue;
            std::string err = o.handle(*target, value);
            if (!err.empty())
                return usage("create", err);
        }
    }
    // Has to wait until all options are read, since --boards may come after --board. With --boards
    // 3 the valid numbers are 0 to 2.
    for (const auto &[number, o] : own) {
        if (static_cast<uint64_t>(number) >= boards)
            return usage("create", "--board " + std::to_string(number) + ": there are only " +
                                       std::to_string(boards) + " boards");
    }

    // Everything is checked and every image made before anything is written.
    std::vector<Plan> plans(boards);
    // With --boards 0 neither this loop nor the build loop runs, and only the directories are
    // made.
    for (int n = 0; n < static_cast<int>(boards); n++) {
        auto it = own.find(n);
        std::string err =
            make_plan(n, all, it == own.end() ? nullptr : &it->second, plans[static_cast<size_t>(n)]);
        if (!err.empty())
            return fail("board " + std::to_string(n) + ": " + err);
    }
    std::error_code ec;
    // An existing directory is no error here, so new boards can be added to one as long as their
    // own directories are not there yet.
    std::filesystem::create_directories(dir, ec);
    if (!ec) // the machine's system folder of the programs run on these boards
        std::filesystem::create_directories(dir + "/etc", ec);
    if (ec)
        return fail(dir + ": " + ec.message());
    // Stops at the first failure; boards built before it remain.
    for (const Plan &plan : plans) {
        std::string err = build(dir, plan);
        if (!err.empty())
            return fail(err);
    }
    return ok;
}

} // namespace zorsim::tool
