// The real vornplay in a real X window: an Xvfb server of its own per case, no window manager,
// the window found and driven with xdotool and the screen read back with ImageMagick's import.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "player_run.h"

namespace fs = std::filesystem;

namespace {

using playerrun::kPlayer;
using playerrun::Quote;
using playerrun::ReadFile;
using playerrun::Shell;
using playerrun::WriteFile;

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

struct Geometry {
    int x = -1, y = -1, w = -1, h = -1;
};

struct Rgb {
    int r, g, b;
    bool Black() const { return r == 0 && g == 0 && b == 0; }
};

class XvfbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (Shell("{ command -v Xvfb && command -v xdotool && command -v import && command -v ffmpeg && command -v python3; } >/dev/null") != 0) {
            return;
        }
        char tmpl[] = "/tmp/vorn_xvfb_clips_XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        clipDir = tmpl;
        // Ten seconds of MPEG-1, longer than any case plays.
        ready = Shell("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 250 "
                      "-c:v mpeg1video -f mpeg1video " +
                      Quote((clipDir / "clip.m1v").string())) == 0;
    }
    static void TearDownTestSuite() {
        if (!clipDir.empty()) fs::remove_all(clipDir);
    }

    void SetUp() override {
        if (!ready) GTEST_SKIP() << "Xvfb, xdotool, import, ffmpeg or python3 missing";
        char tmpl[] = "/tmp/vorn_xvfb_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        StopPlayer();
        StopX();
        if (!dir.empty()) fs::remove_all(dir);
    }

    // A server on the first free display, which it tells through a pipe once it is ready.
    void StartX(int w, int h) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb = fork();
        ASSERT_GE(xvfb, 0);
        if (xvfb == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
            std::freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display = ":" + number;
    }
    // Decorations for every window mapped from now on ("LEFT,RIGHT,TOP,BOTTOM", or "none") and
    // the desktop's work area ("X,Y,W,H", or empty for the whole screen).
    void StartDesktop(const std::string& extents, const std::string& workArea) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        frames = fork();
        ASSERT_GE(frames, 0);
        if (frames == 0) {
            close(fds[0]);
            dup2(fds[1], 1);
            setenv("DISPLAY", display.c_str(), 1);
            const char* area = workArea.empty() ? nullptr : workArea.c_str();
            execlp("python3", "python3", VORN_SOURCE_DIR "/tests/player/fake_desktop.py", extents.c_str(), area,
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string line;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        close(fds[0]);
        ASSERT_EQ(line, "ready");
    }
    void StopX() {
        if (frames > 0) {
            kill(frames, SIGTERM);
            waitpid(frames, nullptr, 0);
            frames = -1;
        }
        if (xvfb <= 0) return;
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
        xvfb = -1;
    }

    // Runs `command` with the display set; its standard output.
    std::string X(const std::string& command) { return Capture("DISPLAY=" + display + " " + command + " 2>/dev/null"); }

    // In a sanitizer build the leak check stays off here: the display libraries SDL loads (D-Bus
    // among them) keep blocks to the end that are none of the player's, and fail every run. The
    // headless runs check the player's own memory.
    void StartPlayer(const std::string& args, const std::string& config) {
        WriteFile(dir / "VORNPLAY.CFG", config);
        const std::string command = "cd " + Quote(dir.string()) + " && exec env ASAN_OPTIONS=detect_leaks=0 DISPLAY=" + display +
                                    " VORN_BACKEND=sdl HOME=" + Quote(dir.string()) + " XDG_CONFIG_HOME=" +
                                    Quote(dir.string()) + " " + Quote(kPlayer) + " " + args +
                                    " >stdout.txt 2>stderr.txt";
        player = fork();
        ASSERT_GE(player, 0);
        if (player == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    // The exit status (128 + the signal for a crash); -1 when it was still running after `seconds`.
    int WaitPlayer(int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (player > 0) {
            int status = 0;
            const pid_t done = waitpid(player, &status, WNOHANG);
            if (done == player) {
                player = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    void StopPlayer() {
        if (player <= 0) return;
        kill(player, SIGKILL);
        waitpid(player, nullptr, 0);
        player = -1;
    }

    // The player's visible window, waited for.
    std::string Window() {
        for (int i = 0; i < 250; ++i) {
            std::istringstream ids(X("xdotool search --onlyvisible --pid " + std::to_string(player)));
            std::string id;
            if (ids >> id) return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return std::string();
    }
    Geometry Place(const std::string& window) {
        std::map<std::string, int> v;
        std::istringstream lines(X("xdotool getwindowgeometry --shell " + window));
        for (std::string line; std::getline(lines, line);) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos) v[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        }
        return Geometry{v.count("X") ? v["X"] : -1, v.count("Y") ? v["Y"] : -1, v.count("WIDTH") ? v["WIDTH"] : -1,
                        v.count("HEIGHT") ? v["HEIGHT"] : -1};
    }
    // The window's place once it is `want`, or as it is after three seconds: the player takes
    // its events in its own time.
    Geometry PlaceOnce(const std::string& window, const Geometry& want) {
        Geometry g;
        for (int i = 0; i < 60; ++i) {
            g = Place(window);
            if (g.x == want.x && g.y == want.y && g.w == want.w && g.h == want.h) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return g;
    }
    // Keys go to the window under the pointer: there is no window manager to focus it.
    void Keys(const std::string& window, const std::string& keys) {
        X("xdotool mousemove --window " + window + " 5 5");
        X("xdotool key " + keys);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The whole screen, 8-bit RGB.
    std::vector<Rgb> Screen(int w, int h) {
        const fs::path raw = dir / "screen.rgb";
        X("import -window root -depth 8 rgb:" + Quote(raw.string()));
        const std::string bytes = ReadFile(raw);
        std::vector<Rgb> pixels;
        if (bytes.size() != static_cast<size_t>(w) * h * 3) return pixels;
        for (size_t i = 0; i < bytes.size(); i += 3) {
            pixels.push_back(Rgb{static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(bytes[i + 1]),
                                 static_cast<uint8_t>(bytes[i + 2])});
        }
        return pixels;
    }

    static inline fs::path clipDir;
    static inline bool ready = false;
    fs::path dir;
    std::string display;
    pid_t xvfb = -1;
    pid_t player = -1;
    pid_t frames = -1;
};

// The first window at the largest whole multiple of 640x480 that the desktop's work area holds
// with the window's decorations, or, on a desktop smaller than the mode, the largest size of its
// aspect that fits; centred in the work area. The decorations are told after the window is
// shown, as a window manager tells them, at once or only later. Alt+X still ends the player.
TEST_F(XvfbTest, FirstWindowFitsTheDesktop) {
    struct Case {
        const char* name;
        int screenW, screenH;
        const char* workArea;  // x, y, w, h; null: the whole screen
        const char* frame;     // left, right, top, bottom; null: none
        Geometry want;         // the inside; with decorations X moves the frame's corner there
    };
    const Case cases[] = {
        {"2x fits", 1920, 1080, nullptr, nullptr, {320, 60, 1280, 960}},
        {"exactly 1x", 640, 480, nullptr, nullptr, {0, 0, 640, 480}},
        {"smaller than the mode", 600, 400, nullptr, nullptr, {33, 0, 533, 400}},
        {"panels", 1300, 1000, "0,40,1300,950", nullptr, {330, 275, 640, 480}},
        {"title bar", 1300, 980, nullptr, "0,0,30,0", {330, 235, 640, 480}},
        {"title bar told late", 1300, 980, nullptr, "0,0,30,0@0.3", {330, 235, 640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartX(c.screenW, c.screenH);
        if (c.workArea != nullptr || c.frame != nullptr) {
            StartDesktop(c.frame != nullptr ? c.frame : "none", c.workArea != nullptr ? c.workArea : "");
        }
        StartPlayer("", "");
        const std::string window = Window();
        ASSERT_FALSE(window.empty()) << ReadFile(dir / "stderr.txt");
        const Geometry g = PlaceOnce(window, c.want);
        EXPECT_EQ(g.w, c.want.w);
        EXPECT_EQ(g.h, c.want.h);
        EXPECT_EQ(g.x, c.want.x);
        EXPECT_EQ(g.y, c.want.y);
        Keys(window, "alt+x");
        EXPECT_EQ(WaitPlayer(10), 0);
        StopPlayer();
        StopX();
    }
}

// With no window manager to act on a full-screen request, Alt+Enter makes the window cover the
// display itself, and a second Alt+Enter gives the window back its place. IntegerScale keeps the
// 640x480 screen at 1x there, black around it; without it the picture fills the height.
TEST_F(XvfbTest, AltEnterWithoutAWindowManagerAndIntegerScale) {
    struct Case {
        const char* config;
        int left, top;  // the picture's corner on the 1000x700 display
    };
    for (const Case c : {Case{"", 33, 0}, Case{"[IntegerScale]\n1\n", 180, 110}}) {
        SCOPED_TRACE(c.config);
        StartX(1000, 700);
        StartPlayer("", c.config);  // the player's window all over the screen
        const std::string window = Window();
        ASSERT_FALSE(window.empty()) << ReadFile(dir / "stderr.txt");
        const Geometry before = Place(window);
        EXPECT_EQ(before.w, 640);
        Keys(window, "alt+Return");
        const Geometry full = PlaceOnce(window, Geometry{0, 0, 1000, 700});
        EXPECT_EQ(full.x, 0);
        EXPECT_EQ(full.y, 0);
        EXPECT_EQ(full.w, 1000);
        EXPECT_EQ(full.h, 700);

        // Read again until the picture is drawn at its new size.
        std::vector<Rgb> screen;
        auto at = [&](int x, int y) { return screen[static_cast<size_t>(y) * 1000 + x]; };
        for (int i = 0; i < 30; ++i) {
            screen = Screen(1000, 700);
            ASSERT_EQ(screen.size(), 1000u * 700u);
            if (!at(c.left + 1, 200).Black() && !at(300, c.top + 1).Black()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Just inside and just outside each side of the picture, away from the cursor; inside by
        // a few pixels, since the window's raised frame has black on its right and bottom edges.
        const int right = 1000 - c.left, bottom = 700 - c.top;
        EXPECT_FALSE(at(c.left + 5, 200).Black()) << "left edge";
        EXPECT_FALSE(at(right - 6, 200).Black()) << "right edge";
        EXPECT_FALSE(at(300, c.top + 5).Black()) << "top edge";
        EXPECT_FALSE(at(300, bottom - 6).Black()) << "bottom edge";
        if (c.left > 1) {
            EXPECT_TRUE(at(c.left - 2, 200).Black()) << "left border";
            EXPECT_TRUE(at(right + 1, 200).Black()) << "right border";
        }
        if (c.top > 1) {
            EXPECT_TRUE(at(300, c.top - 2).Black()) << "top border";
            EXPECT_TRUE(at(300, bottom + 1).Black()) << "bottom border";
        }

        Keys(window, "alt+Return");
        const Geometry back = PlaceOnce(window, before);
        EXPECT_EQ(back.x, before.x);
        EXPECT_EQ(back.y, before.y);
        EXPECT_EQ(back.w, before.w);
        EXPECT_EQ(back.h, before.h);
        Keys(window, "alt+x");
        EXPECT_EQ(WaitPlayer(10), 0);
        StopPlayer();
        StopX();
    }
}

// The display going away while an MPEG file plays: the server gone, the connection closed by
// another client, or the window destroyed by one. One line, its reason, 255, and no crash.
TEST_F(XvfbTest, LostDisplayEndsThePlayerWithAMessage) {
    struct Case {
        const char* name;
        const char* reason;
    };
    for (const Case c : {Case{"server killed", "the connection to the X server was lost"},
                         Case{"client killed", "the connection to the X server was lost"},
                         Case{"window destroyed", "the window was destroyed from outside"}}) {
        SCOPED_TRACE(c.name);
        StartX(800, 600);
        StartPlayer(Quote((clipDir / "clip.m1v").string()), "");
        const std::string window = Window();
        ASSERT_FALSE(window.empty()) << ReadFile(dir / "stderr.txt");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // playing by now
        if (std::string(c.name) == "server killed") {
            StopX();
        } else if (std::string(c.name) == "client killed") {
            X("xdotool windowkill " + window);
        } else {
            X("xdotool windowclose " + window);
        }
        EXPECT_EQ(WaitPlayer(10), 255);
        EXPECT_EQ(ReadFile(dir / "stdout.txt"), "Display lost\n");
        const std::string errors = ReadFile(dir / "stderr.txt");
        EXPECT_EQ(errors.rfind(std::string("vornplay: ") + c.reason, 0), 0u) << errors;
        StopPlayer();
        StopX();
    }
}

}  // namespace
