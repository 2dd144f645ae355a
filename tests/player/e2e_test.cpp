// Scripted runs of the real vornplay in the headless backend: each run in a temporary directory
// with its own VORNPLAY.CFG, its screenshots compared with images computed here from FFmpeg's
// decoding of the clip.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fullscreen_reference.h"
#include "text_images/font.h"
#include "window_reference.h"

#include "player_run.h"

namespace fs = std::filesystem;
using fsref::Image;

namespace {

using playerrun::kPlayer;
using playerrun::Quote;
using playerrun::ReadFile;
using playerrun::Shell;
using playerrun::WriteFile;

constexpr int kClipW = 352;
constexpr int kClipH = 288;

// Scan codes of the script: every press is taken by one loop iteration, and with 12 ticks per
// present at 25 fps each iteration is one frame, so events are spaced to leave room.
struct Script {
    std::string text;
    void Keys(unsigned tick, const char* bytes) { text += std::to_string(tick) + " " + bytes + "\n"; }
    // Alt is taken at `tick`, S one iteration later: the shot shows frame tick / 12 + 1 (from 0,
    // which the open shows).
    void Screenshot(unsigned tick) { Keys(tick, "38 1F 9F B8"); }
    void Exit(unsigned tick) { Keys(tick, "38 2D AD B8"); }
};

struct RunResult {
    int status = -1;
    std::string output;
    std::string errors;  // standard error: the reasons behind the message line
};

// A fresh directory per test; HOME and XDG_CONFIG_HOME point into it so no user setting leaks in.
class E2eTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (Shell("command -v ffmpeg >/dev/null 2>&1") != 0) return;
        char tmpl[] = "/tmp/vorn_e2e_clips_XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        clipDir = tmpl;
        for (const auto& [name, frames] : {std::pair<const char*, int>{"long", 64}, {"short", 10}}) {
            const fs::path y4m = clipDir / (std::string(name) + ".y4m");
            const fs::path yuv = clipDir / (std::string(name) + ".yuv");
            const std::string make = "ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v " +
                                     std::to_string(frames) + " -pix_fmt yuv420p " + Quote(y4m.string()) +
                                     " && ffmpeg -nostdin -loglevel error -i " + Quote(y4m.string()) +
                                     " -f rawvideo -pix_fmt yuv420p " + Quote(yuv.string());
            if (Shell(make) != 0) return;
        }
        // An MPEG clip too: its adapter keeps state that must be gone before the exit.
        if (Shell("ffmpeg -nostdin -loglevel error -i " + Quote((clipDir / "long.y4m").string()) +
                  " -c:v mpeg1video -f mpeg1video " + Quote((clipDir / "long.m1v").string())) != 0) {
            return;
        }
        const std::string raw = ReadFile(clipDir / "long.yuv");
        const size_t frameBytes = kClipW * kClipH * 3 / 2;
        for (size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes) {
            frames.push_back(fsref::ConvertI420(reinterpret_cast<const uint8_t*>(raw.data() + at), kClipW, kClipH));
        }
        ready = frames.size() == 64;
        const std::string font = VORN_BINARY_DIR "/data/hello.chr";
        fontLoaded = ReadFontFile(&font_, font.c_str()) != 0;
        images = std::make_unique<winref::Images>(VORN_BINARY_DIR "/data");
        ready = ready && fontLoaded && images->ok;
    }
    static void TearDownTestSuite() {
        if (!clipDir.empty()) fs::remove_all(clipDir);
        images.reset();
        if (fontLoaded) FreeFont(&font_);
        frames.clear();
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

    static fs::path Clip(const char* name, const char* ext = ".y4m") { return clipDir / (std::string(name) + ext); }

    // Runs exe in dir with the script and the configuration; stdout and stderr are kept apart,
    // stdout being where the player's one message line goes.
    // `before` is shell text run first in the same shell (limits, traps).
    RunResult Run(const std::string& args, const Script& script, const std::string& config,
                  const std::string& exe = kPlayer, const std::string& before = "") {
        WriteFile(dir / "VORNPLAY.CFG", config);
        WriteFile(dir / "script.txt", script.text);
        const std::string command = "cd " + Quote(dir.string()) + " && " + before + "HOME=" + Quote(dir.string()) +
                                    " XDG_CONFIG_HOME=" + Quote(dir.string()) +
                                    " VORN_BACKEND=headless VORN_SCRIPT=script.txt VORN_TICKS_PER_PRESENT=" +
                                    std::to_string(ticksPerPresent) + " timeout " + std::to_string(timeoutSeconds) + " " +
                                    Quote(exe) + " " + args + " >stdout.txt 2>stderr.txt";
        RunResult r;
        r.status = Shell(command);
        r.output = ReadFile(dir / "stdout.txt");
        r.errors = ReadFile(dir / "stderr.txt");
        return r;
    }

    // A copy of the player with its own data directory beside it, for tests that damage data
    // files; made anew on every call.
    fs::path FreshPlayerCopy() {
        const fs::path bin = dir / "bin";
        fs::remove_all(bin);
        fs::create_directories(bin);
        fs::copy(VORN_BINARY_DIR "/data", bin / "data", fs::copy_options::recursive);
        fs::copy_file(kPlayer, bin / "vornplay");
        fs::permissions(bin / "vornplay", fs::perms::owner_all);
        return bin;
    }

    Image Shot(char letter) {
        std::string name = "VORNPLYR.BMP";
        name[7] = letter;
        return fsref::ReadBmp((dir / name).string());
    }

    static std::string Settings(bool smooth, bool time, bool fps, bool fit) {
        return std::string("[FullScrSmooth]\n") + (smooth ? "1" : "0") + "\n[FullScrShowTime]\n" + (time ? "1" : "0") +
               "\n[FullScrShowFps]\n" + (fps ? "1" : "0") + "\n[FitScreen]\n" + (fit ? "1" : "0") + "\n";
    }

    Image WithOverlay(Image image, const char* text, int mode) {
        fsref::AddOverlay(&image, font_, text, mode);
        return image;
    }

    // The player window with the cursor at (mouseX, mouseY) (the screen's centre by default) and,
    // when frame is given, that frame in the video box.
    fsref::Image WindowModel(const winref::MainState& state = winref::MainState{}, const Image* frame = nullptr,
                             bool fit = false, int mouseX = 320, int mouseY = 240, int w = 640, int h = 480) {
        winref::Canvas canvas(w, h, font_);
        winref::MainWindow(&canvas, *images, state);
        if (frame != nullptr) winref::VideoInBox(&canvas, *frame, fit);
        winref::Cursor(&canvas, *images, mouseX, mouseY);
        return canvas.ToImage();
    }

    // The slider's thumb after framesRead frames of a clip: progress = bytes read * 100 / size,
    // bytes read = the header line plus "FRAME\n" and the pixels of each frame; the thumb travels
    // W - 265 pixels over 0..100.
    static int ThumbAfter(const char* clip, int framesRead, int w = 640) {
        const std::string bytes = ReadFile(Clip(clip));
        const size_t header = bytes.find("FRAME");
        const double read = static_cast<double>(header + static_cast<size_t>(framesRead) * (6 + kClipW * kClipH * 3 / 2));
        const int progress = static_cast<int>(read * 100.0 / static_cast<double>(bytes.size()));
        return (w - 265) * progress / 100;
    }

    static inline std::unique_ptr<winref::Images> images;
    static inline fs::path clipDir;
    static inline std::vector<Image> frames;
    static inline bool ready = false;
    static inline bool fontLoaded = false;
    static inline Font font_;
    fs::path dir;
    int ticksPerPresent = 12;
    int timeoutSeconds = 120;
};

