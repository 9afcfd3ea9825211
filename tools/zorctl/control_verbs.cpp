// zorctl's video control verbs: what the output shows, the playback
// position and points, and the board's peripherals.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "zorctl.h"

namespace zorctl {
namespace {

// Upper bound for frame and peripheral numbers on the command line. It is the largest value an
// int32_t holds, so number() can narrow a checked text to int without loss.
constexpr uint64_t frame_max = INT32_MAX;

// The words of `output` and the commands they send.
struct OutputMode {
    // Both what the user types and what the JSON output reports; the text output uses shown
    // instead.
    std::string_view word;
    const char *shown; // what the text output says
    // Names the library function behind send, so that failure can say which call went wrong.
    const char *call;
    int (*send)(ku_handle *);
};

// Gives ku_showinput the one-argument signature that OutputMode::send needs, by fixing its other
// two arguments.
int show_input(ku_handle *ku) { return ku_showinput(ku, 2, 0); }

// A new mode needs a row here, and its word also has to go into the help and check texts in
// ControlVerbs, which are written out by hand.
constexpr OutputMode output_modes[] = {
    {"stop", "stopped", "ku_stop", ku_stop},
    {"black", "black", "ku_black", ku_black},
    {"bars", "colour bar", "ku_colorbar", ku_colorbar},
    {"live", "live", "ku_live", ku_live},
    {"input", "input", "ku_showinput", show_input},
};

// Matches the whole word, case included: "Live" finds nothing. The parser's check uses the null
// result to refuse a word, and output() uses the row itself.
const OutputMode *output_mode(std::string_view word)
{
    for (const OutputMode &m : output_modes)
        if (m.word == word)
            return &m;
    return nullptr;
}

// Returns 0 to 15, or -1 for any other character, so callers must test the sign before they shift
// or combine digits.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Pairs of hex digits, 1 to KU_PERIPH_MAXSIZE bytes; nothing when the
// text is not that.
std::optional<std::vector<unsigned char>> hex_bytes(std::string_view text)
{
    // The size is tested before anything is decoded. An odd length is refused here, which also
    // keeps text[i + 1] in the loop below within the text.
    if (text.empty() || text.size() % 2 != 0 || text.size() / 2 > KU_PERIPH_MAXSIZE)
        return std::nullopt;
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = hex_digit(text[i]);
        int low = hex_digit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // The first digit is the high half: "2c" gives 2 << 4 | 12 = 44, and the text "0a1b2c"
        // gives the bytes 10, 27, 44.
        bytes.push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return bytes;
}

std::string hex_text(const std::vector<unsigned char> &bytes)
{
    std::string text;
    // Two digits and the terminating null that snprintf writes.
    char pair[3];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// Sixteen bytes a line, each line led by its offset.
void print_dump(std::FILE *out, const std::vector<unsigned char> &bytes)
{
    // Offsets are in hex, so 20 bytes give a line "0000:" with 16 bytes and a line "0010:" with
    // the other 4. An empty buffer prints nothing.
    for (size_t line = 0; line < bytes.size(); line += 16) {
        std::fprintf(out, "%04zx:", line);
        for (size_t i = line; i < bytes.size() && i < line + 16; ++i)
            std::fprintf(out, " %02x", bytes[i]);
        std::fputc('\n', out);
    }
}

// The constructor declares the verbs and binds their arguments to string members; parsing fills
// and checks those strings; run then looks for the verb that was parsed and calls its method. The
// methods convert the strings without testing them again, so each relies on the check attached to
// its option in the constructor.
class ControlVerbs : public VerbGroup {
public:
    explicit ControlVerbs(CLI::App &zorctl)
    {
        output_ = zorctl.add_subcommand("output", "choose what the output shows");
        output_->add_option("MODE", mode_, "stop, black, bars, live or input")
            ->required()
            ->check(zor::cli::check("one of stop, black, bars, live, input",
                                    [](std::string_view w) { return output_mode(w) != nullptr; }));

        goto_ = zorctl.add_subcommand("goto", "go to a frame of the frame memory");
        goto_->add_option("FRAME", frame_, "the frame, from 0")
            ->required()
            ->check(zor::cli::number_from("a frame", 0, frame_max));

        points_ = zorctl.add_subcommand("points", "set the in and out points of playback");
        points_->add_option("IN", in_, "the first frame")
            ->required()
            ->check(zor::cli::number_from("a frame", 0, frame_max));
        points_->add_option("OUT", out_, "the end frame")
            ->required()
            ->check(zor::cli::number_from("a frame", 0, frame_max));

        periph_ = zorctl.add_subcommand("periph", "read or write a board peripheral");
        // Exactly one of get and set must follow, so a bare "periph" is a usage error and doesn't
        // reach run.
        periph_->require_subcommand(1);
        periph_get_ = periph_->add_subcommand("get", "read SIZE bytes and show them in hex");
        periph_get_->add_option("SUB", sub_, "the peripheral")
            ->required()
            ->check(zor::cli::number_from("a peripheral", 0, frame_max));
        periph_get_->add_option("SIZE", size_, "bytes to read")
            ->required()
            ->check(zor::cli::number_from("a size", 1, KU_PERIPH_MAXSIZE));
        periph_set_ = periph_->add_subcommand("set", "write bytes given in hex, or a file's bytes");
        periph_set_->add_option("SUB", set_sub_, "the peripheral")
            ->required()
            ->check(zor::cli::number_from("a peripheral", 0, frame_max));
        // HEX isn't marked as required, because --file can take its place. The check decodes the
        // text and drops the bytes; periph_set decodes it a second time.
        CLI::Option *hex =
            periph_set_->add_option("HEX", hex_, "the bytes as pairs of hex digits, such as 0a1b2c")
                ->check(zor::cli::check("pairs of hex digits, 1 to 32768 bytes",
                                        [](std::string_view t) { return hex_bytes(t).has_value(); }));
        CLI::Option *file =
            periph_set_->add_option("--file", file_, "write this file's bytes instead")->type_name("PATH");
        // Set on one option only, but CLI11 applies an exclusion in both directions.
        hex->excludes(file);
        // One of the two must be given; checked while parsing, so a usage
        // error opens no board.
        periph_set_->callback([hex, file] {
            if (hex->count() == 0 && file->count() == 0)
                throw CLI::RequiredError("HEX or --file");
        });
    }

    // An empty result means that no verb of this group was given, which is different from a verb
    // that ran and returned a status.
    std::optional<int> run(const Output &o, Board &board) override
    {
        if (output_->parsed())
            return output(o, board);
        if (goto_->parsed())
            return go_to(o, board);
        if (points_->parsed())
            return points(o, board);
        // The two leaf verbs are tested, not periph_, since periph_ counts as parsed for both of
        // them.
        if (periph_get_->parsed())
            return periph_get(o, board);
        if (periph_set_->parsed())
            return periph_set(o, board);
        return std::nullopt;
    }

private:
    // Dereferences the parsed number without a test. Use it only for texts that a number_from
    // check has passed, with an upper bound that fits an int.
    static int number(const std::string &text) { return static_cast<int>(*zor::cli::decimal(text)); }

    int output(const Output &o, Board &board) const
    {
        // The check on MODE has already found this word in the table, so the pointer isn't null
        // here.
        const OutputMode &m = *output_mode(mode_);
        if (int res = m.send(board.ku.get()); res != KU_OK)
            return failure(o.err, m.call, res);
        if (o.json)
            zor::json::print(o.out, {{"output", std::string(m.word)}});
        else
            std::fprintf(o.out, "Output: %s\n", m.shown);
        return done;
    }

    int go_to(const Output &o, Board &board) const
    {
        const int frame = number(frame_);
        if (int res = ku_goto(board.ku.get(), frame); res != KU_OK)
            return failure(o.err, "ku_goto", res);
        if (o.json)
            zor::json::print(o.out, {{"position", frame}});
        else
            std::fprintf(o.out, "Position: frame %d\n", frame);
        return done;
    }

    // Two separate calls, in point first. If the out point is refused, the verb fails with the in
    // point already accepted by the board, and nothing is printed to o.out.
    int points(const Output &o, Board &board) const
    {
        const int in = number(in_), out = number(out_);
        if (int res = ku_inpoint(board.ku.get(), in); res != KU_OK)
            return failure(o.err, "ku_inpoint", res);
        if (int res = ku_outpoint(board.ku.get(), out); res != KU_OK)
            return failure(o.err, "ku_outpoint", res);
        if (o.json)
            zor::json::print(o.out, {{"inpoint", in}, {"outpoint", out}});
        else
            std::fprintf(o.out, "Points: frames %d to %d\n", in, out);
        return done;
    }

    int periph_get(const Output &o, Board &board) const
    {
        const int sub = number(sub_);
        // Not const: the library takes its address, so the size reported in the JSON is the value
        // after the call.
        int size = number(size_);
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        if (int res = ku_periph_get(board.ku.get(), sub, bytes.data(), &size); res != KU_OK)
            return failure(o.err, "ku_periph_get", res);
        if (o.json)
            zor::json::print(o.out, {{"peripheral", sub}, {"size", size}, {"data", hex_text(bytes)}});
        else
            print_dump(o.out, bytes);
        return done;
    }

    int periph_set(const Output &o, Board &board) const
    {
        const int sub = number(set_sub_);
        std::vector<unsigned char> bytes;
        // Parsing guarantees that HEX or --file was given and not both, so without a file name
        // hex_ holds text that the check accepted.
        if (!file_.empty()) {
            std::ifstream in(file_, std::ios::binary);
            if (!in) {
                std::fprintf(o.err, "zorctl: cannot read '%s'\n", file_.c_str());
                return failed;
            }
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // The same limits as for HEX, but a file's size is only known once it is read, so this
            // usage error comes at run time and not from the parser.
            if (bytes.empty() || bytes.size() > KU_PERIPH_MAXSIZE)
                return zor::cli::usage_error("zorctl periph set",
                                             "--file: the file must hold 1 to 32768 bytes: '" + file_ + "'",
                                             o.err);
        } else {
            bytes = *hex_bytes(hex_);
        }
        const int size = static_cast<int>(bytes.size());
        if (int res = ku_periph_set(board.ku.get(), sub, bytes.data(), size); res != KU_OK)
            return failure(o.err, "ku_periph_set", res);
        if (o.json)
            zor::json::print(o.out, {{"peripheral", sub}, {"size", size}});
        else
            std::fprintf(o.out, "Peripheral %d: %d bytes written\n", sub, size);
        return done;
    }

    // Not owned: the parser keeps its subcommands, and these pointers serve to ask which one was
    // parsed.
    CLI::App *output_ = nullptr;
    CLI::App *goto_ = nullptr;
    CLI::App *points_ = nullptr;
    CLI::App *periph_ = nullptr;
    CLI::App *periph_get_ = nullptr;
    CLI::App *periph_set_ = nullptr;
    // SUB has one string for get and another for set, as each subcommand binds its own option.
    std::string mode_, frame_, in_, out_, sub_, size_, set_sub_, hex_, file_;
};

} // namespace

// The parser holds references to the object's string members, so the object must stay at one
// address and outlive the parsing; the heap allocation gives it that address.
std::unique_ptr<VerbGroup> control_verbs(CLI::App &zorctl) { return std::make_unique<ControlVerbs>(zorctl); }

} // namespace zorctl
