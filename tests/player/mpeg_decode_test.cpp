// The decoder adapter and the MPEG source over clips made by FFmpeg, every picture compared with
// FFmpeg's own decoding of the same file through an independent copy of the conversion formula.
#include "player/mpeg_dec.h"
#include "player/mpeg_demux.h"
#include "player/mpeg_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "player/config.h"
#include "player/engine.h"
#include "player/frame_convert.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The script runs once per process, when the static is first initialised. If it fails, the test
// that made the first call gets the failure, and the path is still returned, so later tests fail
// on the absent files instead.
const std::string& FixtureDir() {
    static const std::string dir = [] {
        const std::string d = VORN_BINARY_DIR "/tests/player/mpeg_fixtures";
        const std::string cmd = "sh '" VORN_SOURCE_DIR "/tools/make_mpeg_fixtures.sh' '" + d + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not make the fixtures: " << cmd;
        return d;
    }();
    return dir;
}

std::string Fixture(const std::string& name) { return FixtureDir() + "/" + name; }

// A file that cannot be opened gives an empty vector, not an error. For a reference this means
// Frames() is 0.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file goes next to the fixtures, and a second call with the same name overwrites it. The
// stream is a temporary that is destroyed at the end of its statement, so the bytes are flushed
// and the file closed before the path is returned.
std::string WriteTemp(const std::string& name, const Bytes& bytes) {
    const std::string path = FixtureDir() + "/tmp_" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The conversion formula, written out again here.
uint16_t Rgb16(int luma, int cb, int cr) {
    // White as an example: luma 235 with both chroma values at 128 gives y = 219 and l = 219 * 73
    // >> 6 = 249. The channels become 31, 62 and 31, packed as 0xFFDF.
    const int y = luma - 16, u = cb - 128, v = cr - 128;
    const int l = (y * 73) >> 6;
    auto clamp = [](int c) { return c < 0 ? 0 : c > 255 ? 255 : c; };
    const int r = clamp(l + ((v * 100) >> 6));
    const int g = clamp(l - ((u * 24) >> 6) - ((v * 51) >> 6));
    // (u >> 6) + 2 * u equals (129 * u) >> 6, because 128 * u divides by 64 without a remainder.
    // The rounding is therefore the same as in the other two channels.
    const int b = clamp(l + (u >> 6) + 2 * u);
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// A picture as three planes; chroma columns and rows are halved as the layout says.
struct Planes {
    const uint8_t* y;
    const uint8_t* u;
    const uint8_t* v;
    int yStride, cStride;
    int chroma;  // 0 = 4:2:0, 1 = 4:2:2, 2 = 4:4:4
    // Chroma is repeated, not interpolated: in 4:2:0 the pixel at row 5, column 7 takes the chroma
    // sample at row 2, column 3. The strides are separate because the decoder's planes are wider
    // than the reference's.
    uint16_t Pixel(int row, int col) const {
        const int cc = chroma == 2 ? col : col / 2;
        const int cr = chroma == 0 ? row / 2 : row;
        return Rgb16(y[row * yStride + col], u[cr * cStride + cc], v[cr * cStride + cc]);
    }
};

// Identical pictures would divide by zero, so they get a finite 99, which can still be summed into
// an average. A mean squared error of 1 gives about 48.1 dB.
double Psnr(double squaredError, double samples) {
    if (squaredError == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * samples / squaredError);
}

// Both pixels are widened back to an 8-bit scale before subtracting, so one step of red or blue
// counts as 8 (64 when squared) and one step of green as 4 (16 when squared).
double ErrorOf(uint16_t a, uint16_t b) {
    const int d[3] = {((a >> 11) << 3) - ((b >> 11) << 3), (((a >> 5) & 63) << 2) - (((b >> 5) & 63) << 2),
                      ((a & 31) << 3) - ((b & 31) << 3)};
    return double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2];
}

// PSNR over the display area, in RGB, of the pixels given by `got` against FFmpeg's planes.
template <typename Got>
double PsnrAgainst(const Planes& want, int width, int height, Got got) {
    double error = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) error += ErrorOf(got(r, c), want.Pixel(r, c));
    // Each pixel adds three squared differences, one per channel, hence three samples per pixel.
    return Psnr(error, 3.0 * width * height);
}

