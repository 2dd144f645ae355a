// Polygon fill: orientation and the two-sided rule, degenerate and invalid input, clipping,
// every 16-bpp mode, the fit-to-window quad against a reference built here from the 20.12 rule,
// the 8-bpp modes, and the fast kernels bit-exact against the reference ones.
#include "tests/support/simd.h"
#include "graphics/polygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/color.h"
#include "graphics/cpu.h"
#include "graphics/palette.h"
#include "graphics/polygon_kernels.h"

namespace {

struct Owned {
    Surface s;
    Owned(int w, int h, int bpp = 16, uint16_t fill = 0) {
        EXPECT_EQ(NewSurface(&s, w, h, static_cast<signed char>(bpp)), 1);
        if (bpp == 16)
            for (int i = 0; i < w * h; ++i) reinterpret_cast<uint16_t*>(s.buffer)[i] = fill;
        else
            std::memset(s.buffer, fill, static_cast<size_t>(w) * h);
    }
    ~Owned() { FreeSurface(&s); }
    uint16_t At(int x, int y) const {  // absolute coordinates, y up
        return reinterpret_cast<const uint16_t*>(s.buffer)[(s.height - 1 - y) * s.width + x];
    }
    uint8_t At8(int x, int y) const { return s.buffer[(s.height - 1 - y) * s.width + x]; }
    uint16_t* Pixels() { return reinterpret_cast<uint16_t*>(s.buffer); }
    std::vector<uint16_t> Copy() const {
        const auto* p = reinterpret_cast<const uint16_t*>(s.buffer);
        return std::vector<uint16_t>(p, p + s.width * s.height);
    }
};

struct Poly {
    std::vector<PolygonVertex> v;
    PolygonList list{};
    explicit Poly(std::vector<PolygonVertex> vertices) : v(std::move(vertices)) { Relink(); }
    void Relink() {
        list.count = static_cast<int32_t>(v.size());
        for (size_t i = 0; i < v.size() && i < kMaxPolygonVertices; ++i) list.vertex[i] = &v[i];
    }
};

PolygonVertex V(int x, int y, int u = 0, int v = 0, int colour = 0) { return PolygonVertex{x, y, 0, u, v, colour}; }

// Counter-clockwise square with Y up.
Poly Square(int x0, int y0, int x1, int y1) { return Poly({V(x0, y0), V(x1, y0), V(x1, y1), V(x0, y1)}); }

int CountNot(const Owned& o, uint16_t background) {
    int n = 0;
    for (int y = 0; y < o.s.height; ++y)
        for (int x = 0; x < o.s.width; ++x) n += o.At(x, y) != background;
    return n;
}


// Only the levels this CPU runs: forcing a higher one silently falls back to a lower level.
const std::vector<SimdLevel> kLevels = vorn_test::LevelsToTest(true, true);

TEST(Polygon, SquareIncludesItsEdges) {
    Owned o(8, 8);
    SelectSurface(&o.s);
    Poly p = Square(0, 0, 3, 3);
    FillPolygon16(&p.list, nullptr, 0, 0x1234);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(o.At(x, y), (x <= 3 && y <= 3) ? 0x1234 : 0) << x << "," << y;
}

TEST(Polygon, ClockwiseNeedsTwoSidedAndIsReversedInPlace) {
    Owned o(8, 8);
    SelectSurface(&o.s);
    Poly p({V(1, 1), V(1, 4), V(4, 4), V(4, 1)});  // clockwise
    EXPECT_EQ(PolygonFacesViewer(&p.list), 0);
    EXPECT_LT(PolygonWinding(&p.list), 0);
    FillPolygon16(&p.list, nullptr, 0, 0xFFFF);
    EXPECT_EQ(CountNot(o, 0), 0);
    EXPECT_EQ(p.list.vertex[0], &p.v[0]);

    FillPolygon16(&p.list, nullptr, TwoSided, 0xFFFF);
    EXPECT_EQ(CountNot(o, 0), 16);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.list.vertex[i], &p.v[3 - i]) << i;
    EXPECT_EQ(PolygonFacesViewer(&p.list), 1);
    EXPECT_EQ(PolygonWinding(&p.list), 9);  // (3, 0) x (0, 3)
}