TEST_F(E2eTest, CentredAndFittedWithAndWithoutSmoothing) {
    struct Case {
        const char* name;
        bool smooth, fit;
    };
    for (const Case c : {Case{"centred", false, false}, Case{"fitted", false, true}, Case{"centred smoothed", true, false},
                         Case{"fitted smoothed", true, true}}) {
        SCOPED_TRACE(c.name);
        Script script;
        script.Screenshot(60);
        script.Exit(108);
        const RunResult r = Run(Quote(Clip("long").string()), script, Settings(c.smooth, false, false, c.fit));
        EXPECT_EQ(r.status, 0) << r.output;
        Image want = c.fit ? fsref::Fitted(frames[6], 640, 480) : fsref::Centred(frames[6], 640, 480);
        if (c.smooth) want = fsref::Smoothed(want);
        EXPECT_EQ(fsref::Compare(want, Shot('R')), "");
        fs::remove(dir / "VORNPLYR.BMP");
    }
}

// The frame lands at x 143, y 95 with a black border, a corner check that does not lean on the
// shared placement helper.
TEST_F(E2eTest, CifFrameSitsAt143And95) {
    Script script;
    script.Screenshot(24);
    script.Exit(72);
    ASSERT_EQ(Run(Quote(Clip("long").string()), script, Settings(false, false, false, false)).status, 0);
    const Image shot = Shot('R');
    ASSERT_EQ(shot.width, 640);
    // Rows counted upward: 95 .. 382, so from the top 97 .. 384.
    EXPECT_EQ(shot.At(143, 384), frames[3].At(0, kClipH - 1));
    EXPECT_EQ(shot.At(143 + kClipW - 1, 97), frames[3].At(kClipW - 1, 0));
    EXPECT_EQ(shot.At(142, 200), 0);
    EXPECT_EQ(shot.At(143 + kClipW, 200), 0);
    EXPECT_EQ(shot.At(300, 96), 0);
    EXPECT_EQ(shot.At(300, 385), 0);
}

