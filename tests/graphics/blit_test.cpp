// Blits, whole-buffer colour operations, clears and the palette conversion: the colour formulas
// over every component value, placement against a per-pixel model, and each SIMD level's kernels
// against the reference kernels.
#include "graphics/blit.h"

#include <gtest/gtest.h>

#include "tests/support/simd.h"

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "graphics/blit_kernels.h"
#include "graphics/color.h"
#include "graphics/cpu.h"

namespace {

// Ties a surface's buffer to a scope, so that it is released even when a failed ASSERT or FAIL
// leaves the test early.
struct Owned {
    Surface s{};
    Owned() = default;
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow. A failed allocation is reported, but the test runs on.
    Owned(int width, int height, int bpp) { EXPECT_EQ(NewSurface(&s, width, height, static_cast<signed char>(bpp)), 1); }
    // A copy would hold the same buffer pointer, and both destructors would free it.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { FreeSurface(&s); }
};

using LevelGuard = vorn_test::SimdLevelGuard;
using vorn_test::LevelName;

// A level's kernel getter can return null, and the two flags pass on which tables exist. Each test
// that loops over this list then runs once per level.
std::vector<SimdLevel> BuiltLevels() {
    return vorn_test::LevelsToTest(Sse2BlitKernels() != nullptr, Avx2BlitKernels() != nullptr);
}

// floor((a * (L + 1) + b * (31 - L)) / 32) per component, with a the weighted side.
uint16_t ModelMix(uint16_t a, uint16_t b, int level) {
    // The weights always add up to 32. At L = 31 the result is a alone, but at L = 0 a still
    // counts for 1/32, so the formula itself has no level that leaves b untouched.
    const int wa = level + 1;
    const int wb = 31 - level;
    auto part = [&](int shift, int max) {
        const int ca = (a >> shift) & max;
        const int cb = (b >> shift) & max;
        // Both products are nonnegative, so integer division is the floor. With ca = 31, cb = 0
        // and L = 11 this gives 31 * 12 / 32 = 372 / 32 = 11.
        return ((ca * wa + cb * wb) / 32) << shift;
    };
    // The fields are red in bits 11 to 15, green in bits 5 to 10 and blue in bits 0 to 4. Each is
    // mixed by itself, so no remainder carries into its neighbour.
    return static_cast<uint16_t>(part(11, 31) | part(5, 63) | part(0, 31));
}

// Every red and blue value (32) and every green value (64) appears once in 0..63, in different
// orders, so pairs of these cover all component pairs of every component.
uint16_t Diagonal(int j) {
    // Multiplying by the odd number 7 permutes the values modulo 32, so red runs through all of
    // them in another order than blue. For j = 5 the fields are red 38 & 31 = 6, green 5 and blue
    // 5, which makes 0x30A5.
    return static_cast<uint16_t>((((7 * j + 3) & 31) << 11) | (j << 5) | (j & 31));
}

TEST(BlitColour, FormulaExamples) {
    EXPECT_EQ(Blend(0xFFFF, 0, 31), 0);
    // At L = 0 white keeps 31 of 32 parts: 31 * 31 / 32 = 30 for red and blue, and 63 * 31 / 32 =
    // 61 for green.
    EXPECT_EQ(Blend(0xFFFF, 0, 0), (30 << 11) | (61 << 5) | 30);
    EXPECT_EQ(Blend(0x1234, 0xABCD, 31), 0xABCD);
    // Mix weights its first argument and Blend its second, so at the full level the same two
    // colours give opposite results.
    EXPECT_EQ(Mix(0x1234, 0xABCD, 31), 0x1234);
}

// Tint and mix kernels of every level over all component pairs and all levels L.
TEST(BlitColour, KernelsMatchFloorFormulaExhaustively) {
    std::vector<uint16_t> sources(64);
    // Sources and the other operand come from the same 64 colours. Pairing each with each covers
    // every pair of component values without going through all pairs of 16-bit pixels.
    for (int j = 0; j < 64; ++j) sources[j] = Diagonal(j);
    for (SimdLevel level : BuiltLevels()) {
        const BlitKernels& k = BlitKernelsFor(level);
        for (int l = 0; l < 32; ++l) {
            for (int t = 0; t < 64; ++t) {
                const uint16_t other = Diagonal(t);
                // A tint does not depend on what was in the destination, so any filler will do. A
                // mix reads the destination, which therefore starts as the second operand.
                std::vector<uint16_t> tinted(64, 0x5555);
                std::vector<uint16_t> mixed(64, other);
                // The fields are key, tint colour and level. The key stays 0 because neither of
                // the two kernels used here is a keyed one.
                const BlitArgs args{0, other, l};
                // Both strides can be 0 because the block is a single row of 64 pixels and no
                // second row is ever addressed.
                k.forward[kBlitTinted16](reinterpret_cast<uint8_t*>(tinted.data()), 0,
                                         reinterpret_cast<const uint8_t*>(sources.data()), 0, 64, 1, args);
                k.forward[kBlitMixed16](reinterpret_cast<uint8_t*>(mixed.data()), 0,
                                        reinterpret_cast<const uint8_t*>(sources.data()), 0, 64, 1, args);
                for (int j = 0; j < 64; ++j) {
                    // The operands trade places between the two models: a tint gives L + 1 parts
                    // to the tint colour, a mix gives them to the source pixel.
                    const uint16_t wantTint = ModelMix(other, sources[j], l);
                    const uint16_t wantMix = ModelMix(sources[j], other, l);
                    ASSERT_EQ(tinted[j], wantTint) << LevelName(level) << " Blend(S=" << sources[j] << ", T=" << other
                                                   << ", L=" << l << ")";
                    ASSERT_EQ(mixed[j], wantMix) << LevelName(level) << " Mix(S=" << sources[j] << ", D=" << other
                                                 << ", L=" << l << ")";
                    // The functions for single pixels are held to the same model, so they and the
                    // kernels cannot drift apart.
                    ASSERT_EQ(Blend(sources[j], other, l), wantTint);
                    ASSERT_EQ(Mix(sources[j], other, l), wantMix);
                }
            }
        }
    }
}

// ---- Placement ----------------------------------------------------------------------------

enum class Op { Copy16, Keyed16, Tinted16, KeyedTinted16, Mixed16, KeyedMixed16, Copy8, Keyed8 };

// Pairs a public blit with the rule by which the model imitates it. The run member hides the extra
// colour or level argument, so that all eight blits can be called alike.
struct OpCase {
    const char* name;
    Op op;
    int bpp;
    std::function<void(const Surface*, int, int, int)> run;
};

constexpr uint32_t kBlendColour = 0xAB12F00Du;  // L = 0xAB & 31 = 11; bits 16..23 and 29..31 are noise
constexpr uint32_t kMixLevel = 0x35u;           // L = 21; bit 5 is noise

const std::vector<OpCase>& OpCases() {
    static const std::vector<OpCase> cases = {
        {"Blit16", Op::Copy16, 16, [](const Surface* s, int x, int y, int f) { Blit16(s, x, y, f); }},
        {"BlitKeyed16", Op::Keyed16, 16, [](const Surface* s, int x, int y, int f) { BlitKeyed16(s, x, y, f); }},
        {"BlitTinted16", Op::Tinted16, 16,
         [](const Surface* s, int x, int y, int f) { BlitTinted16(s, x, y, f, kBlendColour); }},
        {"BlitKeyedTinted16", Op::KeyedTinted16, 16,
         [](const Surface* s, int x, int y, int f) { BlitKeyedTinted16(s, x, y, f, kBlendColour); }},
        {"BlitMixed16", Op::Mixed16, 16,
         [](const Surface* s, int x, int y, int f) { BlitMixed16(s, x, y, f, kMixLevel); }},
        {"BlitKeyedMixed16", Op::KeyedMixed16, 16,
         [](const Surface* s, int x, int y, int f) { BlitKeyedMixed16(s, x, y, f, kMixLevel); }},
        {"Blit8", Op::Copy8, 8, [](const Surface* s, int x, int y, int f) { Blit8(s, x, y, f); }},
        {"BlitKeyed8", Op::Keyed8, 8, [](const Surface* s, int x, int y, int f) { BlitKeyed8(s, x, y, f); }},
    };
    return cases;
}

// The model: every source pixel (c, r) of the buffer's top-left block is the pixel
// (xs, ys) = (minX + c, maxY - r) relative to the source origin, drawn at (x +/- xs, y +/- ys)
// when that lies inside the current view.
void ModelBlit(const Surface& cur, uint8_t* dstBuffer, const Surface& src, int x, int y, int flags, Op op) {
    // The pixel size comes from the source, and the model uses it for the destination too, so both
    // must have the same depth.
    const int bytes = PixelBytes(src.bitsPerPixel);
    // The block's size is taken from the source's view limits. A 37 x 9 source with its origin at
    // (3, 2) has x from -3 to 33 and y from -2 to 6, still 37 columns and 9 rows.
    const int columns = src.maxX - src.minX + 1;
    const int rows = src.maxY - src.minY + 1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int xs = src.minX + c;
            // The buffer begins with the top row, so r = 0 belongs to the largest y, and y falls
            // as r grows.
            const int ys = src.maxY - r;
            // A mirror negates the offset from the source's origin, so the origin pixel stays at
            // (x, y) and the rest changes sides.
            const int dx = (flags & 1) ? x - xs : x + xs;
            const int dy = (flags & 2) ? y - ys : y + ys;
            // The test is made per pixel and in view coordinates, before the origin is added. This
            // is the plain form of the clipping that the real blits must match.
            if (dx < cur.minX || dx > cur.maxX || dy < cur.minY || dy > cur.maxY) continue;
            const int ax = cur.orgX + dx;
            const int ay = cur.orgY + dy;
            // Absolute y counts from the bottom and the buffer from the top: on a surface 48 rows
            // high, y = 4 is row 48 - 1 - 4 = 43.
            uint8_t* d = dstBuffer + (cur.height - 1 - ay) * cur.bytesPerLine + ax * bytes;
            const uint8_t* s = src.buffer + r * src.bytesPerLine + c * bytes;
            if (bytes == 1) {
                // Keyed 8-bit pixels are compared with 0 and not with the surface's mask colour,
                // unlike the 16-bit case below.
                if (op == Op::Keyed8 && *s == 0) continue;
                *d = *s;
                continue;
            }
            uint16_t p, old;
            std::memcpy(&p, s, 2);
            std::memcpy(&old, d, 2);
            const bool keyed = op == Op::Keyed16 || op == Op::KeyedTinted16 || op == Op::KeyedMixed16;
            // Only the low 16 bits of the mask take part, matching the width of a pixel.
            if (keyed && p == static_cast<uint16_t>(src.maskColor)) continue;
            uint16_t out = p;
            if (op == Op::Tinted16 || op == Op::KeyedTinted16) {
                // The level 11 is written out here and again as bits 24 to 28 of kBlendColour. The
                // two have to be changed together, as do the 21 below and kMixLevel.
                out = ModelMix(static_cast<uint16_t>(kBlendColour), p, 11);
            } else if (op == Op::Mixed16 || op == Op::KeyedMixed16) {
                out = ModelMix(p, old, 21);
            }
            std::memcpy(d, &out, 2);
        }
    }
}

