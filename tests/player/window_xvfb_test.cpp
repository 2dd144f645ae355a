// The player in a real X window: Xvfb as the display, xdotool as the user. At whole-multiple
// scales the window shows the player's screen, File > Open opens the sample clip, and the drawn
// cursor stands where the host pointer was put. Skipped when Xvfb, xdotool or ImageMagick is
// missing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "player_run.h"
#include "text_images/font.h"
#include "window_reference.h"

namespace {

namespace fs = std::filesystem;
using fsref::Image;
using playerrun::Quote;

constexpr int kW = 640;
constexpr int kH = 480;
constexpr int kClipW = 176;
constexpr int kClipH = 144;

bool Have(const char* tool) { return playerrun::Shell(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0; }

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A child process started by the test and ended by its id.
struct Child {
    pid_t pid = -1;
    ~Child() { Stop(); }
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // Exit status once it has ended within the time, else -1 (it is then stopped).
    int Wait(int ms) {
        for (int waited = 0; pid > 0 && waited < ms; waited += 20) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            Sleep(20);
        }
        Stop();
        return -1;
    }
};

// Xvfb picks a free display and writes its number to the pipe.
bool StartXvfb(Child* x, int width, int height, std::string* display) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    x->pid = fork();
    if (x->pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        if (freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    *display = ":" + number;
    return true;
}

class WindowXvfbTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "convert", "import", "ffmpeg"})
            if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
        char tmpl[] = "/tmp/vorn_xvfb_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        fs::copy_file(VORN_SOURCE_DIR "/samples/sample.y4m", dir / "sample.y4m");
        ASSERT_EQ(playerrun::Shell("ffmpeg -nostdin -loglevel error -i " + Quote((dir / "sample.y4m").string()) +
                                   " -f rawvideo -pix_fmt yuv420p " + Quote((dir / "frames.yuv").string())),
                  0);
        const std::string raw = playerrun::ReadFile(dir / "frames.yuv");
        const size_t frameBytes = kClipW * kClipH * 3 / 2;
        for (size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes)
            frames.push_back(fsref::ConvertI420(reinterpret_cast<const uint8_t*>(raw.data() + at), kClipW, kClipH));
        fs::remove(dir / "frames.yuv");
        ASSERT_EQ(frames.size(), 24u);
        ASSERT_TRUE(ReadFontFile(&font, VORN_BINARY_DIR "/data/hello.chr"));
        SelectFont(&font);
        images = std::make_unique<winref::Images>(VORN_BINARY_DIR "/data");
        ASSERT_TRUE(images->ok);
    }
    void TearDown() override {
        player.Stop();
        xvfb.Stop();
        images.reset();
        if (font.lineHeight != 0) FreeFont(&font);
        if (!dir.empty()) fs::remove_all(dir);
    }

    std::string Xdo(const std::string& args) { return Capture("DISPLAY=" + display + " timeout 20 xdotool " + args + " 2>/dev/null"); }

    // Moves the host pointer onto the middle of screen pixel (x, y), y upward.
    void PointAt(int x, int y) {
        const int row = kH - 1 - y;
        Xdo("mousemove --window " + window + " " + std::to_string(x * scale + scale / 2) + " " +
            std::to_string(row * scale + scale / 2));
        Sleep(150);
    }

    fs::path dir;
    std::vector<Image> frames;
    Font font;
    std::unique_ptr<winref::Images> images;
    Child xvfb, player;
    std::string display, window;
    int scale = 0;
};

// The host window's picture, each screen pixel read at the middle of its scale x scale block, as
// RGB565 (the window shows the 16-bit screen, so the top bits of each channel are its bits). The
// whole display is read and the window cut out of it at its place.
Image HostPicture(const std::string& display, int displayW, int displayH, int left, int top, const fs::path& dir,
                  int scale) {
    const fs::path raw = dir / "host.rgb";
    playerrun::Shell("DISPLAY=" + display + " timeout 30 import -window root -depth 8 rgb:" + Quote(raw.string()));
    const std::string bytes = playerrun::ReadFile(raw);
    if (bytes.size() != static_cast<size_t>(displayW) * displayH * 3) return Image();
    if (left < 0 || top < 0 || left + kW * scale > displayW || top + kH * scale > displayH) return Image();
    Image out(kW, kH);
    for (int row = 0; row < kH; ++row) {
        for (int x = 0; x < kW; ++x) {
            const size_t at = (static_cast<size_t>(top + row * scale + scale / 2) * displayW + left + x * scale + scale / 2) * 3;
            const auto r = static_cast<uint8_t>(bytes[at]), g = static_cast<uint8_t>(bytes[at + 1]),
                       b = static_cast<uint8_t>(bytes[at + 2]);
            out.At(x, row) = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        }
    }
    return out;
}

