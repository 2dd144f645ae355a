// The drawing kit: theme colours per depth and palette, and every frame, check, arrow and etched
// routine checked pixel by pixel against models written from their coordinates.
#include "gui/kit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "graphics/blit.h"
#include "graphics/surface.h"
#include "tests/gui/harness.h"
#include "tests/gui/frame_model.h"

namespace {

// Draws through GuiKit into a small 16-bit surface and compares the whole surface with an expected
// picture, so a stray pixel fails as surely as a missing one. Expected pictures are either a
// PixelSet built from runs or a function of x and y; both end in ExpectPixels. The drawing calls
// write to the global current surface, so a surface must be selected before drawing and deselected
// before it is freed. Here y grows upward: y1 is a shape's bottom row. The background value
// differs from each theme and arrow colour used, so untouched pixels stand out. The later tests
// build their own kits for 8-bit and undrawable depths.
constexpr uint16_t kBackground = 0x1234;

using PixelSet = std::map<std::pair<int, int>, uint32_t>;

// The seven theme colours, named for the messages.
constexpr struct {
    // A pointer to member lets one loop read each colour from whichever kit is passed in.
    int32_t GuiKit::*field;
    const char* name;
} kTheme[] = {{&GuiKit::black, "black"}, {&GuiKit::white, "white"}, {&GuiKit::activeCaption, "activeCaption"},
              {&GuiKit::face, "face"},   {&GuiKit::shadow, "shadow"}, {&GuiKit::light, "light"},
              {&GuiKit::selection, "selection"}};

// The theme of kit against want, in kTheme's order.
void ExpectTheme(const GuiKit& kit, const int32_t (&want)[std::size(kTheme)]) {
    // The array length is part of the parameter type, so a list with too many values does not
    // compile. A shorter one does, with the rest taken as 0.
    for (size_t i = 0; i < std::size(kTheme); ++i) EXPECT_EQ(kit.*kTheme[i].field, want[i]) << kTheme[i].name;
}

// A 16-bit surface filled with the background, current while the fixture lives.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The 24 by 24 size leaves a margin: the fixture's tests draw no further than coordinate
        // 20, so an overshoot of a pixel or two still lands where ExpectPixels looks.
        ASSERT_EQ(NewSurface(&s, 24, 24, 16), 1);
        SelectSurface(&s);
        FillSurface16(kBackground);
    }
    void TearDown() override {
        // The global is reset first so that it never refers to pixels already freed.
        CurrentSurface = Surface{};
        FreeSurface(&s);
    }
    uint32_t At(int x, int y) const { return guitest::GuiHarness::SurfacePixel(s, x, y); }
    // Every pixel against model(x, y), which returns the expected colour.
    template <class Model>
    void ExpectPixels(Model model, const char* what) {
        // Counts each mismatch but prints only the first eight. The increment sits behind the
        // comparison, so matching pixels do not use up that allowance, and the final check still
        // reports the full count.
        int bad = 0;
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                const uint32_t want = model(x, y);
                if (At(x, y) != want && bad++ < 8) {
                    ADD_FAILURE() << what << " at (" << x << "," << y << "): want 0x" << std::hex << want
                                  << " got 0x" << At(x, y);
                }
            }
        }
        EXPECT_EQ(bad, 0) << what;
    }
    // The pixels of want in their colours, the background everywhere else.
    void ExpectPixelSet(const PixelSet& want, const char* what) {
        ExpectPixels(
            [&](int x, int y) {
                // A pixel missing from the set must still hold the background, which is how
                // drawing outside the shape is caught.
                auto it = want.find({x, y});
                return it == want.end() ? uint32_t{kBackground} : it->second;
            },
            what);
    }
    Surface s{};
    GuiKit kit{16, nullptr};
};

// A 45-degree or straight run of pixels from (ax, ay) to (bx, by), as the design lists them.
void AddRun(PixelSet* set, int ax, int ay, int bx, int by, uint32_t colour) {
    // The longer axis gives the step count, so the integer division is exact for straight and
    // 45-degree runs. From (5, 6) to (7, 4) there are 2 steps: (5, 6), (6, 5), (7, 4). Both ends
    // are included, and equal ends give one pixel instead of a division by zero. A later run
    // overwrites an earlier one where they meet, so call order decides the colour of shared
    // corners.
    const int steps = std::max(std::abs(bx - ax), std::abs(by - ay));
    for (int i = 0; i <= steps; ++i) {
        const int x = ax + (steps ? (bx - ax) * i / steps : 0);
        const int y = ay + (steps ? (by - ay) * i / steps : 0);
        (*set)[{x, y}] = colour;
    }
}

