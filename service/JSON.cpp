/*
 * Encodes flat request objects of string members and decodes flat reply objects into variables the
 * caller declares beforehand. JSONEncoder appends members to its text, using state to know whether
 * the opening brace is written, and finish closes it once. JSONObjectDecoder keeps one declaration
 * per key, each with a type and a target pointer. parse walks the text with the shared cursor:
 * read_string consumes quoted text, and the set_ methods route each value to the declaration that
 * find returns. After the closing brace, any declaration neither seen nor optional fails the whole
 * parse.
 */
#include "service/JSON.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qar {

namespace json_detail {

// Only TAB, LF and SPACE: a CR is not whitespace to the service's replies.
bool is_space(char c) { return c == '\t' || c == '\n' || c == ' '; }

// Stops at the first byte that is not TAB, LF or SPACE, the terminating NUL included, so callers
// can test *p directly.
const char* skip_whitespace(const char* p) {
    while (is_space(*p)) ++p;
    return p;
}

// Used by the list decoder when the first non-whitespace byte is not '['; found may be the NUL of
// an empty text.
void report_not_a_list(char found) {
    std::printf("Parse fail: expected %c\n", '[');
    std::printf("Got: %c\n", found);
}

}  // namespace json_detail

using json_detail::skip_whitespace;

// ---- encoder ---------------------------------------------------------------

void JSONEncoder::member(const char* key, const char* value) {
    // The first member writes the opening brace and each later one a separating comma, so two
    // members give {\n  "a": "1",\n  "b": "2" before finish adds the closing brace.
    if (state == 0) {
        text += "{\n  ";
        state = 1;
    } else {
        text += ",\n  ";
    }
    write_string(key);
    text += ": ";
    write_string(value);
}

void JSONEncoder::finish() {
    // A second call would otherwise append another closing brace.
    if (finished) return;
    if (state == 1) text += "\n}";
    finished = true;
}

void JSONEncoder::write_string(const char* s) {
    static const char hex[] = "0123456789abcdef";
    text += '"';
    for (; *s; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += char(c);
        } else if (c < 0x20) {
            text += "\\u00";
            text += hex[c >> 4];
            text += hex[c & 15];
        } else {
            text += char(c);
        }
    }
    text += '"';
}

// ---- object decoder ----------------------------------------------------------

void JSONObjectDecoder::declare_string(const char* key, std::string* target, std::size_t max_bytes) {
    declarations.push_back({key, String, target, false, false, max_bytes});
}

void JSONObjectDecoder::declare_int(const char* key, std::int32_t* target) {
    // Integer and boolean declarations keep the default byte limit, which only String values read.
    declarations.push_back({key, Integer, target});
}

void JSONObjectDecoder::declare_bool(const char* key, bool* target) {
    declarations.push_back({key, Boolean, target});
}

void JSONObjectDecoder::set_optional(const char* key) {
    // Only an already declared key can be made optional, so this must follow its declare_ call; an
    // unknown key is ignored.
    if (auto* d = find(key)) d->optional = true;
}

JSONObjectDecoder::Declaration* JSONObjectDecoder::find(const std::string& key) {
    // Linear search where the first match wins, so a duplicate later declaration is never set and,
    // unless optional, fails parse as missing.
    for (auto& d : declarations)
        if (d.name == key) return &d;
    return nullptr;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Compares only the word's length, so "nullx" matches "null"; the trailing x then fails parse's
// separator check.
bool starts_with(const char* p, const char* word) { return std::strncmp(p, word, std::strlen(word)) == 0; }

// A number as strtol reads it (base 0, as the service has always been
// read), and whether it fits 32 bits.
long read_number(const char* s, char** end, bool& in_range) {
    // strtol reports overflow only through errno, so a stale ERANGE would mark a good number out
    // of range. Since long may be wider than 32 bits, the bounds also catch 3000000000, which
    // strtol accepts.
    errno = 0;
    const long n = std::strtol(s, end, 0);
    in_range = errno != ERANGE && n >= INT32_MIN && n <= INT32_MAX;
    return n;
}

// The text cut to at most `max` bytes, never inside a UTF-8 sequence.
void cut(std::string& text, std::size_t max) {
    if (text.size() <= max) return;
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text.resize(n);
}

}  // namespace

bool JSONObjectDecoder::read_string(std::string& out) {
    // Expects the cursor on the opening quote and leaves it just past the closing one; a NUL
    // before that quote fails.
    if (*cursor != '"') return false;
    ++cursor;
    for (;;) {
        const char c = *cursor;
        if (c == '\0') return false;
        ++cursor;
        if (c == '"') return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        const char e = *cursor++;
        switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'u': {
            // Up to four hex digits; only the low byte of the value is kept.
            int value = 0, digits = 0;
            while (digits < 4 && hex_value(*cursor) >= 0) {
                value = value * 16 + hex_value(*cursor++);
                ++digits;
            }
            if (digits == 0) return false;
            out += char(value & 0xFF);
            break;
        }
        default: return false;  // "\/", "\b", "\f", "\r" and the end of text included
        }
    }
}

