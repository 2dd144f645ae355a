// BMP loading against ImageMagick's files and decodings, our files read back by ImageMagick,
// the exact byte layout of what we write, and damaged files.
#include "text_images/bmp.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "graphics/byte_reader.h"
#include "image_test_util.h"

namespace {

// Each fixture goes through both the memory and the file loader, and both results are held against
// the same .rgb decoding. The 5-pixel-wide file has rows of 15 bytes and 1 of padding, so a loader
// that forgot the pad would drift by a byte per row and fail from the second stored row on.
TEST(Bmp, Loads24BitFilesOfEveryPadSize) {
    // 3 * width mod 4 = 3, 2, 1, 0: pads of 1, 2, 3 and 0 bytes.
    for (const char* name : {"bmp24_5x3", "bmp24_6x4", "bmp24_7x5", "bmp24_8x2", "bmp24"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = Fixture(std::string(name) + ".bmp");
        const std::vector<uint8_t> rgb = Fixture(std::string(name) + ".rgb");
        SurfaceOwner fromMemory, fromFile;
        ASSERT_EQ(ReadBmpMemory16(&fromMemory.s, bytes.data(), static_cast<unsigned>(bytes.size())), 1);
        ASSERT_EQ(ReadBmpFile16(&fromFile.s, FixturePath(std::string(name) + ".bmp").c_str()), 1);
        const Surface& s = fromMemory.s;
        EXPECT_EQ(s.bitsPerPixel, 16);
        // Everything below indexes rgb from the surface's own size, so this must stop the test
        // before a wrong width or height leads to reads past the fixture.
        ASSERT_EQ(rgb.size(), static_cast<size_t>(s.width) * s.height * 3);
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                // The .rgb data is top row first with three bytes per pixel and no padding: pixel
                // (2, 1) of the 5x3 image starts at (1 * 5 + 2) * 3 = 21.
                const uint16_t want = Rgb16(&rgb[(static_cast<size_t>(y) * s.width + x) * 3]);
                ASSERT_EQ(Pixel16(s, x, y), want) << x << "," << y;
                ASSERT_EQ(Pixel16(fromFile.s, x, y), want) << x << "," << y;
            }
        }
    }
}

TEST(Bmp, Loads8BitFileWithItsPalette) {
    const std::vector<uint8_t> bytes = Fixture("bmp8.bmp");
    const std::vector<uint8_t> rgb = Fixture("bmp8.rgb");
    for (bool file : {false, true}) {
        SCOPED_TRACE(file ? "file" : "memory");
        SurfaceOwner o;
        std::array<uint8_t, 1024> palette{};
        const int result = file ? ReadBmpFile8(&o.s, FixturePath("bmp8.bmp").c_str(), palette.data())
                                : ReadBmpMemory8(&o.s, bytes.data(), palette.data(), static_cast<unsigned>(bytes.size()));
        ASSERT_EQ(result, 1);
        EXPECT_EQ(o.s.bitsPerPixel, 8);
        // The palette follows the 54 header bytes and holds 256 entries of 4 bytes, which puts the
        // first pixel at 54 + 1024 = 1078.
        EXPECT_EQ(0, std::memcmp(palette.data(), bytes.data() + 54, 1024)) << "all four bytes copied";
        for (int y = 0; y < o.s.height; ++y) {
            for (int x = 0; x < o.s.width; ++x) {
                const uint8_t* entry = &palette[Pixel8(o.s, x, y) * 4];
                const uint8_t* want = &rgb[(static_cast<size_t>(y) * o.s.width + x) * 3];
                // Palette entries are stored blue, green, red, while the fixture is red, green,
                // blue, hence the crossed indices.
                ASSERT_TRUE(entry[2] == want[0] && entry[1] == want[1] && entry[0] == want[2]) << x << "," << y;
            }
        }
    }
}

