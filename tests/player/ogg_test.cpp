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

// The chroma of pixel (i, j) with interpolation between samples, which sit on the even rows and
// columns; the last column and, in 4:2:0, the last row repeat their neighbour.
int InterpolatedChroma(const uint8_t* q, int stride, int chroma, int i, int j, int width, int height) {
    if (chroma == 444) return q[i * stride + j];
    const int k = j / 2;
    auto rowValue = [&](const uint8_t* row) {
        return (j % 2 == 0 || j == width - 1) ? row[k] : (row[k] + row[k + 1]) >> 1;
    };
    if (chroma == 422) return rowValue(q + i * stride);
    const uint8_t* e = q + (i / 2) * stride;
    if (i % 2 == 0) return rowValue(e);
    const uint8_t* n = i == height - 1 ? e : e + stride;
    if (j % 2 == 0 || j == width - 1) return (e[k] + n[k]) >> 1;
    return (e[k] + e[k + 1] + n[k] + n[k + 1]) >> 2;
}

// Compares the picture region of the video surface, which sits at the top left of the frame in
// these clips, with frame n of the reference. Without interpolation the chroma of a pixel is
// the sample under it at the layout's resolution; with it, the picture must be the whole frame.
::testing::AssertionResult MatchesReference(const Reference& ref, int n, bool interpolated = false) {
    if (n >= ref.Frames()) return ::testing::AssertionFailure() << "no reference frame " << n;
    if (VideoSurface.buffer == nullptr || VideoSurface.width < ref.width || VideoSurface.height < ref.height)
        return ::testing::AssertionFailure() << "no video surface of " << ref.width << "x" << ref.height;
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
            uint16_t want = ReferencePixel(y[r * ref.width + c], cb[ci], cr[ci]);
            if (interpolated) {
                want = ReferencePixel(y[r * ref.width + c],
                                      InterpolatedChroma(cb, ref.ChromaW(), ref.chroma, r, c, ref.width, ref.height),
                                      InterpolatedChroma(cr, ref.ChromaW(), ref.chroma, r, c, ref.width, ref.height));
            }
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

// The interpolated conversion reads the chroma row buffers allocated at open.
TEST_F(OggSource, InterpolatedChromaMatchesFfmpeg) {
    const PlayCase cases[] = {
        {"t420.ogg", "t420.yuv", 420, 160, 96, 160, 96, 25.0f, 10},
        {"t422.ogg", "t422.yuv", 422, 160, 96, 160, 96, 25.0f, 10},
        {"t444.ogg", "t444.yuv", 444, 160, 96, 160, 96, 25.0f, 10},
    };
    PlayerConfig.InterpolateUV = true;
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.clip);
        const Reference ref = LoadReference(c.reference, c.chroma, c.picW, c.picH);
        ASSERT_EQ(OpenOgg(Fixture(c.clip).c_str()), 0);
        EXPECT_TRUE(MatchesReference(ref, 0, true));
        if (c.chroma != 444) {
            EXPECT_FALSE(MatchesReference(ref, 0)) << "interpolation changed nothing";
        }
        EXPECT_EQ(NextFrameOgg(4), 1);
        EXPECT_TRUE(MatchesReference(ref, 5, true));
        CloseOgg();
    }
    PlayerConfig.InterpolateUV = false;
}

struct OpenCase {
    const char* what;
    std::string path;
    int code;
};