// The generator starts from the given seed each time, so equal seeds on surfaces of equal size and
// depth give identical contents. Several tests use this to prepare two destinations alike.
void FillRandom(Surface& s, uint32_t seed, uint32_t key) {
    std::mt19937 rng(seed);
    for (int i = 0; i < s.sizeBytes; i += PixelBytes(s.bitsPerPixel)) {
        const uint32_t v = rng();
        const uint32_t pixel = (v >> 28) < 4 ? key : v;  // a quarter of the pixels are the key
        if (s.bitsPerPixel == 8) {
            s.buffer[i] = static_cast<uint8_t>(pixel);
        } else {
            const auto p = static_cast<uint16_t>(pixel);
            std::memcpy(s.buffer + i, &p, 2);
        }
    }
}

struct ViewCase {
    const char* name;
    View view;
};

TEST(BlitPlacement, AllBlitsAllFlagsAroundEveryViewEdgeMatchModel) {
    LevelGuard guard;
    const ViewCase views[] = {
        {"offset origin inside", View{12, 9, 30, 25, -7, -5}},    // abs 5..42 x 4..34
        {"origin beyond the clip", View{50, 40, -2, -3, -45, -36}},  // abs 5..48 x 4..37
        {"whole surface", View{0, 0, 63, 47, 0, 0}},
    };
    struct SourceCase {
        int width, height, orgX, orgY;
    };
    // The small source is 7 pixels wide, less than one 16-byte vector at either depth. The 37
    // pixels of the other leave a rest after full vectors of 16 or 32 bytes, and its shifted
    // origin tests mirroring about a point inside the picture.
    const SourceCase sources[] = {{7, 5, 0, 0}, {37, 9, 3, 2}};

    for (SimdLevel level : BuiltLevels()) {
        ForceSimdLevel(level);
        for (const OpCase& op : OpCases()) {
            for (const SourceCase& sc : sources) {
                Owned src(sc.width, sc.height, op.bpp);
                FillRandom(src.s, 7u + static_cast<uint32_t>(sc.width), op.bpp == 8 ? 0u : 0x1234u);
                // The 8-bit mask is set to 5 on purpose while the filler uses 0 as its key, so a
                // blit that looked at the mask would differ from the model.
                src.s.maskColor = op.bpp == 8 ? 5 : 0x1234;  // BlitKeyed8 keys on 0 whatever the mask
                SetSurfaceOrigin(&src.s, sc.orgX, sc.orgY);
                for (const ViewCase& vc : views) {
                    Owned dst(64, 48, op.bpp);
                    SetSurfaceView(&dst.s, &vc.view);
                    const Surface& v = dst.s;
                    const int w = sc.width, h = sc.height;
                    // The distance of 1000 exceeds every size used here, so these positions clip
                    // the picture away completely.
                    std::vector<int> xs{v.minX - 1000, v.maxX + 1000};
                    std::vector<int> ys{v.minY - 1000, v.maxY + 1000};
                    // Around each edge the offsets step through just missing it, touching it with
                    // one pixel and lying fully inside. They go out to both -w - 1 and w + 1
                    // because a mirrored picture extends to the other side of x.
                    for (int edge : {v.minX, v.maxX})
                        for (int d : {-w - 1, -w, -w + 1, -1, 0, 1, w - 1, w, w + 1}) xs.push_back(edge + d);
                    for (int edge : {v.minY, v.maxY})
                        for (int d : {-h - 1, -h, -h + 1, -1, 0, 1, h - 1, h, h + 1}) ys.push_back(edge + d);
                    const int midX = (v.minX + v.maxX) / 2, midY = (v.minY + v.maxY) / 2;
                    // There are 20 positions along x, 20 along y and 16 near the corners, 56 in
                    // all. Trying every x with every y would give 400 and add little, since one
                    // axis is already held at the middle of the view.
                    std::vector<std::pair<int, int>> positions;
                    for (int x : xs) positions.emplace_back(x, midY);
                    for (int y : ys) positions.emplace_back(midX, y);
                    // The corner positions cut the picture on both axes at once, which the two
                    // lines through the middle do not do.
                    for (int x : {v.minX - 1, v.minX, v.maxX - 2, v.maxX})
                        for (int y : {v.minY - 1, v.minY, v.maxY - 2, v.maxY}) positions.emplace_back(x, y);

                    for (int flags = 0; flags < 4; ++flags) {
                        for (auto [x, y] : positions) {
                            // The same seed restores the destination before each blit, so no
                            // result depends on the one before it.
                            FillRandom(dst.s, 99, 0);
                            // The model draws into a copy of the destination, so it reads the same
                            // old pixels for mixing as the real blit does.
                            std::vector<uint8_t> want(dst.s.buffer, dst.s.buffer + dst.s.sizeBytes);
                            ModelBlit(dst.s, want.data(), src.s, x, y, flags, op.op);
                            // SelectSurface reports success as -1, not 1.
                            ASSERT_EQ(SelectSurface(&dst.s), -1);
                            op.run(&src.s, x, y, flags | 0x10);  // bits above 1 are not flags
                            const std::vector<uint8_t> got(dst.s.buffer, dst.s.buffer + dst.s.sizeBytes);
                            // The whole buffer is compared, so a pixel written outside the view
                            // fails the test just like a wrong one inside.
                            if (got != want) {
                                // The search needs no bound, since both vectors have the same size
                                // and are known to differ.
                                size_t i = 0;
                                while (got[i] == want[i]) ++i;
                                FAIL() << op.name << " " << LevelName(level) << " source " << w << "x" << h
                                       << " view '" << vc.name << "' flags " << flags << " at (" << x << ", " << y
                                       << "): first wrong byte " << i << " want " << int{want[i]} << " got "
                                       << int{got[i]};
                            }
                        }
                    }
                }
            }
        }
    }
}

