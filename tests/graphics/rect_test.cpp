// Rectangles: bars drawn through the polygon fill cover exactly their pixels, once, for every
// corner order and clip; degenerate bars fall back to lines; outlines; the view fill; 8 bpp.
#include "tests/support/simd.h"
#include "graphics/rect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/color.h"
#include "graphics/cpu.h"

namespace {

// Owns one off-screen surface for as long as the object lives. The tests call Limit before
// SelectSurface, and select again whenever the view has changed.
struct Canvas {
    Surface s;
    Canvas(int w, int h, int bpp, uint16_t fill) {
        EXPECT_EQ(NewSurface(&s, w, h, static_cast<signed char>(bpp)), 1);
        // The fill runs through the buffer as w * h packed pixels with no padding between rows. At
        // 8 bpp just the low byte of the fill value is used.
        for (int i = 0; i < w * h; ++i) {
            if (bpp == 16)
                reinterpret_cast<uint16_t*>(s.buffer)[i] = fill;
            else
                s.buffer[i] = static_cast<uint8_t>(fill);
        }
    }
    ~Canvas() { FreeSurface(&s); }
    void Limit(int orgX, int orgY, int minX, int minY, int maxX, int maxY) {
        // View lists its maxima before its minima, the reverse of this method's parameters, so the
        // order here must not be tidied up.
        View v{orgX, orgY, maxX, maxY, minX, minY};
        SetSurfaceView(&s, &v);
    }
    uint16_t At(int x, int y) const {  // view coordinates
        // View y grows upward while buffer row 0 is the top row, hence the flip. On a 40 x 30
        // surface with origin (10, 8), view point (0, 0) is row 30 - 1 - 8 = 21, column 10, index
        // 850. Nothing is range-checked, so callers must stay on the surface.
        const int i = (s.height - 1 - (y + s.orgY)) * s.width + x + s.orgX;
        return s.bitsPerPixel == 16 ? reinterpret_cast<const uint16_t*>(s.buffer)[i] : s.buffer[i];
    }
    bool InView(int x, int y) const { return s.minX <= x && x <= s.maxX && s.minY <= y && y <= s.maxY; }
};


// Two opposite corners in either order; both belong to the bar.
struct Box {
    int x1, y1, x2, y2;
};

// A 40 x 30 surface with origin (10, 8) and view -6..20 x -5..15 (relative).
constexpr Box kCases[] = {
    {2, 3, 9, 7},       {9, 7, 2, 3},     {2, 7, 9, 3},     {9, 3, 2, 7},      // every corner order
    {-12, 1, 3, 4},     {15, 1, 30, 4},   {1, -9, 4, 2},    {1, 12, 4, 40},    // cut on each side
    {-50, -50, 50, 50}, {0, 0, 1, 1},     {-7, -6, -6, -5}, {20, 15, 21, 16},  // all, smallest, corners
    {-30, 2, -8, 9},                                                          // outside
};

TEST(Rects, BarsCoverTheirPixelsOnce) {
    const int blend = 15 << 24;  // black at level 15: a second pass would darken further
    // The expected colour comes from Blend itself, so this test judges which pixels are touched
    // and how often, not the blending arithmetic.
    const uint16_t once = Blend(0xFFFF, 0, 15);
    for (SimdLevel level : vorn_test::LevelsToTest(true, true)) {
        vorn_test::SimdLevelGuard guard;
        ForceSimdLevel(level);
        for (const Box& b : kCases) {
            // Fresh canvases for each box keep a stray pixel from being hidden by an earlier bar.
            Canvas tinted(40, 30, 16, 0xFFFF), solid(40, 30, 16, 0xFFFF);
            tinted.Limit(10, 8, -6, -5, 20, 15);
            solid.Limit(10, 8, -6, -5, 20, 15);
            SelectSurface(&tinted.s);
            FillRectTinted16(b.x1, b.y1, b.x2, b.y2, blend);
            SelectSurface(&solid.s);
            const Point a{b.x1, b.y1}, c{b.x2, b.y2};
            FillRectP16(&a, &c, 0x1234);
            // The loops span the whole surface in view coordinates, not just the view, so a write
            // beyond the clip is caught as well.
            for (int y = -8; y < 22; ++y)
                for (int x = -10; x < 30; ++x) {
                    // Sorting the corners first makes the rule independent of their order. Box
                    // {-12, 1, 3, 4} keeps x -6..3 and y 1..4, which is 40 pixels; {-30, 2, -8, 9}
                    // ends left of the view and keeps none.
                    const bool covered = std::min(b.x1, b.x2) <= x && x <= std::max(b.x1, b.x2) &&
                                         std::min(b.y1, b.y2) <= y && y <= std::max(b.y1, b.y2) && tinted.InView(x, y);
                    ASSERT_EQ(tinted.At(x, y), covered ? once : 0xFFFF)
                        << b.x1 << "," << b.y1 << " - " << b.x2 << "," << b.y2 << " at " << x << "," << y;
                    ASSERT_EQ(solid.At(x, y), covered ? 0x1234 : 0xFFFF)
                        << b.x1 << "," << b.y1 << " - " << b.x2 << "," << b.y2 << " at " << x << "," << y;
                }
        }
    }
}

// Checks both ends of the tint range, then the bars that are too thin for a polygon. The level
// sits from bit 24 up and the colour in the low 16 bits.
TEST(Rects, LevelsAndDegenerateBars) {
    Canvas c(16, 16, 16, 0x8410);
    SelectSurface(&c.s);
    FillRectTinted16(1, 1, 10, 10, 0x0000FFFF);  // level 0: nothing
    // One pixel wide, so level 0 is tried on the line path too.
    FillRectTinted16(3, 3, 3, 9, 0x0000FFFF);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(c.At(x, y), 0x8410);
    FillRectTinted16(1, 1, 4, 4, (31 << 24) | 0xABCD);  // level 31: the tint exactly
    EXPECT_EQ(c.At(1, 1), 0xABCD);
    EXPECT_EQ(c.At(4, 4), 0xABCD);
    // The first column past the bar: x2 is the last one painted.
    EXPECT_EQ(c.At(5, 4), 0x8410);

    // A bar one pixel wide or high is drawn as a line.
    Canvas d(16, 16, 16, 0);
    SelectSurface(&d.s);
    FillRect16(5, 5, 5, 9, 0xFFFF);
    // Counting every painted pixel, together with the check of the five expected ones, shows that
    // nothing else was drawn.
    int n = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) n += d.At(x, y) != 0;
    EXPECT_EQ(n, 5);
    for (int y = 5; y <= 9; ++y) EXPECT_EQ(d.At(5, y), 0xFFFF);
    FillRectTinted16(0, 12, 15, 12, (31 << 24) | 0x0001);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(d.At(x, 12), 0x0001);
}