// With smoothing and the time on (the defaults), after 60 frames: the strip is darkened over
// the smoothed picture and the text is white and sharp.
TEST_F(E2eTest, TimeOverlayAfterSixtyFrames) {
    ASSERT_TRUE(fontLoaded);
    Script script;
    script.Screenshot(59 * 12);
    script.Exit(62 * 12);
    const RunResult r = Run(Quote(Clip("long").string()), script, "");
    EXPECT_EQ(r.status, 0) << r.output;
    const Image want = WithOverlay(fsref::Smoothed(fsref::Centred(frames[60], 640, 480)), "00:00:02", 4);
    const Image shot = Shot('R');
    EXPECT_EQ(fsref::Compare(want, shot), "");
    int white = 0;
    for (int row = 0; row < 20; ++row)
        for (int x = 0; x < 80; ++x) white += shot.At(x, row) == 0xFFFF;
    EXPECT_GT(white, 20) << "no white text in the top-left corner";
}

// F11, F5, F7 and F6 by script, each shot after one more toggle; F4 in between is ignored.
TEST_F(E2eTest, FunctionKeysToggleTheComposition) {
    ASSERT_TRUE(fontLoaded);
    Script script;
    script.Screenshot(24);        // R: frame 3, centred, plain
    script.Keys(60, "3E BE");     // F4: no effect in full screen
    script.Keys(84, "57 D7");     // F11: fit
    script.Screenshot(108);       // S: frame 10
    script.Keys(144, "3F BF");    // F5: smoothing
    script.Screenshot(168);       // T: frame 15
    script.Keys(204, "41 C1");    // F7: time
    script.Screenshot(228);       // U: frame 20
    script.Keys(264, "40 C0");    // F6: fps
    script.Screenshot(288);       // V: frame 25
    script.Exit(336);
    const RunResult r = Run(Quote(Clip("long").string()), script, Settings(false, false, false, false));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(fsref::Compare(fsref::Centred(frames[3], 640, 480), Shot('R')), "") << "plain";
    EXPECT_EQ(fsref::Compare(fsref::Fitted(frames[10], 640, 480), Shot('S')), "") << "after F4, F11";
    EXPECT_EQ(fsref::Compare(fsref::Smoothed(fsref::Fitted(frames[15], 640, 480)), Shot('T')), "") << "after F5";
    EXPECT_EQ(fsref::Compare(WithOverlay(fsref::Smoothed(fsref::Fitted(frames[20], 640, 480)), "00:00:00", 4), Shot('U')), "")
        << "after F7";
    // Every loop iteration takes 12 ticks of 300 per second: 25 images a second.
    const Image fps = WithOverlay(fsref::Smoothed(fsref::Fitted(frames[25], 640, 480)), "025 fps", 5);
    EXPECT_EQ(fsref::Compare(WithOverlay(fps, "00:00:01", 4), Shot('V')), "") << "after F6";
}

// Space+Tab pauses (the frame stays), and again resumes from the same frame without a jump.
TEST_F(E2eTest, SpaceTabPausesAndResumes) {
    Script script;
    script.Keys(48, "39 0F 8F B9");  // Tab taken at 60, after frame 5 was stepped
    script.Screenshot(96);           // R: still frame 5
    script.Keys(120, "39 0F 8F B9"); // resumes at 132
    script.Screenshot(144);          // S: S taken at 156, the second frame after the pause
    script.Exit(192);
    const RunResult r = Run(Quote(Clip("long").string()), script, Settings(false, false, false, false));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(fsref::Compare(fsref::Centred(frames[5], 640, 480), Shot('R')), "") << "paused";
    EXPECT_EQ(fsref::Compare(fsref::Centred(frames[7], 640, 480), Shot('S')), "") << "resumed";
}

