// YUV4MPEG2 source: the header grammar, frame lines, skipping and position accounting, failures
// and their clean-up, and every converted frame of FFmpeg-made files against FFmpeg's decoding.
#include <gtest/gtest.h>

#include "tests/support/scratch.h"
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devices/timer.h"
#include "player/config.h"
#include "player/engine.h"
#include "player/frame_convert.h"
#include "player/y4m.h"

namespace {

// The conversion written out once more, independently of the player's kernels.
uint16_t RefPixel(int Y, int Cb, int Cr) {
    // Luma 16 is the zero point and 128 the neutral chroma, so grey input leaves u and v at 0 and
    // all three channels equal l.
    const int y = Y - 16;
    const int u = Cb - 128;
    const int v = Cr - 128;
    // 73/64 stretches the luma range: Y = 235 gives 219 * 73 >> 6 = 249, while Y below 16 goes
    // negative here and is caught by the clamp.
    const int l = (y * 73) >> 6;
    auto clamp = [](int c) { return c < 0 ? 0 : (c > 255 ? 255 : c); };
    const int r = clamp(l + ((v * 100) >> 6));
    // The two products are shifted separately, and that rounding is part of the expected result: u
    // = v = 1 takes away 0 + 0, where one shift of the sum 75 would take away 1.
    const int g = clamp(l - ((u * 24) >> 6) - ((v * 51) >> 6));
    // Equal to (u * 129) >> 6, since 2 * u is a whole number and only u >> 6 is rounded: u = 100
    // adds 1 + 200 = 201.
    const int b = clamp(l + (u >> 6) + 2 * u);
    // The low bits are cut off, not rounded. Grey 249 becomes 31, 62, 31, packed as 0xFFDF.
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// One scratch folder per test process, removed with everything in it when the process ends.
std::string TempDirectory() {
    // Made on the first call and shared by all tests of the process, so a file name used twice
    // means the same file.
    static const vorn_test::TempDir dir;
    return dir.Path() + "/";
}

// Opening with "wb" empties an existing file, which lets loops reuse one name, and keeps line
// feeds and zero bytes as given. A failed open is recorded with EXPECT, because ASSERT cannot be
// used in a function that returns a value; the path is returned either way.
std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = TempDirectory() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// A file that cannot be opened gives an empty vector and no failure of its own; the caller finds
// out by checking the size.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

// The count takes in the "." and ".." entries and the descriptor opendir itself holds, so only the
// difference between two calls means something. Without /proc it is 0.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}

// Joins the two bytes low byte first, whatever the byte order of the host. There is no bounds
// check: a surface must exist and x and row must lie within it.
uint16_t SurfacePixel(int x, int row) {
    const uint8_t* p = VideoSurface.buffer + static_cast<ptrdiff_t>(row) * VideoSurface.bytesPerLine + 2 * x;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A W x H 4:2:0 frame of one grey level: luma Y, chroma 128.
std::string GreyFrame420(int w, int h, int y) {
    // Both chroma planes together, each side rounded up for odd sizes. 12x10 gives 2 * 6 * 5 = 60
    // bytes, so a whole frame is 180.
    const int chroma = 2 * ((w + 1) / 2) * ((h + 1) / 2);
    return std::string(static_cast<size_t>(w * h), static_cast<char>(y)) + std::string(static_cast<size_t>(chroma), '\x80');
}

// Stops at the first wrong pixel, but the ASSERT returns only from this helper and the calling
// test goes on. The width must be a multiple of four, since the conversion leaves the columns past
// the last whole group of four untouched.
void ExpectGrey(int y, int w, int h) {
    const uint16_t want = RefPixel(y, 128, 128);
    for (int row = 0; row < h; ++row) {
        for (int x = 0; x < w; ++x) ASSERT_EQ(SurfacePixel(x, row), want) << "grey " << y << " at " << x << "," << row;
    }
}

// The player keeps its state, settings, surface and view in globals, so each test has to start
// from fresh values and leave nothing open for the next one.
class Y4mTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerState = PlayerStateRecord{};
        PlayerConfig = PlayerSettings{};
        SetPlayerView(nullptr);
    }
    void TearDown() override {
        // Also covers a test that a failed ASSERT ended with its file still open; closing when
        // nothing is open does no harm.
        CloseY4m();
        PlayerConfig = PlayerSettings{};
    }
};

// One header line and what opening it must give. When code is not 0 the remaining fields are not
// compared.
struct HeaderCase {
    const char* line;  // without its line feed
    // The return value of OpenY4m. In the table below 0 is an opened file, 1 a header that is
    // malformed, incomplete or of an unsupported chroma layout, 2 a size that is refused, and 4 a
    // sample format that is not converted.
    int code;
    float fps;
    int width;
    int height;
    // The planes alone, without the FRAME line: 352x288 in 4:2:0 is 101376 * 3 / 2 = 152064.
    int frameBytes;
};

TEST_F(Y4mTest, HeaderGrammar) {
    // The rows pin down two habits of the parser. A rate that is not two positive numbers around a
    // single colon falls back to 25, and a later token replaces an earlier one, except that a
    // refused C token ends the parse before a good one can follow.
    const HeaderCase cases[] = {
        {"YUV4MPEG2 W352 H288", 0, 25.0f, 352, 288, 152064},
        {"YUV4MPEG2 W352 H288 F30000:1001 Ip A1:1 C420jpeg", 0, 30000.0f / 1001.0f, 352, 288, 152064},
        {"YUV4MPEG2 W16 H10 F24000:1001", 0, static_cast<float>(24000.0 / 1001.0), 16, 10, 240},
        {"YUV4MPEG2 W16 H10 F25:0", 0, 25.0f, 16, 10, 240},
        {"YUV4MPEG2 W16 H10 F0:1", 0, 25.0f, 16, 10, 240},
        {"YUV4MPEG2 W16 H10 F24", 0, 25.0f, 16, 10, 240},
        {"YUV4MPEG2 W16 H10 F1:2:3", 0, 25.0f, 16, 10, 240},
        {"YUV4MPEG2 W16 H10 F-30:1", 0, 25.0f, 16, 10, 240},
        {"YUV4MPEG2 W16 H10 F30:", 0, 25.0f, 16, 10, 240},
        {"YUV4MPEG2 W16 H10 F50:1 F12:1", 0, 12.0f, 16, 10, 240},
        {"YUV4MPEG2 W16 H10 C420paldv", 0, 25.0f, 16, 10, 240},
        {"YUV4MPEG2 W16 H10 C420mpeg2", 0, 25.0f, 16, 10, 240},
        {"YUV4MPEG2 W16 H10 C422", 0, 25.0f, 16, 10, 320},
        {"YUV4MPEG2 W16 H10 C444", 0, 25.0f, 16, 10, 480},
        {"YUV4MPEG2 W16 H10 C4", 0, 25.0f, 16, 10, 240},  // two characters: ignored
        {"YUV4MPEG2 W16 H10 C411", 1, 0, 0, 0, 0},
        {"YUV4MPEG2 W16 H10 Cmono", 1, 0, 0, 0, 0},
        {"YUV4MPEG2 W16 H10 C444 C411 C420", 1, 0, 0, 0, 0},  // fails at once
        {"YUV4MPEG2 W8 H288", 1, 0, 0, 0, 0},                // W8 is two characters
        {"YUV4MPEG2 W352", 1, 0, 0, 0, 0},
        {"YUV4MPEG2", 1, 0, 0, 0, 0},
        {"YUV4MPEG W352 H288", 1, 0, 0, 0, 0},
        {"YUV4MPEG2X W352 H288", 1, 0, 0, 0, 0},
        {"yuv4mpeg2 W352 H288", 1, 0, 0, 0, 0},
        {"YUV4MPEG2 W0 H288", 1, 0, 0, 0, 0},
        {"YUV4MPEG2 W16 H-10", 1, 0, 0, 0, 0},
        {"YUV4MPEG2 Wabc H10", 1, 0, 0, 0, 0},
        {"YUV4MPEG2 W-99999999999 H10", 1, 0, 0, 0, 0},
        {"YUV4MPEG2 W+16 H10", 0, 25.0f, 16, 10, 240},
        {"YUV4MPEG2 W16px H10", 0, 25.0f, 16, 10, 240},
        {"YUV4MPEG2 W352 H288 W16 H10", 0, 25.0f, 16, 10, 240},  // later tokens win
        {"YUV4MPEG2 W16 H10 Ib A1:1 XYSCSS=420JPEG Zzz", 0, 25.0f, 16, 10, 240},
        {"YUV4MPEG2 W16 H10\r", 0, 25.0f, 16, 10, 240},
        {"YUV4MPEG2 W8192 H10 C444", 0, 25.0f, 8192, 10, 245760},
        {"YUV4MPEG2 W8193 H10", 2, 0, 0, 0, 0},
        {"YUV4MPEG2 W16 H8193", 2, 0, 0, 0, 0},
        {"YUV4MPEG2 W8192 H4353", 2, 0, 0, 0, 0},  // more pixels than an 8K frame
        {"YUV4MPEG2 W16384 H10 C444", 2, 0, 0, 0, 0},
        // Sample sizes and planes the conversion does not read; the chroma sitings it does.
        {"YUV4MPEG2 W16 H10 C420p10", 4, 0, 0, 0, 0},
        {"YUV4MPEG2 W16 H10 C422p12", 4, 0, 0, 0, 0},
        {"YUV4MPEG2 W16 H10 C444p16", 4, 0, 0, 0, 0},
        {"YUV4MPEG2 W16 H10 C444alpha", 4, 0, 0, 0, 0},
        {"YUV4MPEG2 W16 H10 C444alpha C444", 4, 0, 0, 0, 0},  // fails at once
        {"YUV4MPEG2 W99999999999 H99999999999", 2, 0, 0, 0, 0},
        {"YUV4MPEG2 W01 H16", 2, 0, 0, 0, 0},  // no video surface for a single column
        {"YUV4MPEG2 W16 H8 F25:1", 1, 0, 0, 0, 0},  // H8 is two characters
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string header = std::string(c.line) + "\n";
        // The pixel values do not matter here, only the length, which must match the layout the
        // header asks for.
        const std::string frame = "FRAME\n" + std::string(static_cast<size_t>(c.frameBytes), '\x50');
        const std::string path = WriteFile("header.y4m", header + frame + frame);
        ASSERT_EQ(OpenY4m(path.c_str()), c.code);
        if (c.code != 0) {
            EXPECT_FALSE(PlayerState.open);
            continue;
        }
        EXPECT_TRUE(PlayerState.open);
        EXPECT_FLOAT_EQ(PlayerState.fps, c.fps);
        EXPECT_EQ(VideoSurface.width, c.width);
        EXPECT_EQ(VideoSurface.height, c.height);
        // The total is the size of the whole file, header and frame lines included. For C422 at
        // 16x10 that is 23 + 2 * 326 = 675, and the open stops at 349; read as 4:2:0 it would stop
        // at 269.
        EXPECT_EQ(PlayerState.total, header.size() + 2 * frame.size());
        // The open has read the first frame; its size shows the chroma layout: a wrong one
        // reads past the frames or short.
        EXPECT_EQ(PlayerState.position, header.size() + frame.size());
        // The second frame must be there and the third call must find the end, which fails if the
        // frame size was taken too large or too small.
        EXPECT_EQ(NextFrameY4m(0), 1);
        EXPECT_EQ(NextFrameY4m(0), 0);
        EXPECT_TRUE(PlayerState.endOfStream);
        EXPECT_EQ(PlayerState.position, PlayerState.total);
        CloseY4m();
    }
}

TEST_F(Y4mTest, HeaderLineLimits) {
    const std::string frame = "FRAME\n" + GreyFrame420(12, 10, 16);
    const std::string start = "YUV4MPEG2 W12 H10 X";
    // The start is 19 characters, so 1003 letters fill the line to 1022 and the line feed makes it
    // 1023, the longest header accepted.
    const std::string longest = start + std::string(1022 - start.size(), 'a');  // 1023 with the LF
    std::string path = WriteFile("long.y4m", longest + "\n" + frame);
    EXPECT_EQ(OpenY4m(path.c_str()), 0);
    EXPECT_EQ(PlayerState.position, 1023u + frame.size()) << "the open reads the first frame";
    EXPECT_EQ(NextFrameY4m(0), 0);
    CloseY4m();

    struct Bad {
        const char* what;
        std::string bytes;
    };
    // The first entry is one byte over the limit. The last two have a good header but no complete
    // frame, and fail because the open itself has to read the first one.
    const Bad bad[] = {
        {"no line feed within 1023 bytes", longest + "a\n" + frame},
        {"no line feed at all", "YUV4MPEG2 W12 H10"},
        {"empty file", ""},
        {"a header and no frame", "YUV4MPEG2 W12 H10\n"},
        {"a header and a cut frame", "YUV4MPEG2 W12 H10\n" + frame.substr(0, frame.size() - 1)},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        path = WriteFile("bad.y4m", b.bytes);
        EXPECT_EQ(OpenY4m(path.c_str()), 1);
        EXPECT_FALSE(PlayerState.open);
    }
    EXPECT_EQ(OpenY4m((TempDirectory() + "missing.y4m").c_str()), 1);
    EXPECT_EQ(OpenY4m(TempDirectory().c_str()), 1) << "a directory is not a file";
}

TEST_F(Y4mTest, FailuresReleaseEverythingAndLeaveNoTrace) {
    const std::string frame = "FRAME\n" + GreyFrame420(12, 10, 16);
    const char* headers[] = {
        "\x1A\x45\xDF\xA3 not a video at all",
        "YUV4MPEG2 W12 H10 C411",
        "YUV4MPEG2 H10 C420",
        "YUV4MPEG2 W01 H10",  // frame buffer made, then no video surface
        "YUV4MPEG2 W12 H01",
        "YUV4MPEG2 W40000 H10",
    };
    // Taken before the first attempt, as the baseline that every rejected file has to come back
    // to.
    const int before = OpenDescriptors();
    for (const char* h : headers) {
        SCOPED_TRACE(h);
        const std::string path = WriteFile("fail.y4m", std::string(h) + "\n" + frame);
        EXPECT_NE(OpenY4m(path.c_str()), 0);
        EXPECT_EQ(OpenDescriptors(), before) << "the file is closed";
        // The headers fail at different stages, some before anything is allocated and some after,
        // yet the surface and both chroma rows must be null in each case.
        EXPECT_EQ(VideoSurface.buffer, nullptr);
        EXPECT_EQ(ChromaRowCb, nullptr);
        EXPECT_EQ(ChromaRowCr, nullptr);
        EXPECT_FALSE(PlayerState.open);
        EXPECT_EQ(PlayerState.total, 0u) << "a rejected file leaves the shared state alone";
        EXPECT_EQ(PlayerState.position, 0u);
        // With nothing open, a step returns 0 without setting endOfStream, so a failed open is not
        // mistaken for a clip that has finished.
        EXPECT_EQ(NextFrameY4m(0), 0);
        EXPECT_FALSE(PlayerState.endOfStream);
    }
    CloseY4m();  // harmless with nothing open
}

TEST_F(Y4mTest, FrameLines) {
    std::string file = "YUV4MPEG2 W12 H10\n";
    // The file offset just behind each complete frame, noted while the file is built; the reader's
    // position has to equal it after showing that frame.
    std::vector<uint32_t> positions;
    file += "FRAME Ixyz\n" + GreyFrame420(12, 10, 16);
    positions.push_back(static_cast<uint32_t>(file.size()));
    file += "junk line\n";
    file += "FOO BAR\n";  // an F but no FRAME token
    // Counted as a frame line although a letter stands before the token: the grey 60 frame after
    // it must be shown.
    file += "XFRAME\n" + GreyFrame420(12, 10, 60);
    positions.push_back(static_cast<uint32_t>(file.size()));
    // Not a frame line, since the token runs on into another letter. Were it accepted, the next
    // line would be read as pixels and grey 100 would come out shifted.
    file += "FRAMES\n";
    file += "FRAME\r\n" + GreyFrame420(12, 10, 100);
    positions.push_back(static_cast<uint32_t>(file.size()));
    // At 2006 characters this is longer than a header may be. The rest of the line must still be
    // consumed up to its line feed, or the pixels would start inside it.
    file += "FRAME " + std::string(2000, 'x') + "\n" + GreyFrame420(12, 10, 140);  // over-long line
    positions.push_back(static_cast<uint32_t>(file.size()));
    file += "FRAME\n";
    // Measured after the FRAME line: the reader counts that line, but not the five bytes of the
    // incomplete frame behind it.
    const uint32_t beforeTruncated = static_cast<uint32_t>(file.size());
    file += GreyFrame420(12, 10, 235).substr(0, 5);  // the last frame is cut short

    const std::string path = WriteFile("lines.y4m", file);
    ASSERT_EQ(OpenY4m(path.c_str()), 0);
    const int greys[] = {16, 60, 100, 140};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        if (k > 0) {
            // The first frame was already read by the open, so only the later ones need a step.
            ASSERT_EQ(NextFrameY4m(0), 1);
        }
        ExpectGrey(greys[k], 12, 10);
        EXPECT_EQ(PlayerState.position, positions[static_cast<size_t>(k)]);
    }
    EXPECT_FALSE(PlayerState.endOfStream);
    EXPECT_EQ(NextFrameY4m(0), 0);
    EXPECT_TRUE(PlayerState.endOfStream);
    ExpectGrey(140, 12, 10);  // the truncated frame is not shown
    EXPECT_EQ(PlayerState.position, beforeTruncated);
}

