// zorctl timecode: the timecodes the board received and sent, once or a
// line per change.
#include <chrono>
#include <cstdio>
#include <thread>

#include "zorctl.h"

namespace zorctl {
namespace {

using zor::json::Document;

// One kind of timecode, read the same way from either direction; of a
// field pair the first field.
struct Kind {
    const char *label;
    const char *key;
    // A plain function pointer, since the lambdas below capture nothing. It hides whether the
    // field is a single word or the first of a pair.
    int32_t (*word)(const ku_timecode_info &);
};

// The table, the JSON object and the test for a change all walk this list, so a new row takes part
// in all three.
constexpr Kind kinds[] = {
    {"LTC", "ltc", [](const ku_timecode_info &t) { return t.dltc_tc; }},
    {"VITC", "vitc", [](const ku_timecode_info &t) { return t.dvitc_tc[0]; }},
    {"Film", "film", [](const ku_timecode_info &t) { return t.dfilm_tc[0]; }},
    {"Production", "production", [](const ku_timecode_info &t) { return t.dprod_tc[0]; }},
    {"Analog LTC", "analog_ltc", [](const ku_timecode_info &t) { return t.altc_tc; }},
    {"Analog VITC", "analog_vitc", [](const ku_timecode_info &t) { return t.avitc_tc[0]; }},
    {"Analog film", "analog_film", [](const ku_timecode_info &t) { return t.afilm_tc[0]; }},
    {"Analog production", "analog_production", [](const ku_timecode_info &t) { return t.aprod_tc[0]; }},
    {"VTR", "vtr", [](const ku_timecode_info &t) { return t.vtr_tc; }},
};

// How often --watch looks; a frame lasts 16 ms and more.
constexpr auto watch_period = std::chrono::milliseconds(2);

// Both directions come from one driver call and are kept together, so a reading is copied and
// compared as a whole.
struct Reading {
    ku_timecode_info received{};
    ku_timecode_info sent{};

    uint64_t tick() const
    {
        // The halves are signed, so each goes through uint32_t first. Otherwise a low half with
        // its top bit set would be sign-extended and overwrite the high half: high 1 and low -1
        // must give 0x1ffffffff.
        return static_cast<uint64_t>(static_cast<uint32_t>(received.tick_high)) << 32 |
               static_cast<uint32_t>(received.tick);
    }
    // Compares the raw words in both directions and stops at the first difference. The tick is
    // left out, so a reading that differs in its tick alone is no change.
    bool same_timecodes(const Reading &other) const
    {
        for (const Kind &k : kinds)
            if (k.word(received) != k.word(other.received) || k.word(sent) != k.word(other.sent))
                return false;
        return true;
    }
};

Document direction_object(const ku_timecode_info &t)
{
    Document d = Document::object();
    for (const Kind &k : kinds)
        d[k.key] = timecode_text(k.word(t));
    return d;
}

Document reading_object(const Reading &r)
{
    return {
        {"tick", r.tick()}, {"received", direction_object(r.received)}, {"sent", direction_object(r.sent)}};
}

void print_table(std::FILE *out, const Reading &r)
{
    std::fprintf(out, "Tick: %llu\n", static_cast<unsigned long long>(r.tick()));
    std::fprintf(out, "%-18s  %-12s  %s\n", "Timecode", "Received", "Sent");
    for (const Kind &k : kinds)
        std::fprintf(out, "%-18s  %-12s  %s\n", k.label, timecode_text(k.word(r.received)).c_str(),
                     timecode_text(k.word(r.sent)).c_str());
}

// The text line shows LTC alone, though a change of any kind triggers it, so two lines can differ
// in nothing but the tick. In JSON each change is a full document of its own.
void print_change(const Output &o, const Reading &r)
{
    if (o.json)
        zor::json::print(o.out, reading_object(r));
    else
        std::fprintf(o.out, "tick %llu  received LTC %s  sent LTC %s\n",
                     static_cast<unsigned long long>(r.tick()), timecode_text(r.received.dltc_tc).c_str(),
                     timecode_text(r.sent.dltc_tc).c_str());
    // Output to a pipe is usually held back in blocks; flushing lets a reader see each change as
    // it happens.
    std::fflush(o.out);
}

int read(ku_handle *ku, Reading &r) { return ku_timecode_feedback(ku, &r.received, &r.sent); }

} // namespace

int timecode(const Output &o, Board &board, bool watch, std::optional<uint64_t> count)
{
    Reading now;
    if (int res = read(board.ku.get(), now); res != KU_OK)
        return failure(o.err, "ku_timecode_feedback", res);
    if (!watch) {
        if (o.json)
            zor::json::print(o.out, reading_object(now));
        else
            print_table(o.out, now);
        return done;
    }
    // A line for the first reading and one for each change after it.
    print_change(o, now);
    // Starts at 1 because the first reading is already printed. A count of 1 ends without waiting,
    // and 3 waits for two changes. With no count the loop runs until a read fails or the process
    // is stopped.
    for (uint64_t lines = 1; !count || lines < *count;) {
        std::this_thread::sleep_for(watch_period);
        Reading next;
        if (int res = read(board.ku.get(), next); res != KU_OK)
            return failure(o.err, "ku_timecode_feedback", res);
        // Only a printed line counts towards the limit. As now is replaced on a change alone, each
        // comparison is with the reading printed last.
        if (next.same_timecodes(now))
            continue;
        now = next;
        print_change(o, now);
        ++lines;
    }
    return done;
}

} // namespace zorctl