// FFmpeg's decoding: planar frames of the display size, one after the other.
struct Reference {
    Bytes data;
    int width = 0, height = 0, chroma = 0;
    // For 170x136 in 4:2:0 this is 23120 luma bytes plus twice 85 * 68 = 5780, so 34680. In 4:2:2
    // the chroma keeps its full height and the frame takes 46240 bytes.
    size_t FrameSize() const {
        const size_t c = chroma == 0 ? size_t(width / 2) * (height / 2) : size_t(width / 2) * height;
        return size_t(width) * height + 2 * c;
    }
    // The division drops an incomplete frame at the end of the file.
    int Frames() const { return static_cast<int>(data.size() / FrameSize()); }
    // The planes point into data, so they are valid only while this Reference lives and data is
    // unchanged. The index is not checked here and must be below Frames(). The rows are packed
    // without padding, so the strides are the display width and half of it.
    Planes Frame(int i) const {
        const uint8_t* y = data.data() + i * FrameSize();
        const int cw = width / 2, ch = chroma == 0 ? height / 2 : height;
        return Planes{y, y + width * height, y + width * height + cw * ch, width, cw, chroma};
    }
};

Reference LoadReference(const std::string& yuv, int width, int height, int chroma) {
    Reference r;
    r.data = ReadFile(Fixture(yuv));
    r.width = width;
    r.height = height;
    r.chroma = chroma;
    return r;
}

// The coded size is what the decoder reports and lays its planes out by. The display size is the
// top left part of it that FFmpeg writes out, and the pixel comparison covers just that part.
struct Clip {
    const char* file;
    const char* yuv;
    MpegStreamType type;
    int codedWidth, codedHeight, width, height, chroma;
};

// Coded sizes are display sizes rounded up to whole 16-pixel macroblocks: 170x136 becomes 176x144,
// and 1080 rows become 1088. The interlaced clip rounds its height to a multiple of 32, since each
// field needs whole macroblock rows, so 136 becomes 160.
const Clip Clips[] = {
    {"m1v_es.m1v", "m1v_es.yuv", MpegStreamElementary, 176, 144, 170, 136, 0},
    {"m1v_zeros.m1v", "m1v_zeros.yuv", MpegStreamElementary, 176, 144, 170, 136, 0},
    {"m1v_system.mpg", "m1v_system.yuv", MpegStreamProgram, 176, 144, 170, 136, 0},
    {"m2v_es.m2v", "m2v_es.yuv", MpegStreamElementary, 176, 144, 170, 136, 0},
    {"m2v_program.mpg", "m2v_program.yuv", MpegStreamProgram, 176, 144, 170, 136, 0},
    {"m2v_transport.ts", "m2v_transport.yuv", MpegStreamTransport, 176, 144, 170, 136, 0},
    {"m2v_offset5.ts", "m2v_offset5.yuv", MpegStreamTransport, 176, 144, 170, 136, 0},
    {"m2v_interlaced.m2v", "m2v_interlaced.yuv", MpegStreamElementary, 176, 160, 170, 136, 0},
    {"m2v_422.m2v", "m2v_422.yuv", MpegStreamElementary, 176, 144, 170, 136, 1},
    {"m2v_1080.m2v", "m2v_1080.yuv", MpegStreamElementary, 1920, 1088, 1920, 1080, 0},
    {"m2v_gop.m2v", "m2v_gop.yuv", MpegStreamElementary, 176, 144, 170, 136, 0},
};

// The plane pointers are asked for again after each picture instead of being kept across
// MpegDecNext. The luma stride is the coded width, not the display width.
Planes OutputPlanes(const MpegInfo& info) {
    return Planes{MpegDecPlane(0), MpegDecPlane(1), MpegDecPlane(2), info.width, MpegDecChromaStride(), info.chroma};
}

// ----- the adapter -----

