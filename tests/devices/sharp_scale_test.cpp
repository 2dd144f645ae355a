// The sharp scaler of the window surface: whole multiples are plain pixel copies, other sizes
// soften only the block edges, host colours are the nearest 8-bit levels, and a present of
// a few changed rows leaves the window as a full redraw would.
#include "devices/sdl/sharp_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr HostPixelLayout kXrgb{16, 8, 0, 0};

// A model written from the rule itself: blow the row up k times by repetition, then sample it
// linearly at each output pixel's centre. One channel, in doubles.
std::vector<double> ModelAxis(const std::vector<double>& source, int outputSize) {
    const int n = static_cast<int>(source.size());
    const int k = std::max(1, (outputSize + n - 1) / n);
    std::vector<double> blown;
    for (double v : source) blown.insert(blown.end(), static_cast<size_t>(k), v);
    std::vector<double> out;
    const double scale = static_cast<double>(blown.size()) / outputSize;
    for (int o = 0; o < outputSize; ++o) {
        double p = std::clamp((o + 0.5) * scale - 0.5, 0.0, static_cast<double>(blown.size() - 1));
        const size_t i = static_cast<size_t>(std::floor(p));
        const size_t j = std::min(i + 1, blown.size() - 1);
        const double f = p - static_cast<double>(i);
        out.push_back(blown[i] * (1 - f) + blown[j] * f);
    }
    return out;
}

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// A random RGB565 page.
std::vector<uint16_t> RandomPage(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> page(static_cast<size_t>(w) * h);
    for (auto& p : page) p = static_cast<uint16_t>(rng());
    return page;
}

std::vector<uint32_t> ScaleAll(SharpScaler* s, const std::vector<uint16_t>& page, int w, int h, int ow, int oh) {
    PrepareSharpScaler(s, w, h, ow, oh, kXrgb);
    std::vector<uint32_t> out(static_cast<size_t>(ow) * oh, 0xDEADBEEF);
    SharpScaleRows(s, page.data(), w, reinterpret_cast<uint8_t*>(out.data()), ow * 4, 0, oh - 1);
    return out;
}

// Every RGB565 value becomes the nearest 8-bit level of each channel, as a GPU samples the
// renderer path's texture.
TEST(SharpScale, HostColoursAreTheNearestLevelsForEveryRgb565Value) {
    SharpScaler s;
    PrepareSharpScaler(&s, 1, 1, 1, 1, kXrgb);
    int wrong = 0;
    for (uint32_t c = 0; c < 65536 && wrong < 5; ++c) {
        const uint32_t r = static_cast<uint32_t>(std::lround((c >> 11) * 255.0 / 31));
        const uint32_t g = static_cast<uint32_t>(std::lround(((c >> 5) & 63) * 255.0 / 63));
        const uint32_t b = static_cast<uint32_t>(std::lround((c & 31) * 255.0 / 31));
        const uint32_t want = (r << 16) | (g << 8) | b;
        if (s.colours[c] != want) {
            ++wrong;
            ADD_FAILURE() << "RGB565 " << c << ": " << std::hex << s.colours[c] << " instead of " << want;
        }
    }
    // Another byte order and an alpha byte: the same colours in other places.
    PrepareSharpScaler(&s, 1, 1, 1, 1, HostPixelLayout{0, 8, 16, 0xFF});
    EXPECT_EQ(s.colours[0xF800], 0xFF0000FFu);
    EXPECT_EQ(s.colours[0x001F], 0xFFFF0000u);
    EXPECT_EQ(s.colours[0x07E0], 0xFF00FF00u);
}