TEST(Polygon, DegenerateAndCollinearStarts) {
    const struct {
        const char* name;
        std::vector<PolygonVertex> v;
        int mode;
        int painted;
    } cases[] = {
        {"collinear triangle", {V(0, 0), V(2, 2), V(4, 4)}, TwoSided, 0},
        {"all on one line", {V(0, 0), V(1, 0), V(3, 0), V(5, 0)}, TwoSided, 0},
        {"all one point", {V(2, 2), V(2, 2), V(2, 2), V(2, 2)}, TwoSided, 0},
        // First three collinear; the fourth decides on the line through P0 and P1.
        // The rising edge (0, 0)-(4, 3) steps 5461 / 4096 per row and reaches x = 3 on the top row.
        {"collinear start, front", {V(0, 0), V(2, 0), V(4, 0), V(4, 3)}, 0, 5 + 4 + 3 + 2},
        {"collinear start, back", {V(0, 0), V(2, 0), V(4, 0), V(4, -3)}, 0, 0},
        {"repeated first vertex, front", {V(0, 0), V(0, 0), V(3, 0), V(3, 3)}, 0, 4 + 3 + 2 + 1},
    };
    for (const auto& c : cases) {
        Owned o(16, 16);
        View view{4, 4, 11, 11, -4, -4};
        SetSurfaceView(&o.s, &view);
        SelectSurface(&o.s);
        Poly p(c.v);
        FillPolygon16(&p.list, nullptr, c.mode, 0x00FF);
        EXPECT_EQ(CountNot(o, 0), c.painted) << c.name;
    }
}

TEST(Polygon, InvalidInputDrawsNothing) {
    Owned o(8, 8);
    SelectSurface(&o.s);
    FillPolygon16(nullptr, nullptr, 0, 0xFFFF);
    FillPolygon8(nullptr, nullptr, 0, 1);
    EXPECT_EQ(PolygonWinding(nullptr), 0);

    Poly p = Square(0, 0, 3, 3);
    for (int count : {-1, 0, 2, kMaxPolygonVertices + 1}) {
        p.list.count = count;
        FillPolygon16(&p.list, nullptr, 0, 0xFFFF);
        EXPECT_EQ(CountNot(o, 0), 0) << "count " << count;
    }
    p.Relink();
    p.list.vertex[2] = nullptr;
    FillPolygon16(&p.list, nullptr, 0, 0xFFFF);
    EXPECT_EQ(CountNot(o, 0), 0) << "null vertex";

    p.Relink();
    for (int mode : {3, 4, 7, 11, 16, 31, 1000, 0x7FFFFFFF}) {
        FillPolygon16(&p.list, nullptr, mode, 0xFFFF);
        EXPECT_EQ(CountNot(o, 0), 0) << "mode " << mode;
    }
    // Texture modes without a texture, or with vertices mapping outside it.
    Owned tex(4, 4, 16, 0x0F0F);
    for (int mode : {1, 2, 14, 15}) {
        FillPolygon16(&p.list, nullptr, mode, 0);
        Poly q({V(0, 0, 0, 0), V(3, 0, 4, 0), V(3, 3, 4, 3), V(0, 3, 0, 3)});  // u = 4 is past the last column
        FillPolygon16(&q.list, &tex.s, mode, 0);
        Poly r({V(0, 0, 0, -1), V(3, 0, 3, -1), V(3, 3, 3, 3), V(0, 3, 0, 3)});
        FillPolygon16(&r.list, &tex.s, mode, 0);
        EXPECT_EQ(CountNot(o, 0), 0) << "mode " << mode;
    }
}

TEST(Polygon, LargestListIsDrawn) {
    // 32 vertices on the parabola y = (x - 16)^2: strictly convex, counter-clockwise.
    std::vector<PolygonVertex> curve;
    for (int i = 0; i < kMaxPolygonVertices; ++i) curve.push_back(V(i, (i - 16) * (i - 16)));
    Owned o(32, 260);
    SelectSurface(&o.s);
    Poly p(curve);
    FillPolygon16(&p.list, nullptr, 0, 0xFFFF);
    EXPECT_EQ(o.At(16, 0), 0xFFFF);
    EXPECT_EQ(o.At(16, 200), 0xFFFF);
    EXPECT_EQ(o.At(1, 200), 0);
    EXPECT_EQ(o.At(0, 0), 0);
}

// Corners on the outline of the rectangle (x0, y0)-(x1, y1), counter-clockwise from (x0, y0),
// spread along its four sides: the same shape as its four corners, with any number of vertices.
std::vector<PolygonVertex> RectangleOutline(int x0, int y0, int x1, int y1, int perSide) {
    std::vector<PolygonVertex> v;
    const int w = x1 - x0, h = y1 - y0;
    for (int i = 0; i < perSide; ++i) v.push_back(V(x0 + w * i / perSide, y0, w * i / perSide, 0));
    for (int i = 0; i < perSide; ++i) v.push_back(V(x1, y0 + h * i / perSide, w, h * i / perSide));
    for (int i = 0; i < perSide; ++i) v.push_back(V(x1 - w * i / perSide, y1, w - w * i / perSide, h));
    for (int i = 0; i < perSide; ++i) v.push_back(V(x0, y1 - h * i / perSide, 0, h - h * i / perSide));
    return v;
}

