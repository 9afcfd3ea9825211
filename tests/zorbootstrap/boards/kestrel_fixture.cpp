/*
 * Sets up the simulated board and the updater session the programmer tests run on, and builds the
 * console text and chip images they compare against. Opening a board and cutting its power both
 * end in reopen(), which replaces the session, so a handle or card pointer taken earlier must not
 * be used afterwards. A board has to be opened before the session, its registers or board() are
 * used. Output is collected between capture() and console(), and bar() and phase() compose the
 * text expected there.
 */
#include "kestrel_fixture.h"

#include "belmar2/belmar2_kind.h"

// The progress bar's process-wide state: every test starts a fresh phase.
extern "C" {
extern int progress_blocks_old;
extern const char *progress_name_old;
}

namespace kestrel_test {

void Belmar2::TearDown()
{
    out.reset();
    if (pbs) {
        bs_close(pbs);
        bs_free(pbs);
        pbs = nullptr;
    }
}

void Belmar2::open_board(const KeyValues &settings)
{
    KeyValues all = {{"kind", "belmar2"}, {"serial", "4711"}};
    all.insert(all.end(), settings.begin(), settings.end());
    sim.add_node("belmar", 0, all);
    reopen();
}

void Belmar2::reopen()
{
    // Close the old session before its pointer is overwritten; clearing it also keeps TearDown()
    // from freeing it twice if the next open fails.
    if (pbs) {
        bs_close(pbs);
        bs_free(pbs);
        pbs = nullptr;
    }
    ASSERT_EQ(bs_init_data(&pbs, nullptr, 0), KU_OK);
    ASSERT_EQ(bs_open(pbs, 0, 0), KU_OK);
    ASSERT_EQ(pbs->devtype, 28);
    progress_blocks_old = -1;
    progress_name_old = "";
}

void Belmar2::power_cycle()
{
    board().power_cycle();
    reopen();
}

void Belmar2::reset_flash_controller() { ASSERT_EQ(ku_csrw(ku(), kestrel::csr::spiflash_select, 0), KU_OK); }

void Belmar2::open_sdi3g_port()
{
    zorfwgen::BitstreamDesc desc;
    desc.version = zorfwgen::version_word(2, 6, 22, 1);
    desc.size = 4098;
    ASSERT_EQ(zorsim::belmar2::preload_fpga(board(), zorfwgen::make_bitstream(desc)), "");
    power_cycle();
    // Written after the power cycle because ku() now belongs to the new session.
    ASSERT_EQ(ku_csrw(ku(), kestrel::csr::sdi3g_program_a, 15), KU_OK);
    ASSERT_EQ(ku_csrw(ku(), kestrel::csr::sdi3g_program_b, 15), KU_OK);
}

Belmar2Board &Belmar2::board()
{
    Belmar2Board *found = nullptr;
    sim.with_board("belmar", 0, [&found](zorsim::Board &b) {
        if (auto *kind = dynamic_cast<zorsim::belmar2::Belmar2Kind *>(&b))
            found = kind->board();
    });
    // A missing node or a board of another kind leaves found null; throwing fails the test instead
    // of dereferencing it.
    if (!found)
        throw std::runtime_error("the virtual Belmar2 is not open");
    return *found;
}

void Belmar2::set(std::string_view key, std::string_view value)
{
    ASSERT_EQ(board().set(key, value), "") << key;
}

void Belmar2::capture()
{
    // Plain assignment would build the new capture while the old one was still active, so the old
    // one ends first.
    out.reset();
    out = std::make_unique<zor::test::StreamCapture>(stdout);
}

std::string Belmar2::console()
{
    if (!out)
        return {};
    std::string text = out->take();
    out.reset(); // failures print to standard output again
    return text;
}

std::string bar(int percent, std::string_view name)
{
    // One block stands for two percent, rounded down: 33 gives 16 '#' and 34 '.'. The cap keeps
    // the dot count from going negative above 100.
    const int blocks = std::min(percent / 2, 50);
    return "\r  [" + std::string(blocks, '#') + std::string(50 - blocks, '.') + "] " +
           std::to_string(percent) + "% " + std::string(name);
}

std::string phase(std::string_view name, size_t units, size_t step)
{
    std::string text;
    int shown = -1;
    auto report = [&](size_t current) {
        const int percent = units ? (int)(uint64_t{current} * 100 / units) : 0;
        // Redraws only when another block fills. With 48 units in steps of 16 the bars show 0, 33,
        // 66 and 100; with 100 units in steps of 1, only the even percentages.
        if (percent / 2 > shown) {
            shown = percent / 2;
            text += bar(percent, name);
        }
    };
    for (size_t current = 0; current < units; current += step)
        report(current);
    report(units);
    return text + "\n";
}

std::vector<uint8_t> jedec_rows(const std::vector<uint8_t> &jedec)
{
    std::vector<uint8_t> rows;
    EXPECT_TRUE(zorsim::belmar2::jedec_rows(jedec, rows));
    return rows;
}

std::vector<uint8_t> builtin(std::string_view file) { return zorfwgen::make_builtin(file); }

std::vector<uint8_t> cpld_image(const std::string &version, unsigned rows)
{
    zorfwgen::JedecDesc desc;
    desc.version = version;
    desc.rows = rows;
    return jedec_rows(zorfwgen::make_jedec(desc));
}

size_t count_requests(const zorsim::NodeStats &s, uint32_t op, uint32_t offset)
{
    size_t n = 0;
    for (const zorsim::JournalEntry &e : s.recent)
        n += e.code == OXLINK_REQ_DEBUG && e.op == op && e.offset == offset;
    return n;
}

} // namespace kestrel_test
