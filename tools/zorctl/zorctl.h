// zorctl: shows a video board's state through the device access library,
// one verb per service, as text for a person or as JSON for a script.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_output.h"
#include "vizovi.h"

namespace zorctl {

// Exit statuses: done, a board or request failed (usage errors: 2).
inline constexpr int done = 0;
inline constexpr int failed = 1;

// Where a verb writes, and in which form.
struct Output {
    std::FILE *out;
    std::FILE *err;
    bool json;
};

struct HandleCloser {
    void operator()(ku_handle *ku) const { ku_close(ku); }
};
using Handle = std::unique_ptr<ku_handle, HandleCloser>;

// An opened board and where it was found.
struct Board {
    Handle ku;
    int card = 0;
    std::string node;
};

// Which board a verb works on: a card index, or a device node to look up
// among the cards.
struct Target {
    int card = 0;
    std::string device; // empty: by card index
};

// The library's call that failed and its status: prints
// "zorctl: <call> failed: '<error text>'" on err and returns `failed`.
int failure(std::FILE *err, const char *call, int code);

// The card indexes tried, as zorinfo bounds them.
inline constexpr int max_cards = 64;

// Options whose codes the verbs use: the audio sample size and channels,
// the sync source and output, the video mode.
inline constexpr int option_audio_bits = 33;
inline constexpr int option_audio_channels = 63;
inline constexpr int option_sync = 64;
inline constexpr int option_syncout = 66;
inline constexpr int option_videomode = 68;

// Every jack's share of frame memory: ku_jack_memorysetup with
// KU_JACK_MEMORY_MAX records; `count` receives the driver's count.
int jack_memory_shares(ku_handle *ku, std::vector<ku_jack_memoryinfo> &records, int *count);

// Opens "PCI,card:N"; walks the card indexes until one has `node` as its
// device.  Stops at the first card that is not found.
int open_card(int card, Board &board);
int open_target(const Target &target, Board &board, std::FILE *err);

// Texts both forms of output use.
std::string timecode_text(int32_t word);
// A timecode text has separators (hh:mm:ss:ff); a text without is a word.
bool is_timecode_text(std::string_view text);
std::string mode_text(int32_t videomode);       // raster/colour/bits
std::string framerate_text(int32_t millihertz); // "29.970"
std::string sync_text(int32_t syncmode);
std::string iomode_text(int32_t iomode);

// The verbs; each returns the exit status.
int list(const Output &o);
int status(const Output &o, Board &board);
int timecode(const Output &o, Board &board, bool watch, std::optional<uint64_t> count);
int clock(const Output &o, Board &board);
int raster(const Output &o, Board &board, std::optional<int> id);
int name(const Output &o, const std::string &kind, const std::string &value);

// The kinds of value the name verb converts.
inline constexpr const char *name_kinds[] = {"videomode", "iomode", "sync", "syncout", "tc"};

} // namespace zorctl

namespace CLI {
class App;
}

namespace zorctl {

// A service's verbs: each group adds its subcommands to the command line
// before parsing and, after the board is open, runs its verb when one of
// them was chosen (nothing otherwise).
class VerbGroup {
public:
    virtual ~VerbGroup() = default;
    virtual std::optional<int> run(const Output &o, Board &board) = 0;
};
using VerbGroupMaker = std::unique_ptr<VerbGroup> (*)(CLI::App &zorctl);

// capture (capture_verbs.cpp).
std::unique_ptr<VerbGroup> capture_verbs(CLI::App &zorctl);

// Every service's group, in the order of the help text.
std::vector<VerbGroupMaker> verb_groups();

// The video control verbs: output, goto, points, periph.
std::unique_ptr<VerbGroup> control_verbs(CLI::App &zorctl);
// Jacks (jack_verbs.cpp); content keys, random bytes, public key (key_verbs.cpp).
std::unique_ptr<VerbGroup> jack_verbs(CLI::App &zorctl);
std::unique_ptr<VerbGroup> key_verbs(CLI::App &zorctl);
// dma, vsync and lut (memory_verbs.cpp).
std::unique_ptr<VerbGroup> memory_verbs(CLI::App &zorctl);
// The groups (one file each).
std::unique_ptr<VerbGroup> option_verbs(CLI::App &zorctl);
// The deck and the master and slave settings.
std::unique_ptr<VerbGroup> vtr_verbs(CLI::App &zorctl);
// play, record and the slave display list.
std::unique_ptr<VerbGroup> play_verbs(CLI::App &zorctl);
// check: every service tried, the board left as it was (check_verb.cpp).
std::unique_ptr<VerbGroup> check_verb(CLI::App &zorctl);

// The command line; returns the exit status.
int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err);

} // namespace zorctl
