// Independent models of what the leaf widgets should show: a canvas painted from the widgets'
// documented coordinates and the theme colours, text rendered straight from the FCHR bytes of
// data/hello.chr, and a comparison with the composed screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/gui/harness.h"
#include "tests/gui/frame_model.h"
#include "tests/text_images/font_builder.h"
#include "text_images/font.h"

namespace model {

// The 16-bit theme.
inline constexpr uint32_t kBlack = 0x0000;
inline constexpr uint32_t kWhite = 0xFFFF;
inline constexpr uint32_t kFace = 0xA534;
inline constexpr uint32_t kShadow = 0x630C;
inline constexpr uint32_t kLight = 0xE71C;
inline constexpr uint32_t kSelection = 0x8800;
inline constexpr uint32_t kAny = 0xFFFFFFFFu;  // not compared

// The FCHR font read byte by byte: header, glyph table at 128, rows bottom first, bit 0 the
// leftmost column.
struct FontModel {
    std::vector<uint8_t> bytes;
    int lineHeight = 0, top = 0, bottom = 0;
    uint32_t bitmapOffset = 0;

    explicit FontModel(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes.size() < 2176) return;
        lineHeight = bytes[4];
        top = static_cast<int8_t>(bytes[5]);
        bottom = static_cast<int8_t>(bytes[6]);
        bitmapOffset = U32(12);
    }
    uint32_t U32(size_t at) const {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    }
    int Advance(uint8_t c) const { return static_cast<int8_t>(bytes[128 + 8 * c + 4]); }
    // Distance from the first to the last column the text covers.
    int Measure(const std::string& s) const {
        int sum = 0;
        for (unsigned char c : s) sum += Advance(c);
        return sum == 0 ? 0 : std::abs(sum) - 1;
    }
    int CentredY(int minY, int maxY) const { return (maxY + minY) / 2 - lineHeight / 2 - bottom; }
};

inline const FontModel& Hello() {
    static const FontModel f(std::string(VORN_SOURCE_DIR) + "/data/hello.chr");
    return f;
}

// A rectangle of expected pixels, in the coordinates of the window's client area.
struct Canvas {
    int x1, y1, x2, y2;
    std::vector<uint32_t> px;

    Canvas(int ax1, int ay1, int ax2, int ay2, uint32_t fill)
        : x1(ax1), y1(ay1), x2(ax2), y2(ay2), px(static_cast<size_t>((ax2 - ax1 + 1) * (ay2 - ay1 + 1)), fill) {}

