// Pixels and lines: the view limits of the clipped pixels, the line walk (worked examples and an
// exhaustive check of every short line), clipping at every border against the unclipped line,
// patterns, blending lines and the 8-bpp twins.
#include "graphics/line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "graphics/color.h"

namespace {

using PixelSet = std::set<std::pair<int, int>>;  // view coordinates

// Owns one zero-filled surface for the length of a test and frees it on destruction. Coordinates
// passed in and out are relative to the origin, so a 40 x 40 canvas with origin (10, 10) covers
// -10 to 29 on both axes.
struct Canvas {
    Surface s;
    Canvas(int w, int h, int bpp = 16, int orgX = 0, int orgY = 0) {
        // A non-fatal check, because gtest's ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(NewSurface(&s, w, h, static_cast<signed char>(bpp)), 1);
        std::memset(s.buffer, 0, static_cast<size_t>(s.sizeBytes));
        SetSurfaceOrigin(&s, orgX, orgY);
    }
    ~Canvas() { FreeSurface(&s); }
    void Limit(int minX, int minY, int maxX, int maxY) {
        // The initializer takes the maxima before the minima, the reverse of this method's
        // parameters. All four limits are inclusive.
        View v{s.orgX, s.orgY, maxX, maxY, minX, minY};
        SetSurfaceView(&s, &v);
    }
    // The drawing calls take no surface, so they go to the one selected last. Each test sets its
    // limits before selecting, and selects again after changing them.
    void Select() { SelectSurface(&s); }
    void Clear() { std::memset(s.buffer, 0, static_cast<size_t>(s.sizeBytes)); }
    uint16_t At(int x, int y) const {  // view coordinates
        const int ax = x + s.orgX, ay = y + s.orgY;
        // Rows are stored top first while y grows upwards, so ay = 0 is the last row of the
        // buffer. With a 20 x 20 surface and origin (5, 5), view point (10, -5) is ax 15, ay 0 and
        // index 19 * 20 + 15 = 395.
        return reinterpret_cast<const uint16_t*>(s.buffer)[(s.height - 1 - ay) * s.width + ax];
    }
    // Scans the whole surface rather than the view, so a write that escapes the limits shows up. A
    // pixel counts as painted when it is not zero, so tests must draw in a nonzero colour over a
    // cleared buffer.
    PixelSet Painted() const {
        PixelSet out;
        const int bytes = PixelBytes(s.bitsPerPixel);
        for (int ay = 0; ay < s.height; ++ay)
            for (int ax = 0; ax < s.width; ++ax) {
                const uint8_t* p = s.buffer + ((s.height - 1 - ay) * s.width + ax) * bytes;
                // At 16 bpp both bytes count, since a colour such as 0x0F00 has a zero low byte.
                if (p[0] != 0 || (bytes == 2 && p[1] != 0)) out.insert({ax - s.orgX, ay - s.orgY});
            }
        return out;
    }
};

// Each call draws on a fresh canvas, so results can be compared without any clearing between them.
PixelSet Drawn(int x1, int y1, int x2, int y2) {
    Canvas c(40, 40, 16, 10, 10);
    c.Select();
    DrawLine16(x1, y1, x2, y2, 0xFFFF);
    return c.Painted();
}

TEST(Pixels, ClippedWritesStayInsideTheView) {
    Canvas c(20, 20, 16, 5, 5);
    // The surface reaches from -5 to 14 on both axes, beyond these limits on every side, so the
    // rejected points below would still land in the buffer and be seen by Painted.
    c.Limit(-2, -3, 8, 9);
    c.Select();
    const struct {
        int x, y;
        bool written;
    } cases[] = {{8, 9, true}, {-2, -3, true}, {9, 0, false}, {-3, 0, false}, {0, 10, false}, {0, -4, false}, {8, 10, false}};
    for (const auto& k : cases) {
        c.Clear();
        SetPixelClipped16(k.x, k.y, 0x1234);
        EXPECT_EQ(c.Painted().size(), k.written ? 1u : 0u) << k.x << "," << k.y;
        if (k.written) {
            EXPECT_EQ(c.At(k.x, k.y), 0x1234);
        }
        c.Clear();
        // The blend level sits from bit 24 up; 31 replaces the background entirely, so the pixel
        // is nonzero whenever it is written.
        SetPixelTinted16(k.x, k.y, (31 << 24) | 0x4321);
        EXPECT_EQ(c.Painted().size(), k.written ? 1u : 0u) << "tinted " << k.x << "," << k.y;
    }
    // The unclipped forms write and read wherever the caller points, here outside the view.
    const Point p{10, -5};
    // x = 10 exceeds the view's maximum of 8 and y = -5 its minimum of -3, but the point is still
    // inside the surface, so the access stays in the buffer.
    SetPixel16(&p, 0xBEEF);
    EXPECT_EQ(ReadPixel16(&p), 0xBEEF);
    EXPECT_EQ(ReadPixel16(10, -5), 0xBEEF);
    EXPECT_EQ(c.At(10, -5), 0xBEEF);
}

TEST(Pixels, EightBitClippedReadAndWrite) {
    Canvas c(10, 10, 8);
    c.Limit(2, 2, 6, 6);
    c.Select();
    // Filling with 7 separates a stored value from the 0 that a clipped read returns outside the
    // view.
    std::memset(c.s.buffer, 7, 100);
    EXPECT_EQ(ReadPixelClipped8(6, 6), 7);
    EXPECT_EQ(ReadPixelClipped8(7, 6), 0);
    EXPECT_EQ(ReadPixelClipped8(2, 1), 0);
    SetPixelClipped8(1, 4, 9);
    SetPixelClipped8(2, 4, 9);
    const Point out{1, 4}, in{2, 4};
    // x = 1 is one column left of the view, so the clipped write of 9 must have left the fill
    // value here.
    EXPECT_EQ(ReadPixel8(&out), 7);
    EXPECT_EQ(ReadPixel8(&in), 9);
    SetPixel8(&out, 3);
    EXPECT_EQ(ReadPixel8(&out), 3);
}

TEST(Lines, WorkedExamples) {
    // The minor axis goes to the nearest pixel: y is 1/3 at x = 1 and becomes 0, then 2/3 at x = 2
    // and becomes 1. Swapping the end points must not change this.
    const PixelSet shallow{{0, 0}, {1, 0}, {2, 1}, {3, 1}};
    EXPECT_EQ(Drawn(0, 0, 3, 1), shallow);
    EXPECT_EQ(Drawn(3, 1, 0, 0), shallow);
    const PixelSet steep{{0, 0}, {0, 1}, {1, 2}, {1, 3}};
    EXPECT_EQ(Drawn(0, 0, 1, 3), steep);
    EXPECT_EQ(Drawn(1, 3, 0, 0), steep);
    EXPECT_EQ(Drawn(2, 2, 2, 2), (PixelSet{{2, 2}}));
    EXPECT_EQ(Drawn(-1, 4, 2, 4), (PixelSet{{-1, 4}, {0, 4}, {1, 4}, {2, 4}}));
    EXPECT_EQ(Drawn(5, 1, 5, -1), (PixelSet{{5, -1}, {5, 0}, {5, 1}}));
}

// Every line between two points of a 9 x 9 grid: one pixel per step of the longer axis, both
// end points, the same pixels either way round, connected, and within a pixel of the true line.
TEST(Lines, EveryShortLine) {
    for (int x1 = 0; x1 < 9; ++x1)
        for (int y1 = 0; y1 < 9; ++y1)
            for (int x2 = 0; x2 < 9; ++x2)
                for (int y2 = 0; y2 < 9; ++y2) {
                    const PixelSet line = Drawn(x1, y1, x2, y2);
                    const int adx = std::abs(x2 - x1), ady = std::abs(y2 - y1);
                    const std::string what = std::to_string(x1) + "," + std::to_string(y1) + " - " + std::to_string(x2) +
                                             "," + std::to_string(y2);
                    // The assertions are fatal so that a broken walk stops at its first bad line
                    // instead of reporting thousands.
                    ASSERT_EQ(line.size(), static_cast<size_t>(std::max(adx, ady) + 1)) << what;
                    ASSERT_TRUE(line.count({x1, y1}) && line.count({x2, y2})) << what;
                    ASSERT_EQ(Drawn(x2, y2, x1, y1), line) << what;
                    for (const auto& [x, y] : line) {
                        if (adx >= ady) {
                            // adx can be 0 in this branch only when both ends coincide; the guard
                            // avoids dividing zero by zero.
                            const double ideal = adx == 0 ? y1 : y1 + double(y2 - y1) * (x - x1) / (x2 - x1);
                            ASSERT_LT(std::abs(y - ideal), 1.0) << what;
                            ASSERT_TRUE(line.count({x + 1, y}) || line.count({x + 1, y - 1}) || line.count({x + 1, y + 1}) ||
                                        x == std::max(x1, x2))
                                << what;
                        } else {
                            // ady is greater than adx here, so y2 - y1 cannot be zero.
                            const double ideal = x1 + double(x2 - x1) * (y - y1) / (y2 - y1);
                            ASSERT_LT(std::abs(x - ideal), 1.0) << what;
                        }
                    }
                }
}

// The same line drawn unclipped on a large canvas and clipped to a small view: the clipped one
// stays in the view, keeps its inside end point, and every pixel lies within one of the
// unclipped line's pixels; along the longer axis it covers the visible stretch, give or take
// the one pixel that the truncated border point may cost.
TEST(Lines, ClippedAtEveryBorder) {
    const struct {
        int x1, y1, x2, y2;
        bool firstInside;
    } cases[] = {
        {3, -2, 90, 5, true},    {3, -2, -90, 7, true},   {3, -2, 4, 95, true},   {3, -2, -6, -95, true},
        {3, -2, 80, 85, true},   {3, -2, -85, 80, true},  {3, -2, -80, -90, true}, {3, -2, 90, -80, true},
        {3, -2, 60, 25, true},   {3, -2, 25, 60, true},   {3, -2, -61, -33, true}, {0, 0, 21, 1, true},
        {-50, -10, 60, 15, false}, {-30, -90, 10, 90, false}, {-90, 90, 90, -90, false}, {-25, 18, 18, -25, false},
    };
    for (const auto& k : cases) {
        // This canvas spans -100 to 99, which holds every end point in the table, so the reference
        // line is complete.
        Canvas ref(200, 200, 16, 100, 100);
        ref.Select();
        DrawLine16(k.x1, k.y1, k.x2, k.y2, 0xFFFF);
        const PixelSet whole = ref.Painted();

        Canvas clip(200, 200, 16, 100, 100);
        clip.Limit(-20, -20, 20, 20);
        clip.Select();
        DrawLine16(k.x1, k.y1, k.x2, k.y2, 0xFFFF);
        const PixelSet cut = clip.Painted();
        const std::string what = std::to_string(k.x1) + "," + std::to_string(k.y1) + " - " + std::to_string(k.x2) + "," +
                                 std::to_string(k.y2);

        const bool shallow = std::abs(k.x2 - k.x1) >= std::abs(k.y2 - k.y1);
        // Coordinates along the longer axis only. A line has one pixel per step there, so the set
        // sizes compare lengths even where the clipped line is shifted by a pixel on the shorter
        // axis.
        std::set<int> visibleMajor, cutMajor;
        for (const auto& [x, y] : whole)
            if (std::abs(x) <= 20 && std::abs(y) <= 20) visibleMajor.insert(shallow ? x : y);
        for (const auto& [x, y] : cut) {
            EXPECT_TRUE(std::abs(x) <= 20 && std::abs(y) <= 20) << what << " outside at " << x << "," << y;
            bool near = false;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) near = near || whole.count({x + dx, y + dy});
            EXPECT_TRUE(near) << what << " strays at " << x << "," << y;
            cutMajor.insert(shallow ? x : y);
        }
        if (k.firstInside) {
            EXPECT_TRUE(cut.count({k.x1, k.y1})) << what;
        }
        // Two pixels sharing a step would collapse into one entry of cutMajor and make it smaller
        // than cut.
        EXPECT_EQ(cutMajor.size(), cut.size()) << what << ": one pixel per step";
        // The sizes are cast to int first because an unsigned difference would wrap when the
        // clipped line is the shorter one.
        EXPECT_LE(std::abs(static_cast<int>(cut.size()) - static_cast<int>(visibleMajor.size())), 1) << what;
    }
}

