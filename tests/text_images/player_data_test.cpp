// The player's own images as start-up loads them, checked against ImageMagick's decoding.
#include <gtest/gtest.h>

#include <array>

#include "image_test_util.h"
#include "text_images/bmp.h"
#include "text_images/gif.h"

namespace {

std::string DataPath(const std::string& name) { return std::string(VORN_SOURCE_DIR) + "/data/" + name; }

// Size, corners and middle are checked on every machine; the comparison of all pixels needs
// ImageMagick.
TEST(PlayerData, ButtonAndLogoImages) {
    struct Case {
        const char* name;
        int width, height;
    } cases[] = {{"gfx/play.bmp", 28, 25}, {"gfx/pcont.bmp", 26, 25}, {"gfx/shut.bmp", 27, 25},
                 {"gfx/license.bmp", 200, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfaceOwner o;
        ASSERT_EQ(ReadBmpFile16(&o.s, DataPath(c.name).c_str()), 1);
        EXPECT_EQ(o.s.width, c.width);
        EXPECT_EQ(o.s.height, c.height);
        // Masked drawing: the corners are transparent, the middle is drawn.
        EXPECT_EQ(Pixel16(o.s, 0, 0), 0);
        EXPECT_EQ(Pixel16(o.s, c.width - 1, c.height - 1), 0);
        // Integer halves pick the middle, (14, 12) for the 28 x 25 image.
        EXPECT_NE(Pixel16(o.s, c.width / 2, c.height / 2), 0);
        if (!HaveImageMagick()) continue;
        const std::vector<uint8_t> rgb = DecodeWithImageMagick(DataPath(c.name));
        ASSERT_EQ(rgb.size(), static_cast<size_t>(c.width) * c.height * 3);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * c.width + x) * 3];
                // Rgb16 cuts low bits off without rounding, and the loader has to do the same:
                // (255, 128, 7) becomes 31, 32, 0, which is 0xFC00.
                ASSERT_EQ(Pixel16(o.s, x, y), Rgb16(p)) << x << "," << y;
                // Only exact black may turn into the mask colour.
                if (Pixel16(o.s, x, y) == 0) {
                    // A dark colour such as (7, 3, 7) also cuts down to 0 and would vanish in
                    // masked drawing. As the loader's value was confirmed just above, a failure
                    // here points to the image, which must not contain such colours.
                    ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << x << "," << y;
                }
            }
        }
    }
}

TEST(PlayerData, MouseArrow) {
    SurfaceOwner o;
    std::array<uint8_t, 1024> palette{};
    ASSERT_EQ(ReadGifFile(&o.s, DataPath("gfx/mouseimg.gif").c_str(), palette.data()), 1);
    EXPECT_EQ(o.s.width, 12);
    EXPECT_EQ(o.s.height, 19);
    // The tip is the top-left pixel, drawn; the top-right corner is transparent black.
    const uint8_t* tip = &palette[Pixel8(o.s, 0, 0) * 4];
    // The OR of the three channels is 0 only for exact black, whichever palette index the pixel
    // uses.
    EXPECT_NE(tip[0] | tip[1] | tip[2], 0);
    const uint8_t* corner = &palette[Pixel8(o.s, 11, 0) * 4];
    EXPECT_EQ(corner[0] | corner[1] | corner[2], 0);
    if (!HaveImageMagick()) return;
    const std::vector<uint8_t> rgb = DecodeWithImageMagick(DataPath("gfx/mouseimg.gif"));
    ASSERT_EQ(rgb.size(), 12u * 19 * 3);
    for (int i = 0; i < 12 * 19; ++i) {
        // Indexes the buffer straight through, which takes rows to be 12 bytes apart with no
        // padding. Entries are blue first, triples red first.
        const uint8_t* entry = &palette[o.s.buffer[i] * 4];
        ASSERT_TRUE(entry[2] == rgb[i * 3] && entry[1] == rgb[i * 3 + 1] && entry[0] == rgb[i * 3 + 2]) << i;
    }
}

}  // namespace
