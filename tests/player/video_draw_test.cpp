// DrawVideo: where the centred frame lands, how it clips, and the fitted stretch, with the
// expected pixels worked out here from the geometry rather than taken from the drawing code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "graphics/blit.h"
#include "graphics/surface.h"
#include "player/frame_convert.h"
#include "player/video_draw.h"

namespace {

// A colour no pattern pixel takes, so untouched target pixels show.
constexpr uint16_t kSentinel = 0xF81F;

// Bit 0 is always clear, so no pattern pixel equals the sentinel.
uint16_t Pattern(int x, int y) { return static_cast<uint16_t>((x * 7 + y * 131) << 1); }

// Pixels by bottom-up coordinates, as every surface operation counts them.
uint16_t PixelAt(const Surface& s, int x, int y) {
    uint16_t v;
    std::memcpy(&v, s.buffer + static_cast<size_t>(s.height - 1 - y) * s.bytesPerLine + 2 * x, 2);
    return v;
}

void PutPixel(Surface& s, int x, int y, uint16_t v) {
    std::memcpy(s.buffer + static_cast<size_t>(s.height - 1 - y) * s.bytesPerLine + 2 * x, &v, 2);
}

class DrawVideoTest : public ::testing::Test {
protected:
    void MakeVideo(int w, int h) {
        ASSERT_EQ(NewSurface(&VideoSurface, w, h, 16), 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) PutPixel(VideoSurface, x, y, Pattern(x, y));
        SetFitQuadTexture(0, 0, w - 1, h - 1);
    }
    void MakeTarget(int w, int h) {
        ASSERT_EQ(NewSurface(&target, w, h, 16), 1);
        ASSERT_NE(SelectSurface(&target), 0);
        FillSurface16(kSentinel);
    }
    void TearDown() override {
        FreeSurface(&VideoSurface);
        FreeSurface(&target);
    }
    uint16_t Video(int x, int y) const { return PixelAt(VideoSurface, x, y); }
    Surface target;
};

// The centred blit puts the frame's bottom-left pixel at ((minX+maxX-W)/2, (minY+maxY-H)/2),
// truncated toward zero; everything else of the target stays as it was.
struct CentredCase {
    const char* name;
    int videoW, videoH;
    View view;  // orgX, orgY, maxX, maxY, minX, minY of the 640 x 480 target
    int x0, y0;
};

TEST_F(DrawVideoTest, CentredPlacementAndClipping) {
    const CentredCase cases[] = {
        {"cif on vga", 352, 288, {0, 0, 639, 479, 0, 0}, 143, 95},
        {"odd sizes", 351, 287, {0, 0, 639, 479, 0, 0}, 144, 96},
        {"larger than the screen", 800, 600, {0, 0, 639, 479, 0, 0}, -80, -60},
        {"larger, odd excess", 801, 601, {0, 0, 639, 479, 0, 0}, -81, -61},
        {"narrow view clips", 352, 288, {0, 0, 399, 299, 200, 100}, 123, 55},
    };
    for (const CentredCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeVideo(c.videoW, c.videoH);
        MakeTarget(640, 480);
        SetSurfaceView(&target, &c.view);
        SelectSurface(&target);
        DrawVideo(c.view.minX, c.view.minY, c.view.maxX, c.view.maxY, 0);
        int wrong = 0;
        for (int y = 0; y < 480 && wrong < 5; ++y) {
            for (int x = 0; x < 640 && wrong < 5; ++x) {
                const int u = x - c.x0;
                const int v = y - c.y0;
                const bool inView = x >= c.view.minX && x <= c.view.maxX && y >= c.view.minY && y <= c.view.maxY;
                const bool inVideo = u >= 0 && u < c.videoW && v >= 0 && v < c.videoH;
                const uint16_t want = inView && inVideo ? Video(u, v) : kSentinel;
                if (PixelAt(target, x, y) != want) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): want " << want << ", got "
                                  << PixelAt(target, x, y);
                    ++wrong;
                }
            }
        }
        FreeSurface(&VideoSurface);
        FreeSurface(&target);
    }
}

// The fitted draw is nearest-neighbour: column x takes texture column
// (x - minX) * ((W-1 << 12) / (maxX - minX)) >> 12, row y likewise; the whole rectangle is covered.
int Scaled(int k, int span, int size) {
    const int step = ((size - 1) << 12) / span;
    return (k * step) >> 12;
}

struct FitCase {
    const char* name;
    int videoW, videoH;
    int minX, minY, maxX, maxY;
};

TEST_F(DrawVideoTest, FittedStretchesOverTheRectangle) {
    const FitCase cases[] = {
        {"cif stretched to vga", 352, 288, 0, 0, 639, 479},
        {"pal shrunk to vga", 720, 576, 0, 0, 639, 479},
        {"into a box", 320, 240, 2, 30, 630, 430},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeVideo(c.videoW, c.videoH);
        MakeTarget(640, 480);
        DrawVideo(c.minX, c.minY, c.maxX, c.maxY, 1);
        int wrong = 0;
        for (int y = 0; y < 480 && wrong < 5; ++y) {
            for (int x = 0; x < 640 && wrong < 5; ++x) {
                const bool inside = x >= c.minX && x <= c.maxX && y >= c.minY && y <= c.maxY;
                const uint16_t want =
                    inside ? Video(Scaled(x - c.minX, c.maxX - c.minX, c.videoW), Scaled(y - c.minY, c.maxY - c.minY, c.videoH))
                           : kSentinel;
                if (PixelAt(target, x, y) != want) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): want " << want << ", got "
                                  << PixelAt(target, x, y);
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(PixelAt(target, c.minX, c.minY), Video(0, 0)) << "the frame's bottom row lands on the bottom row";
        FreeSurface(&VideoSurface);
        FreeSurface(&target);
    }
}

// A picture region smaller than the coded frame: fitted, only the region appears; centred, the
// whole coded frame does.
TEST_F(DrawVideoTest, PictureRegionOnlyWhenFitted) {
    MakeVideo(64, 48);
    SetFitQuadTexture(8, 4, 55, 43);
    MakeTarget(640, 480);
    DrawVideo(0, 0, 639, 479, 1);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint16_t want = Video(8 + Scaled(x, 639, 48), 4 + Scaled(y, 479, 40));
            ASSERT_EQ(PixelAt(target, x, y), want) << "pixel (" << x << ", " << y << ")";
        }
    }
    FillSurface16(kSentinel);
    DrawVideo(0, 0, 639, 479, 0);
    EXPECT_EQ(PixelAt(target, 287, 215), Video(0, 0));
    EXPECT_EQ(PixelAt(target, 287 + 63, 215 + 47), Video(63, 47));
}

TEST_F(DrawVideoTest, NothingOpenDrawsNothing) {
    MakeTarget(64, 48);
    DrawVideo(0, 0, 63, 47, 0);
    DrawVideo(0, 0, 63, 47, 1);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(PixelAt(target, x, y), kSentinel);
}

}  // namespace