TEST(MpegDec, EveryClipMatchesFfmpegPictureForPicture) {
    for (const Clip& clip : Clips) {
        SCOPED_TRACE(clip.file);
        const Reference ref = LoadReference(clip.yuv, clip.width, clip.height, clip.chroma);
        ASSERT_GT(ref.Frames(), 1);
        MpegInfo info;
        ASSERT_TRUE(MpegDecOpen(Fixture(clip.file).c_str(), &info));
        EXPECT_EQ(MpegDecStreamType(), clip.type);
        EXPECT_EQ(info.width, clip.codedWidth);
        EXPECT_EQ(info.height, clip.codedHeight);
        EXPECT_EQ(info.chroma, clip.chroma);
        EXPECT_FLOAT_EQ(info.fps, 25.0f);
        const int chromaWidth = clip.chroma == 2 ? info.width : info.width / 2;
        EXPECT_EQ(MpegDecChromaStride(), chromaWidth);

        int frames = 0;
        double sum = 0;
        uint32_t lastPos = 0;
        // With nothing skipped, the shown number has to run 0, 1, 2 and so on without a gap, and
        // the byte position must not go backwards.
        while (MpegDecNext(0)) {
            EXPECT_EQ(MpegDecShown(), frames);
            EXPECT_GE(MpegDecPos(), lastPos);
            lastPos = MpegDecPos();
            // A picture beyond the reference is counted but not compared, which would read past
            // the end of data. The count check after the loop then reports it.
            if (frames < ref.Frames()) {
                const Planes ours = OutputPlanes(info);
                const double psnr = PsnrAgainst(ref.Frame(frames), clip.width, clip.height,
                                                [&](int r, int c) { return ours.Pixel(r, c); });
                // Two limits work together: no single picture may fall below 40 dB, and the mean
                // must reach 45, so a slight loss spread over the whole clip is noticed too.
                EXPECT_GE(psnr, 40.0) << "frame " << frames;
                sum += psnr;
            }
            ++frames;
        }
        EXPECT_EQ(frames, ref.Frames());
        if (frames > 0) {
            EXPECT_GE(sum / frames, 45.0);
        }
        EXPECT_EQ(MpegDecPos(), ReadFile(Fixture(clip.file)).size());
        EXPECT_FALSE(MpegDecNext(0)) << "the end stays the end";
        MpegDecClose();
        EXPECT_EQ(MpegDecPos(), 0u);
    }
}

TEST(MpegDec, SkippedPicturesCostNoDecodeAndTheNextIntraPictureIsExact) {
    const Reference ref = LoadReference("m2v_gop.yuv", 170, 136, 0);
    ASSERT_EQ(ref.Frames(), 30);
    MpegInfo info;
    ASSERT_TRUE(MpegDecOpen(Fixture("m2v_gop.m2v").c_str(), &info));
    ASSERT_TRUE(MpegDecNext(0));
    EXPECT_EQ(MpegDecShown(), 0);
    // Jump into the first group and well past its references; the second group starts at 12.
    ASSERT_TRUE(MpegDecNext(4));
    int last = MpegDecShown();
    // Picture 0 is already out, so skipping four more passes over 1 to 4. What comes next must be
    // numbered above 4, with at least six pictures counted by then.
    EXPECT_GT(last, 4);
    EXPECT_GE(MpegDecPictures(), 6u);
    while (MpegDecNext(last < 8 ? 2 : 0)) {
        const int shown = MpegDecShown();
        EXPECT_GT(shown, last);
        last = shown;
        // Pictures before the second group may build on references that were skipped, so for those
        // just the rising order is checked. From 12 on the pixels have to match again.
        if (shown >= 12) {
            const Planes ours = OutputPlanes(info);
            const double psnr = PsnrAgainst(ref.Frame(shown), 170, 136, [&](int r, int c) { return ours.Pixel(r, c); });
            EXPECT_GE(psnr, 40.0) << "picture " << shown;
        }
    }
    EXPECT_EQ(last, 29) << "the last picture is still handed out";
    EXPECT_EQ(MpegDecPictures(), 30u) << "every picture counted, skipped or not";
    MpegDecClose();
}