TEST(Lines, MissesAndFarEndPoints) {
    Canvas c(200, 200, 16, 100, 100);
    c.Limit(-20, -20, 20, 20);
    c.Select();
    // Passing outside a corner, and lying wholly on one side.
    for (auto [x1, y1, x2, y2] : {std::tuple{15, 40, 40, 15}, {-40, 30, -21, 90}, {-30, -21, 30, -21}, {21, -5, 21, 5}}) {
        // The first line follows x + y = 55 while the view's corner (20, 20) sums to 40. Its
        // bounding box still overlaps the view, so comparing the ends with the limits is not
        // enough to reject it.
        DrawLine16(x1, y1, x2, y2, 0xFFFF);
        EXPECT_TRUE(c.Painted().empty()) << x1 << "," << y1 << " - " << x2 << "," << y2;
    }
    // Counts follow from the visible stretch of the longer axis: x from 3 to 20 gives 18, y from
    // -2 to -20 gives 19, and a full crossing gives 41. The last two rows have differences of
    // 4294967294, more than a 32-bit int holds.
    const struct {
        int x1, y1, x2, y2;
        size_t pixels;
    } far[] = {
        {3, -2, 100000, 37, 18},
        {3, -2, -7, -2000000, 19},
        {-1000000000, 5, 1000000000, 9, 41},
        {-2147483647, -2147483647, 2147483647, 2147483647, 41},
        {5, 2147483647, 5, -2147483647, 41},
    };
    for (const auto& k : far) {
        c.Clear();
        DrawLine16(k.x1, k.y1, k.x2, k.y2, 0xFFFF);
        const PixelSet cut = c.Painted();
        EXPECT_NEAR(static_cast<double>(cut.size()), static_cast<double>(k.pixels), 1.0) << k.x1 << "," << k.y1;
        for (const auto& [x, y] : cut) EXPECT_TRUE(std::abs(x) <= 20 && std::abs(y) <= 20);
    }
    // An empty view draws nothing at all.
    c.Limit(5, 5, 4, 4);
    c.Select();
    c.Clear();
    DrawLine16(-50, -50, 50, 50, 0xFFFF);
    // Each end satisfies one limit and fails the other: 4 is within the maximum but below the
    // minimum, 5 the opposite.
    DrawLine16(4, 4, 5, 5, 0xFFFF);
    EXPECT_TRUE(c.Painted().empty());
}