// A step reads at most a megabyte of lines looking for the next frame: a stretch without line
// feeds (or a hole of zeros) ends the stream instead of holding the loop for minutes. Junk just
// under the bound is still passed over.
TEST_F(Y4mTest, ALongStretchWithoutAFrameLineEndsTheStream) {
    // One good frame comes first so that the open succeeds and the search through the junk falls
    // to NextFrameY4m.
    const std::string head = "YUV4MPEG2 W12 H10\nFRAME\n" + GreyFrame420(12, 10, 16);
    struct Case {
        std::string junk;
        bool nextShown;
    };
    // The bound is 1048576 bytes, tested 100 or so to either side. The entries made of bare line
    // feeds show that it adds up over many short lines and is not a limit for each line.
    const Case cases[] = {
        {std::string((1u << 20) - 100, 'x') + "\n", true},
        {std::string((1u << 20) + 100, 'x') + "\n", false},
        {std::string(1u << 21, '\0'), false},
        {"junk\n" + std::string((1u << 20) - 100, '\n'), true},
        {std::string((1u << 20) + 100, '\n'), false},
    };
    for (const Case& c : cases) {
        // Traced by size, as the junk itself would put a megabyte into the message; the five sizes
        // all differ.
        SCOPED_TRACE(c.junk.size());
        const std::string path = WriteFile("stretch.y4m", head + c.junk + "FRAME\n" + GreyFrame420(12, 10, 100));
        ASSERT_EQ(OpenY4m(path.c_str()), 0);
        EXPECT_EQ(NextFrameY4m(0), c.nextShown ? 1 : 0);
        EXPECT_EQ(PlayerState.endOfStream, !c.nextShown);
        if (c.nextShown) ExpectGrey(100, 12, 10);
        CloseY4m();
    }
}

