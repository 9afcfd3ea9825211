// zorctl play|record|slave mode|slave list: frames played from frame memory and
// recorded into it, at once or in step with the deck, the slave mode and
// the display list the board keeps as a slave.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "zorctl.h"

namespace zorctl {
namespace {

// Frame numbers are passed to the library as int, so a larger one must be refused at parsing.
constexpr uint64_t frame_max = INT32_MAX;
constexpr int list_default = 8;
// The display list gives fields and speeds in 1/65536 units: a speed of 65536 is 1.0 and one of
// -32768 is -0.5.
constexpr double fixed_one = 65536.0;

// One verb that moves frames: its fixed texts, the library call that starts it, and the options
// parsed for it. Play and record share all their code through this, which works because both calls
// fit the Start signature.
struct Transfer {
    using Start = int (*)(ku_handle *, int, int, double, int, int);
    Transfer(const char *w, const char *h, const char *c, const char *d, Start s)
        : word(w), help(h), call(c), doing(d), start(s)
    {
    }
    const char *word;
    const char *help;
    const char *call;
    const char *doing;
    Start start;
    CLI::App *app = nullptr;
    std::string in, out, tc;
    // Stays at normal speed for a verb that has no --speed option.
    double speed = 1.0;
};

class PlayVerbs : public VerbGroup {
public:
    explicit PlayVerbs(CLI::App &zorctl)
    {
        // Taken by reference, because the options store the addresses of these strings; a copy
        // would be gone by the time the command line is parsed.
        for (Transfer &t : transfers_) {
            t.app = zorctl.add_subcommand(t.word, t.help);
            t.app->add_option("IN", t.in, "the first frame")
                ->required()
                ->check(zor::cli::number_from("a frame", 0, frame_max));
            t.app->add_option("OUT", t.out, "the end frame")
                ->required()
                ->check(zor::cli::number_from("a frame", 0, frame_max));
            t.app->add_option("--tc", t.tc, "start in step with the deck cued to this timecode, hh:mm:ss:ff")
                ->type_name("TC")
                ->check(zor::cli::check("a timecode hh:mm:ss:ff", is_timecode_text));
        }
        // Index 0 is play, so the order of transfers_ matters here. Record gets no --speed and
        // always starts at 1.0.
        transfers_[0]
            .app->add_option("--speed", transfers_[0].speed, "1 normal speed, negative backwards")
            ->type_name("S");
        slave_ = zorctl.add_subcommand("slave", "the board as a slave");
        slave_->require_subcommand(1);
        mode_ = slave_->add_subcommand("mode", "run as a slave of an edit controller, or not");
        // The list of permitted words also guarantees that number() can convert the text in
        // slave_mode.
        mode_->add_option("MODE", mode_text_, "0 off, 4 or 5 the slave modes")
            ->required()
            ->check(CLI::IsMember({"0", "4", "5"}));
        list_ = slave_->add_subcommand("list", "the display list: the frames the board shows next");
        list_->add_option("--count", count_, "entries to show (default 8)")
            ->type_name("N")
            ->check(zor::cli::number_from("a count", 1, 4096));
    }

    std::optional<int> run(const Output &o, Board &board) override
    {
        for (const Transfer &t : transfers_)
            if (t.app->parsed())
                return transfer(o, board, t);
        if (mode_->parsed())
            return slave_mode(o, board);
        if (list_->parsed())
            return list(o, board);
        return std::nullopt;
    }

private:
    // Only for text that has passed its validator, as the result is dereferenced unchecked; an
    // empty text must be handled by the caller, as list does for --count.
    static int number(const std::string &text) { return static_cast<int>(*zor::cli::decimal(text)); }

    static int transfer(const Output &o, Board &board, const Transfer &t)
    {
        int tc = 0;
        // A zero tc stands for no timecode and starts the transfer at once. A timecode that cannot
        // be converted ends the verb before the board is asked to move anything.
        if (!t.tc.empty() && ku_asc2tc(board.ku.get(), t.tc.c_str(), &tc) != KU_OK)
            return failure(o.err, "ku_asc2tc", KU_ERROR_PARAMETER);
        const int in = number(t.in), out = number(t.out);
        // Calls ku_memory_play or ku_memory_record through the table entry; t.call holds the
        // matching name for the message.
        if (int res = t.start(board.ku.get(), in, out, t.speed, tc, 0); res != KU_OK)
            return failure(o.err, t.call, res);
        if (o.json) {
            // The verb itself is the first key, as in "play": "Playing". The "tc" key is present
            // even without a timecode, as an empty string.
            zor::json::print(o.out, {{t.word, std::string(t.doing)},
                                     {"in", in},
                                     {"out", out},
                                     {"speed", t.speed},
                                     {"tc", tc != 0 ? timecode_text(tc) : std::string()}});
            return done;
        }
        std::fprintf(o.out, "%s frames %d to %d at speed %g", t.doing, in, out, t.speed);
        if (tc != 0)
            std::fprintf(o.out, ", in step with the deck from %s", timecode_text(tc).c_str());
        std::fprintf(o.out, "\n");
        return done;
    }

