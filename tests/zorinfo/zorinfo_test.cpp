// zorinfo against simulated boards: the listing as text and as JSON, and
// its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "../support/memory_stream.h"
#include "json_reader.h"
#include "testing/sim_dir.h"
#include "vizovi.h"
#include "zorinfo.h"

namespace {

using zortest::Json;
using zortest::JsonReader;

// Runs zorinfo in-process on simulated boards and checks the listing as text, as JSON and by exit
// status. The fixture's simulator gets its boards first; run then calls the tool with two memory
// streams and returns what they hold. Text is mostly compared in full, while JSON goes through
// JsonReader and is checked key by key, which also shows that it is well formed. Status 0 covers a
// listing without errors and no boards at all, 1 a board that could not be opened or read, and 2 a
// wrong option.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome run(std::vector<const char *> args)
{
    // Stands in for argv[0], so a test gives only the real arguments.
    args.insert(args.begin(), "zorinfo");
    zor::test::MemoryStream out, err;
    int status = zorinfo::run(static_cast<int>(args.size()), args.data(), out.file(), err.file());
    return {status, out.text(), err.text()};
}

// The library's build date as YYYY-MM-DD, from its own date text.
std::string library_date()
{
    // Eleven characters of the form "Mmm dd yyyy" and a terminator, cut up by fixed offsets below.
    char version[8], date[12];
    ox_dll_version(nullptr, version, date);
    const char *months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // Each name takes three characters, so the offset divided by 3 plus 1 is the month: Mar is at
    // 6 and gives 3.
    const int month = static_cast<int>((std::strstr(months, std::string(date, 3).c_str()) - months) / 3 + 1);
    char text[16];
    // The year starts at offset 7 and the day at 4; atoi skips the blank in front of a one-digit
    // day, and %02d puts a zero there.
    std::snprintf(text, sizeof text, "%s-%02d-%02d", date + 7, month, std::atoi(date + 4));
    return text;
}

class Zorinfo : public ::testing::Test {
protected:
    // Two boards of different families: card 0 is /dev/belmar0, card 1
    // /dev/kstl0.
    void add_two_boards()
    {
        // Both modules have a name, version, date and comment. With the library's own entry in
        // front, this board lists three.
        sim.add_node("belmar", 0,
                     {{"devtype", "28"},
                      {"serial", "4711"},
                      {"hwversion", "2.6.22.1"},
                      {"modules", "2"},
                      {"module.0.name", "belmar2"},
                      {"module.0.version", "5.0.0.7"},
                      {"module.0.date", "2023-10-05"},
                      {"module.0.comment", "Kernel driver"},
                      {"module.1.name", "mainfpga"},
                      {"module.1.version", "2.6.22.1"},
                      {"module.1.date", "2016-09-06"},
                      {"module.1.comment", "Main FPGA"}});
        // Here dates are absent and are listed as 0000-00-00, and the hardware version is a packed
        // word, where 0x00010203 reads 1.2.3.0. The comment's quotes and backslash need escaping
        // in JSON but not in text.
        sim.add_node("kstl", 0,
                     {{"devtype", "23"},
                      {"serial", "77"},
                      {"hwversion", "0x00010203"},
                      {"devices", "2"},
                      {"module.0.name", "ospreyx"},
                      {"module.0.version", "1.4.3.1"},
                      {"device.1.module.0.name", "spartan"},
                      {"device.1.module.0.version", "0.9.0.0"},
                      {"device.1.module.0.comment", "say \"hi\" \\ bye"}});
    }