// Both loaders see every file, so each depth is also tried on the wrong loader. The 32-bit and the
// run-length files are refused by both.
TEST(Bmp, LoadersRefuseOtherKinds) {
    std::array<uint8_t, 1024> palette{};
    struct Case {
        const char* file;
        int as16;
        int as8;
    } cases[] = {{"bmp32.bmp", 0, 0}, {"bmp8_rle.bmp", 0, 0}, {"bmp8.bmp", 0, 1}, {"bmp24.bmp", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SurfaceOwner a, b;
        EXPECT_EQ(ReadBmpFile16(&a.s, FixturePath(c.file).c_str()), c.as16);
        EXPECT_EQ(ReadBmpFile8(&b.s, FixturePath(c.file).c_str(), palette.data()), c.as8);
        // The buffer must agree with the return value: a refused file leaves the surface without
        // one.
        EXPECT_EQ(a.s.buffer != nullptr, c.as16 == 1);
        EXPECT_EQ(b.s.buffer != nullptr, c.as8 == 1);
    }
    SurfaceOwner missing;
    EXPECT_EQ(ReadBmpFile16(&missing.s, "/nonexistent/play.bmp"), 0);
}

// Each case but the truncated one changes a single field of a file that otherwise loads, so a
// refusal can only come from that field. Fields are little-endian: E0 FF FF FF at offset 22 is a
// height of -32, the fixture's 32 rows negated, and FF FF FF 7F at offset 18 is a width of
// 2147483647.
TEST(Bmp, RejectsDamagedHeaders) {
    const std::vector<uint8_t> good = Fixture("bmp24.bmp");
    auto with = [&](size_t at, const std::vector<uint8_t>& value) { return Patched(good, at, value); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"signature", with(0, {'M', 'B'})},
        {"data offset 53", with(10, {53, 0, 0, 0})},
        {"file size below data offset", with(2, {53, 0, 0, 0})},
        {"width 0", with(18, {0, 0, 0, 0})},
        {"height 0", with(22, {0, 0, 0, 0})},
        {"top-down (negative height)", with(22, {0xE0, 0xFF, 0xFF, 0xFF})},
        {"compression", with(30, {1, 0, 0, 0})},
        {"54 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 54)},
        {"width whose pixel count overflows", with(18, {0xFF, 0xFF, 0xFF, 0x7F})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceOwner o;
        EXPECT_EQ(ReadBmpMemory16(&o.s, c.bytes.data(), static_cast<unsigned>(c.bytes.size())), 0);
        EXPECT_EQ(o.s.buffer, nullptr);
    }
    std::array<uint8_t, 1024> palette{};
    const std::vector<uint8_t> eight = Fixture("bmp8.bmp");
    SurfaceOwner o;
    // 1078 bytes are exactly the headers and the palette, with no pixel data behind them.
    EXPECT_EQ(ReadBmpMemory8(&o.s, eight.data(), palette.data(), 1078), 0) << "no room for a row";
}

TEST(Bmp, ShortDataKeepsTheRowsThatFit) {
    // The rows come bottom first: a file cut in its third row shows its two bottom rows and
    // leaves the others black, in the memory and the file loader alike.
    const std::vector<uint8_t> good = Fixture("bmp24.bmp");
    const std::vector<uint8_t> rgb = Fixture("bmp24.rgb");
    // 48 pixels take 144 bytes, already a multiple of 4, so the rows have no padding and the cut
    // below can be computed from this alone.
    const size_t row = 48 * 3;
    // 54 + 288 + 100 = 442 bytes: two whole rows and 100 of the third row's 144 bytes.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + 54 + 2 * row + 100);
    const std::string path = TempPath("cut.bmp");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(cut.data(), 1, cut.size(), out);
    std::fclose(out);
    SurfaceOwner fromMemory, fromFile;
    ASSERT_EQ(ReadBmpMemory16(&fromMemory.s, cut.data(), static_cast<unsigned>(cut.size())), 1);
    ASSERT_EQ(ReadBmpFile16(&fromFile.s, path.c_str()), 1);
    std::remove(path.c_str());
    for (const Surface* s : {&fromMemory.s, &fromFile.s}) {
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 48; ++x) {
                // Rows 31 and 30 are the two stored whole. Row 29 has data for 33 pixels, yet must
                // be black throughout, since a partial row is dropped rather than half drawn.
                const uint16_t want = y >= 30 ? Rgb16(&rgb[(static_cast<size_t>(y) * 48 + x) * 3]) : 0;
                ASSERT_EQ(Pixel16(*s, x, y), want) << x << "," << y;
            }
        }
    }
    // The tallest height allowed over the same few rows: no read beyond the data.
    std::vector<uint8_t> tall = cut;
    // Only the height at offset 22 changes; the 442 bytes stay, so nearly all of the 16384 rows
    // have no data.
    PutU32(tall.data() + 22, 16384);
    SurfaceOwner o;
    ASSERT_EQ(ReadBmpMemory16(&o.s, tall.data(), static_cast<unsigned>(tall.size())), 1);
    // The first stored row is always the bottom one, so the fixture's row 31 now lands on row
    // 16383. Row 16381 is the partial one and stays black.
    EXPECT_EQ(Pixel16(o.s, 0, 16384 - 1), Rgb16(&rgb[31 * 48 * 3]));
    EXPECT_EQ(Pixel16(o.s, 0, 16384 - 3), 0);
}

