// Whole-file reads for tests: one bulk read, so that reading a 28 MiB image
// stays quick under the sanitizers.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace zor::testing {

template <typename Byte = unsigned char>
std::vector<Byte> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::vector<Byte> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        bytes.clear();
    return bytes;
}

} // namespace zor::testing