TEST_F(OggSource, OpenFailuresReleaseEverything) {
    const Bytes t420 = ReadFile(Fixture("t420.ogg"));
    const std::vector<PageSpan> pages = Pages(t420);
    ASSERT_GE(pages.size(), 4u);
    const size_t dataStart = FirstDataPage(t420);
    ASSERT_LT(dataStart, t420.size());
    auto prefix = [&](size_t n) { return Bytes(t420.begin(), t420.begin() + static_cast<ptrdiff_t>(n)); };
    const OpenCase cases[] = {
        {"missing file", Fixture("no_such_clip.ogg"), OggCannotOpen},
        {"not an Ogg file", Fixture("not_ogg.bin"), OggNotOgg},
        {"empty file", WriteScratch("empty.ogg", {}), OggNotOgg},
        // Audio only, or nothing after the capture pattern: no Theora stream, so no frame size.
        {"audio only", Fixture("audio_only.ogg"), OggNoSurface},
        {"capture pattern alone", WriteScratch("oggs.ogg", {'O', 'g', 'g', 'S'}), OggNoSurface},
        {"cut inside the first page", WriteScratch("cut_first.ogg", prefix(pages[0].size - 10)), OggNoSurface},
        // Cut once the Theora stream is known but before the first frame packet.
        {"cut after the first page", WriteScratch("cut_bos.ogg", prefix(pages[0].size)), OggHeadersCut},
        {"cut inside the setup header", WriteScratch("cut_setup.ogg", prefix(pages[1].start + pages[1].size / 2)),
         OggHeadersCut},
        {"cut before the first frame", WriteScratch("cut_data.ogg", prefix(dataStart)), OggHeadersCut},
        // The "theora" signature of the setup header damaged: the decoder refuses the header.
        {"setup header damaged", WriteScratch("bad_setup.ogg", PatchPage(t420, 1, {{0, 0x82}, {1, 'x'}})), OggNotOgg},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OpenOgg(c.path.c_str()), c.code);
        EXPECT_FALSE(PlayerState.open);
        EXPECT_EQ(VideoSurface.buffer, nullptr);
        EXPECT_EQ(ChromaRowCb, nullptr);
        EXPECT_EQ(ChromaRowCr, nullptr);
        // Nothing is open, so stepping and closing do nothing.
        EXPECT_EQ(NextFrameOgg(0), 0);
        CloseOgg();
    }
}

// Fields of the identification header (first packet), changed with a checksum to match.
TEST_F(OggSource, IdentificationHeaderFields) {
    const Bytes odd = ReadFile(Fixture("odd.ogg"));
    const Reference ref = LoadReference("odd.yuv", 420, 330, 250);
    // Byte 20 is the picture's column offset, byte 21 its row offset counted from the bottom of
    // the frame: 2 and 2 put the 330x250 picture at columns 2..331 and bottom-up rows 2..251.
    {
        const std::string path = WriteScratch("offset.ogg", PatchPage(odd, 0, {{20, 2}, {21, 2}}));
        ASSERT_EQ(OpenOgg(path.c_str()), 0);
        EXPECT_TRUE(FitQuadIs({2, 2, 331, 251}));
        // The offsets do not change the decoded frame.
        EXPECT_TRUE(MatchesReference(ref, 0));
        CloseOgg();
    }
    struct Case {
        const char* what;
        std::initializer_list<std::pair<size_t, uint8_t>> changes;
        int code;
    };
    const Case cases[] = {
        // 0x0415 macroblocks across, 16720 pixels: decodable, but past any frame we accept.
        {"frame wider than the cap", {{10, 0x04}}, OggNoSurface},
        // 513 macroblocks, 8208 pixels: decodable, one macroblock wider than the cap.
        {"8208 wide", {{10, 0x02}, {11, 0x01}}, OggNoSurface},
        // Claims the decoder would allocate gigabytes for before any frame arrives: refused
        // from the header alone.
        {"16384 x 1048560", {{10, 0x04}, {11, 0x00}, {12, 0xFF}, {13, 0xFF}}, OggNoSurface},
        {"1048560 x 1048560", {{10, 0xFF}, {11, 0xFF}, {12, 0xFF}, {13, 0xFF}}, OggNoSurface},
        // The decoder refuses these identification headers, so the stream is not taken for
        // Theora at all and the file holds no video: they never reach our own checks.
        {"frame rate denominator 0", {{26, 0}, {27, 0}, {28, 0}, {29, 0}}, OggNoSurface},
        {"reserved pixel format", {{41, 0x08}}, OggNoSurface},
        {"no macroblock rows", {{12, 0}, {13, 0}}, OggNoSurface},
        {"picture past the frame", {{20, 10}}, OggNoSurface},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteScratch("ident.ogg", PatchPage(odd, 0, c.changes));
        EXPECT_EQ(OpenOgg(path.c_str()), c.code);
        EXPECT_FALSE(PlayerState.open);
        EXPECT_EQ(VideoSurface.buffer, nullptr);
        CloseOgg();
    }
}