TEST(MpegDec, SkippingPastTheEndEndsTheStream) {
    MpegInfo info;
    ASSERT_TRUE(MpegDecOpen(Fixture("m1v_es.m1v").c_str(), &info));
    ASSERT_TRUE(MpegDecNext(0));
    // A skip count larger than the clip must end the stream instead of handing out some last
    // picture, and the next call must not bring it back.
    EXPECT_FALSE(MpegDecNext(1000));
    EXPECT_FALSE(MpegDecNext(0));
    MpegDecClose();
    MpegDecClose();  // harmless twice
}

// One step's result: which picture, its bytes, and the counters.
struct Step {
    int32_t shown;
    uint64_t hash;
    uint32_t pictures;
    uint64_t pos;
    bool operator==(const Step&) const = default;
};

// The skip counts are used in turn and start over at the end of the list. A file that does not
// open gives an empty result, which is why the caller also checks how many steps were compared in
// total.
std::vector<Step> StepThrough(const std::string& path, const std::vector<int>& skips) {
    std::vector<Step> steps;
    MpegInfo info;
    if (!MpegDecOpen(path.c_str(), &info)) return steps;
    const size_t luma = size_t(info.width) * info.height;
    // Size of one chroma plane in the coded layout: 88 * 72 = 6336 bytes for 176x144 in 4:2:0, and
    // 88 * 144 = 12672 in 4:2:2.
    const size_t chroma = size_t(MpegDecChromaStride()) * (info.chroma == 0 ? info.height / 2 : info.height);
    // The limit keeps a damaged stream from running on without end.
    for (size_t i = 0; i < 500; ++i) {
        if (!MpegDecNext(skips[i % skips.size()])) break;
        // The hash covers the full coded planes, padding included, and depends on the order of the
        // bytes as well as their values. Two runs can so be compared without keeping their
        // pictures.
        uint64_t h = 1469598103934665603ull;
        for (int p = 0; p < 3; ++p) {
            const uint8_t* plane = MpegDecPlane(p);
            for (size_t j = 0, n = p == 0 ? luma : chroma; j < n; ++j) h = (h ^ plane[j]) * 1099511628211ull;
        }
        steps.push_back({MpegDecShown(), h, MpegDecPictures(), MpegDecPos()});
    }
    MpegDecClose();
    return steps;
}

// Skipped pictures reach the decoder without their slice data; it would only have searched
// through it, so every picture, counter and position is the same as with every byte handed over,
// for every kind of stream, damaged ones and pictures that span many read blocks included.
TEST(MpegDec, CuttingSkippedSlicesChangesNoPicture) {
    std::vector<std::string> paths;
    for (const Clip& clip : Clips) paths.push_back(Fixture(clip.file));
    for (const char* file : {"m2v_transport.ts", "m1v_system.mpg", "m2v_gop.m2v"}) {
        Bytes bytes = ReadFile(Fixture(file));
        std::mt19937 rng(5);
        // The first 600 bytes stay as they are, so the damage falls behind the start of the
        // stream. The fixed seed gives the same damage in each run.
        for (int i = 0; i < 60; ++i) bytes[600 + rng() % (bytes.size() - 600)] = static_cast<uint8_t>(rng());
        paths.push_back(WriteTemp(std::string("flipped_") + file, bytes));
    }
    // A count of n shows one picture in n + 1: one in two, one in three, one in ten, and then an
    // uneven mix that includes steps without a skip.
    const std::vector<std::vector<int>> patterns = {{1}, {2}, {9}, {0, 3, 1, 0, 5}};
    size_t compared = 0;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        for (const auto& skips : patterns) {
            // The switch is set before StepThrough opens the file, so each run uses one setting
            // from its first byte to its last.
            MpegDecSetSliceCut(false);
            const std::vector<Step> whole = StepThrough(path, skips);
            MpegDecSetSliceCut(true);
            const std::vector<Step> cut = StepThrough(path, skips);
            compared += whole.size();
            // This has to be an assertion that stops the test, because the loop below indexes both
            // results with the same i.
            ASSERT_EQ(cut.size(), whole.size()) << "skipping " << skips[0];
            for (size_t i = 0; i < cut.size(); ++i) {
                EXPECT_EQ(cut[i].shown, whole[i].shown) << "step " << i;
                EXPECT_EQ(cut[i].hash, whole[i].hash) << "step " << i << ", picture " << whole[i].shown;
                EXPECT_EQ(cut[i].pictures, whole[i].pictures) << "step " << i;
                EXPECT_EQ(cut[i].pos, whole[i].pos) << "step " << i;
            }
        }
    }
    // Two runs that both failed to open would compare as equal, so a minimum of compared steps
    // shows that pictures were really decoded.
    EXPECT_GT(compared, 100u);
}

