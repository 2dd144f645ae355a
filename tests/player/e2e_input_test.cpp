// Video files as users meet them, through the real vornplay in the headless backend: files an
// earlier detection refused, streams that change their picture size, colour spaces and sizes the
// player does not take, and files that are no regular files. Clips are made here with FFmpeg.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fullscreen_reference.h"

#include "player_run.h"

namespace fs = std::filesystem;
using fsref::Image;

namespace {

using playerrun::kPlayer;
using playerrun::Quote;
using playerrun::ReadFile;
using playerrun::Shell;
using playerrun::WriteFile;

// Centred, neither smoothed nor fitted, no overlays: the picture's pixels are all there is.
const std::string kPlain = "[FullScrSmooth]\n0\n[FullScrShowTime]\n0\n[FullScrShowFps]\n0\n[FitScreen]\n0\n";
const std::string kFitted = "[FullScrSmooth]\n0\n[FullScrShowTime]\n0\n[FullScrShowFps]\n0\n[FitScreen]\n1\n";

struct RunResult {
    int status = -1;
    std::string output;
};

// One frame per loop iteration (12 ticks per present at 25 fps): a shot at tick 12 * n shows
// picture n; Alt+X at the end.
struct Script {
    std::string text;
    void Screenshot(unsigned tick) { text += std::to_string(tick) + " 38 1F 9F B8\n"; }
    void Exit(unsigned tick) { text += std::to_string(tick) + " 38 2D AD B8\n"; }
};

class InputE2e : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (Shell("command -v ffmpeg >/dev/null 2>&1") != 0) return;
        char tmpl[] = "/tmp/vorn_e2e_input_XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        clipDir = tmpl;
        const std::string ff = "cd " + Quote(clipDir.string()) + " && ffmpeg -nostdin -loglevel error -y ";
        // Flat grey and white pictures, so that every pixel of a picture on the screen is
        // non-black and the black border shows where it lies.
        const char* makes[] = {
            "-f lavfi -i color=c=gray:size=176x144:rate=25 -frames:v 10 -c:v mpeg2video -g 6 -bf 2 -q:v 4 "
            "-f mpeg2video small.m2v",
            "-f lavfi -i color=c=white:size=320x240:rate=25 -frames:v 30 -c:v mpeg2video -g 6 -bf 2 -q:v 4 "
            "-f mpeg2video large.m2v",
            "-f lavfi -i color=c=gray:size=176x144:rate=25 -frames:v 10 -c:v mpeg2video -g 6 -bf 2 -q:v 4 "
            "-f mpegts small.ts",
            "-f lavfi -i color=c=white:size=320x240:rate=25 -frames:v 30 -c:v mpeg2video -g 6 -bf 2 -q:v 4 "
            "-f mpegts large.ts",
            "-f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 3 -pix_fmt yuv420p10le -strict -1 "
            "-f yuv4mpegpipe p10.y4m",
            "-f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 3 -pix_fmt yuva444p -strict -1 -f yuv4mpegpipe alpha.y4m",
            "-f lavfi -i color=c=gray:size=8208x16:rate=25 -frames:v 2 -c:v libtheora -q:v 5 -f ogg wide.ogg",
        };
        for (const char* make : makes) {
            if (Shell(ff + make) != 0) return;
        }
        ready = true;
    }
    static void TearDownTestSuite() {
        if (!clipDir.empty()) fs::remove_all(clipDir);
    }

    void SetUp() override {
        if (!ready) GTEST_SKIP() << "ffmpeg could not make the clips";
        char tmpl[] = "/tmp/vorn_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }

    static std::string Clip(const char* name) { return ReadFile(clipDir / name); }

    // vornplay FILE in its own directory with the script and the settings. The timeout only
    // turns a hang into a failure.
    RunResult Run(const std::string& file, const Script& script, const std::string& config) {
        WriteFile(dir / "VORNPLAY.CFG", config);
        WriteFile(dir / "script.txt", script.text);
        const std::string command = "cd " + Quote(dir.string()) + " && HOME=" + Quote(dir.string()) +
                                    " XDG_CONFIG_HOME=" + Quote(dir.string()) +
                                    " VORN_BACKEND=headless VORN_SCRIPT=script.txt VORN_TICKS_PER_PRESENT=12 timeout 120 " +
                                    Quote(kPlayer) + " " + Quote(file) + " >stdout.txt 2>stderr.txt";
        RunResult r;
        r.status = Shell(command);
        r.output = ReadFile(dir / "stdout.txt");
        return r;
    }

    // Which pixels of the shot are not black, against where a picture of w by h must lie.
    std::string CoverageOf(char letter, int w, int h, bool fitted) {
        std::string name = "VORNPLYR.BMP";
        name[7] = letter;
        const Image shot = fsref::ReadBmp((dir / name).string());
        if (shot.width != 640 || shot.height != 480) return "no 640x480 shot " + name;
        const Image solid(w, h, 1);
        const Image want = fitted ? fsref::Fitted(solid, 640, 480) : fsref::Centred(solid, 640, 480);
        int wrong = 0;
        for (int row = 0; row < 480; ++row)
            for (int x = 0; x < 640; ++x) wrong += (shot.At(x, row) != 0) != (want.At(x, row) != 0);
        return wrong == 0 ? "" : name + ": " + std::to_string(wrong) + " pixels off a " + std::to_string(w) + "x" +
                                      std::to_string(h) + " picture";
    }

    static inline fs::path clipDir;
    static inline bool ready = false;
    fs::path dir;
};

