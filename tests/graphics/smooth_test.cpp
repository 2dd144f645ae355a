// SmoothSurface16 against a direct 3 x 3 model at every SIMD level, its edge divisors, the
// surfaces it must leave alone, and the fast kernels against the reference kernel.
#include "graphics/smooth.h"

#include <gtest/gtest.h>

#include "tests/support/simd.h"

#include <cstring>
#include <random>
#include <vector>

#include "graphics/cpu.h"
#include "graphics/smooth_kernels.h"

namespace {

// Holds a surface and frees it at the end of the scope. Copying is ruled out because two owners
// would free the same buffer.
struct Owned {
    Surface s{};
    Owned(int width, int height, int bpp = 16) {
        EXPECT_EQ(NewSurface(&s, width, height, static_cast<signed char>(bpp)), 1);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { FreeSurface(&s); }
    uint16_t* Pixels() const { return reinterpret_cast<uint16_t*>(s.buffer); }
};

using LevelGuard = vorn_test::SimdLevelGuard;
using vorn_test::LevelName;

// A kernel getter that returns null means that kernel is not in this build, so its level is not
// offered for testing.
std::vector<SimdLevel> BuiltLevels() {
    return vorn_test::LevelsToTest(Sse2SmoothKernel() != nullptr, Avx2SmoothKernel() != nullptr);
}

// Buffer row 0 is the top row; the average of the existing pixels of the 3 x 3 block.
std::vector<uint16_t> ModelSmooth(const std::vector<uint16_t>& in, int width, int height) {
    std::vector<uint16_t> out(in.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int n = 0, red = 0, green = 0, blue = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = y + dy, xx = x + dx;
                    // Neighbours beyond the edge are left out, not repeated. With both sides at
                    // least 2 pixels long the count is therefore 4 in a corner, 6 along an edge
                    // and 9 inside.
                    if (yy < 0 || yy >= height || xx < 0 || xx >= width) continue;
                    const uint16_t p = in[yy * width + xx];
                    // The 5-6-5 channels are summed separately so that no carry runs from one into
                    // the next.
                    red += p >> 11;
                    green += (p >> 5) & 63;
                    blue += p & 31;
                    ++n;
                }
            }
            // Edges and the interior multiply by 682/4096 and 455/4096, slightly less than 1/6 and
            // 1/9, and then truncate. The model has to round the same way as the kernels: six
            // pixels of red 31 sum to 186, and 186 * 682 / 4096 gives 30, not 31. An exact
            // division here would make the comparison fail.
            auto avg = [n](int sum) { return n == 4 ? sum / 4 : n == 6 ? sum * 682 / 4096 : sum * 455 / 4096; };
            out[y * width + x] = static_cast<uint16_t>((avg(red) << 11) | (avg(green) << 5) | avg(blue));
        }
    }
    return out;
}

// The same seed gives the same picture on each run, so a failure can be repeated.
std::vector<uint16_t> RandomPixels(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> v(count);
    // Mostly random, with runs of full intensity so the largest sums appear too.
    for (auto& p : v) p = (rng() & 7) == 0 ? 0xFFFF : static_cast<uint16_t>(rng());
    return v;
}

TEST(Smooth, MatchesModelOnRandomImagesAtEveryLevel) {
    LevelGuard guard;
    std::vector<std::pair<int, int>> sizes{{3, 3}, {4, 3}, {3, 4}, {5, 7}, {33, 33}, {67, 45}, {64, 3}};
    for (int w = 3; w <= 67; ++w) sizes.emplace_back(w, 4);  // every tail length of both vector widths
    // Varies both sides at once: from 64 x 3 down to 22 x 45.
    for (int h = 3; h <= 45; h += 3) sizes.emplace_back(67 - h, h);
    for (SimdLevel level : BuiltLevels()) {
        ForceSimdLevel(level);
        for (auto [w, h] : sizes) {
            Owned src(w, h), dst(w, h);
            // The seed is derived from the size, so each SIMD level smooths the same picture at a
            // given size.
            const auto in = RandomPixels(static_cast<size_t>(w) * h, static_cast<uint32_t>(w * 100 + h));
            std::memcpy(src.s.buffer, in.data(), in.size() * 2);
            // Fills the target with a known pattern so that a pixel the kernel skips does not pass
            // by holding a plausible leftover.
            std::memset(dst.s.buffer, 0xA5, in.size() * 2);
            SmoothSurface16(&dst.s, &src.s);
            const auto want = ModelSmooth(in, w, h);
            for (size_t i = 0; i < want.size(); ++i) {
                ASSERT_EQ(dst.Pixels()[i], want[i]) << LevelName(level) << " " << w << "x" << h << " at column "
                                                    << i % w << " row " << i / w;
            }
        }
    }
}