TEST_F(KitTest, SixteenBitThemeAndBar) {
    // The values are packed as 5-6-5 bits. Face, for example, is 165 in each channel: 165 / 8 =
    // 20, 165 / 4 = 41, 165 / 8 = 20, which packs to 0xA534.
    ExpectTheme(kit, {0x0000, 0xFFFF, 0x000F, 0xA534, 0x630C, 0xE71C, 0x8800});
    EXPECT_EQ(kit.stopScan, 0);
    EXPECT_EQ(kit.mouseFree, 1);
    // Both corners belong to the bar, so this one is 8 by 3 pixels.
    kit.bar(2, 3, 9, 5, kit.face);
    ExpectPixels([](int x, int y) { return (x >= 2 && x <= 9 && y >= 3 && y <= 5) ? 0xA534u : kBackground; }, "bar");
}

// The three frames share one geometry: outer bottom/right, inner bottom/right, inner left/top,
// outer left/top, each a row or column with the limits the design gives.
struct FrameCase {
    const char* name;
    void (*draw)(const GuiKit*, int, int, int, int);
    // BR and TL stand for the bottom/right and top/left pairs of edges. The frames differ only in
    // which theme colour each pair takes, so one model serves all three.
    int32_t GuiKit::*outerBR;
    int32_t GuiKit::*innerBR;
    int32_t GuiKit::*innerTL;
    int32_t GuiKit::*outerTL;
};

TEST_F(KitTest, FramesMatchTheirRowsAndColumns) {
    const FrameCase cases[] = {
        {"raised", DrawRaised, &GuiKit::black, &GuiKit::shadow, &GuiKit::light, &GuiKit::face},
        {"sunken", DrawSunken, &GuiKit::light, &GuiKit::face, &GuiKit::shadow, &GuiKit::black},
        {"field", DrawField, &GuiKit::light, &GuiKit::face, &GuiKit::black, &GuiKit::shadow},
    };
    // One box touches the surface's origin, one lies clear of it, and the last is only 4 pixels
    // wide, so its inner columns at x 6 and 7 touch and leave no interior.
    const int rects[][4] = {{0, 0, 9, 9}, {3, 2, 17, 11}, {5, 5, 8, 9}};
    for (const FrameCase& c : cases) {
        for (const auto& r : rects) {
            // Without a refill, pixels of the previous frame would show up as strays.
            FillSurface16(kBackground);
            const int x1 = r[0], y1 = r[1], x2 = r[2], y2 = r[3];
            c.draw(&kit, x1, y1, x2, y2);
            PixelSet want;
            // FrameRuns hands over the runs one at a time, and AddRun keeps the last colour
            // written to a shared corner.
            model::FrameRuns([&](int a, int b, int d, int e, uint32_t col) { AddRun(&want, a, b, d, e, col); }, x1, y1,
                             x2, y2, static_cast<uint32_t>(kit.*c.outerBR), static_cast<uint32_t>(kit.*c.innerBR),
                             static_cast<uint32_t>(kit.*c.innerTL), static_cast<uint32_t>(kit.*c.outerTL));
            const std::string what = std::string(c.name) + " " + std::to_string(x1) + "," + std::to_string(y1);
            ExpectPixelSet(want, what.c_str());
        }
    }
}

TEST_F(KitTest, RaisedNineByNineCorners) {
    // Literal coordinates here do not depend on FrameRuns, so a mistake shared by the model and
    // the drawing code would still show.
    DrawRaised(&kit, 0, 0, 9, 9);
    for (int i = 0; i <= 9; ++i) {
        EXPECT_EQ(At(i, 0), 0x0000u) << "row 0, x " << i;
        EXPECT_EQ(At(9, i), 0x0000u) << "column 9, y " << i;
    }
    // Starts at 1 because (0, 0) belongs to the black bottom row. The top row below stops at 8 for
    // the same reason, as (9, 9) belongs to the black right column.
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(At(0, i), 0xA534u) << "column 0, y " << i;
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(At(i, 9), 0xA534u) << "row 9, x " << i;
    EXPECT_EQ(At(1, 1), 0x630Cu);  // inner bottom row begins at x1 + 1
    EXPECT_EQ(At(1, 2), 0xE71Cu);  // inner left column begins at y1 + 2
    EXPECT_EQ(At(8, 8), 0x630Cu);  // inner right column reaches y2 - 1
    EXPECT_EQ(At(7, 8), 0xE71Cu);  // inner top row ends at x2 - 2
    // A frame leaves its interior unpainted; filling it is left to the caller.
    EXPECT_EQ(At(2, 2), kBackground);
}