TEST_F(OggSource, CutInTheDataPlaysWhatIsThere) {
    const Bytes t420 = ReadFile(Fixture("t420.ogg"));
    const Reference ref = LoadReference("t420.yuv", 420, 160, 96);
    const std::vector<PageSpan> pages = Pages(t420);
    const PageSpan& last = pages.back();
    // Half of the last page is missing, so at least its frame is lost.
    const size_t cut = last.start + last.size / 2;
    const std::string path = WriteScratch("cut_mid.ogg", Bytes(t420.begin(), t420.begin() + static_cast<ptrdiff_t>(cut)));
    ASSERT_EQ(OpenOgg(path.c_str()), 0);
    int steps = 1;
    EXPECT_TRUE(MatchesReference(ref, 0));
    while (NextFrameOgg(0) == 1 && steps < 100) {
        EXPECT_TRUE(MatchesReference(ref, steps)) << "step " << steps;
        ++steps;
    }
    EXPECT_TRUE(PlayerState.endOfStream);
    EXPECT_GE(steps, 2);
    EXPECT_LT(steps, ref.Frames());
    EXPECT_EQ(PlayerState.position, cut);
    // At the end, stepping again stays at the end.
    EXPECT_EQ(NextFrameOgg(0), 0);
}

// A lost page shows as a gap in the page numbers; the stream goes on after it.
TEST_F(OggSource, GapsInThePageNumbersArePassedOver) {
    const Bytes t420 = ReadFile(Fixture("t420.ogg"));
    const Reference ref = LoadReference("t420.yuv", 420, 160, 96);
    const std::vector<PageSpan> pages = Pages(t420);
    ASSERT_EQ(pages.size(), 12u);  // identification, comment and setup, then one page per frame
    auto renumberFrom = [](Bytes file, const std::vector<PageSpan>& spans, size_t first) {
        for (size_t i = first; i < spans.size(); ++i) {
            const size_t at = spans[i].start;
            uint32_t number = 0;
            for (int b = 3; b >= 0; --b) number = (number << 8) | file[at + 18 + b];
            number += 1;
            for (int b = 0; b < 4; ++b) file[at + 18 + b] = static_cast<uint8_t>(number >> (8 * b));
            std::memset(&file[at + 22], 0, 4);
            const uint32_t crc = OggCrc(&file[at], spans[i].size);
            for (int b = 0; b < 4; ++b) file[at + 22 + b] = static_cast<uint8_t>(crc >> (8 * b));
        }
        return file;
    };
    // Before the comment and setup headers: nothing is missing but the number.
    {
        const std::string path = WriteScratch("gap_headers.ogg", renumberFrom(t420, pages, 1));
        ASSERT_EQ(OpenOgg(path.c_str()), 0);
        EXPECT_EQ(PlayToEnd(ref), 10);
        CloseOgg();
    }
    // The page of the next-to-last frame dropped: the last frame still comes (it is predicted
    // from a picture that is missing, so only its presence is checked).
    {
        Bytes file(t420.begin(), t420.begin() + static_cast<ptrdiff_t>(pages[10].start));
        file.insert(file.end(), t420.begin() + static_cast<ptrdiff_t>(pages[11].start), t420.end());
        const std::string path = WriteScratch("gap_data.ogg", file);
        ASSERT_EQ(OpenOgg(path.c_str()), 0);
        int steps = 1;
        while (NextFrameOgg(0) == 1 && steps < 100) {
            if (steps < 8) {
                EXPECT_TRUE(MatchesReference(ref, steps)) << "step " << steps;
            }
            ++steps;
        }
        EXPECT_EQ(steps, 9);
        EXPECT_FALSE(MatchesReference(ref, 7)) << "the last frame was not converted";
        CloseOgg();
    }
}

TEST_F(OggSource, SkippedFramesAreDecodedButNotShown) {
    const Reference ref = LoadReference("t420.yuv", 420, 160, 96);
    ASSERT_EQ(OpenOgg(Fixture("t420.ogg").c_str()), 0);
    EXPECT_TRUE(MatchesReference(ref, 0));
    // Neighbouring frames differ, so landing on the wrong one shows.
    EXPECT_FALSE(MatchesReference(ref, 2));
    // Frames 1 and 2 are decoded (frame 3 is predicted from them) and only frame 3 converted.
    EXPECT_EQ(NextFrameOgg(2), 1);
    EXPECT_TRUE(MatchesReference(ref, 3));
    EXPECT_EQ(NextFrameOgg(0), 1);
    EXPECT_TRUE(MatchesReference(ref, 4));
    // Skipping past the last frame ends the stream and leaves the last picture converted.
    EXPECT_EQ(NextFrameOgg(100), 0);
    EXPECT_TRUE(PlayerState.endOfStream);
    EXPECT_TRUE(MatchesReference(ref, 4));
}

