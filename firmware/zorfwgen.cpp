// zorfwgen - writes firmware images: the built-in set, or one image of any
// version and size for tests and virtual boards with older firmware.
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "fwgen.h"

namespace {

// Turns a command line into firmware image files. The first argument picks an image kind, the rest
// is read into a map of name and value pairs, and main checks every name against that kind before
// a command runs. Each single-image command overlays the given options on a default description,
// has the library validate it and hands the reason and bytes to one common last step that writes
// the file. The built-in set skips the options and writes a fixed list into a folder. Exit status
// 2 means a usage error, 1 a bad value or failed write, 0 success.
constexpr const char *usage =
    "usage:\n"
    "  zorfwgen bit [--version A.B.C.D] [--size N] [--date YYYY/MM/DD] [--time HH:MM:SS] -o FILE\n"
    "  zorfwgen jed [--version DIGITS] [--package 332|256] [--rows N] [--size N] [--design NAME] -o FILE\n"
    "  zorfwgen plx [--version A.B.C.D] [--count N] -o FILE\n"
    "  zorfwgen builtin DIR\n";

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

// Writes through a temporary name, so a failed run leaves no partial image.
bool write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    const std::string tmp = path + ".tmp";
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(tmp.c_str(), "wb"));
    // A failed open leaves ok false without touching the null stream, and a short write counts as
    // failure.
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    // fclose flushes buffered bytes, so a full disk may show up only here. It stands before "&&
    // ok" so that the file is closed even after a short write, and release() keeps the deleter
    // from closing it again.
    if (f)
        ok = std::fclose(f.release()) == 0 && ok;
    if (ok)
        ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "zorfwgen: cannot write %s\n", path.c_str());
    }
    return ok;
}

template <typename T>
bool number(std::string_view text, T &value)
{
    // The whole text must be consumed: "12x" stops at the x and is refused, as are an empty text
    // and a number too large for T.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

int fail(const std::string &what)
{
    std::fprintf(stderr, "zorfwgen: %s\n", what.c_str());
    return 1;
}

// --name value pairs; every option takes a value.
bool options(int argc, char **argv, std::map<std::string, std::string> &out)
{
    // Pairs start after the kind in argv[1]. A name without a value fails, a repeated name keeps
    // its last value, and a value may itself begin with "-".
    for (int i = 2; i < argc; i += 2) {
        std::string name = argv[i];
        if (name.rfind("-", 0) != 0 || i + 1 >= argc)
            return false;
        out[name] = argv[i + 1];
    }
    return true;
}

int finish(const std::map<std::string, std::string> &opt, std::string_view reason,
           const std::vector<uint8_t> &bytes)
{
    // The description's fault is reported before a missing -o, and either one ends the run before
    // a file is touched.
    if (!reason.empty())
        return fail(std::string(reason));
    auto out = opt.find("-o");
    if (out == opt.end())
        return fail("no output file (-o FILE)");
    return write_file(out->second, bytes) ? 0 : 1;
}

// The map is taken by value because operator[] needs a mutable one.
int cmd_bit(std::map<std::string, std::string> opt)
{
    zorfwgen::BitstreamDesc desc;
    if (opt.count("--version") && !zorfwgen::parse_version(opt["--version"], desc.version))
        return fail("the version must read A.B.C.D, each 0 to 255");
    if (opt.count("--size") && !number(opt["--size"], desc.size))
        return fail("the size must be a number");
    if (opt.count("--date"))
        desc.date = opt["--date"];
    if (opt.count("--time"))
        desc.time = opt["--time"];
    std::string_view reason = zorfwgen::invalid_reason(desc);
    return finish(opt, reason, reason.empty() ? zorfwgen::make_bitstream(desc) : std::vector<uint8_t>{});
}

int cmd_jed(std::map<std::string, std::string> opt)
{
    zorfwgen::JedecDesc desc;
    if (opt.count("--package") && !number(opt["--package"], desc.package))
        return fail("the package must be a number");
    // This replaces the whole description, so it has to come before the other options are applied;
    // otherwise it would discard them. A later --rows still overrides the 6869 set here.
    if (desc.package == 256)
        desc = zorfwgen::JedecDesc{"129", 256, 6869, 0, "sdi3g"};
    if (opt.count("--version"))
        desc.version = opt["--version"];
    if (opt.count("--rows") && !number(opt["--rows"], desc.rows))
        return fail("the row count must be a number");
    if (opt.count("--size") && !number(opt["--size"], desc.size))
        return fail("the size must be a number");
    if (opt.count("--design"))
        desc.design = opt["--design"];
    std::string_view reason = zorfwgen::invalid_reason(desc);
    return finish(opt, reason, reason.empty() ? zorfwgen::make_jedec(desc) : std::vector<uint8_t>{});
}

int cmd_plx(std::map<std::string, std::string> opt)
{
    zorfwgen::PlxDesc desc;
    if (opt.count("--version") && !zorfwgen::parse_version(opt["--version"], desc.version))
        return fail("the version must read A.B.C.D, each 0 to 255");
    if (opt.count("--count") && !number(opt["--count"], desc.count))
        return fail("the count must be a number");
    // A count can parse and still be refused here: 10 is a number but not a multiple of the 6-byte
    // entry.
    std::string_view reason = zorfwgen::invalid_reason(desc);
    return finish(opt, reason, reason.empty() ? zorfwgen::make_plx(desc) : std::vector<uint8_t>{});
}

int cmd_builtin(const std::string &dir)
{
    // Stops at the first failed write; images written before it stay in the folder.
    for (std::string_view file : zorfwgen::builtin_image_files())
        if (!write_file(dir + "/" + std::string(file), zorfwgen::make_builtin(file)))
            return 1;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string_view kind = argc > 1 ? argv[1] : "";
    // Handled before options(), which would refuse the folder as a name without "-". With another
    // argument count, builtin ends in the usage text.
    if (kind == "builtin" && argc == 3)
        return cmd_builtin(argv[2]);

    std::map<std::string, std::string> opt;
    if (!options(argc, argv, opt)) {
        std::fputs(usage, stderr);
        return 2;
    }
    for (const auto &[name, value] : opt) {
        static const std::map<std::string_view, std::string_view> known = {
            {"--version", "bit jed plx"}, {"--size", "bit jed"}, {"--date", "bit"},   {"--time", "bit"},
            {"--package", "jed"},         {"--rows", "jed"},     {"--design", "jed"}, {"--count", "plx"},
            {"-o", "bit jed plx"}};
        auto k = known.find(name);
        // The kind is searched as a substring of the list, and an empty one would match at
        // position 0, hence the separate test. A fragment such as "je" passes here but matches no
        // command below and gets the usage text.
        if (k == known.end() || kind.empty() || k->second.find(kind) == std::string_view::npos) {
            std::fprintf(stderr, "zorfwgen: unknown option %s\n", name.c_str());
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (kind == "bit")
        return cmd_bit(opt);
    if (kind == "jed")
        return cmd_jed(opt);
    if (kind == "plx")
        return cmd_plx(opt);
    std::fputs(usage, stderr);
    return 2;
}
