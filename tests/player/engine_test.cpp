// Playback engine: frame stepping with and without dropping, pause, end of file and loop, failed
// opens, the caption and the time display, driven by the virtual tick source and stand-in sources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/timer.h"
#include "player/config.h"
#include "player/engine.h"
#include "player/frame_convert.h"

namespace {

constexpr const char* kBase = "VORN Video Player 0.51";

// What a stand-in source was asked and how it answers.
struct FakeSource {
    // Zero accepts the file. A nonzero value makes FakeOpen fail, and the tests expect OpenVideo
    // to hand that value on.
    int openCode = 0;
    float fps = 25.0f;
    int frames = 1000000;  // frames in the "file"
    uint32_t total = 1000;
    int width = 352;
    int height = 288;
    int next = 0;  // index of the next frame
    int opens = 0;
    int closes = 0;
    // The skip argument of each FakeNext call in order, so its size is also the number of times
    // this source was stepped.
    std::vector<int> skips;
};

FakeSource fakes[4];
std::vector<int> openOrder;

template <int K>
int FakeOpen(const char* path) {
    OpenPrologue();
    FakeSource& f = fakes[K];
    ++f.opens;
    openOrder.push_back(K);
    if (f.openCode != 0) return f.openCode;
    VideoSurface.width = f.width;
    VideoSurface.height = f.height;
    PlayerState.fps = f.fps;
    PlayerState.total = f.total;
    PlayerState.position = 10;
    f.next = 0;
    OpenEpilogue(path);
    return 0;
}

// Discards skip frames, then hands out one more. The end test sits between the two: with frames =
// 2, the calls with skip 0 leave next at 1 and 2, and the third finds 2 >= 2, sets endOfStream and
// returns 0 without advancing.
template <int K>
int FakeNext(int skip) {
    FakeSource& f = fakes[K];
    f.skips.push_back(skip);
    f.next += skip;
    if (f.next >= f.frames) {
        PlayerState.endOfStream = true;
        return 0;
    }
    ++f.next;
    PlayerState.position += 1;
    return 1;
}

// The open check keeps repeated closes from being counted, so closes holds the number of times a
// file that was open got closed. CloseEpilogue comes last, after the surface has been emptied.
template <int K>
void FakeClose() {
    if (!PlayerState.open) return;
    ++fakes[K].closes;
    VideoSurface = Surface{};
    CloseEpilogue();
}

// Stores the latest value pushed by the engine and counts the calls. Assigning a fresh
// RecordingView to the fixture's view resets it in place, so the pointer given to SetPlayerView
// stays valid.
struct RecordingView : PlayerView {
    bool windowExists = true;
    std::string caption;
    int captionSets = 0;
    bool closeEnabled = false;
    int progress = -1;
    std::string timeText;
    bool loop = false;
    int windowComposes = 0;
    int fullComposes = 0;
    int globalKeys = 0;
    // A negative value disables the request. Otherwise the stopAfter-th GlobalKeys call sets
    // PlayerExitRequested, which is how a test gets out of RunPlayer.
    int stopAfter = -1;  // iterations before an exit request

    bool MainWindowExists() override { return windowExists; }
    void SetCaption(const char* text) override {
        caption = text;
        ++captionSets;
    }
    void SetCloseEnabled(bool enabled) override { closeEnabled = enabled; }
    void SetProgress(int percent) override { progress = percent; }
    void SetTimeText(const char* text) override { timeText = text; }
    bool LoopTicked() override { return loop; }
    void ComposeWindow() override { ++windowComposes; }
    void ComposeFullScreen() override { ++fullComposes; }
    void GlobalKeys() override {
        ++globalKeys;
        if (stopAfter >= 0 && globalKeys >= stopAfter) PlayerExitRequested = true;
    }
};

class EngineTest : public ::testing::Test {
protected:
    RecordingView view;
    VideoSource saved[4];