TEST(Lines, PatternsFollowTheWalk) {
    // Bit k of the pattern, taken modulo 32, decides the k-th pixel, counted from the left end or,
    // for steep lines, the lower end, whatever the argument order. 0x5 on the steep line (0,0),
    // (0,1), (1,2), (1,3) keeps the first and third. When the line is clipped, counting starts at
    // the first visible pixel, here x = -3 because the canvas origin is 3.
    const struct {
        const char* name;
        int x1, y1, x2, y2;
        uint32_t pattern;
        PixelSet want;
    } cases[] = {
        {"alternate from the left end", 9, 0, 0, 0, 0x55555555u, {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}}},
        {"alternate, other phase", 0, 0, 5, 0, 0xAAAAAAAAu, {{1, 0}, {3, 0}, {5, 0}}},
        {"none", 0, 0, 9, 3, 0, {}},
        {"vertical from the lower end", 2, 4, 2, 0, 0x55555555u, {{2, 0}, {2, 2}, {2, 4}}},
        {"steep from the lower end", 1, 3, 0, 0, 0x5u, {{0, 0}, {1, 2}}},
        {"clipped: first visible pixel", -8, 1, 12, 1, 1u, {{-3, 1}}},
        {"repeats every 32 pixels", 0, 0, 40, 0, 1u, {{0, 0}, {32, 0}}},
    };
    for (const auto& k : cases) {
        Canvas c(60, 10, 16, 3, 2);
        c.Select();
        DrawLinePattern16(k.x1, k.y1, k.x2, k.y2, 0x0F0F, k.pattern);
        EXPECT_EQ(c.Painted(), k.want) << k.name;
        c.Clear();
        DrawLinePatternTinted16(k.x1, k.y1, k.x2, k.y2, (31 << 24) | 0x0F0F, k.pattern);
        EXPECT_EQ(c.Painted(), k.want) << "tinted " << k.name;

        Canvas c8(60, 10, 8, 3, 2);
        c8.Select();
        DrawLinePattern8(k.x1, k.y1, k.x2, k.y2, 5, k.pattern);
        EXPECT_EQ(c8.Painted(), k.want) << "8 bpp " << k.name;
    }
}

