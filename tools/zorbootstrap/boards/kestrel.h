/* kestrel.h - Belmar2 board code: register primitives, chip programmers
 * and the board update sequence.
 *
 * The programmers reach the board only through the register primitives
 * declared here; every primitive is one or a few debug requests of the
 * device access library.  Every call returns KU_OK or a KU_ERROR_* code
 * unless its comment says otherwise. */
#ifndef ZORBOOTSTRAP_BOARDS_KESTREL_H
#define ZORBOOTSTRAP_BOARDS_KESTREL_H

#include "bootstrap.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Board update sequence (kestrel_update.cpp) ---- */

int kestrel_update(bs_handle *pbs, bs_device_setup *psetup, unsigned int singlechipid);

/* What the update sequence does with one chip of the open board. */
typedef enum kestrel_verdict {
    KESTREL_WRITE,                /* the image is written */
    KESTREL_UP_TO_DATE,           /* the board reports the image's version */
    KESTREL_WAITS_FOR_FPGA,       /* SDI3G CPLD: needs FPGA firmware newer than 2.5.0.6 */
    KESTREL_DIP_SWITCHES,         /* SDI3G CPLD: a DIP switch of the module is not OFF */
    KESTREL_NOT_FITTED,           /* CPLD of a module the board does not have */
    KESTREL_SWITCH_WITHOUT_IMAGE, /* no image for the board's PCIe switch revision */
    KESTREL_UNKNOWN_SWITCH,       /* a switch revision no image is for: the update fails */
    KESTREL_OTHER_SWITCH,         /* the image of the other switch revision: passed over */
    KESTREL_NO_IMAGE              /* the catalogue has no image for this chip */
} kestrel_verdict;

typedef struct kestrel_decision {
    kestrel_verdict verdict;
    const char *module;    /* the name the board reports the chip's version under */
    unsigned int current;  /* the version the board reports, 0 when none */
    unsigned int image;    /* the image's version, 0 without an image */
    unsigned int revision; /* the switch revision read, for the switch images */
    char description[256]; /* the catalogue's description of the image */
} kestrel_decision;

/* The decision of the update sequence for chip id chipid (0 to
 * kestrel_chip_count() - 1) of the open board in pbs, with the session's
 * bforce; it only reads from the board.  KU_ERROR_PARAMETER, a catalogue
 * error, or KU_OK with *pdecision filled. */
int kestrel_decide(bs_handle *pbs, bs_device_setup *psetup, unsigned int chipid, kestrel_decision *pdecision);
unsigned int kestrel_chip_count(void);
int kestrel_program_svf(bs_handle *pbs, unsigned int version, char *description, unsigned char *buffer,
                        unsigned int buffersize);

/* ---- Board registers (kestrel_bus.cpp) ---- */

/* Reads the board register at offset; the value is 0 when the read failed. */
static inline int ku_csrr_direct(ku_handle *ku, uint32_t offset, uint32_t *p_value)
{
    uint32_t value = 0;
    int res = (int)ox_debug_call(ku, OXLINK_DEBUG_CSR_READ, offset, 0, &value);
    *p_value = res == KU_OK ? value : 0;
    return res;
}

/* The value of the board register at offset, 0 when the read failed. */
static inline uint32_t ku_csrr(ku_handle *ku, uint32_t offset)
{
    uint32_t value = 0;
    ku_csrr_direct(ku, offset, &value);
    return value;
}

static inline int ku_csrw(ku_handle *ku, uint32_t offset, uint32_t value)
{
    return (int)ox_debug_call(ku, OXLINK_DEBUG_CSR_WRITE, offset, value, NULL);
}

/* Reads the board register at offset straight into *preply (a query: the
 * library stores the value there when the request completes). */
int ku_csrq(ku_handle *ku, uint32_t offset, uint32_t *preply);

/* ---- PCIe switch and its EEPROM (kestrel_plx_bus.cpp) ---- */

/* bread 0: writes value to the switch register at offset and returns 0;
 * otherwise returns the register's value (0 when the read failed). */
unsigned int plx_rw(ku_handle *ku, int bread, unsigned int offset, unsigned int value);
/* One 32-bit word at EEPROM byte offset (a multiple of 4).  boverride is
 * accepted for compatibility and has no effect.  KU_OK or KU_ERROR_TIMEOUT. */
