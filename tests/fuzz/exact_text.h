// A text of the fuzz input in a heap block of exactly its length and
// terminator, so that the address sanitizer sees any read past its end.
#ifndef ZOR_FUZZ_EXACT_TEXT_H
#define ZOR_FUZZ_EXACT_TEXT_H

#include <cstring>
#include <memory>
#include <string>

namespace zorfuzz {

class ExactText {
public:
    explicit ExactText(const std::string &s) : size_(std::strlen(s.c_str())), text_(new char[size_ + 1])
    {
        std::memcpy(text_.get(), s.c_str(), size_ + 1);
    }
    char *get() { return text_.get(); }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::unique_ptr<char[]> text_;
};

} // namespace zorfuzz

#endif // ZOR_FUZZ_EXACT_TEXT_H
