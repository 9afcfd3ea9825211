// Firmware check: the board's current and recommended firmware as texts.
#include <array>

#include "ku_info.h"
#include "ku_internal.h"

namespace {

// Both firmware texts are built in 128 bytes and never copied out beyond.
constexpr int text_size = 128;
using Text = ku_infosvc::FixedText<text_size>;

// One piece of a firmware text.  Word pieces name the board word of the
// current value; the recommended value is the word right after it.
enum class Piece : uint8_t {
    none,
    version3,    // major.minor.patch
    version4,    // major.minor.patch.fix
    word,        // the whole word
    word_bytes2, // bits 8-15, 0-7
    word_bytes3, // bits 16-23, 8-15, 0-7
    word_bytes4, // bits 16-23, 8-15, 0-7, 24-31
};

struct Item {
    Piece piece;
    uint8_t word;
};

// A pair of board words (current, recommended) that must agree; an optional
// pair counts only when its recommended word is not 0.
struct Compare {
    bool used;
    uint8_t word;
    bool optional;
};

enum class When : uint8_t {
    always,
    w5_zero,
    w5_set
};

struct CardFormat {
    uint32_t cardtype;
    When when;
    std::array<Item, 3> items; // joined by '-'
    std::array<Compare, 3> compares;
};

constexpr Item version3{Piece::version3, 0};
constexpr Item version4{Piece::version4, 0};
constexpr Item word(uint8_t w) { return {Piece::word, w}; }
constexpr Item bytes2(uint8_t w) { return {Piece::word_bytes2, w}; }
constexpr Item bytes3(uint8_t w) { return {Piece::word_bytes3, w}; }
constexpr Item bytes4(uint8_t w) { return {Piece::word_bytes4, w}; }
constexpr Compare pair(uint8_t w) { return {true, w, false}; }
constexpr Compare pair_if_set(uint8_t w) { return {true, w, true}; }

// How each card type's board area is compared and printed.
constexpr std::array<CardFormat, 9> card_formats = {{
    {4, When::always, {version3}, {}},
    {5, When::always, {version4, word(2), word(0)}, {pair(0), pair(2)}},
    {6, When::always, {version4, word(0)}, {pair(0)}},
    {7, When::always, {version4, bytes2(0)}, {pair(0)}},
    {8, When::w5_zero, {version4, bytes3(0)}, {pair(0), pair_if_set(2), pair_if_set(4)}},
    {8, When::w5_set, {version4, bytes3(4), bytes3(0)}, {pair(0), pair_if_set(2), pair_if_set(4)}},
    {9, When::always, {version4, bytes3(0)}, {pair(0)}},
    {10, When::always, {version4, bytes4(0), bytes4(2)}, {pair(0), pair(2)}},
    {11, When::always, {version4}, {}},
}};

const CardFormat *find_format(const oxlink_firmware_check &fw)
{
    for (const auto &f : card_formats) {
        if (f.cardtype != fw.cardtype)
            continue;
        if (f.when == When::always || (f.when == When::w5_zero) == (fw.board[5] == 0))
            return &f;
    }
    return nullptr;
}

bool board_words_differ(const CardFormat &f, const oxlink_firmware_check &fw)
{
    for (const auto &c : f.compares) {
        uint32_t current = fw.board[c.word], recommended = fw.board[c.word + 1];
        if (c.used && !(c.optional && recommended == 0) && current != recommended)
            return true;
    }
    return false;
}

int byte(uint32_t w, int shift) { return static_cast<int>((w >> shift) & 0xFF); }

void add_piece(Text &text, Piece piece, uint32_t w, const ku_infosvc::Numbers &v)
{
    switch (piece) {
    case Piece::none:
        break;
    case Piece::version3:
        text.add("%d.%d.%d", v.major, v.minor, v.patch);
        break;
    case Piece::version4:
        text.add("%d.%d.%d.%d", v.major, v.minor, v.patch, v.fix);
        break;
    case Piece::word:
        text.add("%d", static_cast<int>(w));
        break;
    case Piece::word_bytes2:
        text.add("%d.%d", byte(w, 8), byte(w, 0));
        break;
    case Piece::word_bytes3:
        text.add("%d.%d.%d", byte(w, 16), byte(w, 8), byte(w, 0));
        break;
    case Piece::word_bytes4:
        text.add("%d.%d.%d.%d", byte(w, 16), byte(w, 8), byte(w, 0), byte(w, 24));
        break;
    }
}

void format_text(Text &text, const CardFormat &f, const oxlink_firmware_check &fw, bool recommended)
{
    const ku_infosvc::Numbers v =
        recommended ? ku_infosvc::recommended_numbers(fw) : ku_infosvc::current_numbers(fw);
    text.clear();
    for (size_t i = 0; i < f.items.size() && f.items[i].piece != Piece::none; ++i) {
        if (i > 0)
            text.add("-");
        add_piece(text, f.items[i].piece, fw.board[f.items[i].word + (recommended ? 1 : 0)], v);
    }
}

// Copies a text into a caller buffer: cut to size bytes, never more than
// the text's 128, always terminated.
void copy_capped(char *dst, int size, const Text &text)
{
    ku_infosvc::copy_out(dst, size > text_size ? text_size : size, text.view());
}

} // namespace

extern "C" int ku_version_check_firmware(ku_handle *ku, char *current, int current_size, char *recommended,
                                         int recommended_size)
{
    Text current_text, recommended_text;
    current_text.add("---");
    recommended_text.add("---");
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;

    oxlink_firmware_check fw;
    ku_record_init(&fw);
    int res = ox_driver_call(ku, OXLINK_REQ_FIRMWARE_CHECK, &fw);
    if (res == KU_OK) {
        const ku_infosvc::Numbers now = ku_infosvc::current_numbers(fw);
        const ku_infosvc::Numbers want = ku_infosvc::recommended_numbers(fw);
        if (now != want)
            res = KU_ERROR_FIRMWARE;
        if (const CardFormat *f = find_format(fw)) {
            if (board_words_differ(*f, fw))
                res = KU_ERROR_FIRMWARE;
            format_text(current_text, *f, fw, false);
            format_text(recommended_text, *f, fw, true);
        }
    }
    copy_capped(current, current_size, current_text);
    copy_capped(recommended, recommended_size, recommended_text);
    return res;
}