TEST(Lines, BlendingLines) {
    Canvas c(16, 16);
    c.Select();
    // A white background makes any blend with a darker tint visible, where the usual black one
    // would hide a black tint.
    for (int i = 0; i < 256; ++i) reinterpret_cast<uint16_t*>(c.s.buffer)[i] = 0xFFFF;
    // Level 0 has to be skipped, not blended: by the formula in the polygon model test, a red of
    // 31 mixed with the tint's 2 gives (2 * 1 + 31 * 31) / 32 = 30, which is no longer white.
    DrawLineTinted16(0, 0, 15, 15, 0x00001234);  // level 0 draws nothing
    DrawLinePatternTinted16(0, 0, 15, 15, 0x00001234, ~0u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(reinterpret_cast<uint16_t*>(c.s.buffer)[i], 0xFFFF);
    // Each pixel of the line is blended exactly once.
    const Point a{0, 3}, b{15, 9};
    DrawLineTintedP16(&a, &b, (15 << 24) | 0x0000);
    int blended = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint16_t p = c.At(x, y);
            if (p != 0xFFFF) {
                // Black at level 15 halves white, 31 * 16 / 32 = 15 for red. A pixel visited twice
                // would fall to 7 and fail here.
                EXPECT_EQ(p, Blend(0xFFFF, 0, 15)) << x << "," << y;
                ++blended;
            }
        }
    // The longer axis runs from 0 to 15, hence 16 pixels.
    EXPECT_EQ(blended, 16);
    // Row 12 lies above the previous line, which ends at y = 9, so it is still white.
    DrawLineTinted16(0, 12, 15, 12, (31 << 24) | 0x1234);  // level 31 paints the tint
    for (int x = 0; x < 16; ++x) EXPECT_EQ(c.At(x, 12), 0x1234);
}

TEST(Lines, EightBitLinesShareTheGeometry) {
    for (auto [x1, y1, x2, y2] : {std::tuple{0, 0, 3, 1}, {7, 2, -4, 9}, {-9, -9, 9, 9}, {1, -20, 3, 20}, {-30, 5, 30, 5}}) {
        Canvas c16(30, 30, 16, 12, 12), c8(30, 30, 8, 12, 12);
        // Both canvases are alive at once, so each must be selected right before its own line is
        // drawn.
        c16.Select();
        DrawLine16(x1, y1, x2, y2, 1);
        c8.Select();
        const Point a{x1, y1}, b{x2, y2};
        // Colour 1 is nonzero at both depths, so Painted gives comparable sets. Several of these
        // lines leave the -12 to 17 canvas, which compares the clipping too.
        DrawLineP8(&a, &b, 1);
        EXPECT_EQ(c8.Painted(), c16.Painted()) << x1 << "," << y1 << " - " << x2 << "," << y2;
    }
}

}  // namespace