// Fills the whole pixel buffer with bytes that depend only on the seed, so a failure repeats with
// the same pixels on the next run.
void FillRandom(Surface* s, uint32_t seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < s->sizeBytes; ++i) s->buffer[i] = static_cast<uint8_t>(random());
}

TEST(Bmp, Writes24BitLayout) {
    SurfaceOwner o;
    ASSERT_EQ(NewSurface(&o.s, 3, 2, 16), 1);
    const uint16_t pixels[] = {0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F, 0x1234};  // top row first
    std::memcpy(o.s.buffer, pixels, sizeof pixels);
    // Three pixels make 9 bytes, padded to 12; two rows and the headers give 2 * 12 + 54 = 78.
    ASSERT_EQ(BmpSize16(&o.s), 78);
    // The 0xAA filling exposes any byte the writer skips: reserved fields and row padding must be
    // written as zeros, not left as they were.
    std::vector<uint8_t> out(78, 0xAA);
    ASSERT_EQ(WriteBmpMemory16(&o.s, out.data()), 1);
    // File size 78, pixel data at 54, an info header of 40 bytes, 3 by 2 pixels, one plane, 24
    // bits. The 24 bytes after these are all zero, the image size field included.
    const std::vector<uint8_t> header = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0,
                                         0, 0, 1, 0, 24, 0};
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 30), header);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 30, out.begin() + 54), std::vector<uint8_t>(24, 0));
    // Bottom row first: 0x07E0, 0x001F, 0x1234, then the top row with white as F8 FC F8.
    const std::vector<uint8_t> rows = {0, 252, 0, 248, 0, 0, 0xA0, 0x44, 0x10, 0, 0, 0,
                                       248, 252, 248, 0, 0, 0, 0, 0, 248, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 54, out.end()), rows);
    SurfaceOwner back;
    ASSERT_EQ(ReadBmpMemory16(&back.s, out.data(), 78), 1);
    // Widening only shifts the bits up, so narrowing recovers them: F8 >> 3 is 1F and FC >> 2 is
    // 3F, which pack to FFFF again.
    EXPECT_EQ(0, std::memcmp(back.s.buffer, pixels, sizeof pixels)) << "FFFF survives as FFFF";
}

TEST(Bmp, SizesAndRefusals) {
    // Pad sizes 1, 2, 3, 0 for widths 1 to 4 (a hand-made record: surfaces start at 2 x 2).
    uint8_t pixels[64] = {};
    for (int width = 1; width <= 4; ++width) {
        Surface s;
        s.buffer = pixels, s.width = width, s.height = 2, s.bitsPerPixel = 16, s.bytesPerLine = 2 * width;
        // The outer % 4 turns a pad of 4 into 0 when the row already fits. Width 3 gives 2 * (9 +
        // 3) + 54 = 78; width 4 gives 2 * (12 + 0) + 54 = 78 as well.
        EXPECT_EQ(BmpSize16(&s), 2 * (3 * width + (4 - 3 * width % 4) % 4) + 54) << width;
        s.bitsPerPixel = 8, s.bytesPerLine = width;
        EXPECT_EQ(BmpSize8(&s), 2 * (width + (4 - width % 4) % 4) + 1078) << width;
    }
    Surface none;
    // The depth is set to a valid one so that it cannot be the reason for the refusal.
    none.bitsPerPixel = 16;
    EXPECT_EQ(BmpSize16(&none), 0);
    EXPECT_EQ(WriteBmpFile16(&none, TempPath("none.bmp").c_str()), 0);
    SurfaceOwner eight;
    ASSERT_EQ(NewSurface(&eight.s, 4, 4, 8), 1);
    // A size of 0 is how the size functions report a surface of the wrong depth.
    EXPECT_EQ(BmpSize16(&eight.s), 0);
    uint8_t buffer[200];
    EXPECT_EQ(WriteBmpMemory16(&eight.s, buffer), 0);
    SurfaceOwner sixteen;
    ASSERT_EQ(NewSurface(&sixteen.s, 4, 4, 16), 1);
    EXPECT_EQ(BmpSize8(&sixteen.s), 0);
    EXPECT_EQ(WriteBmpFile16(&sixteen.s, "/nonexistent/dir/x.bmp"), 0);
}

