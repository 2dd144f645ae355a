// Surfaces: creation, views and clipping, the current surface, the screen copy.
#include "graphics/surface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Frees the surface even when a failed ASSERT leaves the test body early.
struct SurfaceGuard {
    Surface s;
    ~SurfaceGuard() { FreeSurface(&s); }
};

// 15 bpp takes a full two bytes. Depths outside the list, negative ones included, give 0, which
// marks them as unsupported.
TEST(Surface, PixelBytesTable) {
    const struct { int bpp, bytes; } cases[] = {{8, 1}, {15, 2}, {16, 2}, {24, 3}, {32, 4}, {12, 0}, {33, 0}, {0, 0}, {-8, 0}, {7, 0}};
    for (const auto& c : cases) EXPECT_EQ(PixelBytes(c.bpp), c.bytes) << "bpp " << c.bpp;
}

TEST(Surface, NewSurfaceRejectsTinyAndBadDepths) {
    // The first two cases have one good side each, so width and height are shown to be tested
    // separately. The last two have a good size and a bad depth.
    const struct { int w, h, bpp; } cases[] = {{1, 100, 16}, {100, 1, 16}, {0, 0, 16}, {-5, 10, 16}, {10, 10, 12}, {10, 10, 0}};
    for (const auto& c : cases) {
        Surface s;
        s.buffer = reinterpret_cast<uint8_t*>(&s);  // stale values must be cleared
        s.ownsBuffer = -1;
        EXPECT_EQ(NewSurface(&s, c.w, c.h, static_cast<signed char>(c.bpp)), 0) << c.w << "x" << c.h << "@" << c.bpp;
        EXPECT_EQ(s.buffer, nullptr);
        EXPECT_EQ(s.origin, nullptr);
        EXPECT_EQ(s.ownsBuffer, 0);
    }
}

TEST(Surface, NewSurfaceSmallest) {
    SurfaceGuard g;
    ASSERT_EQ(NewSurface(&g.s, 2, 2, 16), 1);
    EXPECT_EQ(g.s.sizeBytes, 8);
    EXPECT_EQ(g.s.bytesPerLine, 4);
    // The origin is view point (0, 0), the lower left pixel. As the buffer starts with the top
    // row, that is one row of 4 bytes in.
    EXPECT_EQ(g.s.origin, g.s.buffer + 4);
    // -1 marks a buffer allocated by NewSurface.
    EXPECT_EQ(g.s.ownsBuffer, -1);
    EXPECT_EQ(g.s.maskColor, 0);
    EXPECT_EQ(g.s.absMaxX, 1);
    EXPECT_EQ(g.s.absMaxY, 1);
    EXPECT_EQ(g.s.minX, 0);
}

TEST(Surface, OriginShiftsRelativeLimitsOnly) {
    SurfaceGuard g;
    ASSERT_EQ(NewSurface(&g.s, 100, 50, 16), 1);
    SetSurfaceOrigin(&g.s, 10, 20);
    // Relative limits are the absolute ones less the origin: 99 - 10 = 89 and 49 - 20 = 29. The
    // absolute limits below must not move.
    EXPECT_EQ(g.s.maxX, 89);
    EXPECT_EQ(g.s.minX, -10);
    EXPECT_EQ(g.s.maxY, 29);
    EXPECT_EQ(g.s.minY, -20);
    EXPECT_EQ(g.s.absMinX, 0);
    EXPECT_EQ(g.s.absMaxX, 99);
    EXPECT_EQ(g.s.absMinY, 0);
    EXPECT_EQ(g.s.absMaxY, 49);
    // y = 20 is buffer row 49 - 20 = 29, so the origin lies 29 * 100 + 10 = 2910 pixels, or 5820
    // bytes, into the buffer.
    EXPECT_EQ(g.s.origin, g.s.buffer + 2 * (10 + (49 - 20) * 100));
    // Top-left origin: y = 0 is the top row.
    SetSurfaceOrigin(&g.s, 0, 49);
    EXPECT_EQ(g.s.origin, g.s.buffer);
}

