// The full-screen input step (one key press per iteration and what each key does), the fps
// text, and the screenshot names.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "devices/backend.h"
#include "devices/headless/headless_backend.h"
#include "devices/host.h"
#include "devices/keyboard.h"
#include "devices/timer.h"
#include "player/config.h"
#include "player/engine.h"
#include "player/fullscreen.h"
#include "player/startup.h"
#include "player/window.h"
#include "player/frame_convert.h"
#include "devices/video_mode.h"
#include "tests/text_images/font_builder.h"
#include "text_images/font.h"

namespace {

std::set<std::string> existing;
bool InExisting(const char* name) { return existing.count(name) != 0; }

TEST(ScreenshotName, FirstFreeLetterFromRToZ) {
    struct Case {
        std::set<std::string> present;
        const char* want;
    };
    const Case cases[] = {
        {{}, "VORNPLYR.BMP"},
        {{"VORNPLYR.BMP", "VORNPLYS.BMP", "VORNPLYT.BMP"}, "VORNPLYU.BMP"},
        {{"VORNPLYS.BMP"}, "VORNPLYR.BMP"},
        {{"VORNPLYR.BMP", "VORNPLYT.BMP"}, "VORNPLYS.BMP"},
        {{"VORNPLYR.BMP", "VORNPLYS.BMP", "VORNPLYT.BMP", "VORNPLYU.BMP", "VORNPLYV.BMP", "VORNPLYW.BMP",
          "VORNPLYX.BMP", "VORNPLYY.BMP"},
         "VORNPLYZ.BMP"},
        // All nine: Z is overwritten.
        {{"VORNPLYR.BMP", "VORNPLYS.BMP", "VORNPLYT.BMP", "VORNPLYU.BMP", "VORNPLYV.BMP", "VORNPLYW.BMP",
          "VORNPLYX.BMP", "VORNPLYY.BMP", "VORNPLYZ.BMP"},
         "VORNPLYZ.BMP"},
    };
    for (const Case& c : cases) {
        existing = c.present;
        char name[16];
        ChooseScreenshotName(name, InExisting);
        EXPECT_STREQ(name, c.want) << c.present.size() << " present";
    }
}

TEST(FpsText, RateOfTheLoop) {
    struct Case {
        long double period;
        const char* want;
    };
    const Case cases[] = {
        {0.0L, "000 fps"},  // nothing measured yet
        {-1.0L, "000 fps"},
        {12.0L / 300, "025 fps"},
        // 70 images a second as the frame clock measures it: 30 ticks over 7 calls.
        {30.0L / (300 * 7), "070 fps"},
        {1.0L / 60, "060 fps"},
        {0.5L, "002 fps"},
        {2.0L, "000 fps"},  // slower than one a second
        {1.0L / 1234, "1234 fps"},
        {1e-30L, "999999 fps"},
    };
    for (const Case& c : cases) {
        char text[32];
        FormatFpsText(text, sizeof text, c.period);
        EXPECT_STREQ(text, c.want) << static_cast<double>(c.period);
    }
}

// Keys go through the real keyboard handler on the virtual clock, as the backend would feed them.
class FullScreenInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = PlayerConfig;
        savedState.open = PlayerState.open;
        savedState.paused = PlayerState.paused;
        savedState.windowed = PlayerState.windowed;
        SetTickSource(TickSourceKind::Virtual);
        ASSERT_NE(StartTimer(300), 0u);
        ASSERT_NE(StartKeyboard(), 0);
        ASSERT_EQ(NewSurface(&BackBuffer, 64, 48, 16), 1);
        PlayerState.open = false;
        PlayerState.paused = false;
        PlayerState.windowed = 0;
    }
    void TearDown() override {
        StopKeyboard();
        StopTimer();
        SetTickSource(TickSourceKind::Host);
        FreeSurface(&BackBuffer);
        PlayerConfig = saved;
        PlayerState.open = savedState.open;
        PlayerState.paused = savedState.paused;
        PlayerState.windowed = savedState.windowed;
    }
    static void Bytes(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) KeyboardHandlerByte(b);
    }
    PlayerSettings saved;
    PlayerStateRecord savedState;
    bool loopBox = false;
};