TEST_F(E2eTest, EndOfFileWithoutLoopShowsTheWindow) {
    Script script;
    script.Screenshot(180);
    script.Exit(240);
    const RunResult r = Run(Quote(Clip("short").string()), script, Settings(false, false, false, false));
    EXPECT_EQ(r.status, 0) << r.output;
    // The close set the caption to the base title; the box is empty again.
    winref::MainState state;
    state.caption = "VORN Video Player 0.51";
    EXPECT_EQ(fsref::Compare(WindowModel(state), Shot('R')), "");
}

// F9 ticks the loop box: the 10-frame file restarts at once and stays in full screen.
TEST_F(E2eTest, EndOfFileWithLoopRestarts) {
    Script script;
    script.Keys(0, "43 C3");
    script.Screenshot(168);  // the end is met at tick 120 and the reopen shows frame 0: frame 5 at tick 180
    script.Exit(216);
    const RunResult r = Run(Quote(Clip("short").string()), script, Settings(false, false, false, false));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(fsref::Compare(fsref::Centred(frames[5], 640, 480), Shot('R')), "");
}

// Space+Enter leaves full screen for the window and comes back; the file plays on meanwhile.
TEST_F(E2eTest, SpaceEnterSwitchesToTheWindowAndBack) {
    Script script;
    script.Keys(48, "39 1C 9C B9");   // Enter taken at 60
    script.Screenshot(96);            // R: the window
    script.Keys(144, "39 1C 9C B9");  // back to full screen at 156
    script.Screenshot(192);           // S: frame 17
    script.Exit(240);
    const RunResult r = Run(Quote(Clip("long").string()), script, Settings(false, false, false, false));
    EXPECT_EQ(r.status, 0) << r.output;
    // The command-line open came before the window: its caption is still empty. Ten frames read.
    winref::MainState state;
    state.sliderThumb = ThumbAfter("long", 10);
    EXPECT_EQ(fsref::Compare(WindowModel(state, &frames[9]), Shot('R')), "");
    EXPECT_EQ(fsref::Compare(fsref::Centred(frames[17], 640, 480), Shot('S')), "");
}

TEST_F(E2eTest, WithoutAFileTheWindowShows) {
    Script script;
    script.Screenshot(24);
    script.Exit(72);
    const RunResult r = Run("", script, "");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(fsref::Compare(WindowModel(), Shot('R')), "");
}

TEST_F(E2eTest, ScreenshotTakesTheFirstFreeName) {
    for (char letter : {'R', 'S', 'T'}) {
        std::string name = "VORNPLYR.BMP";
        name[7] = letter;
        WriteFile(dir / name, "x");
    }
    Script script;
    script.Screenshot(24);
    script.Exit(72);
    ASSERT_EQ(Run(Quote(Clip("long").string()), script, Settings(false, false, false, false)).status, 0);
    for (const char* kept : {"VORNPLYR.BMP", "VORNPLYS.BMP", "VORNPLYT.BMP"}) EXPECT_EQ(ReadFile(dir / kept), "x") << kept;
    EXPECT_EQ(fsref::Compare(fsref::Centred(frames[3], 640, 480), Shot('U')), "");
    EXPECT_FALSE(fs::exists(dir / "VORNPLYV.BMP"));
}