// Everything but the video box's inside, the slider and the time label, which move on while
// the pictures are taken.
std::string CompareStill(const Image& want, const Image& got) {
    if (want.width != got.width || want.height != got.height) return fsref::Compare(want, got);
    Image a = want, b = got;
    auto blank = [&](int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) a.At(x, kH - 1 - y) = b.At(x, kH - 1 - y) = 0;
    };
    blank(6, 34, kW - 8, kH - 48);
    blank(3 + 120, 3 + 5, 3 + kW - 43, 3 + 27);
    return fsref::Compare(a, b);
}

TEST_P(WindowXvfbTest, OpenThroughTheMenuAndPlayInAScaledWindow) {
    const int wanted = GetParam();
    // A screen a little larger than the scaled window, so that this multiple is the largest.
    const int displayW = kW * wanted + kW / 2, displayH = kH * wanted + kH / 2;
    ASSERT_TRUE(StartXvfb(&xvfb, displayW, displayH, &display)) << "Xvfb did not start";
    // Whole multiples only, so that every screen pixel is a scale x scale block of the window.
    playerrun::WriteFile(dir / "VORNPLAY.CFG", "[IntegerScale]\n1\n");
    player.pid = fork();
    if (player.pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        setenv("VORN_BACKEND", "sdl", 1);
        // SDL's display libraries keep blocks to the end, which a sanitizer build would report.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        unsetenv("SDL_VIDEODRIVER");
        if (freopen("stdout.txt", "w", stdout) == nullptr || freopen("stderr.txt", "w", stderr) == nullptr) _exit(127);
        execl(playerrun::kPlayer.c_str(), "vornplay", nullptr);
        _exit(127);
    }
    // The window that shows the player's screen: SDL may replace the first window it makes, so
    // the search goes on until a visible one of a whole multiple shows the caption bar.
    int left = -1, top = -1, ww = 0, wh = 0;
    std::string geometry;
    SelectFont(&font);
    const int lh = font.lineHeight;
    auto host = [&] { return HostPicture(display, displayW, displayH, left, top, dir, scale); };
    auto pixel = [](const Image& im, int x, int y) { return im.width == kW ? im.At(x, kH - 1 - y) : uint16_t{1}; };
    bool found = false;
    for (int i = 0; i < 150 && !found; ++i) {
        std::string ids = Xdo("search --onlyvisible --name 'VORN Player'");
        std::istringstream list(ids);
        for (std::string id; !found && std::getline(list, id);) {
            geometry = Xdo("getwindowgeometry " + id);
            const size_t at = geometry.find("Geometry: "), pos = geometry.find("Position: ");
            if (at == std::string::npos || pos == std::string::npos ||
                std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &ww, &wh) != 2 ||
                std::sscanf(geometry.c_str() + pos, "Position: %d,%d", &left, &top) != 2 || ww % kW != 0 || ww == 0) {
                continue;
            }
            scale = ww / kW;
            found = pixel(host(), 10, kH - 6) == winref::kActiveCaption;
            if (found) window = id;
        }
        if (!found) Sleep(100);
    }
    ASSERT_TRUE(found) << "no player window; " << geometry << playerrun::ReadFile(dir / "stdout.txt");
    EXPECT_EQ(scale, wanted);
    EXPECT_EQ(wh, kH * scale);
    Xdo("windowfocus " + window);

    // Each step waits until the window shows its outcome, however slowly the player runs.
    auto waitFor = [&](const char* what, auto shown) {
        for (int i = 0; i < 150; ++i) {
            if (shown(host())) return true;
            Sleep(100);
        }
        ADD_FAILURE() << "the window never showed " << what;
        if (std::getenv("VORN_KEEP_RUNS") != nullptr) {
            const Image im = host();
            if (FILE* f = std::fopen("/tmp/vorn_xvfb_last.ppm", "wb")) {
                std::fprintf(f, "P6\n%d %d\n255\n", im.width, im.height);
                for (uint16_t p : im.pixels) {
                    const unsigned char rgb[3] = {static_cast<unsigned char>((p >> 11) << 3),
                                                  static_cast<unsigned char>(((p >> 5) & 63) << 2),
                                                  static_cast<unsigned char>((p & 31) << 3)};
                    std::fwrite(rgb, 1, 3, f);
                }
                std::fclose(f);
            }
        }
        return false;
    };
    // Wherever the pointer comes in, the cursor goes to it.
    PointAt(200, 300);
    Xdo("key F9");  // loop, so that the short clip is still playing at the screenshot
    // The loop box's tick crosses the middle of its white square.
    ASSERT_TRUE(waitFor("the loop box ticked", [&](const Image& im) {
        for (int x = 3 + 67; x <= 3 + 73; ++x)
            for (int y = 3 + 12; y <= 3 + 18; ++y)
                if (pixel(im, x, y) == winref::kBlack) return true;
        return false;
    }));
    // Press on File, drag to Open, release.
    const int barY = 3 + (kH - 11 - lh) - 2 - lh / 2, pullTop = 3 + (kH - 11 - lh) - 6 - lh - 6 + 8;
    PointAt(10, barY);
    Xdo("mousedown 1");
    ASSERT_TRUE(waitFor("the File pull-down", [&](const Image& im) { return pixel(im, 40, pullTop - 1) == winref::kLight; }));
    PointAt(15, pullTop - 4 - (lh + 1) / 2);
    Sleep(150);
    Xdo("mouseup 1");
    // The dialog lists the clip and has chosen it; its Open button.
    const int dialogX = (kW - 1 - 420) / 2, dialogY = (kH - 1 - 320) / 2;
    ASSERT_TRUE(waitFor("the open dialog", [&](const Image& im) {
        return pixel(im, dialogX + 10, dialogY + 320 - 8) == winref::kActiveCaption;
    }));
    const int openX = dialogX + 3 + 325, openY = dialogY + 3 + lh + 25;
    PointAt(openX, openY);
    Xdo("mousedown 1");
    Sleep(150);
    Xdo("mouseup 1");
    // The dialog gone and the caption holding the clip's name (white text on the caption bar).
    ASSERT_TRUE(waitFor("the clip's caption", [&](const Image& im) {
        if (pixel(im, dialogX + 10, dialogY + 320 - 8) == winref::kActiveCaption) return false;
        for (int x = 4; x < 200; ++x)
            if (pixel(im, x, kH - 10) == winref::kWhite) return true;
        return false;
    }));
    Xdo("key alt+s");
    for (int i = 0; i < 100 && !fs::exists(dir / "VORNPLYR.BMP"); ++i) Sleep(100);
    Sleep(300);
    const Image shown = host();
    Xdo("key alt+x");
    EXPECT_EQ(player.Wait(10000), 0) << playerrun::ReadFile(dir / "stdout.txt");

    // The screenshot: the window with the clip playing, some frame of it in the box, and the
    // cursor where the host pointer is.
    const Image shot = playerrun::Shot(dir, 'R');
    ASSERT_EQ(shot.width, kW) << "no screenshot";
    winref::MainState st;
    st.caption = "VORN Video Player 0.51<sample.y4m>176x144 12.0fps";
    st.loopTicked = true;
    bool matched = false;
    std::string firstDiff;
    for (size_t j = 0; j < frames.size() && !matched; ++j) {
        winref::Canvas canvas(kW, kH, font);
        winref::MainWindow(&canvas, *images, st);
        winref::VideoInBox(&canvas, frames[j], false);
        winref::Cursor(&canvas, *images, openX, openY);
        Image want = canvas.ToImage();
        // The slider and the time label move on with the clip; the box must hold a whole frame.
        Image a = want, b = shot;
        for (int y = 3 + 5; y <= 3 + 27; ++y)
            for (int x = 3 + 120; x <= 3 + kW - 43; ++x) a.At(x, kH - 1 - y) = b.At(x, kH - 1 - y) = 0;
        const std::string diff = fsref::Compare(a, b);
        matched = diff.empty();
        if (j == 0) firstDiff = diff;
    }
    EXPECT_TRUE(matched) << "no frame of the clip gives the screenshot; with the first: " << firstDiff;

    // The host window shows the same screen, scaled by whole pixels.
    ASSERT_EQ(shown.width, kW) << "the host window could not be read";
    EXPECT_EQ(CompareStill(shot, shown), "");
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowXvfbTest, ::testing::Values(2, 3));

}  // namespace