TEST(Surface, ViewsClampAndIntersect) {
    SurfaceGuard g;
    ASSERT_EQ(NewSurface(&g.s, 100, 50, 8), 1);
    // The limits are relative to origin (5, 5) and go far past the surface on each side. They are
    // cut to its edges, which leaves a relative maxX of 99 - 5 = 94.
    View big{5, 5, 1000, 1000, -1000, -1000};
    SetSurfaceView(&g.s, &big);
    EXPECT_EQ(g.s.absMaxX, 99);
    EXPECT_EQ(g.s.absMaxY, 49);
    EXPECT_EQ(g.s.absMinX, 0);
    EXPECT_EQ(g.s.absMinY, 0);
    EXPECT_EQ(g.s.maxX, 94);
    EXPECT_EQ(g.s.minY, -5);

    View abs{0, 0, 60, 30, 10, 20};
    SetSurfaceAbsView(&g.s, &abs);
    View got;
    GetSurfaceAbsView(&g.s, &got);
    EXPECT_EQ(got.maxX, 60);
    EXPECT_EQ(got.maxY, 30);
    EXPECT_EQ(got.minX, 10);
    EXPECT_EQ(got.minY, 20);

    // A child inside the clip, relative limits.
    View child{20, 22, 10, 100, 0, 0};
    // Clipping intersects with the current clip instead of replacing it. The child asks for x
    // 20..30 and y 22..122 in absolute terms, and the earlier view cuts y at 30.
    ClipSurfaceView(&g.s, &child);
    GetSurfaceAbsView(&g.s, &got);
    EXPECT_EQ(got.minX, 20);
    EXPECT_EQ(got.maxX, 30);
    EXPECT_EQ(got.minY, 22);
    EXPECT_EQ(got.maxY, 30);
    GetSurfaceView(&g.s, &got);
    EXPECT_EQ(got.orgX, 20);
    EXPECT_EQ(got.maxX, 10);
    EXPECT_EQ(got.minY, 0);

    // A disjoint view leaves an empty clip.
    View far{0, 0, 99, 10, 70, 0};
    // The current clip ends at x = 30 and this view starts at 70. The result has its minimum above
    // its maximum, which is how an empty clip is recognised.
    ClipSurfaceAbsView(&g.s, &far);
    EXPECT_GT(g.s.absMinX, g.s.absMaxX);
}

TEST(Surface, SelectSurfaceRowLimit) {
    Surface tall;
    // Large enough for the taller of the two wraps, so the same pixels serve on both sides of the
    // limit of 2048 rows.
    std::vector<uint16_t> pixels(100 * 2049);
    ASSERT_EQ(WrapSurface(&tall, 100, 2049, 16, pixels.data()), 1);
    Surface before = CurrentSurface;
    EXPECT_EQ(SelectSurface(&tall), 0);
    // A refused selection must leave the current surface as it was.
    EXPECT_EQ(CurrentSurface.height, before.height);
    ASSERT_EQ(WrapSurface(&tall, 100, 2048, 16, pixels.data()), 1);
    EXPECT_NE(SelectSurface(&tall), 0);
    EXPECT_EQ(CurrentSurface.height, 2048);
    Surface copy;
    GetSelectedSurface(&copy);
    EXPECT_EQ(copy.buffer, tall.buffer);
    EXPECT_EQ(MaxSurfaceRows(), 2048);
    DetachSurface(&tall);
}

TEST(Surface, FreeReleasesOnlyOwnedBuffers) {
    uint16_t pixels[16];
    Surface page;
    ASSERT_EQ(WrapSurface(&page, 4, 4, 16, pixels), 1);
    // A non-zero value other than -1 is not ownership. If it were taken for that, FreeSurface
    // would hand this stack array to the allocator.
    page.ownsBuffer = 4096;  // a page surface keeps its video-memory offset here
    FreeSurface(&page);
    EXPECT_EQ(page.buffer, reinterpret_cast<uint8_t*>(pixels));
    // Detaching clears the pointer without freeing the pixels, so the free that follows finds no
    // buffer.
    DetachSurface(&page);
    EXPECT_EQ(page.buffer, nullptr);
    FreeSurface(&page);

    Surface owned;
    ASSERT_EQ(NewSurface(&owned, 4, 4, 16), 1);
    FreeSurface(&owned);
    EXPECT_EQ(owned.buffer, nullptr);
    FreeSurface(&owned);  // twice is harmless
    EXPECT_EQ(WrapSurface(&owned, 4, 4, 16, nullptr), 0);
}

TEST(Surface, CopySurfacePixelsCopiesSizeBytesAtAnyAlignment) {
    for (int offset = 0; offset < 8; ++offset) {
        for (int width : {2, 3, 17, 640}) {
            // The 16 spare bytes leave room for an offset of up to 7 and still some guard bytes
            // behind the picture.
            std::vector<uint8_t> src(width * 5 * 2), dst(width * 5 * 2 + 16, 0xAA);
            // Neighbouring bytes differ and the sequence repeats only after 256, so a copy shifted
            // by a few bytes cannot match.
            for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 1);
            Surface s, d;
            ASSERT_EQ(WrapSurface(&s, width, 5, 16, src.data()), 1);
            ASSERT_EQ(WrapSurface(&d, width, 5, 16, dst.data() + offset), 1);
            CopySurfacePixels(&d, &s);
            for (size_t i = 0; i < src.size(); ++i) ASSERT_EQ(dst[offset + i], src[i]) << "byte " << i;
            for (int i = 0; i < offset; ++i) ASSERT_EQ(dst[i], 0xAA);
            // The first byte after the picture must survive, which catches a copy rounded up to
            // whole words.
            ASSERT_EQ(dst[offset + src.size()], 0xAA);
            DetachSurface(&s);
            DetachSurface(&d);
        }
    }
}

}  // namespace