TEST_F(OggSource, RepeatedFrameLeavesTheSurfaceAlone) {
    const Reference ref = LoadReference("t420.yuv", 420, 160, 96);
    // An empty packet after frame 2: the stream says "frame 2 again".
    const std::string path = WriteScratch("repeat.ogg", WithRepeatedFrame(ReadFile(Fixture("t420.ogg")), 2));
    auto fillSurface = [] {
        for (int i = 0; i + 1 < VideoSurface.sizeBytes; i += 2) {
            VideoSurface.buffer[i] = 0xA5;
            VideoSurface.buffer[i + 1] = 0x5A;
        }
    };
    auto surfaceUntouched = [] {
        for (int i = 0; i + 1 < VideoSurface.sizeBytes; i += 2) {
            if (VideoSurface.buffer[i] != 0xA5 || VideoSurface.buffer[i + 1] != 0x5A) return false;
        }
        return true;
    };
    ASSERT_EQ(OpenOgg(path.c_str()), 0);
    ASSERT_EQ(NextFrameOgg(0), 1);
    ASSERT_EQ(NextFrameOgg(0), 1);
    EXPECT_TRUE(MatchesReference(ref, 2));
    fillSurface();
    EXPECT_EQ(NextFrameOgg(0), 1);
    EXPECT_TRUE(surfaceUntouched());
    EXPECT_EQ(NextFrameOgg(0), 1);
    EXPECT_TRUE(MatchesReference(ref, 3));
    CloseOgg();

    // A repeat counts as one of the frames skipped.
    ASSERT_EQ(OpenOgg(path.c_str()), 0);
    EXPECT_EQ(NextFrameOgg(2), 1);  // frames 1, 2 skipped, the repeat "converted"
    EXPECT_TRUE(MatchesReference(ref, 0));
    EXPECT_EQ(NextFrameOgg(1), 1);  // frame 3 skipped, frame 4 shown
    EXPECT_TRUE(MatchesReference(ref, 4));
}

// Garbage between pages: libogg finds the next page behind a short stretch, but a stretch of
// more than 999 blocks without a page ends the data there.
TEST_F(OggSource, LongStretchWithoutPagesEndsTheData) {
    const Bytes t420 = ReadFile(Fixture("t420.ogg"));
    const Reference ref = LoadReference("t420.yuv", 420, 160, 96);
    const std::vector<PageSpan> pages = Pages(t420);
    const size_t split = pages[pages.size() / 2].start;
    struct Case {
        size_t garbage;
        bool reachesTheEnd;
    };
    const Case cases[] = {{1u << 20, true}, {9u << 20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.garbage);
        Bytes file(t420.begin(), t420.begin() + static_cast<ptrdiff_t>(split));
        file.resize(file.size() + c.garbage, 0);
        file.insert(file.end(), t420.begin() + static_cast<ptrdiff_t>(split), t420.end());
        const std::string path = WriteScratch("garbage.ogg", file);
        ASSERT_EQ(OpenOgg(path.c_str()), 0);
        int steps = 1;
        while (NextFrameOgg(0) == 1 && steps < 100) {
            EXPECT_TRUE(MatchesReference(ref, steps)) << "step " << steps;
            ++steps;
        }
        EXPECT_TRUE(PlayerState.endOfStream);
        if (c.reachesTheEnd) {
            EXPECT_EQ(steps, ref.Frames());
            EXPECT_EQ(PlayerState.position, PlayerState.total);
        } else {
            EXPECT_GE(steps, 1);
            EXPECT_LT(steps, ref.Frames());
            // It stopped reading after 1000 blocks without a page.
            EXPECT_LT(PlayerState.position, split + 1000u * 8192u + 8192u);
        }
        CloseOgg();
        std::remove(path.c_str());
    }
}

// Through the engine: the other two sources refuse Ogg files, and the Theora source's code is
// the one reported.
TEST_F(OggSource, OpenVideoReportsTheTheoraCode) {
    EXPECT_EQ(OpenVideo(Fixture("not_ogg.bin").c_str()), OggNotOgg);
    EXPECT_EQ(OpenVideo(Fixture("audio_only.ogg").c_str()), OggNoSurface);
    EXPECT_FALSE(PlayerState.open);
    ASSERT_EQ(OpenVideo(Fixture("t420.ogg").c_str()), 0);
    EXPECT_EQ(PlayerState.kind, SourceTheora);
    EXPECT_EQ(PlayerState.fps, 25.0f);
    // Opening another file closes this one first.
    ASSERT_EQ(OpenVideo(Fixture("t444.ogg").c_str()), 0);
    EXPECT_EQ(PlayerState.kind, SourceTheora);
    CloseVideo();
    EXPECT_EQ(PlayerState.kind, SourceNone);
}

}  // namespace