// Any entry takes a name, a directory as much as a file, so the shots go to the next free ones.
// A shot that cannot be written whole (here the file size limit, as on a full disk) leaves
// nothing behind, neither a truncated picture nor a file holding the name. Nobody is told.
TEST_F(E2eTest, ScreenshotNamesAndFailedShots) {
    fs::create_directory(dir / "VORNPLYR.BMP");
    Script script;
    script.Screenshot(24);
    script.Screenshot(72);
    script.Exit(120);
    RunResult r = Run(Quote(Clip("long").string()), script, Settings(false, false, false, false));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_TRUE(fs::is_directory(dir / "VORNPLYR.BMP"));
    EXPECT_EQ(fsref::Compare(fsref::Centred(frames[3], 640, 480), Shot('S')), "");
    EXPECT_EQ(fsref::Compare(fsref::Centred(frames[7], 640, 480), Shot('T')), "");

    fs::remove(dir / "VORNPLYR.BMP");
    fs::remove(dir / "VORNPLYS.BMP");
    fs::remove(dir / "VORNPLYT.BMP");
    // 100 KiB: a 640x480 shot is 600 KiB. SIGXFSZ ignored, so the write fails instead.
    r = Run(Quote(Clip("long").string()), script, Settings(false, false, false, false), kPlayer,
            "trap '' XFSZ; ulimit -f 100; ");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"VORNPLAY.CFG", "script.txt", "stderr.txt", "stdout.txt"}));
}

// A size missing from the mode table falls back to 640 x 480; a wide one of the table is used.
TEST_F(E2eTest, VideoModeAndItsFallback) {
    struct Case {
        const char* mode;
        int w, h;
    };
    for (const Case c : {Case{"1000,700", 640, 480}, Case{"1280,720", 1280, 720}}) {
        SCOPED_TRACE(c.mode);
        Script script;
        script.Screenshot(24);
        script.Exit(72);
        const RunResult r = Run(Quote(Clip("long").string()), script,
                                std::string("[VideoMode]\n") + c.mode + "\n" + Settings(false, false, false, false));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(fsref::Compare(fsref::Centred(frames[3], c.w, c.h), Shot('R')), "");
        fs::remove(dir / "VORNPLYR.BMP");
    }
}

TEST_F(E2eTest, FileNoSourceAccepts) {
    WriteFile(dir / "notavideo.txt", "just some text, not a video\n");
    Script script;
    script.Exit(24);
    const RunResult r = Run("notavideo.txt", script, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.output, "error opening video file: \"notavideo.txt\".\n");
    const RunResult missing = Run("./--help", script, "");
    EXPECT_EQ(missing.status, 255);
    EXPECT_EQ(missing.output, "error opening video file: \"./--help\".\n");
}

// A copy of the program with its own data directory, one file left out or damaged (or a key map
// named that is not there): the one message line, in text mode, and 255; on standard error the
// copy that failed. The font and the key map are read after the file has opened, and an open
// MPEG file must not turn that exit into a crash.
TEST_F(E2eTest, MissingAndDamagedDataFiles) {
    struct Case {
        const char* file;
        bool damaged;  // cut to its first 10 bytes rather than removed
        const char* config;
        const char* message;
        const char* reason;
    };
    const Case cases[] = {
        {"hello.chr", false, "", "Error loading hello.chr\n", "hello.chr: neither in the current directory nor in "},
        {"hello.chr", true, "", "Error loading hello.chr\n", "/data/hello.chr (the data directory's copy): damaged"},
        {"azertfr.map", false, "", "Error loading azertfr.map\n", "azertfr.map: neither"},
        {"azertfr.map", true, "", "Error loading azertfr.map\n", "/data/azertfr.map (the data directory's copy): damaged"},
        {"gfx/mouseimg.gif", false, "", "Error loading mouseimg.gif\n", "gfx/mouseimg.gif: neither"},
        {"gfx/play.bmp", false, "", "Error loading play.bmp\n", "gfx/play.bmp: neither"},
        {"gfx/license.bmp", true, "", "Error loading license.bmp\n", "license.bmp (the data directory's copy): damaged"},
        {nullptr, false, "[KeyMap]\nnosuch.map\n", "Error loading nosuch.map\n", "nosuch.map: neither"},
    };
    for (const char* clip : {".y4m", ".m1v"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.message) + (c.damaged ? " damaged, " : " missing, ") + clip);
            const fs::path bin = FreshPlayerCopy();
            if (c.file != nullptr && c.damaged) {
                fs::resize_file(bin / "data" / c.file, 10);
            } else if (c.file != nullptr) {
                ASSERT_TRUE(fs::remove(bin / "data" / c.file));
            }
            Script script;
            script.Exit(24);
            const RunResult r = Run(Quote(Clip("long", clip).string()), script, c.config, (bin / "vornplay").string());
            EXPECT_EQ(r.status, 255) << r.errors;
            EXPECT_EQ(r.output, c.message);
            EXPECT_NE(r.errors.find(c.reason), std::string::npos) << r.errors;
            EXPECT_EQ(r.errors.find("AddressSanitizer"), std::string::npos) << r.errors;
        }
    }
}