    void SetUp() override {
        SetTickSource(TickSourceKind::Virtual);
        // The virtual source has to be selected first so the timer starts on it. At 300 ticks per
        // second a frame at 25 fps lasts 12 ticks.
        ASSERT_NE(StartTimer(300), 0u);
        for (int k = 0; k < 4; ++k) {
            saved[k] = VideoSources[k];
            fakes[k] = FakeSource{};
        }
        openOrder.clear();
        VideoSources[SourceMpeg] = {FakeOpen<1>, FakeNext<1>, FakeClose<1>};
        VideoSources[SourceTheora] = {FakeOpen<2>, FakeNext<2>, FakeClose<2>};
        VideoSources[SourceY4m] = {FakeOpen<3>, FakeNext<3>, FakeClose<3>};
        PlayerState = PlayerStateRecord{};
        PlayerConfig = PlayerSettings{};
        PlayerExitRequested = false;
        SetPlayerView(&view);
    }

    void TearDown() override {
        CloseVideo();
        for (int k = 0; k < 4; ++k) VideoSources[k] = saved[k];
        // The view is a member of the fixture and dies with it, so the engine must not keep
        // pointing at it.
        SetPlayerView(nullptr);
        PlayerState = PlayerStateRecord{};
        PlayerConfig = PlayerSettings{};
        StopTimer();
        SetTickSource(TickSourceKind::Host);
    }

    // Only the Y4M stand-in accepts the file unless a test says otherwise.
    void OpenPlaying(const char* path = "/videos/clip.y4m") {
        ASSERT_EQ(OpenVideo(path), 0);
        ASSERT_EQ(PlayerState.kind, SourceY4m);
        StartPlayerLoop();
    }

    // Runs exactly one loop iteration however far the clock jumps. Large values therefore simulate
    // a stall, not many iterations.
    void Step(uint32_t ticks) {
        AdvanceVirtualTicks(ticks);
        PlayerLoopStep();
    }

    // Periods that count as played: the clock count of the last step minus the periods absorbed by
    // waiting or pausing.
    int32_t Played() const { return PlayerState.lastDue - PlayerState.offset; }
};

// Each row leaves the clock at 7 with the last frame at 3, so four periods have passed and three
// frames are overdue. Dropping skips those 3 and keeps offset 0; waiting skips none and puts the 3
// into offset. At 1 fps the difference shows in the time: 7 seconds against 7 - 3 = 4.
struct CatchUpCase {
    float fps;
    uint32_t ticks;  // from the start to a clock count of 7
    bool drop;
    int skip;
    int32_t offset;
    const char* time;
};

TEST_F(EngineTest, OverdueFramesAreSkippedOrWaitedFor) {
    const CatchUpCase cases[] = {
        {25.0f, 85, true, 3, 0, "00:00:00"},
        {25.0f, 85, false, 0, 3, "00:00:00"},
        {1.0f, 2101, true, 3, 0, "00:00:07"},
        {1.0f, 2101, false, 0, 3, "00:00:04"},
    };
    for (const CatchUpCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "fps " << c.fps << " drop " << c.drop);
        fakes[3] = FakeSource{};
        fakes[3].fps = c.fps;
        PlayerConfig.DropFrames = c.drop;
        OpenPlaying();
        // Set by hand after opening, so that a single step meets the whole backlog.
        PlayerState.lastDue = 3;  // the last frame was shown at count 3
        Step(c.ticks);
        EXPECT_EQ(PlayerState.due, 7);
        ASSERT_EQ(fakes[3].skips.size(), 1u);
        EXPECT_EQ(fakes[3].skips[0], c.skip);
        EXPECT_EQ(PlayerState.offset, c.offset);
        EXPECT_EQ(PlayerState.lastDue, 7);
        EXPECT_EQ(Played(), c.drop ? 7 : 4);
        EXPECT_EQ(view.timeText, c.time);
        EXPECT_TRUE(PlayerState.frameShown);
        EXPECT_EQ(PlayerState.redraw, 1);
        CloseVideo();
    }
}

