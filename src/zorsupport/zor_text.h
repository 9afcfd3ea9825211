// Pieces shared by the value-name conversions: name tables and their
// lookups both ways, the '/' tokenizer of the mode parsers, and the text
// that builders compose before copying it into the caller's buffer.
#ifndef ZOR_TEXT_H
#define ZOR_TEXT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace zor {

// One row of a value-name table.
struct named {
    int value;
    const char *name;
};

constexpr const char *name_of(std::span<const named> table, int value, const char *fallback)
{
    for (const named &row : table) {
        if (row.value == value)
            return row.name;
    }
    return fallback;
}

constexpr std::optional<int> value_of(std::span<const named> table, std::string_view text)
{
    for (const named &row : table) {
        if (text == row.name)
            return row.value;
    }
    return std::nullopt;
}

// As value_of, also accepting the other spelling of a name that
// `spelled(text, name)` recognises.
template <typename Spelling>
constexpr std::optional<int> value_of(std::span<const named> table, std::string_view text, Spelling spelled)
{
    for (const named &row : table) {
        if (text == row.name || spelled(text, std::string_view(row.name)))
            return row.value;
    }
    return std::nullopt;
}

constexpr bool values_unique(std::span<const named> table)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            if (table[i].value == table[j].value)
                return false;
        }
    }
    return true;
}

constexpr bool names_unique(std::span<const named> table)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            if (std::string_view(table[i].name) == table[j].name)
                return false;
        }
    }
    return true;
}

constexpr std::size_t longest_name(std::span<const named> table)
{
    std::size_t n = 0;
    for (const named &row : table)
        n = std::string_view(row.name).size() > n ? std::string_view(row.name).size() : n;
    return n;
}

// A parser's argument, read once up to its terminator; null reads as absent.
inline std::optional<std::string_view> text_arg(const char *text)
{
    if (text == nullptr)
        return std::nullopt;
    return std::string_view(text, std::strlen(text));
}

// The '/'-separated tokens of a mode text.  A token holds at most 31
// characters: the 32nd is dropped and the rest starts the next token.  A
// '/' at the very end adds no token; "//" makes an empty one.  Tokens past
// `limit` are ignored.
inline constexpr std::size_t token_chars = 31;
inline constexpr std::size_t token_limit = 8;

struct tokens {
    std::array<std::string_view, token_limit> token{};
    std::size_t count = 0;
};

constexpr tokens split_tokens(std::string_view text, std::size_t limit)
{
    tokens t;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size() && t.count < limit) {
        const bool full = i - start == token_chars;
        if (text[i] == '/' || full) {
            // A full token ends here; the character that did not fit is dropped.
            t.token[t.count++] = text.substr(start, i - start);
            start = i + 1;
        }
        ++i;
    }
    if (t.count < limit && start < text.size())
        t.token[t.count++] = text.substr(start);
    return t;
}

// Text composed by a builder; copied out with copy_text.
struct text {
    std::array<char, 160> data{};
    std::size_t size = 0;

    constexpr void add(std::string_view s)
    {
        for (char c : s) {
            if (size + 1 < data.size())
                data[size++] = c;
        }
    }
    constexpr std::string_view view() const { return {data.data(), size}; }
};

// Copies a builder's text into the caller's buffer.  A positive size bounds
// it to size - 1 characters and the terminator; a size of 0 or less means
// the caller promised room for the longest text.  Returns the buffer.
inline char *copy_text(std::string_view s, char *buffer, int size)
{
    if (buffer == nullptr)
        return nullptr;
    std::size_t n = s.size();
    if (size > 0 && n > static_cast<std::size_t>(size) - 1)
        n = static_cast<std::size_t>(size) - 1;
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
    return buffer;
}

} // namespace zor

#endif // ZOR_TEXT_H
