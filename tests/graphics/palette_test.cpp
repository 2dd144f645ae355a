// Palette tables and searches on small palettes: ties, ranges, hue classes and weights, the
// direct and inverse tables against a brute-force search, the shading table, the conversions.
#include "graphics/palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

struct Palette {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(1024, 0);
    void Set(int i, int blue, int green, int red) {
        bytes[4 * i] = static_cast<uint8_t>(blue);
        bytes[4 * i + 1] = static_cast<uint8_t>(green);
        bytes[4 * i + 2] = static_cast<uint8_t>(red);
        bytes[4 * i + 3] = 0xEE;  // ignored
    }
    const uint8_t* data() const { return bytes.data(); }
};

// A palette whose entries 0..7 are distinct and whose other entries repeat entry 7.
Palette Small() {
    Palette p;
    const int colours[8][3] = {{0, 0, 0},   {255, 255, 255}, {0, 0, 200},   {0, 200, 0},
                               {200, 0, 0}, {100, 100, 100}, {40, 60, 200}, {10, 10, 10}};
    for (int i = 0; i < 256; ++i) {
        const int* c = colours[i < 8 ? i : 7];
        p.Set(i, c[0], c[1], c[2]);
    }
    return p;
}

TEST(Palette, NearestIndex) {
    const Palette p = Small();
    const struct {
        int first, last, blue, green, red, want;
    } cases[] = {
        {0, 255, 0, 0, 0, 0},        // exact
        {1, 255, 0, 0, 0, 7},        // index 0 left out: (10, 10, 10) is nearest
        {0, 255, 10, 10, 10, 7},     // exact, and the repeats of entry 7 lose the tie
        {8, 255, 0, 0, 0, 8},        // within the range, the lowest of equal entries
        {0, 255, 0, 0, 190, 2},      // red is the third byte
        {0, 255, 190, 0, 0, 4},
        {0, 6, 30, 50, 150, 6},
        {2, 4, 100, 100, 100, 2},    // equal distance to 2, 3 and 4: the lowest wins
        {-5, 999, 255, 255, 255, 1}, // a range outside the table is cut to it
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearestPaletteIndex(c.first, c.last, c.blue, c.green, c.red, p.data()), c.want)
            << c.first << ".." << c.last << " (" << c.blue << "," << c.green << "," << c.red << ")";
}

TEST(Palette, HueClass) {
    const struct {
        int p, q, r, want;
    } cases[] = {
        {5, 5, 5, 0x222}, {1, 2, 3, 0x333}, {3, 2, 1, 0x111}, {1, 3, 2, 0x133},
        {2, 1, 3, 0x331}, {2, 2, 9, 0x332}, {9, 0, 9, 0x321},
    };
    for (const auto& c : cases) EXPECT_EQ(HueClass(c.p, c.q, c.r), c.want) << c.p << "," << c.q << "," << c.r;
}

TEST(Palette, HueSearchFavoursTheSameHue) {
    Palette p;
    for (int i = 0; i < 256; ++i) p.Set(i, 0, 0, 0);
    p.Set(1, 120, 120, 120);  // grey, near in distance
    p.Set(2, 60, 60, 200);    // reddish like the wanted colour, farther
    // Wanted (100, 100, 160): plain distance picks the grey, weighting 0.45 the reddish one.
    EXPECT_EQ(NearestPaletteIndex(1, 2, 100, 100, 160, p.data()), 1);
    EXPECT_EQ(NearestPaletteIndexHue(1, 2, 100, 100, 160, p.data(), 0.45), 2);
    EXPECT_EQ(NearestPaletteIndexHue(1, 2, 100, 100, 160, p.data(), 1.0), 1);
    // A weight of 0 makes every same-class candidate distance 0; the first one wins at once.
    p.Set(3, 10, 10, 250);
    EXPECT_EQ(NearestPaletteIndexHue(1, 3, 100, 100, 160, p.data(), 0.0), 2);
}