TEST(Polygon, ListsLongerThanTheInlineArrayDrawThroughTheirOwnArray) {
    Owned tex(64, 64, 16);
    for (int i = 0; i < 64 * 64; ++i) tex.Pixels()[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    for (int perSide : {9, 50, 400}) {
        for (int mode : {0, 1}) {
            Owned want(80, 80), got(80, 80);
            SelectSurface(&want.s);
            Poly corners({V(3, 5, 0, 0), V(60, 5, 57, 0), V(60, 62, 57, 57), V(3, 62, 0, 57)});
            FillPolygon16(&corners.list, &tex.s, mode, 0x7BEF);

            std::vector<PolygonVertex> outline = RectangleOutline(3, 5, 60, 62, perSide);
            std::vector<PolygonVertex*> pointers;
            for (auto& vertex : outline) pointers.push_back(&vertex);
            PolygonList list{};
            list.count = static_cast<int32_t>(pointers.size());
            list.allVertices = pointers.data();
            SelectSurface(&got.s);
            FillPolygon16(&list, &tex.s, mode, 0x7BEF);
            EXPECT_EQ(got.Copy(), want.Copy()) << 4 * perSide << " vertices, mode " << mode;
        }
    }
    // A clockwise long list is drawn two-sided by reversing the caller's array in place.
    std::vector<PolygonVertex> outline = RectangleOutline(0, 0, 20, 20, 10);
    std::reverse(outline.begin(), outline.end());
    std::vector<PolygonVertex*> pointers;
    for (auto& vertex : outline) pointers.push_back(&vertex);
    PolygonList list{};
    list.count = static_cast<int32_t>(pointers.size());
    list.allVertices = pointers.data();
    Owned o(32, 32);
    SelectSurface(&o.s);
    FillPolygon16(&list, nullptr, 0, 0xFFFF);
    EXPECT_EQ(CountNot(o, 0), 0);
    FillPolygon16(&list, nullptr, TwoSided, 0xFFFF);
    EXPECT_EQ(CountNot(o, 0), 21 * 21);
    EXPECT_EQ(pointers.front(), &outline.back());
    Owned again(32, 32);
    SelectSurface(&again.s);
    FillPolygon16(&list, nullptr, 0, 0xFFFF);
    EXPECT_EQ(CountNot(again, 0), 21 * 21) << "the reversed array now faces the viewer";
}

// Draws the polygon once wholly inside a big surface (fast path) and once into a small view
// that cuts it (clipped path); the visible part must match pixel for pixel.
void ExpectClippedMatchesFast(Poly& p, int mode, Surface* texture, int colour, const View& cut, const char* what) {
    Owned big(64, 64, 16, 0x4208);
    View centre{20, 20, 43, 43, -20, -20};
    SetSurfaceView(&big.s, &centre);
    SelectSurface(&big.s);
    FillPolygon16(&p.list, texture, mode, colour);

    Owned small(64, 64, 16, 0x4208);
    View view = cut;
    SetSurfaceView(&small.s, &view);
    SelectSurface(&small.s);
    FillPolygon16(&p.list, texture, mode, colour);
    const int minX = small.s.absMinX, maxX = small.s.absMaxX, minY = small.s.absMinY, maxY = small.s.absMaxY;
    int visible = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool in = minX <= x && x <= maxX && minY <= y && y <= maxY;
            const uint16_t want = in ? big.At(x, y) : 0x4208;
            visible += in && want != 0x4208;
            ASSERT_EQ(small.At(x, y), want) << what << " mode " << mode << " at " << x << "," << y;
        }
    EXPECT_GT(visible, 0) << what;
}