// Overwrites every sequence header's frame rate code, or its vertical size (with the MPEG-2
// extension's two high bits), in an elementary stream.
Bytes PatchSequences(Bytes es, int frameRateCode, int height) {
    // A negative argument leaves its field alone. The bound is written as an addition because
    // es.size() - 12 would wrap around for a very short stream.
    for (size_t i = 0; i + 12 < es.size(); ++i) {
        if (es[i] != 0 || es[i + 1] != 0 || es[i + 2] != 1) continue;
        if (es[i + 3] == 0xB3) {
            if (frameRateCode >= 0) es[i + 7] = static_cast<uint8_t>((es[i + 7] & 0xF0) | frameRateCode);
            // The height's low 12 bits are split over two bytes. For 8200 = 0x2008 the low nibble
            // of the first becomes 0 and the second becomes 8. The upper nibble of the first
            // belongs to the width and is kept.
            if (height >= 0) {
                es[i + 5] = static_cast<uint8_t>((es[i + 5] & 0xF0) | ((height >> 8) & 0x0F));
                es[i + 6] = static_cast<uint8_t>(height);
            }
        } else if (es[i + 3] == 0xB5 && (es[i + 4] >> 4) == 1 && height >= 0) {
            // The sequence extension holds bits 12 and 13 of the height. For 8200 they are 2,
            // stored as 0x40 under the mask 0x60, and the other bits of that byte stay.
            const int high = (height >> 12) & 3;
            es[i + 6] = static_cast<uint8_t>((es[i + 6] & 0x9F) | (high << 5));
        }
    }
    return es;
}

TEST(MpegDec, HeadersTheDecoderCannotTake) {
    const Bytes es = ReadFile(Fixture("m2v_es.m2v"));
    MpegInfo info;
    // 8200 rows: more than the player takes, and told apart from a file that is no video.
    EXPECT_FALSE(MpegDecOpen(WriteTemp("tall.m2v", PatchSequences(es, -1, 8200)).c_str(), &info));
    // MpegDecOpen returns false for both kinds of failure, so this call is what separates an
    // oversized frame from a file without video.
    EXPECT_TRUE(MpegDecFrameTooLarge());
    // Random bytes with a sync byte every packet: a transport stream without any video, and
    // no start code for the check that follows.
    std::mt19937 rng(5);
    Bytes noise(20000);
    for (auto& b : noise) b = static_cast<uint8_t>(rng() % 0x46);  // never a sync byte by chance
    // The first sync byte is at offset 10, not 0, so the packet grid does not begin with the file.
    for (size_t at = 10; at < noise.size(); at += 188) noise[at] = 0x47;
    EXPECT_FALSE(MpegDecOpen(WriteTemp("noise.ts", noise).c_str(), &info));
    EXPECT_FALSE(MpegDecOpen((FixtureDir() + "/no such file.mpg").c_str(), &info));
    // An elementary stream cut before its first picture.
    Bytes cut(es.begin(), es.begin() + 40);
    EXPECT_FALSE(MpegDecOpen(WriteTemp("cut.m2v", cut).c_str(), &info));
}

TEST(MpegDec, SequenceWithoutFrameRate) {
    const Bytes es = PatchSequences(ReadFile(Fixture("m2v_es.m2v")), 0, -1);
    MpegInfo info;
    ASSERT_TRUE(MpegDecOpen(WriteTemp("norate.m2v", es).c_str(), &info));
    // A rate code of 0 does not make the open fail. The adapter passes it on as 0, and choosing a
    // usable rate is left to the MPEG source.
    EXPECT_EQ(info.fps, 0.0f);
    int frames = 0;
    while (MpegDecNext(0)) ++frames;
    EXPECT_EQ(frames, 12);
    MpegDecClose();
}

