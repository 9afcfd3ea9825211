// The open string: where it comes from and what it says.
//
//   open string := family { ',' item }     family: "PCI" | "RED" | "RAW" | "USB"
//   item := "card" sep number | "channel" sep number | "type" sep opentype
//         | "openprogram" sep number | key sep value
//   value := '"' chars '"' | chars up to the next ','
//
// Parsing ends at the first character after an item that is not ','.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ku_internal.h"

namespace {

struct family {
    std::string_view prefix;
    int devtype;
};

constexpr std::array<family, 4> families = {{
    {"RED", KU_DEVTYPE_RED},
    {"RAW", KU_DEVTYPE_RAW},
    {"USB", KU_DEVTYPE_USB},
    {"PCI", KU_DEVTYPE_PCI},
}};

struct opentype_word {
    std::string_view word;
    uint32_t opentype;
};

constexpr std::array<opentype_word, 6> opentype_words = {{
    {"input", 0xC},
    {"output", 3},
    {"noio", 0xA0000000},
    {"default", 0},
    {"capture", 0x10000},
    {"waitforclose", 0x20000},
}};

// KUMO_CMD values of other transports, which this library does not speak.
constexpr std::array<std::string_view, 5> foreign_transports = {"SHM", "TCPIP", "ETHER", "SCSI", "ASPI"};

bool starts_with(const char *s, std::string_view prefix)
{
    return std::strncmp(s, prefix.data(), prefix.size()) == 0;
}

// The one character after a keyword separates it from its value (':' or
// '=' in practice) and is not looked at.
const char *after_separator(const char *s) { return *s != '\0' ? s + 1 : s; }

int number(const char *s) { return static_cast<int>(std::strtol(s, nullptr, 10)); }

const char *item_end(const char *s)
{
    while (*s != '\0' && *s != ',')
        ++s;
    return s;
}

// key sep value; the value is refused when it does not fit the parameter.
int parse_parameter(const char *item, ku_openrequest *req, const char **next)
{
    for (int i = 0; i < ku_setup_parameter_count; ++i) {
        setup_parameter &par = req->parameter[i];
        const size_t keylen = std::strlen(par.key);
        if (keylen == 0)
            break; // end entry
        if (std::strncmp(item, par.key, keylen) != 0)
            continue;
        const char *v = after_separator(item + keylen);
        const char *end;
        if (*v == '"') {
            ++v;
            end = std::strchr(v, '"');
            if (end == nullptr)
                end = v + std::strlen(v);
            *next = *end == '"' ? end + 1 : end;
        } else {
            end = item_end(v);
            *next = end;
        }
        const auto len = static_cast<size_t>(end - v);
        if (len >= sizeof(par.value))
            return KU_ERROR_KUOPENSTRING;
        std::memcpy(par.value, v, len);
        par.value[len] = '\0';
        return KU_OK;
    }
    return KU_ERROR_KUOPENSTRING;
}

int parse_opentype(const char *word, ku_openrequest *req)
{
    for (const opentype_word &t : opentype_words) {
        if (starts_with(word, t.word)) {
            req->opentype = static_cast<int>(t.opentype);
            return KU_OK;
        }
    }
    return KU_ERROR_KUOPENSTRING;
}

} // namespace

const char *ku_choose_openstring(const char *setup)
{
    if (setup != nullptr && *setup != '\0')
        return setup;
    if (const char *v = std::getenv("KXOPEN"))
        return v;
    if (const char *v = std::getenv("OXLINK"))
        return v;
    if (const char *v = std::getenv("KUMO_CMD")) {
        for (std::string_view foreign : foreign_transports)
            if (starts_with(v, foreign))
                return nullptr;
        return v;
    }
    return nullptr;
}

int ku_parse_init(const char *setup, ku_openrequest *req)
{
    const family *fam = nullptr;
    for (const family &f : families) {
        if (starts_with(setup, f.prefix)) {
            fam = &f;
            break;
        }
    }
    if (fam == nullptr)
        return KU_ERROR_KUOPENSTRING;
    req->devtype = fam->devtype;
    req->card = 0;
    req->channel = 0;

    const char *p = setup + fam->prefix.size();
    while (*p == ',') {
        const char *item = p + 1;
        if (starts_with(item, "card")) {
            req->card = number(after_separator(item + 4));
        } else if (starts_with(item, "channel")) {
            // Wraps instead of overflowing: channel + 1 is what the driver gets.
            req->channel = static_cast<int>(static_cast<uint32_t>(number(after_separator(item + 7))) + 1u);
        } else if (starts_with(item, "type")) {
            if (int st = parse_opentype(after_separator(item + 4), req); st != KU_OK)
                return st;
        } else if (starts_with(item, "openprogram")) {
            req->openprogram = number(after_separator(item + 11)) | ku_openprogram_fromstring;
        } else {
            if (int st = parse_parameter(item, req, &p); st != KU_OK)
                return st;
            continue;
        }
        p = item_end(item);
    }
    return KU_OK;
}