    int slave_mode(const Output &o, Board &board) const
    {
        const int mode = number(mode_text_);
        if (int res = ku_slave(board.ku.get(), mode); res != KU_OK)
            return failure(o.err, "ku_slave", res);
        if (o.json)
            zor::json::print(o.out, {{"slavemode", mode}});
        else if (mode == 0)
            std::fprintf(o.out, "Slave mode: off\n");
        else
            std::fprintf(o.out, "Slave mode: %d\n", mode);
        return done;
    }

    int list(const Output &o, Board &board) const
    {
        // count is passed by address, so the call can change it. It goes in as the room in the
        // arrays, and the loops below run to the value it has afterwards, which must not be above
        // n or they would read past the vectors.
        int count = count_.empty() ? list_default : number(count_);
        const auto n = static_cast<size_t>(count);
        // Every array has n elements, as one count covers them all; an array added to the call
        // needs the same size.
        std::vector<int> frame(n), field(n), speed(n), preset(n), apreset(n);
        std::vector<uint64_t> clipid(n);
        uint64_t tick = 0, clock = 0;
        int timecode = 0, userbytes = 0;
        const int res = ku_slaveinfo_displaylist(board.ku.get(), &tick, &clock, frame.data(), field.data(),
                                                 speed.data(), preset.data(), clipid.data(), &count,
                                                 &timecode, &userbytes, nullptr, apreset.data());
        if (res != KU_OK)
            return failure(o.err, "ku_slaveinfo_displaylist", res);
        // Joins the whole frame and its fraction: frame 100 with field 32768 is position 100.5.
        const auto position = [&](int k) { return frame[k] + field[k] / fixed_one; };
        if (o.json) {
            zor::json::Document entries = zor::json::Document::array();
            // JSON carries the raw frame and field next to the computed position, so no precision
            // is lost to the division or to rounding as in the table below.
            for (int k = 0; k < count; ++k)
                entries.push_back({{"frame", frame[k]},
                                   {"field", field[k]},
                                   {"position", position(k)},
                                   {"speed", speed[k] / fixed_one},
                                   {"preset", preset[k]},
                                   {"audiopreset", apreset[k]},
                                   {"clipid", clipid[k]}});
            zor::json::print(o.out,
                             {{"tick", tick}, {"timecode", timecode_text(timecode)}, {"entries", entries}});
            return done;
        }
        // uint64_t is unsigned long on some platforms, so the cast is needed to match %llu
        // everywhere.
        std::fprintf(o.out, "Tick %llu, timecode %s\n", static_cast<unsigned long long>(tick),
                     timecode_text(timecode).c_str());
        // The column widths repeat those of the rows below; change both together to keep the table
        // aligned.
        std::fprintf(o.out, "%5s %12s %7s %6s %6s %8s\n", "Entry", "Position", "Speed", "Preset", "Audio",
                     "Clip");
        for (int k = 0; k < count; ++k)
            std::fprintf(o.out, "%5d %12.3f %7.3f %6d %6d %8llu\n", k, position(k), speed[k] / fixed_one,
                         preset[k], apreset[k], static_cast<unsigned long long>(clipid[k]));
        return done;
    }

    // Play must stay first, because the constructor adds --speed to entry 0. The array has a fixed
    // size, so its elements keep the addresses the options were bound to.
    Transfer transfers_[2] = {
        {"play", "play frames IN to OUT of the frame memory to the output", "ku_memory_play", "Playing",
         ku_memory_play},
        {"record", "record the input into frames IN to OUT of the frame memory", "ku_memory_record",
         "Recording", ku_memory_record},
    };
    CLI::App *slave_ = nullptr, *mode_ = nullptr, *list_ = nullptr;
    std::string count_, mode_text_;
};

} // namespace

// Created on the heap and handed over by pointer, so the addresses bound in the constructor stay
// valid when ownership passes to the caller.
std::unique_ptr<VerbGroup> play_verbs(CLI::App &zorctl) { return std::make_unique<PlayVerbs>(zorctl); }

} // namespace zorctl