// Fixed expectations that the model above must agree with, on a source whose pixels name their
// own column and row.
TEST(BlitPlacement, MirrorsAndEdgeCuts) {
    Owned src(10, 10, 16);
    auto* sp = reinterpret_cast<uint16_t*>(src.s.buffer);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) sp[r * 10 + c] = static_cast<uint16_t>(0x100 * (9 - r) + c + 1);  // 0x100*y + x + 1
    Owned dst(640, 480, 16);
    // Takes surface coordinates with y upward from the bottom, so y = 0 reads buffer row 479.
    auto at = [&](int x, int y) { return reinterpret_cast<uint16_t*>(dst.s.buffer)[(479 - y) * 640 + x]; };
    // An ASSERT inside a lambda leaves only the lambda. If selecting fails, the fill is skipped
    // and the test itself goes on with its failure recorded.
    auto reset = [&] {
        ASSERT_EQ(SelectSurface(&dst.s), -1);
        FillSurface16(0);
    };

    reset();
    // The cleared value 0 cannot be taken for a source pixel, because the pixel naming leaves the
    // lowest one at 1.
    Blit16(&src.s, 0, 0, 0);
    EXPECT_EQ(at(0, 0), 0x0001) << "bottom row at y = 0";
    EXPECT_EQ(at(0, 9), 0x0901) << "top row at y = 9";
    EXPECT_EQ(at(9, 9), 0x090A);

    reset();
    // With the vertical mirror, source row y lands on -y. Row 0 stays, and rows 1 to 9 go to -1 to
    // -9, outside the view.
    Blit16(&src.s, 0, 0, 2);
    EXPECT_EQ(at(0, 0), 0x0001) << "a vertical mirror keeps the bottom row at y = 0";
    EXPECT_EQ(at(0, 1), 0) << "the rest went below the view";

    reset();
    // Column c lands on 20 - c, so the ten columns cover x = 20 down to 11 and nothing reaches 21.
    Blit16(&src.s, 20, 5, 1);
    EXPECT_EQ(at(20, 5), 0x0001) << "leftmost column at x";
    EXPECT_EQ(at(19, 5), 0x0002);
    EXPECT_EQ(at(11, 5), 0x000A);
    EXPECT_EQ(at(21, 5), 0);

    reset();
    // With both mirrors, source pixel (9, 9) lands on (11, 11) and carries the value 0x100 * 9 + 9
    // + 1 = 0x090A.
    Blit16(&src.s, 20, 20, 3);
    EXPECT_EQ(at(20, 20), 0x0001);
    EXPECT_EQ(at(11, 11), 0x090A);

    reset();
    // Columns 0 to 2 fall on x = -3 to -1 and are cut. Column 3 is the first one visible, and
    // column 9 ends up at x = 6.
    Blit16(&src.s, -3, 0, 0);
    EXPECT_EQ(at(0, 0), 0x0004) << "cut on the left: visible part starts with source column 3";
    EXPECT_EQ(at(6, 0), 0x000A);
    EXPECT_EQ(at(7, 0), 0);

    reset();
    Blit16(&src.s, 5, 0, 1);  // columns land on 5, 4, ..., -4
    EXPECT_EQ(at(5, 0), 0x0001);
    EXPECT_EQ(at(0, 0), 0x0006) << "mirrored: the cut comes off the other end of each row";
}