TEST(Bmp, ImageMagickReadsWhatWeWrite) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    // These widths cover every pad in both depths: 1, 2, 3, 0, 1 bytes for 24-bit rows and 3, 2,
    // 1, 0, 3 for 8-bit rows.
    for (int width : {5, 6, 7, 8, 33}) {
        SCOPED_TRACE(width);
        SurfaceOwner o;
        ASSERT_EQ(NewSurface(&o.s, width, 9, 16), 1);
        FillRandom(&o.s, static_cast<uint32_t>(width));
        const std::string path = TempPath("out16.bmp");
        ASSERT_EQ(WriteBmpFile16(&o.s, path.c_str()), 1);
        const std::vector<uint8_t> rgb = DecodeWithImageMagick(path);
        // Removed before the checks, because a failed ASSERT leaves the test at once and would
        // leave the file behind.
        std::remove(path.c_str());
        ASSERT_EQ(rgb.size(), static_cast<size_t>(width) * 9 * 3);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint16_t p = Pixel16(o.s, x, y);
                const uint8_t* got = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                // The low bits are expected to be zero, not filled from the high ones: a full red
                // of 1F reads back as F8, not FF.
                ASSERT_EQ(got[0], (p >> 11) << 3);
                ASSERT_EQ(got[1], ((p >> 5) & 0x3F) << 2);
                ASSERT_EQ(got[2], (p & 0x1F) << 3);
            }
        }

        SurfaceOwner e;
        ASSERT_EQ(NewSurface(&e.s, width, 9, 8), 1);
        FillRandom(&e.s, static_cast<uint32_t>(width) + 100);
        std::array<uint8_t, 1024> palette;
        std::mt19937 random(7);
        for (uint8_t& b : palette) b = static_cast<uint8_t>(random());
        const std::string path8 = TempPath("out8.bmp");
        ASSERT_EQ(WriteBmpFile8(&e.s, path8.c_str(), palette.data()), 1);
        // The raw bytes are kept now because the padding check at the end needs them after the
        // file is gone.
        const std::vector<uint8_t> file = ReadBytes(path8);
        EXPECT_EQ(file.size(), static_cast<size_t>(BmpSize8(&e.s)));
        const std::vector<uint8_t> rgb8 = DecodeWithImageMagick(path8);
        std::remove(path8.c_str());
        ASSERT_EQ(rgb8.size(), static_cast<size_t>(width) * 9 * 3);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* entry = &palette[Pixel8(e.s, x, y) * 4];
                const uint8_t* got = &rgb8[(static_cast<size_t>(y) * width + x) * 3];
                ASSERT_TRUE(got[0] == entry[2] && got[1] == entry[1] && got[2] == entry[0]) << x << "," << y;
            }
        }
        // Rows are padded with zeros after the pixels.
        const int stride = (width + 3) & ~3;
        // Width 5 has a stride of 8, so bytes 5 to 7 of each row are checked; at width 8 the inner
        // loop has nothing to do.
        for (int y = 0; y < 9; ++y) {
            for (int x = width; x < stride; ++x) ASSERT_EQ(file[1078 + y * stride + x], 0);
        }
    }
}

// Width 13 gives 39 bytes and 1 of padding per row, so the comparison covers headers, pixels and
// padding: 5 * 40 + 54 = 254 bytes.
TEST(Bmp, MemoryWriterMatchesFileWriter) {
    SurfaceOwner o;
    ASSERT_EQ(NewSurface(&o.s, 13, 5, 16), 1);
    FillRandom(&o.s, 3);
    const std::string path = TempPath("same.bmp");
    ASSERT_EQ(WriteBmpFile16(&o.s, path.c_str()), 1);
    std::vector<uint8_t> memory(static_cast<size_t>(BmpSize16(&o.s)));
    ASSERT_EQ(WriteBmpMemory16(&o.s, memory.data()), 1);
    EXPECT_EQ(ReadBytes(path), memory);
    std::remove(path.c_str());
}

}  // namespace
