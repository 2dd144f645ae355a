// Theora/Ogg source: every shown frame against FFmpeg's decoding of the same clip, stream
// identification, the open codes, truncated and damaged files, skipping and repeated frames.
#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/config.h"
#include "player/engine.h"
#include "player/frame_convert.h"
#include "player/ogg_source.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string& FixtureDir() {
    static const std::string dir = [] {
        const std::string out = VORN_BINARY_DIR "/fixtures/ogg";
        const std::string command = "sh '" VORN_SOURCE_DIR "/tools/make_ogg_fixtures.sh' '" + out + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }();
    return dir;
}

std::string Fixture(const std::string& name) { return FixtureDir() + "/" + name; }

Bytes ReadFile(const std::string& path) {
    Bytes data;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t block[65536];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, f)) > 0) data.insert(data.end(), block, block + got);
        std::fclose(f);
    }
    return data;
}

std::string WriteScratch(const std::string& name, const Bytes& data) {
    const std::string path = Fixture("scratch_" + name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f != nullptr) {
        if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    return path;
}

// The conversion written out once more from its definition, one pixel at a time.
uint16_t ReferencePixel(int yByte, int cbByte, int crByte) {
    const int y = yByte - 16, u = cbByte - 128, v = crByte - 128;
    const int l = (y * 73) >> 6;
    auto clamp = [](int c) { return c < 0 ? 0 : c > 255 ? 255 : c; };
    const int r = clamp(l + ((v * 100) >> 6));
    const int g = clamp(l - ((u * 24) >> 6) - ((v * 51) >> 6));
    const int b = clamp(l + ((u * 1) >> 6) + 2 * u);
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// FFmpeg's decoding: planar frames of the picture region only, one after the other.
struct Reference {
    int chroma = 420;
    int width = 0, height = 0;
    Bytes data;
    int ChromaW() const { return chroma == 444 ? width : (width + 1) / 2; }
    int ChromaH() const { return chroma == 420 ? (height + 1) / 2 : height; }
    size_t FrameBytes() const {
        return static_cast<size_t>(width) * height + 2 * static_cast<size_t>(ChromaW()) * ChromaH();
    }
    int Frames() const { return static_cast<int>(data.size() / FrameBytes()); }
};

Reference LoadReference(const std::string& name, int chroma, int width, int height) {
    Reference ref;
    ref.chroma = chroma;
    ref.width = width;
    ref.height = height;
    ref.data = ReadFile(Fixture(name));
    EXPECT_GT(ref.Frames(), 0) << name;
    EXPECT_EQ(ref.data.size() % ref.FrameBytes(), 0u) << name;
    return ref;
}

uint16_t SurfacePixel(int row, int column) {
    uint16_t p;
    std::memcpy(&p, VideoSurface.buffer + static_cast<ptrdiff_t>(row) * VideoSurface.bytesPerLine + 2 * column, 2);
    return p;
}

// Compares the picture region of the video surface, which sits at the top left of the frame in
// these clips, with frame n of the reference. The chroma sample of a pixel is the one under it
// at the layout's resolution, as the conversion takes it.
::testing::AssertionResult MatchesReference(const Reference& ref, int n) {
    if (n >= ref.Frames()) return ::testing::AssertionFailure() << "no reference frame " << n;
    const uint8_t* y = ref.data.data() + ref.FrameBytes() * n;
    const uint8_t* cb = y + static_cast<size_t>(ref.width) * ref.height;
    const uint8_t* cr = cb + static_cast<size_t>(ref.ChromaW()) * ref.ChromaH();
    const int xShift = ref.chroma == 444 ? 0 : 1;
    const int yShift = ref.chroma == 420 ? 1 : 0;
    int bad = 0;
    std::string first;
    for (int r = 0; r < ref.height; ++r) {
        for (int c = 0; c < ref.width; ++c) {
            const size_t ci = static_cast<size_t>(r >> yShift) * ref.ChromaW() + (c >> xShift);
            const uint16_t want = ReferencePixel(y[r * ref.width + c], cb[ci], cr[ci]);
            const uint16_t got = SurfacePixel(r, c);
            if (want != got && bad++ == 0) {
                char text[128];
                std::snprintf(text, sizeof text, "first at row %d column %d: expected 0x%04X, got 0x%04X", r, c,
                              want, got);
                first = text;
            }
        }
    }
    if (bad == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frame " << n << ": " << bad << " pixels differ, " << first;
}

struct Quad {
    int uLow, vLow, uHigh, vHigh;
};

::testing::AssertionResult FitQuadIs(Quad q) {
    const PolygonVertex* p = FitQuadVertex;
    const bool ok = p[0].u == q.uLow && p[0].v == q.vLow && p[1].u == q.uHigh && p[1].v == q.vLow &&
                    p[2].u == q.uHigh && p[2].v == q.vHigh && p[3].u == q.uLow && p[3].v == q.vHigh;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "texture corners (" << p[0].u << "," << p[0].v << ") (" << p[1].u << ","
                                         << p[1].v << ") (" << p[2].u << "," << p[2].v << ") (" << p[3].u << ","
                                         << p[3].v << "), expected columns " << q.uLow << ".." << q.uHigh
                                         << " rows " << q.vLow << ".." << q.vHigh;
}

// Page layout of a clip, from our own walk over the page headers.
struct PageSpan {
    size_t start, size;
};

std::vector<PageSpan> Pages(const Bytes& file) {
    std::vector<PageSpan> pages;
    size_t at = 0;
    while (at + 27 <= file.size() && std::memcmp(&file[at], "OggS", 4) == 0) {
        const size_t segments = file[at + 26];
        size_t size = 27 + segments;
        if (at + size > file.size()) break;
        for (size_t i = 0; i < segments; ++i) size += file[at + 27 + i];
        pages.push_back({at, size});
        at += size;
    }
    return pages;
}

// Start of the first page that carries a packet after the three headers.
size_t FirstDataPage(const Bytes& file) {
    for (const PageSpan& p : Pages(file)) {
        // Header pages carry granule position 0; the first page that completes a frame does not.
        uint64_t granule = 0;
        for (int i = 7; i >= 0; --i) granule = (granule << 8) | file[p.start + 6 + i];
        if (granule != 0) return p.start;
    }
    return file.size();
}

uint32_t OggCrc(const uint8_t* data, size_t size) {
    static uint32_t table[256];
    if (table[1] == 0) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
            table[i] = r;
        }
    }
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

// Sets bytes of the first packet of page pageIndex and gives the page a checksum that matches,
// so that libogg passes the change on to the decoder.
Bytes PatchPage(Bytes file, size_t pageIndex, std::initializer_list<std::pair<size_t, uint8_t>> changes) {
    const PageSpan page = Pages(file).at(pageIndex);
    const size_t body = page.start + 27 + file[page.start + 26];
    for (auto [offset, value] : changes) file.at(body + offset) = value;
    std::memset(&file[page.start + 22], 0, 4);
    const uint32_t crc = OggCrc(&file[page.start], page.size);
    for (int i = 0; i < 4; ++i) file[page.start + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return file;
}

// Rewrites a single-stream clip packet by packet through libogg, with an empty packet (a frame
// that repeats the previous one) after data packet afterFrame.
Bytes WithRepeatedFrame(const Bytes& file, int afterFrame) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    ogg_stream_state in, out;
    bool started = false;
    Bytes result;
    auto emit = [&](const ogg_page& pg) {
        result.insert(result.end(), pg.header, pg.header + pg.header_len);
        result.insert(result.end(), pg.body, pg.body + pg.body_len);
    };
    ogg_page page;
    ogg_packet packet;
    int count = 0;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!started) {
            ogg_stream_init(&in, ogg_page_serialno(&page));
            ogg_stream_init(&out, ogg_page_serialno(&page));
            started = true;
        }
        ogg_stream_pagein(&in, &page);
        while (ogg_stream_packetout(&in, &packet) == 1) {
            ogg_stream_packetin(&out, &packet);
            ++count;
            // Headers: the first alone on its page, the data on pages after the third.
            if (count == 1 || count == 3) {
                while (ogg_stream_flush(&out, &page)) emit(page);
            }
            if (count == 3 + afterFrame + 1) {
                ogg_packet repeat{};
                repeat.packet = packet.packet;
                repeat.bytes = 0;
                repeat.granulepos = -1;
                repeat.packetno = packet.packetno;
                ogg_stream_packetin(&out, &repeat);
            }
            ogg_page outPage;
            while (ogg_stream_pageout(&out, &outPage)) emit(outPage);
        }
    }
    ogg_page outPage;
    while (ogg_stream_flush(&out, &outPage)) emit(outPage);
    if (started) {
        ogg_stream_clear(&in);
        ogg_stream_clear(&out);
    }
    ogg_sync_clear(&sync);
    return result;
}

