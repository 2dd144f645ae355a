// GIF loading against ImageMagick's files and decodings, the LZW edge cases on streams built
// here, and damaged files.
#include "text_images/gif.h"

#include <gtest/gtest.h>

#include <array>

#include "image_test_util.h"

namespace {

struct Loaded {
    SurfaceOwner owner;
    std::array<uint8_t, 1024> palette{};
    int result = 0;
};

void LoadMemory(Loaded* l, const std::vector<uint8_t>& bytes) {
    l->result = ReadGifMemory(&l->owner.s, bytes.data(), l->palette.data(), static_cast<int>(bytes.size()));
}

// Compares a loaded image with ImageMagick's decoding, stored row k of ours against row
// rowOf(k) of the reference.
template <typename RowOf>
void ExpectPixels(const Loaded& l, const std::vector<uint8_t>& rgb, RowOf rowOf) {
    const Surface& s = l.owner.s;
    ASSERT_EQ(rgb.size(), static_cast<size_t>(s.width) * s.height * 3);
    int wrong = 0;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const uint8_t index = Pixel8(s, x, y);
            const uint8_t* want = &rgb[(static_cast<size_t>(rowOf(y)) * s.width + x) * 3];
            const uint8_t* got = &l.palette[index * 4];
            if (got[2] != want[0] || got[1] != want[1] || got[0] != want[2]) {
                if (++wrong <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): index " << int(index) << " is " << int(got[2]) << ","
                                  << int(got[1]) << "," << int(got[0]) << ", expected " << int(want[0]) << ","
                                  << int(want[1]) << "," << int(want[2]);
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

int SameRow(int y) { return y; }

// Offset of the image descriptor of a GIF with a global table, past its extensions.
size_t DescriptorOffset(const std::vector<uint8_t>& b) {
    size_t at = 13 + 768;
    while (b.at(at) == 0x21) {
        at += 2;
        while (b.at(at) != 0) at += 1 + b[at];
        ++at;
    }
    return at;
}

TEST(Gif, MatchesImageMagickDecoding) {
    // Plain, with comment and graphic-control extensions, a large one that fills the code
    // table, and noise (long runs of the not-yet-defined code).
    struct Case {
        const char* name;
        int width, height;
    } cases[] = {{"gif256", 48, 32}, {"gif_ext", 48, 32}, {"gif_large", 320, 240}, {"gif_noise", 61, 47}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l;
        LoadMemory(&l, Fixture(std::string(c.name) + ".gif"));
        ASSERT_EQ(l.result, 1);
        EXPECT_EQ(l.owner.s.width, c.width);
        EXPECT_EQ(l.owner.s.height, c.height);
        EXPECT_EQ(l.owner.s.bitsPerPixel, 8);
        ExpectPixels(l, Fixture(std::string(c.name) + ".rgb"), SameRow);
    }
}

TEST(Gif, FileLoaderMatchesMemoryLoader) {
    Loaded fromFile, fromMemory;
    fromFile.result = ReadGifFile(&fromFile.owner.s, FixturePath("gif_ext.gif").c_str(), fromFile.palette.data());
    LoadMemory(&fromMemory, Fixture("gif_ext.gif"));
    ASSERT_EQ(fromFile.result, 1);
    ASSERT_EQ(fromMemory.result, 1);
    EXPECT_EQ(fromFile.palette, fromMemory.palette);
    ASSERT_EQ(fromFile.owner.s.sizeBytes, fromMemory.owner.s.sizeBytes);
    EXPECT_EQ(0, std::memcmp(fromFile.owner.s.buffer, fromMemory.owner.s.buffer, fromFile.owner.s.sizeBytes));
}

TEST(Gif, InterlacedRowsStayInStoredOrder) {
    Loaded l;
    LoadMemory(&l, Fixture("gif_interlaced.gif"));
    ASSERT_EQ(l.result, 1);
    // Stored order: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
    std::vector<int> order;
    const int height = l.owner.s.height;
    for (int y = 0; y < height; y += 8) order.push_back(y);
    for (int y = 4; y < height; y += 8) order.push_back(y);
    for (int y = 2; y < height; y += 4) order.push_back(y);
    for (int y = 1; y < height; y += 2) order.push_back(y);
    ExpectPixels(l, Fixture("gif_interlaced.rgb"), [&](int y) { return order[y]; });
}

TEST(Gif, LocalTableReplacesGlobalOne) {
    // Move the real colours into a local table and fill the global one with other colours.
    std::vector<uint8_t> bytes = Fixture("gif256.gif");
    ASSERT_EQ(bytes[10] & 0x87, 0x87);
    const size_t descriptor = DescriptorOffset(bytes);
    ASSERT_EQ(bytes[descriptor], 0x2C);
    std::vector<uint8_t> table(bytes.begin() + 13, bytes.begin() + 13 + 768);
    for (size_t i = 13; i < 13 + 768; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
    bytes[descriptor + 9] |= 0x87;
    bytes.insert(bytes.begin() + descriptor + 10, table.begin(), table.end());
    Loaded l;
    LoadMemory(&l, bytes);
    ASSERT_EQ(l.result, 1);
    ExpectPixels(l, Fixture("gif256.rgb"), SameRow);
}

TEST(Gif, PaletteKeepsFourthBytes) {
    Loaded l;
    l.palette.fill(0x5A);
    LoadMemory(&l, Fixture("gif256.gif"));
    ASSERT_EQ(l.result, 1);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(l.palette[i * 4 + 3], 0x5A) << "entry " << i;
}

TEST(Gif, RejectedFilesLeaveSurfaceEmpty) {
    const std::vector<uint8_t> good = Fixture("gif256.gif");
    const size_t d = DescriptorOffset(good);
    auto with = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"16-colour table", Fixture("gif16.gif")},
        {"bad signature", with([](auto& b) { b[3] = '7'; })},
        {"table size bits 6", with([](auto& b) { b[10] = 0x86; })},
        {"no image descriptor", with([&](auto& b) { b[d] = 0x3B; })},
        {"small local table", with([&](auto& b) { b[d + 9] = 0x83; })},
        {"width 1", with([&](auto& b) { b[d + 5] = 1, b[d + 6] = 0; })},
        {"negative height", with([&](auto& b) { b[d + 8] = 0x80; })},
        {"12 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"780 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 780)},
        {"cut in the descriptor", std::vector<uint8_t>(good.begin(), good.begin() + d + 5)},
        {"cut in an extension", std::vector<uint8_t>(good.begin(), good.begin() + 13 + 768 + 4)},
        {"extension without end", with([](auto& b) {
             b.resize(13 + 768);
             b.insert(b.end(), {0x21, 0xFE, 200, 'x'});
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l;
        LoadMemory(&l, c.bytes);
        EXPECT_EQ(l.result, 0);
        EXPECT_EQ(l.owner.s.buffer, nullptr);
        EXPECT_EQ(l.owner.s.ownsBuffer, 0);
    }
    Loaded missing;
    EXPECT_EQ(ReadGifFile(&missing.owner.s, "/nonexistent/mouse.gif", missing.palette.data()), 0);
    EXPECT_EQ(missing.owner.s.buffer, nullptr);
}

TEST(Gif, TruncatedStreamKeepsDecodedPixels) {
    const std::vector<uint8_t> good = Fixture("gif_large.gif");
    Loaded whole;
    LoadMemory(&whole, good);
    ASSERT_EQ(whole.result, 1);
    const size_t pixels = static_cast<size_t>(whole.owner.s.sizeBytes);
    // Every cut of the stream, coarse steps: what was decoded matches the whole decoding, the
    // rest is 0, and nothing outside the buffers is touched (run this under the sanitizers).
    for (size_t cut = DescriptorOffset(good) + 10; cut < good.size(); cut += 997) {
        SCOPED_TRACE(cut);
        Loaded l;
        LoadMemory(&l, std::vector<uint8_t>(good.begin(), good.begin() + cut));
        ASSERT_EQ(l.result, 1);
        size_t same = 0;
        while (same < pixels && l.owner.s.buffer[same] == whole.owner.s.buffer[same]) ++same;
        ASSERT_LT(same, pixels);
        for (size_t i = same; i < pixels; ++i) {
            if (l.owner.s.buffer[i] != 0) {
                // The first difference may be the partial last string; after it all is zero.
                ASSERT_LT(i, same + 4096) << "pixel " << i;
            }
        }
    }
}

// LZW codes written least significant bit first, with the sizes the decoder will use.
struct CodeWriter {
    std::vector<uint8_t> bytes;
    uint64_t bits = 0;
    int count = 0;
    void Put(int code, int size) {
        bits |= static_cast<uint64_t>(code) << count;
        count += size;
        while (count >= 8) {
            bytes.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    std::vector<uint8_t> Done() {
        if (count > 0) bytes.push_back(static_cast<uint8_t>(bits));
        count = 0;
        return bytes;
    }
};

std::vector<uint8_t> Decode(const std::vector<uint8_t>& stream, size_t outBytes, size_t* written) {
    std::vector<uint8_t> out(outBytes, 0xEE);
    *written = DecodeGifLzw(stream.data(), stream.size(), out.data(), out.size());
    out.resize(*written);
    return out;
}

TEST(GifLzw, RepeatedStringCase) {
    // 7 then 258 (not yet defined: "7 7"), then 259 (not yet: "7 7 7").
    CodeWriter w;
    w.Put(256, 9);
    w.Put(7, 9);
    w.Put(258, 9);
    w.Put(259, 9);
    w.Put(257, 9);
    size_t n;
    EXPECT_EQ(Decode(w.Done(), 100, &n), (std::vector<uint8_t>{7, 7, 7, 7, 7, 7}));
}

TEST(GifLzw, FullTableKeepsTwelveBitCodes) {
    // Roots only, never a Clear: the table fills at code 4095 and the code size stays 12.
    CodeWriter w;
    std::vector<uint8_t> expected;
    w.Put(256, 9);
    int next = 258, size = 9;
    int code = 0;
    w.Put(code, size);
    expected.push_back(0);
    for (int i = 1; i < 5000; ++i) {
        code = (i * 37) & 0xFF;
        w.Put(code, size);
        expected.push_back(static_cast<uint8_t>(code));
        if (next < 4096) {
            ++next;
            if (next > (1 << size) - 1 && size < 12) ++size;
        }
    }
    ASSERT_EQ(size, 12);
    // Once full, 4095 is still the string added last (the pair of roots before it).
    w.Put(4095, 12);
    const int added = 4095 - 258 + 1;  // the entry 4095 was made when the code at index added was read
    expected.push_back(expected[added - 1]);
    expected.push_back(expected[added]);
    w.Put(257, 12);
    size_t n;
    EXPECT_EQ(Decode(w.Done(), 10000, &n), expected);
}

TEST(GifLzw, HostileCodesStopDecoding) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> codes;  // code, size
        std::vector<uint8_t> expected;
    } cases[] = {
        {"code above the next free code", {{256, 9}, {1, 9}, {2, 9}, {300, 9}, {3, 9}}, {1, 2}},
        {"first code not a root", {{256, 9}, {258, 9}, {1, 9}}, {}},
        {"End as first code", {{256, 9}, {257, 9}, {1, 9}}, {}},
        // A Clear right after a reset resets again, as every GIF reader does: writing it out as a
        // pixel 0 would shift the rest of the image by one.
        {"Clear twice", {{256, 9}, {256, 9}, {5, 9}, {257, 9}}, {5}},
        // Only a leading Clear is dropped; a stream that starts with a pixel keeps it.
        {"no leading Clear", {{4, 9}, {5, 9}, {257, 9}}, {4, 5}},
        {"Clear resets the code table", {{256, 9}, {1, 9}, {2, 9}, {256, 9}, {3, 9}, {258, 9}}, {1, 2, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodeWriter w;
        for (auto [code, size] : c.codes) w.Put(code, size);
        size_t n;
        EXPECT_EQ(Decode(w.Done(), 100, &n), c.expected);
    }
}

TEST(GifLzw, StopsWhenOutputIsFull) {
    CodeWriter w;
    w.Put(256, 9);
    w.Put(9, 9);
    w.Put(258, 9);  // "9 9"
    w.Put(259, 9);  // "9 9 9", cut to what fits
    size_t n;
    const std::vector<uint8_t> stream = w.Done();
    std::vector<uint8_t> out(5, 0xEE);
    out.push_back(0x77);  // guard byte outside the given length
    n = DecodeGifLzw(stream.data(), stream.size(), out.data(), 5);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(out, (std::vector<uint8_t>{9, 9, 9, 9, 9, 0x77}));
}

}  // namespace
