#include "json_output.h"

namespace zor::json {

std::string text(std::string_view bytes)
{
    std::string utf8;
    utf8.reserve(bytes.size());
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (u >> 6));
            utf8 += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return utf8;
}

void print(std::FILE *out, const Document &doc)
{
    // Escaping everything above ASCII keeps the output readable on any
    // terminal and identical whatever the locale.
    std::string line = doc.dump(-1, ' ', true);
    line += '\n';
    std::fputs(line.c_str(), out);
}

} // namespace zor::json