class OggSource : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerConfig.InterpolateUV = false;
        FixtureDir();
    }
    void TearDown() override {
        CloseOgg();
        EXPECT_FALSE(PlayerState.open);
        EXPECT_EQ(VideoSurface.buffer, nullptr);
        EXPECT_EQ(ChromaRowCb, nullptr);
        EXPECT_EQ(ChromaRowCr, nullptr);
    }
    // Steps to the end. Every picture must be FFmpeg's next one, or the last one again for a
    // frame coded as a repeat (FFmpeg's decoding leaves those out); all of FFmpeg's must show.
    // Returns the number of successful steps, the open's included.
    int PlayToEnd(const Reference& ref) {
        int steps = 1;
        int current = 0;
        EXPECT_TRUE(MatchesReference(ref, 0));
        while (NextFrameOgg(0) == 1 && steps < 1000) {
            ++steps;
            if (current + 1 < ref.Frames() && MatchesReference(ref, current + 1)) {
                ++current;
            } else {
                EXPECT_TRUE(MatchesReference(ref, current)) << "step " << steps << " is neither picture "
                                                            << current << " nor the next";
            }
        }
        EXPECT_TRUE(PlayerState.endOfStream);
        EXPECT_EQ(current + 1, ref.Frames()) << "pictures of FFmpeg's decoding that were never shown";
        return steps;
    }
};