TEST(Rects, FillViewFillsTheViewOnly) {
    Canvas c(20, 20, 16, 0);
    // The view is 9 x 8 pixels, x -2..6 and y -3..4. With origin (5, 5) the loops below, from -5
    // to 14, reach every pixel of the surface.
    c.Limit(5, 5, -2, -3, 6, 4);
    SelectSurface(&c.s);
    FillView16(0x7777);
    for (int y = -5; y < 15; ++y)
        for (int x = -5; x < 15; ++x) ASSERT_EQ(c.At(x, y), c.InView(x, y) ? 0x7777 : 0) << x << "," << y;

    Canvas column(20, 20, 16, 0);
    column.Limit(0, 0, 4, 2, 4, 9);  // one column wide: drawn as a line
    SelectSurface(&column.s);
    FillView16(0x1111);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(column.At(x, y), (x == 4 && y >= 2 && y <= 9) ? 0x1111 : 0);

    Canvas empty(20, 20, 16, 0);
    // An inverted range on either axis means an empty view. Both axes are tried on the same
    // buffer, so the single check at the end serves both fills.
    empty.Limit(0, 0, 8, 3, 7, 9);  // maxX < minX
    SelectSurface(&empty.s);
    FillView16(0xFFFF);
    empty.Limit(0, 0, 3, 8, 9, 7);  // maxY < minY
    SelectSurface(&empty.s);
    FillView16(0xFFFF);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(reinterpret_cast<uint16_t*>(empty.s.buffer)[i], 0);
}