// The mask colour is not set here, so the test depends on a new surface having black, 0, as its
// mask.
TEST(BlitPlacement, KeyedBlitWithBlackMaskKeepsDestinationUnderBlack) {
    Owned src(4, 2, 16);
    const uint16_t pixels[8] = {0, 0xF800, 0, 0x07E0, 0x001F, 0, 0xFFFF, 0};
    // One copy fills both rows, which works because rows of 4 pixels take exactly 8 bytes with no
    // padding.
    std::memcpy(src.s.buffer, pixels, sizeof pixels);
    Owned dst(4, 2, 16);
    ASSERT_EQ(SelectSurface(&dst.s), -1);
    FillSurface16(0x4321);
    BlitKeyed16(&src.s, 0, 0, 0);
    const uint16_t want[8] = {0x4321, 0xF800, 0x4321, 0x07E0, 0x001F, 0x4321, 0xFFFF, 0x4321};
    // Source and destination have the same size and the blit is not mirrored, so expected pixels
    // can be listed in plain buffer order, top row first.
    EXPECT_EQ(std::memcmp(dst.s.buffer, want, sizeof want), 0);
}

TEST(BlitPlacement, NothingDrawnForEmptyViewZeroMixOrMismatchedDepth) {
    Owned src(8, 8, 16);
    FillRandom(src.s, 3, 1);
    Owned src8(8, 8, 8);
    FillRandom(src8.s, 4, 1);
    Owned dst(16, 16, 16);
    FillRandom(dst.s, 5, 0);
    const std::vector<uint8_t> before(dst.s.buffer, dst.s.buffer + dst.s.sizeBytes);
    auto unchanged = [&] { return std::memcmp(before.data(), dst.s.buffer, before.size()) == 0; };

    ASSERT_EQ(SelectSurface(&dst.s), -1);
    // Level 0 is a case of its own: by the formula the source would still count for 1/32, but the
    // blit draws nothing at all.
    BlitMixed16(&src.s, 2, 2, 0, 0);
    BlitKeyedMixed16(&src.s, 2, 2, 0, 32);  // only bits 0..4 count: L = 0
    Blit16(nullptr, 0, 0, 0);
    Blit8(&src8.s, 0, 0, 0);   // 8-bit source into a 16-bit surface
    Blit16(&src8.s, 0, 0, 0);  // 8-bit source through the 16-bit blit
    EXPECT_TRUE(unchanged());

    const View empty{0, 0, 3, 10, 5, 0};  // minX > maxX
    // The view is changed on the selected surface and not on dst, so selecting dst again below
    // brings the full view back.
    SetSurfaceView(&CurrentSurface, &empty);
    Blit16(&src.s, 0, 0, 0);
    EXPECT_TRUE(unchanged());

    ASSERT_EQ(SelectSurface(&dst.s), -1);
    // The same blit must draw once the view is whole again; without this the earlier checks would
    // also pass if nothing were ever drawn.
    Blit16(&src.s, 4, 4, 0);
    EXPECT_FALSE(unchanged());
    EXPECT_EQ(SourceSurface.buffer, src.s.buffer) << "the source went through the source slot";
}

