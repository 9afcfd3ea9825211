// Display labels of option values and query results, and the text of a
// VTR error.
#include <cstdint>
#include <span>

#include "vizovi.h"
#include "zor_text.h"

namespace {

// Handed to zor::name_of as its fallback, and returned directly for an option that has no row in
// the options table.
constexpr const char *no_label = "?";

// Index 6 has no colour mode label.
constexpr zor::named colormode_labels[] = {
    {0, "YUV422"},  {1, "RGB"},       {2, "YUV444"},      {3, "YUV422A"}, {4, "RGBA"},
    {5, "YUV444A"}, {7, "YUV422/12"}, {8, "YUV444/12"},   {9, "RGB/12"},  {10, "YUV422/STEREO"},
    {11, "XYZ"},    {12, "RGB/8"},    {13, "XYZ/12"},     {14, "YCC422"}, {15, "YCC"},
    {16, "YCC/12"}, {17, "RGBA/8"},   {18, "YUV422A/12"},
};
constexpr zor::named input_labels[] = {{0, "sdi"}, {1, "analog"}, {2, "sdi2"}, {3, "dvi"}, {4, "sdi3"}};
constexpr zor::named option96_labels[] = {{0, "default"}, {1, "swapped"}, {2, "mirror"}};
// Bits 0-3 the width, bit 4 stereo.
constexpr zor::named option180_labels[] = {
    {0x00, "dvi8"},        {0x01, "dvi12"},        {0x02, "dvi16"},
    {0x10, "dvi8 stereo"}, {0x11, "dvi12 stereo"}, {0x12, "dvi16 stereo"},
};
constexpr zor::named output_labels[] = {{0, "sdi"}, {1, "dvi"},     {2, "hdmi"},
                                        {3, "dp"},  {4, "default"}, {5, "off"}};
constexpr zor::named option205_labels[] = {{1, "1.5GBit"}, {2, "3GBit/A"}, {3, "3GBit/B"}, {4, "SDTV"}};
constexpr zor::named option209_labels[] = {{0, "default"}, {1, "head"}, {2, "full"}};
constexpr zor::named option220_labels[] = {
    {0, "default"},
    {0x10000, "3dsource"},
    {0x10001, "3dsource leftright"},
    {0x10002, "3dsource topbottom"},
    {0x10003, "3dsource interlace"},
    {0x20000, "3dstream"},
    {0x20001, "3dstream framepacking"},
    {0x20002, "3dstream leftright"},
    {0x20003, "3dstream topbottom"},
};
// Bits 0-7 the depth, bits 8-15 the sampling.
constexpr zor::named option226_labels[] = {
    {0x000, "RGB 8B"},  {0x100, "YUV422 8B"},  {0x200, "YUV444 8B"},
    {0x001, "RGB 10B"}, {0x101, "YUV422 10B"}, {0x201, "YUV444 10B"},
    {0x002, "RGB 12B"}, {0x102, "YUV422 12B"}, {0x202, "YUV444 12B"},
};

// One row ties an option number to its label table. The value is masked before the lookup, so an
// entry whose number has bits outside key_mask can never match.
struct option_labels {
    int option;
    uint32_t key_mask; // the bits of the value that choose the label
    std::span<const zor::named> labels;
};

constexpr int option_colormode = 23;
constexpr int option_input = 31;
constexpr int option_96 = 96;

// The mask drops the bits that carry no label. For option 180 the mask 0x1F turns 0x112 into 0x12,
// "dvi16 stereo"; for option 226 the mask 0xFFFF turns 0x10201 into 0x201, "YUV444 10B".
constexpr option_labels options[] = {
    {option_colormode, 0xFF, colormode_labels},
    {option_input, 0xFFFFFFFF, input_labels},
    {option_96, 0xFFFFFFFF, option96_labels},
    {180, 0x1F, option180_labels},
    {202, 0xFF, output_labels},
    {205, 0xFFFFFFFF, option205_labels},
    {209, 0xFFFFFFFF, option209_labels},
    {220, 0xFFFFFF, option220_labels},
    {226, 0xFFFF, option226_labels},
};

// Scans the rows and stops at the first one for the option, so a second row for the same number
// would never be reached. The value is masked as unsigned bits: -1 under 0xFF becomes 255, while
// under 0xFFFFFFFF it stays -1.
constexpr const char *option_label(int option, int value)
{
    for (const option_labels &o : options) {
        if (o.option == option)
            return zor::name_of(o.labels, static_cast<int>(static_cast<uint32_t>(value) & o.key_mask),
                                no_label);
    }
    return no_label;
}

// Checks the values inside each label table, not the option numbers of the rows, which have to be
// kept distinct by hand.
constexpr bool option_tables_unique()
{
    for (const option_labels &o : options) {
        if (!zor::values_unique(o.labels))
            return false;
    }
    return true;
}
// Evaluated by the compiler, so a label table that fails the check stops the build instead of
// hiding a label at run time.
static_assert(option_tables_unique());

// Queries named by a fixed label.
constexpr zor::named query_labels[] = {
    {1, "Vizovi"}, {2, "Driver"},  {87, "Temperature"}, {121, "1.5V"},      {122, "2.5V"}, {123, "3.3V"},
    {124, "5.0V"}, {125, "12.0V"}, {141, "Fanspeed"},   {171, "1.2V"},      {172, "1.8V"}, {173, "2.3V"},
    {180, "1.0V"}, {198, "0.9V"},  {199, "2.0V"},       {200, "Dipswitch"},
};

// Queries whose answer is labelled like an option value.
struct query_option {
    int query;
    int option;
};
// Maps a query to the option whose mask and labels it borrows: a value of query 48 or 182 is
// looked up as option 23, so a change to that row affects both.
constexpr query_option query_options[] = {
    {14, option_input},
    {48, option_colormode},
    {90, option_96},
    {182, option_colormode},
};

constexpr int query_devtype = KU_QUERY_DEVTYPE;
constexpr int query_monitor_event = 191;
// Monitor events: the answer without its low 8 bits.
constexpr zor::named monitor_events[] = {
    {0, "NOP"},
    {0x100, "MONITORCONNECT"},
    {0x200, "MONITORDISCONNECT"},
    {0x300, "INPUTDETECT"},
};

} // namespace

// The handle is not used, so the label depends on option and value alone.
extern "C" const char *ku_option_value2string(ku_handle *, int option, int value)
{
    return option_label(option, value);
}

// The special queries are tried first and the fixed labels last. For those the text names the
// query itself and value is ignored: query 87 gives "Temperature" for any reading.
extern "C" const char *ku_query_value2string(ku_handle *, int query, int value)
{
    if (query == query_devtype)
        return ku_support_devtype2string(value);
    // Only the low 8 bits are dropped, so 0x203 is looked up as 0x200, "MONITORDISCONNECT". Higher
    // bits stay in the key: 0x10100 does not match 0x100.
    if (query == query_monitor_event)
        return zor::name_of(monitor_events, value & ~0xFF, no_label);
    for (const query_option &q : query_options) {
        if (q.query == query)
            return option_label(q.option, value);
    }
    return zor::name_of(query_labels, query, no_label);
}

extern "C" const char *ku_vtrerror(ku_handle *ku, int code) { return ku_errorstring(ku, code); }
