// Timecodes the board received and sent.
#include <cstddef>
#include <cstring>

#include "ku_internal.h"

namespace {

// The caller's record has the reply section's layout; everything from the
// tick to the high tick word is copied, size and pad stay the caller's.
constexpr size_t first_copied = offsetof(oxlink_timecode_section, tick_low);
constexpr size_t end_copied = offsetof(oxlink_timecode_section, pad);
static_assert(offsetof(ku_timecode_info, tick) == first_copied);
static_assert(offsetof(ku_timecode_info, pad) == end_copied);
static_assert(offsetof(ku_timecode_info, dprod_ub) == offsetof(oxlink_timecode_section, dprod_ub));

void copy_section(ku_timecode_info *out, const oxlink_timecode_section &in)
{
    if (out == nullptr)
        return;
    std::memcpy(reinterpret_cast<char *>(out) + first_copied,
                reinterpret_cast<const char *>(&in) + first_copied, end_copied - first_copied);
}

} // namespace

extern "C" int ku_timecode_feedback(ku_handle *ku, ku_timecode_info *input, ku_timecode_info *output)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_timecode_feedback rec;
    ku_record_init(&rec);
    if (int res = ox_driver_call(ku, OXLINK_REQ_TIMECODE_FEEDBACK, &rec); res != KU_OK)
        return res;
    copy_section(input, rec.input);
    copy_section(output, rec.output);
    return KU_OK;
}