// A file the player cannot play: the one-line message on standard output, why on standard error.
TEST_F(E2eTest, WhyAFileIsRefused) {
    WriteFile(dir / "notes.txt", "just some text, not a video\n");
    WriteFile(dir / "locked.y4m", ReadFile(Clip("long")));
    fs::permissions(dir / "locked.y4m", fs::perms::none);
    fs::create_directory(dir / "folder.mpg");
    WriteFile(dir / "bad.y4m", "YUV4MPEG2 W0 H0 F25:1\nFRAME\n");
    WriteFile(dir / "huge.y4m", "YUV4MPEG2 W20000 H100 F25:1\nFRAME\n");
    struct Case {
        const char* file;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"missing.mpg", "missing.mpg: No such file or directory"},
        {"folder.mpg", "folder.mpg: Is a directory"},
        {"notes.txt", "notes.txt: not a video file (tried YUV4MPEG2, MPEG-1/2 video, Theora in Ogg)"},
        {"bad.y4m", "bad.y4m: a YUV4MPEG2 file whose header the player cannot use"},
        {"huge.y4m", "huge.y4m: YUV4MPEG2: the frame (20000x100) is too large, or memory ran out"},
    };
    // Root reads whatever the permissions say.
    if (geteuid() != 0) cases.push_back({"locked.y4m", "locked.y4m: Permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Script script;
        script.Exit(24);
        const RunResult r = Run(c.file, script, "");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.output, std::string("error opening video file: \"") + c.file + "\".\n");
        EXPECT_EQ(r.errors, std::string("vornplay: ") + c.reason + "\n");
    }
}

// Data files that are not what they claim: a FIFO (which would block start-up), a device (which
// would be read without end), images whose headers claim gigabytes. Each fails at once with the
// message for that file; a FIFO as the settings file is passed over.
TEST_F(E2eTest, UnusableDataFilesFailWithTheirMessage) {
    std::string hugeBmp(54 + 12, '\0');
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) hugeBmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    hugeBmp[0] = 'B', hugeBmp[1] = 'M';
    put32(2, static_cast<uint32_t>(hugeBmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 20000);
    put32(22, 26000);
    hugeBmp[26] = 1, hugeBmp[28] = 24;
    std::string hugeGif = std::string("GIF89a") + std::string("\x01\0\x01\0\xF7\0\0", 7) + std::string(768, '\0') +
                          std::string("\x2C\0\0\0\0\xFF\x7F\xFF\x7F\0\x08\x02\x01\x01\0\x3B", 16);
    enum class Kind { Fifo, Device, Bytes };
    struct Case {
        const char* file;
        Kind kind;
        const std::string* bytes;
        const char* message;
    };
    const Case cases[] = {
        {"gfx/play.bmp", Kind::Fifo, nullptr, "Error loading play.bmp\n"},
        {"gfx/pcont.bmp", Kind::Device, nullptr, "Error loading pcont.bmp\n"},
        {"gfx/shut.bmp", Kind::Bytes, &hugeBmp, "Error loading shut.bmp\n"},
        {"gfx/mouseimg.gif", Kind::Bytes, &hugeGif, "Error loading mouseimg.gif\n"},
        {"gfx/mouseimg.gif", Kind::Fifo, nullptr, "Error loading mouseimg.gif\n"},
        {"hello.chr", Kind::Fifo, nullptr, "Error loading hello.chr\n"},
        {"hello.chr", Kind::Device, nullptr, "Error loading hello.chr\n"},
        {"azertfr.map", Kind::Fifo, nullptr, "Error loading azertfr.map\n"},
        {"azertfr.map", Kind::Device, nullptr, "Error loading azertfr.map\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(static_cast<int>(c.kind)));
        const fs::path bin = FreshPlayerCopy();
        const fs::path target = bin / "data" / c.file;
        ASSERT_TRUE(fs::remove(target));
        switch (c.kind) {
        case Kind::Fifo: ASSERT_EQ(mkfifo(target.c_str(), 0600), 0); break;
        case Kind::Device: fs::create_symlink("/dev/zero", target); break;
        case Kind::Bytes: WriteFile(target, *c.bytes); break;
        }
        Script script;
        script.Exit(24);
        const RunResult r = Run(Quote(Clip("long").string()), script, "", (bin / "vornplay").string());
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.output, c.message);
    }

    // The settings file is optional: a FIFO in its place is not waited for.
    fs::remove_all(dir / "bin");
    Script script;
    script.Exit(24);
    WriteFile(dir / "script.txt", script.text);
    ASSERT_EQ(mkfifo((dir / "fifo.cfg").c_str(), 0600), 0);
    const std::string command = "cd " + Quote(dir.string()) + " && ln -sf fifo.cfg VORNPLAY.CFG && HOME=" +
                                Quote(dir.string()) + " XDG_CONFIG_HOME=" + Quote(dir.string()) +
                                " VORN_BACKEND=headless VORN_SCRIPT=script.txt VORN_TICKS_PER_PRESENT=12 timeout 60 " +
                                Quote(kPlayer) + " >stdout.txt 2>stderr.txt";
    EXPECT_EQ(Shell(command), 0);
}

