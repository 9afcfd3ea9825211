// JSON listing: one object {"boards": [...]} on standard output, failures
// included as objects with their code and text.
#include <string>
#include <string_view>

#include "vizovi.h"
#include "zorinfo.h"

namespace zorinfo {

std::string json_text(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Control characters, and bytes above 0x7F as their Latin-1
            // characters, so that the output is always valid JSON.
            if (u < 0x20 || u > 0x7F) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", u);
                out += esc;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string json_failure(const Failure &f)
{
    return "{\"step\":" + json_text(f.step) + ",\"code\":" + std::to_string(f.code) +
           ",\"text\":" + json_text(ku_geterrortext(f.code)) + "}";
}

std::string json_board_head(const BoardHead &b)
{
    std::string out = "\"card\":" + std::to_string(b.card);
    if (!b.node.empty())
        out += ",\"node\":" + json_text(b.node);
    if (b.identified) {
        out += ",\"devtype\":" + std::to_string(b.devtype) +
               ",\"devtypename\":" + json_text(ku_support_devtype2string(b.devtype)) +
               ",\"serialnumber\":" + std::to_string(b.serialnumber) +
               ",\"hwversion\":" + json_text(b.hwversion);
    }
    return out;
}

namespace {

std::string module_object(const Module &m)
{
    return "{\"device\":" + std::to_string(m.device) + ",\"module\":" + std::to_string(m.module) +
           ",\"name\":" + json_text(m.name) + ",\"version\":" + json_text(m.version) +
           ",\"date\":" + json_text(m.date) + ",\"comment\":" + json_text(m.comment) + "}";
}

std::string board_object(const Board &b)
{
    std::string out = "{" + json_board_head(b);
    if (!b.modules.empty()) {
        out += ",\"modules\":[";
        for (size_t i = 0; i < b.modules.size(); ++i) {
            if (i != 0)
                out += ',';
            out += module_object(b.modules[i]);
        }
        out += "]";
    }
    if (b.failure)
        out += ",\"error\":" + json_failure(*b.failure);
    return out + "}";
}

} // namespace

void print_json(std::FILE *out, const std::vector<Board> &boards)
{
    std::string text = "{\"boards\":[";
    for (size_t i = 0; i < boards.size(); ++i) {
        if (i != 0)
            text += ',';
        text += board_object(boards[i]);
    }
    text += "]}\n";
    std::fputs(text.c_str(), out);
}

} // namespace zorinfo
