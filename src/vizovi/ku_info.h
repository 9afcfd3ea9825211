// Private declarations of the version, query and debug services.
#ifndef KU_INFO_H
#define KU_INFO_H

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "vizovi.h"

// The library's own identity.
inline constexpr uint32_t ku_library_version_word = 0x07050000; // 5.0.0.7 as a version word
inline constexpr uint32_t ku_library_release = 0x00050700;      // the same in the release layout
inline constexpr int ku_library_major = 5;
inline constexpr int ku_library_minor = 0;
inline constexpr int ku_library_patch = 0;
inline constexpr int ku_library_fix = 7;
inline constexpr const char *ku_library_module_name = "zeze-var";

namespace ku_infosvc {

// Copies a text field of a driver reply into a caller field of dst_size
// bytes; the reply need not be terminated within its field.
inline void copy_field(char *dst, size_t dst_size, const char *src, size_t src_size)
{
    size_t n = strnlen(src, src_size);
    if (n >= dst_size)
        n = dst_size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Copies text into a caller buffer of size bytes (nothing when size <= 0),
// cut and terminated.
inline void copy_out(char *dst, int size, std::string_view text)
{
    if (dst == nullptr || size <= 0)
        return;
    size_t n = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size) - 1;
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

// The version word with bits 8-15 and 24-31 exchanged; its own inverse.
constexpr uint32_t exchange_release(uint32_t word)
{
    return (word & 0x00FF00FFu) | ((word >> 16) & 0x0000FF00u) | ((word & 0x0000FF00u) << 16);
}

constexpr uint32_t bcd(uint32_t value, int digits)
{
    uint32_t out = 0;
    for (int i = 0; i < digits; ++i) {
        out |= (value % 10) << (4 * i);
        value /= 10;
    }
    return out;
}

// Decimal number at text[pos], after at most one leading blank.
constexpr uint32_t number_at(const char *text, size_t pos)
{
    if (text[pos] == ' ')
        ++pos;
    uint32_t v = 0;
    while (text[pos] >= '0' && text[pos] <= '9')
        v = v * 10 + static_cast<uint32_t>(text[pos++] - '0');
    return v;
}

// Build date "Mmm dd yyyy" as day (BCD) bits 24-31, month (BCD) bits 16-23,
// year (four BCD digits) bits 0-15; 0 for an unknown month.
constexpr uint32_t bcd_date(const char *text)
{
    constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    uint32_t month = 0;
    for (size_t m = 0; m < 12; ++m)
        if (months.substr(m * 3, 3) == std::string_view(text, 3))
            month = static_cast<uint32_t>(m + 1);
    return bcd(number_at(text, 4), 2) << 24 | bcd(month, 2) << 16 | bcd(number_at(text, 7), 4);
}

// Build time "hh:mm:ss" as hours (BCD) bits 8-15, minutes (BCD) bits 16-23.
constexpr uint32_t bcd_time(const char *text)
{
    return bcd(number_at(text, 3), 2) << 16 | bcd(number_at(text, 0), 2) << 8;
}

// Firmware version numbers of a firmware-check reply, printed with %d.
struct Numbers {
    int major, minor, patch, fix;
    friend bool operator==(const Numbers &, const Numbers &) = default;
};

inline Numbers current_numbers(const oxlink_firmware_check &fw)
{
    return {static_cast<int>(fw.version_major), static_cast<int>(fw.version_minor),
            static_cast<int>(fw.version_patch), static_cast<int>(fw.version_fix)};
}

inline Numbers recommended_numbers(const oxlink_firmware_check &fw)
{
    return {static_cast<int>(fw.recommended_major), static_cast<int>(fw.recommended_minor),
            static_cast<int>(fw.recommended_patch), static_cast<int>(fw.recommended_fix)};
}

// A text of at most Size - 1 characters built piece by piece; what does not
// fit is cut.
template <size_t Size>
class FixedText {
public:
    void clear()
    {
        len_ = 0;
        buf_[0] = '\0';
    }

#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void
    add(const char *format, ...)
    {
        if (len_ + 1 >= Size)
            return;
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(buf_ + len_, Size - len_, format, args);
        va_end(args);
        if (n > 0)
            len_ = std::min(len_ + static_cast<size_t>(n), Size - 1);
    }

    std::string_view view() const { return {buf_, len_}; }

private:
    char buf_[Size] = {};
    size_t len_ = 0;
};

static_assert(bcd_date("Sep  6 2016") == 0x06092016);
static_assert(bcd_date("Dec 31 1999") == 0x31121999);
static_assert(bcd_time("08:32:09") == 0x00320800);

} // namespace ku_infosvc

// A frame number as a timecode word at fps frames per second (BCD, hours
// bits 24-31 wrapping modulo 100, no marks); 0 for an fps of 0 or less.  A
// negative frame counts from 0 like its magnitude.
int32_t ku_status_frame2tc(int32_t frame, int32_t fps);

// The library's build date (date != 0) or time (date == 0) in the layout of
// the date and time fields of ku_version.
int32_t dateortime(int date);

#endif // KU_INFO_H