// The source seeks: a FIFO would block the open and a device never end.
TEST_F(Y4mTest, OnlyRegularFilesOpen) {
    const std::string fifo = WriteFile("fifo.y4m", "");
    // WriteFile served only to build the path. The plain file has to go, because mkfifo fails on a
    // name that exists.
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(OpenY4m(fifo.c_str()), 1);
    EXPECT_EQ(OpenY4m("/dev/zero"), 1);
    EXPECT_FALSE(PlayerState.open);
    std::remove(fifo.c_str());
}

TEST_F(Y4mTest, SkippingSeeksOverFramesAndCountsThem) {
    const int greys[] = {16, 60, 100, 140, 235};
    std::string file = "YUV4MPEG2 W12 H10 C420jpeg\n";
    const uint32_t header = static_cast<uint32_t>(file.size());
    for (int g : greys) file += "FRAME\n" + GreyFrame420(12, 10, g);
    // Six bytes for "FRAME" and its line feed, then 120 of luma and 60 of chroma.
    const uint32_t frame = 6 + 180;
    const std::string path = WriteFile("skip.y4m", file);

    ASSERT_EQ(OpenY4m(path.c_str()), 0);
    ExpectGrey(16, 12, 10);
    // The open showed grey 16, so skipping two passes over 60 and 100 and shows 140. The skipped
    // frames count towards the position: 27 + 4 * 186 = 771.
    ASSERT_EQ(NextFrameY4m(2), 1);
    ExpectGrey(140, 12, 10);
    EXPECT_EQ(PlayerState.position, header + 4 * frame) << "four frame lines and four frames";
    ASSERT_EQ(NextFrameY4m(0), 1);
    ExpectGrey(235, 12, 10);
    // Nothing is left after grey 235, so the end is reported whatever the skip count.
    EXPECT_EQ(NextFrameY4m(2), 0);
    EXPECT_TRUE(PlayerState.endOfStream);

    // Opened again with no CloseY4m in between: an open must replace the file that was in use and
    // start from its first frame.
    ASSERT_EQ(OpenY4m(path.c_str()), 0);
    EXPECT_EQ(NextFrameY4m(7), 0) << "skipping past the end ends the stream";
    EXPECT_TRUE(PlayerState.endOfStream);
    ASSERT_EQ(OpenY4m(path.c_str()), 0);
    ASSERT_EQ(NextFrameY4m(-2), 1) << "a negative count skips nothing";
    ExpectGrey(60, 12, 10);
}

