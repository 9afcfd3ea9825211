// Every service refuses an absent or dead handle before doing anything.
#include <array>
#include <cstring>
#include <functional>

#include "info_board.h"

namespace {

// Out-parameters a service could write; they must keep this fill.
struct Outputs {
    // Holds the byte 0x5A repeated, the same value the constructor spreads over the records, so a
    // stray zero or small result stands out.
    int number = 0x5A5A5A5A;
    uint32_t word = 0x5A5A5A5A;
    char text[200];
    char text2[200];
    ku_version version;
    ku_info info;
    ku_hwverify_rec hwverify;
    ku_timecode_info timecodes[2];
    Outputs()
    {
        std::memset(text, 'Z', sizeof text);
        std::memset(text2, 'Z', sizeof text2);
        // Filling raw bytes also sets any padding, which lets untouched() compare whole records
        // with memcmp instead of going field by field.
        std::memset(&version, 0x5A, sizeof version);
        std::memset(&info, 0x5A, sizeof info);
        std::memset(&hwverify, 0x5A, sizeof hwverify);
        std::memset(timecodes, 0x5A, sizeof timecodes);
    }
    bool untouched() const
    {
        // A newly built object carries the same fill, so the patterns are spelled out only in the
        // initialisers and the constructor and cannot drift from the comparison.
        Outputs fresh;
        return number == fresh.number && word == fresh.word &&
               std::memcmp(text, fresh.text, sizeof text) == 0 &&
               std::memcmp(text2, fresh.text2, sizeof text2) == 0 &&
               std::memcmp(&version, &fresh.version, sizeof version) == 0 &&
               std::memcmp(&info, &fresh.info, sizeof info) == 0 &&
               std::memcmp(&hwverify, &fresh.hwverify, sizeof hwverify) == 0 &&
               std::memcmp(timecodes, fresh.timecodes, sizeof timecodes) == 0;
    }
};

// Binds one call's fixed arguments so that the loop in the test can vary just the handle. A call
// that needs no out-parameter ignores the Outputs. An array size larger than the number of rows
// would leave trailing entries with an empty function, and calling one throws.
struct Service {
    const char *name;
    std::function<int(ku_handle *, Outputs &)> call;
};

// ku_realtimeclock orders its checks differently: see the board status tests.
const std::array<Service, 19> services = {{
    {"ku_query", [](ku_handle *ku, Outputs &o) { return ku_query(ku, 13, 0, &o.number); }},
    {"ku_query 1", [](ku_handle *ku, Outputs &o) { return ku_query(ku, 1, 0, &o.number); }},
    {"ku_query_generic", [](ku_handle *ku, Outputs &o) { return ku_query_generic(ku, &o.number, 13, 0); }},
    {"ku_version_status",
     [](ku_handle *ku, Outputs &o) { return ku_version_status(ku, &o.version, sizeof o.version, 0, 0, 0); }},
    {"ku_version_check", [](ku_handle *ku, Outputs &) { return ku_version_check(ku, 5, 0, 0, 7); }},
    {"ku_version_check_firmware",
     [](ku_handle *ku, Outputs &o) { return ku_version_check_firmware(ku, o.text, 200, o.text2, 200); }},
    {"ku_version_verify", [](ku_handle *ku, Outputs &o) { return ku_version_verify(ku, o.text, 200); }},
    {"ox_debug_call",
     [](ku_handle *ku, Outputs &o) { return static_cast<int>(ox_debug_call(ku, 55, 0, 0, &o.word)); }},
    {"ku_trace", [](ku_handle *ku, Outputs &) { return ku_trace(ku, "line %d", 1); }},
    {"ku_debugprint", [](ku_handle *ku, Outputs &o) { return ku_debugprint(ku, o.text, 200, &o.number); }},
    {"ku_debugdump", [](ku_handle *ku, Outputs &o) { return ku_debugdump(ku, 1, o.text, 200, &o.number); }},
    {"ku_debugoption", [](ku_handle *ku, Outputs &) { return ku_debugoption(ku, "verbose"); }},
    {"ku_debugoption_clear", [](ku_handle *ku, Outputs &) { return ku_debugoption_clear(ku); }},
    {"ku_devicename", [](ku_handle *ku, Outputs &o) { return ku_devicename(ku, o.text, 200); }},
    {"ku_status", [](ku_handle *ku, Outputs &o) { return ku_status(ku, &o.info); }},
    {"ku_hwverify", [](ku_handle *ku, Outputs &o) { return ku_hwverify(ku, &o.hwverify, 0); }},
    {"ku_raster_status",
     [](ku_handle *ku, Outputs &o) { return ku_raster_status(ku, 0, o.text, 200, &o.number, 0); }},
    {"ku_monitorinfo", [](ku_handle *ku, Outputs &o) { return ku_monitorinfo(ku, 0, o.text, 200); }},
    {"ku_timecode_feedback",
     [](ku_handle *ku, Outputs &o) { return ku_timecode_feedback(ku, &o.timecodes[0], &o.timecodes[1]); }},
}};

class HandleChecks : public zortest::InfoBoard {};

TEST_F(HandleChecks, EveryServiceRefusesNullAndDeadHandlesAndTouchesNothing)
{
    // The board's own handle goes unused here; opening it gives stats() a live driver that would
    // count any request slipping past a refusal.
    open();
    ku_handle dead = zortest::closed_handle();
    for (const Service &s : services) {
        // New outputs for each service tie a stray write to the service named in the message. Both
        // refused calls share them, so one check afterwards covers the null and the dead handle.
        Outputs o;
        EXPECT_EQ(s.call(nullptr, o), KU_ERROR_KUNULL) << s.name;
        EXPECT_EQ(s.call(&dead, o), KU_ERROR_KUMAGIC) << s.name;
        EXPECT_TRUE(o.untouched()) << s.name;
    }
    // Read once after the loop, so it covers both refused calls of every row.
    EXPECT_EQ(stats().requests, 0u);
}

TEST(HandleFreeServices, ReportTheLibraryWithoutAHandle)
{
    char version[8];
    char date[12];
    // With no zero byte beforehand, a length of 11 proves that the call itself wrote the
    // terminator into the last element.
    std::memset(date, 'Z', sizeof date);
    EXPECT_EQ(ox_dll_version(nullptr, version, date), KU_OK);
    EXPECT_STREQ(version, "5.0.0.7");
    EXPECT_EQ(std::strlen(date), 11u);
    // Both texts are optional: null addresses are skipped and the status stays KU_OK.
    EXPECT_EQ(ox_dll_version(nullptr, nullptr, nullptr), KU_OK);

    // The call gets a length of 0 and must leave the text as it was.
    char untouched[16] = "keep";
    EXPECT_EQ(ku_get_version(nullptr, untouched, 0), KU_ERROR_NOTIMPLEMENTED);
    EXPECT_STREQ(untouched, "keep");
}

} // namespace