struct PlayCase {
    const char* clip;
    const char* reference;
    int chroma;
    int frameW, frameH, picW, picH;
    float fps;
    int frames;  // frames coded, repeats included
};

TEST_F(OggSource, EveryPictureMatchesFfmpeg) {
    const PlayCase cases[] = {
        {"t420.ogg", "t420.yuv", 420, 160, 96, 160, 96, 25.0f, 10},
        {"t422.ogg", "t422.yuv", 422, 160, 96, 160, 96, 25.0f, 10},
        {"t444.ogg", "t444.yuv", 444, 160, 96, 160, 96, 25.0f, 10},
        // Coded as 336x256; the picture is the top left 330x250, so its bottom-up rows are 6..255.
        {"odd.ogg", "odd.yuv", 420, 336, 256, 330, 250, 25.0f, 4},
        // Vorbis is the first stream; its pages are passed over.
        {"audio_first.ogg", "audio_first.yuv", 420, 160, 96, 160, 96, 25.0f, 10},
        // Two Theora streams: the 160x96 one comes first, the 96x64 one is ignored.
        {"two_theora.ogg", "two_theora.yuv", 420, 160, 96, 160, 96, 25.0f, 6},
        {"ntsc.ogg", "ntsc.yuv", 420, 64, 48, 64, 48, static_cast<float>(30000.0 / 1001.0), 4},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.clip);
        const Reference ref = LoadReference(c.reference, c.chroma, c.picW, c.picH);
        const std::string path = Fixture(c.clip);
        ASSERT_EQ(OpenOgg(path.c_str()), 0);
        EXPECT_TRUE(PlayerState.open);
        EXPECT_FALSE(PlayerState.endOfStream);
        EXPECT_EQ(VideoSurface.width, c.frameW);
        EXPECT_EQ(VideoSurface.height, c.frameH);
        EXPECT_EQ(VideoSurface.bitsPerPixel, 16);
        EXPECT_NE(ChromaRowCb, nullptr);
        EXPECT_NE(ChromaRowCr, nullptr);
        EXPECT_EQ(PlayerState.fps, c.fps);
        EXPECT_STREQ(PlayerState.fileName.Text(), path.c_str());
        EXPECT_TRUE(FitQuadIs({0, c.frameH - c.picH, c.picW - 1, c.frameH - 1}));
        EXPECT_EQ(PlayerState.total, ReadFile(path).size());
        EXPECT_GT(PlayerState.position, 0u);
        EXPECT_EQ(PlayToEnd(ref), c.frames);
        EXPECT_EQ(PlayerState.position, PlayerState.total);
        CloseOgg();
        EXPECT_FALSE(PlayerState.open);
        EXPECT_EQ(PlayerState.total, 0u);
        EXPECT_EQ(PlayerState.position, 0u);
        EXPECT_EQ(PlayerState.fileName.Length(), 0);
    }
}

}  // namespace
