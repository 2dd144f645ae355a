// Every loader over randomly damaged and cut copies of good files: each either fails with an
// empty result or loads something it can describe, and never touches memory outside what it
// was given or allocated (the sanitizer build makes that a failure).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>

#include "image_test_util.h"
#include "text_images/bmp.h"
#include "text_images/font.h"
#include "text_images/gif.h"
#include "text_images/pcx.h"
#include "text_images/text.h"

namespace {

// Loads bytes, returns 1 or 0; on success the surface (if any) is checked and released.
using Loader = std::function<int(const std::vector<uint8_t>&)>;

int CheckSurface(int result, Surface* s) {
    if (result == 1) {
        EXPECT_NE(s->buffer, nullptr);
        EXPECT_GT(s->width, 1);
        EXPECT_GT(s->height, 1);
        // The first and last bytes must be there: the sanitizers catch a short allocation.
        volatile uint8_t ends = static_cast<uint8_t>(s->buffer[0] + s->buffer[s->sizeBytes - 1]);
        (void)ends;
    } else {
        EXPECT_EQ(s->buffer, nullptr);
    }
    FreeSurface(s);
    return result;
}

void Damage(const std::vector<uint8_t>& good, const Loader& load, uint32_t seed, size_t headerBytes) {
    std::mt19937 random(seed);
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<uint8_t> b = good;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e) {
            // Mostly the header and tables, where the sizes and offsets live.
            const size_t span = random() % 2 ? std::min(headerBytes, b.size()) : b.size();
            b[random() % span] = static_cast<uint8_t>(random());
        }
        if (random() % 3 == 0) b.resize(random() % (b.size() + 1));
        load(b);
    }
}

TEST(DamagedFiles, ImageLoaders) {
    std::array<uint8_t, 1024> palette{};
    Damage(Fixture("gif256.gif"), [&](const std::vector<uint8_t>& b) {
        Surface s;
        return CheckSurface(ReadGifMemory(&s, b.data(), palette.data(), static_cast<int>(b.size())), &s);
    }, 1, 13 + 768 + 40);
    Damage(Fixture("gif_noise.gif"), [&](const std::vector<uint8_t>& b) {
        Surface s;
        return CheckSurface(ReadGifMemory(&s, b.data(), palette.data(), static_cast<int>(b.size())), &s);
    }, 2, 4000);
    Damage(Fixture("bmp24_7x5.bmp"), [&](const std::vector<uint8_t>& b) {
        Surface s;
        return CheckSurface(ReadBmpMemory16(&s, b.data(), static_cast<unsigned>(b.size())), &s);
    }, 3, 54);
    Damage(Fixture("bmp8.bmp"), [&](const std::vector<uint8_t>& b) {
        Surface s;
        return CheckSurface(ReadBmpMemory8(&s, b.data(), palette.data(), static_cast<unsigned>(b.size())), &s);
    }, 4, 54);
    Damage(Fixture("pcx8.pcx"), [&](const std::vector<uint8_t>& b) {
        Surface s;
        return CheckSurface(ReadPcxMemory(&s, b.data(), palette.data(), static_cast<unsigned>(b.size())), &s);
    }, 5, 128);
}

TEST(DamagedFiles, FontLoaderThenDrawing) {
    // A font that loads must also draw every code safely, clipped on all sides.
    Surface surface;
    ASSERT_EQ(NewSurface(&surface, 64, 32, 16), 1);
    SelectSurface(&surface);
    const View v{0, 0, 50, 20, 10, 8};
    SetSurfaceView(&CurrentSurface, &v);
    char all[256];
    for (int i = 0; i < 255; ++i) all[i] = static_cast<char>(i + 1);
    all[255] = 0;
    Damage(ReadBytes(std::string(VORN_SOURCE_DIR) + "/data/hello.chr"), [&](const std::vector<uint8_t>& b) {
        Font f;
        const int result = ReadFontMemory(&f, b.data(), static_cast<int>(b.size()));
        if (result == 1) {
            SelectFont(&f);
            DrawTextAt16(5, 10, all);
            MeasureText(all);
            TextIndexAtWidth(all, 300);
            Font empty;
            SelectFont(&empty);
            FreeFont(&f);
        }
        return result;
    }, 6, 2176);
    FreeSurface(&surface);
}

}  // namespace