// Only the listed options are options: another "-" word is refused with the usage and 2, before
// anything starts. A second file is not played, and said so; "--" ends the options.
TEST_F(E2eTest, CommandLineOptionsAndArguments) {
    Script script;
    script.Exit(24);
    RunResult r = Run("-x " + Quote(Clip("long").string()), script, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors.rfind("vornplay: unknown option \"-x\"\nUsage: vornplay [FILE]\n", 0), 0u) << r.errors;

    r = Run(Quote(Clip("long").string()) + " other.mpg", script, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors.rfind("vornplay: one file at a time: \"other.mpg\" is not played\nUsage: vornplay [FILE]\n", 0), 0u)
        << r.errors;

    WriteFile(dir / "-clip.y4m", ReadFile(Clip("long")));
    Script shot;
    shot.Screenshot(0);
    shot.Exit(48);
    r = Run("-- -clip.y4m", shot, "");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_TRUE(fs::exists(dir / "VORNPLYR.BMP")) << "the file after -- did not play";
}

// Settings the player cannot use as written are named, with the value used instead; the run goes
// on with it.
TEST_F(E2eTest, UnusableSettingsAreNamed) {
    Script script;
    script.Exit(24);
    const RunResult r = Run(Quote(Clip("long").string()), script,
                            "[FitScreen]\nyes\n[MousePosition]\n1.5,x\n[VideoMode]\n1000,700\n[DropFrames]\n1\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors,
              "vornplay: VORNPLAY.CFG:2: FitScreen \"yes\" is not a number; using 0 (off)\n"
              "vornplay: VORNPLAY.CFG:4: MousePosition \"1.5\" is not a fraction from 0 to 1; using 0.5\n"
              "vornplay: VORNPLAY.CFG:4: MousePosition \"x\" is not a number; using 0\n"
              "vornplay: VideoMode 1000x700 is not available; using 640x480\n");
}

// A burst of more keys than the keyboard queue holds, at 120 ticks per image (ten iterations a
// second of clock): the Alt+X at its end still ends the player.
TEST_F(E2eTest, KeysBeyondTheQueueAreNotLost) {
    Script script;
    std::string burst;
    for (int i = 0; i < 48; ++i) burst += " 1E 9E";  // A, which does nothing in full screen
    script.Keys(0, burst.c_str() + 1);
    script.Exit(1);
    ticksPerPresent = 120;
    timeoutSeconds = 30;
    const RunResult r = Run(Quote(Clip("long").string()), script, "");
    EXPECT_EQ(r.status, 0) << "the Alt+X was dropped";
}

TEST_F(E2eTest, HelpAndVersion) {
    Script script;
    const RunResult help = Run("--help", script, "");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: vornplay [FILE]"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("VORN_BACKEND"), std::string::npos);
    EXPECT_NE(help.output.find("VORNPLAY.CFG"), std::string::npos);
    for (const char* said : {"VORN_SCRIPT", "player's own window", "after --", "IntegerScale"}) {
        EXPECT_NE(help.output.find(said), std::string::npos) << said;
    }
    // It has to read in an 80-column terminal.
    size_t lineStart = 0;
    for (size_t end; (end = help.output.find('\n', lineStart)) != std::string::npos; lineStart = end + 1) {
        EXPECT_LE(end - lineStart, 79u) << help.output.substr(lineStart, end - lineStart);
    }
    const RunResult shortHelp = Run("-h", script, "");
    EXPECT_EQ(shortHelp.status, 0);
    EXPECT_EQ(shortHelp.output, help.output);
    const RunResult version = Run("--version", script, "");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("VORN Video Player 0.51\n", 0), 0u) << version.output;
    EXPECT_NE(version.output.find("libtheora"), std::string::npos);
    EXPECT_NE(version.output.find("libmpeg2"), std::string::npos);
}