// Damage only costs pictures: flipped bytes, absurd lengths and a cut-off end are survived, and
// the decoding ends.
TEST(MpegDec, DamagedStreamsEndCleanly) {
    struct Damage {
        const char* file;
        int seed;
    };
    for (const Damage d : {Damage{"m2v_transport.ts", 1}, Damage{"m2v_program.mpg", 2}, Damage{"m1v_system.mpg", 3},
                           Damage{"m2v_es.m2v", 4}}) {
        SCOPED_TRACE(d.file);
        Bytes bytes = ReadFile(Fixture(d.file));
        std::mt19937 rng(static_cast<unsigned>(d.seed));
        // The first 1000 bytes are spared because the file still has to open below.
        for (int i = 0; i < 200; ++i) bytes[1000 + rng() % (bytes.size() - 1000)] = static_cast<uint8_t>(rng());
        // Lengths that point far past their unit: PES lengths, adaptation fields, header data.
        for (size_t i = 1000; i + 9 < bytes.size(); ++i) {
            // Stream ids from 0xE0 up include the video PES packets. Setting byte 4 makes the
            // packet length at least 0xFF00, and byte 8 claims 255 bytes of header data.
            if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] >= 0xE0 && rng() % 3 == 0) {
                bytes[i + 4] = 0xFF;
                bytes[i + 8] = 0xFF;
            }
            // Bit 0x20 says that the packet has an adaptation field, and 0xF0 gives it 240 bytes,
            // more than a whole 188-byte packet. The test does not check alignment, so payload
            // bytes that look like a sync byte are hit as well.
            if (bytes[i] == 0x47 && (bytes[i + 3] & 0x20) && rng() % 3 == 0) bytes[i + 4] = 0xF0;
        }
        bytes.resize(bytes.size() * 3 / 4);
        MpegInfo info;
        ASSERT_TRUE(MpegDecOpen(WriteTemp("damaged", bytes).c_str(), &info));
        int frames = 0;
        while (MpegDecNext(0) && frames < 1000) ++frames;
        EXPECT_LT(frames, 1000);
        // Even with broken lengths the reader has to reach the end of the shortened file, neither
        // stopping early nor counting past it.
        EXPECT_EQ(MpegDecPos(), bytes.size());
        MpegDecClose();
    }
}

// A stretch far longer than any picture (zeros from a hole, or damage) ends the stream once the
// bound is read, instead of holding one step for as long as the file goes on. At open the first
// start code is looked for up to the same bound: past 64 KiB of zeros a stream still opens.
TEST(MpegDec, LongStretchesAreBounded) {
    const Bytes es = ReadFile(Fixture("m2v_es.m2v"));  // 12 pictures
    // Writes the clip after a hole of the first size and, if the second size is not zero, once
    // more after a hole of that size. The checks inside are EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    const auto withHole = [&](const char* name, uint64_t before, uint64_t between) {
        const std::string path = FixtureDir() + "/tmp_" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        // Holes, so the zeros take no disk space.
        EXPECT_EQ(fseeko(f, static_cast<off_t>(before), SEEK_SET), 0);
        std::fwrite(es.data(), 1, es.size(), f);
        if (between > 0) {
            EXPECT_EQ(fseeko(f, static_cast<off_t>(between), SEEK_CUR), 0);
            std::fwrite(es.data(), 1, es.size(), f);
        }
        std::fclose(f);
        return path;
    };
    struct Case {
        const char* name;
        uint64_t before, between;
        int pictures;  // -1: refused at open
    };
    // The clip has 12 pictures. A hole past the bound ends the stream after the first copy, so 12
    // are counted. A hole of half the bound is crossed and both copies play, so 24 are.
    const Case cases[] = {
        {"70000 zeros first", 70000, 0, 12},
        {"zeros first, past the bound", MpegMaxStretch + MpegReadBlock, 0, -1},
        {"a hole far longer than the bound between two clips", 0, 4 * MpegMaxStretch, 12},
        {"a hole shorter than the bound between two clips", 0, MpegMaxStretch / 2, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = withHole("hole.m2v", c.before, c.between);
        MpegInfo info;
        const bool opened = MpegDecOpen(path.c_str(), &info);
        EXPECT_EQ(opened, c.pictures >= 0);
        if (!opened) continue;
        int pictures = 0;
        while (MpegDecNext(0) && pictures < 1000) ++pictures;
        EXPECT_EQ(pictures, c.pictures);
        // Reading may go beyond the first copy by the bound plus two blocks at most. In the case
        // with a hole of four times the bound, this shows that the reader gave up inside it.
        EXPECT_LE(MpegDecPos(), c.before + es.size() + MpegMaxStretch + 2 * MpegReadBlock);
        MpegDecClose();
        std::remove(path.c_str());
    }
}