TEST(Polygon, ClippedPathPaintsExactlyTheVisiblePart) {
    Owned tex(32, 32);
    for (int i = 0; i < 32 * 32; ++i) tex.Pixels()[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    tex.s.maskColor = tex.Pixels()[5];
    const View cuts[] = {
        {20, 20, 10, 30, -5, -5},   // cuts the right and top
        {20, 20, 30, 8, 3, -10},    // cuts the left and top
        {20, 20, 12, 12, 4, 4},     // inside the polygon on every side
        {20, 20, 40, 40, 17, -30},  // a sliver at the right
    };
    const int modes[] = {0, 1, 2, 12, 13, 14, 15};
    for (SimdLevel level : kLevels) {
        vorn_test::SimdLevelGuard guard;
        ForceSimdLevel(level);
        for (const View& cut : cuts)
            for (int mode : modes) {
                Poly p({V(-3, -6, 0, 0, 0xF800), V(19, -2, 31, 2, 0x07E0), V(17, 21, 29, 31, 0x001F),
                        V(-1, 15, 1, 25, 0xFFFF)});
                ExpectClippedMatchesFast(p, mode, &tex.s, 0x0A000000 | 0x1234, cut, "quad");
                Poly t({V(0, 0, 3, 3, 0x1111), V(18, 5, 30, 8, 0xABCD), V(4, 19, 8, 30, 0x7777)});
                ExpectClippedMatchesFast(t, mode, &tex.s, 0x1F000000 | 0xFFFF, cut, "triangle");
            }
    }
}

TEST(Polygon, MissingAndHugePolygons) {
    Owned o(16, 16);
    SelectSurface(&o.s);
    const struct {
        const char* name;
        Poly p;
    } cases[] = {
        {"left", Square(-10, 2, -1, 8)},     {"right", Square(16, 2, 30, 8)},
        {"below", Square(2, -9, 8, -1)},     {"above", Square(2, 16, 8, 20)},
        {"huge, cut", Square(-600000, 2, 600000, 3)},
    };
    for (const auto& c : cases) {
        Poly p = c.p;
        p.Relink();
        FillPolygon16(&p.list, nullptr, 0, 0xFFFF);
        EXPECT_EQ(CountNot(o, 0), 0) << c.name;
    }
    // Just under the limit it is drawn, clipped.
    Poly wide = Square(-262143, 2, 262143, 3);
    FillPolygon16(&wide.list, nullptr, 0, 0xFFFF);
    EXPECT_EQ(CountNot(o, 0), 32);
}

TEST(Polygon, WideSurfaceTakesTheFastPathBeyondTheClippedLimit) {
    Owned o(600000, 2);
    SelectSurface(&o.s);
    Poly p({V(0, 0), V(599999, 0), V(599999, 1), V(0, 1)});
    FillPolygon16(&p.list, nullptr, 0, 0x5555);
    EXPECT_EQ(o.At(0, 0), 0x5555);
    EXPECT_EQ(o.At(599999, 1), 0x5555);
    EXPECT_EQ(o.At(300000, 0), 0x5555);
    EXPECT_EQ(CountNot(o, 0), 1200000);
}

TEST(Polygon, RowsBeyondTheEdgeTablesAreNotDrawn) {
    // A record made current without SelectSurface's height check must still not overrun the
    // per-row tables.
    Owned o(4, 3000);
    CurrentSurface = o.s;
    Poly p = Square(0, 0, 3, 2999);
    FillPolygon16(&p.list, nullptr, 0, 0xFFFF);
    EXPECT_EQ(o.At(0, 2047), 0xFFFF);
    EXPECT_EQ(o.At(3, 0), 0xFFFF);
    EXPECT_EQ(o.At(0, 2048), 0);
    EXPECT_EQ(o.At(3, 2999), 0);
}

TEST(Polygon, BlendModeOverEveryColour) {
    for (SimdLevel level : kLevels) {
        vorn_test::SimdLevelGuard guard;
        ForceSimdLevel(level);
        Owned o(256, 256);
        for (int i = 0; i < 65536; ++i) o.Pixels()[i] = static_cast<uint16_t>(i);
        SelectSurface(&o.s);
        Poly p = Square(0, 0, 255, 255);
        FillPolygon16(&p.list, nullptr, 13, 0x0000FFFF);  // level 0: untouched
        for (int i = 0; i < 65536; ++i) ASSERT_EQ(o.Pixels()[i], i);
        FillPolygon16(&p.list, nullptr, 13, 5 << 24);  // black tint at level 5 keeps 26/32
        for (int i = 0; i < 65536; ++i) {
            const int b = (i & 31) * 26 / 32, g = ((i >> 5) & 63) * 26 / 32, r = (i >> 11) * 26 / 32;
            ASSERT_EQ(o.Pixels()[i], (r << 11) | (g << 5) | b) << "colour " << i << " level " << static_cast<int>(level);
        }
    }
}

TEST(Polygon, TextureModes) {
    Owned tex(4, 4);
    for (int i = 0; i < 16; ++i) tex.Pixels()[i] = static_cast<uint16_t>(0x1000 + i);
    tex.s.maskColor = tex.At(1, 1);
    const uint16_t t = 0x07E0;
    const int blend = (3 << 24) | t;
    for (SimdLevel level : kLevels) {
        vorn_test::SimdLevelGuard guard;
        ForceSimdLevel(level);
        const struct {
            int mode;
            uint16_t atMask;  // what the masked texel's pixel becomes
        } cases[] = {{1, tex.At(1, 1)}, {2, 0xAAAA}, {14, Blend(tex.At(1, 1), t, 3)}, {15, 0xAAAA}};
        for (const auto& c : cases) {
            Owned o(4, 4, 16, 0xAAAA);
            SelectSurface(&o.s);
            Poly p({V(0, 0, 0, 0), V(3, 0, 3, 0), V(3, 3, 3, 3), V(0, 3, 0, 3)});
            FillPolygon16(&p.list, &tex.s, c.mode, blend);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const uint16_t texel = tex.At(x, y);
                    uint16_t want = c.mode >= 14 ? Blend(texel, t, 3) : texel;
                    if (x == 1 && y == 1) want = c.atMask;
                    EXPECT_EQ(o.At(x, y), want) << "mode " << c.mode << " at " << x << "," << y;
                }
        }
    }
    // Level 0 still tints by one step in the tinted texture modes.
    Owned o(4, 4);
    SelectSurface(&o.s);
    Poly p({V(0, 0, 0, 0), V(3, 0, 3, 0), V(3, 3, 3, 3), V(0, 3, 0, 3)});
    FillPolygon16(&p.list, &tex.s, 14, 0xFFFF);
    EXPECT_EQ(o.At(2, 2), Blend(tex.At(2, 2), 0xFFFF, 0));
    EXPECT_NE(o.At(2, 2), tex.At(2, 2));
}