// Along one axis, at whole multiples and between them, up and down: the tables give the model's
// values within the 1/256 steps of the weights, and only pixels that straddle a block edge mix.
TEST(SharpScale, AxisFollowsNearestToTheMultipleThenLinearDown) {
    const struct {
        int source, output;
    } cases[] = {
        {4, 8},      {320, 960},  {640, 1280}, {7, 7},     {1, 5},      {3, 7},     {5, 12},
        {640, 1366}, {480, 1080}, {352, 1000}, {640, 1919}, {200, 601}, {10, 4},    {640, 639},
    };
    for (const auto& c : cases) {
        SharpAxis axis;
        BuildSharpAxis(c.source, c.output, &axis);
        ASSERT_EQ(axis.index.size(), static_cast<size_t>(c.output));
        std::vector<double> ramp;
        for (int i = 0; i < c.source; ++i) ramp.push_back(i * 1000.0);  // values tell the source pixel
        const std::vector<double> model = ModelAxis(ramp, c.output);
        const bool whole = c.output % c.source == 0;
        int mixed = 0;
        for (int o = 0; o < c.output; ++o) {
            const int a = axis.index[o];
            const int w = axis.weight[o];
            ASSERT_GE(a, 0);
            ASSERT_LT(a + (w != 0 ? 1 : 0), c.source) << c.source << "->" << c.output << " pixel " << o;
            const double got = ramp[a] + (w != 0 ? (ramp[a + 1] - ramp[a]) * w / 256.0 : 0.0);
            EXPECT_NEAR(got, model[o], 1000.0 / 512 + 1e-9) << c.source << "->" << c.output << " pixel " << o;
            if (w != 0) ++mixed;
            if (o > 0) {
                EXPECT_GE(a, axis.index[o - 1]) << "the scan goes back at " << o;
            }
        }
        if (whole) {
            EXPECT_EQ(mixed, 0) << c.source << "->" << c.output << " is a whole multiple";
        }
        // Sharp: at most one mixed pixel per block edge when scaling up.
        if (c.output >= c.source) {
            EXPECT_LE(mixed, c.source - 1) << c.source << "->" << c.output;
        }
    }
}

// The picture in both directions against the model applied across and then down, channel by
// channel; the scaler rounds twice, so one step either way is allowed.
TEST(SharpScale, PictureMatchesTheModelInBothDirections) {
    const struct {
        int w, h, ow, oh;
    } cases[] = {{16, 12, 32, 24}, {16, 12, 50, 29}, {13, 9, 40, 40}, {40, 30, 17, 11}, {8, 6, 8, 6}};
    for (const auto& c : cases) {
        const std::vector<uint16_t> page = RandomPage(c.w, c.h, static_cast<uint32_t>(c.ow * 31 + c.oh));
        SharpScaler s;
        const std::vector<uint32_t> out = ScaleAll(&s, page, c.w, c.h, c.ow, c.oh);
        for (int shift : {16, 8, 0}) {
            std::vector<std::vector<double>> across;
            for (int y = 0; y < c.h; ++y) {
                std::vector<double> row;
                for (int x = 0; x < c.w; ++x) row.push_back(Channel(s.colours[page[static_cast<size_t>(y) * c.w + x]], shift));
                across.push_back(ModelAxis(row, c.ow));
            }
            int wrong = 0;
            for (int x = 0; x < c.ow && wrong < 5; ++x) {
                std::vector<double> column;
                for (int y = 0; y < c.h; ++y) column.push_back(across[y][x]);
                const std::vector<double> down = ModelAxis(column, c.oh);
                for (int y = 0; y < c.oh && wrong < 5; ++y) {
                    const double got = Channel(out[static_cast<size_t>(y) * c.ow + x], shift);
                    if (std::fabs(got - down[y]) > 2.0) {
                        ++wrong;
                        ADD_FAILURE() << c.w << "x" << c.h << "->" << c.ow << "x" << c.oh << " at (" << x << ", " << y
                                      << ") shift " << shift << ": " << got << " against " << down[y];
                    }
                }
            }
        }
        if (c.ow % c.w == 0 && c.oh % c.h == 0 && c.ow / c.w == c.oh / c.h) {
            const int k = c.ow / c.w;
            for (int y = 0; y < c.oh; ++y) {
                for (int x = 0; x < c.ow; ++x) {
                    ASSERT_EQ(out[static_cast<size_t>(y) * c.ow + x], s.colours[page[static_cast<size_t>(y / k) * c.w + x / k]]);
                }
            }
        }
    }
}

