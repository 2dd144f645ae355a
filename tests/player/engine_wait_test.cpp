// The loop's wait between iterations on the host clock, through the headless backend: it ends
// at the next frame's due tick, at a tick asked for, or at host input (the script), never sooner
// than one display refresh for anything but a frame; with the virtual clock it never waits.
// Only lower bounds on the time are checked, so a busy machine cannot fail them.
#include <gtest/gtest.h>

#include "devices/backend.h"
#include "devices/headless/headless_backend.h"
#include "devices/host.h"
#include "devices/timer.h"
#include "devices/wake.h"
#include "player/engine.h"

namespace {

constexpr uint32_t kRate = 300;
constexpr uint32_t kRefreshTicks = 5;  // one refresh of the headless 60 Hz display at 300 Hz

class EngineWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseHostBackend(&HeadlessBackend);
        SetHeadlessTicksPerPresent(0);
        SetHeadlessScript({});
        SetTickSource(TickSourceKind::Host);
        ASSERT_NE(StartTimer(kRate), 0u);
        PlayerState = PlayerStateRecord{};
        uint32_t ignored = 0;
        TakeWakeRequest(&ignored);
    }
    void TearDown() override {
        uint32_t ignored = 0;
        TakeWakeRequest(&ignored);
        PlayerState = PlayerStateRecord{};
        SetHeadlessScript({});
        StopTimer();
        UseHostBackend(nullptr);
    }

    // A file playing at fps from now on.
    void Play(float fps) {
        PlayerState.open = true;
        PlayerState.paused = false;
        PlayerState.fps = fps;
        StartFrameClock(&PlaybackClock, &PlayerState.due, fps);
    }
};

bool Reached(uint32_t tick) { return static_cast<int32_t>(static_cast<uint32_t>(TickCount) - tick) >= 0; }

TEST_F(EngineWaitTest, EndsWhenTheNextFrameIsDueAndNotBefore) {
    for (float fps : {25.0f, 29.97f, 60.0f, 100.0f}) {
        Play(fps);
        for (int frame = 1; frame <= 4; ++frame) {
            const uint32_t start = TickCount;
            AdvanceFrameClock(&PlaybackClock, &PlayerState.due);
            const int32_t before = PlayerState.due;
            WaitForNextChange(start);
            AdvanceFrameClock(&PlaybackClock, &PlayerState.due);
            ASSERT_GT(PlayerState.due, before) << fps << " fps, frame " << frame << ": woke with nothing due";
        }
    }
}

TEST_F(EngineWaitTest, AskedTicksEndTheWaitButNoSoonerThanOneRefresh) {
    PlayerState.paused = true;
    // Asked for now: the refresh comes first.
    uint32_t start = TickCount;
    RequestRedraw();
    WaitForNextChange(start);
    EXPECT_TRUE(Reached(start + kRefreshTicks));
    // Asked for later than that: that tick; the earliest of several wins.
    start = TickCount;
    RequestWakeAt(start + 40);
    RequestWakeAt(start + 12);
    RequestWakeAt(start + 90);
    WaitForNextChange(start);
    EXPECT_TRUE(Reached(start + 12));
    EXPECT_FALSE(Reached(start + 90)) << "the earliest request should have ended the wait";
    // A blinking phase: woken when it flips.
    start = TickCount;
    RequestWakeAtPhaseFlip(30);
    const uint32_t phase = start / 30;
    WaitForNextChange(start);
    EXPECT_NE(static_cast<uint32_t>(TickCount) / 30, phase);
    // A repeat clock: woken when its next unit comes.
    FrameClock repeat;
    int32_t position = 0;
    StartFrameClock(&repeat, &position, 15.0f);
    start = TickCount;
    RequestWakeAtClockUnit(&repeat, 2);
    WaitForNextChange(start);
    AdvanceFrameClock(&repeat, &position);
    EXPECT_GE(position, 2);
}

// The script stands for the user: with nothing playing and nothing asked, only its next event
// can end the wait, and it does, ahead of a request far away.
TEST_F(EngineWaitTest, HostInputEndsTheWait) {
    PlayerState.paused = true;
    const uint32_t start = TickCount;
    SetHeadlessScript({ScriptEvent{start + 20, false, {0x1E, 0x9E}}});
    WaitForNextChange(start);
    EXPECT_TRUE(Reached(start + 20));
    EXPECT_EQ(HeadlessPendingEvents(), 1u) << "the wait takes nothing from the queue";

    const uint32_t again = TickCount;
    SetHeadlessScript({ScriptEvent{again + 10, false, {0x1E}}});
    RequestWakeAt(again + 3000);
    WaitForNextChange(again);
    EXPECT_TRUE(Reached(again + 10));
    EXPECT_FALSE(Reached(again + 3000));
}

// With the virtual clock (VORN_TICKS_PER_PRESENT) time moves only with presents: the wait
// returns at once whatever the state, else nothing playing would sleep for ever.
TEST_F(EngineWaitTest, VirtualClockNeverWaits) {
    StopTimer();
    SetTickSource(TickSourceKind::Virtual);
    ASSERT_NE(StartTimer(kRate), 0u);
    SetHeadlessTicksPerPresent(4);
    PlayerState.paused = true;
    WaitForNextChange(TickCount);
    Play(25.0f);
    RequestWakeAt(TickCount + 1000);
    WaitForNextChange(TickCount);
    EXPECT_EQ(static_cast<uint32_t>(TickCount), 0u);
    SetTickSource(TickSourceKind::Host);
}

}  // namespace
