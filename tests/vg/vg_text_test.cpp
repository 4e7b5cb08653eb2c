// Fonts and text of the vector layer.
#include "vg_fixture.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>

namespace qar::vg::test {
namespace {

// Independent reading of DejaVu Sans: the horizontal header and advances.
struct Metrics {
    Metrics() {
        FT_Init_FreeType(&lib);
        FT_New_Face(lib, dejavu_sans, 0, &face);
        auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        ascender = hhea->Ascender;
        descender = hhea->Descender;
        line_gap = hhea->Line_Gap;
    }
    ~Metrics() {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    long advance(char c) {
        FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_NO_SCALE);
        return face->glyph->metrics.horiAdvance;
    }
    float height() const { return static_cast<float>(ascender - descender); }
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    int ascender = 0, descender = 0, line_gap = 0;
};

class TextTest : public VgTest {
protected:
    void SetUp() override {
        VgTest::SetUp();
        begin_frame(ctx, 800, 450, 1);
        font_face_id(ctx, sans);
        font_size(ctx, size);
    }
    float advance(const char* s) { return text_bounds(ctx, 0, 0, s, nullptr, nullptr); }
    float size = 24;
    Metrics m;
};

TEST_F(TextTest, SizeIsAscenderToDescenderHeight) {
    // Each glyph advances by its width at size / (ascender - descender)
    // units per pixel, in whole pixels; "aHg" has no kerning pairs.
    float expected = 0;
    for (char c : std::string("aHg")) expected += std::round(static_cast<float>(m.advance(c)) * size / m.height());
    EXPECT_FLOAT_EQ(advance("aHg"), expected);
    // The em-size rule would give about a sixth more.
    float em_sized = 0;
    for (char c : std::string("aHg"))
        em_sized += static_cast<float>(m.advance(c)) * size / static_cast<float>(m.face->units_per_EM);
    EXPECT_GT(em_sized - expected, 3.0f);

    float b[4];
    text_align(ctx, Align::Left | Align::Top);
    text_bounds(ctx, 10, 100, "aHg", nullptr, b);
    EXPECT_FLOAT_EQ(b[1], 100);
    EXPECT_NEAR(b[3] - b[1], size * (m.height() + static_cast<float>(m.line_gap)) / m.height(), 0.01);
}

TEST_F(TextTest, KerningPairsPullTogether) {
    font_size(ctx, 48);  // kerning is whole pixels too: at small sizes it rounds away
    EXPECT_LT(advance("AV"), advance("A") + advance("V"));
}

TEST_F(TextTest, AdvanceDoesNotDependOnTheCanvasScale) {
    float at_one = advance("Options and controls");
    scale(ctx, 2.5f, 2.5f);
    // Only the whole-pixel rounding of each advance differs.
    EXPECT_NEAR(advance("Options and controls"), at_one, 4.0f);
}

struct VerticalCase {
    int align;
    float top_in_sizes;  // line box top relative to y, in font sizes
};

class VerticalAlignTest : public TextTest, public ::testing::WithParamInterface<VerticalCase> {};

TEST_P(VerticalAlignTest, LineBoxFollowsAscenderDescenderRule) {
    float b[4];
    text_align(ctx, Align::Left | GetParam().align);
    text_bounds(ctx, 10, 200, "Hg", nullptr, b);
    float top = GetParam().top_in_sizes < -10 ? -m.ascender / m.height() : GetParam().top_in_sizes;
    EXPECT_NEAR(b[1], 200 + top * size, 0.6f);
}

INSTANTIATE_TEST_SUITE_P(Alignments, VerticalAlignTest,
                         ::testing::Values(VerticalCase{Align::Top, 0}, VerticalCase{Align::Middle, -0.5f},
                                           VerticalCase{Align::Bottom, -1},
                                           VerticalCase{Align::Baseline, -100}));  // -ascender share

TEST_F(TextTest, InkStaysBetweenAscenderAndDescender) {
    size = 40;
    font_size(ctx, size);
    fill_color(ctx, rgba(255, 255, 255, 255));
    text_align(ctx, Align::Left | Align::Top);
    text(ctx, 10, 50, "Hg");
    text_align(ctx, Align::Left | Align::Bottom);
    text(ctx, 200, 150, "Hg");
    text_align(ctx, Align::Left | Align::Baseline);
    text(ctx, 400, 150, "H");
    end_frame(ctx);
    EXPECT_EQ(inked(ctx, 0, 0, 100, 50), 0);           // nothing above the ascender
    EXPECT_GT(inked(ctx, 0, 50, 100, 100), 100);
    EXPECT_EQ(inked(ctx, 190, 151, 300, 200), 0);      // nothing below the descender
    EXPECT_GT(inked(ctx, 190, 100, 300, 151), 100);
    EXPECT_EQ(inked(ctx, 390, 151, 500, 200), 0);      // "H" sits on the baseline
    EXPECT_GT(inked(ctx, 390, 140, 500, 150), 20);
}

TEST_F(TextTest, HorizontalAlignmentsMoveTheBox) {
    float w = advance("Centre");
    float b[4];
    text_align(ctx, Align::Center | Align::Middle);
    EXPECT_FLOAT_EQ(text_bounds(ctx, 400, 100, "Centre", nullptr, b), w);
    EXPECT_NEAR(b[0], 400 - w / 2, 3);
    EXPECT_NEAR(b[2], 400 + w / 2, 3);
    text_align(ctx, Align::Right | Align::Middle);
    GlyphPosition pos[16];
    int n = text_glyph_positions(ctx, 400, 100, "Centre", nullptr, pos, 16);
    ASSERT_EQ(n, 6);
    EXPECT_NEAR(pos[0].x, 400 - w, 0.01);
    EXPECT_NEAR(pos[5].maxx, 400, 2);
    // text() returns where the next text would start.
    text_align(ctx, Align::Left | Align::Baseline);
    EXPECT_FLOAT_EQ(text(ctx, 10, 100, "Centre"), 10 + w);
}

TEST_F(TextTest, GlyphPositionsOfMultiByteCharacters) {
    const char* s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b";  // a é € 😀 b
    GlyphPosition pos[8];
    int n = text_glyph_positions(ctx, 10, 50, s, nullptr, pos, 8);
    ASSERT_EQ(n, 5);
    const int starts[] = {0, 1, 3, 6, 10};
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(pos[k].str - s, starts[k]) << k;
        EXPECT_LE(pos[k].minx, pos[k].x);
        if (k > 0) {
            EXPECT_GT(pos[k].x, pos[k - 1].x);
        }
    }
    EXPECT_FLOAT_EQ(pos[0].x, 10);
    EXPECT_EQ(text_glyph_positions(ctx, 10, 50, s, nullptr, pos, 2), 2);
    // An end inside the euro sign leaves it out.
    EXPECT_EQ(text_glyph_positions(ctx, 10, 50, s, s + 5, pos, 8), 2);
}

struct BreakCase {
    const char* text;
    float width_in_a;  // row width in advances of "a"
    int max_rows;
    std::vector<std::string> rows;
};

class BreakLinesTest : public TextTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakLinesTest, Rows) {
    const BreakCase& c = GetParam();
    TextRow rows[8];
    int n = text_break_lines(ctx, c.text, nullptr, c.width_in_a * advance("a") + 0.5f, rows, c.max_rows);
    ASSERT_EQ(n, static_cast<int>(c.rows.size()));
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(std::string(rows[k].start, rows[k].end), c.rows[static_cast<std::size_t>(k)]) << k;
        EXPECT_FLOAT_EQ(rows[k].width, advance(std::string(rows[k].start, rows[k].end).c_str())) << k;
        if (k + 1 < n) {
            EXPECT_LE(rows[k].next, rows[k + 1].start);
        }
    }
}