TEST_F(EngineTest, NothingStepsUntilAPeriodHasPassed) {
    OpenPlaying();
    Step(11);  // 11 / 300 * 25 < 1
    EXPECT_TRUE(fakes[3].skips.empty());
    EXPECT_FALSE(PlayerState.frameShown);
    // 13 ticks in all make 1.08 periods, so the first frame is due.
    Step(2);
    EXPECT_EQ(fakes[3].skips, std::vector<int>{0});
    Step(0);  // same tick: nothing new
    EXPECT_EQ(fakes[3].skips.size(), 1u);
}

TEST_F(EngineTest, PauseAbsorbsTheClockAndTheTimeContinues) {
    OpenPlaying();
    // The extra tick keeps later counts just past a period boundary: 13 + 124 * 12 = 1501 ticks is
    // 125.08 periods, which gives 125 and exactly 5 seconds.
    Step(13);
    for (int i = 0; i < 124; ++i) Step(12);
    EXPECT_EQ(PlayerState.due, 125);
    EXPECT_EQ(view.timeText, "00:00:05");
    const size_t stepped = fakes[3].skips.size();

    PlayerState.paused = true;
    // Each step covers 25 periods. lastDue follows the clock from 125 to 375 while offset grows by
    // the same 250, so Played stays at 125.
    for (int i = 0; i < 10; ++i) Step(300);  // ten seconds
    EXPECT_EQ(PlayerState.offset, 250);
    EXPECT_EQ(PlayerState.lastDue, 375);
    EXPECT_EQ(fakes[3].skips.size(), stepped) << "nothing is stepped while paused";
    EXPECT_EQ(view.timeText, "00:00:05");

    PlayerState.paused = false;
    Step(12);
    EXPECT_EQ(fakes[3].skips.back(), 0) << "resuming shows the next frame, no jump";
    EXPECT_EQ(Played(), 126);
    EXPECT_EQ(view.timeText, "00:00:05");
    // 126 + 24 = 150 periods, the first count that reads 6 seconds.
    for (int i = 0; i < 24; ++i) Step(12);
    EXPECT_EQ(view.timeText, "00:00:06");
}

// The time is (lastDue - offset) / fps in whole seconds, and progress is position * 100 / total,
// truncated and held to 100. In the row with offset -1 the exact quotient is 85899345.92 seconds;
// the expected 44 seconds match the nearest single-precision value, 85899344.
struct TimeCase {
    bool open;
    float fps;
    int32_t lastDue;
    int32_t offset;
    uint64_t position;
    uint64_t total;
    const char* time;
    int progress;
};

TEST_F(EngineTest, TimeDisplay) {
    const TimeCase cases[] = {
        {true, 25.0f, 9000000, 0, 0, 100, "100:00:00", 0},  // hours are not wrapped
        {true, 25.0f, 25 * 3661 + 24, 0, 0, 100, "01:01:01", 0},
        {true, 25.0f, 1250, 250, 0, 100, "00:00:40", 0},
        {true, 29.97f, 2997, 0, 0, 100, "00:01:40", 0},
        {true, 25.0f, 0, 0, 50, 200, "00:00:00", 25},
        {true, 25.0f, 0, 0, 3, 7, "00:00:00", 42},           // truncated, not rounded
        {true, 25.0f, 0, 0, 4000000000u, 4000000001u, "00:00:00", 99},
        {true, 25.0f, 0, 0, 3ull << 30, 6ull << 30, "00:00:00", 50},  // files past 4 GiB
        {true, 25.0f, 0, 0, 5ull << 30, 6ull << 30, "00:00:00", 83},
        {true, 25.0f, 0, 0, 10, 0, "00:00:00", 0},           // no size: no progress
        {true, 25.0f, 0, 0, 300, 200, "00:00:00", 100},      // past the end stays at the end
        {true, 0.0f, 1000, 0, 0, 100, "00:00:00", 0},        // no rate: no time
        {true, -25.0f, 1000, 0, 0, 100, "00:00:00", 0},
        {true, 25.0f, 0, 50, 0, 100, "00:00:00", 0},         // more offset than periods
        // A restarted clock leaves offset negative: the difference passes the int32 range.
        {true, 25.0f, 2147483647, -1, 0, 100, "23860:55:44", 0},
        {false, 25.0f, 1000, 0, 50, 100, "00:00:00", 0},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "lastDue " << c.lastDue << " fps " << c.fps << " position "
                                        << c.position << "/" << c.total);
        PlayerState.open = c.open;
        PlayerState.fps = c.fps;
        PlayerState.lastDue = c.lastDue;
        PlayerState.offset = c.offset;
        PlayerState.position = c.position;
        PlayerState.total = c.total;
        UpdateTimeDisplay();
        EXPECT_STREQ(TimeText.Text(), c.time);
        EXPECT_EQ(view.timeText, c.time);
        EXPECT_EQ(view.progress, c.progress);
    }
    // The flag was set by hand with no source behind it, so it is cleared before TearDown calls
    // CloseVideo.
    PlayerState.open = false;
}

