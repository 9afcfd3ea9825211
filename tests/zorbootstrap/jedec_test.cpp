/*
 * Checks bs_jed_to_bit, which packs the '0' and '1' fuses after an L000000 or L0000000 line into
 * bytes, most significant bit first. Every conversion but the one into a buffer of no bytes goes
 * through convert(), whose marker bytes show exactly what was written. Hand-written cases fix the
 * rules, and reference() restates them one character at a time, so that random texts and the two
 * built-in images can be compared byte for byte. A change of the rules therefore has to be made in
 * reference() and in the edge cases as well.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../support/test_names.h"
#include "bootstrap.h"
#include "builtin_images.h"

namespace {

struct Conversion {
    std::vector<unsigned char> bytes; // what was stored (the whole buffer)
    // Stays zero unless a closing character was met, even when bytes were already stored.
    unsigned int filled;
};

constexpr unsigned char untouched = 0xA5;

// Runs the conversion into a buffer of `allocated` bytes prefilled with a
// marker, followed by guard bytes that must stay as they were.
Conversion convert(std::string_view text, size_t allocated)
{
    std::vector<unsigned char> buffer(allocated + 16, untouched);
    // An arbitrary start value no test expects, so a conversion that fails to set the count is
    // noticed.
    unsigned int filled = 12345;
    bs_jed_to_bit(reinterpret_cast<const unsigned char *>(text.data()), text.size(), buffer.data(), allocated,
                  &filled);
    for (size_t i = allocated; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], untouched) << "guard byte " << i - allocated << " overwritten";
    // Drops the guard bytes once checked, so callers see only the capacity they asked for.
    buffer.resize(allocated);
    return {buffer, filled};
}

Conversion convert(std::string_view text) { return convert(text, text.size()); }

// The conversion step by step as the rules state it: a line buffer while
// looking for the start line, one fuse at a time afterwards.
Conversion reference(std::string_view text, size_t allocated)
{
    std::vector<unsigned char> output(allocated, untouched);
    // 0 looks for the start line, 1 collects fuses, 2 means a closing character was met.
    int state = 0;
    char line[128];
    size_t lp = 0;
    uint8_t tmp = 0, cnt = 0;
    size_t input_count = 0, output_count = 0;
    // With no capacity the loop never starts, which also keeps allocated - 1 below from wrapping
    // round to a huge value.
    while (output_count < allocated && input_count < text.size() && state <= 1) {
        unsigned char ch = static_cast<unsigned char>(text[input_count++]);
        if (state == 0) {
            if (ch == 13 || ch == 10) {
                // The whole line has to match, so "xL0000000" or a trailing space does not open
                // the field. With CR LF the field opens at the CR, and the LF is then skipped as a
                // blank.
                std::string_view l(line, lp);
                if (l == "L000000" || l == "L0000000")
                    state = 1;
                lp = 0;
            } else if (lp < 127) {
                // Characters past the 127th are dropped. An overlong line is compared by its first
                // 127 characters and so cannot match.
                line[lp++] = static_cast<char>(ch);
            }
            continue;
        }
        if (ch == '1' || ch == '0') {
            tmp = static_cast<uint8_t>((tmp << 1) | (ch - '0'));
            ++cnt;
        } else if (ch != 9 && ch != 10 && ch != 13 && ch != 32) {
            state = 2;
        }
        // One byte of the capacity always stays unused. Once the others are filled, nothing more
        // is stored, but reading goes on because the closing character still decides the count.
        if (cnt == 8 && output_count < allocated - 1) {
            output[output_count++] = tmp;
            tmp = 0;
            cnt = 0;
        }
    }
    // Fewer than eight fuses left in tmp are dropped: ten fuses and a '*' give one byte.
    return {output, state == 2 ? static_cast<unsigned int>(output_count) : 0u};
}

std::vector<unsigned char> bytes(std::initializer_list<unsigned char> list) { return list; }

// Builds rows of 128 random fuses, each ended by CR LF, and appends the 16 bytes each row stands
// for to packed. Bits are written from 7 down to 0, so 0x80 becomes "10000000".
std::string fuse_rows(size_t rows, unsigned seed, std::vector<unsigned char> *packed)
{
    std::mt19937 gen(seed);
    std::string text;
    for (size_t r = 0; r < rows; ++r) {
        for (int b = 0; b < 16; ++b) {
            unsigned char byte = static_cast<unsigned char>(gen());
            packed->push_back(byte);
            for (int bit = 7; bit >= 0; --bit)
                text += ((byte >> bit) & 1) ? '1' : '0';
        }
        text += "\r\n";
    }
    return text;
}

const std::string header = "\x02NOTE Lattice fuse map*\r\nQP332*\r\nQF1237312*\r\nG0*\r\nF0*\r\n";

// stored is what must stand at the front of the buffer, with everything behind it untouched.
// filled may be smaller than stored.size(): a text that ends inside the field leaves its two bytes
// behind but reports 0.
struct EdgeCase {
    const char *what;
    std::string text;
    std::vector<unsigned char> stored;
    unsigned int filled;
};

void PrintTo(const EdgeCase &c, std::ostream *os) { *os << c.what; }

std::vector<EdgeCase> edge_cases()
{
    // Longer than the 127 characters kept of a line. In the case that uses it, the L0000000 glued
    // to the second long line is no start line. Only the one on a line of its own opens the field,
    // giving 0xAA.
    std::string long_line(300, 'N');
    return {
        {"two bytes", "L0000000\n1000000001000000*", bytes({0x80, 0x40}), 2},
        {"seven-digit start line", "L000000\n1000000001000000*", bytes({0x80, 0x40}), 2},
        {"dropped trailing fuses", "L0000000\n1000000001*", bytes({0x80}), 1},
        {"blanks everywhere", "L0000000\r\n\t1 0 0 0\r\n0000\n\n\t01\r000 000*", bytes({0x80, 0x40}), 2},
        {"start line after a header", header + "L0000000\r\n11110000\r\n00001111\r\n*\r\n",
         bytes({0xF0, 0x0F}), 2},
        {"any non-fuse character closes", "L0000000\n11001100x11111111*", bytes({0xCC}), 1},
        {"empty field", "L0000000\n*", {}, 0},
        {"trailing space on the start line", "L0000000 \n1000000001000000*", {}, 0},
        {"eight zeros after the L", "L00000000\n1000000001000000*", {}, 0},
        {"start line not ended", "L0000000", {}, 0},
        {"start line as part of a line", "xL0000000\n11111111*", {}, 0},
        {"text ends inside the field", "L0000000\n1000000001000000", bytes({0x80, 0x40}), 0},
        {"long lines before the start line",
         long_line + "\r\n" + long_line + "L0000000\n" + "L0000000\r\n10101010*", bytes({0xAA}), 1},
        {"later fields are not reached", "L0000000\n11111111\n*\nL0000000\n00000000*\nL0001000\n01010101*",
         bytes({0xFF}), 1},
        {"nothing at all", "", {}, 0},
    };
}

} // namespace

class JedecEdgeCase : public testing::TestWithParam<EdgeCase> {};

TEST_P(JedecEdgeCase, StoresTheFuseBytesAndReportsTheCount)
{
    const EdgeCase &c = GetParam();
    Conversion got = convert(c.text);
    EXPECT_EQ(got.filled, c.filled);
    // Must hold before the range below is formed, or begin() + c.stored.size() could run past the
    // end.
    ASSERT_GE(got.bytes.size(), c.stored.size());
    EXPECT_EQ(std::vector<unsigned char>(got.bytes.begin(), got.bytes.begin() + c.stored.size()), c.stored);
    for (size_t i = c.stored.size(); i < got.bytes.size(); ++i)
        EXPECT_EQ(got.bytes[i], untouched) << "byte " << i << " written";
}

INSTANTIATE_TEST_SUITE_P(Rules, JedecEdgeCase, testing::ValuesIn(edge_cases()),
                         zor::test_names::NamedByWhat());

TEST(JedecCapacity, StoresOneByteLessThanTheBufferHolds)
{
    // Eighty fuses make ten bytes, so a capacity of 11 is the first that takes them all: 10 stores
    // nine, and 1 stores none yet still reports a count of 0.
    const std::string text = "L0000000\n" + std::string(8 * 10, '1') + "*";
    for (size_t allocated : {1u, 2u, 3u, 5u, 10u, 11u, 12u}) {
        Conversion got = convert(text, allocated);
        size_t expect = std::min<size_t>(10, allocated - 1);
        EXPECT_EQ(got.filled, expect) << allocated;
        for (size_t i = 0; i < allocated; ++i)
            EXPECT_EQ(got.bytes[i], i < expect ? 0xFF : untouched) << allocated << ": byte " << i;
    }
}

TEST(JedecCapacity, StillNeedsTheClosingCharacterWhenTheBufferIsFull)
{
    // A capacity of 4 is full after three bytes, with fuses still to come. Those are read without
    // being stored, and the '*' behind them turns the count from 0 into 3.
    const std::string open_field = "L0000000\n" + std::string(8 * 10, '1') + "\r\n";
    EXPECT_EQ(convert(open_field, 4).filled, 0u);
    EXPECT_EQ(convert(open_field + "*", 4).filled, 3u);
}

TEST(JedecCapacity, WritesNothingIntoABufferOfNoBytes)
{
    // Passed as the output with a capacity of 0, so a single stray byte would show.
    unsigned char guard = untouched;
    unsigned int filled = 99;
    const std::string text = "L0000000\n11111111*";
    bs_jed_to_bit(reinterpret_cast<const unsigned char *>(text.data()), text.size(), &guard, 0, &filled);
    EXPECT_EQ(filled, 0u);
    EXPECT_EQ(guard, untouched);
}

TEST(JedecFullSize, ConvertsRowsOf128FusesTo16BytesEach)
{
    std::vector<unsigned char> packed;
    // 6929 rows of 16 bytes make 110864. What follows the first '*' must add nothing, though it
    // holds another run of fuses. The last literal is split because "\x030000" would be read as
    // one long hex escape.
    std::string text = header + "L0000000\r\n" + fuse_rows(6929, 5, &packed) + "*\r\nL1108864\r\n" +
                       std::string(200, '0') +
                       "*\r\nC1234*\r\n\x03"
                       "0000";
    Conversion got = convert(text);
    ASSERT_EQ(got.filled, 110864u);
    EXPECT_EQ(std::vector<unsigned char>(got.bytes.begin(), got.bytes.begin() + 110864), packed);
}

// Random texts over the characters that matter, with capacities from none
// to plenty, against the rules applied one character at a time.
TEST(JedecReference, AgreesOnRandomTexts)
{
    static constexpr char alphabet[] = {'0',  '1',  '0', '1',  '0', '1', '0', '1',
                                        '\r', '\n', ' ', '\t', '*', 'L', 'x', '\0'};
    std::mt19937 gen(42);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Two rounds in three begin with a valid start line; the others almost never contain one
        // and mostly exercise the search for it.
        if (round % 3 != 0)
            text += std::string(gen() % 3, '\n') + (round % 2 ? "L0000000" : "L000000") +
                    (gen() % 2 ? "\r\n" : "\n");
        size_t length = gen() % 400;
        for (size_t i = 0; i < length; ++i) {
            // Mostly fuses, so that runs long enough for whole bytes occur.
            text += gen() % 4 ? alphabet[gen() % 2] : alphabet[gen() % sizeof alphabet];
        }
        // About a third of the rounds get 0 to 7 bytes, to hit the end of the capacity. The rest
        // get one byte per character, far more than the fuses can fill.
        size_t allocated = gen() % 3 == 0 ? gen() % 8 : text.size();
        Conversion want = reference(text, allocated);
        Conversion got = convert(text, allocated);
        ASSERT_EQ(got.filled, want.filled) << "round " << round;
        // Compares the whole buffer, so bytes that should have kept the marker count too.
        ASSERT_EQ(got.bytes, want.bytes) << "round " << round;
    }
}

// Long runs of fuses broken by blanks at any place, so that whole bytes,
// bytes split across blanks and the end of the capacity all occur.
TEST(JedecReference, AgreesOnLongRunsOfFuses)
{
    static constexpr char blanks[] = {'\r', '\n', ' ', '\t'};
    std::mt19937 gen(7);
    for (int round = 0; round < 400; ++round) {
        std::string text = "NOTE*\r\nL0000000\r\n";
        const size_t runs = gen() % 40;
        for (size_t r = 0; r < runs; ++r) {
            // Adds none, one or two copies of a single blank, so a run may also join the one
            // before it directly.
            text.append(gen() % 3, blanks[gen() % 4]);
            const size_t length = gen() % 200;
            for (size_t i = 0; i < length; ++i)
                text += (gen() & 1) ? '1' : '0';
        }
        // Every fifth round leaves the field open, for which a count of 0 is expected. The digits
        // after the 'x' must not be packed, as the 'x' has already closed the field.
        if (round % 5 != 0)
            text += round % 2 ? "*" : "x0101";
        const size_t allocated = round % 4 == 0 ? gen() % 600 : text.size();
        Conversion want = reference(text, allocated);
        Conversion got = convert(text, allocated);
        ASSERT_EQ(got.filled, want.filled) << "round " << round;
        ASSERT_EQ(got.bytes, want.bytes) << "round " << round;
    }
}

struct BuiltInJedec {
    const char *name;
    const unsigned char *start;
    const unsigned char *end;
    unsigned int converted;
};

void PrintTo(const BuiltInJedec &c, std::ostream *os) { *os << c.name; }

class BuiltInJedecFile : public testing::TestWithParam<BuiltInJedec> {};

// The catalogue converts into a buffer as large as the text.
TEST_P(BuiltInJedecFile, ConvertsToItsRowsOf16Bytes)
{
    const BuiltInJedec &c = GetParam();
    // The image has no terminating zero to rely on, so its length is taken from the start and end
    // symbols.
    std::string_view text(reinterpret_cast<const char *>(c.start), fw_image_size(c.start, c.end));
    Conversion got = convert(text);
    // The fixed count guards against convert() and reference() being wrong in the same way: 110864
    // is 6929 rows of 16 bytes, 109904 is 6869.
    EXPECT_EQ(got.filled, c.converted);
    Conversion want = reference(text, text.size());
    EXPECT_EQ(got.bytes, want.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, BuiltInJedecFile,
    testing::Values(BuiltInJedec{"ironwood_288", fw_ironwood_288_jed_start, fw_ironwood_288_jed_end, 110864u},
                    BuiltInJedec{"sdi3g_129", fw_sdi3g_129_jed_start, fw_sdi3g_129_jed_end, 109904u}),
    [](const testing::TestParamInfo<BuiltInJedec> &param_info) {
        return std::string(param_info.param.name);
    });
