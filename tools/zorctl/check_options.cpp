// zorctl check: options, stored options, the options file, the option
// menu, the video mode and sync.  Every value set is read first and set
// back; the options file is tried in a temporary HOME that is removed
// afterwards.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

#include "check.h"
#include "zorctl.h"

namespace zorctl::check {
namespace {

// The mode bits that ku_videomode() sends as the audio options instead.
constexpr uint32_t videomode_audio_bits = 0x04E00000;

// A code and value for the options file; the board never sees them.
constexpr int file_code = 250;
constexpr int file_value = 0x5A17;

constexpr int menu_index_max = 255;

// Modes tried by name; the first that differs from the board's is set.
constexpr const char *mode_names[] = {"SMPTE274/25P", "PAL"};

std::string hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

// Sets an option and reads it back; empty when both worked and agreed.
std::optional<Result> set_and_read(ku_handle *ku, int option, int value)
{
    if (int res = ku_option_set(ku, option, value); res != KU_OK)
        return failure("ku_option_set", res);
    int now = 0;
    if (int res = ku_option_get(ku, option, &now); res != KU_OK)
        return failure("ku_option_get", res);
    if (now != value)
        return wrong("option " + std::to_string(option) + " set to " + hex(value) + " reads " + hex(now));
    return std::nullopt;
}

// Asks the driver itself for an option's stored value, past the library's
// turn to the options files.
int driver_store(ku_handle *ku, int option)
{
    oxlink_option rec{};
    rec.base.cmd_size = sizeof rec;
    rec.base.cmd_magic = OXLINK_IDLE_MAGIC;
    rec.command = OXLINK_OPTION_LOAD;
    rec.option = static_cast<uint32_t>(option);
    return ox_driver_call(ku, OXLINK_REQ_OPTION, &rec);
}

// HOME pointed at a fresh folder while it lives; the folder is removed and
// the old HOME put back at its end.
class TemporaryHome {
public:
    TemporaryHome()
    {
        if (const char *home = std::getenv("HOME"))
            old_ = home;
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "zorctl-check-XXXXXX").string();
        if (ec || ::mkdtemp(pattern.data()) == nullptr)
            return;
        path_ = pattern;
        setenv("HOME", path_.c_str(), 1);
    }
    ~TemporaryHome()
    {
        if (path_.empty())
            return;
        if (old_)
            setenv("HOME", old_->c_str(), 1);
        else
            unsetenv("HOME");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    const std::string &path() const { return path_; }

private:
    std::optional<std::string> old_;
    std::string path_;
};

} // namespace

Result option_get_set(Context &c)
{
    int old = 0;
    if (int res = ku_option_get(c.ku, option_audio_channels, &old); res != KU_OK)
        return failure("ku_option_get", res);
    const int other = old == 8 ? 2 : 8;
    std::optional<Result> tried = set_and_read(c.ku, option_audio_channels, other);
    std::optional<Result> restored = set_and_read(c.ku, option_audio_channels, old);
    if (tried)
        return *tried;
    if (restored)
        return *restored;
    return works();
}

Result stored_options(Context &c)
{
    // Where the driver keeps no values, load and save go to the options
    // files, and a save could add a line that was not there before.
    if (driver_store(c.ku, option_audio_channels) == KU_ERROR_NOTIMPLEMENTED)
        return skipped("the driver stores no values; the options files keep them");
    int stored = 0;
    int res = ku_option_load(c.ku, option_audio_channels, &stored);
    if (res == KU_ERROR_NODATA)
        return skipped("no value is stored");
    if (res != KU_OK)
        return failure("ku_option_load", res);
    if (res = ku_option_save(c.ku, option_audio_channels, stored); res != KU_OK)
        return failure("ku_option_save", res);
    int again = 0;
    if (res = ku_option_load(c.ku, option_audio_channels, &again); res != KU_OK)
        return failure("ku_option_load", res);
    if (again != stored)
        return wrong("saved " + hex(stored) + ", loaded " + hex(again));
    return works();
}

Result options_file(Context &c)
{
    TemporaryHome home;
    if (home.path().empty())
        return skipped("no temporary folder for HOME");
    // The super-user's options file is the system's, which the check does
    // not write: it writes the user's file itself and has the library read it.
    if (::getuid() == 0) {
        std::ofstream file(home.path() + "/.zor.rc");
        file << "[card" << c.card << "]\n" << file_code << "=" << file_value << "\n";
        if (!file.flush())
            return skipped("the temporary options file cannot be written");
    } else if (int res = ku_option_file_write(c.ku, c.card, file_code, file_value); res != KU_OK) {
        return failure("ku_option_file_write", res);
    }
    int value = 0;
    if (int res = ku_option_file_read(c.ku, c.card, 0, file_code, &value); res != KU_OK)
        return failure("ku_option_file_read", res);
    if (value != file_value)
        return wrong("wrote " + hex(file_value) + ", read " + hex(value));
    return works();
}

Result option_menu(Context &c)
{
    int entries = 0;
    for (int m = 0; m <= menu_index_max; ++m) {
        int in_menu = 0;
        for (int s = 0; s <= menu_index_max; ++s) {
            int in_submenu = 0;
            for (int l = 0; l <= menu_index_max; ++l) {
                char label[64] = {};
                int value = 0, mask = 0;
                const int res = ku_option_menu(c.ku, m, s, l, label, sizeof label, &value, &mask, 0);
                if (res == KU_ERROR_NODATA)
                    break;
                if (res != KU_OK)
                    return failure("ku_option_menu", res);
                ++in_submenu;
            }
            in_menu += in_submenu;
            if (in_submenu == 0)
                break;
        }
        entries += in_menu;
        if (in_menu == 0)
            break;
    }
    if (entries == 0)
        return failure("ku_option_menu", KU_ERROR_NOTSUPPORTED);
    return works(std::to_string(entries) + " entries");
}

Result video_mode(Context &c)
{
    int old_mode = 0, old_channels = 0, old_bits = 0;
    for (auto [option, value] :
         {std::pair{option_videomode, &old_mode}, std::pair{option_audio_channels, &old_channels},
          std::pair{option_audio_bits, &old_bits}})
        if (int res = ku_option_get(c.ku, option, value); res != KU_OK)
            return failure("ku_option_get", res);
    const char *name = nullptr;
    int mode = 0;
    for (const char *n : mode_names) {
        mode = ku_support_string2videomode(n, 0);
        if (mode != -1 && mode != old_mode) {
            name = n;
            break;
        }
    }
    if (name == nullptr)
        return skipped("no other mode to try");
    std::optional<Result> result;
    if (int res = ku_videomode(c.ku, mode); res != KU_OK) {
        result = failure("ku_videomode", res);
    } else {
        int now = 0;
        if (int got = ku_option_get(c.ku, option_videomode, &now); got != KU_OK)
            result = failure("ku_option_get", got);
        else if (static_cast<uint32_t>(now) != (static_cast<uint32_t>(mode) & ~videomode_audio_bits))
            result = wrong(std::string(name) + " set, " + hex(now) + " read back");
    }
    // Back as it was, each option on its own: the mode word need not carry
    // the audio format the options have.
    for (auto [option, value] :
         {std::pair{option_videomode, old_mode}, std::pair{option_audio_channels, old_channels},
          std::pair{option_audio_bits, old_bits}})
        if (std::optional<Result> r = set_and_read(c.ku, option, value); r && !result)
            result = r;
    return result.value_or(works(name));
}

Result sync_settings(Context &c)
{
    int sync = 0, syncout = 0;
    if (int res = ku_option_get(c.ku, option_sync, &sync); res != KU_OK)
        return failure("ku_option_get", res);
    if (int res = ku_option_get(c.ku, option_syncout, &syncout); res != KU_OK)
        return failure("ku_option_get", res);
    if (int res = ku_sync(c.ku, sync); res != KU_OK)
        return failure("ku_sync", res);
    if (int res = ku_sync_output(c.ku, syncout); res != KU_OK)
        return failure("ku_sync_output", res);
    int sync_now = 0, syncout_now = 0;
    ku_option_get(c.ku, option_sync, &sync_now);
    ku_option_get(c.ku, option_syncout, &syncout_now);
    if (sync_now != sync || syncout_now != syncout)
        return wrong("sync " + hex(sync) + " and output " + hex(syncout) + " set, " + hex(sync_now) +
                     " and " + hex(syncout_now) + " read back");
    return works();
}

} // namespace zorctl::check
