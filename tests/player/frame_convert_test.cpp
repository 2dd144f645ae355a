// Frame conversion: the pixel formula over every (Y, Cb, Cr) triple against a floor-division
// model, each SIMD level's kernels against the reference on random rows, and whole frames of
// every layout against a per-pixel model of the chroma placement and interpolation.
#include "player/frame_convert.h"

#include <gtest/gtest.h>

#include "tests/support/simd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/cpu.h"
#include "player/config.h"
#include "player/frame_convert_kernels.h"

namespace {

// Keeps the two process-wide settings these tests change, the forced SIMD level and the chroma
// setting, and puts them back when the test body ends. A failed ASSERT returns from the body
// early, and the destructor still runs then, so later tests start from the state they expect.
// Declare it before the first ForceSimdLevel, or it saves the changed level.
struct LevelGuard {
    SimdLevel saved = CpuSimdLevel();
    bool interpolate = PlayerConfig.InterpolateUV;
    ~LevelGuard() {
        ForceSimdLevel(saved);
        PlayerConfig.InterpolateUV = interpolate;
    }
};

// A null kernel table tells LevelsToTest that the level has no kernels here, so a loop over this
// list need not check for null itself.
std::vector<SimdLevel> BuiltLevels() {
    return vorn_test::LevelsToTest(Sse2YuvKernels() != nullptr, Avx2YuvKernels() != nullptr);
}

using vorn_test::LevelName;

// Floor division that does not lean on the shift semantics of the code under test.
int FloorDiv(int a, int b) {
    // C++ division truncates toward zero, so a quotient with a remainder and operands of opposite
    // sign is one too high: -7 / 64 gives 0 and becomes -1, while -128 / 64 is exact and stays -2.
    int q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}

// For (128, 0, 0) the luma term is floor(8176 / 64) = 127. Red is 127 - 200 and clamps to 0, green
// is 127 + 48 + 102 = 277 and clamps to 255, blue is 127 - 2 - 256 and clamps to 0. The result is
// 63 * 32 = 0x07E0, as in the table of known colours.
uint16_t ModelPixel(int luma, int cb, int cr) {
    const int y = luma - 16;
    const int u = cb - 128;
    const int v = cr - 128;
    const int l = FloorDiv(73 * y, 64);
    // Each product is floored on its own before the sum, and the kernels must do the same. Luma 20
    // with Cr 129 gives 4 + 1 = 5 for red, where flooring the sum 392 / 64 would give 6.
    const int r = std::clamp(l + FloorDiv(100 * v, 64), 0, 255);
    const int g = std::clamp(l - FloorDiv(24 * u, 64) - FloorDiv(51 * v, 64), 0, 255);
    const int b = std::clamp(l + FloorDiv(u, 64) + 2 * u, 0, 255);
    // Packs 5-6-5 bits by dropping the low bits without rounding. After the clamp no component is
    // negative, so plain division is enough here: grey 249 becomes 31, 62, 31, which is 0xFFDF.
    return static_cast<uint16_t>((r / 8) * 2048 + (g / 4) * 32 + b / 8);
}

// Fills output buffers before a conversion, so a pixel that must not be written can be checked for
// still holding it.
constexpr uint16_t kUntouched = 0xA55A;

// Checks the model as well as the kernels against fixed pixels. The other formula tests compare
// with the model alone, so an error shared by model and kernels would have to show here.
TEST(FrameConvertFormula, KnownColours) {
    struct Case {
        int y, cb, cr;
        uint16_t pixel;
    };
    // Luma 255 exceeds the range by itself (floor(17447 / 64) = 272), and the two coloured rows
    // drive components past both ends, so the clamps at 0 and at 255 are both exercised.
    const Case cases[] = {
        {16, 128, 128, 0x0000}, {235, 128, 128, 0xFFDF}, {255, 128, 128, 0xFFFF},
        {128, 128, 128, 0x7BEF}, {128, 0, 0, 0x07E0},     {128, 255, 255, 0xF81F},
    };
    LevelGuard guard;
    for (SimdLevel level : BuiltLevels()) {
        ForceSimdLevel(level);
        for (const Case& c : cases) {
            // 40 pixels reach the vector step of every level.
            std::vector<uint8_t> y(40, static_cast<uint8_t>(c.y)), cb(40, static_cast<uint8_t>(c.cb)),
                cr(40, static_cast<uint8_t>(c.cr));
            std::vector<uint16_t> full(40), half(40);
            YuvRowFull(y.data(), cb.data(), cr.data(), full.data(), 40);
            // The half form takes one chroma sample for two pixels and so needs 20 of the 40. With
            // all samples equal, both forms must give the same pixel.
            YuvRowHalf(y.data(), cb.data(), cr.data(), half.data(), 40);
            for (int j = 0; j < 40; ++j) {
                ASSERT_EQ(full[j], c.pixel) << LevelName(level) << " full (" << c.y << ", " << c.cb << ", " << c.cr
                                            << ") pixel " << j;
                ASSERT_EQ(half[j], c.pixel) << LevelName(level) << " half (" << c.y << ", " << c.cb << ", " << c.cr
                                            << ") pixel " << j;
            }
            EXPECT_EQ(ModelPixel(c.y, c.cb, c.cr), c.pixel);
        }
    }
}

// Every triple through both row kernels of every level: a row holds all 256 luma values for
// one (Cb, Cr) pair.
TEST(FrameConvertFormula, EveryTripleMatchesTheModelAtEveryLevel) {
    // Takes the kernel tables directly instead of forcing a level, so no global state changes and
    // no guard is needed. tables and levels share their index, which the failure message relies
    // on.
    std::vector<const YuvKernels*> tables;
    std::vector<SimdLevel> levels = BuiltLevels();
    for (SimdLevel level : levels) tables.push_back(&YuvKernelsFor(level));
    std::vector<uint8_t> y(256), cb(256), cr(256);
    for (int j = 0; j < 256; ++j) y[j] = static_cast<uint8_t>(j);
    std::vector<uint16_t> expected(256), got(256);
    // Counts over all 256 * 256 * 256 triples, both kernels and all levels, while the messages
    // stop after ten, so a broken kernel does not flood the log with millions of lines.
    long mismatches = 0;
    for (int u = 0; u < 256; ++u) {
        std::fill(cb.begin(), cb.end(), static_cast<uint8_t>(u));
        for (int v = 0; v < 256; ++v) {
            std::fill(cr.begin(), cr.end(), static_cast<uint8_t>(v));
            for (int j = 0; j < 256; ++j) expected[j] = ModelPixel(j, u, v);
            for (size_t t = 0; t < tables.size(); ++t) {
                for (int half = 0; half < 2; ++half) {
                    (half ? tables[t]->half : tables[t]->full)(y.data(), cb.data(), cr.data(), got.data(), 256);
                    // Compares the whole row first; the search for single pixels is needed just
                    // for rows that differ.
                    if (got == expected) continue;
                    for (int j = 0; j < 256; ++j) {
                        if (got[j] == expected[j]) continue;
                        if (++mismatches <= 10) {
                            ADD_FAILURE() << LevelName(levels[t]) << (half ? " half" : " full") << " (Y " << j
                                          << ", Cb " << u << ", Cr " << v << "): expected 0x" << std::hex
                                          << expected[j] << ", got 0x" << got[j];
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Heap blocks sized exactly to what a kernel may read or write, at an offset from an aligned
// start, so the sanitizer build catches any access past the end.
struct Block {
    std::vector<uint8_t> bytes;
    int offset;
    // The bytes come from the caller's seeded generator, so a failing row comes back on the next
    // run. For size 0 and offset 0 the vector is empty and data() may be null, so a kernel given
    // such a row must not read it.
    Block(int size, int off, std::mt19937& rng) : bytes(static_cast<size_t>(size + off)), offset(off) {
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    }
    uint8_t* data() { return bytes.data() + offset; }
};

TEST(FrameConvertKernels, EveryLevelMatchesTheReferenceOnRandomUnalignedRows) {
    std::mt19937 rng(1234);
    for (SimdLevel level : BuiltLevels()) {
        const YuvKernels& k = YuvKernelsFor(level);
        for (int count = 0; count <= 67; ++count) {
            for (int trial = 0; trial < 8; ++trial) {
                // Kernels convert whole groups of four pixels and leave the rest alone: with count
                // 67, pixels 0 to 63 are written and 64 to 66 keep kUntouched. With count below 4
                // nothing is written.
                const int end = count / 4 * 4;
                // The source offsets are in bytes, offD in 16-bit pixels. The differing
                // multipliers give luma, chroma and output different misalignments within one
                // trial; trial 7 uses 3, 21 and 7.
                const int offY = trial * 5 % 32, offC = trial * 3 % 32, offD = trial % 16;
                for (int half = 0; half < 2; ++half) {
                    const int chroma = half ? end / 2 : end;
                    // The source blocks end exactly at the last sample a kernel may read, half as
                    // many chroma samples for the half form. Cr starts one byte further than Cb,
                    // so a kernel cannot rely on both having the same alignment.
                    Block y(end, offY, rng), cb(chroma, offC, rng), cr(chroma, offC + 1, rng);
                    // Sixteen spare pixels follow the row, and in got offD more precede it, so a
                    // vector store that runs over either end changes a kUntouched.
                    std::vector<uint16_t> want(static_cast<size_t>(count + 16), kUntouched);
                    std::vector<uint16_t> got(static_cast<size_t>(count + 16 + offD), kUntouched);
                    (half ? YuvRowHalfRef : YuvRowFullRef)(y.data(), cb.data(), cr.data(), want.data(), count);
                    (half ? k.half : k.full)(y.data(), cb.data(), cr.data(), got.data() + offD, count);
                    for (int j = 0; j < offD; ++j) ASSERT_EQ(got[j], kUntouched) << "written before the row";
                    for (int j = 0; j < count + 16; ++j) {
                        const uint16_t expect = j < end ? ModelPixel(y.data()[j], cb.data()[half ? j / 2 : j],
                                                                     cr.data()[half ? j / 2 : j])
                                                        : kUntouched;
                        // The reference is held to the model before the kernel is, so a failure
                        // tells which of the two is wrong.
                        ASSERT_EQ(want[j], expect) << "reference " << (half ? "half" : "full") << " count " << count
                                                   << " pixel " << j;
                        ASSERT_EQ(got[offD + j], expect) << LevelName(level) << (half ? " half" : " full")
                                                         << " count " << count << " pixel " << j;
                    }
                }
            }
        }
    }
}

// The full-width chroma row of one 4:2:2 row / even 4:2:0 row, and of an odd 4:2:0 row.
std::vector<uint8_t> ModelSpread(const uint8_t* q, int width) {
    // Needs (width + 1) / 2 samples in q. Even columns lie on a sample and odd ones take the
    // truncated mean of their neighbours, 31 and 40 giving 35. The last column copies its sample:
    // at width 8, column 7 would otherwise need q[4], past the four samples.
    std::vector<uint8_t> out(static_cast<size_t>(width));
    for (int j = 0; j < width; ++j) {
        const int k = j / 2;
        out[j] = (j % 2 == 0 || j == width - 1) ? q[k] : static_cast<uint8_t>((q[k] + q[k + 1]) / 2);
    }
    return out;
}

std::vector<uint8_t> ModelBlend(const uint8_t* e, const uint8_t* n, int width) {
    // Odd columns divide the sum of four samples once. Averaging two already truncated means can
    // come out lower: rows {0, 1} and {1, 2} give 4 / 4 = 1 here, but means 0 and 1 would give 0.
    std::vector<uint8_t> out(static_cast<size_t>(width));
    for (int j = 0; j < width; ++j) {
        const int k = j / 2;
        out[j] = (j % 2 == 0 || j == width - 1) ? static_cast<uint8_t>((e[k] + n[k]) / 2)
                                                : static_cast<uint8_t>((e[k] + e[k + 1] + n[k] + n[k + 1]) / 4);
    }
    return out;
}

TEST(FrameConvertKernels, ChromaRowsByHand) {
    const uint8_t q[] = {10, 20, 31, 40};
    const uint8_t e[] = {10, 20}, n[] = {30, 41};
    struct Case {
        int width;
        std::vector<uint8_t> spread, blend;
    };
    // Even widths repeat the last sample in the last column; odd widths end on a sample.
    const Case cases[] = {
        {8, {10, 15, 20, 25, 31, 35, 40, 40}, {}},
        {7, {10, 15, 20, 25, 31, 35, 40}, {}},
        {4, {10, 15, 20, 20}, {20, 25, 30, 30}},
        {3, {10, 15, 20}, {20, 25, 30}},
        {1, {10}, {20}},
    };
    for (SimdLevel level : BuiltLevels()) {
        const YuvKernels& k = YuvKernelsFor(level);
        for (const Case& c : cases) {
            std::vector<uint8_t> out(static_cast<size_t>(c.width));
            k.spread(q, out.data(), c.width);
            EXPECT_EQ(out, c.spread) << LevelName(level) << " spread width " << c.width;
            // An empty blend list means the case has no blend part: e and n hold two samples each,
            // which is enough up to width 4.
            if (c.blend.empty()) continue;
            k.blend(e, n, out.data(), c.width);
            EXPECT_EQ(out, c.blend) << LevelName(level) << " blend width " << c.width;
        }
    }
}

TEST(FrameConvertKernels, ChromaRowsMatchTheModelOnRandomUnalignedRows) {
    std::mt19937 rng(99);
    for (SimdLevel level : BuiltLevels()) {
        const YuvKernels& k = YuvKernelsFor(level);
        for (int width = 0; width <= 200; ++width) {
            // Rounds up, since an odd width ends on a sample of its own: width 7 needs 4. The
            // blocks have exactly this size, so an interpolation that reaches for a neighbour of
            // the last sample leaves the buffer.
            const int samples = (width + 1) / 2;
            for (int trial = 0; trial < 3; ++trial) {
                Block q(samples, trial * 7 % 32, rng), e(samples, trial * 3 % 32, rng), n(samples, trial * 11 % 32, rng);
                Block out(width + 1, trial * 5 % 32, rng);
                // A guard byte just past the row. It is set once and checked after both kernels,
                // so it covers the writes of spread and of blend.
                out.data()[width] = 0x5A;
                k.spread(q.data(), out.data(), width);
                ASSERT_EQ(std::vector<uint8_t>(out.data(), out.data() + width), ModelSpread(q.data(), width))
                    << LevelName(level) << " spread width " << width;
                k.blend(e.data(), n.data(), out.data(), width);
                ASSERT_EQ(std::vector<uint8_t>(out.data(), out.data() + width), ModelBlend(e.data(), n.data(), width))
                    << LevelName(level) << " blend width " << width;
                ASSERT_EQ(out.data()[width], 0x5A) << LevelName(level) << " wrote past width " << width;
            }
        }
    }
}

enum class Layout { L420, L422, L444 };

const char* LayoutName(Layout l) { return l == Layout::L420 ? "4:2:0" : l == Layout::L422 ? "4:2:2" : "4:4:4"; }

// One plane in a buffer with padding between rows; a negative stride stores the rows bottom-up.
struct Plane {
    std::vector<uint8_t> bytes;
    // Points into bytes at the picture's top row, whichever way the rows are stored. A copied
    // Plane would still point into the buffer of the one it came from, so pass planes by
    // reference.
    const uint8_t* top = nullptr;
    int stride = 0;
    int width = 0;
    Plane(int w, int rows, int pad, bool bottomUp, std::mt19937& rng) : width(w) {
        const int pitch = w + pad;
        bytes.resize(static_cast<size_t>(pitch) * rows + 1);
        // The padding is random too, so a conversion that takes padding for picture is likely to
        // give a wrong pixel.
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
        stride = bottomUp ? -pitch : pitch;
        // Bottom-up, the top row is the last one stored and the negative stride walks back from
        // it. Width 4, padding 3 and 3 rows give pitch 7: top is at byte 14 and row 2 at byte 0.
        top = bottomUp ? bytes.data() + static_cast<size_t>(pitch) * (rows - 1) : bytes.data();
    }
    uint8_t at(int row, int col) const { return top[static_cast<ptrdiff_t>(row) * stride + col]; }
};

struct FrameCase {
    int width, height;
    Layout layout;
    bool interpolate;
    bool bottomUp;
};

// The expected picture: the chroma of pixel (i, j) chosen or interpolated per pixel from the
// planes directly, then the model formula; columns past the last whole group keep kUntouched.
std::vector<uint16_t> ModelFrame(const FrameCase& c, const Plane& y, const Plane& u, const Plane& v) {
    const int w = c.width, h = c.height;
    std::vector<uint16_t> out(static_cast<size_t>(w) * h, kUntouched);
    auto chroma = [&](const Plane& p, int i, int j) -> int {
        if (c.layout == Layout::L444) return p.at(i, j);
        const int k = j / 2;
        const bool lastColumn = j == w - 1;
        const int row = c.layout == Layout::L420 ? i / 2 : i;
        // Without interpolation, neighbouring columns 2k and 2k + 1 share a sample, and in 4:2:0
        // so do rows 2r and 2r + 1.
        if (!c.interpolate) return p.at(row, k);
        const bool oddColumn = j % 2 == 1 && !lastColumn;
        // These rows have a chroma row of their own and are interpolated just across the columns.
        // What remains below is the odd rows of 4:2:0, which lie between two chroma rows.
        if (c.layout == Layout::L422 || i % 2 == 0) {
            return oddColumn ? (p.at(row, k) + p.at(row, k + 1)) / 2 : p.at(row, k);
        }
        // The last row of an even-height frame has no chroma row below, so it is blended with its
        // own: (a + a) / 2 is a, and (2a + 2b) / 4 equals (a + b) / 2. With an odd height the last
        // row is even and does not get here.
        const int next = i == h - 1 ? row : row + 1;
        return oddColumn ? (p.at(row, k) + p.at(row, k + 1) + p.at(next, k) + p.at(next, k + 1)) / 4
                         : (p.at(row, k) + p.at(next, k)) / 2;
    };
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w / 4 * 4; ++j) {
            out[static_cast<size_t>(i) * w + j] = ModelPixel(y.at(i, j), chroma(u, i, j), chroma(v, i, j));
        }
    }
    return out;
}

// The source's side of a conversion: the video surface and the chroma row buffers, each sized
// exactly, released at the end.
struct OpenVideo {
    // Sets up globals that the conversion writes through, so one instance may live at a time. A
    // failed surface is reported with EXPECT because a constructor cannot use the ASSERT macros,
    // which return from the function.
    explicit OpenVideo(int w, int h) {
        EXPECT_EQ(NewSurface(&VideoSurface, w, h, 16), 1);
        std::fill_n(reinterpret_cast<uint16_t*>(VideoSurface.buffer), static_cast<size_t>(w) * h, kUntouched);
        // One byte per picture column, not per chroma sample, because these buffers take chroma
        // already spread to full width.
        ChromaRowCb = new uint8_t[static_cast<size_t>(w)];
        ChromaRowCr = new uint8_t[static_cast<size_t>(w)];
    }
    ~OpenVideo() {
        FreeSurface(&VideoSurface);
        delete[] ChromaRowCb;
        delete[] ChromaRowCr;
        ChromaRowCb = ChromaRowCr = nullptr;
    }
    // Copies the picture out, so it outlives the next conversion into the same surface. Rows are
    // taken as lying one after another without padding; pixel p is row p / width, column p %
    // width.
    std::vector<uint16_t> Pixels() const {
        const uint16_t* p = reinterpret_cast<const uint16_t*>(VideoSurface.buffer);
        return std::vector<uint16_t>(p, p + static_cast<size_t>(VideoSurface.width) * VideoSurface.height);
    }
};

void Convert(Layout layout, const YuvFrame* f) {
    if (layout == Layout::L420) ConvFrame420(f);
    if (layout == Layout::L422) ConvFrame422(f);
    if (layout == Layout::L444) ConvFrame444(f);
}

TEST(FrameConvertFrames, OddSizesEveryLayoutBothChromaModesBothRowOrders) {
    // Width 2 holds no whole group of four, so that picture must stay untouched throughout. The
    // other widths leave remainders 0 to 3, and the heights are both even and odd, which decides
    // whether the last 4:2:0 row has to be interpolated between chroma rows.
    const int sizes[][2] = {{2, 2}, {4, 3}, {6, 5}, {7, 2}, {37, 23}, {64, 8}, {67, 9}, {130, 7}, {161, 4}};
    std::vector<FrameCase> cases;
    for (const auto& s : sizes) {
        for (Layout layout : {Layout::L420, Layout::L422, Layout::L444}) {
            for (bool interpolate : {false, true}) {
                for (bool bottomUp : {false, true}) cases.push_back({s[0], s[1], layout, interpolate, bottomUp});
            }
        }
    }
    LevelGuard guard;
    std::mt19937 rng(7);
    for (const FrameCase& c : cases) {
        // Subsampled sizes round up, so the last odd column or row still has chroma: 37 x 23 in
        // 4:2:0 has planes of 19 x 12.
        const int cw = c.layout == Layout::L444 ? c.width : (c.width + 1) / 2;
        const int ch = c.layout == Layout::L420 ? (c.height + 1) / 2 : c.height;
        // Different padding per plane; 4:4:4 thus also covers chroma strides unlike the luma's.
        const Plane y(c.width, c.height, 3, c.bottomUp, rng);
        const Plane u(cw, ch, 5, c.bottomUp, rng);
        const Plane v(cw, ch, 1, c.bottomUp, rng);
        const std::vector<uint16_t> expected = ModelFrame(c, y, u, v);
        const YuvFrame f = {y.top, u.top, v.top, y.stride, u.stride, v.stride, c.width, c.height};
        for (SimdLevel level : BuiltLevels()) {
            ForceSimdLevel(level);
            PlayerConfig.InterpolateUV = c.interpolate;
            // A fresh surface for each level, filled with kUntouched again; pixels left by the
            // previous level could otherwise hide ones this level failed to write.
            OpenVideo video(c.width, c.height);
            Convert(c.layout, &f);
            const std::vector<uint16_t> got = video.Pixels();
            for (size_t p = 0; p < got.size(); ++p) {
                ASSERT_EQ(got[p], expected[p]) << LevelName(level) << " " << LayoutName(c.layout) << " " << c.width
                                               << "x" << c.height << (c.interpolate ? " interpolated" : "")
                                               << (c.bottomUp ? " bottom-up" : "") << " row " << p / c.width
                                               << " column " << p % c.width;
            }
        }
    }
}

// The setting is read at each call, not cached: the same frame converts differently after a
// toggle, and the last chroma row of an even-height 4:2:0 frame is used alone.
TEST(FrameConvertFrames, InterpolationFollowsTheSettingAtEachCall) {
    LevelGuard guard;
    const int w = 8, h = 4;
    std::vector<uint8_t> y(w * h, 128);
    const uint8_t u[] = {0, 40, 80, 120, 200, 160, 120, 80};  // two chroma rows of four
    const uint8_t v[] = {128, 128, 128, 128, 128, 128, 128, 128};
    const YuvFrame f = {y.data(), u, v, w, 4, 4, w, h};
    for (SimdLevel level : BuiltLevels()) {
        ForceSimdLevel(level);
        OpenVideo video(w, h);
        PlayerConfig.InterpolateUV = false;
        ConvFrame420(&f);
        const std::vector<uint16_t> nearest = video.Pixels();
        // Unsmoothed, rows 0 and 1 both use chroma row 0 and the luma is constant, so they must be
        // identical. Column 1 repeats sample 0, with Cb 0.
        EXPECT_TRUE(std::equal(nearest.begin(), nearest.begin() + w, nearest.begin() + w)) << "rows 0 and 1 differ";
        EXPECT_EQ(nearest[1], ModelPixel(128, 0, 128));
        PlayerConfig.InterpolateUV = true;
        ConvFrame420(&f);
        const std::vector<uint16_t> smooth = video.Pixels();
        // Column 1 lies between samples 0 and 40, mean 20. In row 1 below, column 0 is (0 + 200) /
        // 2 = 100 and column 1 is (0 + 40 + 200 + 160) / 4 = 100.
        EXPECT_EQ(smooth[1], ModelPixel(128, 20, 128)) << LevelName(level);
        EXPECT_EQ(smooth[w + 0], ModelPixel(128, 100, 128)) << LevelName(level) << " row 1 mean of chroma rows";
        EXPECT_EQ(smooth[w + 1], ModelPixel(128, 100, 128)) << LevelName(level);
        EXPECT_EQ(smooth[w * 3 + 7], ModelPixel(128, 80, 128)) << LevelName(level) << " last row, last column";
        const uint8_t lastRow[w] = {200, 180, 160, 140, 120, 100, 80, 80};
        // After the call the buffer must still hold the chroma of picture row 3, the second chroma
        // row spread across the width. Comparing it is stricter than comparing pixels, which drop
        // low bits and could hide a small chroma difference.
        EXPECT_EQ(std::memcmp(ChromaRowCb, lastRow, w), 0) << LevelName(level) << " last row blended with a row below";
    }
}

TEST(FrameConvertFrames, Width6ConvertsOnlyTheFirstFourColumns) {
    LevelGuard guard;
    const int w = 6, h = 2;
    std::vector<uint8_t> y(w * h, 235), u(w * h, 128), v(w * h, 128);
    const YuvFrame f = {y.data(), u.data(), v.data(), w, w, w, w, h};
    for (SimdLevel level : BuiltLevels()) {
        ForceSimdLevel(level);
        // In 4:4:4 each pixel has its own chroma sample, so the setting must make no difference:
        // four pixels of luma 235 and two untouched, either way.
        for (bool interpolate : {false, true}) {
            PlayerConfig.InterpolateUV = interpolate;
            OpenVideo video(w, h);
            ConvFrame444(&f);
            const std::vector<uint16_t> pixels = video.Pixels();
            const std::vector<uint16_t> row(pixels.begin(), pixels.begin() + w);
            EXPECT_EQ(row, (std::vector<uint16_t>{0xFFDF, 0xFFDF, 0xFFDF, 0xFFDF, kUntouched, kUntouched}))
                << LevelName(level);
        }
    }
}

// Any level may be asked for, those above what the CPU runs included: the conversion then runs
// the best one it has and still gives the model's frame, never an instruction the CPU lacks.
TEST(FrameConvertDispatch, EveryRequestedLevelConvertsToTheModel) {
    LevelGuard guard;
    std::mt19937 rng(11);
    // Width 67 leaves three unconverted columns, and interpolated 4:2:0 uses both the spread and
    // the blend rules of the model, so one frame covers much of the conversion at each requested
    // level.
    const FrameCase c{67, 9, Layout::L420, true, false};
    const Plane y(c.width, c.height, 3, false, rng);
    const Plane u((c.width + 1) / 2, (c.height + 1) / 2, 5, false, rng);
    const Plane v((c.width + 1) / 2, (c.height + 1) / 2, 1, false, rng);
    const std::vector<uint16_t> expected = ModelFrame(c, y, u, v);
    const YuvFrame f = {y.top, u.top, v.top, y.stride, u.stride, v.stride, c.width, c.height};
    for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::Sse2, SimdLevel::Avx2}) {
        ForceSimdLevel(level);
        // The level in force may be lower than the one asked for but not above the detected one.
        // The comparison relies on the enum values rising from Scalar to Avx2.
        EXPECT_LE(static_cast<int>(CpuSimdLevel()), static_cast<int>(DetectedSimdLevel())) << LevelName(level);
        PlayerConfig.InterpolateUV = true;
        OpenVideo video(c.width, c.height);
        ConvFrame420(&f);
        EXPECT_EQ(video.Pixels(), expected) << "asked for " << LevelName(level);
    }
    PlayerConfig.InterpolateUV = false;
}

TEST(FitQuad, TextureCornersP1ToP4) {
    ASSERT_EQ(FitQuad.count, 4);
    // The quad holds pointers to the shared vertices, in order P1 to P4, so changing FitQuadVertex
    // changes the quad without rebuilding it.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(FitQuad.vertex[p], &FitQuadVertex[p]);
    // Taken before the call, to prove that setting the texture side leaves the screen corners
    // where they were.
    int screen[4][2];
    for (int p = 0; p < 4; ++p) {
        screen[p][0] = FitQuadVertex[p].x;
        screen[p][1] = FitQuadVertex[p].y;
    }
    SetFitQuadTexture(8, 2, 327, 241);
    // The corners go round the rectangle: the first two arguments give P1, the last two the
    // opposite corner P3, and P2 and P4 mix them as (327, 2) and (8, 241). Swapping P3 and P4
    // would cross the quad's edges.
    const int texture[4][2] = {{8, 2}, {327, 2}, {327, 241}, {8, 241}};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(FitQuadVertex[p].u, texture[p][0]) << "P" << p + 1;
        EXPECT_EQ(FitQuadVertex[p].v, texture[p][1]) << "P" << p + 1;
        EXPECT_EQ(FitQuadVertex[p].x, screen[p][0]) << "the texture side moved the screen side of P" << p + 1;
        EXPECT_EQ(FitQuadVertex[p].y, screen[p][1]) << "the texture side moved the screen side of P" << p + 1;
    }
}

}  // namespace