TEST(BlitPlacement, MixAtFullLevelIsACopy) {
    // At L = 31 the source has weight 32 and the destination weight 0, so p * 32 / 32 returns p
    // unchanged for each component.
    Owned src(13, 7, 16);
    FillRandom(src.s, 11, 0);
    Owned a(20, 20, 16), b(20, 20, 16);
    // Both destinations get the same random background, so the comparison also covers the pixels
    // around the picture.
    FillRandom(a.s, 12, 0);
    FillRandom(b.s, 12, 0);
    SelectSurface(&a.s);
    BlitMixed16(&src.s, 3, 4, 1, 31);
    SelectSurface(&b.s);
    Blit16(&src.s, 3, 4, 1);
    EXPECT_EQ(std::memcmp(a.s.buffer, b.s.buffer, static_cast<size_t>(a.s.sizeBytes)), 0);
}

// ---- Kernels: every SIMD level against the reference --------------------------------------

TEST(BlitKernels, SimdMatchesReferenceOnRandomOddUnalignedRows) {
    const BlitOp ops[] = {kBlitCopy16,  kBlitKeyed16, kBlitTinted16, kBlitKeyedTinted16,
                          kBlitMixed16, kBlitKeyedMixed16, kBlitCopy8, kBlitKeyed8};
    // The widths from 1 to 40 give every possible rest after 16-byte and 32-byte vectors, and the
    // larger ones sit around 64 or need many vectors.
    std::vector<int> widths;
    for (int w = 1; w <= 40; ++w) widths.push_back(w);
    for (int w : {63, 64, 65, 333}) widths.push_back(w);
    // The scalar kernels serve as the reference, which is why that level is skipped in the loop
    // below.
    const BlitKernels& ref = ScalarBlitKernels();
    std::mt19937 rng(2024);
    for (SimdLevel level : BuiltLevels()) {
        if (level == SimdLevel::Scalar) continue;
        const BlitKernels& k = BlitKernelsFor(level);
        for (BlitOp op : ops) {
            // This relies on the two 8-bit operations having the highest values in the BlitOp
            // enumeration.
            const int bytes = op >= kBlitCopy8 ? 1 : 2;
            for (int mirror = 0; mirror < 2; ++mirror) {
                for (int width : widths) {
                    for (int offset = 0; offset < 4; ++offset) {
                        for (int flipRows = 0; flipRows < 2; ++flipRows) {
                            const int height = 3;
                            // The gap of 9 pixels holds random bytes that no kernel may touch. As
                            // whole buffers are compared, a vector store running past the end of a
                            // row shows up.
                            const int pitch = (width + 9) * bytes;  // rows with a gap, odd in pixels
                            // The 64 spare bytes make room for the start offsets. The source
                            // starts at most 3 * 3 + 1 = 10 pixels in, which is 20 bytes at 16
                            // bpp.
                            std::vector<uint8_t> srcBuf(static_cast<size_t>(pitch * height + 64));
                            std::vector<uint8_t> dstA(srcBuf.size()), dstB(srcBuf.size());
                            const uint16_t key = static_cast<uint16_t>(rng());
                            for (size_t i = 0; i + 1 < srcBuf.size(); i += 2) {
                                // About a quarter of the values are the key. For 8-bit operations
                                // the value 0 makes two neighbouring key bytes at once.
                                const uint16_t v = (rng() & 3) == 0 ? (bytes == 1 ? 0 : key) : static_cast<uint16_t>(rng());
                                std::memcpy(&srcBuf[i], &v, 2);
                            }
                            for (auto& b : dstA) b = static_cast<uint8_t>(rng());
                            // Both destinations start equal, since keyed kernels leave some pixels
                            // alone and mixing kernels read the old ones.
                            dstB = dstA;
                            const BlitArgs args{key, static_cast<uint16_t>(rng()), static_cast<int>(rng() % 32)};
                            // Offsets of whole pixels: aligned to the pixel, never to the vector.
                            const int so = (offset * 3 + 1) * bytes, dOff = offset * bytes;
                            // A kernel gets the address of the source pixel that is drawn first. A
                            // mirrored kernel walks to the left, so it starts at the row's last
                            // pixel; with flipped rows it starts at the last row, and the negative
                            // stride leads it back.
                            const uint8_t* s = srcBuf.data() + so + (mirror ? (width - 1) * bytes : 0) +
                                               (flipRows ? (height - 1) * pitch : 0);
                            const ptrdiff_t srcStride = flipRows ? -pitch : pitch;
                            const BlitKernel fast = mirror ? k.mirrored[op] : k.forward[op];
                            const BlitKernel slow = mirror ? ref.mirrored[op] : ref.forward[op];
                            // Both kernels read the same source, which must not change, and each
                            // writes to its own destination with the same offset and pitch.
                            fast(dstA.data() + dOff, pitch, s, srcStride, width, height, args);
                            slow(dstB.data() + dOff, pitch, s, srcStride, width, height, args);
                            ASSERT_EQ(dstA, dstB) << LevelName(level) << " op " << op << " mirror " << mirror
                                                  << " width " << width << " offset " << offset << " flipRows "
                                                  << flipRows << " L " << args.level;
                        }
                    }
                }
            }
        }
    }
}

