// PCX loading against ImageMagick's files and decodings, our files read back by ImageMagick,
// the run-length encoding, and damaged files.
#include "text_images/pcx.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "graphics/byte_reader.h"
#include "image_test_util.h"

namespace {

// A palette entry takes four bytes with blue first and red third, while an ImageMagick triple
// starts with red, so entry[2] is compared with want[0] and entry[0] with want[2]. An ASSERT in
// here returns only from this helper; the calling test goes on, with the failure recorded.
void ExpectPixels(const Surface& s, const std::array<uint8_t, 1024>& palette, const std::vector<uint8_t>& rgb) {
    // Comes first because the loops index rgb without a check. A failed decoding arrives as an
    // empty vector and ends here.
    ASSERT_EQ(rgb.size(), static_cast<size_t>(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const uint8_t* entry = &palette[Pixel8(s, x, y) * 4];
            const uint8_t* want = &rgb[(static_cast<size_t>(y) * s.width + x) * 3];
            ASSERT_TRUE(entry[2] == want[0] && entry[1] == want[1] && entry[0] == want[2]) << x << "," << y;
        }
    }
}

// The expected pixels are stored .rgb fixtures, so this test needs no ImageMagick at run time.
TEST(Pcx, MatchesImageMagickDecoding) {
    for (const char* name : {"pcx8", "pcx8_odd"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = Fixture(std::string(name) + ".pcx");
        SurfaceOwner fromMemory, fromFile;
        std::array<uint8_t, 1024> palette{}, filePalette{};
        ASSERT_EQ(ReadPcxMemory(&fromMemory.s, bytes.data(), palette.data(), static_cast<unsigned>(bytes.size())), 1);
        ASSERT_EQ(ReadPcxFile(&fromFile.s, FixturePath(std::string(name) + ".pcx").c_str(), filePalette.data()), 1);
        ExpectPixels(fromMemory.s, palette, Fixture(std::string(name) + ".rgb"));
        EXPECT_EQ(palette, filePalette);
        // Must hold before the memcmp, which reads fromFile's sizeBytes from both buffers.
        ASSERT_EQ(fromFile.s.sizeBytes, fromMemory.s.sizeBytes);
        EXPECT_EQ(0, std::memcmp(fromFile.s.buffer, fromMemory.s.buffer, fromFile.s.sizeBytes));
    }
}

TEST(Pcx, RejectsDamagedFiles) {
    const std::vector<uint8_t> good = Fixture("pcx8.pcx");
    // Patched takes its vector by value, so each case damages a fresh copy and good stays intact.
    auto with = [&](size_t at, const std::vector<uint8_t>& value) { return Patched(good, at, value); };
    // The 16-bit fields are little-endian: xmin at byte 4, ymin at 6, xmax at 8, ymax at 10, bytes
    // per line at 66. The last case has 896 bytes, one less than the 128-byte header plus the
    // 769-byte marker and palette; a file of exactly 897 is accepted in the next test.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"manufacturer", with(0, {11})},
        {"version 4", with(1, {4})},
        {"encoding 0", with(2, {0})},
        {"4 bits per pixel", with(3, {4})},
        {"xmax below xmin", with(4, {10, 0, 0, 0, 5, 0})},
        {"width 1", with(8, {0, 0})},
        {"65535 x 65535 pixels", [&] {
             // The maxima are inclusive, so 0xFFFE gives 65535 columns and rows. Bytes per line is
             // set to 65535 as well; otherwise the file could be refused for that mismatch instead
             // of its size.
             std::vector<uint8_t> b = with(4, {0, 0, 0, 0, 0xFE, 0xFF, 0xFE, 0xFF});
             b[66] = b[67] = 0xFF;
             return b;
         }()},
        {"three planes", with(65, {3})},
        {"bytes per line not the width", with(66, {50, 0})},
        {"shorter than header and palette", std::vector<uint8_t>(good.begin(), good.begin() + 896)},
    };
    std::array<uint8_t, 1024> palette{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceOwner o;
        EXPECT_EQ(ReadPcxMemory(&o.s, c.bytes.data(), palette.data(), static_cast<unsigned>(c.bytes.size())), 0);
        // A refused read must leave no buffer behind and claim no ownership, since the owner's
        // destructor passes this surface to FreeSurface.
        EXPECT_EQ(o.s.buffer, nullptr);
        EXPECT_EQ(o.s.ownsBuffer, 0);
    }
    SurfaceOwner missing;
    EXPECT_EQ(ReadPcxFile(&missing.s, "/nonexistent/x.pcx", palette.data()), 0);
}

TEST(Pcx, ShortOrOverlongRunsStayInside) {
    // A header claiming 300 x 200 over 897 bytes: the runs there decode, the rest is black.
    std::vector<uint8_t> bytes(128 + 769, 0);
    bytes[0] = 10, bytes[1] = 5, bytes[2] = 1, bytes[3] = 8;
    // xmax is the last column, not the width: 299 with xmin 0 means 300 columns, which bytes per
    // line has to match.
    PutU16(&bytes[8], 299);
    PutU16(&bytes[10], 199);
    PutU16(&bytes[66], 300);
    // A byte from 0xC0 up carries a count in its low six bits and repeats the byte after it; a
    // lower byte is a pixel itself. These five bytes give 66 pixels, and the 769 bytes behind them
    // bring the total to 835 of the 60000 claimed, yet the read succeeds.
    bytes.insert(bytes.begin() + 128, {0xFF, 7, 0xC2, 9, 3});  // 63 x 7, 2 x 9, a 3
    std::array<uint8_t, 1024> palette{};
    SurfaceOwner o;
    ASSERT_EQ(ReadPcxMemory(&o.s, bytes.data(), palette.data(), static_cast<unsigned>(bytes.size())), 1);
    // Columns 62 and 64 are the last of their runs and 65 is the literal, so a count that is off
    // by one shows up here.
    EXPECT_EQ(Pixel8(o.s, 62, 0), 7);
    EXPECT_EQ(Pixel8(o.s, 64, 0), 9);
    EXPECT_EQ(Pixel8(o.s, 65, 0), 3);
    // The rest of the file (zeros, marker, palette) decodes as pixels too, like the stream it is.
    EXPECT_EQ(Pixel8(o.s, 299, 199), 0);

    // A 2 x 2 image whose stream ends in runs far longer than the image.
    std::vector<uint8_t> tiny(128 + 769, 0);
    tiny[0] = 10, tiny[1] = 5, tiny[2] = 1, tiny[3] = 8;
    PutU16(&tiny[8], 1);
    PutU16(&tiny[10], 1);
    PutU16(&tiny[66], 2);
    tiny.insert(tiny.begin() + 128, {0xFF, 4, 0xFF, 5});
    SurfaceOwner t;
    ASSERT_EQ(ReadPcxMemory(&t.s, tiny.data(), palette.data(), static_cast<unsigned>(tiny.size())), 1);
    // The first run offers 63 fours for four pixels. A 5 among them would mean the second run was
    // written over a full image.
    EXPECT_EQ(std::vector<uint8_t>(t.s.buffer, t.s.buffer + 4), std::vector<uint8_t>(4, 4));

    // A run byte as the very last byte of the file has no value: decoding stops there.
    std::vector<uint8_t> last(128 + 769, 0);
    last[0] = 10, last[1] = 5, last[2] = 1, last[3] = 8;
    // At 10000 x 10 the image needs far more pixels than the 768 zeros after the header supply, so
    // the decoder does get to the final 0xC5, which asks for five copies of a byte that does not
    // exist.
    PutU16(&last[8], 9999);
    PutU16(&last[10], 9);
    PutU16(&last[66], 10000);
    last.back() = 0xC5;
    SurfaceOwner l;
    EXPECT_EQ(ReadPcxMemory(&l.s, last.data(), palette.data(), static_cast<unsigned>(last.size())), 1);
}

TEST(Pcx, RunLengthEncoding) {
    struct Case {
        const char* what;
        std::vector<uint8_t> row;
        // The encoding of one row. 100 equal bytes split into 63 and 37, giving counts 0xC0 + 63 =
        // 0xFF and 0xC0 + 37 = 0xE5. A lone value from 0xC0 up would read as a count, so it needs
        // the prefix 0xC1; 0xBF does not.
        std::vector<uint8_t> encoded;
    } cases[] = {
        {"100 equal bytes", std::vector<uint8_t>(100, 0x21), {0xFF, 0x21, 0xE5, 0x21}},
        {"single D0", {0xD0, 1}, {0xC1, 0xD0, 1}},
        {"single BF", {0xBF, 1}, {0xBF, 1}},
        {"single C0", {0xC0, 1}, {0xC1, 0xC0, 1}},
        {"pair", {5, 5, 6}, {0xC2, 5, 6}},
        {"63 then 1", std::vector<uint8_t>(64, 0x30), {0xFF, 0x30, 0x30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two equal rows: runs never cross from one row into the next.
        SurfaceOwner o;
        const int width = static_cast<int>(c.row.size());
        ASSERT_EQ(NewSurface(&o.s, width, 2, 8), 1);
        std::memcpy(o.s.buffer, c.row.data(), c.row.size());
        // Relies on rows without padding, even at the odd width 3 of the pair case.
        std::memcpy(o.s.buffer + width, c.row.data(), c.row.size());
        std::array<uint8_t, 1024> palette{};
        // Seven is odd, so neighbouring bytes differ and swapped channels or shifted entries are
        // noticed.
        for (int i = 0; i < 1024; ++i) palette[i] = static_cast<uint8_t>(i * 7);
        // WritePcxMemory is given no buffer length, so the buffer has to be sized from PcxSize
        // first.
        const int size = PcxSize(&o.s);
        ASSERT_EQ(size, static_cast<int>(2 * c.encoded.size() + 897));
        std::vector<uint8_t> out(static_cast<size_t>(size));
        ASSERT_EQ(WritePcxMemory(&o.s, out.data(), palette.data()), 1);
        std::vector<uint8_t> expected = c.encoded;
        expected.insert(expected.end(), c.encoded.begin(), c.encoded.end());
        // Size alone would miss a run crossing rows: 200 equal bytes as 63 + 63 + 63 + 11 also
        // take 8 bytes, but with other counts.
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 128, out.end() - 769), expected);
        EXPECT_EQ(out[out.size() - 769], 0x0C);
        EXPECT_EQ(out[out.size() - 768], palette[2]);  // red, green, blue of entry 0
        EXPECT_EQ(out[out.size() - 1], palette[255 * 4]);
        // Header fields.
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{10, 5, 1, 8}));
        EXPECT_EQ(out[8] | out[9] << 8, width - 1);
        EXPECT_EQ(out[10] | out[11] << 8, 1);
        EXPECT_EQ(out[66] | out[67] << 8, width);
        EXPECT_EQ(out[16], palette[2]);
        std::array<uint8_t, 1024> back{};
        SurfaceOwner r;
        ASSERT_EQ(ReadPcxMemory(&r.s, out.data(), back.data(), static_cast<unsigned>(out.size())), 1);
        EXPECT_EQ(0, std::memcmp(r.s.buffer, o.s.buffer, o.s.sizeBytes));
        // Only three bytes of each entry are compared, because the file stores no fourth.
        for (int i = 0; i < 256; ++i) ASSERT_EQ(0, std::memcmp(&back[i * 4], &palette[i * 4], 3)) << i;
    }
}

