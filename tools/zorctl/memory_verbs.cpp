// zorctl dma, vsync and lut: frame memory transfers to and from files,
// the next frames' ticks and addresses, and loading a look-up table.
//
// A table file for "lut load" is text: 32-bit values, decimal or 0x hex,
// separated by blanks or line ends; "#" starts a comment to the end of the
// line.  It holds 1024 values (4096 for table 5).
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "zorctl.h"

namespace zorctl {

namespace {

// Sizes are capped here because ku_memory_dmax takes the byte count as an int; a larger one would
// change value in the cast.
constexpr uint64_t int_max = INT32_MAX;
// The board offset's high word: bits above it carry the transfer kind.
constexpr uint64_t max_offset = (uint64_t{1} << 48) - 1;

// A number without sign, decimal or 0x hex.
std::optional<uint64_t> number(std::string_view text)
{
    // More than two characters are needed for the hex branch, so a bare "0x" goes to the decimal
    // parser instead.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint64_t v = 0;
        text.remove_prefix(2);
        // Sixteen hex digits fill 64 bits exactly, so the shift below cannot push a digit out.
        // Longer texts are refused even when the extra digits are leading zeros.
        if (text.empty() || text.size() > 16)
            return std::nullopt;
        for (char c : text) {
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0)
                return std::nullopt;
            // Each digit moves the earlier ones up four bits: "0x1f" gives 1, then 1 << 4 | 15 =
            // 31.
            v = v << 4 | static_cast<uint64_t>(d);
        }
        return v;
    }
    return zor::cli::decimal(text);
}

CLI::Validator number_up_to(const std::string &what, uint64_t max)
{
    // The check parses with the same number() that the verbs call after parsing, so an option that
    // passed here can be dereferenced there without another test. The lambda keeps its own copy of
    // max because the validator outlives this call.
    return zor::cli::check(what + " up to " + std::to_string(max) + " (decimal or 0x hex)",
                           [max](std::string_view t) {
                               auto n = number(t);
                               return n && *n <= max;
                           });
}

std::optional<std::vector<char>> read_file(const std::string &path)
{
    // Binary mode keeps the bytes as they are, which a frame written to the board depends on. An
    // empty file gives an empty vector; only a file that cannot be read gives nothing.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return data;
}

// The values of a table file, or the reason it is not one.
std::optional<std::vector<int>> parse_table(const std::vector<char> &text, std::string &why)
{
    // On failure why is set and nothing is returned; on success why is left untouched. lut_load
    // relies on that, as it tests why alone. The number of values is not checked here.
    std::istringstream in(std::string(text.begin(), text.end()));
    std::vector<int> values;
    int line_number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before anything can be skipped, so blank and comment lines count too and the
        // message gives the line an editor shows, starting from 1.
        ++line_number;
        // Without a "#", find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            auto v = number(word);
            // Checked before the narrowing below, which would otherwise drop the high bits and
            // turn 0x100000001 into 1.
            if (!v || *v > UINT32_MAX) {
                why = "line " + std::to_string(line_number) + ": not a 32-bit value: '" + word + "'";
                return std::nullopt;
            }
            // The library takes ints, so the 32 bits are kept and only their reading changes:
            // 0xFFFFFFFF is stored as -1.
            values.push_back(static_cast<int>(static_cast<uint32_t>(*v)));
        }
    }
    return values;
}

// The constructor binds the options to the member strings, parsing fills them, and run then picks
// the verb that was parsed. The options refer to the members by address, so the object must stay
// in place and live until parsing and run are over; memory_verbs therefore creates it on the heap.
class MemoryVerbs : public VerbGroup {
public:
    explicit MemoryVerbs(CLI::App &zorctl)
    {
        dma_ = zorctl.add_subcommand("dma", "copy between a file and the board's frame memory");
        dma_->require_subcommand(1);
        dma_read_ = dma_->add_subcommand("read", "copy frame memory at OFFSET into FILE");
        dma_write_ = dma_->add_subcommand("write", "copy FILE into frame memory at OFFSET");
        // Both verbs write to the same three strings. That works because dma requires exactly one
        // subcommand, so only one of them can fill the strings.
        for (CLI::App *verb : {dma_read_, dma_write_}) {
            verb->add_option("OFFSET", offset_text_, "board offset, decimal or 0x hex")
                ->required()
                ->check(number_up_to("a board offset", max_offset));
            verb->add_option("FILE", file_, "the file")->required();
            verb->add_option("--size", size_text_, "bytes (read: default one frame; write: the file's)")
                ->type_name("N")
                ->check(number_up_to("a size", int_max));
        }
        vsync_ =
            zorctl.add_subcommand("vsync", "wait for the next N frames and show their ticks and addresses");
        vsync_->add_option("N", count_text_, "frames (default 1)")
            ->check(zor::cli::number_from("a count", 1, 100000));
        lut_ = zorctl.add_subcommand("lut", "colour look-up tables");
        lut_->require_subcommand(1);
        lut_load_ = lut_->add_subcommand("load", "load a table from a text file of values");
        lut_load_->add_option("FILE", lut_file_, "1024 values (4096 for table 5), decimal or 0x hex")
            ->required();
        lut_load_->add_option("--table", table_text_, "table code (default 0: tables 1, 2 and 3)")
            ->type_name("CODE")
            ->check(zor::cli::number_from("a table code", 0, 255));
        lut_load_->add_option("--format", format_text_, "0: 10-bit values (default), 1: the board's own")
            ->type_name("F")
            ->check(zor::cli::number_from("a value format", 0, 1));
        lut_load_->add_flag("--direct", direct_, "send the table in blocks instead of by DMA");
    }