TEST_F(KitTest, CheckMarkIsSixDiagonals) {
    DrawCheck(&kit, 5, 4);
    PixelSet want;
    const int x = 5, y = 4;
    // With y upward, the first three runs are the short arm going down to x + 2 and the other
    // three the long arm rising from there. Each arm is one diagonal repeated at three heights, so
    // every column from x to x + 6 holds three black pixels.
    AddRun(&want, x, y + 2, x + 2, y, 0);
    AddRun(&want, x, y + 3, x + 2, y + 1, 0);
    AddRun(&want, x, y + 4, x + 2, y + 2, 0);
    AddRun(&want, x + 2, y, x + 6, y + 4, 0);
    AddRun(&want, x + 2, y + 1, x + 6, y + 5, 0);
    AddRun(&want, x + 2, y + 2, x + 6, y + 6, 0);
    ExpectPixelSet(want, "check");
}

// Arrow pixels: two runs and a point, from the anchor.
PixelSet ArrowModel(char dir, int x, int y, uint32_t colour) {
    // The anchor is the lower left corner of the arrow's bounding box, 5 by 3 for up and down, 3
    // by 5 for left and right. Up has its five-pixel base on row y and its tip at y + 2. An
    // unknown direction yields an empty set.
    PixelSet p;
    switch (dir) {
        case 'u':
            AddRun(&p, x, y, x + 4, y, colour);
            AddRun(&p, x + 1, y + 1, x + 3, y + 1, colour);
            p[{x + 2, y + 2}] = colour;
            break;
        case 'd':
            AddRun(&p, x, y + 2, x + 4, y + 2, colour);
            AddRun(&p, x + 1, y + 1, x + 3, y + 1, colour);
            p[{x + 2, y}] = colour;
            break;
        case 'r':
            AddRun(&p, x, y, x, y + 4, colour);
            AddRun(&p, x + 1, y + 1, x + 1, y + 3, colour);
            p[{x + 2, y + 2}] = colour;
            break;
        case 'l':
            AddRun(&p, x + 2, y, x + 2, y + 4, colour);
            AddRun(&p, x + 1, y + 1, x + 1, y + 3, colour);
            p[{x, y + 2}] = colour;
            break;
    }
    return p;
}

TEST_F(KitTest, ArrowsAreFivePixelTriangles) {
    const struct {
        char dir;
        void (*draw)(const GuiKit*, int, int, int);
    } cases[] = {{'u', DrawArrowUp}, {'d', DrawArrowDown}, {'l', DrawArrowLeft}, {'r', DrawArrowRight}};
    for (const auto& c : cases) {
        FillSurface16(kBackground);
        c.draw(&kit, 7, 6, 0xF800);
        const PixelSet want = ArrowModel(c.dir, 7, 6, 0xF800);
        // 5 + 3 + 1 pixels; this catches a model whose runs overlap or which matched no direction.
        EXPECT_EQ(want.size(), 9u);
        ExpectPixelSet(want, std::string(1, c.dir).c_str());
    }
}

TEST_F(KitTest, ArrowButtonsFaceFrameAndGlyph) {
    const struct {
        char dir;
        void (*draw)(const GuiKit*, int, int, bool);
        // Glyph offset inside the 13 by 13 button, which centres it: an up arrow at (4, 5) covers
        // columns 4 to 8 and rows 5 to 7 of 0 to 12.
        int ax, ay;
    } cases[] = {{'u', DrawArrowButtonUp, 4, 5},
                 {'d', DrawArrowButtonDown, 4, 5},
                 {'r', DrawArrowButtonRight, 5, 4},
                 {'l', DrawArrowButtonLeft, 5, 4}};
    for (const auto& c : cases) {
        for (bool pressed : {false, true}) {
            FillSurface16(kBackground);
            const int x = 3, y = 4;
            c.draw(&kit, x, y, pressed);
            // Glyph moves one right and one down when pressed.
            const PixelSet glyph = ArrowModel(c.dir, x + c.ax + (pressed ? 1 : 0), y + c.ay - (pressed ? 1 : 0), 0);
            const std::string what = std::string(1, c.dir) + (pressed ? " pressed" : " raised");
            ExpectPixels(
                [&](int px, int py) -> uint32_t {
                    // The tests run from the outside inward and the first match wins, which
                    // settles the corners. For the button at (3, 4), pixel (3, 4) is on both the
                    // bottom row and the left column and takes the bottom row's colour.
                    if (px < x || px > x + 12 || py < y || py > y + 12) return kBackground;
                    if (glyph.count({px, py})) return 0x0000;
                    // Outer bottom row: black raised, light sunken; outer top row: face / black.
                    if (py == y) return pressed ? 0xE71C : 0x0000;
                    if (px == x + 12) return pressed ? 0xE71C : 0x0000;
                    if (py == y + 12 || px == x) return pressed ? 0x0000 : 0xA534;
                    if (py == y + 1 || px == x + 11) return pressed ? 0xA534 : 0x630C;
                    if (px == x + 1 || py == y + 11) return pressed ? 0x630C : 0xE71C;
                    // Unlike the bare frames, a button fills its interior with the face colour,
                    // pressed or not.
                    return 0xA534;
                },
                what.c_str());
        }
    }
}