bool HaveFfmpeg() { return std::system("ffmpeg -version > /dev/null 2>&1") == 0; }

struct ClipCase {
    const char* pixFmt;
    int chroma;  // 420, 422, 444
    int width;
    int height;
};

// Every converted frame of an FFmpeg-made file equals FFmpeg's own decoding of it run through the
// formula above; columns past the last whole group of four keep what they held.
TEST_F(Y4mTest, FramesMatchFfmpegDecoding) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    // Widths 37 and 10 leave columns outside the groups of four, and odd heights give a last
    // chroma row that serves a single luma row.
    const ClipCase clips[] = {
        {"yuv420p", 420, 37, 23}, {"yuv420p", 420, 64, 36}, {"yuv420p", 420, 10, 11},
        {"yuv422p", 422, 37, 23}, {"yuv422p", 422, 64, 36},
        {"yuv444p", 444, 37, 23}, {"yuv444p", 444, 64, 36},
    };
    constexpr int kFrames = 3;
    // Marks the columns the conversion must not write. Its two bytes differ, so a swapped order
    // would show as well.
    constexpr uint16_t kSentinel = 0xBEEF;
    for (const ClipCase& c : clips) {
        const std::string stem = TempDirectory() + "clip_" + c.pixFmt + "_" + std::to_string(c.width) + "x" +
                                 std::to_string(c.height);
        const std::string y4m = stem + ".y4m";
        const std::string raw = stem + ".yuv";
        // The crop is done in 4:4:4, where odd offsets and sizes fall on whole chroma samples, and
        // the picture is reduced to the tested layout only afterwards. The second command decodes
        // the finished file to bare planes, the reference for the comparison.
        const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=160x120:rate=30000/1001 -vf "
                                 "format=yuv444p,crop=" + std::to_string(c.width) + ":" + std::to_string(c.height) +
                                 ":13:7,format=" + c.pixFmt + " -frames:v " + std::to_string(kFrames) +
                                 " -f yuv4mpegpipe " + y4m + " && ffmpeg -v error -y -i " + y4m +
                                 " -f rawvideo -pix_fmt " + c.pixFmt + " " + raw;
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        const std::vector<uint8_t> decoded = ReadFile(raw);

        const int w = c.width;
        const int h = c.height;
        // Chroma sizes round up: 37x23 in 4:2:0 has planes of 19x12, and a frame is 851 + 2 * 228
        // = 1307 bytes.
        const int cw = c.chroma == 444 ? w : (w + 1) / 2;
        const int ch = c.chroma == 420 ? (h + 1) / 2 : h;
        const size_t frameSize = static_cast<size_t>(w) * h + 2 * static_cast<size_t>(cw) * ch;
        // Must hold before the loops below, which index into the decoded data without further
        // checks.
        ASSERT_EQ(decoded.size(), kFrames * frameSize);
        const int converted = w / 4 * 4;

        for (bool interpolate : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.pixFmt << " " << w << "x" << h << (interpolate ? " interpolated" : ""));
            // Set before the open, because the open already converts the first frame with it.
            PlayerConfig.InterpolateUV = interpolate;
            ASSERT_EQ(OpenY4m(y4m.c_str()), 0);
            EXPECT_FLOAT_EQ(PlayerState.fps, 30000.0f / 1001.0f);
            ASSERT_EQ(VideoSurface.width, w);
            ASSERT_EQ(VideoSurface.height, h);
            // The open converted the first frame; the columns it leaves are marked after it.
            for (int f = 0; f < kFrames; ++f) {
                if (f > 0) {
                    ASSERT_EQ(NextFrameY4m(0), 1) << "frame " << f;
                }
                const uint8_t* yp = decoded.data() + f * frameSize;
                const uint8_t* up = yp + static_cast<size_t>(w) * h;
                const uint8_t* vp = up + static_cast<size_t>(cw) * ch;
                // The chroma value expected at a luma position. 4:4:4 has its own sample for each
                // pixel and ignores the interpolation setting; the other layouts repeat the
                // nearest stored sample or average its neighbours.
                auto sample = [&](const uint8_t* plane, int row, int x) -> int {
                    if (c.chroma == 444) return plane[row * cw + x];
                    const int k = x / 2;
                    const int e = c.chroma == 420 ? row / 2 : row;
                    const uint8_t* q = plane + e * cw;
                    if (!interpolate) return q[k];
                    // With an even width the last column is odd and has no sample to its right: at
                    // w = 64, x = 63 gives k = 31, and k + 1 would be the first sample of the next
                    // row.
                    const bool lastColumn = x == w - 1;
                    // These rows have chroma of their own, so only odd columns are blended,
                    // rounding down: 100 and 103 give 101.
                    if (c.chroma == 422 || row % 2 == 0) return (x % 2 == 0 || lastColumn) ? q[k] : (q[k] + q[k + 1]) >> 1;
                    // The last row has no chroma row below it. Using its own row twice leaves the
                    // value as it is and keeps the read inside the plane.
                    const uint8_t* n = row == h - 1 ? q : q + cw;
                    if (x % 2 == 0 || lastColumn) return (q[k] + n[k]) >> 1;
                    // One shift of the whole sum, not an average of two averages: 1, 2, 0, 1 give
                    // 4 >> 2 = 1, where averaging in pairs would give 0.
                    return (q[k] + q[k + 1] + n[k] + n[k + 1]) >> 2;
                };
                // Reporting stops after five pixels, so that a wholly wrong frame does not flood
                // the log.
                int mismatches = 0;
                for (int row = 0; row < h && mismatches < 5; ++row) {
                    for (int x = 0; x < w && mismatches < 5; ++x) {
                        const uint16_t want = x < converted ? RefPixel(yp[row * w + x], sample(up, row, x), sample(vp, row, x))
                                                            : kSentinel;
                        const uint16_t got = SurfacePixel(x, row);
                        // After the open these columns hold whatever the new surface held, as the
                        // marks are written only once the first frame has been compared.
                        if (f == 0 && x >= converted) continue;
                        if (got != want) {
                            ADD_FAILURE() << "frame " << f << " pixel " << x << "," << row << ": want 0x" << std::hex
                                          << want << " got 0x" << got;
                            ++mismatches;
                        }
                    }
                }
                // Marked again after each frame, so the next conversion is caught if it writes
                // past the last whole group. Width 64 has no such columns and the inner loop does
                // nothing.
                for (int row = 0; row < h; ++row) {
                    for (int x = converted; x < w; ++x) {
                        uint8_t* p = VideoSurface.buffer + static_cast<ptrdiff_t>(row) * VideoSurface.bytesPerLine + 2 * x;
                        p[0] = kSentinel & 0xFF;
                        p[1] = kSentinel >> 8;
                    }
                }
            }
            EXPECT_EQ(NextFrameY4m(0), 0);
            EXPECT_EQ(PlayerState.position, PlayerState.total) << "every byte of the file is counted";
            struct stat st {};
            ASSERT_EQ(stat(y4m.c_str(), &st), 0);
            EXPECT_EQ(PlayerState.total, static_cast<uint32_t>(st.st_size));
            // The second pass opens the same file with interpolation on and needs a fresh first
            // frame.
            CloseY4m();
        }
    }
}