// Follows from the truncating divisors. Nine red values of 31 sum to 279 and 279 * 455 / 4096 is
// 30; nine green values of 63 give 62. Edges come out the same with their own divisor, while a
// corner divides by exactly 4 and keeps 31 and 63.
TEST(Smooth, UniformWhiteDarkensEverywhereButTheCorners) {
    LevelGuard guard;
    for (SimdLevel level : BuiltLevels()) {
        ForceSimdLevel(level);
        const int w = 21, h = 6;
        Owned src(w, h), dst(w, h);
        std::fill(src.Pixels(), src.Pixels() + w * h, uint16_t{0xFFFF});
        SmoothSurface16(&dst.s, &src.s);
        constexpr uint16_t darker = (30 << 11) | (62 << 5) | 30;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
                ASSERT_EQ(dst.Pixels()[y * w + x], corner ? 0xFFFF : darker)
                    << LevelName(level) << " at " << x << ", " << y;
            }
        }
    }
}

// A refused call must leave the whole destination as it was. Each case breaks a condition on size
// or depth, and differing fill bytes in source and target would reveal even a plain copy.
TEST(Smooth, LeavesUnsuitableSurfacesUnchanged) {
    struct Case {
        const char* name;
        int dw, dh, dbpp, sw, sh, sbpp;
    };
    const Case cases[] = {
        {"2x2", 2, 2, 16, 2, 2, 16},          {"2 wide", 2, 10, 16, 2, 10, 16},
        {"2 high", 10, 2, 16, 10, 2, 16},     {"sizes differ", 10, 10, 16, 11, 10, 16},
        {"source 8 bpp", 10, 10, 16, 10, 10, 8}, {"destination 15 bpp", 10, 10, 15, 10, 10, 16},
    };
    for (const Case& c : cases) {
        Owned dst(c.dw, c.dh, c.dbpp), src(c.sw, c.sh, c.sbpp);
        std::memset(src.s.buffer, 0x77, static_cast<size_t>(src.s.sizeBytes));
        std::memset(dst.s.buffer, 0x11, static_cast<size_t>(dst.s.sizeBytes));
        SmoothSurface16(&dst.s, &src.s);
        for (int i = 0; i < dst.s.sizeBytes; ++i) ASSERT_EQ(dst.s.buffer[i], 0x11) << c.name;
    }
    Owned ok(4, 4);
    // These calls have no result to check; the test passes if they return. The last source is a
    // zeroed Surface, with no buffer and no size.
    SmoothSurface16(nullptr, &ok.s);
    SmoothSurface16(&ok.s, nullptr);
    Surface empty{};
    SmoothSurface16(&ok.s, &empty);
}

// The player always smooths into a second buffer; one surface given twice still gets the
// picture a second buffer would have received, not one built from already smoothed rows.
TEST(Smooth, SameSurfaceTwiceSmoothsTheOriginal) {
    const int w = 19, h = 7;
    Owned s(w, h);
    // The original is kept in its own vector because the call overwrites the surface, and the
    // model needs the unsmoothed pixels.
    const auto in = RandomPixels(static_cast<size_t>(w) * h, 9);
    std::memcpy(s.s.buffer, in.data(), in.size() * 2);
    SmoothSurface16(&s.s, &s.s);
    const auto want = ModelSmooth(in, w, h);
    EXPECT_EQ(std::memcmp(s.s.buffer, want.data(), want.size() * 2), 0);
}

// Calls the kernels directly, without the checks and setup of SmoothSurface16, and takes the
// scalar kernel as the truth.
TEST(Smooth, SimdKernelsMatchReferenceOnUnalignedBuffers) {
    const SmoothKernel ref = ScalarSmoothKernel;
    for (SimdLevel level : BuiltLevels()) {
        // The scalar kernel is the reference, so comparing it with itself would prove nothing.
        if (level == SimdLevel::Scalar) continue;
        const SmoothKernel fast = SmoothKernelFor(level);
        // Widths just below, at and just above 8 and 16 pixels, the number of 16-bit pixels in a
        // 128-bit and a 256-bit vector, plus one long row.
        for (int w : {3, 7, 8, 9, 15, 16, 17, 31, 33, 641}) {
            for (int offset = 1; offset < 4; ++offset) {  // pixels past a vector boundary
                const int h = 5;
                const auto in = RandomPixels(static_cast<size_t>(w * h + offset), static_cast<uint32_t>(w + offset));
                // Both outputs start equal and are compared whole, including the pixels before the
                // offset, so a write ahead of the picture is noticed.
                std::vector<uint16_t> a(in.size(), 0x1234), b(in.size(), 0x1234);
                std::vector<uint16_t> scratch(SmoothScratchWords(w), 0xBEEF);  // not zero on entry
                const auto* src = reinterpret_cast<const uint8_t*>(in.data() + offset);
                fast(reinterpret_cast<uint8_t*>(a.data() + offset), w * 2, src, w * 2, w, h, scratch.data());
                // The fast kernel may have changed the scratch rows. Refilling them gives the
                // reference the same non-zero start, so neither kernel can lean on cleared memory.
                std::fill(scratch.begin(), scratch.end(), uint16_t{0xBEEF});
                ref(reinterpret_cast<uint8_t*>(b.data() + offset), w * 2, src, w * 2, w, h, scratch.data());
                ASSERT_EQ(a, b) << LevelName(level) << " width " << w << " offset " << offset;
            }
        }
    }
}

}  // namespace
