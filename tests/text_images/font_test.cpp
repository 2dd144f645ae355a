// FCHR loading, the current font record, measuring and alignment.
#include "text_images/font.h"

#include <gtest/gtest.h>

#include <string>

#include "font_builder.h"
#include "image_test_util.h"

namespace {

// A font with glyphs of known advances: 'A' 8, space 4, 'i' 5, 'W' 12 (RTL: negated).
std::vector<uint8_t> MeasureFont(bool rtl) {
    // Right-to-left fonts carry negative advances as well as the header flag.
    const int sign = rtl ? -1 : 1;
    TestFontHeader h;
    h.rightToLeft = rtl ? 1 : 0;
    return BuildFont({{'A', 8 * sign, 0, 7, {0x7F}}, {' ', 4 * sign, 0, 1, {0}}, {'i', 5 * sign, 0, 1, {1}},
                      {'W', 12 * sign, 0, 11, {0x7FF}}},
                     h);
}

// SelectFont copies font_ into CurrentFont, and the copy shares its glyph table pointer. The order
// of selecting, loading and freeing therefore matters in each test here.
class CurrentFontTest : public ::testing::Test {
  protected:
    void Use(const std::vector<uint8_t>& bytes) {
        // Callers pass temporaries, so the loaded font has to stand on its own once Use returns.
        ASSERT_EQ(ReadFontMemory(&font_, bytes.data(), static_cast<int>(bytes.size())), 1);
        SelectFont(&font_);
    }
    void TearDown() override {
        // An empty font is selected first, or CurrentFont would keep a pointer to the table that
        // FreeFont releases. Tests that already freed font_ rely on a second free being harmless.
        Font empty;
        SelectFont(&empty);
        FreeFont(&font_);
        FreeSurface(&surface_);
    }
    // The arguments go in pairs per axis, but View takes both maxima before both minima.
    void UseView(int minX, int maxX, int minY, int maxY) {
        ASSERT_EQ(NewSurface(&surface_, 200, 100, 16), 1);
        SelectSurface(&surface_);
        const View v{0, 0, maxX, maxY, minX, minY};
        SetSurfaceView(&CurrentSurface, &v);
    }
    Font font_;
    Surface surface_;
};

TEST_F(CurrentFontTest, MeasureText) {
    Use(MeasureFont(false));
    // The result is the sum of advances less one, the distance from first to last column: "iW" is
    // 5 + 12 - 1 = 16. A tab adds eight spaces wherever it stands, so "A\t" is 8 + 32 - 1 = 39.
    // Either line break ends the measuring, and an empty text gives 0, not -1.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"", 0}, {"A", 7}, {"\t", 31}, {"A\nAAAA", 7}, {"AA\rA", 15}, {"iW", 16}, {"A\t", 39},
    };
    for (const Case& c : cases) EXPECT_EQ(MeasureText(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(MeasureTextN("AAA", 2), 15);
    EXPECT_EQ(MeasureTextN("AAA", 0), 0);
    // The count is only an upper limit: the newline still ends the text after the first 'A'.
    EXPECT_EQ(MeasureTextN("A\nA", 3), 7);
}

TEST_F(CurrentFontTest, MeasureTextRightToLeftIsPositive) {
    Use(MeasureFont(true));
    // The advances sum to -20, yet the width is 20 - 1 = 19, the same as left to right.
    EXPECT_EQ(MeasureText("AW"), 19);
    EXPECT_EQ(MeasureText("\t"), 31);
}

// The empty font has no glyph table, so these calls must return 0 without looking up a glyph.
TEST_F(CurrentFontTest, NoFontMeasuresZero) {
    Font empty;
    SelectFont(&empty);
    EXPECT_EQ(MeasureText("AAA"), 0);
    EXPECT_EQ(MeasureTextN("AAA", 3), 0);
    EXPECT_EQ(TextIndexAtWidth("AAA", 10), 0);
}

TEST_F(CurrentFontTest, TextIndexAtWidth) {
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        Use(MeasureFont(rtl));
        // A character counts only while the advances so far stay strictly below the width. With 5
        // per 'i', width 10 gives 1 because 10 is not below 10, and width 11 gives 2. The tab
        // takes 32, so "\ti" at 33 stops before the 'i' would make it 37.
        struct Case {
            const char* text;
            int width;
            int expected;
        } cases[] = {
            {"iii", 5, 0}, {"iii", 9, 1}, {"iii", 10, 1}, {"iii", 11, 2}, {"iii", 100, 3}, {"iii", 0, 0},
            {"iii", 1, 0}, {"iii", -1, 3},  // a negative width is a huge unsigned one
            {"ii\nii", 100, 2}, {"", 7, 0}, {"\ti", 33, 1},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(TextIndexAtWidth(c.text, c.width), c.expected) << '"' << c.text << "\" at " << c.width;
        }
        // CurrentFont still holds the freed table here; the next Use, or TearDown after the last
        // pass, replaces it before anything is measured.
        FreeFont(&font_);
    }
}

TEST_F(CurrentFontTest, AlignedTextX) {
    // The text "AA" is 15 columns from its first to its last; the view is 10..109.
    UseView(10, 109, 0, 50);
    // Mode 0 gives the cursor, 1 centres, 2 and 3 align to the side where reading starts and ends,
    // 4 and 5 to the left and right in either direction. Other values come back as the x itself.
    // Right-to-left text extends leftwards from its x, so mode 4 gives 10 + 15 = 25.
    struct Case {
        int mode;
        int leftToRight;
        int rightToLeft;
    } cases[] = {
        {0, 33, 33}, {1, (109 + 10 - 15) / 2, (109 + 10 + 15) / 2}, {2, 10, 109}, {3, 94, 25},
        {4, 10, 25}, {5, 94, 109}, {6, 6, 6}, {-1, -1, -1}, {1000, 1000, 1000},
    };
    for (bool rtl : {false, true}) {
        Use(MeasureFont(rtl));
        // Set after Use, because selecting a font overwrites the cursor in CurrentFont.
        CurrentFont.textX = 33;
        for (const Case& c : cases) {
            EXPECT_EQ(AlignedTextX("AA", c.mode), rtl ? c.rightToLeft : c.leftToRight)
                << "mode " << c.mode << (rtl ? " right to left" : "");
        }
        // This view runs from -20 to 59 and differs from the selected one, so a result taken from
        // the surface's view would show.
        const View other{0, 0, 59, 10, -20, 0};
        EXPECT_EQ(AlignedTextXInView(&other, "AA", 1), rtl ? (59 - 20 + 15) / 2 : (59 - 20 - 15) / 2);
        EXPECT_EQ(AlignedTextXInView(&other, "AA", 3), rtl ? -5 : 44);
        EXPECT_EQ(CurrentFont.textX, 33) << "alignment never moves the cursor";
        FreeFont(&font_);
    }
}

TEST_F(CurrentFontTest, CentredHalvingsRoundTowardZero) {
    ASSERT_EQ(NewSurface(&surface_, 200, 100, 16), 1);
    SelectSurface(&surface_);
    const View shifted{50, 40, 10, 4, -31, -21};  // (4 - 21) / 2 = -8, not -9
    SetSurfaceView(&CurrentSurface, &shifted);
    Use(MeasureFont(false));  // lineHeight 10, bottom -2
    // Half the line height, 5, is taken off the middle and bottom, -2, is subtracted, which gives
    // -11. The view's first two values, 50 and 40, do not enter the result.
    EXPECT_EQ(CentredTextY(), -8 - 5 + 2);
    EXPECT_EQ(AlignedTextX("AA", 1), (10 - 31 - 15) / 2);  // -18, not -19
    const View v{0, 0, 30, 21, 0, 0};
    EXPECT_EQ(CentredTextYInView(&v), 10 - 5 + 2);
}

TEST_F(CurrentFontTest, TextStart) {
    UseView(10, 109, 5, 60);
    Use(MeasureFont(false));
    SetTextStart();
    EXPECT_EQ(CurrentFont.textX, 10);
    // The first line sits top rows below the view's upper edge, so a glyph reaching up to top ends
    // exactly at row 60.
    EXPECT_EQ(CurrentFont.textY, 60 - 7);
    const View v{0, 0, 80, 30, -4, 0};
    SetTextStartInView(&v);
    EXPECT_EQ(CurrentFont.textX, -4);
    EXPECT_EQ(CurrentFont.textY, 30 - 7);
    FreeFont(&font_);
    Use(MeasureFont(true));
    SetTextStart();
    EXPECT_EQ(CurrentFont.textX, 109);
    SetTextStartInView(&v);
    EXPECT_EQ(CurrentFont.textX, 80);
}

TEST_F(CurrentFontTest, SelectCopiesCursorAndColour) {
    const std::vector<uint8_t> bytes = MeasureFont(false);
    ASSERT_EQ(ReadFontMemory(&font_, bytes.data(), static_cast<int>(bytes.size())), 1);
    EXPECT_EQ(font_.lineHeight, 10);
    EXPECT_EQ(font_.lineStep, 10);
    EXPECT_EQ(font_.top, 7);
    EXPECT_EQ(font_.bottom, -2);
    // The tab size is not among the header fields BuildFont writes; the loader has to supply it.
    EXPECT_EQ(font_.tabSpaces, 8);
    font_.textX = 3;
    font_.textY = 4;
    font_.textColor = 0xABCD;
    SelectFont(&font_);
    SetTextStyle(7, 8, 0x1234);
    Font out;
    GetSelectedFont(&out);
    EXPECT_EQ(out.glyphTable, font_.glyphTable);
    EXPECT_EQ(out.textX, 7);
    EXPECT_EQ(out.textY, 8);
    EXPECT_EQ(out.textColor, 0x1234u);
    EXPECT_EQ(font_.textX, 3) << "the current font is a copy";
}

TEST(Font, LoadKeepsCursorAndFreeEmpties) {
    const std::vector<uint8_t> bytes = MeasureFont(false);
    Font f;
    f.textX = 11, f.textY = 12, f.textColor = 13;
    ASSERT_EQ(ReadFontMemory(&f, bytes.data(), static_cast<int>(bytes.size())), 1);
    EXPECT_EQ(f.textX, 11);
    EXPECT_EQ(f.textY, 12);
    EXPECT_EQ(f.textColor, 13u);
    EXPECT_EQ(f.glyphTable['W'].advance, 12);
    EXPECT_EQ(f.glyphTable['W'].width, 11);
    FreeFont(&f);
    EXPECT_EQ(f.glyphTable, nullptr);
    // The OR is 0 only if every one of these fields is 0, negative values included.
    EXPECT_EQ(f.lineHeight | f.lineStep | f.top | f.bottom | f.rightToLeft, 0);
    FreeFont(&f);  // twice is harmless
}

TEST(Font, RejectsDamagedFiles) {
    // The bitmaps take 1032 bytes: two rows of 8 for 'A' and 4 for each of the other 254 codes.
    // Most cases change one value and leave the rest valid, so one particular check has to refuse
    // them.
    const std::vector<uint8_t> good = BuildFont({{'A', 8, 0, 40, {0xFFFFFFFFFFull, 1}}});
    auto with = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    auto glyph = [](int code) { return 128 + 8 * static_cast<size_t>(code); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"bad magic", with([](auto& b) { b[0] = 'f'; })},
        {"bitmap size one too large", with([](auto& b) { b[8] += 1; })},
        {"bitmap size one too small", with([](auto& b) { b[8] -= 1; })},
        {"shorter than 2176 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 2175)},
        {"bitmaps cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"bitmap offset past the end", with([](auto& b) { b[13] = 0x10; })},
        {"bitmap offset wraps", with([](auto& b) { b[12] = b[13] = b[14] = b[15] = 0xFF; })},
        {"width 0", with([&](auto& b) {
             b[glyph('B') + 7] = 0;  // same size sum: width 0 counts like 1..32
         })},
        {"width 65", with([&](auto& b) { b[glyph('A') + 7] = 65; })},
        {"last rows past the bitmaps", with([&](auto& b) { b[glyph(255)] += 4; })},
        {"rows far past the bitmaps", with([&](auto& b) { b[glyph('B') + 3] = 0x80; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Font f;
        // The record's own address serves as a recognisable non-null value. It was never allocated
        // as a table, so f must not be passed to FreeFont in this loop.
        auto* const marker = reinterpret_cast<FontGlyph*>(&f);
        f.glyphTable = marker;
        EXPECT_EQ(ReadFontMemory(&f, c.bytes.data(), static_cast<int>(c.bytes.size())), 0);
        EXPECT_EQ(f.glyphTable, marker) << "a failed load leaves the record alone";
        const std::string path = TempPath("damaged.chr");
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), out);
        std::fclose(out);
        EXPECT_EQ(ReadFontFile(&f, path.c_str()), 0);
        EXPECT_EQ(f.glyphTable, marker);
        std::remove(path.c_str());
    }
    Font f;
    // The unchanged bytes must load, which shows that the refusals above come from the damage
    // alone.
    EXPECT_EQ(ReadFontMemory(&f, good.data(), static_cast<int>(good.size())), 1);
    FreeFont(&f);
    EXPECT_EQ(ReadFontFile(&f, "/nonexistent/hello.chr"), 0);
}

TEST(Font, PlayerFont) {
    Font f;
    ASSERT_EQ(ReadFontFile(&f, (std::string(VORN_SOURCE_DIR) + "/data/hello.chr").c_str()), 1);
    EXPECT_GE(f.lineHeight, 12);
    EXPECT_LE(f.lineHeight, 13);
    EXPECT_EQ(f.rightToLeft, 0);
    EXPECT_GT(f.top, 0);
    EXPECT_LT(f.bottom, 0);
    // Every character a key map can produce has a glyph, inside the font's own extent.
    for (int c = 0x20; c < 0x100; ++c) {
        // Codes 0x7F to 0x9F are control codes and need no glyph.
        if (c > 0x7E && c < 0xA0) continue;
        const FontGlyph& g = f.glyphTable[c];
        EXPECT_GT(g.advance, 0) << "code " << c;
        EXPECT_GE(g.yOffset, f.bottom) << "code " << c;
        // yOffset places the bottom row, so the top row is yOffset + height - 1.
        EXPECT_LE(g.yOffset + g.height - 1, f.top) << "code " << c;
        bool inked = false;
        const uint8_t* rows = FontGlyphRows(&f, g);
        for (int i = 0; i < g.height * (g.width < 33 ? 4 : 8); ++i) inked |= rows[i] != 0;
        // Only the space and the no-break space, 0xA0, may be blank.
        EXPECT_EQ(inked, c != 0x20 && c != 0xA0) << "code " << c;
    }
    EXPECT_EQ(f.glyphTable['i'].advance < f.glyphTable['W'].advance, true) << "proportional";
    FreeFont(&f);
}

}  // namespace