// ---- Whole-buffer operations, clears, conversion ------------------------------------------

TEST(BlitWholeBuffer, TintAndMixInBufferOrderIgnoringViews) {
    LevelGuard guard;
    for (SimdLevel level : BuiltLevels()) {
        ForceSimdLevel(level);
        // 37 x 5 makes 185 pixels, so treating the buffer as one run leaves a rest that does not
        // fill a vector.
        Owned src(37, 5, 16), dst(37, 5, 16);  // an odd pixel count
        FillRandom(src.s, 21, 0x0F0F);
        src.s.maskColor = 0x0F0F;
        // The view covers 2 x 2 pixels. An operation that respected it would leave most of the
        // buffer unchanged and fail against the model.
        const View narrow{5, 2, 1, 1, 0, 0};
        SetSurfaceView(&src.s, &narrow);
        SetSurfaceView(&dst.s, &narrow);
        const int count = src.s.sizeBytes / 2;
        std::vector<uint16_t> s(count), before(count), got(count);
        // The source pixels are saved now, because the last step of the loop overwrites the source
        // in place and still needs the old values.
        std::memcpy(s.data(), src.s.buffer, src.s.sizeBytes);

        struct Case {
            const char* name;
            std::function<void()> run;
            std::function<uint16_t(uint16_t, uint16_t)> model;
        };
        const uint32_t blend = 0x1D00F81Fu;  // L = 29, T = magenta
        // The models get the source pixel and the old destination pixel. In the first case for L =
        // 0 the level argument is 0xE0, whose low five bits are 0, so the destination must stay as
        // it was in spite of the nonzero argument.
        const Case cases[] = {
            {"TintSurface16", [&] { TintSurface16(&dst.s, &src.s, blend); },
             [](uint16_t p, uint16_t) { return ModelMix(0xF81F, p, 29); }},
            {"TintSurfaceKeyed16", [&] { TintSurfaceKeyed16(&dst.s, &src.s, blend); },
             [](uint16_t p, uint16_t d) { return p == 0x0F0F ? d : ModelMix(0xF81F, p, 29); }},
            {"MixSurface16", [&] { MixSurface16(&dst.s, &src.s, 6); },
             [](uint16_t p, uint16_t d) { return ModelMix(p, d, 6); }},
            {"MixSurfaceKeyed16", [&] { MixSurfaceKeyed16(&dst.s, &src.s, 6); },
             [](uint16_t p, uint16_t d) { return p == 0x0F0F ? d : ModelMix(p, d, 6); }},
            {"MixSurface16 L=0", [&] { MixSurface16(&dst.s, &src.s, 0xE0); }, [](uint16_t, uint16_t d) { return d; }},
            {"MixSurfaceKeyed16 L=0", [&] { MixSurfaceKeyed16(&dst.s, &src.s, 0); },
             [](uint16_t, uint16_t d) { return d; }},
        };
        for (const Case& c : cases) {
            // Each case starts from the same background, since the one before it has already
            // written to the destination.
            FillRandom(dst.s, 22, 0);
            std::memcpy(before.data(), dst.s.buffer, dst.s.sizeBytes);
            c.run();
            std::memcpy(got.data(), dst.s.buffer, dst.s.sizeBytes);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(got[i], c.model(s[i], before[i])) << c.name << " " << LevelName(level) << " pixel " << i;
        }

        // In place: the source is its own destination.
        std::vector<uint16_t> want(count);
        for (int i = 0; i < count; ++i) want[i] = ModelMix(0xF81F, s[i], 29);
        // The source still has its mask set, but the variant without a key tints every pixel,
        // including those equal to the mask.
        TintSurface16(&src.s, &src.s, blend);
        EXPECT_EQ(std::memcmp(src.s.buffer, want.data(), src.s.sizeBytes), 0) << LevelName(level);
    }
}

