// The options files: the system file, then the user's, read in order; the
// writer replaces one of them whole (ku_unix_file).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ku_clib_optionfile.h"
#include "ku_internal.h"
#include "ku_unix_file.h"

namespace {

// Looks up and stores options kept in two text files, one system-wide and one per user. Reading
// takes both through one walk for the handle's card, and a later line replaces an earlier one, so
// the user's file wins. Writing changes a single file: the system's for root, the user's for
// anyone else. The entry points turn std::bad_alloc into KU_ERROR_MALLOC, which keeps it from
// crossing the C interface.
constexpr const char *system_folder = "/etc";
constexpr const char *system_name = "zor.rc";
constexpr const char *user_name = ".zor.rc";

// The user file's whole name must fit in this buffer; a HOME that leaves no
// room for "/.zor.rc" names no usable file and counts as missing.
constexpr size_t name_buffer = 256;

// With the slash and the 7 characters of the name, the longest usable HOME is 247 characters. The
// pointer may belong to the environment, so it must be used before HOME is changed.
const char *user_folder()
{
    const char *home = std::getenv("HOME");
    if (home == nullptr || std::strlen(home) + 1 + std::strlen(user_name) >= name_buffer)
        return nullptr;
    return *home == '\0' ? "/" : home;
}

// The flag tells a stored 0 from no match at all.
struct Found {
    bool any = false;
    int value = 0;
};

int read_files(ku_handle *ku, int set, int code, Found &found)
{
    const int card = ku_internal(ku)->id;
    // Kept outside the file loop: if the system file ends in [card1], option lines above the first
    // header of the user file still count for card 1.
    int section = ku_optionfile::no_section;
    bool opened = false;
    auto apply = [&](int c, int v) {
        if (c == code)
            found = Found{true, v};
        // With set, code -1 sends every option of the card. One that is refused is printed and the
        // walk goes on.
        if (set != 0 && (code == -1 || code == c)) {
            if (int res = ku_option_set(ku, c, v); res != KU_OK)
                std::printf("this_code=%d this_value=%d err=%d\n", c, v, res);
        }
    };
    for (int file = 0; file < 2; ++file) {
        const char *folder = system_folder;
        const char *name = system_name;
        if (file == 1) {
            folder = user_folder();
            name = user_name;
            if (folder == nullptr)
                return KU_ERROR_FILEREAD;
        }
        std::string content;
        if (ku_file_read(folder, name, ku_optionfile::content_max, content) != KU_OK)
            continue;
        opened = true;
        ku_optionfile::each_option(content, card, section, apply);
    }
    return opened ? KU_OK : KU_ERROR_FILEREAD;
}

struct Change {
    int card, code, value;
};

std::string rewrite_file(std::string_view old, const void *context)
{
    const auto *change = static_cast<const Change *>(context);
    return ku_optionfile::rewrite(old, change->card, change->code, change->value);
}

} // namespace

extern "C" int ku_option_file_read(ku_handle *ku, int /*card*/, int set, int code, int *value)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (code >= 0 && value == nullptr)
        return KU_ERROR_PARAMETER;
    Found found;
    int res;
    try {
        res = read_files(ku, set, code, found);
    } catch (const std::bad_alloc &) {
        res = KU_ERROR_MALLOC;
    }
    // A match found before a failure is still handed out; without a match *value stays as it was.
    if (found.any && value != nullptr)
        *value = found.value;
    return res;
}

// The caller must have checked the handle, which read_files uses at once. With set 0 the options
// are only looked up and none is sent to the driver.
int ku_optionfile_load(ku_handle *ku, int option, int *pvalue)
{
    Found found;
    int res;
    try {
        res = read_files(ku, 0, option, found);
    } catch (const std::bad_alloc &) {
        res = KU_ERROR_MALLOC;
    }
    if (res != KU_OK)
        return res;
    if (!found.any)
        return KU_ERROR_NODATA;
    if (pvalue != nullptr)
        *pvalue = found.value;
    return KU_OK;
}

extern "C" int ku_option_file_write(ku_handle *ku, int /*card*/, int code, int value)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    if (code < 0)
        return KU_ERROR_PARAMETER;
    const char *folder = system_folder;
    const char *name = system_name;
    if (getuid() != 0) {
        folder = user_folder();
        name = user_name;
        if (folder == nullptr)
            return KU_ERROR_FILEWRITE;
    }
    const Change change{ku_internal(ku)->id, code, value};
    try {
        return ku_file_replace(folder, name, ku_optionfile::content_max, rewrite_file, &change);
    } catch (const std::bad_alloc &) { // the names of the folder and file on the way
        return KU_ERROR_MALLOC;
    }
}