    zorsim::testing::SimDir sim;
};

TEST_F(Zorinfo, ListsTwoBoardsAsText)
{
    add_two_boards();
    const std::string lib = library_date();
    Outcome o = run({});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    // Compared as a whole, so column widths, the empty line between the cards and the missing
    // trailing blanks after an absent comment all count. Module 0 of each device is the library's
    // own entry, dated by library_date.
    EXPECT_EQ(o.out, "Card 0: /dev/belmar0\n"
                     "  Device type:      Belmar2 (28)\n"
                     "  Serial number:    4711\n"
                     "  Hardware version: 2.6.22.1\n"
                     "  Dev Mod  Module           Version          Date        Comment\n"
                     "    0   0  zeze-var         5.0.0.7          " +
                         lib +
                         "\n"
                         "    0   1  belmar2          5.0.0.7          2023-10-05  Kernel driver\n"
                         "    0   2  mainfpga         2.6.22.1         2016-09-06  Main FPGA\n"
                         "\n"
                         "Card 1: /dev/kstl0\n"
                         "  Device type:      OspreyX (23)\n"
                         "  Serial number:    77\n"
                         "  Hardware version: 1.2.3.0\n"
                         "  Dev Mod  Module           Version          Date        Comment\n"
                         "    0   0  zeze-var         5.0.0.7          " +
                         lib +
                         "\n"
                         "    0   1  ospreyx          1.4.3.1          0000-00-00\n"
                         "    1   0  zeze-var         5.0.0.7          " +
                         lib +
                         "\n"
                         "    1   1  spartan          0.9.0.0          0000-00-00  say \"hi\" \\ bye\n");
}

TEST_F(Zorinfo, ListsTwoBoardsAsJsonThatReadsBack)
{
    add_two_boards();
    Outcome o = run({"--json"});
    EXPECT_EQ(o.status, 0);
    auto doc = JsonReader::parse(o.out);
    ASSERT_TRUE(doc) << o.out;
    const Json *boards = doc->find("boards");
    ASSERT_TRUE(boards && boards->type == Json::Type::array);
    ASSERT_EQ(boards->items.size(), 2u);

    const Json &b0 = boards->items[0];
    EXPECT_EQ(b0.find("card")->number, 0);
    EXPECT_EQ(b0.find("node")->text, "/dev/belmar0");
    EXPECT_EQ(b0.find("devtype")->number, 28);
    EXPECT_EQ(b0.find("devtypename")->text, "Belmar2");
    EXPECT_EQ(b0.find("serialnumber")->number, 4711);
    EXPECT_EQ(b0.find("hwversion")->text, "2.6.22.1");
    // The key is there only for a board that failed.
    EXPECT_EQ(b0.find("error"), nullptr);
    const Json *m0 = b0.find("modules");
    ASSERT_TRUE(m0 && m0->type == Json::Type::array);
    ASSERT_EQ(m0->items.size(), 3u);
    EXPECT_EQ(m0->items[0].find("name")->text, "zeze-var");
    EXPECT_EQ(m0->items[0].find("date")->text, library_date());
    EXPECT_EQ(m0->items[2].find("name")->text, "mainfpga");
    EXPECT_EQ(m0->items[2].find("version")->text, "2.6.22.1");
    EXPECT_EQ(m0->items[2].find("date")->text, "2016-09-06");
    EXPECT_EQ(m0->items[2].find("comment")->text, "Main FPGA");
    EXPECT_EQ(m0->items[2].find("device")->number, 0);
    EXPECT_EQ(m0->items[2].find("module")->number, 2);

    const Json &b1 = boards->items[1];
    EXPECT_EQ(b1.find("node")->text, "/dev/kstl0");
    const Json *m1 = b1.find("modules");
    ASSERT_TRUE(m1);
    // Two devices with two entries each, the library's and one module; the last is spartan on
    // device 1.
    ASSERT_EQ(m1->items.size(), 4u);
    EXPECT_EQ(m1->items[3].find("device")->number, 1);
    EXPECT_EQ(m1->items[3].find("comment")->text, "say \"hi\" \\ bye");
}

TEST_F(Zorinfo, BusyBoardIsListedWithItsErrorAndTheWalkGoesOn)
{
    sim.add_node("belmar", 0, {{"busy", "1"}});
    sim.add_node("belmar", 1, {{"devtype", "28"}, {"serial", "9"}, {"hwversion", "1.0.0.0"}});
    Outcome o = run({});
    EXPECT_EQ(o.status, 1);
    // Reaches from the first card's error to the heading of the second, which shows that the walk
    // went on after the failed open.
    const std::string busy = std::string("Card 0: ku_openex failed: '") +
                             ku_geterrortext(KU_ERROR_DEVICEINUSE) + "'\n\nCard 1: /dev/belmar1\n";
    EXPECT_EQ(o.out.substr(0, busy.size()), busy);
    EXPECT_NE(o.out.find("  Serial number:    9\n"), std::string::npos);

    Outcome j = run({"--json"});
    EXPECT_EQ(j.status, 1);
    auto doc = JsonReader::parse(j.out);
    ASSERT_TRUE(doc) << j.out;
    const Json &boards = *doc->find("boards");
    ASSERT_EQ(boards.items.size(), 2u);
    const Json *error = boards.items[0].find("error");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->find("step")->text, "ku_openex");
    EXPECT_EQ(error->find("code")->number, KU_ERROR_DEVICEINUSE);
    EXPECT_EQ(error->find("text")->text, ku_geterrortext(KU_ERROR_DEVICEINUSE));
    // A board that did not open has no node in its entry.
    EXPECT_EQ(boards.items[0].find("node"), nullptr);
    EXPECT_EQ(boards.items[1].find("error"), nullptr);
}

TEST_F(Zorinfo, BoardThatCannotBeReadFailsTheRun)
{
    // No device type: the driver refuses query 13.
    sim.add_node("belmar", 0, {{"serial", "9"}, {"hwversion", "1.0.0.0"}});
    Outcome o = run({});
    EXPECT_EQ(o.status, 1);
    // The open worked, so the node is printed before the error.
    EXPECT_EQ(o.out, std::string("Card 0: /dev/belmar0\n  ku_query failed: '") +
                         ku_geterrortext(KU_ERROR_NOTSUPPORTED) + "'\n");

    // A version listing that fails after the first entries.
    sim.set("belmar", 0, "devtype", "28");
    sim.set("belmar", 0, "pending", "63");
    Outcome j = run({"--json"});
    EXPECT_EQ(j.status, 1);
    auto doc = JsonReader::parse(j.out);
    ASSERT_TRUE(doc) << j.out;
    const Json *error = doc->find("boards")->items[0].find("error");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->find("step")->text, "ku_version_status");
    EXPECT_EQ(error->find("code")->number, KU_ACTIVE);
}

