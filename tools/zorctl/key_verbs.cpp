// zorctl key, random, pubkey: the board's security module.  A key comes
// from a file or standard input, never from the command line, where other
// users and the shell's history would see it; the tool's copy is wiped
// once the library has it.
#include <string.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "zorctl.h"

namespace zorctl {
namespace {

// Largest key file read: a base64 text with generous line breaks.
constexpr size_t max_key_file = 4096;
// Bound for the key id and the random byte count, both of which are cast to int.
constexpr uint64_t int_max = INT32_MAX;
// Size of the buffer handed to ku_kdmkey_readback; readback decodes the first 40 bytes of it.
constexpr int readback_bytes = 138;

// A buffer wiped when it goes, whatever path leaves the verb.
struct KeyText {
    std::vector<char> bytes;
    ~KeyText()
    {
        // explicit_bzero and not memset, because a compiler may drop a memset on memory that is
        // freed right afterwards.
        if (!bytes.empty())
            explicit_bzero(bytes.data(), bytes.size());
    }
};

// Reads at most max_key_file bytes from path ("-": standard input).
bool read_key(const std::string &path, KeyText &key, std::FILE *err)
{
    // "-" selects the standard input, so a file with that very name has to be given as "./-".
    std::FILE *in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        std::fprintf(err, "zorctl: cannot read key file '%s'\n", path.c_str());
        return false;
    }
    // One byte more than the limit, so that a text that is too long shows itself: 4096 bytes are
    // accepted, while a longer file fills the buffer with 4097 and is refused.
    key.bytes.assign(max_key_file + 1, 0);
    const size_t n = std::fread(key.bytes.data(), 1, key.bytes.size(), in);
    // Must be asked before fclose, after which the stream can't be used. A short read alone is no
    // error, since it is how a normal file ends.
    const bool failed = std::ferror(in) != 0;
    // The standard input isn't this function's to close.
    if (in != stdin)
        std::fclose(in);
    if (failed || n > max_key_file) {
        std::fprintf(err, "zorctl: key file '%s' %s\n", path.c_str(),
                     failed ? "cannot be read" : "is longer than any key text");
        return false;
    }
    // Cuts the zero padding off, so that the size is exactly the number of bytes read. Empty input
    // gives an empty key and still returns true.
    key.bytes.resize(n);
    return true;
}

// Two lowercase digits for each byte with nothing between them, so 32 bytes give 64 characters.
std::string hex_text(const unsigned char *data, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", data[i]);
        out += two;
    }
    return out;
}

// Hex lines of 32 bytes.
void print_hex(std::FILE *out, const unsigned char *data, size_t n)
{
    // The last line takes what is left: 40 bytes print as one line of 32 and one of 8.
    for (size_t i = 0; i < n; i += 32)
        std::fprintf(out, "%s\n", hex_text(data + i, n - i < 32 ? n - i : 32).c_str());
}

// Holds three top-level verbs, of which key has two subcommands. Options are parsed into strings,
// and run passes the board's handle to the method of the verb that was parsed. Only load and
// random read those strings; readback and pubkey take no arguments and are static.
class KeyVerbs : public VerbGroup {
public:
    explicit KeyVerbs(CLI::App &zorctl)
    {
        key_ = zorctl.add_subcommand("key", "content keys: load one, read back the board's record");
        key_->require_subcommand(1);
        load_ = key_->add_subcommand("load", "hand a content key to the board, from a file or - (stdin)");
        load_->add_option("ID", id_text_, "the key id")
            ->required()
            ->check(zor::cli::number_from("a key id", 0, int_max));
        CLI::Option *hex = load_->add_option("--hex", hex_path_, "a hexadecimal text")->type_name("FILE");
        CLI::Option *base64 = load_->add_option("--base64", base64_path_, "a base64 text")->type_name("FILE");
        CLI::Option *raw = load_->add_option("--raw", raw_path_, "raw bytes")->type_name("FILE");
        // Three exclusions cover the three pairs, because CLI11 applies each in both directions.
        // They refuse two sources at once but not the absence of a source, which load tests
        // itself.
        hex->excludes(base64)->excludes(raw);
        base64->excludes(raw);
        readback_ = key_->add_subcommand("readback", "show the board's record of the key loaded last");
        random_ = zorctl.add_subcommand("random", "random bytes from the board, as hex or raw to a file");
        random_->add_option("N", count_text_, "how many bytes")
            ->required()
            ->check(zor::cli::number_from("a byte count", 1, int_max));
        random_->add_option("-o,--output", output_path_, "write the raw bytes to this file")
            ->type_name("FILE");
        pubkey_ = zorctl.add_subcommand("pubkey", "show the board's public key");
    }

