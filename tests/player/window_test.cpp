// The player window in process: what start-up builds, the caption and the Close item as files
// open and close, and the window's key rules with the main window or the About box active.
#include <gtest/gtest.h>

#include <string>

#include "devices/keyboard.h"
#include "gui/boxes.h"
#include "gui/buttons.h"
#include "gui/desktop.h"
#include "gui/msgbox.h"
#include "player/commands.h"
#include "player/config.h"
#include "player/engine.h"
#include "player/window.h"
#include "text_images/font.h"

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ReadFontFile(&font_, VORN_BINARY_DIR "/data/hello.chr"));
        SelectFont(&font_);
        savedConfig_ = PlayerConfig;
        InstallPlayerView();
    }
    void TearDown() override {
        CloseVideo();
        SetPlayerView(nullptr);
        delete PlayerWindow.desktop;
        PlayerWindow = PlayerWindowRecord{};
        CloseMenuItem.enabled = 0;
        PlayerConfig = savedConfig_;
        PlayerState.paused = false;
        PlayerState.windowed = 0;
        FreeFont(&font_);
    }
    Font font_;
    PlayerSettings savedConfig_;
    const std::string clip_ = VORN_SOURCE_DIR "/samples/sample.y4m";
};

// The command-line open comes before the window exists and leaves its caption alone; once
// start-up has built the window, Play and Close set it.
TEST_F(WindowTest, CaptionFollowsOpensOnceTheWindowIsBuilt) {
    const std::string base = "VORN Video Player 0.51";
    ASSERT_EQ(OpenVideo(clip_.c_str()), 0);
    EXPECT_EQ(CloseMenuItem.enabled, 1) << "the command-line open enables Close";
    BuildPlayerWindow(640, 480);
    ASSERT_NE(PlayerWindow.main, nullptr);
    EXPECT_STREQ(PlayerWindow.main->caption.Text(), "") << "the window is created with an empty caption";
    PlayCommand();
    EXPECT_STREQ(PlayerWindow.main->caption.Text(), (base + "<sample.y4m>176x144 12.0fps").c_str());
    CloseCommand();
    EXPECT_STREQ(PlayerWindow.main->caption.Text(), base.c_str());
    EXPECT_EQ(CloseMenuItem.enabled, 0);
    EXPECT_FALSE(PlayerState.open);
}

TEST_F(WindowTest, BuiltForTheModeSet) {
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{640, 480}, Case{1280, 720}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        BuildPlayerWindow(c.w, c.h);
        const PlayerWindowRecord& pw = PlayerWindow;
        EXPECT_EQ(pw.main->width, c.w);
        EXPECT_EQ(pw.main->height, c.h);
        EXPECT_TRUE(pw.main->active);
        EXPECT_EQ(pw.videoBox->x2, c.w - 10);
        EXPECT_EQ(pw.videoBox->y2, c.h - 50);
        EXPECT_EQ(pw.exitButton->x1, c.w - 36);
        EXPECT_EQ(pw.timeLabel->x1, c.w - 118);
        EXPECT_STREQ(pw.timeLabel->text.Text(), "00:00:00");
        EXPECT_EQ(pw.about->x1, c.w / 2 - 200);
        EXPECT_EQ(pw.about->y1, c.h / 2 - 130);
        EXPECT_FALSE(pw.about->visible);
        EXPECT_FALSE(pw.about->active);
        delete PlayerWindow.desktop;
        PlayerWindow = PlayerWindowRecord{};
    }
}

// F-keys only while the main window is active; Space+Tab and Alt+P whatever is active.
TEST_F(WindowTest, FunctionKeysOnlyWhileTheMainWindowIsActive) {
    BuildPlayerWindow(640, 480);
    PlayerConfig.VerticalSynch = false;
    WindowKeys(0x42, 0, false);
    EXPECT_FALSE(PlayerConfig.VerticalSynch) << "F8 with the About box active";
    WindowKeys(0x43, 0, false);
    EXPECT_FALSE(LoopBoxTicked()) << "F9 with the About box active";
    WindowKeys(0x0F, KeyFlagSpace | KeyFlagTab, false);
    EXPECT_TRUE(PlayerState.paused) << "Space+Tab with the About box active";
    WindowKeys(0x42, 0, true);
    EXPECT_TRUE(PlayerConfig.VerticalSynch);
    WindowKeys(0x43, 0, true);
    EXPECT_TRUE(LoopBoxTicked());
    // F11 also asks for the video box to be redrawn.
    PlayerState.redraw = 0;
    const bool fit = PlayerConfig.FitScreen;
    WindowKeys(0x57, 0, true);
    EXPECT_NE(PlayerConfig.FitScreen, fit);
    EXPECT_EQ(PlayerState.redraw, 1);
    // Space+Enter without a file stays in the window.
    PlayerState.windowed = 1;
    WindowKeys(0x1C, KeyFlagSpace | KeyFlagEnter, true);
    EXPECT_EQ(PlayerState.windowed, 1);
    ASSERT_EQ(OpenVideo(clip_.c_str()), 0);
    WindowKeys(0x1C, KeyFlagSpace | KeyFlagEnter, false);
    EXPECT_EQ(PlayerState.windowed, 0);
}

// Alt+P with no file never opened: nothing opens and the caption stays empty.
TEST_F(WindowTest, PlayWithoutAFileChangesNothing) {
    BuildPlayerWindow(640, 480);
    WindowKeys(0x19, KeyFlagAlt, true);
    EXPECT_FALSE(PlayerState.open);
    EXPECT_STREQ(PlayerWindow.main->caption.Text(), "");
}

// The dialog's file type becomes the next preselection only through a successful open; a failed
// one keeps the old type and leaves a message box.
TEST_F(WindowTest, OnlyASuccessfulOpenKeepsTheFileType) {
    BuildPlayerWindow(640, 480);
    PlayerState.filterIndex = 1;
    String broken(VORN_SOURCE_DIR "/README.md");
    OpenHandler(&broken, 3);
    EXPECT_EQ(PlayerState.filterIndex, 1);
    EXPECT_EQ(MsgBoxCount(), 1);
    EXPECT_EQ(CloseMenuItem.enabled, 0);
    String good(clip_.c_str());
    OpenHandler(&good, 3);
    EXPECT_EQ(PlayerState.filterIndex, 3);
    EXPECT_EQ(CloseMenuItem.enabled, 1);
    EXPECT_TRUE(PlayerState.open);
    SetMsgBoxDepth(8);
    PlayerState.filterIndex = 0;
}

}  // namespace