TEST(BlitWholeBuffer, NullOrSmallerSurfacesAreSafe) {
    Owned big(16, 16, 16), small(4, 4, 16);
    FillRandom(big.s, 1, 0);
    const std::vector<uint8_t> before(big.s.buffer, big.s.buffer + big.s.sizeBytes);
    // The value 0x1F000000 means level 31 with colour 0, so any pixel that is really processed
    // turns black.
    TintSurface16(nullptr, &big.s, 0x1F000000);
    TintSurface16(&big.s, nullptr, 0x1F000000);
    // A zeroed surface has no buffer and a size of 0, so there is no pixel to mix even at the full
    // level.
    Surface empty{};
    MixSurface16(&big.s, &empty, 31);
    EXPECT_EQ(std::memcmp(before.data(), big.s.buffer, before.size()), 0);
    // A smaller destination only gets its own pixels.
    TintSurface16(&small.s, &big.s, 0x1F000000);
    const auto* p = reinterpret_cast<const uint16_t*>(small.s.buffer);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0) << i;
}

TEST(BlitFill, WholeBufferIgnoringViewWithLowBitsOfColour) {
    Owned s16(9, 7, 16), s8(9, 7, 8);
    const View narrow{2, 2, 1, 1, 0, 0};
    SetSurfaceView(&s16.s, &narrow);
    SetSurfaceView(&s8.s, &narrow);
    SelectSurface(&s16.s);
    // Only bits 0 to 15 are the pixel, so the upper half 0x7FFF must have no effect.
    FillSurface16(0x7FFF5A3C);
    const auto* p = reinterpret_cast<const uint16_t*>(s16.s.buffer);
    // 9 x 7 = 63 pixels are checked as one run, all of them and not just the 2 x 2 that the view
    // admits.
    for (int i = 0; i < 63; ++i) ASSERT_EQ(p[i], 0x5A3C) << i;
    SelectSurface(&s8.s);
    // An 8-bit pixel keeps only the low byte: 0x1F7 becomes 0xF7.
    FillSurface8(0x1F7);
    for (int i = 0; i < 63; ++i) ASSERT_EQ(s8.s.buffer[i], 0xF7) << i;
}