    // Returns nothing when none of this group's verbs was parsed, and otherwise the verb's exit
    // status. dma and lut need no test of their own, since each requires a subcommand.
    std::optional<int> run(const Output &o, Board &board) override
    {
        if (dma_read_->parsed() || dma_write_->parsed())
            return dma(o, board, dma_write_->parsed());
        if (vsync_->parsed())
            return vsync(o, board);
        if (lut_load_->parsed())
            return lut_load(o, board);
        return std::nullopt;
    }

private:
    int dma(const Output &o, Board &board, bool to_board)
    {
        // The option is required and has passed number_up_to, so there is a value to take.
        const uint64_t offset = *number(offset_text_);
        std::vector<char> data;
        if (to_board) {
            auto file = read_file(file_);
            if (!file) {
                std::fprintf(o.err, "zorctl: cannot read '%s'\n", file_.c_str());
                return failed;
            }
            data = std::move(*file);
            // An empty text means --size was not given. A smaller size sends only the start of the
            // file: with --size 4, a file of 10 bytes is cut to its first 4.
            if (!size_text_.empty()) {
                const uint64_t size = *number(size_text_);
                if (size > data.size())
                    return zor::cli::usage_error("zorctl dma write", "--size is larger than the file", o.err);
                data.resize(size);
            }
            // Only a file sent without --size can trip this, as a given size has already been held
            // to the same limit.
            if (data.size() > int_max)
                return zor::cli::usage_error("zorctl dma write", "the file is larger than --size can be",
                                             o.err);
        } else {
            uint64_t size = 0;
            if (!size_text_.empty()) {
                size = *number(size_text_);
            } else {
                int size1 = 0;
                int size2 = 0;
                // Without --size a read covers one frame, whose size comes from the board as two
                // parts.
                if (int res = ku_memory_frameinfoex(board.ku.get(), 0, 1, nullptr, &size1, nullptr, &size2);
                    res != KU_OK)
                    return failure(o.err, "ku_memory_frameinfoex", res);
                // Both parts are widened before the addition, so a sum above INT32_MAX does not
                // overflow an int.
                size = static_cast<uint64_t>(size1) + static_cast<uint64_t>(size2);
            }
            data.resize(size);
        }
        // The call takes the offset as two 32-bit words: 0x123456789 becomes high 1 and low
        // 0x23456789. As max_offset allows 48 bits, high is at most 0xFFFF and the bits that carry
        // the transfer kind stay zero.
        const auto high = static_cast<int>(offset >> 32);
        const auto low = static_cast<int>(static_cast<uint32_t>(offset));
        const int res = ku_memory_dmax(board.ku.get(), to_board ? 1 : 0, data.data(), high, low,
                                       static_cast<int>(data.size()), nullptr);
        if (res != KU_OK)
            return failure(o.err, "ku_memory_dmax", res);
        if (!to_board) {
            // The file is opened, and so emptied, only after the transfer has succeeded; a failed
            // read leaves an existing file as it was.
            std::ofstream out(file_, std::ios::binary | std::ios::trunc);
            out.write(data.data(), static_cast<std::streamsize>(data.size()));
            if (!out) {
                std::fprintf(o.err, "zorctl: cannot write '%s'\n", file_.c_str());
                return failed;
            }
        }
        if (o.json)
            zor::json::print(o.out, {{"direction", to_board ? "write" : "read"},
                                     {"offset", offset},
                                     {"size", data.size()},
                                     {"file", file_}});
        else
            std::fprintf(o.out, "%s %zu bytes %s board offset 0x%" PRIx64 " %s '%s'\n",
                         to_board ? "wrote" : "read", data.size(), to_board ? "to" : "from", offset,
                         to_board ? "from" : "into", file_.c_str());
        return done;
    }