bool JSONObjectDecoder::set_string(const std::string& key, const std::string& value) {
    Declaration* d = find(key);
    // Undeclared keys are parsed and skipped, so extra members never fail a reply.
    if (!d) return true;
    switch (d->type) {
    case String: {
        std::string& target = *std::get<std::string*>(d->target);
        target = value;
        // The limit applies to the unescaped bytes as stored.
        cut(target, d->max_bytes);
        d->seen = true;
        break;
    }
    case Integer: {
        // A quoted number satisfies an integer key: negative numbers only
        // reach the program this way.
        const char* s = value.c_str();
        char* end = nullptr;
        bool in_range = true;
        const long n = read_number(s, &end, in_range);
        // No digits at all, as in "abc": the target becomes 0 and the key counts as seen, so a
        // required key does not fail the parse.
        if (end == s) {
            std::printf("ERROR: Cannot convert API result '%s' to int\n", s);
            *std::get<std::int32_t*>(d->target) = 0;
            d->seen = true;
            break;
        }
        // Trailing text is ignored: "12px" stores 12 and "-5" stores -5. The range check then runs
        // in set_integer, as for a bare number.
        return set_integer(key, n, in_range);
    }
    default: break;  // a string for a boolean key counts as missing
    }
    return true;
}

bool JSONObjectDecoder::set_integer(const std::string& key, long value, bool in_range) {
    Declaration* d = find(key);
    if (!d) return true;
    switch (d->type) {
    case String: std::printf("ERROR: Expected string for %s, got %li\n", key.c_str(), value); break;
    case Integer:
        // Never a different number: one that does not fit is a bad reply.
        if (!in_range) {
            std::printf("ERROR: %s does not fit 32 bits\n", key.c_str());
            return false;
        }
        *std::get<std::int32_t*>(d->target) = static_cast<std::int32_t>(value);
        break;
    default: std::printf("ERROR: Expected bool for %s, got %li\n", key.c_str(), value); break;
    }
    // Reached for every type except an out-of-range integer, so a number given for a string or
    // boolean key leaves that target unchanged yet satisfies it as required.
    d->seen = true;
    return true;
}

void JSONObjectDecoder::set_bool(const std::string& key, bool value) {
    Declaration* d = find(key);
    // For a key of another type the declaration stays unseen and, if required, fails the final
    // check.
    if (!d || d->type != Boolean) return;
    *std::get<bool*>(d->target) = value;
    d->seen = true;
}

int JSONObjectDecoder::parse(const char* text) {
    // On success the returned count includes this leading whitespace, which lets the list decoder
    // step past the element.
    cursor = skip_whitespace(text);
    if (*cursor != '{') return 0;
    ++cursor;
    if (*cursor != '\0') {
        for (;;) {
            cursor = skip_whitespace(cursor);
            std::string key;
            if (!read_string(key)) return 0;
            cursor = skip_whitespace(cursor);
            if (*cursor != ':') return 0;
            cursor = skip_whitespace(cursor + 1);
            const char c = *cursor;
            if (c == '"') {
                std::string value;
                if (!read_string(value)) return 0;
                if (!set_string(key, value)) return 0;
            } else if (c >= '0' && c <= '9') {
                char* end = nullptr;
                bool in_range = true;
                const long n = read_number(cursor, &end, in_range);
                cursor = end;
                if (!set_integer(key, n, in_range)) return 0;
            } else if (starts_with(cursor, "null")) {
                // null stores nothing; the key stays unseen unless another member sets it.
                cursor += 4;
            } else if (starts_with(cursor, "true")) {
                cursor += 4;
                set_bool(key, true);
            } else if (starts_with(cursor, "false")) {
                cursor += 5;
                set_bool(key, false);
            } else {
                return 0;
            }
            cursor = skip_whitespace(cursor);
            if (*cursor == ',') {
                ++cursor;
                if (*cursor == '\0') break;
                continue;
            }
            if (*cursor == '}') {
                ++cursor;
                break;
            }
            return 0;
        }
    }
    // Runs after all members, so the order of keys in the reply does not matter; the first missing
    // required key is printed and fails the parse.
    for (const auto& d : declarations) {
        if (d.seen || d.optional) continue;
        std::printf("No value for %s\n", d.name.c_str());
        return 0;
    }
    // Example: for two spaces then {"a":1}, the cursor ends one past the brace and 9 is returned.
    return int(cursor - text);
}

}  // namespace qar
