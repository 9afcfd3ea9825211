// Helpers of the updater's tests: a scratch folder, answers fed to standard
// input, container bytes built by hand.
#ifndef ZOR_TESTS_UPDATER_SUPPORT_H
#define ZOR_TESTS_UPDATER_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdio_ext.h>
#include <unistd.h>

#include "../support/read_file.h"
#include "bootstrap.h"
#include "container_format.h"

namespace zor::test {

using Bytes = std::vector<unsigned char>;

// A folder with a unique name under the system's temporary directory, deleted with its contents at
// the end of its life.
class ScratchDir {
public:
    ScratchDir()
    {
        // mkdtemp overwrites the six X in place, so it needs a writable string.
        std::string tmpl = (std::filesystem::temp_directory_path() / "zorbs-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~ScratchDir()
    {
        // With an error code remove_all reports a failed deletion here instead of throwing out of
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Two copies would both delete the same folder.
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string file(const std::string &name) const { return (path_ / name).string(); }
    // Names in the folder, to see that nothing was left behind.
    std::vector<std::string> names() const
    {
        // The directory gives no fixed order; sort before comparing several names.
        std::vector<std::string> out;
        for (const auto &entry : std::filesystem::directory_iterator(path_))
            out.push_back(entry.path().filename().string());
        return out;
    }

private:
    std::filesystem::path path_;
};

inline void write_bytes(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline Bytes read_bytes(const std::string &path) { return zor::testing::read_file<Bytes::value_type>(path); }

// One container entry: header and data; the checksum is computed unless given.
inline Bytes entry_bytes(uint32_t devtype, uint32_t chipid, uint32_t version, uint32_t type,
                         const Bytes &data, std::optional<uint32_t> checksum = std::nullopt)
{
    // The checksum covers the data alone, not the header. Passing one in makes an entry whose
    // checksum does not match; the size is always the real one.
    bs_file_entry header{bs_entry_magic(devtype),
                         chipid,
                         version,
                         type,
                         checksum ? *checksum : crc32(data.data(), data.size()),
                         static_cast<uint32_t>(data.size())};
    Bytes out(bs_entry_header_size);
    bs_entry_encode(header, out.data());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Standard input reads the given text until destroyed.
class StdinFeed {
public:
    explicit StdinFeed(const std::string &text)
    {
        // A file rather than a pipe takes text of any length before anybody reads, and ends in a
        // plain end of file.
        file_ = std::tmpfile();
        if (!file_)
            throw std::runtime_error("tmpfile failed");
        std::fwrite(text.data(), 1, text.size(), file_);
        // Readers of descriptor 0 bypass this stream's buffer, so the text must reach the file,
        // and the shared offset must go back to the start, before the dup2.
        std::fflush(file_);
        std::rewind(file_);
        saved_ = dup(0);
        // Drops input that stdin had already buffered, which would otherwise be read ahead of the
        // new text.
        __fpurge(stdin);
        dup2(fileno(file_), 0);
        // An end of file met earlier would stick to stdin and hide the new text.
        std::clearerr(stdin);
    }
    ~StdinFeed()
    {
        __fpurge(stdin);
        dup2(saved_, 0);
        close(saved_);
        std::clearerr(stdin);
        std::fclose(file_);
    }
    StdinFeed(const StdinFeed &) = delete;
    StdinFeed &operator=(const StdinFeed &) = delete;

    // What the code under test left unread.
    std::string rest()
    {
        std::string out;
        // Reads through stdin to include what it has buffered. This uses the input up: a second
        // call returns an empty string.
        for (int ch; (ch = std::getchar()) != EOF;)
            out.push_back(static_cast<char>(ch));
        return out;
    }

private:
    std::FILE *file_ = nullptr;
    int saved_ = -1;
};

} // namespace zor::test

#endif