int plx_eepromw(ku_handle *ku, int offset, unsigned int value, int boverride);
int plx_eepromr(ku_handle *ku, int offset, unsigned int *pvalue);

/* ---- SPI configuration flashes of the FPGA (kestrel_spiflash.cpp) ---- */

/* One flash command to chip 0-7, or to all eight with chip 8.  For BRWR and
 * WRR *pdata is the register value; for a page program a non-null pdata
 * first fills the data window with 1024 words (null: filled beforehand).
 * KU_ERROR_PARAMETER for a command that is not a write. */
int virtex_flashw(ku_handle *ku, int chip, int cmd, int offset, unsigned int *pdata);
/* RDID, RDSR1 and RDCR store the register as a 32-bit word at pdata; a
 * quad read stores the 4 KiB data window (1024 words).
 * KU_ERROR_PARAMETER for a command that is not a read. */
int virtex_flashr(ku_handle *ku, int chip, int cmd, int offset, unsigned char *pdata);
int virtex_flash_we(ku_handle *ku, int chip);
int virtex_wait_status(ku_handle *ku, int chip);

/* ---- MachXO2 configuration ports (kestrel_machxo2_bus.cpp) ---- */

int machxo2_flashw(ku_handle *ku, unsigned int addr, int cmd, int offset, unsigned char *pdata, int datasize);
int machxo2_flashr(ku_handle *ku, unsigned int addr, int cmd, int offset, unsigned char *pdata);
/* Polls until Busy clears; status receives the last 4 status bytes.
 * KU_ERROR_TIMEOUT when the CPLD stays busy past the erase bound. */
int machxo2_wait_status(ku_handle *ku, unsigned int addr, unsigned char *status);

/* ---- Programmers ---- */

int virtex7_program_interleaved(bs_handle *pbs, unsigned int version, char *description,
                                unsigned char *buffer, unsigned int buffersize);
int virtex_program_sector(bs_handle *pbs, int targetoffset, unsigned char *pflash, int offset,
                          unsigned int size, unsigned int totalsize);
int virtex7_program_direct(bs_handle *pbs, unsigned int version, char *description, unsigned char *buffer,
                           unsigned int buffersize);
int machxo2_program(bs_handle *pbs, unsigned int addr, unsigned int version, char *description,
                    unsigned char *buffer, unsigned int buffersize);
int plx_program(bs_handle *pbs, unsigned int version, char *description, unsigned char *buffer,
                unsigned int buffersize);

#ifdef __cplusplus
} /* extern "C" */

#include <cstddef>
#include <cstdint>

#include "belmar2_chips.h"