TEST(Polygon, TextureOriginAndMirroredCoordinates) {
    // u, v are relative to the texture's origin; a quad may run them backwards.
    Owned tex(8, 8);
    for (int i = 0; i < 64; ++i) tex.Pixels()[i] = static_cast<uint16_t>(i);
    SetSurfaceOrigin(&tex.s, 4, 4);
    Owned o(8, 8);
    SelectSurface(&o.s);
    Poly p({V(0, 0, 3, 3), V(7, 0, -4, 3), V(7, 7, -4, -4), V(0, 7, 3, -4)});
    FillPolygon16(&p.list, &tex.s, 1, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(o.At(x, y), tex.At(7 - x, 7 - y)) << x << "," << y;
}

TEST(Polygon, GradientComponentsAreInterpolatedSeparately) {
    // Over 32 columns blue rises 0..31 and red falls 31..0 one step per column; green rises
    // 0..63 over the four rows in steps of 21.
    Owned o(32, 4);
    SelectSurface(&o.s);
    Poly p({V(0, 0, 0, 0, 0xF800), V(31, 0, 0, 0, 0x001F), V(31, 3, 0, 0, 0x07FF), V(0, 3, 0, 0, 0xFFE0)});
    FillPolygon16(&p.list, nullptr, 12, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32; ++x) {
            const int g = 21 * y;
            EXPECT_EQ(o.At(x, y), ((31 - x) << 11) | (g << 5) | x) << x << "," << y;
        }
}

// The player's fit quad, checked against texel coordinates worked out here with 20.12 steps:
// row y takes v = trunc((y - minY) * step / 4096), step = ((h - 1) << 12) / (maxY - minY).
void ExpectFitQuad(int w, int h, int screenW, int screenH, const View* window) {
    Owned tex(w, h);
    for (int i = 0; i < w * h; ++i) tex.Pixels()[i] = static_cast<uint16_t>(i * 40503u + (i >> 16));
    Owned screen(screenW, screenH, 16, 0x1111);
    if (window != nullptr) SetSurfaceView(&screen.s, window);
    SelectSurface(&screen.s);
    const int minX = screen.s.minX, maxX = screen.s.maxX, minY = screen.s.minY, maxY = screen.s.maxY;
    Poly quad({V(minX, minY, 0, 0), V(maxX, minY, w - 1, 0), V(maxX, maxY, w - 1, h - 1), V(minX, maxY, 0, h - 1)});
    FillPolygon16(&quad.list, &tex.s, 1, 0);
    const int64_t stepV = (int64_t{h - 1} << 12) / (maxY - minY);
    const int64_t stepU = (int64_t{w - 1} << 12) / (maxX - minX);
    for (int y = 0; y < screenH; ++y)
        for (int x = 0; x < screenW; ++x) {
            const int rx = x - screen.s.orgX, ry = y - screen.s.orgY;
            uint16_t want = 0x1111;
            if (rx >= minX && rx <= maxX && ry >= minY && ry <= maxY) {
                const int u = static_cast<int>((rx - minX) * stepU >> 12);
                const int v = static_cast<int>((ry - minY) * stepV >> 12);
                want = tex.At(u, v);
            }
            ASSERT_EQ(screen.At(x, y), want) << w << "x" << h << " into " << screenW << "x" << screenH << " at " << x << ","
                                             << y << " level " << static_cast<int>(CpuSimdLevel());
        }
}

TEST(Polygon, FitQuadMatchesTheSteppedReference) {
    for (SimdLevel level : kLevels) {
        vorn_test::SimdLevelGuard guard;
        ForceSimdLevel(level);
        ExpectFitQuad(320, 240, 640, 480, nullptr);
        ExpectFitQuad(352, 288, 640, 480, nullptr);
        ExpectFitQuad(1920, 1088, 640, 480, nullptr);
        ExpectFitQuad(640, 480, 640, 480, nullptr);
        ExpectFitQuad(37, 23, 101, 59, nullptr);
        const View window{13, 7, 400, 300, 0, 0};  // a window's video box inside the screen
        ExpectFitQuad(176, 144, 640, 480, &window);
    }
}

TEST(Polygon, FitQuadAtWholeShrinkRatios) {
    // Exactly two or three texels per pixel, and nearly so (the step's fraction carries now and
    // then), into whole screens and into boxes at odd x, whose rows start unaligned.
    const View threeToOne{7, 3, 300, 150, 0, 0};
    const View twoToOne{5, 2, 200, 100, 0, 0};
    const View nearlyThree{1, 1, 426, 239, 0, 0};
    for (SimdLevel level : kLevels) {
        vorn_test::SimdLevelGuard guard;
        ForceSimdLevel(level);
        ExpectFitQuad(301, 151, 101, 51, nullptr);
        ExpectFitQuad(201, 101, 101, 51, nullptr);
        ExpectFitQuad(1920, 1080, 960, 540, nullptr);
        ExpectFitQuad(1280, 720, 427, 240, nullptr);
        ExpectFitQuad(901, 451, 320, 160, &threeToOne);
        ExpectFitQuad(401, 201, 210, 110, &twoToOne);
        ExpectFitQuad(1280, 720, 430, 242, &nearlyThree);
    }
}

// Quads taking every second or third texel of a part of the texture, from buffers at every
// 2-byte offset; the texture's buffer ends at its last texel, so a read past it shows up under
// the address sanitizer.
TEST(Polygon, WholeStrideRowsMatchTheReference) {
    struct Case {
        int tw, th, u0, stride, width;  // the quad takes texels u0, u0 + stride, ... on each row
    };
    const Case cases[] = {{97, 9, 0, 3, 33}, {97, 9, 1, 3, 32}, {200, 7, 3, 3, 65}, {64, 5, 0, 2, 32},
                          {64, 5, 1, 2, 31}, {150, 6, 7, 2, 70}, {49, 4, 0, 3, 17}, {300, 3, 2, 3, 99}};
    for (const Case& c : cases)
        for (int texOffset = 0; texOffset < 4; ++texOffset)
            for (int dstOffset = 0; dstOffset < 4; ++dstOffset) {
                std::vector<uint16_t> texStore(c.tw * c.th + texOffset);
                for (size_t i = 0; i < texStore.size(); ++i) texStore[i] = static_cast<uint16_t>(i * 40503u);
                Surface tex;
                ASSERT_EQ(WrapSurface(&tex, c.tw, c.th, 16, texStore.data() + texOffset), 1);
                tex.ownsBuffer = 0;
                const int u1 = c.u0 + c.stride * (c.width - 1);
                const int h = c.th + 2;
                std::vector<uint16_t> out[3];
                for (SimdLevel level : kLevels) {
                    vorn_test::SimdLevelGuard guard;
                    ForceSimdLevel(level);
                    std::vector<uint16_t> store((c.width + 1) * h + dstOffset, 0x5555);
                    Surface dst;
                    ASSERT_EQ(WrapSurface(&dst, c.width + 1, h, 16, store.data() + dstOffset), 1);
                    dst.ownsBuffer = 0;
                    SelectSurface(&dst);
                    Poly quad({V(1, 0, c.u0, 0), V(c.width, 0, u1, 0), V(c.width, h - 1, u1, c.th - 1),
                               V(1, h - 1, c.u0, c.th - 1)});
                    FillPolygon16(&quad.list, &tex, 1, 0);
                    out[static_cast<int>(level)] = store;
                }
                ASSERT_EQ(out[1], out[0]) << c.tw << " from " << c.u0 << " by " << c.stride << " offsets " << texOffset << ","
                                          << dstOffset;
                ASSERT_EQ(out[2], out[0]) << c.tw << " from " << c.u0 << " by " << c.stride << " offsets " << texOffset << ","
                                          << dstOffset;
            }
}

TEST(Polygon, FitQuadDoublesA320x240Frame) {
    Owned tex(320, 240);
    for (int i = 0; i < 320 * 240; ++i) tex.Pixels()[i] = static_cast<uint16_t>(i);
    Owned screen(640, 480);
    SelectSurface(&screen.s);
    Poly quad({V(0, 0, 0, 0), V(639, 0, 319, 0), V(639, 479, 319, 239), V(0, 479, 0, 239)});
    FillPolygon16(&quad.list, &tex.s, 1, 0);
    EXPECT_EQ(screen.At(0, 0), tex.At(0, 0));  // the frame's bottom row on the screen's bottom row
    // The truncated 20.12 steps ((319 << 12) / 639 = 2044) stop one texel short of the far
    // column and row.
    EXPECT_EQ(screen.At(639, 479), tex.At(318, 238));
    // Each texel covers one to three columns and rows, about two on average.
    for (int axis = 0; axis < 2; ++axis) {
        int run = 1, longest = 1, shortest = 1000, runs = 1;
        for (int i = 1; i < (axis == 0 ? 640 : 480); ++i) {
            const bool same = axis == 0 ? screen.At(i, 100) == screen.At(i - 1, 100) : screen.At(100, i) == screen.At(100, i - 1);
            if (same) {
                ++run;
            } else {
                longest = std::max(longest, run);
                shortest = std::min(shortest, run);
                run = 1;
                ++runs;
            }
        }
        EXPECT_EQ(runs, axis == 0 ? 319 : 239);
        EXPECT_LE(longest, 3);
        EXPECT_GE(shortest, 1);
    }
}

TEST(Polygon, TextureThatIsTheDestinationIsNotCopiedRowToRow) {
    // Stretching the lower half of a surface over the whole of it reads rows that earlier rows
    // of the same fill have already overwritten; the fast path must see what the reference sees.
    // Shifting rows right by three texels at one texel per pixel reads what was just written.
    const std::vector<PolygonVertex> quads[] = {
        {V(0, 0, 0, 0), V(23, 0, 11, 0), V(23, 23, 11, 11), V(0, 23, 0, 11)},
        {V(3, 0, 0, 0), V(20, 0, 17, 0), V(20, 23, 17, 23), V(3, 23, 0, 23)},
    };
    for (const auto& quad : quads) {
        std::vector<uint16_t> results[3];
        for (SimdLevel level : kLevels) {
            vorn_test::SimdLevelGuard guard;
            ForceSimdLevel(level);
            Owned o(24, 24);
            for (int i = 0; i < 24 * 24; ++i) o.Pixels()[i] = static_cast<uint16_t>(i * 977);
            SelectSurface(&o.s);
            Poly p(quad);
            FillPolygon16(&p.list, &o.s, 1, 0);
            results[static_cast<int>(level)] = o.Copy();
        }
        EXPECT_EQ(results[1], results[0]);
        EXPECT_EQ(results[2], results[0]);
    }
}

// Random convex polygons (points sorted round their centre), random modes, random clipping,
// odd sizes and buffers that are not 8-byte aligned: every level gives the reference pixels.
TEST(Polygon, FastKernelsMatchTheReference) {
    std::mt19937 rng(1234);
    auto rand = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int modes[] = {0, 1, 2, 12, 13, 14, 15};
    for (int round = 0; round < 1500; ++round) {
        const int w = rand(2, 77), h = rand(2, 61);
        const int tw = rand(2, 140), th = rand(2, 45);
        std::vector<uint16_t> texStore(tw * th + 3);
        for (auto& t : texStore) t = static_cast<uint16_t>(rng() & 7 ? rng() : 0x1234);
        Surface tex;
        ASSERT_EQ(WrapSurface(&tex, tw, th, 16, texStore.data() + rand(0, 3)), 1);
        tex.ownsBuffer = 0;
        tex.maskColor = 0x1234;

        const int n = rand(3, 8);
        const int cx = rand(-10, w + 10), cy = rand(-10, h + 10);
        std::vector<std::pair<double, PolygonVertex>> pts;
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307 * (i + rng() % 1000 / 1000.0) / n;
            const int r = rand(1, 60);
            pts.push_back({a, V(cx + static_cast<int>(r * std::cos(a)), cy + static_cast<int>(r * std::sin(a)),
                                rand(0, tw - 1), rand(0, th - 1), static_cast<int>(rng() & 0xFFFF))});
        }
        std::vector<PolygonVertex> verts;
        for (auto& pt : pts) verts.push_back(pt.second);
        if (round % 3 == 0) {  // an upscaling quad, so that rows repeat
            verts = {V(cx - 20, cy - 25, 0, 0), V(cx + 25, cy - 25, tw - 1, 0), V(cx + 25, cy + 30, tw - 1, th - 1),
                     V(cx - 20, cy + 30, 0, th - 1)};
        } else if (round % 3 == 1) {  // a fitted quad of any scale, often shrinking
            const int qw = rand(1, 50), qh = rand(1, 50);
            verts = {V(cx, cy, 0, 0), V(cx + qw, cy, tw - 1, 0), V(cx + qw, cy + qh, tw - 1, th - 1), V(cx, cy + qh, 0, th - 1)};
        }
        const int mode = modes[rand(0, 6)] | (rng() & 1 ? TwoSided : 0);
        const int colour = static_cast<int>(rng() & 0x1F00FFFF);
        View view{rand(0, w - 1), rand(0, h - 1), rand(-5, 40), rand(-5, 40), rand(-40, 5), rand(-40, 5)};
        const int offset = rand(0, 3);
        std::vector<uint16_t> base(w * h + 4);
        for (auto& b : base) b = static_cast<uint16_t>(rng());

        std::vector<uint16_t> out[3];
        for (SimdLevel level : kLevels) {
            vorn_test::SimdLevelGuard guard;
            ForceSimdLevel(level);
            std::vector<uint16_t> store = base;
            Surface dst;
            ASSERT_EQ(WrapSurface(&dst, w, h, 16, store.data() + offset), 1);
            dst.ownsBuffer = 0;
            SetSurfaceView(&dst, &view);
            SelectSurface(&dst);
            Poly p(verts);
            FillPolygon16(&p.list, &tex, mode, colour);
            out[static_cast<int>(level)] = store;
        }
        ASSERT_EQ(out[1], out[0]) << "round " << round << " mode " << (mode & 0xFF);
        ASSERT_EQ(out[2], out[0]) << "round " << round << " mode " << (mode & 0xFF);
    }
}