TEST_F(FullScreenInputTest, FunctionKeysToggleTheirSettings) {
    struct Case {
        uint8_t code;
        bool PlayerSettings::*setting;
    };
    const Case cases[] = {
        {0x57, &PlayerSettings::FitScreen},     {0x44, &PlayerSettings::DropFrames},
        {0x42, &PlayerSettings::VerticalSynch}, {0x3F, &PlayerSettings::FullScrSmooth},
        {0x40, &PlayerSettings::FullScrShowFps}, {0x41, &PlayerSettings::FullScrShowTime},
        {0x3C, &PlayerSettings::InterpolateUV},
    };
    for (const Case& c : cases) {
        const bool before = PlayerConfig.*c.setting;
        Bytes({c.code, static_cast<uint8_t>(c.code | 0x80)});
        FullScreenInput(&loopBox);
        EXPECT_EQ(PlayerConfig.*c.setting, !before) << "code " << int(c.code);
        EXPECT_EQ(LoopKeyCode, c.code);
    }
    Bytes({0x43, 0xC3});  // F9: the loop box
    FullScreenInput(&loopBox);
    EXPECT_TRUE(loopBox);
}

TEST_F(FullScreenInputTest, OneKeyPerIterationAndF3F4Ignored) {
    const PlayerSettings before = PlayerConfig;
    Bytes({0x3D, 0xBD, 0x3E, 0xBE, 0x3F, 0xBF});  // F3, F4, then F5
    FullScreenInput(&loopBox);
    EXPECT_EQ(LoopKeyCode, 0x3D);
    FullScreenInput(&loopBox);
    EXPECT_EQ(LoopKeyCode, 0x3E);
    EXPECT_EQ(PlayerConfig.FullScrSmooth, before.FullScrSmooth) << "F5 must wait for its own iteration";
    EXPECT_EQ(PlayerState.windowed, 0);
    FullScreenInput(&loopBox);
    EXPECT_EQ(PlayerConfig.FullScrSmooth, !before.FullScrSmooth);
    FullScreenInput(&loopBox);
    EXPECT_EQ(LoopKeyCode, 0);
    EXPECT_EQ(LoopKeyFlags, 0u);
}

TEST_F(FullScreenInputTest, SpaceChords) {
    // Space+Enter does nothing with no file open.
    Bytes({0x39, 0x1C, 0x9C, 0xB9});
    FullScreenInput(&loopBox);
    FullScreenInput(&loopBox);
    EXPECT_EQ(PlayerState.windowed, 0);
    // With a file open it returns to the window and asks for a redraw.
    PlayerState.open = true;
    PlayerState.redraw = 0;
    Bytes({0x39, 0x1C, 0x9C, 0xB9});
    FullScreenInput(&loopBox);
    EXPECT_EQ(PlayerState.windowed, 0) << "Space alone";
    FullScreenInput(&loopBox);
    EXPECT_EQ(PlayerState.windowed, 1);
    EXPECT_EQ(PlayerState.redraw, 1);
    PlayerState.open = false;
    // Space+Tab flips pause, with or without a file.
    Bytes({0x39, 0x0F, 0x8F, 0xB9});
    FullScreenInput(&loopBox);
    FullScreenInput(&loopBox);
    EXPECT_TRUE(PlayerState.paused);
    // Tab without Space is nothing.
    Bytes({0x0F, 0x8F});
    FullScreenInput(&loopBox);
    EXPECT_TRUE(PlayerState.paused);
}

// Closing the host window runs Exit like Alt+X: the program ends with 0.
TEST(GlobalKeysDeathTest, ClosedHostWindowExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RequestHostQuit();
            HandleGlobalKeys(0, 0);
        },
        ::testing::ExitedWithCode(0), "");
    ClearHostQuit();
    EXPECT_EXIT(HandleGlobalKeys(0x2D, KeyFlagAlt), ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// While frames keep coming the image is composed on the screen page itself; a frame shown again
// goes through the back and smoothing buffers. Both routes must show the same images, also
// across the switches between them, with the file closed (the back buffer keeps what it held,
// overlays included) and with every drawing setting.
class FullScreenRouteTest : public FullScreenInputTest {
protected:
    void SetUp() override {
        FullScreenInputTest::SetUp();
        FreeSurface(&BackBuffer);
        UseHostBackend(&HeadlessBackend);
        ASSERT_EQ(ProbeVideoModes(), 1);
        ASSERT_EQ(SetVideoMode(320, 200, 16, 1), 1);
        ASSERT_EQ(NewSurface(&BackBuffer, 320, 200, 16), 1);
        ASSERT_EQ(NewSurface(&SmoothBuffer, 320, 200, 16), 1);
        std::vector<TestGlyph> glyphs;
        for (char c : std::string("0123456789: fps")) glyphs.push_back(TestGlyph{c, 4, 0, 3, {0b101, 0b010, 0b111}});
        const std::vector<uint8_t> bytes = BuildFont(glyphs);
        ASSERT_EQ(ReadFontMemory(&font, bytes.data(), static_cast<int>(bytes.size())), 1);
        SelectFont(&font);
    }
    void TearDown() override {
        FreeSurface(&VideoSurface);
        FreeSurface(&SmoothBuffer);
        CloseVideoLayer();
        UseHostBackend(nullptr);
        FreeFont(&font);
        FullScreenInputTest::TearDown();
    }
    static void Junk(Surface* s, uint32_t seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < s->sizeBytes; ++i) s->buffer[i] = static_cast<uint8_t>(rng());
    }
    Font font{};
};