    int vsync(const Output &o, Board &board)
    {
        const uint64_t count = count_text_.empty() ? 1 : *zor::cli::decimal(count_text_);
        zor::json::Document frames = zor::json::Document::array();
        for (uint64_t i = 0; i < count; ++i) {
            // A fresh zeroed structure for each frame, so no field carries over from the one
            // before, with its size filled in ahead of the call.
            ku_vsyncwait_info info{};
            info.size = sizeof info;
            // A failure part way ends the verb. In text mode the earlier frames have been printed
            // by then; in JSON mode nothing has, because the document is printed once after the
            // loop.
            if (int res = ku_vsyncwait(board.ku.get(), 0, &info); res != KU_OK)
                return failure(o.err, "ku_vsyncwait", res);
            // Both halves are signed ints. Going through uint32_t stops a low half with its top
            // bit set from being sign-extended over the high half: high 1 and low 0x80000000 give
            // 0x180000000. The address below is joined the same way.
            const uint64_t tick =
                uint64_t{static_cast<uint32_t>(info.tick_high)} << 32 | static_cast<uint32_t>(info.tick);
            const uint64_t address = uint64_t{static_cast<uint32_t>(info.displayaddr_high)} << 32 |
                                     static_cast<uint32_t>(info.displayaddr);
            if (o.json)
                frames.push_back({{"tick", tick}, {"frame", info.displayframe}, {"address", address}});
            else
                std::fprintf(o.out, "tick %" PRIu64 "  frame %d  address 0x%" PRIx64 "\n", tick,
                             info.displayframe, address);
        }
        if (o.json)
            zor::json::print(o.out, {{"frames", frames}});
        return done;
    }

    int lut_load(const Output &o, Board &board)
    {
        auto text = read_file(lut_file_);
        if (!text) {
            std::fprintf(o.err, "zorctl: cannot read '%s'\n", lut_file_.c_str());
            return failed;
        }
        std::string why;
        auto values = parse_table(*text, why);
        const int table = table_text_.empty() ? 0 : static_cast<int>(*zor::cli::decimal(table_text_));
        const int format = format_text_.empty() ? 0 : static_cast<int>(*zor::cli::decimal(format_text_));
        // The count depends on the route as well as the table: table 5 takes 4096 values by DMA,
        // but 1024 with --direct, like the other tables.
        const size_t wanted = table == 5 && !direct_ ? 4096 : 1024;
        // A parse failure leaves values empty and why already set, so this test must not touch it.
        // Past the check on why below, values is present and has the wanted count.
        if (values && values->size() != wanted)
            why = "holds " + std::to_string(values->size()) + " values, not " + std::to_string(wanted);
        if (!why.empty()) {
            std::fprintf(o.err, "zorctl: '%s': %s\n", lut_file_.c_str(), why.c_str());
            return failed;
        }
        // The table code fills the low 16 bits and the format starts at bit 16: table 5 with
        // format 1 is 0x10005. The checks on both options keep the two from overlapping.
        const int command = table | format << 16;
        if (int res = ku_lut(board.ku.get(), command, values->data(), direct_ ? 1 : 0); res != KU_OK)
            return failure(o.err, "ku_lut", res);
        if (o.json)
            zor::json::print(o.out, {{"table", table}, {"format", format}, {"values", values->size()}});
        else
            std::fprintf(o.out, "loaded %zu values into table %d\n", values->size(), table);
        return done;
    }

    CLI::App *dma_ = nullptr;
    CLI::App *dma_read_ = nullptr;
    CLI::App *dma_write_ = nullptr;
    CLI::App *vsync_ = nullptr;
    CLI::App *lut_ = nullptr;
    CLI::App *lut_load_ = nullptr;
    // Options stay as text until their verb runs, because an empty string is how a verb knows that
    // an option was left out and its default applies.
    std::string offset_text_, file_, size_text_, count_text_, lut_file_, table_text_, format_text_;
    bool direct_ = false;
};

} // namespace

std::unique_ptr<VerbGroup> memory_verbs(CLI::App &zorctl) { return std::make_unique<MemoryVerbs>(zorctl); }

} // namespace zorctl