TEST(Polygon, BlendSpanKernelsMatchTheReference) {
    std::mt19937 rng(99);
    using namespace polygon_detail;
    const BlendSpanFn kernels[] = {BlendSpanSse2, BlendSpanAvx2};
    for (int k = 0; k < (DetectedSimdLevel() == SimdLevel::Avx2 ? 2 : DetectedSimdLevel() == SimdLevel::Sse2 ? 1 : 0); ++k)
        for (int count = 0; count < 70; ++count)
            for (int offset = 0; offset < 8; ++offset) {
                const int level = static_cast<int>(rng() % 32);
                const auto tint = static_cast<uint16_t>(rng());
                std::vector<uint16_t> a(count + 16);
                for (auto& x : a) x = static_cast<uint16_t>(rng());
                std::vector<uint16_t> b = a;
                BlendSpanScalar(a.data() + offset, count, tint, level);
                kernels[k](b.data() + offset, count, tint, level);
                ASSERT_EQ(a, b) << "kernel " << k << " count " << count << " offset " << offset;
            }
}

TEST(Polygon, EightBitModes) {
    std::vector<uint8_t> palette(1024);
    for (int i = 0; i < 256; ++i) palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = static_cast<uint8_t>(i);
    BuildShadeTable(palette.data());
    Owned o(8, 8, 8, 0);
    SelectSurface(&o.s);
    Poly p({V(1, 1, 0, 0, 40), V(4, 1, 0, 0, 0), V(4, 4, 0, 0, 0), V(1, 4, 0, 0, 0)});
    FillPolygon8(&p.list, nullptr, 0, 0x1C7);
    EXPECT_EQ(o.At8(1, 1), 0xC7);
    EXPECT_EQ(o.At8(4, 4), 0xC7);
    EXPECT_EQ(o.At8(5, 4), 0);
    FillPolygon8(&p.list, nullptr, 3, 100);  // the shade of colour 100 at intensity 40
    EXPECT_EQ(o.At8(2, 3), PaletteTables.shade[100][40]);
    EXPECT_GT(o.At8(2, 3), 100);
    for (int mode : {1, 2, 4, 11, 12}) {
        FillPolygon8(&p.list, nullptr, mode, 7);
        EXPECT_NE(o.At8(2, 2), 7) << "mode " << mode;
    }
    // An 8-bpp fill into a 16-bpp surface (and the other way round) is refused.
    Owned o16(8, 8);
    SelectSurface(&o16.s);
    FillPolygon8(&p.list, nullptr, 0, 7);
    EXPECT_EQ(CountNot(o16, 0), 0);
    SelectSurface(&o.s);
    FillPolygon16(&p.list, nullptr, 0, 0xFFFF);
    EXPECT_EQ(o.At8(1, 1), PaletteTables.shade[100][40]);
}

}  // namespace
