// Text drawing: glyph placement, cursor moves, control codes, right-to-left fonts, and the
// clipped path checked against the unclipped drawing cut to the clip.
#include "text_images/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "font_builder.h"
#include "image_test_util.h"

namespace {

constexpr uint16_t kInk = 0xF81F;

// 'L': 3 columns, 4 rows, an L shape (bottom row full). 'g': descender. 'M': 64 columns with
// a different bit pattern in each row, both words used. 'N': 33 columns (two words, second
// barely used).
std::vector<TestGlyph> Glyphs(int sign) {
    return {
        {'L', 4 * sign, 0, 3, {0b111, 0b001, 0b001, 0b001}},
        {'g', 3 * sign, -2, 2, {0b11, 0b10, 0b11}},
        {'M', 66 * sign, 1, 64, {0x8000000180000001ull, 0xF0F0F0F00F0F0F0Full, 0x0123456789ABCDEFull,
                                 0xFFFFFFFFFFFFFFFFull, 0xAAAAAAAA55555555ull}},
        {'N', 34 * sign, 0, 33, {0x1FFFFFFFFull, 0x100000001ull}},
        {' ', 2 * sign, 0, 1, {0}},
    };
}

class TextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(NewSurface(&surface_.s, 160, 60, 16), 1);
        std::memset(surface_.s.buffer, 0, surface_.s.sizeBytes);
        SelectSurface(&surface_.s);
    }
    void UseFont(bool rtl) {
        TestFontHeader h;
        h.rightToLeft = rtl;
        h.lineHeight = 9;
        const std::vector<uint8_t> bytes = BuildFont(Glyphs(rtl ? -1 : 1), h);
        FreeFont(&font_);
        ASSERT_EQ(ReadFontMemory(&font_, bytes.data(), static_cast<int>(bytes.size())), 1);
        font_.textColor = kInk;
        SelectFont(&font_);
    }
    void TearDown() override {
        Font empty;
        SelectFont(&empty);
        FreeFont(&font_);
    }
    // Pixel at view coordinates (x, y) of the whole-surface view, y upward.
    uint16_t At(int x, int y) const { return Pixel16(surface_.s, x, surface_.s.height - 1 - y); }
    std::string Lit() const {
        std::string out;
        for (int y = 0; y < surface_.s.height; ++y) {
            for (int x = 0; x < surface_.s.width; ++x) {
                if (At(x, y) != 0) out += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
            }
        }
        return out;
    }
    SurfaceOwner surface_;
    Font font_;
};

TEST_F(TextTest, GlyphPixelsAndCursor) {
    UseFont(false);
    DrawTextAt16(10, 20, "Lg");
    // L from column 10, bottom row on the baseline; g from column 14, two rows below it.
    EXPECT_EQ(Lit(), "(14,18)(15,18)(15,19)(10,20)(11,20)(12,20)(14,20)(15,20)(10,21)(10,22)(10,23)");
    EXPECT_EQ(CurrentFont.textX, 17);
    EXPECT_EQ(CurrentFont.textY, 20);
    EXPECT_EQ(At(10, 20), kInk);
}

TEST_F(TextTest, RightToLeftEndsAtCursor) {
    UseFont(true);
    DrawTextAt16(30, 20, "L");
    // The glyph's right edge lies on the old cursor column; the cursor moves by the advance.
    EXPECT_EQ(Lit(), "(27,20)(28,20)(29,20)(27,21)(27,22)(27,23)");
    EXPECT_EQ(CurrentFont.textX, 26);
    DrawText16("L");
    EXPECT_EQ(At(23, 21), kInk);
    EXPECT_EQ(CurrentFont.textX, 22);
    // Mode 2 starts at the right end of the view.
    std::memset(surface_.s.buffer, 0, surface_.s.sizeBytes);
    EXPECT_EQ(DrawTextAlignedAt16(5, "L", 2), 159);
    EXPECT_EQ(Lit(), "(156,5)(157,5)(158,5)(156,6)(156,7)(156,8)");
}