TEST(Pcx, RefusesSurfacesItCannotWrite) {
    std::array<uint8_t, 1024> palette{};
    Surface none;
    // With a valid depth, only the missing picture can be the reason for the 0.
    none.bitsPerPixel = 8;
    EXPECT_EQ(PcxSize(&none), 0);
    SurfaceOwner sixteen;
    ASSERT_EQ(NewSurface(&sixteen.s, 4, 4, 16), 1);
    EXPECT_EQ(PcxSize(&sixteen.s), 0);
    uint8_t buffer[2000];
    EXPECT_EQ(WritePcxMemory(&sixteen.s, buffer, palette.data()), 0);
    SurfaceOwner eight;
    ASSERT_EQ(NewSurface(&eight.s, 4, 4, 8), 1);
    // This surface has the right depth, so the failure comes from the path.
    EXPECT_EQ(WritePcxFile(&eight.s, "/nonexistent/dir/x.pcx", palette.data()), 0);
}

TEST(Pcx, ImageMagickReadsWhatWeWrite) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    SurfaceOwner o;
    ASSERT_EQ(NewSurface(&o.s, 50, 20, 8), 1);
    std::mt19937 random(5);
    // Runs of random lengths, values across the whole range (C0 and above included).
    for (int i = 0; i < o.s.sizeBytes;) {
        // Lengths of 1 to 90 against rows of 50 make many fills cross a row end, where the writer
        // has to start a new run. The limit of 63 is never reached here.
        const int run = 1 + static_cast<int>(random() % 90);
        const auto v = static_cast<uint8_t>(random());
        for (int k = 0; k < run && i < o.s.sizeBytes; ++k) o.s.buffer[i++] = v;
    }
    std::array<uint8_t, 1024> palette;
    for (uint8_t& b : palette) b = static_cast<uint8_t>(random());
    const std::string path = TempPath("out.pcx");
    ASSERT_EQ(WritePcxFile(&o.s, path.c_str(), palette.data()), 1);
    EXPECT_EQ(ReadBytes(path).size(), static_cast<size_t>(PcxSize(&o.s)));
    const std::vector<uint8_t> rgb = DecodeWithImageMagick(path);
    // The pixels are in memory by now, so the file can go before a comparison that may fail.
    std::remove(path.c_str());
    ExpectPixels(o.s, palette, rgb);
}

}  // namespace