    std::optional<int> run(const Output &o, Board &board) override
    {
        ku_handle *ku = board.ku.get();
        // The leaf verbs are tested here; require_subcommand(1) makes sure that a parsed key_
        // comes with one of them.
        if (load_->parsed())
            return load(o, ku);
        if (readback_->parsed())
            return readback(o, ku);
        if (random_->parsed())
            return random(o, ku);
        if (pubkey_->parsed())
            return pubkey(o, ku);
        return std::nullopt;
    }

private:
    int load(const Output &o, ku_handle *ku)
    {
        int flags = 0;
        std::string path;
        // At most one path is set, so the order of these tests doesn't matter. The option chosen
        // decides the format flag, and the file's content isn't examined to guess it.
        if (!hex_path_.empty()) {
            flags = KU_KDMKEY_HEX;
            path = hex_path_;
        } else if (!base64_path_.empty()) {
            flags = KU_KDMKEY_BASE64;
            path = base64_path_;
        } else if (!raw_path_.empty()) {
            flags = KU_KDMKEY_RAW;
            path = raw_path_;
        } else {
            return zor::cli::usage_error("zorctl key load", "one of --hex, --base64 or --raw is required",
                                         o.err);
        }
        // Declared before the read, so its destructor runs on each return from here on, including
        // a failed read or a refused key.
        KeyText key;
        if (!read_key(path, key, o.err))
            return failed;
        // A hex file may be broken into lines; the library takes digits only.
        if (flags == KU_KDMKEY_HEX)
            std::erase_if(key.bytes, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
        const int id = static_cast<int>(*zor::cli::decimal(id_text_));
        int res = ku_kdmkey_load(ku, id, key.bytes.data(), static_cast<int>(key.bytes.size()), flags);
        if (res != KU_OK)
            return failure(o.err, "ku_kdmkey_load", res);
        if (o.json)
            zor::json::print(o.out, {{"keyid", id}, {"loaded", true}});
        else
            std::fprintf(o.out, "key %d loaded\n", id);
        return done;
    }

    static int readback(const Output &o, ku_handle *ku)
    {
        int id = 0;
        unsigned char data[readback_bytes] = {};
        if (int res = ku_kdmkey_readback(ku, &id, data, sizeof data); res != KU_OK)
            return failure(o.err, "ku_kdmkey_readback", res);
        // The board's record: length, flags, the key's SHA-256 digest.
        uint32_t length = 0, flags = 0;
        // memcpy reads the two integers without assuming that the byte buffer is aligned for
        // uint32_t. They are taken in the machine's own byte order.
        std::memcpy(&length, data, 4);
        std::memcpy(&flags, data + 4, 4);
        // The digest follows the two 4-byte fields and fills bytes 8 to 39.
        const std::string digest = hex_text(data + 8, 32);
        if (o.json)
            zor::json::print(o.out,
                             {{"keyid", id}, {"length", length}, {"flags", flags}, {"digest", digest}});
        else
            std::fprintf(o.out, "Key id:   %d\nLength:   %u bytes\nFlags:    0x%08x\nSHA-256:  %s\n", id,
                         length, flags, digest.c_str());
        return done;
    }

    int random(const Output &o, ku_handle *ku) const
    {
        const auto count = static_cast<int>(*zor::cli::decimal(count_text_));
        // The whole count is held in memory before any of it is written. The check on N ensures at
        // least 1.
        std::vector<unsigned char> data(static_cast<size_t>(count));
        if (int res = ku_random(ku, data.data(), count); res != KU_OK)
            return failure(o.err, "ku_random", res);
        // With a file the raw bytes go there and the text output stays silent; the bytes are shown
        // as hex only when no file was named.
        if (!output_path_.empty()) {
            std::FILE *f = std::fopen(output_path_.c_str(), "wb");
            const bool written = f != nullptr && std::fwrite(data.data(), 1, data.size(), f) == data.size();
            // fclose is tested first so that the file is closed even after a short write. Its
            // result matters too, as buffered data may reach the disk only then and a full disk
            // can show up here.
            if ((f != nullptr && std::fclose(f) != 0) || !written) {
                std::fprintf(o.err, "zorctl: cannot write '%s'\n", output_path_.c_str());
                return failed;
            }
            if (o.json)
                zor::json::print(o.out, {{"bytes", count}, {"file", output_path_}});
            return done;
        }
        if (o.json)
            zor::json::print(o.out, {{"bytes", count}, {"hex", hex_text(data.data(), data.size())}});
        else
            print_hex(o.out, data.data(), data.size());
        return done;
    }

    static int pubkey(const Output &o, ku_handle *ku)
    {
        // Printed at its full size, so the text form is 16 lines of 32 bytes.
        unsigned char data[512];
        if (int res = ku_publickey(ku, data, sizeof data); res != KU_OK)
            return failure(o.err, "ku_publickey", res);
        if (o.json)
            zor::json::print(o.out, {{"publickey", hex_text(data, sizeof data)}});
        else
            print_hex(o.out, data, sizeof data);
        return done;
    }

    // The constructor sets all of these; the objects belong to the parser.
    CLI::App *key_, *load_, *readback_, *random_, *pubkey_;
    std::string id_text_, hex_path_, base64_path_, raw_path_, count_text_, output_path_;
};

} // namespace

std::unique_ptr<VerbGroup> key_verbs(CLI::App &zorctl) { return std::make_unique<KeyVerbs>(zorctl); }

} // namespace zorctl