// Lists the non-zero pixels inside the view, sorted by y and then x, the order in which expected
// lists must be written. The background has to be 0 and the drawing colour non-zero, at either
// depth.
std::vector<std::pair<int, int>> Painted(const Canvas& c) {
    std::vector<std::pair<int, int>> out;
    for (int y = c.s.minY; y <= c.s.maxY; ++y)
        for (int x = c.s.minX; x <= c.s.maxX; ++x)
            if (c.At(x, y) != 0) out.push_back({x, y});
    return out;
}

// The cases cover both corner orders, a box of two rows with no side pixels between them, and
// boxes that collapse to a single row or column.
TEST(Rects, Outlines) {
    const struct {
        Box b;
        std::vector<std::pair<int, int>> want;  // sorted by y, then x
    } cases[] = {
        {{1, 1, 4, 3}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
        {{4, 3, 1, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
        {{0, 0, 9, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}},
        {{0, 0, 2, 1}, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {{3, 0, 3, 2}, {{3, 0}, {3, 1}, {3, 2}}},
    };
    for (const auto& k : cases) {
        Canvas c(12, 6, 16, 0), c8(12, 6, 8, 0);
        SelectSurface(&c.s);
        DrawRect16(k.b.x1, k.b.y1, k.b.x2, k.b.y2, 0xFFFF);
        EXPECT_EQ(Painted(c), k.want) << k.b.x1 << "," << k.b.y1 << " - " << k.b.x2 << "," << k.b.y2;
        SelectSurface(&c8.s);
        DrawRect8(k.b.x1, k.b.y1, k.b.x2, k.b.y2, 3);
        EXPECT_EQ(Painted(c8), k.want) << "8 bpp";
    }
    // Each of the four lines starts the pattern afresh; the sides start one row in.
    Canvas c(12, 8, 16, 0), c8(12, 8, 8, 0);
    SelectSurface(&c.s);
    // Pattern 1 lights only the first pixel of each line here, since the longest line is 10
    // pixels. The marks therefore show where each line begins: the bottom and top rows at x = 0,
    // the sides at y = 1.
    DrawRectPattern16(0, 0, 9, 5, 0xFFFF, 1);
    const std::vector<std::pair<int, int>> firsts{{0, 0}, {0, 1}, {9, 1}, {0, 5}};
    EXPECT_EQ(Painted(c), firsts);
    SelectSurface(&c8.s);
    DrawRectPattern8(0, 0, 9, 5, 1, 1);
    EXPECT_EQ(Painted(c8), firsts);
}

// Uses the 16 bpp bars as the model for the 8 bpp ones. Just the positions are compared, and only
// within the view, because Painted drops the colour.
TEST(Rects, EightBitBarsMatchTheSixteenBitOnes) {
    for (const Box& b : kCases) {
        Canvas c16(40, 30, 16, 0), c8(40, 30, 8, 0);
        c16.Limit(10, 8, -6, -5, 20, 15);
        c8.Limit(10, 8, -6, -5, 20, 15);
        SelectSurface(&c16.s);
        FillRect16(b.x1, b.y1, b.x2, b.y2, 9);
        SelectSurface(&c8.s);
        const Point a{b.x1, b.y1}, c{b.x2, b.y2};
        FillRectP8(&a, &c, 9);
        EXPECT_EQ(Painted(c8), Painted(c16)) << b.x1 << "," << b.y1 << " - " << b.x2 << "," << b.y2;
    }
    Canvas v(10, 10, 8, 0);
    v.Limit(0, 0, 2, 3, 5, 7);
    SelectSurface(&v.s);
    FillView8(4);
    // Columns 2..5 and rows 3..7, both ends included.
    EXPECT_EQ(Painted(v).size(), 4u * 5u);
    // A single-pixel bar, with a colour different from the view fill so that it can be told apart.
    FillRect8(3, 3, 3, 3, 6);
    EXPECT_EQ(v.At(3, 3), 6);
}

}  // namespace