// The one-pass clear around a placed picture against the clear followed by the blit: odd sizes,
// sources larger than the destination, views cut from the surface (the clear ignores them, the
// blit does not), origins away from the corner, positions off every edge and both kinds of colour
// (equal bytes, which clear by bytes, and unequal ones); every SIMD level.
TEST(BlitFill, ClearAroundAPictureEqualsClearThenBlit) {
    LevelGuard guard;
    const ViewCase views[] = {
        {"whole surface", View{0, 0, 36, 22, 0, 0}},
        {"offset origin inside", View{12, 9, 20, 10, -7, -5}},
        {"origin beyond the clip", View{40, 30, -6, -10, -36, -27}},
        {"empty", View{0, 0, 3, 3, 5, 5}},
    };
    // With narrowView the source shows only part of its own buffer, so the picture is smaller than
    // the surface that holds it.
    struct SourceCase {
        int width, height, orgX, orgY;
        bool narrowView;
    };
    // The destination is 37 x 23. The list has one source of exactly that size, one larger on both
    // axes and several smaller ones, down to 3 x 2.
    const SourceCase sources[] = {{7, 5, 0, 0, false},  {37, 23, 0, 0, false}, {41, 29, 0, 0, false},
                                  {13, 3, 2, 1, false}, {11, 9, 0, 0, true},   {3, 2, 0, 0, false}};
    for (SimdLevel level : BuiltLevels()) {
        ForceSimdLevel(level);
        for (const SourceCase& sc : sources) {
            Owned src(sc.width, sc.height, 16);
            FillRandom(src.s, 11u + static_cast<uint32_t>(sc.width), 0);
            SetSurfaceOrigin(&src.s, sc.orgX, sc.orgY);
            if (sc.narrowView) {
                // This leaves x from 2 to 6 and y from 1 to 5 of the 11 x 9 source.
                const View v{0, 0, 6, 5, 2, 1};
                SetSurfaceView(&src.s, &v);
            }
            for (const ViewCase& vc : views) {
                for (uint16_t colour : {uint16_t{0}, uint16_t{0x5A3C}}) {
                    // The range runs from -45 to 40, past the width of the widest source on the
                    // left and of the destination on the right. So the picture also lies entirely
                    // outside, where only the clear remains.
                    for (int x = -45; x <= 40; x += 5) {
                        for (int y = -32; y <= 28; y += 4) {
                            Owned want(37, 23, 16), got(37, 23, 16);
                            SetSurfaceView(&want.s, &vc.view);
                            SetSurfaceView(&got.s, &vc.view);
                            // Both surfaces get the same old contents, so a pixel that either path
                            // forgets to write does not differ by chance but is judged against the
                            // clear colour.
                            FillRandom(want.s, 5, 0);
                            FillRandom(got.s, 5, 0);
                            SelectSurface(&want.s);
                            // Bit 16 and bit 17 are set above the colour, and both paths must
                            // ignore them.
                            FillSurface16(0x30000 | colour);
                            Blit16(&src.s, x, y, 0);
                            SelectSurface(&got.s);
                            FillSurfaceAround16(0x30000 | colour, &src.s, x, y);
                            ASSERT_EQ(std::memcmp(want.s.buffer, got.s.buffer, static_cast<size_t>(want.s.sizeBytes)), 0)
                                << LevelName(level) << " source " << sc.width << "x" << sc.height << " view '" << vc.name
                                << "' colour " << colour << " at (" << x << ", " << y << ")";
                        }
                    }
                }
            }
        }
    }
    // A source that is the destination itself reads what the clear left, as the two steps do.
    Owned a(9, 7, 16), b(9, 7, 16);
    FillRandom(a.s, 3, 0);
    FillRandom(b.s, 3, 0);
    SelectSurface(&a.s);
    FillSurface16(0x1234);
    // The clear comes first and wipes the picture, so the blit copies 0x1234 onto 0x1234. The
    // combined call must not save the old pixels and draw them instead.
    Blit16(&a.s, 2, 1, 0);
    SelectSurface(&b.s);
    FillSurfaceAround16(0x1234, &b.s, 2, 1);
    EXPECT_EQ(std::memcmp(a.s.buffer, b.s.buffer, static_cast<size_t>(a.s.sizeBytes)), 0);
}

TEST(BlitConvert, PaletteToRgb16EveryIndex) {
    std::vector<uint8_t> palette(1024);
    std::mt19937 rng(5);
    for (auto& b : palette) b = static_cast<uint8_t>(rng());
    palette[4 * 7 + 0] = 8;  // blue
    palette[4 * 7 + 1] = 4;  // green
    palette[4 * 7 + 2] = 8;  // red
    Owned src(16, 16, 8), dst(16, 16, 16);
    // 16 x 16 pixels hold each index exactly once. They run backwards, so that an index differs
    // from its position and a mix-up of the two is noticed.
    for (int i = 0; i < 256; ++i) src.s.buffer[i] = static_cast<uint8_t>(255 - i);
    Convert8To16ByPalette(&dst.s, &src.s, palette.data());
    const auto* p = reinterpret_cast<const uint16_t*>(dst.s.buffer);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = &palette[4 * (255 - i)];
        // An entry is stored as blue, green, red and a fourth byte that is not used. Red and blue
        // lose 3 bits and green loses 2.
        const int want = ((e[2] / 8) << 11) | ((e[1] / 4) << 5) | (e[0] / 8);
        ASSERT_EQ(p[i], want) << "index " << 255 - i;
    }
    // Index 7 sits at position 248. Its components 8, 4 and 8 are the smallest that give 1 in each
    // field, so the result is 0x0800 + 0x0020 + 0x0001.
    EXPECT_EQ(p[255 - 7], 0x0821);
}

TEST(BlitConvert, MismatchedSurfacesAreLeftAlone) {
    // All palette bytes are 0xFF, so any pixel converted by mistake would become 0xFFFF and stand
    // out against the zeroed destinations.
    std::vector<uint8_t> palette(1024, 0xFF);
    // Each of the extra surfaces breaks one condition only: wide differs in width, deep in the
    // destination's depth and src16 in the source's depth.
    Owned src(8, 8, 8), dst(8, 8, 16), wide(9, 8, 16), deep(8, 8, 8), src16(8, 8, 16);
    std::memset(src.s.buffer, 1, 64);
    for (Surface* d : {&dst.s, &wide.s, &deep.s}) std::memset(d->buffer, 0, static_cast<size_t>(d->sizeBytes));
    Convert8To16ByPalette(&wide.s, &src.s, palette.data());    // sizes differ
    Convert8To16ByPalette(&deep.s, &src.s, palette.data());    // destination not 16 bpp
    Convert8To16ByPalette(&dst.s, &src16.s, palette.data());   // source not 8 bpp
    Convert8To16ByPalette(&dst.s, &src.s, nullptr);
    Convert8To16ByPalette(nullptr, &src.s, palette.data());
    for (Surface* d : {&dst.s, &wide.s, &deep.s})
        for (int i = 0; i < d->sizeBytes; ++i) ASSERT_EQ(d->buffer[i], 0);
}

}  // namespace