// Finds the first start code with the given code byte.
size_t FindCode(const std::string& s, uint8_t code, size_t from = 0) {
    for (size_t i = from; i + 3 < s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && static_cast<uint8_t>(s[i + 3]) == code) return i;
    }
    return std::string::npos;
}

// Valid streams that the player used to refuse: two bytes 0x47 a packet apart near the start
// (user data here; in FFmpeg's own output it happens in about one clip in fifty), and a stream
// behind more than 64 KiB of zeros or junk.
TEST_F(InputE2e, ValidMpegStreamsPlay) {
    const std::string es = Clip("small.m2v");
    // User data after the sequence header (and its extension), which the decoder passes over.
    const size_t afterHeader = FindCode(es, 0xB8);
    ASSERT_NE(afterHeader, std::string::npos);
    std::string userData("\0\0\x01\xB2", 4);
    userData += std::string(400, 'u');
    userData[20] = userData[20 + 188] = '\x47';
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A sync byte every packet over the whole first KiB: taken for a transport stream, which
    // then holds no video, so the start codes decide after all.
    std::string longUserData("\0\0\x01\xB2", 4);
    longUserData += std::string(1100, 'u');
    for (size_t at = 10; at < longUserData.size(); at += 188) longUserData[at] = '\x47';
    const Case cases[] = {
        {"two sync bytes in user data", es.substr(0, afterHeader) + userData + es.substr(afterHeader)},
        {"a run of sync bytes in user data", es.substr(0, afterHeader) + longUserData + es.substr(afterHeader)},
        {"70000 zero bytes first", std::string(70000, '\0') + es},
        {"70000 bytes of junk first", std::string(70000, 'j') + es},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "clip.mpg", c.bytes);
        Script script;
        script.Screenshot(24);
        script.Exit(72);
        const RunResult r = Run("clip.mpg", script, kPlain);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(CoverageOf('R', 176, 144, false), "");
        fs::remove(dir / "VORNPLYR.BMP");
    }
}

// 176x144, then 320x240 (as broadcast recordings change size): the second part plays at its own
// size, centred or fitted anew, instead of the stream ending at the change.
TEST_F(InputE2e, PictureSizeChangesMidStream) {
    struct Case {
        const char* name;
        std::string bytes;
        bool fitted;
    };
    const Case cases[] = {
        {"elementary stream, centred", Clip("small.m2v") + Clip("large.m2v"), false},
        {"elementary stream, fitted", Clip("small.m2v") + Clip("large.m2v"), true},
        {"transport stream, centred", Clip("small.ts") + Clip("large.ts"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "clip.mpg", c.bytes);
        Script script;
        script.Screenshot(12 * 3);   // R: picture 3 of the first part
        script.Screenshot(12 * 25);  // S: picture 15 of the second
        script.Exit(12 * 30);
        const RunResult r = Run("clip.mpg", script, c.fitted ? kFitted : kPlain);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(CoverageOf('R', 176, 144, c.fitted), "");
        EXPECT_EQ(CoverageOf('S', 320, 240, c.fitted), "");
        for (const char* shot : {"VORNPLYR.BMP", "VORNPLYS.BMP"}) fs::remove(dir / shot);
    }
}

// A hole of 64 GiB after the clip (a sparse file reads as zeros) ends the stream a bounded read
// into it: the player goes back to its window and reads keys, instead of reading zeros for
// minutes in one frame step.
TEST_F(InputE2e, AHugeHoleEndsTheStream) {
    const std::string es = Clip("small.m2v");  // 10 pictures
    const fs::path file = dir / "hole.m2v";
    WriteFile(file, es);
    fs::resize_file(file, es.size() + (uint64_t{64} << 30));
    {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << es;
    }
    Script script;
    script.Screenshot(12 * 16);
    script.Exit(12 * 20);
    const RunResult r = Run("hole.m2v", script, kPlain);
    EXPECT_EQ(r.status, 0) << r.output;
    const Image shot = fsref::ReadBmp((dir / "VORNPLYR.BMP").string());
    ASSERT_EQ(shot.width, 640);
    // The window's video box, empty again once the file was closed.
    EXPECT_EQ(shot.At(100, 100), 0x630C) << "not the window's empty video box";
}

// What the player cannot show is refused at open with the message, instead of garbage on the
// screen: sample sizes and planes the conversion does not read, frames over the size limit, and
// files that are no regular files (a FIFO would block the open, a device never end).
TEST_F(InputE2e, UnusableVideoFilesAreRefused) {
    enum class Kind { Bytes, Fifo, Device };
    struct Case {
        const char* name;
        Kind kind;
        std::string bytes;
    };
    const std::string wide = "YUV4MPEG2 W8208 H16 C444\nFRAME\n" + std::string(8208 * 16 * 3, '\x80');
    const Case cases[] = {
        {"C420p10", Kind::Bytes, Clip("p10.y4m")},
        {"C444alpha", Kind::Bytes, Clip("alpha.y4m")},
        {"8208 columns", Kind::Bytes, wide},
        {"8208 columns of Theora", Kind::Bytes, Clip("wide.ogg")},
        {"FIFO", Kind::Fifo, ""},
        {"device", Kind::Device, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "clip.y4m";
        fs::remove(file);
        switch (c.kind) {
        case Kind::Bytes: WriteFile(file, c.bytes); break;
        case Kind::Fifo: ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); break;
        case Kind::Device: fs::create_symlink("/dev/urandom", file); break;
        }
        Script script;
        script.Exit(24);
        const RunResult r = Run("clip.y4m", script, kPlain);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.output, "error opening video file: \"clip.y4m\".\n");
    }
}

}  // namespace
