// A small strict JSON reader for checking what zorinfo writes: objects,
// arrays, strings with all escapes, integers, true, false, null.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zortest {

// Parses a text into a tree of Json values by recursive descent. The static parse makes a reader
// over the text; value looks at the first character and hands over to the function for that kind,
// and object and array call value again for their contents. All of them move the one shared
// position forward, and a false from any of them goes straight up and ends as an empty result,
// never a partial tree. In a Json, type tells which of the other fields holds the value.
struct Json {
    enum class Type {
        null,
        boolean,
        number,
        string,
        array,
        object
    } type = Type::null;
    bool boolean = false;
    int64_t number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members; // in order; keys must be unique

    // Returns a pointer into this value, valid while members is unchanged. A value that is not an
    // object has no members, so it gives nullptr as well.
    const Json *find(std::string_view key) const
    {
        for (const auto &[k, v] : members)
            if (k == key)
                return &v;
        return nullptr;
    }
};

class JsonReader {
public:
    // The value of the whole text, or nothing when it is not exactly one
    // JSON value (surrounding white space allowed).
    static std::optional<Json> parse(std::string_view text)
    {
        JsonReader r(text);
        Json v;
        if (!r.value(v, 0))
            return std::nullopt;
        r.blank();
        // Anything left over is refused, such as the second object in "{} {}".
        if (r.pos_ != r.text_.size())
            return std::nullopt;
        return v;
    }

private:
    explicit JsonReader(std::string_view text) : text_(text) {}

    void blank()
    {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\t' || text_[pos_] == '\r'))
            ++pos_;
    }

    bool eat(char c)
    {
        // Skips white space even when the character then does not match; that loses nothing, since
        // each caller may have space there.
        blank();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool word(std::string_view w)
    {
        // Does not look at what follows the word: for truex the caller finds the x and refuses.
        if (text_.substr(pos_, w.size()) != w)
            return false;
        pos_ += w.size();
        return true;
    }

    bool value(Json &v, int depth)
    {
        // Bounds the recursion: the outermost value has depth 0, so a value inside more than 32
        // containers is refused.
        if (depth > 32)
            return false;
        blank();
        if (pos_ >= text_.size())
            return false;
        const char c = text_[pos_];
        if (c == '{')
            return object(v, depth);
        if (c == '[')
            return array(v, depth);
        if (c == '"') {
            v.type = Json::Type::string;
            return string(v.text);
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return number(v);
        if (word("true") || word("false")) {
            v.type = Json::Type::boolean;
            v.boolean = c == 't';
            return true;
        }
        return word("null");
    }

    bool object(Json &v, int depth)
    {
        v.type = Json::Type::object;
        ++pos_;
        if (eat('}'))
            return true;
        do {
            std::string key;
            blank();
            // The key is read before find can look for a duplicate, and after a comma a key is
            // required, so {"a":1,} fails here.
            if (pos_ >= text_.size() || text_[pos_] != '"' || !string(key) || v.find(key) || !eat(':'))
                return false;
            Json member;
            if (!value(member, depth + 1))
                return false;
            v.members.emplace_back(std::move(key), std::move(member));
        } while (eat(','));
        return eat('}');
    }

    bool array(Json &v, int depth)
    {
        v.type = Json::Type::array;
        ++pos_;
        if (eat(']'))
            return true;
        do {
            Json item;
            if (!value(item, depth + 1))
                return false;
            v.items.push_back(std::move(item));
        } while (eat(','));
        return eat(']');
    }

    bool number(Json &v)
    {
        v.type = Json::Type::number;
        bool negative = text_[pos_] == '-';
        if (negative)
            ++pos_;
        // Compared with pos_ afterwards: equal means no digit, as in a lone minus, and a 0 here
        // with more digits is a leading zero, as in 01.
        size_t start = pos_;
        int64_t n = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            // Checked before the multiplication, so n * 10 + 9 cannot overflow. It refuses
            // 9223372036854775800 and above, the last few values of int64_t.
            if (n > (INT64_MAX - 9) / 10)
                return false;
            n = n * 10 + (text_[pos_++] - '0');
        }
        // No leading zeros, no fractions: zorinfo writes whole numbers.
        if (pos_ == start || (text_[start] == '0' && pos_ - start > 1))
            return false;
        v.number = negative ? -n : n;
        return true;
    }

    static int hex(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool string(std::string &out)
    {
        ++pos_; // opening quote
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"')
                return true;
            // Without the cast a signed char would make bytes from 0x80 up negative and refuse
            // them as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return false; // control characters must be escaped
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size())
                return false;
            const char e = text_[pos_++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                if (pos_ + 4 > text_.size())
                    return false;
                int code = 0;
                for (int i = 0; i < 4; ++i) {
                    int h = hex(text_[pos_++]);
                    if (h < 0)
                        return false;
                    code = code * 16 + h;
                }
                if (code > 0xFF)
                    return false; // zorinfo escapes single bytes only
                out += static_cast<char>(code);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    // Not owned, but the reader lives only inside parse and the tree holds copies of the strings.
    std::string_view text_;
    size_t pos_ = 0;
};

} // namespace zortest