TEST_F(EngineTest, EndOfFileInFullScreenReturnsToTheWindowUnlessLooping) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop" : "no loop");
        fakes[3] = FakeSource{};
        fakes[3].frames = 2;
        view = RecordingView{};
        view.loop = loop;
        OpenPlaying("/videos/clip.y4m");
        PlayerState.windowed = 0;
        Step(13);
        Step(12);
        EXPECT_EQ(fakes[3].next, 2);
        // Cleared so that a 1 after the next step can only come from that step.
        PlayerState.redraw = 0;
        const int fullBefore = view.fullComposes;
        Step(12);  // the third frame is not there

        if (!loop) {
            EXPECT_EQ(PlayerState.windowed, 1);
            EXPECT_EQ(PlayerState.redraw, 1);
            EXPECT_EQ(view.windowComposes, 1) << "the window composes this very iteration";
            EXPECT_EQ(view.fullComposes, fullBefore);
            EXPECT_FALSE(PlayerState.open);
            EXPECT_EQ(PlayerState.kind, SourceNone);
            EXPECT_EQ(fakes[3].closes, 1);
            EXPECT_EQ(view.caption, kBase);
            EXPECT_EQ(view.timeText, "00:00:00");
            EXPECT_EQ(view.progress, 0);
            EXPECT_FALSE(view.closeEnabled);
            EXPECT_STREQ(PlayerState.fileName.Text(), "");
        } else {
            EXPECT_EQ(PlayerState.windowed, 0);
            EXPECT_EQ(view.windowComposes, 0);
            EXPECT_TRUE(PlayerState.open);
            EXPECT_FALSE(PlayerState.paused) << "the reopened file plays";
            EXPECT_FALSE(PlayerState.endOfStream);
            EXPECT_EQ(fakes[3].opens, 2);
            EXPECT_EQ(fakes[3].closes, 1);
            EXPECT_STREQ(PlayerState.fileName.Text(), "/videos/clip.y4m");
            EXPECT_EQ(view.caption, std::string(kBase) + "<clip.y4m>352x288 25.0fps");
            EXPECT_TRUE(view.closeEnabled);
            // Reopening restarts the clock as well, so the first frame again needs a full period.
            Step(13);
            EXPECT_EQ(fakes[3].next, 1) << "playback starts again from the first frame";
        }
        CloseVideo();
    }
}