// An MPEG-1 and a Theora encoding of the same moving pattern, played through the real player:
// each shot is the centred picture of the frame due when it is taken, against FFmpeg's decoding of the
// same file. Theora's reconstruction is exact by its definition, so its shots must match to the
// pixel; MPEG decoders may differ in the last bit of the inverse transform, so MPEG shots must
// be close to the due frame and closer to it than to its neighbours.
TEST_F(E2eTest, MpegAndTheoraShowTheFrameDueAtEachTick) {
    struct Codec {
        const char* file;
        const char* encode;
        bool exact;
    };
    const Codec codecs[] = {
        {"clip.mpg", "-c:v mpeg1video -q:v 2 -g 12 -bf 2 -f mpeg", false},
        {"clip.ogg", "-c:v libtheora -q:v 7 -g 30 -f ogg", true},
    };
    for (const Codec& codec : codecs) {
        SCOPED_TRACE(codec.file);
        const fs::path clip = dir / codec.file, yuv = dir / "decoded.yuv";
        const std::string make = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=352x288:rate=25 "
                                 "-frames:v 20 " + std::string(codec.encode) + " " + Quote(clip.string()) +
                                 " && ffmpeg -nostdin -loglevel error -y -i " + Quote(clip.string()) +
                                 " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p " + Quote(yuv.string());
        if (Shell(make) != 0) GTEST_SKIP() << "ffmpeg could not make " << codec.file;
        const std::string raw = ReadFile(yuv);
        const size_t frameBytes = kClipW * kClipH * 3 / 2;
        std::vector<Image> decoded;
        for (size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes)
            decoded.push_back(fsref::Centred(
                fsref::ConvertI420(reinterpret_cast<const uint8_t*>(raw.data() + at), kClipW, kClipH), 640, 480));
        ASSERT_EQ(decoded.size(), 20u);

        // The previous codec's shots would take the names.
        for (char letter : {'R', 'S', 'T'}) fs::remove(dir / (std::string("VORNPLY") + letter + ".BMP"));
        Script script;
        const unsigned ticks[] = {24, 60, 144};
        for (unsigned tick : ticks) script.Screenshot(tick);
        script.Exit(200);
        // Chroma taken from the nearest sample, as the reference converts it.
        const std::string config = Settings(false, false, false, false) + "[InterpolateUV]\n0\n";
        ASSERT_EQ(Run(Quote(clip.string()), script, config).status, 0);
        for (size_t i = 0; i < std::size(ticks); ++i) {
            // The shot is taken one iteration (12 ticks) after the Alt, and the first picture is
            // shown from the open on: frame k is on screen from tick 12k.
            const size_t due = (ticks[i] + 12) / 12;
            SCOPED_TRACE("shot at tick " + std::to_string(ticks[i]) + ", frame " + std::to_string(due));
            const Image shot = Shot(static_cast<char>('R' + i));
            if (codec.exact) {
                EXPECT_EQ(fsref::Compare(decoded[due], shot), "");
                continue;
            }
            // Squared error per pixel over the RGB565 channels, scaled to 8 bits.
            const auto error = [&](const Image& want) {
                double sum = 0;
                for (size_t p = 0; p < want.pixels.size() && p < shot.pixels.size(); ++p) {
                    const int a = want.pixels[p], b = shot.pixels[p];
                    const int dr = ((a >> 11) - (b >> 11)) * 8, dg = (((a >> 5) & 63) - ((b >> 5) & 63)) * 4,
                              db = ((a & 31) - (b & 31)) * 8;
                    sum += dr * dr + dg * dg + db * db;
                }
                return sum / (3.0 * kClipW * kClipH);
            };
            ASSERT_EQ(shot.pixels.size(), decoded[due].pixels.size());
            const double own = error(decoded[due]);
            EXPECT_LT(own, 6.5) << "not the due frame's picture (PSNR under 40 dB)";
            EXPECT_LT(own, error(decoded[due - 1]));
            EXPECT_LT(own, error(decoded[due + 1]));
        }
    }
}

}  // namespace
