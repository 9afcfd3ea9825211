// After programming, the driver's version listing must show the new
// version in the "flash" module that names the image's description.
#include <climits>
#include <cstring>

#include "ospreyx.h"
#include "ospreyx_internal.h"
#include "version_listing.h"

namespace {

constexpr char flash_module[] = "flash";

// A driver lists a few dozen modules.  Counts from a faulty reply could
// make the walk send billions of requests: a listing longer than this is
// not believed, and the flash counts as not verified.
constexpr int listing_limit = 1024;
// The walk's own bounds would cut such a listing short and verify what it
// saw; here the limit refuses it instead.
constexpr zortools::listing_bounds unbounded{INT_MAX, INT_MAX};

// The driver's texts need not be terminated within their fields.
bool is_flash_module(const ku_version &record)
{
    return strnlen(record.module, sizeof record.module) == sizeof flash_module - 1 &&
           std::memcmp(record.module, flash_module, sizeof flash_module - 1) == 0;
}

bool comment_names(const ku_version &record, const char *description)
{
    char comment[sizeof record.comment + 1] = {};
    std::memcpy(comment, record.comment, sizeof record.comment);
    return std::strstr(comment, description) != nullptr;
}

bool release_matches(const ku_version &record, unsigned int version)
{
    return record.release.v.major == ospreyx_major(version) &&
           record.release.v.minor == ospreyx_minor(version) &&
           record.release.v.patch == ospreyx_patch(version) && record.release.v.fix == ospreyx_fix(version);
}

} // namespace

extern "C" int ospreyx_verify(bs_handle *pbs, char *description, unsigned int version)
{
    const char *wanted = description != nullptr ? description : "";
    int entries = 0;
    return zortools::walk_version_listing(
        pbs->ku,
        [wanted, version, &entries](const ku_version &record, int, int) -> std::optional<int> {
            if (++entries > listing_limit)
                return KU_ERROR_FLASH_VERIFY;
            if (is_flash_module(record) && comment_names(record, wanted) && !release_matches(record, version))
                return KU_ERROR_FLASH_VERIFY;
            return std::nullopt;
        },
        unbounded);
}