// The file went away while it played: the loop restart (and Play) cannot reopen it. In full
// screen nothing is left to show and Space+Enter needs an open file, so the window comes back;
// in the window nothing changes but the closed file.
TEST_F(EngineTest, FailedRestartLeavesNoFullScreenWithoutAFile) {
    for (int windowed : {0, 1}) {
        for (bool byPlay : {false, true}) {
            SCOPED_TRACE(testing::Message() << "windowed " << windowed << (byPlay ? " Play" : " loop restart"));
            fakes[3] = FakeSource{};
            fakes[3].frames = 1;
            view = RecordingView{};
            view.loop = true;
            OpenPlaying();
            PlayerState.windowed = windowed;
            Step(13);
            // All the sources must refuse, because a restart would otherwise succeed through
            // another one.
            for (FakeSource& f : fakes) f.openCode = 1;
            PlayerState.redraw = 0;
            if (byPlay) {
                EXPECT_EQ(ReopenVideo(), 1);
            } else {
                Step(12);  // the end: the step pauses, the restart fails
                // One compose for each of the two steps. Starting in full screen, the first is a
                // full-screen compose and the second already belongs to the window.
                EXPECT_EQ(view.windowComposes + view.fullComposes, 2);
                EXPECT_EQ(view.windowComposes, windowed == 0 ? 1 : 2) << "the window composes this very iteration";
            }
            EXPECT_FALSE(PlayerState.open);
            EXPECT_EQ(PlayerState.windowed, 1);
            EXPECT_EQ(PlayerState.redraw, windowed == 0 ? 1 : 0);
            EXPECT_EQ(view.caption, kBase);
            for (FakeSource& f : fakes) f.openCode = 0;
        }
    }
}

TEST_F(EngineTest, EndOfFileInTheWindowPausesThenCloses) {
    fakes[3].frames = 1;
    OpenPlaying();
    PlayerState.windowed = 1;
    Step(13);
    EXPECT_TRUE(PlayerState.open);
    Step(12);
    EXPECT_FALSE(PlayerState.open);
    EXPECT_TRUE(PlayerState.paused) << "the failed step paused playback";
    EXPECT_EQ(PlayerState.windowed, 1);
}