namespace kestrel {

/* ---- Board register map (CSR byte offsets) ---- */
namespace csr {
constexpr uint32_t ral_id = 0x80000;
constexpr uint32_t ral_cpld = belmar2::ral_cpld_port;
constexpr uint32_t sdi3g_id = 0xC0000;
constexpr uint32_t sdi3g_dipswitch = 0xC0038;
constexpr uint32_t sdi3g_program_a = 0xC0A084;
constexpr uint32_t sdi3g_program_b = 0xD0A084;
constexpr uint32_t sdi3g_cpld = belmar2::sdi3g_cpld_port;
constexpr uint32_t fpga_config_control = 0x100060;
constexpr uint32_t fpga_config_status = 0x100064;
constexpr uint32_t fpga_config_mode = 0x100070;
constexpr uint32_t fpga_config_enable = 0x100074;
constexpr uint32_t fpga_config_data = 0x100078;
constexpr uint32_t fpga_config_readback = 0x10007C;
constexpr uint32_t spiflash_select = 0x1000C0;
constexpr uint32_t main_cpld = belmar2::main_cpld_port;
constexpr uint32_t spiflash_base = 0x160000;
constexpr uint32_t spiflash_window = 0x16C000;
constexpr uint32_t module_present = 0x12345678; /* identification word of a fitted module */
constexpr uint32_t dipswitch_all_off = 0xF;
} // namespace csr

/* ---- SPI flash controller ---- */
namespace spi {
constexpr int chip_count = 8;
constexpr int all_chips = 8;
constexpr unsigned window_words = 1024; /* 4 KiB data window */
constexpr unsigned window_bytes = window_words * 4;
constexpr uint32_t spansion_id = 0x00190201; /* RDID of an S25FL256S */
constexpr uint32_t chip_bytes = 32u << 20;   /* 256 Mbit per chip */
constexpr uint32_t sr1_wip = 0x01;
constexpr uint32_t sr1_wel = 0x02;
constexpr uint32_t sr1_errors = 0x60; /* E_ERR | P_ERR */
constexpr uint32_t cr1_otp = 0x3C;
constexpr uint32_t cr1_quad = 0x02;
constexpr uint32_t bank_4byte = 0x80;

enum Op : uint8_t {
    RESET = 0xF0,
    RDID = 0x9F,
    WREN = 0x06,
    RDSR1 = 0x05,
    BRWR = 0x17,
    RDCR = 0x35,
    CLSR = 0x30,
    WRR = 0x01,
    SE4 = 0xDC,
    QIOR4 = 0xEC,
    QPP4 = 0x34,
};

enum Kind : uint8_t {
    write_plain,   /* write 0 to the command register */
    write_value,   /* write the register value to the command register */
    write_address, /* address, then write 0 */
    write_data,    /* data window, address, then write 0 */
    read_register, /* read the command register: the answer */
    read_data,     /* address, read the command register, then the data window */
};

struct Command {
    uint8_t code;
    Kind kind;
};

constexpr Command commands[] = {
    {RESET, write_plain}, {RDID, read_register}, {WREN, write_plain}, {RDSR1, read_register},
    {BRWR, write_value},  {RDCR, read_register}, {CLSR, write_plain}, {WRR, write_value},
    {SE4, write_address}, {QIOR4, read_data},    {QPP4, write_data},
};

constexpr const Command *find(int code)
{
    for (const Command &c : commands)
        if (c.code == code)
            return &c;
    return nullptr;
}

constexpr uint32_t command_register(int chip, int cmd)
{
    return csr::spiflash_base + 0x1000u * (uint32_t)chip + 0x10u * (uint32_t)cmd;
}

/* Commands to all chips use chip 0's address register. */
constexpr uint32_t address_register(int chip)
{
    return csr::spiflash_base + 4 + 0x1000u * (uint32_t)(chip == all_chips ? 0 : chip);
}
static_assert(command_register(all_chips, QIOR4) == 0x168EC0);
static_assert(command_register(all_chips, QPP4) == 0x168340);
static_assert(address_register(all_chips) == 0x160004);

/* Reads count words of the data window into words, after a quad read at
 * offset to chip (all_chips for the interleaved set).  Returns the status
 * of the closing batch mark. */
int read_window(ku_handle *ku, int chip, uint32_t offset, uint32_t *words, unsigned count);
} // namespace spi

/* ---- MachXO2 configuration port and commands ---- */
namespace machxo2 {
constexpr uint32_t cfgcr = 0x1C0;
constexpr uint32_t cfgtxdr = 0x1C4;
constexpr uint32_t cfgrxdr = 0x1CC;
constexpr uint32_t frame_open = 0x80;
constexpr unsigned row_bytes = 16;
constexpr unsigned char status_busy = 0x10; /* byte 2, bit 12 */
constexpr unsigned char status_fail = 0x20; /* byte 2, bit 13 */

/* Operands, the three operand bytes with the first in bits 16-23.  Only
 * ISC_DISABLE and LSC_REFRESH send fewer (the last two). */
constexpr unsigned operand_bytes = 3;
constexpr int enable_transparent = 0x080000; /* ISC_ENABLE_X: transparent mode */
constexpr int erase_cfg = 0x040000;          /* ISC_ERASE: the configuration flash (CFG) */
constexpr int read_one_page = 0x100001;      /* LSC_READ_INCR_NV: page count 1, flag 0x10 */

enum Op : uint8_t {
    IDCODE_PUB = 0xE0,
    LSC_READ_STATUS = 0x3C,
    USERCODE = 0xC0,
    UIDCODE_PUB = 0x19,
    LSC_PROG_FEATURE = 0xE4,
    LSC_CHECK_BUSY = 0xF0,
    LSC_READ_INCR_NV = 0x73,
    ISC_ENABLE_X = 0x74,
    ISC_ERASE = 0x0E,
    LSC_INIT_ADDRESS = 0x46,
    LSC_PROG_INCR_NV = 0x70,
    ISC_PROGRAM_DONE = 0x5E,
    ISC_DISABLE = 0x26,
    LSC_REFRESH = 0x79,
    ISC_NOOP = 0xFF,
};

struct Command {
    uint8_t code;
    uint8_t operands; /* operand bytes machxo2_flashw sends */
    uint8_t reply;    /* reply bytes machxo2_flashr reads, 0: not a read */
};

constexpr Command commands[] = {
    {IDCODE_PUB, 3, 4},       {LSC_READ_STATUS, 3, 4},  {USERCODE, 3, 4},          {UIDCODE_PUB, 3, 4},
    {LSC_PROG_FEATURE, 3, 8}, {LSC_CHECK_BUSY, 3, 1},   {LSC_READ_INCR_NV, 3, 16}, {ISC_ENABLE_X, 3, 0},
    {ISC_ERASE, 3, 0},        {LSC_INIT_ADDRESS, 3, 0}, {LSC_PROG_INCR_NV, 3, 0},  {ISC_PROGRAM_DONE, 3, 0},
    {ISC_DISABLE, 2, 0},      {LSC_REFRESH, 2, 0},      {ISC_NOOP, 3, 0},
};
constexpr unsigned max_reply = 16;

constexpr const Command *find(int code)
{
    for (const Command &c : commands)
        if (c.code == code)
            return &c;
    return nullptr;
}
} // namespace machxo2

/* ---- PLX switch EEPROM controller ---- */
namespace plx {
constexpr unsigned revision_register = 8; /* class code and revision */
constexpr unsigned eeprom_control = 0x260;
constexpr unsigned eeprom_data = 0x264;
constexpr unsigned cmd_write_enable = 0xC000;
constexpr unsigned cmd_write = 0x4000;
constexpr unsigned cmd_read = 0x6000;
constexpr unsigned busy = 0x40000;
constexpr unsigned address_mask = 0x1FFF;
constexpr unsigned max_words = address_mask + 1;
constexpr unsigned revision_ba = belmar2::switch_ba;
constexpr unsigned revision_ca = belmar2::switch_ca;
} // namespace plx

/* ---- Image words ---- */

/* The value given to bytes past the end of an image whose length is not a
 * multiple of 4: the erased state of flash and EEPROM, so the padding never
 * asks for a bit to be cleared. */
constexpr unsigned char pad_byte = 0xFF;

/* Word at byte offset off of an image of size bytes, first byte most
 * significant; bytes past size read as pad_byte. */
inline uint32_t word_be(const unsigned char *image, size_t size, size_t off)
{
    if (off + 4 <= size)
        return (uint32_t)image[off] << 24 | (uint32_t)image[off + 1] << 16 | (uint32_t)image[off + 2] << 8 |
               image[off + 3];
    uint32_t w = 0;
    for (size_t k = 0; k < 4; ++k)
        w = w << 8 | (off + k < size ? image[off + k] : pad_byte);
    return w;
}

/* The same word, first byte least significant. */
inline uint32_t word_le(const unsigned char *image, size_t size, size_t off)
{
    uint32_t w = 0;
    for (size_t k = 4; k-- > 0;)
        w = w << 8 | (off + k < size ? image[off + k] : pad_byte);
    return w;
}

/* An FPGA image with the bytes before its sync word dropped so that the
 * sync word AA 99 55 66 starts on a word boundary.  The search covers the
 * start positions 0 to size - 5; an image without it is used unchanged. */
struct Image {
    unsigned char *data;
    unsigned size;
};

inline Image align_on_sync(unsigned char *buffer, unsigned size)
{
    if (!buffer || size <= 4)
        return {buffer, size};
    for (unsigned i = 0; i + 5 <= size; ++i)
        if (buffer[i] == 0xAA && buffer[i + 1] == 0x99 && buffer[i + 2] == 0x55 && buffer[i + 3] == 0x66)
            return {buffer + i % 4, size - i % 4};
    return {buffer, size};
}

} // namespace kestrel

#endif /* __cplusplus */

#endif