// Brute-force nearest index, written plainly here.
int Brute(const Palette& p, int first, int blue, int green, int red) {
    int best = first, bestD = 1 << 30;
    for (int i = first; i < 256; ++i) {
        const int db = p.bytes[4 * i] - blue, dg = p.bytes[4 * i + 1] - green, dr = p.bytes[4 * i + 2] - red;
        const int d = db * db + dg * dg + dr * dr;
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

TEST(Palette, TablesAgainstBruteForce) {
    Palette p;
    std::mt19937 rng(7);
    for (int i = 0; i < 256; ++i) p.Set(i, static_cast<int>(rng() & 255), static_cast<int>(rng() & 255), static_cast<int>(rng() & 255));
    p.Set(9, 0xF8, 0x84, 0x42);
    BuildPaletteTables(p.data());
    EXPECT_EQ(PaletteTables.rgb15[9], (0x42 / 8) << 10 | (0x84 / 8) << 5 | 0xF8 / 8);
    EXPECT_EQ(PaletteTables.rgb16[9], (0x42 / 8) << 11 | (0x84 / 4) << 5 | 0xF8 / 8);
    EXPECT_EQ(PaletteTables.rgb32[9], 0x4284F8u);
    for (int c = 0; c < 32768; ++c)
        ASSERT_EQ(PaletteTables.inverse[c], Brute(p, 0, (c & 31) * 8, ((c >> 5) & 31) * 8, (c >> 10) * 8)) << c;

    // The hue form leaves index 0 out.
    Palette q = Small();
    BuildPaletteTablesHue(q.data(), 0.45);
    EXPECT_NE(PaletteTables.inverse[0], 0);
    EXPECT_EQ(PaletteTables.inverse[0x7FFF], 1);
}

TEST(Palette, ShadeTableOnAGreyRamp) {
    Palette p;
    for (int i = 0; i < 256; ++i) p.Set(i, i, i, i);
    BuildShadeTable(p.data());
    for (int k = 0; k < 256; ++k) {
        const uint8_t* row = PaletteTables.shade[k];
        EXPECT_EQ(row[0], 1) << k;  // the nearest to black among 1..255
        EXPECT_EQ(row[63], 255) << k;
        EXPECT_EQ(row[31], k);
        EXPECT_EQ(row[32], k);
        // Darker to brighter across the row (colour 0 lies below the black it shades towards).
        for (int m = 1; m < 64 && k > 0; ++m) EXPECT_LE(row[m - 1], row[m]) << k << " column " << m;
    }
    // Every other column exactly: the fraction j/31 is accumulated in single-precision steps of
    // 0.032258064 and the mixed value truncated before the search. On a grey ramp the nearest of
    // 1..255 to a value v is v itself (1 for 0); black is index 1 and white 255.
    float fraction = 0.0f;
    int differsFromExactThirtyFirsts = 0;
    for (int j = 1; j < 31; ++j) {
        fraction += 0.032258064f;
        for (int k = 0; k < 256; ++k) {
            const float c = static_cast<float>(k);
            const int dark = static_cast<int>(c + (1.0f - c) * fraction);
            const int bright = static_cast<int>(c + (255.0f - c) * fraction);
            EXPECT_EQ(PaletteTables.shade[k][31 - j], dark < 1 ? 1 : dark) << k << " column " << 31 - j;
            EXPECT_EQ(PaletteTables.shade[k][32 + j], bright) << k << " column " << 32 + j;
            differsFromExactThirtyFirsts += bright != k + (255 - k) * j / 31;
        }
    }
    // The table is only pinned if the accumulated rule gives other entries than exact fractions.
    EXPECT_GT(differsFromExactThirtyFirsts, 0);
    BuildShadeTableHue(p.data(), 0.45);
    EXPECT_EQ(PaletteTables.shade[77][31], 77);
    // Every grey shares white's hue class, and 3 * 0.45^2 truncates to 0: index 254 already
    // counts as an exact match.
    EXPECT_EQ(PaletteTables.shade[77][63], 254);
}

TEST(Palette, ConversionsThroughTheTables) {
    const Palette p = Small();
    BuildPaletteTables(p.data());
    Surface s8, s16, other;
    ASSERT_EQ(NewSurface(&s8, 4, 2, 8), 1);
    ASSERT_EQ(NewSurface(&s16, 4, 2, 16), 1);
    ASSERT_EQ(NewSurface(&other, 4, 3, 16), 1);
    for (int i = 0; i < 8; ++i) s8.buffer[i] = static_cast<uint8_t>(i);
    Convert8To16(&s16, &s8);
    const auto* px = reinterpret_cast<const uint16_t*>(s16.buffer);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(px[i], PaletteTables.rgb16[i]) << i;
    EXPECT_EQ(px[1], 0xFFFF);
    EXPECT_EQ(px[4], 0x0019);  // blue 200

    std::memset(s8.buffer, 0xAA, 8);
    Convert16To8(&s8, &s16);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s8.buffer[i], i) << "round trip of " << i;

    // Wrong depths, sizes or missing surfaces change nothing.
    std::memset(s8.buffer, 0xAA, 8);
    Convert16To8(&s8, &other);
    Convert16To8(&s8, nullptr);
    Convert16To8(&s8, &s8);
    Convert8To16(&other, &s8);
    Convert8To16(&s16, &s16);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s8.buffer[i], 0xAA);
    FreeSurface(&s8);
    FreeSurface(&s16);
    FreeSurface(&other);
}

}  // namespace