TEST_F(EngineTest, FailedOpenWhilePlayingClosesTheFileAndKeepsTheLastCode) {
    OpenPlaying("/videos/playing.y4m");
    ASSERT_EQ(view.caption, std::string(kBase) + "<playing.y4m>352x288 25.0fps");
    fakes[3].openCode = 1;
    fakes[1].openCode = 1;
    // Distinct from the other codes, so the result shows which refusal is returned: Theora is
    // tried last, after Y4M and MPEG, and its 6 wins.
    fakes[2].openCode = 6;
    openOrder.clear();
    EXPECT_EQ(OpenVideo("/videos/nothing.bin"), 6);
    EXPECT_EQ(openOrder, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(fakes[3].closes, 1);
    EXPECT_FALSE(PlayerState.open);
    EXPECT_EQ(PlayerState.kind, SourceNone);
    EXPECT_EQ(view.caption, kBase);
    EXPECT_FALSE(view.closeEnabled);
    EXPECT_STREQ(PlayerState.fileName.Text(), "");
}

TEST_F(EngineTest, SourcesAreTriedInOrderUntilOneAccepts) {
    // With Y4M refusing, MPEG accepts and Theora is never asked.
    fakes[3].openCode = 1;
    EXPECT_EQ(OpenVideo("clip.mpg"), 0);
    EXPECT_EQ(PlayerState.kind, SourceMpeg);
    EXPECT_EQ(openOrder, (std::vector<int>{3, 1}));
    EXPECT_TRUE(view.closeEnabled);
}

TEST_F(EngineTest, Caption) {
    fakes[3].fps = 29.97f;
    EXPECT_EQ(OpenVideo("/home/user/VIDEO/CLIP.MPG"), 0);
    EXPECT_EQ(view.caption, std::string(kBase) + "<CLIP.MPG>352x288 30.0fps");
    fakes[3].fps = 25.0f;
    fakes[3].width = 1920;
    fakes[3].height = 1080;
    EXPECT_EQ(OpenVideo("CLIP.MPG"), 0);
    EXPECT_EQ(view.caption, std::string(kBase) + "<CLIP.MPG>1920x1080 25.0fps");
    CloseVideo();
    EXPECT_EQ(view.caption, kBase);

    // Before the main window exists (a file from the command line) the caption is left alone.
    view = RecordingView{};
    view.windowExists = false;
    EXPECT_EQ(OpenVideo("/videos/clip.y4m"), 0);
    EXPECT_EQ(view.captionSets, 0);
}

TEST_F(EngineTest, PlayReopensTheFileItIsPlaying) {
    OpenPlaying("/videos/clip.y4m");
    Step(13);
    Step(12);
    // The argument is fileName itself, which the prologue empties on the way.
    EXPECT_EQ(OpenVideo(PlayerState.fileName.Text()), 0);
    EXPECT_STREQ(PlayerState.fileName.Text(), "/videos/clip.y4m");
    EXPECT_EQ(fakes[3].opens, 2);
    EXPECT_EQ(PlayerState.lastDue, 0);
    EXPECT_FALSE(PlayerState.frameShown);
}

TEST_F(EngineTest, RestartedClockStepsWithoutNegativeSkipAndKeepsTheTime) {
    PlayerConfig.DropFrames = true;
    OpenPlaying();
    Step(13);
    for (int i = 0; i < 9; ++i) Step(12);
    ASSERT_EQ(PlayerState.lastDue, 10);
    ASSERT_EQ(Played(), 10);

    // 13 + 9 * 12 = 121 ticks had brought the count to 10. With the clock back at 0, a plain due -
    // lastDue - 1 would ask for -11 frames.
    SetVirtualTicks(5);  // the counter runs backwards: the clock restarts at 0
    PlayerLoopStep();
    EXPECT_EQ(PlayerState.due, 0);
    EXPECT_EQ(fakes[3].skips.back(), 0);
    EXPECT_EQ(PlayerState.lastDue, 0);
    // lastDue is 0 again, so offset has to be -10 for the difference to stay at 10.
    EXPECT_EQ(Played(), 10) << "the elapsed time does not jump back";

    Step(13);
    EXPECT_EQ(fakes[3].skips.back(), 0);
    EXPECT_EQ(Played(), 11);
    for (int skip : fakes[3].skips) EXPECT_GE(skip, 0);
}

TEST_F(EngineTest, ZeroOrNegativeRatesNeverAskForNegativeSkips) {
    for (float fps : {0.0f, -25.0f}) {
        SCOPED_TRACE(fps);
        fakes[3] = FakeSource{};
        fakes[3].fps = fps;
        PlayerConfig.DropFrames = true;
        OpenPlaying();
        for (int i = 0; i < 20; ++i) Step(37);
        // A negative rate may still lead to steps, but none of them may carry a nonzero skip.
        for (int skip : fakes[3].skips) EXPECT_EQ(skip, 0);
        EXPECT_EQ(view.timeText, "00:00:00");
        if (fps == 0.0f) { EXPECT_TRUE(fakes[3].skips.empty()) << "a clock at rate 0 stands still"; }
        CloseVideo();
    }
}

TEST_F(EngineTest, WithoutAFileTheLoopOnlyComposes) {
    StartPlayerLoop();
    EXPECT_EQ(view.timeText, "00:00:00");
    PlayerState.windowed = 1;
    // A whole second passes, which would be many periods with a file open. Each step composes
    // once, for the mode set just before it.
    Step(300);
    PlayerState.windowed = 0;
    Step(300);
    EXPECT_EQ(view.windowComposes, 1);
    EXPECT_EQ(view.fullComposes, 1);
    EXPECT_EQ(view.globalKeys, 2);
    EXPECT_EQ(PlayerState.due, 0) << "no file: the clock stands still";
    for (const FakeSource& f : fakes) EXPECT_TRUE(f.skips.empty());
}

TEST_F(EngineTest, RunPlayerRepeatsIterationsUntilAnExitRequest) {
    // Nothing else in this test asks for an exit, so without it RunPlayer would not return.
    view.stopAfter = 5;
    RunPlayer();
    EXPECT_EQ(view.globalKeys, 5);
}

}  // namespace