TEST_F(Zorinfo, NoBoardIsNoFailure)
{
    Outcome o = run({});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "No boards found.\n");
    Outcome j = run({"--json"});
    EXPECT_EQ(j.status, 0);
    EXPECT_EQ(j.out, "{\"boards\":[]}\n");
}

TEST_F(Zorinfo, UnknownArgumentIsAUsageError)
{
    add_two_boards();
    // The valid option comes first, yet nothing is printed on out and the opens count stays 0: the
    // arguments are checked before any board is opened.
    Outcome o = run({"--json", "--verbose"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "zorinfo: unknown option '--verbose'\nRun 'zorinfo --help' for the usage.\n");
    EXPECT_EQ(sim.stats("belmar", 0).opens, 0u);
}

TEST_F(Zorinfo, EscapesEveryTextForJson)
{
    // Control and non-ASCII bytes in a module name as a driver may send them.
    sim.add_node("belmar", 0, {{"devtype", "28"}, {"hwversion", "1"}, {"module.0.name", "a\tb\x01\xE9"}});
    Outcome o = run({"--json"});
    EXPECT_NE(o.out.find("\"a\\tb\\u0001\\u00e9\""), std::string::npos) << o.out;
    auto doc = JsonReader::parse(o.out);
    ASSERT_TRUE(doc) << o.out;
    EXPECT_EQ(doc->find("boards")->items[0].find("modules")->items[1].find("name")->text, "a\tb\x01\xE9");
}

TEST(JsonReaderSelfCheck, RefusesWhatIsNotJson)
{
    // In order: no value, an unclosed object, a comma without a member, a missing comma, a
    // repeated key, a raw tab in a string, a leading zero, two values, an unknown escape.
    for (const char *bad :
         {"", "{", "{\"a\":1,}", "[1 2]", "{\"a\":1,\"a\":2}", "\"tab\there\"", "01", "{} {}", "\"\\x\""})
        EXPECT_FALSE(JsonReader::parse(bad)) << bad;
    EXPECT_TRUE(JsonReader::parse(" {\"a\":[1,-2,\"x\\n\",true,null]} "));
}

// Counts no driver sends are cut to 64 devices and 256 modules a device,
// so that a faulty reply cannot make the listing walk for hours.
struct ListingBound {
    const char *what;
    const char *devices;
    const char *modules;
    size_t listed_devices;
    size_t listed_modules; // of device 0, the library's own entry among them
};

std::ostream &operator<<(std::ostream &os, const ListingBound &c) { return os << c.what; }

class ZorinfoBounds : public ::testing::TestWithParam<ListingBound> {
protected:
    zorsim::testing::SimDir sim;
};

TEST_P(ZorinfoBounds, CutTheListingOfAFaultyReply)
{
    const ListingBound &c = GetParam();
    sim.add_node(
        "belmar", 0,
        {{"devtype", "28"}, {"hwversion", "1.0.0.0"}, {"devices", c.devices}, {"modules", c.modules}});
    Outcome o = run({"--json"});
    // Cutting the list is not counted as a failure.
    EXPECT_EQ(o.status, 0) << o.err;
    auto doc = JsonReader::parse(o.out);
    ASSERT_TRUE(doc) << o.out.substr(0, 200);
    const Json &modules = *doc->find("boards")->items.at(0).find("modules");
    // The entries form one flat list, so the device count is the highest device number plus one,
    // and device 0's entries are counted apart.
    size_t devices = 0, of_device0 = 0;
    for (const Json &m : modules.items) {
        const auto device = static_cast<size_t>(m.find("device")->number);
        devices = std::max(devices, device + 1);
        of_device0 += device == 0 ? 1 : 0;
    }
    EXPECT_EQ(devices, c.listed_devices);
    EXPECT_EQ(of_device0, c.listed_modules);
}

// The module limit includes the library's entry: 200 modules list as 201, but 300 and 100000 both
// stop at 256, 255 of them from the driver. 2000000000 devices still fit a 32-bit int and stop at
// 64.
constexpr ListingBound listing_bounds[] = {
    {"AsManyDevicesAsAnInt", "2000000000", "1", 64, 2}, {"ThreeDevices", "3", "1", 3, 2},
    {"AHundredThousandModules", "1", "100000", 1, 256}, {"ThreeHundredModules", "1", "300", 1, 256},
    {"TwoHundredModules", "1", "200", 1, 201},
};
INSTANTIATE_TEST_SUITE_P(Counts, ZorinfoBounds, ::testing::ValuesIn(listing_bounds),
                         [](const auto &p) { return std::string(p.param.what); });

} // namespace