TEST_F(FullScreenRouteTest, ImagesOnThePageEqualThoseThroughTheBuffers) {
    struct Step {
        bool newFrame, open, fit, smooth, time, fps;
        std::vector<uint8_t> keys;  // fed before the step
    };
    constexpr bool T = true, F = false;
    const std::vector<uint8_t> spaceEnter{0x39, 0x1C, 0x9C, 0xB9};  // one key per iteration
    const Step steps[] = {
        {T, T, F, F, T, F, {}}, {T, T, F, T, T, F, {}}, {F, T, F, T, T, F, {}}, {T, T, T, F, T, T, {}},
        {F, T, T, F, T, F, {}}, {T, T, T, F, T, F, spaceEnter},
        // Enter: back to the window, which composes this iteration over what the input step drew.
        {T, T, T, F, T, F, {}}, {T, T, T, T, T, F, spaceEnter},
        // Enter in the window: full screen composes the window's image, smoothed.
        {T, T, T, T, T, F, {}}, {T, T, T, F, T, F, {}}, {F, F, T, F, T, F, {}}, {F, F, T, F, T, T, {}},
        {F, F, T, T, T, F, {}}, {T, T, T, T, F, T, {}}, {F, F, F, F, T, F, {}}, {T, T, F, F, F, T, {}},
        {F, F, F, T, T, F, {}}, {T, T, T, T, T, T, {}}, {T, T, F, F, T, F, {}},
    };
    struct VideoCase {
        int width, height;
    };
    // Smaller than the screen, larger than it, and one odd size of each.
    const VideoCase videos[] = {{150, 90}, {352, 240}, {97, 211}};
    // The loop's step 5 with the plainest window (no desktop built: the desktop colour under the
    // cursor), its keys taken as the full-screen step takes them.
    struct PlainWindowView : PlayerView {
        void ComposeWindow() override {
            unsigned char code = 0;
            unsigned flags = 0;
            TakeLoopKey(&code, &flags);
            Compose();
        }
        void ComposeFullScreen() override {
            bool loop = false;
            FullScreenInput(&loop);
            Compose();
        }
        static void Compose() {
            if (PlayerState.windowed) {
                WindowCompose();
            } else {
                FullScreenCompose(LoopAveragePeriod, TimeText.Text());
            }
        }
    } view;
    for (const VideoCase& vc : videos) {
        FreeSurface(&VideoSurface);
        ASSERT_EQ(NewSurface(&VideoSurface, vc.width, vc.height, 16), 1);
        SetFitQuadTexture(0, 0, vc.width - 1, vc.height - 1);
        std::vector<std::vector<uint8_t>> shown[2];
        // Run 0 counts every new frame as a conversion does, which puts it on the page; run 1
        // changes the same pixels without counting, so the buffers carry every image.
        for (int run = 0; run < 2; ++run) {
            Junk(&VideoPages[0], 1);
            Junk(&BackBuffer, 2);
            Junk(&SmoothBuffer, 3);
            PlayerState.windowed = 0;
            uint32_t seed = 10;
            for (const Step& st : steps) {
                if (st.newFrame) {
                    Junk(&VideoSurface, seed++);
                    if (run == 0) ++VideoFrameSerial;
                }
                for (uint8_t b : st.keys) KeyboardHandlerByte(b);
                PlayerState.open = st.open;
                PlayerConfig.FitScreen = st.fit;
                PlayerConfig.FullScrSmooth = st.smooth;
                PlayerConfig.FullScrShowTime = st.time;
                PlayerConfig.FullScrShowFps = st.fps;
                PlayerConfig.VerticalSynch = false;
                // The loop's step 5, as the engine runs it.
                if (PlayerState.windowed) {
                    view.ComposeWindow();
                } else {
                    view.ComposeFullScreen();
                }
                shown[run].emplace_back(VideoPages[0].buffer, VideoPages[0].buffer + VideoPages[0].sizeBytes);
            }
            EXPECT_EQ(PlayerState.windowed, 0) << "the keys went astray";
        }
        for (size_t i = 0; i < std::size(steps); ++i)
            EXPECT_TRUE(shown[0][i] == shown[1][i]) << vc.width << "x" << vc.height << " step " << i;
    }
}

}  // namespace
