// zorctl option get|set|load|save|menu, option file read|write, mode, sync
// and syncout: the board's options and the commands that are options.
// Values with a name (video mode, sync, sync output) go in and out through
// the value-name calls.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "zorctl.h"

namespace zorctl {
namespace {

using zor::json::Document;

// Menu indexes go up to 255 each; the walk stops at the first entry missing.
constexpr int menu_index_max = 255;

// A value as the tools take words: decimal with an optional sign, or
// hexadecimal after 0x; 32 bits.
std::optional<int32_t> signed_number(std::string_view text)
{
    // The sign is taken off before the 0x prefix, so "-0x10" is read as -16. Only one sign is
    // accepted: from_chars refuses a minus for an unsigned type, so "--5" fails.
    bool negative = false;
    if (text.starts_with("-")) {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    // 64 bits wide, so that a number just over the 32-bit limits is still held exactly and can be
    // compared with them below.
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The whole text must be used up, so "12x" is refused, and so is a lone "-" or "0x", which is
    // empty by now. The limits differ by sign: -2147483648 is the lowest value, while unsigned
    // words up to 0xFFFFFFFF are accepted.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        magnitude > (negative ? 0x80000000u : 0xFFFFFFFFu))
        return std::nullopt;
    // Negation wraps in unsigned arithmetic and the cast keeps the low 32 bits, which is the two's
    // complement word. Both "-1" and "0xFFFFFFFF" therefore give -1.
    const auto word = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
    return static_cast<int32_t>(word);
}

std::string syncout_text(int32_t word)
{
    // Zeroed first, so the result is an empty string if the call writes nothing; print_value then
    // leaves the name out.
    char text[40] = {};
    ku_support_syncout2string(word, text, sizeof text);
    return text;
}

// The name of an option's value where the option has named values.
std::string value_name(int option, int32_t value)
{
    // An empty result means there is no name to show. An option that gains named values needs a
    // case here, and get, set, save, load and the file verbs then print the name through
    // print_value.
    switch (option) {
    case option_videomode:
        return mode_text(value);
    case option_sync:
        return sync_text(value);
    case option_syncout:
        return syncout_text(value);
    default:
        return {};
    }
}

void print_value(const Output &o, int option, int32_t value)
{
    const std::string name = value_name(option, value);
    if (o.json) {
        Document doc{{"option", option}, {"value", value}};
        // The key is absent, not empty, for an option without named values.
        if (!name.empty())
            doc["name"] = zor::json::text(name);
        zor::json::print(o.out, doc);
    } else if (name.empty()) {
        std::fprintf(o.out, "%d=%d\n", option, value);
    } else {
        std::fprintf(o.out, "%d=%d (%s)\n", option, value, name.c_str());
    }
}

// An option code and a value on a subcommand's command line.
struct CodeValue {
    // Kept as typed. An empty code means that CODE was not given, which file_read depends on;
    // code_of and value_of convert the text once parsing is done.
    std::string code, value;
};

// Codes start at 0, which leaves -1 free for file_read to pass when no code was given.
CLI::Validator code_check() { return zor::cli::number_from("an option code", 0, INT32_MAX); }
CLI::Validator value_check()
{
    // Uses the same parser as value_of, so a value that was accepted here will convert there.
    return zor::cli::check("a 32-bit number",
                           [](std::string_view t) { return signed_number(t).has_value(); });
}

// The option keeps a reference to cv.code, so cv must outlive parsing; the callers pass members of
// OptionVerbs.
void add_code(CLI::App *verb, CodeValue &cv, bool required = true)
{
    CLI::Option *code = verb->add_option("CODE", cv.code, "the option code")->check(code_check());
    if (required)
        code->required();
}

void add_code_value(CLI::App *verb, CodeValue &cv)
{
    add_code(verb, cv);
    verb->add_option("VALUE", cv.value, "the value, decimal or 0x hex")->required()->check(value_check());
}

// Must be called only after parsing and with a code present: the result is dereferenced unchecked,
// and an empty text has no number. value_of has the same condition.
int code_of(const CodeValue &cv) { return *signed_number(cv.code); }
int value_of(const CodeValue &cv) { return *signed_number(cv.value); }

// Each verb that takes a code has its own CodeValue, so the verbs share no parsed state. The
// options are bound to the members by address, so the object must not move between construction
// and the end of run; option_verbs keeps it on the heap for that.
class OptionVerbs : public VerbGroup {
public:
    explicit OptionVerbs(CLI::App &zorctl)
    {
        option_ = zorctl.add_subcommand("option", "read and set the board's options, and the options files");
        option_->require_subcommand(1);
        get_ = option_->add_subcommand("get", "show an option's current value");
        add_code(get_, get_cv_);
        set_ = option_->add_subcommand("set", "set an option's current value");
        add_code_value(set_, set_cv_);
        load_ = option_->add_subcommand("load", "show the value stored for an option (the options files "
                                                "when the driver stores none)");
        add_code(load_, load_cv_);
        save_ = option_->add_subcommand("save", "store an option's value (in the options file when the "
                                                "driver stores none)");
        add_code_value(save_, save_cv_);
        menu_ = option_->add_subcommand("menu", "list the driver's option menu");
        file_ = option_->add_subcommand("file", "the options files' section of the board's card");
        file_->require_subcommand(1);
        file_read_ = file_->add_subcommand("read", "show an option of the files, or set the board's options "
                                                   "from them");
        add_code(file_read_, file_read_cv_, false);
        file_read_->add_flag("--set", file_set_, "set the option (without CODE: every option) on the board");
        file_write_ = file_->add_subcommand("write", "store an option in the options file");
        add_code_value(file_write_, file_write_cv_);

        mode_ = zorctl.add_subcommand("mode", "set the video mode, such as SMPTE274/24P/RGBA/10B");
        // There is no validator here: a name can only be judged by the library's name call, so
        // mode() does that and reports an unknown one.
        mode_->add_option("MODE", mode_text_, "a video mode name, or its word")->required();
        sync_ = zorctl.add_subcommand("sync", "set the sync source, such as internal or hvttl hrvr");
        sync_->add_option("NAME", sync_name_, "the sync source")->required();
        sync_->add_option("POLARITY", sync_polarity_, "hvttl's polarity: hfvf, hrvf, hfvr or hrvr");
        syncout_ = zorctl.add_subcommand("syncout", "set the sync output, such as bilevel main 4.7");
        // Bound to a vector, so the option takes several words: "bilevel main 4.7" arrives as
        // three elements.
        syncout_->add_option("WORD", syncout_words_, "the type, output and level words")->required();
    }

    // At most one verb is parsed, so the order of the tests does not matter. Nothing is returned
    // when the command line named none of this group's verbs.
    std::optional<int> run(const Output &o, Board &board) override
    {
        ku_handle *ku = board.ku.get();
        if (get_->parsed())
            return get(o, ku, OXLINK_OPTION_GET, code_of(get_cv_));
        // The option is set while the arguments are evaluated, before set() is entered. set()
        // receives only the result and the call's name, which lets the three storing verbs share
        // one report.
        if (set_->parsed())
            return set(o, ku, "ku_option_set", ku_option_set(ku, code_of(set_cv_), value_of(set_cv_)),
                       set_cv_);
        if (load_->parsed())
            return get(o, ku, OXLINK_OPTION_LOAD, code_of(load_cv_));
        if (save_->parsed())
            return set(o, ku, "ku_option_save", ku_option_save(ku, code_of(save_cv_), value_of(save_cv_)),
                       save_cv_);
        if (menu_->parsed())
            return menu(o, ku);
        if (file_read_->parsed())
            return file_read(o, ku);
        if (file_write_->parsed())
            return set(
                o, ku, "ku_option_file_write",
                ku_option_file_write(ku, board.card, code_of(file_write_cv_), value_of(file_write_cv_)),
                file_write_cv_);
        if (mode_->parsed())
            return mode(o, ku);
        if (sync_->parsed())
            return sync(o, ku);
        if (syncout_->parsed())
            return syncout(o, ku);
        return std::nullopt;
    }

private:
    // The command chooses between the board's current value and the stored one, and also the call
    // named in a failure message.
    static int get(const Output &o, ku_handle *ku, int command, int code)
    {
        int value = 0;
        const bool load = command == OXLINK_OPTION_LOAD;
        const int res = load ? ku_option_load(ku, code, &value) : ku_option_get(ku, code, &value);
        if (res != KU_OK)
            return failure(o.err, load ? "ku_option_load" : "ku_option_get", res);
        print_value(o, code, value);
        return done;
    }

    // Prints the code and value from the command line; nothing is read back from the board.
    static int set(const Output &o, ku_handle *, const char *call, int res, const CodeValue &cv)
    {
        if (res != KU_OK)
            return failure(o.err, call, res);
        print_value(o, code_of(cv), value_of(cv));
        return done;
    }

    static int menu(const Output &o, ku_handle *ku)
    {
        // In JSON mode the entries are gathered and printed once at the end, so an error part way
        // prints no document, while text lines are already out.
        Document entries = Document::array();
        int res = KU_OK;
        // The menu has three levels and no count of entries, so the walk probes upwards until an
        // entry is missing. A missing label ends its submenu, a submenu without labels ends its
        // menu, and a menu without entries ends the walk.
        for (int m = 0; m <= menu_index_max && res == KU_OK; ++m) {
            int found_in_menu = 0;
            for (int s = 0; s <= menu_index_max; ++s) {
                int found_in_submenu = 0;
                for (int l = 0; l <= menu_index_max; ++l) {
                    char label[64] = {};
                    int value = 0;
                    int mask = 0;
                    res = ku_option_menu(ku, m, s, l, label, sizeof label, &value, &mask, 0);
                    // The expected end of a submenu and not an error; any other result but KU_OK
                    // ends the verb.
                    if (res == KU_ERROR_NODATA)
                        break;
                    if (res != KU_OK)
                        return failure(o.err, "ku_option_menu", res);
                    ++found_in_submenu;
                    if (o.json)
                        entries.push_back({{"menu", m},
                                           {"submenu", s},
                                           {"label", l},
                                           {"text", zor::json::text(label)},
                                           {"value", value},
                                           {"mask", mask}});
                    else if (mask == 0) // a title
                        std::fprintf(o.out, "%d.%d.%d  %s\n", m, s, l, label);
                    else
                        std::fprintf(o.out, "%d.%d.%d  %-20s 0x%08x (mask 0x%08x)\n", m, s, l, label,
                                     static_cast<unsigned>(value), static_cast<unsigned>(mask));
                }
                found_in_menu += found_in_submenu;
                if (found_in_submenu == 0)
                    break;
            }
            // Each menu normally ends on a KU_ERROR_NODATA, so res must be reset or the loop would
            // stop after the first one. If menu 0 has submenus 0 and 1, the probe of 0.2.0 finds
            // nothing, but the menu had entries and the walk goes on to menu 1. If 1.0.0 is
            // missing too, res stays KU_ERROR_NODATA and the loop ends.
            res = found_in_menu == 0 ? KU_ERROR_NODATA : KU_OK;
        }
        if (o.json)
            zor::json::print(o.out, {{"entries", entries}});
        return done;
    }

    int file_read(const Output &o, ku_handle *ku) const
    {
        // Three forms are accepted: CODE shows an option, --set applies every option, and both
        // together set one option and show it.
        const bool one = !file_read_cv_.code.empty();
        if (!one && !file_set_)
            return zor::cli::usage_error("zorctl option file read", "give CODE, --set, or both", o.err);
        int value = 0;
        const int code = one ? code_of(file_read_cv_) : -1;
        // Without CODE, the code is -1 and there is no place for a value, as there is no single
        // one to show.
        const int res = ku_option_file_read(ku, 0, file_set_ ? 1 : 0, code, one ? &value : nullptr);
        if (res != KU_OK)
            return failure(o.err, "ku_option_file_read", res);
        if (!one)
            return done;
        // ku_option_file_read leaves the value alone when no file holds it.
        int probe = ~value;
        // Reads again, without setting anything, into a variable that starts as the complement of
        // the first answer. A stored option gives the same value both times, even if it is 0. For
        // one that no file holds, value stays 0 and probe stays -1, and the difference shows that
        // it is missing.
        ku_option_file_read(ku, 0, 0, code, &probe);
        if (probe != value) {
            std::fprintf(o.err, "zorctl: option %d: not in the options files\n", code);
            return failed;
        }
        print_value(o, code, value);
        return done;
    }

    int mode(const Output &o, ku_handle *ku) const
    {
        // A number is tried first and passed on as the mode word as it stands; only a text that is
        // not a number is looked up as a name.
        std::optional<int32_t> word = signed_number(mode_text_);
        if (!word) {
            const int parsed = ku_support_string2videomode(mode_text_.c_str(), 0);
            if (parsed == -1) {
                std::fprintf(o.err, "zorctl: unknown video mode: '%s'\n", mode_text_.c_str());
                return failed;
            }
            word = parsed;
        }
        if (int res = ku_videomode(ku, *word); res != KU_OK)
            return failure(o.err, "ku_videomode", res);
        int now = 0;
        // The mode is read back after setting, so the line shows what the board now reports and
        // not what was asked for.
        if (int res = ku_option_get(ku, option_videomode, &now); res != KU_OK)
            return failure(o.err, "ku_option_get", res);
        int channels = 0;
        int bits = 0;
        // These two reads only add to the report: their results are not tested, and a value that a
        // call leaves alone is shown as 0.
        ku_option_get(ku, option_audio_channels, &channels);
        ku_option_get(ku, option_audio_bits, &bits);
        if (o.json)
            zor::json::print(o.out, {{"videomode", now},
                                     {"name", zor::json::text(mode_text(now))},
                                     {"audiochannels", channels},
                                     {"audiobits", bits}});
        else
            std::fprintf(o.out, "Video mode:   %s (0x%08x), audio %d channels of %d bits\n",
                         mode_text(now).c_str(), static_cast<unsigned>(now), channels, bits);
        return done;
    }

    int sync(const Output &o, ku_handle *ku) const
    {
        // A missing polarity is passed as a null pointer and not as an empty string, which keeps
        // "not given" apart from a given word.
        const int word = ku_support_string2syncmode(
            sync_name_.c_str(), sync_polarity_.empty() ? nullptr : sync_polarity_.c_str());
        if (word == -1) {
            std::string given = sync_name_ + (sync_polarity_.empty() ? "" : " " + sync_polarity_);
            std::fprintf(o.err, "zorctl: unknown sync mode: '%s'\n", given.c_str());
            return failed;
        }
        if (int res = ku_sync(ku, word); res != KU_OK)
            return failure(o.err, "ku_sync", res);
        // The name is made from the word that was set, so the output need not match the spelling
        // typed.
        print_named(o, "sync", word, sync_text(word));
        return done;
    }

    int syncout(const Output &o, ku_handle *ku) const
    {
        // The library call takes char * and not const text, so it is given a copy. The pointers in
        // argv point into these strings, so words must not change size or go away before the call
        // returns.
        std::vector<std::string> words = syncout_words_;
        std::vector<char *> argv;
        argv.reserve(words.size());
        for (std::string &w : words)
            argv.push_back(w.data());
        const int word = ku_support_string2syncout(static_cast<int>(argv.size()), argv.data());
        if (word == -1) {
            std::string given;
            // Built from the member and not from the copy, so the message shows the words as they
            // were typed.
            for (const std::string &w : syncout_words_)
                given += (given.empty() ? "" : " ") + w;
            std::fprintf(o.err, "zorctl: unknown sync output: '%s'\n", given.c_str());
            return failed;
        }
        if (int res = ku_sync_output(ku, word); res != KU_OK)
            return failure(o.err, "ku_sync_output", res);
        print_named(o, "syncout", word, syncout_text(word));
        return done;
    }

    static void print_named(const Output &o, const char *key, int32_t word, const std::string &name)
    {
        // The word goes under the verb's own name, so the document's first key is "sync" or
        // "syncout".
        if (o.json)
            zor::json::print(o.out, {{key, word}, {"name", zor::json::text(name)}});
        else
            std::fprintf(o.out, "%s (0x%08x)\n", name.c_str(), static_cast<unsigned>(word));
    }

    CLI::App *option_, *get_, *set_, *load_, *save_, *menu_, *file_, *file_read_, *file_write_;
    CLI::App *mode_, *sync_, *syncout_;
    CodeValue get_cv_, set_cv_, load_cv_, save_cv_, file_read_cv_, file_write_cv_;
    bool file_set_ = false;
    std::string mode_text_, sync_name_, sync_polarity_;
    std::vector<std::string> syncout_words_;
};

} // namespace

std::unique_ptr<VerbGroup> option_verbs(CLI::App &zorctl) { return std::make_unique<OptionVerbs>(zorctl); }

} // namespace zorctl