TEST_F(TextTest, ControlCodes) {
    UseFont(false);
    const View v{0, 0, 150, 50, 5, 0};
    SetSurfaceView(&CurrentSurface, &v);
    DrawTextAt16(40, 30, "L\rL");
    EXPECT_EQ(At(5, 30), kInk) << "carriage return: same line, at the line start";
    EXPECT_EQ(CurrentFont.textX, 9);
    EXPECT_EQ(CurrentFont.textY, 30);
    DrawTextAt16(40, 30, "L\nL");
    EXPECT_EQ(At(5, 21), kInk) << "line feed: one lineStep lower";
    EXPECT_EQ(At(5, 30), kInk);
    EXPECT_EQ(CurrentFont.textY, 21);
    DrawTextAt16(40, 10, " \tL");
    EXPECT_EQ(CurrentFont.textX, 40 + 2 + 16 + 4) << "a tab is tabSpaces spaces";
    EXPECT_EQ(At(58, 10), kInk);
}

TEST_F(TextTest, AlignedDrawing) {
    UseFont(false);
    const View v{0, 0, 99, 50, 10, 0};
    SetSurfaceView(&CurrentSurface, &v);
    CurrentFont.textY = 20;
    EXPECT_EQ(DrawTextAligned16("L", 6), 6);
    EXPECT_EQ(Lit(), "") << "an unknown mode draws nothing";
    // "LL" measures 4 + 4 - 1 = 7; its ink spans 4 + 3 = 7 columns.
    EXPECT_EQ(MeasureText("LL"), 7);
    const int start = (99 + 10 - 7) / 2;
    EXPECT_EQ(DrawTextAligned16("LL", 1), start);
    EXPECT_EQ(At(start, 20), kInk);
    EXPECT_EQ(At(start + 6, 20), kInk);
    EXPECT_EQ(At(start - 1, 20), 0);
    EXPECT_EQ(At(start + 7, 20), 0);
    EXPECT_EQ(DrawTextAlignedAt16(40, "L", 5), 99 - 3);
    EXPECT_EQ(At(98, 40), kInk);
    EXPECT_EQ(CurrentFont.textY, 40);
}