// "aaa bbb" is 7 advances of "a" wide at most in DejaVu Sans ("b" is as
// wide as "a" there within a pixel).
INSTANTIATE_TEST_SUITE_P(
    Cases, BreakLinesTest,
    ::testing::Values(BreakCase{"aaa bbb ccc", 8, 8, {"aaa bbb", "ccc"}},
                      BreakCase{"aaa bbb ccc", 40, 8, {"aaa bbb ccc"}},
                      BreakCase{"aaaaaaaaaa", 4, 8, {"aaaa", "aaaa", "aa"}},
                      BreakCase{"aaa\nbbb", 40, 8, {"aaa", "bbb"}},
                      BreakCase{"aaa\n\nbbb", 40, 8, {"aaa", "", "bbb"}},
                      BreakCase{"   aaa  ", 40, 8, {"aaa"}},
                      BreakCase{"a b c d e f", 1, 4, {"a", "b", "c", "d"}},
                      // Ideographs break between any two.
                      BreakCase{"\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97", 0.2f, 8,
                                {"\xE6\xBC\xA2", "\xE5\xAD\x97", "\xE6\xBC\xA2", "\xE5\xAD\x97"}}));

TEST_F(TextTest, BreakLinesHandsBackWhereTheNextRowStarts) {
    const char* s = "aaa bbb ccc";
    TextRow rows[4];
    ASSERT_EQ(text_break_lines(ctx, s, nullptr, 8 * advance("a") + 0.5f, rows, 4), 2);
    EXPECT_EQ(rows[0].end - s, 7);
    EXPECT_EQ(rows[0].next - s, 8);
    EXPECT_EQ(rows[1].next - s, 11);
    EXPECT_EQ(text_break_lines(ctx, s, s, 100, rows, 4), 0);
}