// Tells the engine that a main window exists and keeps the latest caption, so the test can read
// the title without a display.
struct CaptionView : PlayerView {
    std::string caption;
    bool MainWindowExists() override { return true; }
    void SetCaption(const char* text) override { caption = text; }
};

// The whole path: the engine opens the file through the sources, plays it on the clock and
// closes it at its end.
TEST_F(Y4mTest, PlaysThroughTheEngine) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    // The space in the name is deliberate: the shell command quotes the path, and the caption must
    // show the full file name without its folder.
    const std::string y4m = TempDirectory() + "engine clip.y4m";
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=64x48:rate=30000/1001 -frames:v 4 "
                             "-pix_fmt yuv420p -f yuv4mpegpipe '" + y4m + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);

    // Chosen before the timer starts. Time then passes only through AdvanceVirtualTicks, so the
    // number of steps does not depend on how fast the machine is.
    SetTickSource(TickSourceKind::Virtual);
    ASSERT_NE(StartTimer(300), 0u);
    CaptionView view;
    SetPlayerView(&view);
    PlayerState.windowed = 1;
    ASSERT_EQ(OpenVideo(y4m.c_str()), 0);
    EXPECT_EQ(PlayerState.kind, SourceY4m);
    // 30000/1001 is 29.97, which the caption rounds to one decimal as 30.0.
    EXPECT_EQ(view.caption, "VORN Video Player 0.51<engine clip.y4m>64x48 30.0fps");
    StartPlayerLoop();
    int steps = 0;
    uint32_t lastPosition = PlayerState.position;
    // The step limit keeps the test from running forever if the engine never closes the clip.
    while (PlayerState.open && steps < 100) {
        // At 300 ticks a second a frame lasts about 10.01 ticks. The surplus adds up to less than
        // 4 ticks over four steps, well short of another period, so no frame falls due early.
        AdvanceVirtualTicks(11);  // a little over one period of 29.97 fps
        PlayerLoopStep();
        // The step that meets the end closes the file, so the position is compared only while the
        // clip is still open.
        if (PlayerState.open) {
            EXPECT_GT(PlayerState.position, lastPosition);
            lastPosition = PlayerState.position;
        }
        ++steps;
    }
    EXPECT_EQ(steps, 4) << "the first frame shown from the open, three more, then the end";
    EXPECT_EQ(view.caption, "VORN Video Player 0.51");
    EXPECT_EQ(VideoSurface.buffer, nullptr);
    // The view is a local object and must be detached before it goes out of scope.
    SetPlayerView(nullptr);
    StopTimer();
    SetTickSource(TickSourceKind::Host);
}

}  // namespace