TEST_F(TextTest, InViewFormRestoresView) {
    UseFont(false);
    const View narrowed{3, 2, 50, 30, 0, 0};
    SetSurfaceView(&CurrentSurface, &narrowed);
    View before;
    GetSurfaceView(&CurrentSurface, &before);
    CurrentFont.textY = 10;
    EXPECT_EQ(DrawTextAlignedInView16(&narrowed, "L", 3), 50 - 3);
    View after;
    GetSurfaceView(&CurrentSurface, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(At(3 + 47, 2 + 10), kInk);
    EXPECT_EQ(DrawTextAlignedInView16(nullptr, "L", 9), 9);
}

TEST_F(TextTest, NoFontOrNoSurfaceDrawsNothing) {
    Font empty;
    SelectFont(&empty);
    DrawTextAt16(10, 10, "L");
    EXPECT_EQ(Lit(), "");
    UseFont(false);
    Surface none;
    SelectSurface(&none);
    DrawTextAt16(0, 0, "L");
    EXPECT_EQ(CurrentFont.textX, 4);
}

// Draws s at (x, y) on a fresh surface of the given depth with the given clip and returns the
// pixels, as 16-bit values.
std::vector<uint16_t> Render(int depth, int minX, int maxX, int minY, int maxY, int x, int y, const char* s) {
    Surface surface;
    EXPECT_EQ(NewSurface(&surface, 150, 40, static_cast<signed char>(depth)), 1);
    std::memset(surface.buffer, 0, surface.sizeBytes);
    SelectSurface(&surface);
    const View v{0, 0, maxX, maxY, minX, minY};
    SetSurfaceView(&CurrentSurface, &v);
    if (depth == 8) {
        DrawTextAt8(x, y, s);
    } else {
        DrawTextAt16(x, y, s);
    }
    std::vector<uint16_t> out;
    for (int row = 0; row < surface.height; ++row) {
        for (int col = 0; col < surface.width; ++col) {
            out.push_back(depth == 8 ? Pixel8(surface, col, row) : Pixel16(surface, col, row));
        }
    }
    FreeSurface(&surface);
    return out;
}

TEST_F(TextTest, ClippedDrawingIsUnclippedDrawingCut) {
    // Glyphs across every edge of random clips, including 64-column glyphs with more and less
    // than 32 columns cut at minX: the clipped path must light exactly the pixels of the
    // whole-glyph path that lie inside the clip.
    std::mt19937 random(1234);
    const char* texts[] = {"M", "N", "LgM", "MNL"};
    for (bool rtl : {false, true}) {
        UseFont(rtl);
        for (int depth : {8, 16}) {
            for (int trial = 0; trial < 300; ++trial) {
                const int minX = static_cast<int>(random() % 120), maxX = minX + static_cast<int>(random() % 40) - 5;
                const int minY = static_cast<int>(random() % 30), maxY = minY + static_cast<int>(random() % 12) - 2;
                const int x = minX + static_cast<int>(random() % 150) - (rtl ? 0 : 100);
                const int y = minY + static_cast<int>(random() % 14) - 6;
                const char* s = texts[random() % 4];
                SCOPED_TRACE(std::string(s) + " at " + std::to_string(x) + "," + std::to_string(y) + " clip x " +
                             std::to_string(minX) + ".." + std::to_string(maxX) + " y " + std::to_string(minY) +
                             ".." + std::to_string(maxY) + " depth " + std::to_string(depth));
                const std::vector<uint16_t> whole = Render(depth, 0, 149, 0, 39, x, y, s);
                const int endX = CurrentFont.textX;
                const std::vector<uint16_t> clipped = Render(depth, minX, maxX, minY, maxY, x, y, s);
                EXPECT_EQ(CurrentFont.textX, endX) << "clipping never changes the cursor";
                for (int row = 0; row < 40; ++row) {
                    for (int col = 0; col < 150; ++col) {
                        const int vy = 39 - row;
                        const bool inside = col >= minX && col <= maxX && vy >= minY && vy <= maxY;
                        const size_t i = static_cast<size_t>(row) * 150 + col;
                        ASSERT_EQ(clipped[i], inside ? whole[i] : 0) << "pixel " << col << "," << vy;
                    }
                }
            }
        }
    }
}

TEST_F(TextTest, WideGlyphCutAtMinX) {
    UseFont(false);
    // 40 columns of the 64-column glyph lie left of minX: the rest shows in its own place.
    const std::vector<uint16_t> whole = Render(16, 0, 149, 0, 39, 10, 10, "M");
    const std::vector<uint16_t> clipped = Render(16, 50, 149, 0, 39, 10, 10, "M");
    int shown = 0;
    for (int row = 0; row < 40; ++row) {
        for (int col = 0; col < 150; ++col) {
            const size_t i = static_cast<size_t>(row) * 150 + col;
            ASSERT_EQ(clipped[i], col >= 50 ? whole[i] : 0) << col << "," << 39 - row;
            shown += clipped[i] != 0;
        }
    }
    // Columns 40..63 of the glyph: rows 0x80000001.., 0xF0F0F0F0.., 0x01234567.., all, 0xAAAAAAAA..
    EXPECT_EQ(shown, 1 + 12 + 7 + 24 + 12);
    EXPECT_EQ(Render(16, 50, 149, 0, 39, 10, 10, "M")[static_cast<size_t>(39 - 14) * 150 + 73], kInk)
        << "column 63 of the full row";
}

TEST_F(TextTest, EightBitUsesLowByte) {
    UseFont(false);
    CurrentFont.textColor = 0x1234A7;
    const std::vector<uint16_t> pixels = Render(8, 0, 149, 0, 39, 0, 0, "L");
    EXPECT_EQ(pixels[static_cast<size_t>(39) * 150 + 0], 0xA7);
}

}  // namespace