    bool In(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    uint32_t At(int x, int y) const { return px[static_cast<size_t>((y - y1) * (x2 - x1 + 1) + (x - x1))]; }
    void Set(int x, int y, uint32_t c) {
        if (In(x, y)) px[static_cast<size_t>((y - y1) * (x2 - x1 + 1) + (x - x1))] = c;
    }
    void Bar(int a, int b, int c, int d, uint32_t col) {
        for (int y = std::min(b, d); y <= std::max(b, d); ++y)
            for (int x = std::min(a, c); x <= std::max(a, c); ++x) Set(x, y, col);
    }
    // Horizontal, vertical and 45-degree lines only: those need no rounding rule.
    void Line(int ax, int ay, int bx, int by, uint32_t col) {
        const int dx = bx > ax ? 1 : (bx < ax ? -1 : 0);
        const int dy = by > ay ? 1 : (by < ay ? -1 : 0);
        const int n = std::max(std::abs(bx - ax), std::abs(by - ay));
        EXPECT_TRUE(ax == bx || ay == by || std::abs(bx - ax) == std::abs(by - ay)) << "model line";
        for (int i = 0; i <= n; ++i) Set(ax + i * dx, ay + i * dy, col);
    }
    void Rect(int a, int b, int c, int d, uint32_t col) {
        Line(a, b, c, b, col);
        Line(a, d, c, d, col);
        Line(a, b, a, d, col);
        Line(c, b, c, d, col);
    }
    // The dotted focus frame: bottom and top rows from the left, then the sides between them
    // from below, each line starting with an undrawn pixel.
    void Dotted(int a, int b, int c, int d) {
        const int lx = std::min(a, c), hx = std::max(a, c), ly = std::min(b, d), hy = std::max(b, d);
        for (int x = lx; x <= hx; ++x)
            if ((x - lx) & 1) {
                Set(x, ly, kBlack);
                Set(x, hy, kBlack);
            }
        for (int y = ly + 1; y <= hy - 1; ++y)
            if ((y - ly - 1) & 1) {
                Set(lx, y, kBlack);
                Set(hx, y, kBlack);
            }
    }
    // The three two-pixel 3D frames: colours of outer bottom/right, inner bottom/right, inner
    // left/top, outer left/top.
    void Frame3D(int a, int b, int c, int d, uint32_t outerBR, uint32_t innerBR, uint32_t innerTL,
                 uint32_t outerTL) {
        FrameRuns([this](int x1_, int y1_, int x2_, int y2_, uint32_t col) { Line(x1_, y1_, x2_, y2_, col); }, a, b, c, d,
                  outerBR, innerBR, innerTL, outerTL);
    }
    void Raised(int a, int b, int c, int d) { Frame3D(a, b, c, d, kBlack, kShadow, kLight, kFace); }
    void Sunken(int a, int b, int c, int d) { Frame3D(a, b, c, d, kLight, kFace, kShadow, kBlack); }
    void Field(int a, int b, int c, int d) { Frame3D(a, b, c, d, kLight, kFace, kBlack, kShadow); }
    void Check(int x, int y) {
        Line(x, y + 2, x + 2, y, kBlack);
        Line(x, y + 3, x + 2, y + 1, kBlack);
        Line(x, y + 4, x + 2, y + 2, kBlack);
        Line(x + 2, y, x + 6, y + 4, kBlack);
        Line(x + 2, y + 1, x + 6, y + 5, kBlack);
        Line(x + 2, y + 2, x + 6, y + 6, kBlack);
    }
    // Left-to-right text from (x, baseline), clipped to the given limits.
    void Text(int x, int baseline, const std::string& s, int cx1, int cy1, int cx2, int cy2, uint32_t col = kBlack) {
        const FontModel& f = Hello();
        for (unsigned char c : s) {
            const size_t e = 128 + 8 * static_cast<size_t>(c);
            const uint32_t offset = f.U32(e);
            const int yOffset = static_cast<int8_t>(f.bytes[e + 5]);
            const int height = f.bytes[e + 6];
            const int width = f.bytes[e + 7];
            const int words = width < 33 ? 1 : 2;
            for (int r = 0; r < height; ++r) {
                const size_t row = f.bitmapOffset + offset + static_cast<size_t>(r * 4 * words);
                for (int i = 0; i < width; ++i) {
                    const uint32_t word = f.U32(row + static_cast<size_t>(4 * (i / 32)));
                    if (!((word >> (i % 32)) & 1)) continue;
                    const int px_ = x + i, py = baseline + yOffset + r;
                    if (px_ >= cx1 && px_ <= cx2 && py >= cy1 && py <= cy2) Set(px_, py, col);
                }
            }
            x += f.Advance(c);
        }
    }
    // Text aligned in the rectangle inset by 3, as buttons and labels place it.
    void InsetText(int a, int b, int c, int d, const std::string& s, int mode, int dx = 0, int dy = 0) {
        const FontModel& f = Hello();
        const int minX = a + 3, maxX = c - 3, minY = b + 3, maxY = d - 3;
        const int w = f.Measure(s);
        int x = minX;
        if (mode == 1) x = (maxX + minX - w) / 2;
        if (mode == 3 || mode == 5) x = maxX - w;
        Text(x + dx, f.CentredY(minY, maxY) + dy, s, minX, minY, maxX, maxY);
    }
};

// A right-to-left font of solid glyphs: 'a' is 4 columns by 7 rows on the baseline and moves the
// cursor 5 to the left. Current while the object lives; the harness font comes back afterwards.
struct RightToLeftFont {
    static constexpr int kLineHeight = 10, kTop = 7, kBottom = -2;
    Font font{};
    Font previous{};
    bool ok = false;
    RightToLeftFont() {
        TestFontHeader header;
        header.lineHeight = kLineHeight;
        header.top = kTop;
        header.bottom = kBottom;
        header.rightToLeft = 1;
        const std::vector<uint8_t> bytes = BuildFont({{'a', -5, 0, 4, {15, 15, 15, 15, 15, 15, 15}}}, header, -5);
        GetSelectedFont(&previous);
        ok = ReadFontMemory(&font, bytes.data(), static_cast<int>(bytes.size())) == 1;
        if (ok) SelectFont(&font);
    }
    ~RightToLeftFont() {
        SelectFont(&previous);
        FreeFont(&font);
    }
    // Each 'a' ends one column left of the cursor and leaves the cursor 5 further left.
    static void Text(Canvas& c, int x, int baseline, int count, int cx1, int cy1, int cx2, int cy2) {
        for (int i = 0; i < count; ++i) {
            x += -5 + 1;
            for (int y = baseline; y < baseline + 7; ++y)
                for (int gx = x; gx < x + 4; ++gx)
                    if (gx >= cx1 && gx <= cx2 && y >= cy1 && y <= cy2) c.Set(gx, y, kBlack);
            x -= 1;
        }
    }
    static int Measure(int count) { return count == 0 ? 0 : 5 * count - 1; }
};

// A test with one frame window on the harness desktop, driven in the window's client coordinates.
class WindowTest : public ::testing::Test {
public:
    guitest::GuiHarness h;
    FrameWindow* w = nullptr;

    WindowTest() = default;
    explicit WindowTest(const guitest::GuiHarness::Options& o) : h(o) {}

    void OpenWindow(int width, int height, const char* title) {
        ASSERT_TRUE(h.ok) << h.error;
        w = new FrameWindow(20, 20, width, height, title, h.desktop);
        ASSERT_TRUE(w->Usable());
    }
    void MoveToClient(int x, int y) { h.MoveTo(guitest::ClientToDesktopX(w, x), guitest::ClientToDesktopY(w, y)); }
    void ClickClient(int x, int y) { h.Click(guitest::ClientToDesktopX(w, x), guitest::ClientToDesktopY(w, y)); }
};

// Compares the canvas with the screen at the window's client position; lists a few mismatches.
inline ::testing::AssertionResult OnScreen(const guitest::GuiHarness& h, const FrameWindow* w, const Canvas& c) {
    int bad = 0;
    std::ostringstream out;
    for (int y = c.y1; y <= c.y2; ++y)
        for (int x = c.x1; x <= c.x2; ++x) {
            const uint32_t want = c.At(x, y);
            if (want == kAny) continue;
            const uint32_t got = h.ScreenPixel(guitest::ClientToDesktopX(w, x), guitest::ClientToDesktopY(w, y));
            if (got == want) continue;
            if (++bad <= 8) out << " (" << x << "," << y << ") want 0x" << std::hex << want << " got 0x" << got << std::dec;
        }
    if (bad == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad << " pixels differ:" << out.str();
}

inline uint32_t ClientPixel(const guitest::GuiHarness& h, const FrameWindow* w, int x, int y) {
    return h.ScreenPixel(guitest::ClientToDesktopX(w, x), guitest::ClientToDesktopY(w, y));
}

}  // namespace model
