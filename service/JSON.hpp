#pragma once
// The small, flat JSON the level service speaks: request bodies made of
// string members, and replies that are one flat object or an array of flat
// objects. Replies are decoded into variables declared just before the
// decoding; nothing else of JSON is accepted (no nesting, no fractions, no
// negative numbers, four escapes). A number that does not fit the 32 bits of
// its variable fails the parse, and a string longer than its declared limit
// is cut (at a character boundary) to that limit. Decoding problems go to
// standard output and make the parse fail; the caller decides what a failed
// reply means.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qar {

class JSONEncoder {
public:
    std::string text;
    int state = 0;  // 0 before the first member, 1 after it
    bool finished = false;

    // Appends "key": "value"; the first member opens the object.
    void member(const char* key, const char* value);
    // Closes the object (only the first call counts). An encoder without
    // members stays the empty text.
    void finish();
    // One string literal: '"' and '\' escaped, bytes 0x01-0x1F as \u00xx,
    // every other byte (UTF-8 included) as it is.
    void write_string(const char* s);
};

// The bytes a decoded string keeps unless its declaration says otherwise.
inline constexpr std::size_t json_default_max_bytes = 255;

class JSONObjectDecoder {
public:
    enum Type { String = 0, Integer = 1, Boolean = 2 };

    struct Declaration {
        std::string name;
        int type = String;
        std::variant<std::string*, std::int32_t*, bool*> target;  // owned by the caller
        bool seen = false;
        bool optional = false;
        std::size_t max_bytes = json_default_max_bytes;  // strings only
    };

    std::vector<Declaration> declarations;
    const char* cursor = nullptr;

    void declare_string(const char* key, std::string* target, std::size_t max_bytes = json_default_max_bytes);
    void declare_int(const char* key, std::int32_t* target);
    void declare_bool(const char* key, bool* target);
    void set_optional(const char* key);

    // The characters consumed from the start of the text through the closing
    // brace, or 0 when the text does not decode or a required key is missing.
    int parse(const char* text);

    bool read_string(std::string& out);
    // False when the value cannot go into its declared variable.
    bool set_string(const std::string& key, const std::string& value);
    bool set_integer(const std::string& key, long value, bool in_range);
    void set_bool(const std::string& key, bool value);

private:
    Declaration* find(const std::string& key);
};

// Decodes an array of flat objects into records of type T; each declaration
// names the member of T that receives the key's value.
template <typename T>
class JSONListDecoder {
public:
    struct Declaration {
        std::string name;
        int type = JSONObjectDecoder::String;
        std::variant<std::string T::*, std::int32_t T::*, bool T::*> offset;
        bool seen = false;
        bool optional = false;
        std::size_t max_bytes = json_default_max_bytes;
    };

    std::vector<Declaration> declarations;
    const char* cursor = nullptr;

    void declare_string(const char* key, std::string T::*field, std::size_t max_bytes = json_default_max_bytes) {
        declarations.push_back({key, JSONObjectDecoder::String, field, false, false, max_bytes});
    }
    void declare_int(const char* key, std::int32_t T::*field) {
        declarations.push_back({key, JSONObjectDecoder::Integer, field});
    }
    void declare_bool(const char* key, bool T::*field) {
        declarations.push_back({key, JSONObjectDecoder::Boolean, field});
    }
    void set_optional(const char* key) {
        for (auto& d : declarations)
            if (d.name == key) {
                d.optional = true;
                return;
            }
    }

    // Appends one T per decoded element. False when the text is not such an
    // array; the elements decoded before the failure stay in `out`.
    bool parse(const char* text, std::vector<T>& out);
};

namespace json_detail {
const char* skip_whitespace(const char* p);
void report_not_a_list(char found);
}  // namespace json_detail

template <typename T>
bool JSONListDecoder<T>::parse(const char* text, std::vector<T>& out) {
    cursor = json_detail::skip_whitespace(text);
    if (*cursor != '[') {
        json_detail::report_not_a_list(*cursor);
        return false;
    }
    ++cursor;
    for (;;) {
        if (*cursor == '\0') return false;
        if (*cursor == ']') return true;
        T element{};
        JSONObjectDecoder object;
        for (auto& d : declarations) {
            d.seen = false;
            JSONObjectDecoder::Declaration od;
            od.name = d.name;
            od.type = d.type;
            od.optional = d.optional;
            od.max_bytes = d.max_bytes;
            std::visit([&](auto field) { od.target = &(element.*field); }, d.offset);
            object.declarations.push_back(std::move(od));
        }
        const int used = object.parse(cursor);
        if (used == 0) return false;
        out.push_back(std::move(element));
        cursor = json_detail::skip_whitespace(cursor + used);
        if (*cursor == ',') ++cursor;
        else if (*cursor == ']') return true;
        // Any other character starts the next element: commas are optional.
    }
}

}  // namespace qar