TEST_F(KitTest, EtchedLines) {
    // The horizontal line takes x1, x2, y and the vertical one x, y1, y2. The given row or column
    // gets the shadow; the light line lies one row below or one column to the right.
    DrawEtchedH(&kit, 2, 12, 8);
    DrawEtchedV(&kit, 15, 3, 20);
    ExpectPixels(
        [](int x, int y) -> uint32_t {
            if (x == 15 && y >= 3 && y <= 20) return 0x630C;
            if (x == 16 && y >= 3 && y <= 20) return 0xE71C;
            if (y == 8 && x >= 2 && x <= 12) return 0x630C;
            if (y == 7 && x >= 2 && x <= 12) return 0xE71C;
            return kBackground;
        },
        "etched");
}

TEST(PointInRect, BordersAreInside) {
    // All four corners count as inside, and points one pixel beyond an edge do not.
    const struct {
        int x, y;
        bool inside;
    } cases[] = {{2, 3, true},  {10, 20, true}, {2, 20, true},  {10, 3, true}, {6, 9, true},
                 {1, 3, false}, {11, 3, false}, {2, 2, false},  {2, 21, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(PointInRect(2, 3, 10, 20, c.x, c.y), c.inside) << c.x << "," << c.y;
    }
}

TEST(GuiKitDepth, EightBitWithoutPaletteUsesFixedIndices) {
    const GuiKit kit(8, nullptr);
    ASSERT_TRUE(kit.CanDraw());
    ExpectTheme(kit, {0, 15, 1, 7, 8, 11, 4});
    // The 8-bit operations draw indices into an 8-bit surface.
    Surface s{};
    ASSERT_EQ(NewSurface(&s, 8, 8, 8), 1);
    SelectSurface(&s);
    // The clear has to come before the bar, since it covers the whole surface.
    kit.clear(3);
    kit.bar(1, 1, 2, 2, kit.face);
    EXPECT_EQ(guitest::GuiHarness::SurfacePixel(s, 1, 2), 7u);
    EXPECT_EQ(guitest::GuiHarness::SurfacePixel(s, 3, 3), 3u);
    CurrentSurface = Surface{};
    FreeSurface(&s);
}

TEST(GuiKitDepth, EightBitWithPaletteFindsTheThemeEntries) {
    // Every entry a far-off purple except the seven theme colours, placed at chosen indices.
    uint8_t palette[256 * 4];
    // Entries are four bytes: blue, green, red and one left at 0.
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = 200;
        palette[4 * i + 1] = 10;
        palette[4 * i + 2] = 190;
        palette[4 * i + 3] = 0;
    }
    // Indices 40 to 46 differ from the fixed ones used without a palette, so a kit that ignored
    // the palette would fail here.
    const struct {
        int index, blue, green, red;
        int32_t GuiKit::*field;
    } theme[] = {{40, 0, 0, 0, &GuiKit::black},          {41, 255, 255, 255, &GuiKit::white},
                 {42, 127, 0, 0, &GuiKit::activeCaption}, {43, 165, 165, 165, &GuiKit::face},
                 {44, 96, 96, 96, &GuiKit::shadow},       {45, 224, 224, 224, &GuiKit::light},
                 {46, 0, 0, 138, &GuiKit::selection}};
    for (const auto& t : theme) {
        palette[4 * t.index] = static_cast<uint8_t>(t.blue);
        palette[4 * t.index + 1] = static_cast<uint8_t>(t.green);
        palette[4 * t.index + 2] = static_cast<uint8_t>(t.red);
    }
    const GuiKit kit(8, palette);
    for (const auto& t : theme) EXPECT_EQ(kit.*t.field, t.index) << "index " << t.index;
}

TEST(GuiKitDepth, OtherDepthsCannotDraw) {
    // An undrawable kit still sets its scan and mouse flags, while its operations stay null. The
    // two draw calls at the end have no expectation of their own: returning without a crash is the
    // check.
    for (int depth : {0, 15, 24, 32}) {
        const GuiKit kit(static_cast<signed char>(depth), nullptr);
        EXPECT_FALSE(kit.CanDraw()) << depth;
        EXPECT_EQ(kit.line, nullptr);
        EXPECT_EQ(kit.drawTextInView, nullptr);
        EXPECT_EQ(kit.stopScan, 0);
        EXPECT_EQ(kit.mouseFree, 1);
        // The routines refuse quietly instead of calling a null operation.
        DrawRaised(&kit, 0, 0, 9, 9);
        DrawArrowButtonUp(&kit, 0, 0, true);
    }
}

}  // namespace
