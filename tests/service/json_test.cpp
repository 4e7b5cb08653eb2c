// The service's JSON: the encoder's exact bytes, and the decoders' grammar
// at its edges (whitespace, numbers, escapes, null, commas, missing keys).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "service/JSON.hpp"

namespace qar {
namespace {

// Adds each pair as a member of a fresh encoder and then finishes it twice. The expected texts
// therefore also show that a second finish adds nothing. With no members at all, the text stays
// empty rather than becoming "{}".
std::string encode(const std::vector<std::pair<const char*, const char*>>& members) {
    JSONEncoder e;
    for (auto [k, v] : members) e.member(k, v);
    e.finish();
    e.finish();  // only the first call closes the object
    return e.text;
}

// The layout below is exact: the first member opens the object, each member sits on its own line
// indented by two spaces, members are joined by ",\n", and the object closes with "\n}".
TEST(JSONEncoder, WritesMembersAndEscapes) {
    EXPECT_EQ(encode({{"title", "abc"}}), "{\n  \"title\": \"abc\"\n}");
    EXPECT_EQ(encode({{"email", "a@b"}, {"password", "pw"}}), "{\n  \"email\": \"a@b\",\n  \"password\": \"pw\"\n}");
    EXPECT_EQ(encode({}), "");

    JSONEncoder e;
    e.write_string("a\"b\\");
    EXPECT_EQ(e.text, "\"a\\\"b\\\\\"");
    e.text.clear();
    e.write_string("\t\n\x1f");
    EXPECT_EQ(e.text, "\"\\u0009\\u000a\\u001f\"");
    e.text.clear();
    // Bytes above 0x7f, such as the two-byte é, are copied through unescaped.
    e.write_string("caf\xc3\xa9");
    EXPECT_EQ(e.text, "\"caf\xc3\xa9\"");
}

// Default values that no test text supplies, so a field that keeps them was never stored. The -99
// in particular shows that a refused number wrote nothing.
struct Flat {
    std::string s;
    std::int32_t i = -99;
    bool b = false;
};

// Decodes with the keys "s" (string), "i" (integer) and "b" (boolean).
int decode(const char* text, Flat& out, bool all_optional = false) {
    JSONObjectDecoder d;
    d.declare_string("s", &out.s);
    d.declare_int("i", &out.i);
    d.declare_bool("b", &out.b);
    // Optional keys let the refusal tests fail on grammar alone, not on a missing key.
    if (all_optional) {
        d.set_optional("s");
        d.set_optional("i");
        d.set_optional("b");
    }
    // The result is the count of bytes consumed, and 0 means refused.
    return d.parse(text);
}

TEST(JSONObjectDecoder, DecodesTheFlatGrammar) {
    Flat f;
    const char* text = "  {\"s\": \"x\\ty\\n\\\"\\\\\", \"i\": 42,\t\"b\": true}  ";
    // The text has two spaces before the brace and two after. The leading ones are consumed, but
    // the count stops at the closing brace, hence strlen minus 2.
    EXPECT_EQ(decode(text, f), int(std::strlen(text)) - 2);
    EXPECT_EQ(f.s, "x\ty\n\"\\");
    EXPECT_EQ(f.i, 42);
    EXPECT_TRUE(f.b);

    struct Number {
        const char* text;
        std::int32_t value;
    } numbers[] = {{"{\"i\": 010}", 8}, {"{\"i\": 0x10}", 16}, {"{\"i\": \"-5\"}", -5}, {"{\"i\": \" +7z\"}", 7}};
    for (const auto& n : numbers) {
        Flat g;
        EXPECT_GT(decode(n.text, g, true), 0) << n.text;
        EXPECT_EQ(g.i, n.value) << n.text;
    }

    // \u keeps the low byte of up to four digits.
    Flat u;
    ASSERT_GT(decode("{\"s\": \"\\u00e9\\u20ac\"}", u, true), 0);
    EXPECT_EQ(u.s, "\xe9\xac");
}

TEST(JSONObjectDecoder, RefusesWhatLiesOutsideTheGrammar) {
    // A bare -5 is refused although the quoted "-5" decodes. An empty object is refused, with or
    // without a space. So are \r as whitespace, the escapes \/ and \r, and a comma before the
    // closing brace.
    const char* refused[] = {
        "{}",
        "{ }",
        "{\"i\": -5}",
        "{\"i\": 1.5}",
        "{\"s\": {\"x\": 1}}",
        "{\"s\": [1]}",
        "{\"s\": \"a\\/b\"}",
        "{\"s\": \"a\\rb\"}",
        "{\"s\": \"\\u\"}",
        "{\"s\": \"open",
        "{\r\"s\": \"x\"}",
        "{\"s\": \"x\"\r}",
        "{\"s\": \"x\",}",
        "{\"s\": \"x\" \"i\": 1}",
        "{\"s\": nope}",
        "[]",
        "",
    };
    for (const char* text : refused) {
        Flat f;
        // Every key is optional, so a 0 here comes from the text itself.
        EXPECT_EQ(decode(text, f, true), 0) << text;
    }
}

// A number is stored as sent or refused, never wrapped into another one.
TEST(JSONObjectDecoder, NumbersOutside32BitsAreRefused) {
    // 2147483648 is one past the largest int32. 4294967301 is 2^32 + 5, which a wrapping
    // conversion would turn into 5. -2147483647 - 1 spells the smallest int32, because the literal
    // 2147483648 does not fit an int.
    const struct {
        const char* text;
        bool decodes;
        std::int32_t value;
    } cases[] = {
        {"{\"i\": 2147483647}", true, 2147483647},
        {"{\"i\": \"-2147483648\"}", true, -2147483647 - 1},
        {"{\"i\": 2147483648}", false, -99},
        {"{\"i\": 4294967301}", false, -99},
        {"{\"i\": \"-2147483649\"}", false, -99},
        {"{\"i\": 99999999999999999999999}", false, -99},
        {"{\"i\": 0xffffffffffffffffff}", false, -99},
        {"{\"x\": 99999999999999999999999, \"i\": 1}", true, 1},  // an undeclared key goes nowhere
    };
    for (const auto& c : cases) {
        Flat f;
        EXPECT_EQ(decode(c.text, f, true) > 0, c.decodes) << c.text;
        EXPECT_EQ(f.i, c.value) << c.text;
    }
}

// The text may end right after the opening brace or after a comma. "{" consumes 1 byte, and
// "{\"s\": \"x\"," consumes all 10 and stores s. With required keys the same "{" is refused,
// because s, i and b are missing.
TEST(JSONObjectDecoder, EndOfTextAfterBraceOrCommaDecodes) {
    Flat f;
    EXPECT_EQ(decode("{", f, true), 1);
    EXPECT_EQ(decode("{\"s\": \"x\",", f, true), 10);
    EXPECT_EQ(f.s, "x");
    EXPECT_EQ(decode("{", f, false), 0);
}

// Every key is required here. The captured stdout tells apart a kind mismatch that is printed and
// tolerated from one that leaves the key missing.
TEST(JSONObjectDecoder, StoresByDeclaredKindAndReportsMissingKeys) {
    struct Case {
        const char* text;
        bool decodes;
        const char* printed;
    } cases[] = {
        // null stores nothing and leaves a required key missing.
        {"{\"s\": null, \"i\": 1, \"b\": false}", false, "No value for s\n"},
        // An integer for a string key counts as present and leaves it empty.
        {"{\"s\": 5, \"i\": 1, \"b\": false}", true, "ERROR: Expected string for s, got 5\n"},
        {"{\"s\": \"a\", \"i\": 1, \"b\": 3}", true, "ERROR: Expected bool for b, got 3\n"},
        // A boolean for a non-boolean key, or a string for a boolean key, counts as missing.
        {"{\"s\": true, \"i\": 1, \"b\": false}", false, "No value for s\n"},
        {"{\"s\": \"a\", \"i\": 1, \"b\": \"true\"}", false, "No value for b\n"},
        {"{\"s\": \"a\", \"i\": \"zz\", \"b\": true}", true, "ERROR: Cannot convert API result 'zz' to int\n"},
        // Unknown keys of every kind are skipped; a repeated key keeps its last value.
        {"{\"u\": \"x\", \"v\": 1, \"w\": true, \"x\": null, \"s\": \"a\", \"s\": \"b\", \"i\": 0, \"b\": false}", true,
         ""},
    };
    // Each case starts from fresh defaults, and only the output of its own decode is captured.
    for (const auto& c : cases) {
        Flat f;
        ::testing::internal::CaptureStdout();
        const int used = decode(c.text, f);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.text;
        EXPECT_EQ(used > 0, c.decodes) << c.text;
    }
    Flat f;
    // A mismatched string stays empty. The failed conversion of "zz" stores 0, not the -99
    // default.
    decode("{\"s\": 5, \"i\": \"zz\", \"b\": true}", f);
    EXPECT_EQ(f.s, "");
    EXPECT_EQ(f.i, 0);
    // The second s overwrites the first.
    decode("{\"s\": \"a\", \"s\": \"b\", \"i\": 1, \"b\": true}", f);
    EXPECT_EQ(f.s, "b");
}

// Defaults that show which optional keys a row left out.
struct Row {
    std::int32_t n = -1;
    std::string name;
    bool flag = false;
};

// The declarations name members of Row and apply to every element. "name" stays required, while
// "n" and "flag" are optional.
bool decode_rows(const char* text, std::vector<Row>& out) {
    JSONListDecoder<Row> d;
    d.declare_int("n", &Row::n);
    d.declare_string("name", &Row::name);
    d.declare_bool("flag", &Row::flag);
    d.set_optional("n");
    d.set_optional("flag");
    return d.parse(text, out);
}

TEST(JSONListDecoder, DecodesArraysOfFlatObjects) {
    std::vector<Row> rows;
    ASSERT_TRUE(decode_rows(" [{\"n\": 1, \"name\": \"a\", \"flag\": true}, {\"name\": \"b\"}]", rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].n, 1);
    EXPECT_TRUE(rows[0].flag);
    EXPECT_EQ(rows[1].n, -1);  // optional keys keep the record's defaults
    EXPECT_EQ(rows[1].name, "b");
    EXPECT_FALSE(rows[1].flag);

    struct Case {
        const char* text;
        bool decodes;
        std::size_t count;
    } cases[] = {
        {"[]", true, 0},
        {"[ ]", false, 0},
        {"[{\"name\": \"a\"}{\"name\": \"b\"}]", true, 2},
        {"[{\"name\": \"a\"},]", true, 1},
        {"[", false, 0},
        {"[{\"name\": \"a\"}", false, 1},
        {"[{\"name\": \"a\"}, {\"n\": 2}]", false, 1},
        {"[{\"name\": \"a\"} x]", false, 1},
    };
    // The vector is fresh for each case, so the count shows the rows appended before a refusal.
    // For example, "[{\"name\": \"a\"}" keeps 1 row although it is refused.
    for (const auto& c : cases) {
        std::vector<Row> out;
        EXPECT_EQ(decode_rows(c.text, out), c.decodes) << c.text;
        EXPECT_EQ(out.size(), c.count) << c.text;
    }

    ::testing::internal::CaptureStdout();
    std::vector<Row> out;
    // An object where an array belongs is refused and the first byte seen is printed.
    EXPECT_FALSE(decode_rows("{\"name\": \"a\"}", out));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Parse fail: expected [\nGot: {\n");
}

TEST(JSONDecoders, LongStringsAreCutAtACharacterBoundary) {
    Flat f;
    // The 1000-byte value is cut to exactly json_default_max_bytes bytes.
    ASSERT_GT(decode(("{\"s\": \"" + std::string(1000, 'a') + "\"}").c_str(), f, true), 0);
    EXPECT_EQ(f.s, std::string(json_default_max_bytes, 'a'));

    std::string s;
    JSONObjectDecoder d;
    // Three two-byte characters make 6 bytes. A cut at 5 would split the third character, so the
    // value stops at 4 bytes.
    d.declare_string("s", &s, 5);
    ASSERT_GT(d.parse("{\"s\": \"\xc3\xa9\xc3\xa9\xc3\xa9\"}"), 0);
    EXPECT_EQ(s, "\xc3\xa9\xc3\xa9");  // never half a character

    JSONListDecoder<Row> list;
    // The limit of 2 applies to each row separately: "abc" becomes "ab", while "d" is shorter and
    // kept whole.
    list.declare_string("name", &Row::name, 2);
    std::vector<Row> rows;
    ASSERT_TRUE(list.parse("[{\"name\": \"abc\"}, {\"name\": \"d\"}]", rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "ab");
    EXPECT_EQ(rows[1].name, "d");
}

}  // namespace
}  // namespace qar
