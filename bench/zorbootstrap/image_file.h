// A firmware image for a benchmark: the generated built-in file when the
// build has one, else a stand-in of the same size in a temporary file that
// is removed when the program ends.
#ifndef ZOR_BENCH_IMAGE_FILE_H
#define ZOR_BENCH_IMAGE_FILE_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zor::bench {

struct ImageFile {
    std::string path;
    std::vector<unsigned char> bytes;
    bool builtin = false;

    ImageFile() = default;
    ImageFile(const ImageFile &) = delete;
    ImageFile &operator=(const ImageFile &) = delete;
    ~ImageFile();
};

// name: file name in the firmware directory; make_stand_in: the bytes to
// use when that file is missing.
const ImageFile &image_file(const std::string &name,
                            const std::function<std::vector<unsigned char>()> &make_stand_in);

} // namespace zor::bench

#endif