TEST_F(TextTest, FallbackFontDrawsMissingGlyphs) {
    auto cjk = read_file(noto_cjk);
    if (cjk.empty()) GTEST_SKIP() << "no " << noto_cjk;
    int noto = create_font_mem(ctx, "cjk", std::move(cjk));
    ASSERT_EQ(noto, 2);
    ASSERT_TRUE(add_fallback_font_id(ctx, sans, noto));
    EXPECT_FALSE(add_fallback_font_id(ctx, sans, 99));

    const char* han = "\xE6\xBC\xA2";  // not in DejaVu
    size = 40;
    font_size(ctx, size);
    fill_color(ctx, rgba(255, 255, 255, 255));
    text_align(ctx, Align::Left | Align::Top);
    text(ctx, 10, 10, han);        // through the fallback
    font_face_id(ctx, mono);
    text(ctx, 110, 10, han);       // no fallback: the missing-glyph box
    font_face_id(ctx, noto);
    text(ctx, 210, 10, han);       // the CJK font itself
    end_frame(ctx);
    // The fallback glyph comes out as the CJK font draws it, but on the
    // line of the text's own font.
    int via_fallback = inked(ctx, 0, 0, 100, 80);
    int direct = inked(ctx, 200, 0, 300, 80);
    EXPECT_GT(via_fallback, 150);
    EXPECT_NEAR(via_fallback, direct, direct / 5);
    EXPECT_NE(inked(ctx, 100, 0, 200, 80), via_fallback);
}

TEST_F(TextTest, FontsFromMemoryAndFiles) {
    EXPECT_EQ(create_font_mem(ctx, "junk", std::vector<std::uint8_t>{1, 2, 3, 4}), -1);
    EXPECT_EQ(create_font_mem(ctx, "empty", {}), -1);
    EXPECT_EQ(create_font(ctx, "none", "/nonexistent/font.ttf"), -1);
    EXPECT_EQ(create_font(ctx, "file", dejavu_sans), 2);  // failures take no id
    EXPECT_EQ(find_font(ctx, "mono"), 1);
    EXPECT_EQ(find_font(ctx, "nope"), -1);
    // An unknown face draws and measures nothing.
    font_face_id(ctx, 42);
    EXPECT_EQ(text_bounds(ctx, 0, 0, "abc", nullptr, nullptr), 0);
    EXPECT_EQ(text(ctx, 5, 5, "abc"), 5);
}

struct BadText {
    std::string bytes;
    int cut;  // end = start + cut (-1: whole string)
    int glyphs;
};

class InvalidUtf8Test : public TextTest, public ::testing::WithParamInterface<BadText> {};

TEST_P(InvalidUtf8Test, TextSkipsBadBytesAndLaterDrawingWorks) {
    const BadText& c = GetParam();
    const char* s = c.bytes.c_str();
    const char* e = c.cut < 0 ? s + c.bytes.size() : s + c.cut;
    GlyphPosition pos[16];
    TextRow rows[4];
    float b[4];
    EXPECT_EQ(text_glyph_positions(ctx, 10, 50, s, e, pos, 16), c.glyphs);
    text_bounds(ctx, 10, 50, s, e, b);
    text_break_lines(ctx, s, e, 50, rows, 4);
    text(ctx, 10, 50, s, e);
    fill_rect(100, 100, 20, 20, rgba(255, 0, 0, 255));
    text(ctx, 10, 200, "still fine");
    end_frame(ctx);
    EXPECT_TRUE(near(pixel(ctx, 110, 110), {255, 0, 0, 255}));
    EXPECT_GT(inked(ctx, 10, 180, 150, 210), 50);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InvalidUtf8Test,
    ::testing::Values(BadText{"\x80", -1, 0}, BadText{"a\xE2\x82", -1, 1}, BadText{"\xE2\x82\xAC", 2, 0},
                      BadText{"a\xC3\xA9", 2, 1}, BadText{"\xC0\xAF", -1, 0}, BadText{"\xED\xA0\x80", -1, 0},
                      BadText{"\xF4\x90\x80\x80", -1, 0}, BadText{"\xFF\xFE", -1, 0},
                      BadText{"a\x80" "b\xC3(c", -1, 4}, BadText{std::string("a\0b", 3), -1, 3}));

}  // namespace
}  // namespace qar::vg::test