// A present hands over the changed source rows only: the output rows they reach, scaled again
// into the old picture, must give exactly the picture scaled afresh.
TEST(SharpScale, ChangedRowsRedrawnGiveTheFullRedraw) {
    const struct {
        int w, h, ow, oh, first, last;
    } cases[] = {
        {16, 12, 32, 24, 3, 3},  {16, 12, 50, 29, 0, 0},   {16, 12, 50, 29, 11, 11}, {16, 12, 50, 29, 4, 7},
        {13, 9, 40, 40, 2, 5},   {40, 30, 17, 11, 10, 12}, {16, 12, 37, 25, 0, 11},
    };
    for (const auto& c : cases) {
        std::vector<uint16_t> page = RandomPage(c.w, c.h, 7);
        SharpScaler s;
        std::vector<uint32_t> out = ScaleAll(&s, page, c.w, c.h, c.ow, c.oh);
        const std::vector<uint16_t> other = RandomPage(c.w, c.h, 8);
        for (int y = c.first; y <= c.last; ++y) {
            std::copy_n(other.begin() + static_cast<ptrdiff_t>(y) * c.w, c.w, page.begin() + static_cast<ptrdiff_t>(y) * c.w);
        }
        int outFirst = 0, outLast = -1;
        ASSERT_EQ(SharpOutputRows(&s, c.first, c.last, &outFirst, &outLast), 1);
        ForgetScaledRows(&s);
        SharpScaleRows(&s, page.data(), c.w, reinterpret_cast<uint8_t*>(out.data()), c.ow * 4, outFirst, outLast);
        SharpScaler fresh;
        const std::vector<uint32_t> full = ScaleAll(&fresh, page, c.w, c.h, c.ow, c.oh);
        EXPECT_EQ(out, full) << c.w << "x" << c.h << "->" << c.ow << "x" << c.oh << " rows " << c.first << ".." << c.last;
    }
    SharpScaler s;
    PrepareSharpScaler(&s, 16, 12, 32, 24, kXrgb);
    int outFirst = 5, outLast = 5;
    EXPECT_EQ(SharpOutputRows(&s, 4, 3, &outFirst, &outLast), 0);
    EXPECT_GT(outFirst, outLast);
}

// A scaler set up again for what it already has keeps it and says so; any other source size,
// output size or host layout means the window must be drawn anew.
TEST(SharpScale, PrepareTellsWhenTheOutputMustBeDrawnAnew) {
    SharpScaler s;
    EXPECT_EQ(PrepareSharpScaler(&s, 16, 12, 50, 29, kXrgb), 1) << "first set-up";
    EXPECT_EQ(PrepareSharpScaler(&s, 16, 12, 50, 29, kXrgb), 0) << "nothing new";
    // What was kept scales as a fresh scaler does.
    const std::vector<uint16_t> page = RandomPage(16, 12, 9);
    std::vector<uint32_t> kept(50u * 29u, 0);
    SharpScaleRows(&s, page.data(), 16, reinterpret_cast<uint8_t*>(kept.data()), 50 * 4, 0, 28);
    SharpScaler fresh;
    EXPECT_EQ(kept, ScaleAll(&fresh, page, 16, 12, 50, 29));
    const struct {
        int w, h, ow, oh;
        HostPixelLayout layout;
    } changes[] = {
        {17, 12, 50, 29, kXrgb},          {17, 13, 50, 29, kXrgb},         {17, 13, 51, 29, kXrgb},
        {17, 13, 51, 30, kXrgb},          {17, 13, 51, 30, {0, 8, 16, 0}}, {17, 13, 51, 30, {0, 16, 8, 0}},
        {17, 13, 51, 30, {0, 16, 8, 0xFF}},
    };
    for (const auto& c : changes) {
        EXPECT_EQ(PrepareSharpScaler(&s, c.w, c.h, c.ow, c.oh, c.layout), 1)
            << c.w << "x" << c.h << "->" << c.ow << "x" << c.oh << " shifts " << c.layout.redShift << ","
            << c.layout.greenShift << "," << c.layout.blueShift << " alpha " << c.layout.alphaValue;
        EXPECT_EQ(PrepareSharpScaler(&s, c.w, c.h, c.ow, c.oh, c.layout), 0);
    }
}

}  // namespace