// The bundled transport stream sample shows something moving: a white box crosses the bars.
TEST(MpegDec, BundledTransportSampleMoves) {
    MpegInfo info;
    ASSERT_TRUE(MpegDecOpen(VORN_SOURCE_DIR "/samples/sample-mpeg2.ts", &info));
    ASSERT_EQ(info.width, 480);
    ASSERT_TRUE(MpegDecNext(0));
    const size_t luma = static_cast<size_t>(info.width) * info.height;
    // The first picture is copied because the decoder's planes do not keep it while later pictures
    // are decoded. The last one is copied for the comparison after the close.
    const Bytes first(MpegDecPlane(0), MpegDecPlane(0) + luma);
    Bytes last = first;
    int pictures = 1;
    while (MpegDecNext(0)) {
        last.assign(MpegDecPlane(0), MpegDecPlane(0) + luma);
        ++pictures;
    }
    MpegDecClose();
    EXPECT_EQ(pictures, 100);
    size_t changed = 0;
    // Differences up to 20 are taken for coding noise. The box changes about two areas of 64 * 64
    // = 4096 pixels, 8192 together, and three quarters of that, 6144, must be exceeded.
    for (size_t i = 0; i < luma; ++i) changed += std::abs(first[i] - last[i]) > 20;
    // The box is 64x64 and ends far from where it started: it leaves one place and covers another.
    EXPECT_GT(changed, 2u * 64 * 64 * 3 / 4);
}

// ----- the player side -----

class MpegSource : public ::testing::Test {
protected:
    void SetUp() override {
        // The reference conversion repeats chroma samples, so interpolation must be off for the
        // pixels to agree. Closing first clears whatever an earlier test left open.
        PlayerConfig.InterpolateUV = false;
        CloseMpeg();
    }
    void TearDown() override { CloseMpeg(); }
};

// Reads the 16-bit pixels low byte first, so the bytes DF FF give 0xFFDF. Rows are found through
// bytesPerLine, and just the display part of the coded surface is compared.
double SurfacePsnr(const Reference& ref, int frame) {
    return PsnrAgainst(ref.Frame(frame), ref.width, ref.height, [](int r, int c) {
        const uint8_t* row = VideoSurface.buffer + r * VideoSurface.bytesPerLine;
        return static_cast<uint16_t>(row[2 * c] | (row[2 * c + 1] << 8));
    });
}

TEST_F(MpegSource, PlaysEveryKindIntoTheVideoSurface) {
    for (const Clip& clip : Clips) {
        SCOPED_TRACE(clip.file);
        const Reference ref = LoadReference(clip.yuv, clip.width, clip.height, clip.chroma);
        const std::string path = Fixture(clip.file);
        ASSERT_EQ(OpenMpeg(path.c_str()), 0);
        EXPECT_TRUE(PlayerState.open);
        EXPECT_FLOAT_EQ(PlayerState.fps, 25.0f);
        EXPECT_EQ(PlayerState.total, ReadFile(path).size());
        EXPECT_EQ(VideoSurface.width, clip.codedWidth);
        EXPECT_EQ(VideoSurface.height, clip.codedHeight);
        EXPECT_NE(ChromaRowCb, nullptr);
        EXPECT_NE(ChromaRowCr, nullptr);
        // Texture corners are inclusive, so a coded width of 176 gives 175.
        EXPECT_EQ(FitQuadVertex[2].u, clip.codedWidth - 1);
        EXPECT_EQ(FitQuadVertex[2].v, clip.codedHeight - 1);

        // The open converted the first picture already.
        int frames = 1;
        // The sum starts with picture 0, to match the count that starts at 1.
        double sum = SurfacePsnr(ref, 0);
        EXPECT_GE(sum, 40.0) << "frame 0";
        while (NextFrameMpeg(0) == 1) {
            EXPECT_LE(PlayerState.position, PlayerState.total);
            if (frames < ref.Frames()) {
                const double psnr = SurfacePsnr(ref, frames);
                EXPECT_GE(psnr, 40.0) << "frame " << frames;
                sum += psnr;
            }
            ++frames;
        }
        EXPECT_TRUE(PlayerState.endOfStream);
        EXPECT_EQ(frames, ref.Frames());
        EXPECT_GE(sum / frames, 45.0);
        EXPECT_EQ(PlayerState.position, PlayerState.total);
        CloseMpeg();
        EXPECT_FALSE(PlayerState.open);
        EXPECT_EQ(PlayerState.total, 0u);
        EXPECT_EQ(VideoSurface.buffer, nullptr);
        EXPECT_EQ(ChromaRowCb, nullptr);
    }
}

