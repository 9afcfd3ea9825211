// zorctl vtr status|raw|edit|master|slave: the deck on the board's
// deck-control port and the board's master and slave settings.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "command_line.h"
#include "zorctl.h"

namespace zorctl {
namespace {

// A fifth of a second in microseconds. It is both the sleep between two looks at the deck and the
// step by which cue() counts its waiting time.
constexpr int cue_poll_us = 200000;

// Transport modes the driver reports, by name.
struct DeckModeName {
    uint32_t mode;
    const char *name;
};
constexpr DeckModeName deck_modes[] = {
    {1, "stop"},     {14, "cued"}, {15, "play"},    {16, "record"},
    {17, "shuttle"}, {18, "cue"},  {22, "preroll"}, {24, "postroll"},
};

// A mode that is not in the table becomes "mode 5", say. status() recognises that case by the
// prefix "mode ", so no name in the table may begin that way.
std::string deck_mode_name(uint32_t mode)
{
    for (const DeckModeName &m : deck_modes)
        if (m.mode == mode)
            return m.name;
    return "mode " + std::to_string(mode);
}

// Decimal with an optional sign, or hexadecimal after 0x; 32 bits.
std::optional<int32_t> value_of(std::string_view text)
{
    // The sign is taken off before the prefix is looked for, so "-0x10" is read as -16.
    bool negative = text.starts_with("-");
    if (negative)
        text.remove_prefix(1);
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    // Parsed as unsigned, so that full 32-bit patterns fit: "0xffffffff" is accepted and becomes
    // -1. A value that needs more than 32 bits is an error.
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    // The number must use up the whole text: "12x" fails, and so does "0x", of which nothing is
    // left after the prefix.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // The negation is done in unsigned arithmetic, where wrapping is defined: 5 becomes
    // 0xfffffffb, which is -5 as int32_t.
    return static_cast<int32_t>(negative ? 0u - v : v);
}

// Only trims the blanks. An empty result is kept as it is, so JSON carries an empty string while
// the text form of status() puts a "-" in its place.
std::string trimmed_vtrinfo(int32_t info)
{
    char text[160];
    ku_support_vtrinfo2string(text, sizeof text, info);
    std::string s = text;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The verb group for the deck. The constructor binds the options to members of this object, the
// parse fills them, and run() then picks the handler. The object must therefore stay at one
// address from construction until the verb has run.
class VtrVerbs : public VerbGroup {
public:
    explicit VtrVerbs(CLI::App &zorctl)
    {
        vtr_ = zorctl.add_subcommand("vtr", "the deck on the deck-control port, master and slave settings");
        vtr_->require_subcommand(1);
        status_ = vtr_->add_subcommand("status", "the deck's mode, timecode and status");
        raw_ = vtr_->add_subcommand("raw", "send a raw deck command given in hex and show the reply");
        raw_->add_option("HEX", raw_text_, "command code (three digits) then data bytes, such as 60C01")
            ->required()
            ->check(zor::cli::check("hex digits: a three-digit code and up to 16 data bytes",
                                    [](std::string_view t) {
                                        // Only hex digits are counted, so "60C 01" comes to 5 just
                                        // like "60C01". The upper limit is three digits of code
                                        // plus two for each of 16 data bytes, 35 in all.
                                        size_t digits = 0;
                                        for (char c : t)
                                            digits += std::isxdigit(static_cast<unsigned char>(c)) ? 1 : 0;
                                        return digits >= 1 && digits <= 3 + 32;
                                    }));
        edit_ = vtr_->add_subcommand(
            "edit", "cue the deck, then start a play edit of FRAMES frames at the in point TC");
        // The check here only asks for a separator in the text; the conversion, which can still
        // fail, happens in edit() once there is a board.
        edit_->add_option("TC", edit_tc_, "the in point, hh:mm:ss:ff")
            ->required()
            ->check(zor::cli::check("a timecode hh:mm:ss:ff", is_timecode_text));
        edit_->add_option("FRAMES", edit_frames_, "the edit length")
            ->required()
            ->check(zor::cli::number_from("a frame count", 1, INT32_MAX));
        // Master and slave get the same pair of subcommands. The loop variable must be a
        // reference: the options are bound to the strings inside each Side, and a copy would be
        // gone before the parse.
        for (Side &side : sides_) {
            side.app = vtr_->add_subcommand(side.word, side.help);
            side.app->require_subcommand(1);
            side.get = side.app->add_subcommand("get", "read a setting");
            side.get->add_option("OPCODE", side.get_code, "the setting's code")
                ->required()
                ->check(zor::cli::number_from("a code", 0, INT32_MAX));
            side.set = side.app->add_subcommand("set", "set a setting (master: send an opcode)");
            side.set->add_option("OPCODE", side.set_code, "the setting's code")
                ->required()
                ->check(zor::cli::number_from("a code", 0, INT32_MAX));
            // Checked with the same function that set() converts with, so set() can rely on
            // getting a value.
            side.set->add_option("VALUE", side.value, "the value (decimal, or hex after 0x)")
                ->required()
                ->check(zor::cli::check("a 32-bit number",
                                        [](std::string_view t) { return value_of(t).has_value(); }));
        }
    }

    // Returns no value when no verb of this group was given, which tells the caller to ask the
    // next group. Otherwise the handler's status is the result of the whole run.
    std::optional<int> run(const Output &o, Board &board) override
    {
        if (status_->parsed())
            return status(o, board);
        if (raw_->parsed())
            return raw(o, board);
        if (edit_->parsed())
            return edit(o, board);
        for (const Side &side : sides_) {
            if (side.get->parsed())
                return get(o, board, side);
            if (side.set->parsed())
                return set(o, board, side);
        }
        return std::nullopt;
    }

private:
    struct Side {
        Side(const char *w, const char *h, bool m) : word(w), help(h), master(m) {}
        // Both the subcommand's name and the key under which the JSON output gives the setting's
        // code.
        const char *word;
        const char *help;
        // Chooses between the master and the slave calls in get() and set().
        bool master;
        CLI::App *app = nullptr, *get = nullptr, *set = nullptr;
        std::string get_code, set_code, value;
    };

    // For texts that number_from has already accepted, with bounds that fit an int; the optional
    // is dereferenced without a test.
    static int number(const std::string &text) { return static_cast<int>(*zor::cli::decimal(text)); }

    // Asks the driver for the master state, with request and reply in the same struct. The header
    // is written after the memset, which would wipe it otherwise. Clearing the rest keeps
    // leftovers of an earlier poll out of the next one, as cue() passes the same struct again and
    // again.
    static int master_state(ku_handle *ku, oxlink_masterinfo &m)
    {
        std::memset(&m, 0, sizeof m);
        m.base.cmd_size = sizeof m;
        m.base.cmd_magic = OXLINK_IDLE_MAGIC;
        return ox_driver_call(ku, OXLINK_REQ_MASTERINFO, &m);
    }

    int status(const Output &o, Board &board) const
    {
        oxlink_masterinfo m;
        if (int res = master_state(board.ku.get(), m); res != KU_OK)
            return failure(o.err, "ox_driver_call", res);
        const std::string tc = timecode_text(static_cast<int32_t>(m.vtr_timecode));
        const std::string info = trimmed_vtrinfo(static_cast<int32_t>(m.vtr_info));
        if (o.json) {
            zor::json::print(o.out, {{"mode", static_cast<int64_t>(m.vtr_mode)},
                                     {"modename", deck_mode_name(m.vtr_mode)},
                                     {"timecode", tc},
                                     {"status", info},
                                     {"editing", m.vtr_editing != 0},
                                     {"error", static_cast<int64_t>(m.vtr_error)}});
            return done;
        }
        const std::string name = deck_mode_name(m.vtr_mode);
        // A mode with a name is shown with its number, as in "play (mode 15)". One without already
        // carries its number, which would otherwise appear twice.
        if (name.starts_with("mode "))
            std::fprintf(o.out, "Deck:     %s\n", name.c_str());
        else
            std::fprintf(o.out, "Deck:     %s (mode %u)\n", name.c_str(), m.vtr_mode);
        std::fprintf(o.out, "Timecode: %s\n", tc.c_str());
        std::fprintf(o.out, "Status:   %s\n", info.empty() ? "-" : info.c_str());
        std::fprintf(o.out, "Editing:  %s\n", m.vtr_editing ? "yes" : "no");
        // The text form has an error line only when there is an error; JSON has the field each
        // time, with 0 for none.
        if (m.vtr_error != 0)
            std::fprintf(o.out, "Error:    %s\n", ku_geterrortext(static_cast<int>(m.vtr_error)));
        return done;
    }

    int raw(const Output &o, Board &board) const
    {
        // The call wants a writable buffer, while this method is const, so it gets a copy.
        std::string command = raw_text_;
        char reply[64] = {};
        if (int res = ku_vtrmaster_raw(board.ku.get(), command.data(), reply); res != KU_OK)
            return failure(o.err, "ku_vtrmaster_raw", res);
        if (o.json)
            zor::json::print(o.out, {{"reply", std::string(reply)}});
        else
            std::fprintf(o.out, "Reply: %s\n", reply);
        return done;
    }

    // Cues the deck to the pre-roll point of tc and waits until it is
    // there, as long as any deck wait may take.
    static int cue(const Output &o, Board &board, int tc, int frames, oxlink_masterinfo &m)
    {
        ku_handle *ku = board.ku.get();
        // Sends the in point, the length and last the pre-roll, which is as long as the edit
        // itself. The first refusal ends the sequence, and polling starts only when all three were
        // accepted.
        for (auto [opcode, value] : {std::pair{KU_VTR_INPOINT, tc}, std::pair{KU_VTR_NFRAMES, frames},
                                     std::pair{KU_VTR_NFRAMES_PREROLL, frames}})
            if (int res = ku_vtrmaster(ku, opcode, value); res != KU_OK)
                return failure(o.err, "ku_vtrmaster", res);
        // Adds up the time asked for in sleeps rather than reading a clock, so slow driver calls
        // lengthen the real wait. Each look comes after a sleep: a limit of one second would give
        // five looks, at 0.2 to 1.0 seconds.
        for (long long waited = 0; waited < KU_VTR_WAIT_LIMIT_US; waited += cue_poll_us) {
            ku_usleep(ku, cue_poll_us);
            if (int res = master_state(ku, m); res != KU_OK)
                return failure(o.err, "ox_driver_call", res);
            // Tested before the mode, so a deck that reports an error counts as failed even if its
            // mode reads as cued.
            if (m.vtr_error != 0)
                return failure(o.err, "the deck's cue", static_cast<int>(m.vtr_error));
            // On success m still holds the state from this last look, and edit() takes the cue
            // position from it.
            if (m.vtr_mode == KU_VTR_MODE_CUED)
                return done;
        }
        return failure(o.err, "the deck's cue", KU_ERROR_TIMEOUT);
    }

    int edit(const Output &o, Board &board) const
    {
        int tc = 0;
        // Whatever code the conversion returns, the user is told of a bad parameter.
        if (ku_asc2tc(board.ku.get(), edit_tc_.c_str(), &tc) != KU_OK)
            return failure(o.err, "ku_asc2tc", KU_ERROR_PARAMETER);
        const int frames = number(edit_frames_);
        oxlink_masterinfo m;
        if (int res = cue(o, board, tc, frames, m); res != done)
            return res;
        // Read from the last poll, before the edit is started, so it shows where the deck stood
        // when cued; deck_tc below is the position that comes back from starting the edit.
        const std::string cued = timecode_text(static_cast<int32_t>(m.vtr_timecode));
        uint64_t when = 0;
        int deck_tc = 0;
        const int res = ku_vtrcontrol64(board.ku.get(), 0, 1, tc, frames, &when, &deck_tc, 0);
        // Not running yet is the deck rolling up to the edit.
        if (res != KU_OK && res != KU_ERROR_NOTRUNNING)
            return failure(o.err, "ku_vtrcontrol64", res);
        // Both accepted results count as success and differ only in this word: KU_OK gives
        // "editing", KU_ERROR_NOTRUNNING gives "rolling".
        const char *state = res == KU_OK ? "editing" : "rolling";
        if (o.json) {
            zor::json::print(o.out, {{"cued", cued},
                                     {"inpoint", timecode_text(tc)},
                                     {"frames", frames},
                                     {"tick", static_cast<int64_t>(when)},
                                     {"deck", timecode_text(deck_tc)},
                                     {"state", std::string(state)}});
            return done;
        }
        std::fprintf(o.out, "Deck cued at %s\n", cued.c_str());
        std::fprintf(o.out, "Edit: %d frames from %s at tick %llu; deck at %s, %s\n", frames,
                     timecode_text(tc).c_str(), static_cast<unsigned long long>(when),
                     timecode_text(deck_tc).c_str(), state);
        return done;
    }

    int get(const Output &o, Board &board, const Side &side) const
    {
        const int code = number(side.get_code);
        // The slave call has no second result, so high stays 0 on that side. JSON prints it for
        // both sides to keep one shape; the text form leaves it out.
        int value = 0, high = 0;
        const int res = side.master ? ku_vtrmaster_get(board.ku.get(), code, &value, &high)
                                    : ku_vtrslave_get(board.ku.get(), code, &value);
        if (res != KU_OK)
            return failure(o.err, side.master ? "ku_vtrmaster_get" : "ku_vtrslave_get", res);
        // The code stands under the side's own word, so reading master setting 7 gives "master": 7
        // next to its value.
        if (o.json)
            zor::json::print(o.out, {{side.word, code}, {"value", value}, {"high", high}});
        else
            std::fprintf(o.out, "%s %d: %d (0x%x)\n", side.master ? "Master" : "Slave", code, value,
                         static_cast<unsigned>(value));
        return done;
    }

    int set(const Output &o, Board &board, const Side &side) const
    {
        const int code = number(side.set_code);
        // The option's check ran the same conversion, so there is a value to take.
        const int value = *value_of(side.value);
        const int res = side.master ? ku_vtrmaster(board.ku.get(), code, value)
                                    : ku_vtrslave_set(board.ku.get(), code, value);
        if (res != KU_OK)
            return failure(o.err, side.master ? "ku_vtrmaster" : "ku_vtrslave_set", res);
        // Reports the value that was sent; the setting is not read back from the board.
        if (o.json)
            zor::json::print(o.out, {{side.word, code}, {"value", value}});
        else
            std::fprintf(o.out, "%s %d set to %d\n", side.master ? "Master" : "Slave", code, value);
        return done;
    }

    CLI::App *vtr_ = nullptr, *status_ = nullptr, *raw_ = nullptr, *edit_ = nullptr;
    // Targets of the options; they hold what the user typed once the parse is done.
    std::string raw_text_, edit_tc_, edit_frames_;
    // Initialised before the constructor's body runs, which then adds the subcommands and stores
    // their pointers here.
    Side sides_[2] = {{"master", "the board's master settings and opcodes", true},
                      {"slave", "the board's slave settings", false}};
};

} // namespace

// The maker listed in verb_groups(). It has to be called before the parse, since constructing the
// group is what adds the verb to zorctl.
std::unique_ptr<VerbGroup> vtr_verbs(CLI::App &zorctl) { return std::make_unique<VtrVerbs>(zorctl); }

} // namespace zorctl
