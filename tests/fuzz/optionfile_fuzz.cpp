// The options-file reader and rewriter over any old content: a card (first
// byte, 0 to 11), an option code (next four, little-endian, made
// non-negative), a value (next four) and the content (the rest).  Besides
// the sanitizers: the rewritten file holds the option at its new value for
// a card that has sections (0 to 9), and every line outside that card's
// sections is kept, byte for byte and in order.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ku_clib_optionfile.h"

namespace {

uint32_t word_at(const uint8_t *p)
{
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The lines of content outside `card`'s sections, as the reader splits them.
std::vector<std::string_view> other_lines(std::string_view content, int card)
{
    std::vector<std::string_view> lines;
    int section = ku_optionfile::no_section;
    while (!content.empty()) {
        const size_t end = content.find('\n');
        const std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.size() <= ku_optionfile::line_max && !ku_optionfile::is_comment(line))
            if (int c = ku_optionfile::header_card(line); c != ku_optionfile::no_section)
                section = c;
        if (section != card)
            lines.push_back(line);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 9)
        return 0;
    const int card = data[0] % 12;
    const int code = static_cast<int>(word_at(data + 1) & 0x7FFFFFFF);
    const int value = static_cast<int>(word_at(data + 5));
    const std::string_view old(reinterpret_cast<const char *>(data + 9), size - 9);

    const std::string rewritten = ku_optionfile::rewrite(old, card, code, value);
    if (rewritten.empty() || rewritten.back() != '\n')
        std::abort();

    if (card <= 9) {
        bool found = false;
        int seen = 0;
        int section = ku_optionfile::no_section;
        ku_optionfile::each_option(rewritten, card, section, [&](int c, int v) {
            if (c == code) {
                found = true;
                seen = v;
            }
        });
        if (!found || seen != value)
            std::abort();
    }
    // A card above 9 has no header the reader knows: its appended lines
    // then fall into the section open before them, after every old line.
    const std::vector<std::string_view> before = other_lines(old, card);
    std::vector<std::string_view> after = other_lines(rewritten, card);
    if (card > 9 && after.size() >= before.size())
        after.resize(before.size());
    if (before != after)
        std::abort();
    return 0;
}
