// The command line of zorfw.
#include <cstdio>
#include <map>

#include "command_line.h"
#include "zorfw.h"

namespace zorfwtool {

// Declares four subcommands, parses the command line, then hands the chosen one to its command
// function and returns that function's status. The options write into locals that are shared
// between subcommands: file serves list, verify and extract, and out serves extract and pack. That
// works because one run selects a single subcommand.
int zorfw_main(int argc, const char *const *argv)
{
    CLI::App zorfw{"Lists, checks, extracts and packs firmware container files.", "zorfw"};
    zor::cli::setup(zorfw);
    // With exactly one subcommand required, the code after the three parsed() tests below can take
    // pack for granted.
    zorfw.require_subcommand(1);

    // Shared by extract's CHIPID and pack's --chip, so both accept the same range, 0 to
    // BS_MAX_CHIPS - 1.
    const CLI::Validator chip_id = zor::cli::number_from("a chip id", 0, BS_MAX_CHIPS - 1);
    std::string file;
    std::string out;
    std::string chipid;
    CLI::App *list = zorfw.add_subcommand("list", "One line per entry with its checksum verdict");
    list->add_option("FILE", file, "The container")->required();
    CLI::App *verify =
        zorfw.add_subcommand("verify", "Checks every entry as the updater would before flashing");
    verify->add_option("FILE", file, "The container")->required();
    CLI::App *extract = zorfw.add_subcommand("extract", "Writes the image of one chip to a file");
    extract->add_option("FILE", file, "The container")->required();
    extract->add_option("CHIPID", chipid, "The chip")->required()->check(chip_id);
    extract->add_option("OUT", out, "The file to write")->required();

    CLI::App *pack = zorfw.add_subcommand(
        "pack", "Packs image files into a container; --board holds for every later FILE,\n"
                "--chip, --version and --type for the next FILE only");
    pack->add_option("OUT", out, "The container to write")->required();
    // The pack options are not bound to variables, since their meaning depends on where they stand
    // among the files. The map ties the pointer of each option to its kind, so the loop after
    // parsing can tell what a value was given for. FILE takes any number of values, including
    // none, so an empty list passes the parser and reaches pack_command.
    const std::map<const CLI::Option *, pack_arg::kind> kinds = {
        {zor::cli::add_repeated(*pack, "--board", "N", "Board type of the images")
             ->check(zor::cli::number_from("a board type", 0, bs_devtype_mask)),
         pack_arg::board},
        {zor::cli::add_repeated(*pack, "--chip", "ID", "Chip id of the next image")->check(chip_id),
         pack_arg::chip},
        {zor::cli::add_repeated(*pack, "--version", "A.B.C.D", "Version of the next image")
             ->check(zor::cli::check("a version A.B.C.D, each 0 to 255",
                                     [](std::string_view v) { return version_word(v).has_value(); })),
         pack_arg::version},
        {zor::cli::add_repeated(*pack, "--type", "T", "0 programming image (default), 1 SVF")
             ->check(zor::cli::check("an image type: 0 (programming image) or 1 (SVF)",
                                     [](std::string_view t) {
                                         // Text that is no decimal number gives no value and is
                                         // refused before the comparison, so "1" passes while "2"
                                         // and "x" do not.
                                         std::optional<uint64_t> n = zor::cli::decimal(t);
                                         return n && *n <= 1;
                                     })),
         pack_arg::type},
        {pack->add_option("FILE", "Image files")
             ->expected(0, -1)
             ->allow_extra_args()
             ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll),
         pack_arg::file},
    };

    if (std::optional<int> status = zor::cli::parse(zorfw, argc, argv, stdout, stderr))
        return *status;
    if (list->parsed())
        return list_command(file.c_str());
    if (verify->parsed())
        return verify_command(file.c_str());
    // The number is dereferenced without a test, which counts on the chip_id check having refused
    // other text during parsing.
    if (extract->parsed())
        return extract_command(file.c_str(), static_cast<unsigned int>(*zor::cli::decimal(chipid)),
                               out.c_str());
    std::vector<pack_arg> args;
    // Replays what was given to pack in command line order: "--chip 0 a --chip 1 b" becomes chip,
    // file, chip, file, so each chip id comes just before its image. Options outside the map, such
    // as OUT, are skipped.
    for (const zor::cli::Given &given : zor::cli::in_order(*pack)) {
        auto kind = kinds.find(given.option);
        if (kind != kinds.end())
            args.push_back({kind->second, given.value});
    }
    return pack_command(out.c_str(), args);
}

} // namespace zorfwtool