TEST_F(MpegSource, OpenCodes) {
    EXPECT_EQ(OpenMpeg((FixtureDir() + "/missing.mpg").c_str()), 1);
    Bytes noise(4000, 0x33);
    // Two sync bytes 188 apart look like the start of a transport stream, but no video follows.
    noise[10] = noise[198] = 0x47;
    EXPECT_EQ(OpenMpeg(WriteTemp("sync_noise.ts", noise).c_str()), 1);
    EXPECT_FALSE(PlayerState.open);
    // A frame larger than the player takes: the size code.
    EXPECT_EQ(OpenMpeg(WriteTemp("tall_source.m2v", PatchSequences(ReadFile(Fixture("m2v_es.m2v")), -1, 8200)).c_str()),
              2);
    EXPECT_FALSE(PlayerState.open);
    // Headers, then the stream stops inside the first picture header: no picture follows.
    const Bytes es = ReadFile(Fixture("m2v_es.m2v"));
    // Zero doubles as "not found", which works because the sequence header stands before the first
    // picture header.
    size_t picture = 0;
    for (size_t i = 0; i + 4 < es.size() && !picture; ++i)
        if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1 && es[i + 3] == 0) picture = i;
    ASSERT_GT(picture, 0u);
    // Keeps the four bytes of the start code and four more, so the headers are complete enough to
    // describe the video but no picture can be decoded. The failed open must also leave no surface
    // behind.
    EXPECT_EQ(OpenMpeg(WriteTemp("one_header.m2v", Bytes(es.begin(), es.begin() + picture + 8)).c_str()), 1);
    EXPECT_FALSE(PlayerState.open);
    EXPECT_EQ(VideoSurface.buffer, nullptr);
    EXPECT_EQ(NextFrameMpeg(0), 0);
}

TEST_F(MpegSource, NoFrameRatePlaysAt25) {
    const Bytes es = PatchSequences(ReadFile(Fixture("m2v_es.m2v")), 0, -1);
    ASSERT_EQ(OpenMpeg(WriteTemp("norate_source.m2v", es).c_str()), 0);
    EXPECT_FLOAT_EQ(PlayerState.fps, 25.0f);
}

TEST_F(MpegSource, ThroughTheEngine) {
    const std::string path = Fixture("m2v_transport.ts");
    ASSERT_EQ(OpenVideo(path.c_str()), 0);
    EXPECT_EQ(PlayerState.kind, SourceMpeg);
    const uint32_t first = PlayerState.position;
    EXPECT_GT(first, 0u);
    // Passes over three pictures and shows the fourth, so this one call uses up four.
    EXPECT_EQ(NextFrameMpeg(3), 1);
    EXPECT_GE(PlayerState.position, first);
    int frames = 0;
    while (NextFrameMpeg(0) == 1) ++frames;
    // Of the clip's 12 pictures the open took one and the skipping call four, which leaves 7.
    EXPECT_EQ(frames, 12 - 1 - 4);
    EXPECT_EQ(PlayerState.position, PlayerState.total);
    CloseVideo();
    EXPECT_EQ(PlayerState.kind, SourceNone);
    EXPECT_FALSE(PlayerState.open);
}

}  // namespace
