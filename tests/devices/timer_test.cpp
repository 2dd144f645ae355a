// Tick counter and frame clocks, driven by the virtual tick source (and the host clock where the
// point is the host clock itself).
#include "devices/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "devices/wake.h"

namespace {

// Every test starts with a virtual 300 Hz counter at 0 and leaves no source installed.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTickSource(TickSourceKind::Virtual);
        ASSERT_EQ(StartTimer(300), 0xFFFFFFFFu);
    }
    void TearDown() override {
        StopTimer();
        SetTickSource(TickSourceKind::Host);
        SetVerticalRetraceHook(nullptr);
    }

    // Moves the counter on and makes one call, which then always records a stamp.
    int32_t Step(FrameClock* clock, uint32_t ticks, int32_t* pos = nullptr) {
        AdvanceVirtualTicks(ticks);
        return AdvanceFrameClock(clock, pos);
    }

    static void ExpectNewestIsLastTick(const FrameClock& clock) {
        EXPECT_EQ(clock.stamps[(clock.first + clock.count - 1) % 32], clock.lastTick)
            << "first " << clock.first << " count " << clock.count;
    }
};

TEST_F(TimerTest, StartTimerRefusesRatesBelow19AndChangesNothing) {
    AdvanceVirtualTicks(40);
    for (uint32_t freq : {0u, 1u, 18u}) {
        EXPECT_EQ(StartTimer(freq), 0u) << "freq " << freq;
        EXPECT_EQ(TickRate, 300u) << "freq " << freq;
        EXPECT_EQ(static_cast<uint32_t>(TickCount), 40u) << "freq " << freq;
    }

    StopTimer();
    EXPECT_EQ(StartTimer(18), 0u);
    EXPECT_EQ(TickRate, 0u);

    EXPECT_EQ(StartTimer(19), 0xFFFFFFFFu);
    EXPECT_EQ(TickRate, 19u);
    EXPECT_EQ(static_cast<uint32_t>(TickCount), 0u);
}

TEST_F(TimerTest, StartResetsTheCountAndStopClearsBoth) {
    AdvanceVirtualTicks(1234);
    EXPECT_EQ(static_cast<uint32_t>(TickCount), 1234u);

    ASSERT_EQ(StartTimer(1000), 0xFFFFFFFFu);
    EXPECT_EQ(TickRate, 1000u);
    EXPECT_EQ(static_cast<uint32_t>(TickCount), 0u);

    AdvanceVirtualTicks(7);
    StopTimer();
    EXPECT_EQ(TickRate, 0u);
    EXPECT_EQ(static_cast<uint32_t>(TickCount), 0u);
    AdvanceVirtualTicks(5);
    EXPECT_EQ(static_cast<uint32_t>(TickCount), 0u) << "no source installed, nothing counts";
}

TEST_F(TimerTest, VirtualCounterWrapsModulo2To32) {
    SetVirtualTicks(0xFFFFFFFFull);
    EXPECT_EQ(static_cast<uint32_t>(TickCount), 0xFFFFFFFFu);
    AdvanceVirtualTicks(2);
    EXPECT_EQ(static_cast<uint32_t>(TickCount), 1u);
}

TEST_F(TimerTest, StartFrameClockSetsUpOneStamp) {
    AdvanceVirtualTicks(50);
    FrameClock clock;
    std::memset(&clock, 0xA5, sizeof clock);
    int32_t pos = 99;
    ASSERT_EQ(StartFrameClock(&clock, &pos, 25.0f), 1);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(clock.rate, 25.0f);
    EXPECT_EQ(clock.position, 0.0f);
    EXPECT_EQ(clock.stamps[0], 50u);
    for (int i = 1; i < 32; ++i) EXPECT_EQ(clock.stamps[i], 0u) << "slot " << i;
    EXPECT_EQ(clock.count, 1u);
    EXPECT_EQ(clock.first, 0u);
    EXPECT_EQ(clock.startTick, 50u);
    EXPECT_EQ(clock.lastTick, 50u);
    EXPECT_EQ(clock.idleCalls, 0u);
    EXPECT_EQ(clock.lastIdle, 0u);
    EXPECT_EQ(clock.idleSnapshot, 0u);
    EXPECT_EQ(StartFrameClock(nullptr, &pos, 25.0f), 0);
}

TEST_F(TimerTest, MovingCallThenIdleCallInTheSameTick) {
    FrameClock clock;
    int32_t pos = -1;
    ASSERT_EQ(StartFrameClock(&clock, &pos, 25.0f), 1);

    // 13 / 300 * 25 = 1.083: one whole unit.
    EXPECT_EQ(Step(&clock, 13, &pos), 1);
    EXPECT_EQ(pos, 1);
    EXPECT_FLOAT_EQ(clock.position, 13.0f / 12.0f);
    EXPECT_DOUBLE_EQ(static_cast<double>(FrameClockLast(&clock)), 13.0 / 300.0);

    const float position = clock.position;
    pos = -1;
    EXPECT_EQ(AdvanceFrameClock(&clock, &pos), 0);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(clock.position, position);
    EXPECT_EQ(clock.count, 2u);
    EXPECT_EQ(clock.idleCalls, 1u);
    EXPECT_EQ(clock.lastIdle, 1u);
    EXPECT_EQ(FrameClockLast(&clock), 0.0L);

    // The next moving call measures from the last recorded stamp, not from the idle call.
    EXPECT_EQ(Step(&clock, 11, &pos), 1);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(clock.lastIdle, 0u);
    EXPECT_DOUBLE_EQ(static_cast<double>(FrameClockLast(&clock)), 11.0 / 300.0);
}

TEST_F(TimerTest, UnitsDueFollowTheRatio) {
    struct Case {
        uint32_t tickRate;
        float rate;
        uint32_t ticks;
        int32_t expected;
    };
    const Case cases[] = {
        {300, 300.0f, 25, 25},   // animations: one tick is one unit
        {300, 25.0f, 12, 1},     // exactly one frame period
        {300, 25.0f, 11, 0},     // just short of it
        {300, 25.0f, 120, 10},   // overdue frames all reported at once
        {300, 29.97f, 300, 29},  // fractional rates truncate
        {19, 19.0f, 1, 1},       // the lowest counter rate
        {1000, 0.5f, 1999, 0},
        {1000, 0.5f, 2000, 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(StartTimer(c.tickRate), 0xFFFFFFFFu);
        FrameClock clock;
        int32_t pos = -1;
        ASSERT_EQ(StartFrameClock(&clock, &pos, c.rate), 1);
        EXPECT_EQ(Step(&clock, c.ticks, &pos), c.expected)
            << "tick rate " << c.tickRate << " rate " << c.rate << " ticks " << c.ticks;
        EXPECT_EQ(pos, c.expected) << "tick rate " << c.tickRate << " rate " << c.rate;
    }
}

TEST_F(TimerTest, ResultCountsUnitsCrossedNotTheDelta) {
    // At 25 units per second each tick is 1/12 unit: one call a tick must report every unit once,
    // on the call that crosses it, and the total must match the ticks elapsed.
    FrameClock clock;
    int32_t pos = 0;
    ASSERT_EQ(StartFrameClock(&clock, &pos, 25.0f), 1);
    int32_t total = 0;
    for (int tick = 1; tick <= 120; ++tick) {
        int32_t got = Step(&clock, 1, &pos);
        ASSERT_GE(got, 0) << "tick " << tick;
        ASSERT_LE(got, 1) << "tick " << tick;
        total += got;
        ASSERT_EQ(pos, total) << "tick " << tick;
        ExpectNewestIsLastTick(clock);
    }
    EXPECT_EQ(total, 10);
}

TEST_F(TimerTest, PositionDoesNotDriftOverHoursOfPlayback) {
    // The player's loop makes one moving call per tick; three hours of a 25 fps video must end
    // on exactly the frame the elapsed ticks name, every unit reported once on the way.
    FrameClock clock;
    int32_t pos = 0;
    ASSERT_EQ(StartFrameClock(&clock, &pos, 25.0f), 1);
    int64_t total = 0;
    const int64_t ticks = 3LL * 3600 * 300;
    for (int64_t tick = 1; tick <= ticks; ++tick) {
        total += Step(&clock, 1, &pos);
        if (tick % 30000 == 0) {
            ASSERT_EQ(pos, tick * 25 / 300) << "tick " << tick;
        }
    }
    EXPECT_EQ(total, ticks * 25 / 300);
    EXPECT_EQ(pos, 270000);

    // NTSC rate: after an hour the count is floor(ticks * rate / 300).
    const float ntsc = 30000.0f / 1001.0f;
    ASSERT_EQ(StartFrameClock(&clock, &pos, ntsc), 1);
    for (int i = 0; i < 3600 * 300; ++i) Step(&clock, 1, &pos);
    EXPECT_EQ(pos, static_cast<int32_t>(static_cast<long double>(3600 * 300) * ntsc / 300));
}

TEST_F(TimerTest, CounterRunningBackwardsRestartsTheClock) {
    SetVirtualTicks(100);
    FrameClock clock;
    int32_t pos = 0;
    ASSERT_EQ(StartFrameClock(&clock, &pos, 300.0f), 1);
    EXPECT_EQ(Step(&clock, 5, &pos), 5);
    EXPECT_EQ(Step(&clock, 5, &pos), 5);
    AdvanceFrameClock(&clock, &pos);  // an idle call, to see the idle count cleared

    SetVirtualTicks(50);
    pos = -1;
    EXPECT_EQ(AdvanceFrameClock(&clock, &pos), 0);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(clock.position, 0.0f);
    EXPECT_EQ(clock.count, 2u);
    EXPECT_EQ(clock.first, 0u);
    EXPECT_EQ(clock.stamps[0], 50u);
    EXPECT_EQ(clock.stamps[1], 50u);
    EXPECT_EQ(clock.startTick, 50u);
    EXPECT_EQ(clock.lastTick, 50u);
    EXPECT_EQ(clock.idleCalls, 0u);
    EXPECT_EQ(clock.rate, 300.0f) << "a restart keeps the rate";

    EXPECT_EQ(Step(&clock, 3, &pos), 3);
    EXPECT_EQ(pos, 3);
}

TEST_F(TimerTest, ReinstallingTheSourceRestartsRunningClocks) {
    AdvanceVirtualTicks(500);
    FrameClock clock;
    ASSERT_EQ(StartFrameClock(&clock, nullptr, 300.0f), 1);
    EXPECT_EQ(Step(&clock, 20), 20);

    ASSERT_EQ(StartTimer(300), 0xFFFFFFFFu);
    int32_t pos = -1;
    EXPECT_EQ(AdvanceFrameClock(&clock, &pos), 0);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(clock.startTick, 0u);
    EXPECT_EQ(clock.count, 2u);
}

TEST_F(TimerTest, CounterWrapPast2To32) {
    SetVirtualTicks(0xFFFFFFF0ull);
    FrameClock clock;
    int32_t pos = 0;
    ASSERT_EQ(StartFrameClock(&clock, &pos, 300.0f), 1);
    EXPECT_EQ(Step(&clock, 8, &pos), 8);

    // The elapsed time reads straight through the wrap.
    AdvanceVirtualTicks(0x20 - 8);
    EXPECT_EQ(static_cast<uint32_t>(TickCount), 0x10u);
    EXPECT_DOUBLE_EQ(static_cast<double>(FrameClockElapsed(&clock)), 32.0 / 300.0);

    // A stamp below the last one looks like a reinstalled source: the clock begins again there
    // and counts normally after it.
    EXPECT_EQ(AdvanceFrameClock(&clock, &pos), 0);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(clock.startTick, 0x10u);
    EXPECT_EQ(Step(&clock, 4, &pos), 4);
    EXPECT_EQ(pos, 4);
}

TEST_F(TimerTest, LastPeriodIsASignedDifferenceButThePositionFollowsTheTicks) {
    // A forward jump of more than 2^31 ticks reads as a negative last period; the position is
    // worked out from the ticks since the start, so it still moves forward.
    FrameClock clock;
    int32_t pos = 0;
    ASSERT_EQ(StartFrameClock(&clock, &pos, 3.0f), 1);
    EXPECT_EQ(Step(&clock, 100, &pos), 1);
    SetVirtualTicks(100ull + 0x80000000ull + 2);  // t - lastTick = 0x80000002, i.e. -(2^31 - 2)
    int32_t got = AdvanceFrameClock(&clock, &pos);
    EXPECT_EQ(pos, static_cast<int32_t>((100.0 + 2147483650.0) / 100.0));
    EXPECT_EQ(got, pos - 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(FrameClockLast(&clock)), -2147483646.0 / 300.0);
}

TEST_F(TimerTest, RingSlidesAndAverageCountsIdleCallsOfTheLastTurn) {
    FrameClock clock;
    ASSERT_EQ(StartFrameClock(&clock, nullptr, 25.0f), 1);
    EXPECT_EQ(FrameClockAverage(&clock), 0.0L) << "one stamp has no interval";

    // 31 moving calls 2 ticks apart, each followed by 3 idle calls: the ring fills up.
    for (int call = 1; call <= 31; ++call) {
        Step(&clock, 2);
        for (int idle = 0; idle < 3; ++idle) AdvanceFrameClock(&clock, nullptr);
        ExpectNewestIsLastTick(clock);
    }
    EXPECT_EQ(clock.count, 32u);
    EXPECT_EQ(clock.first, 0u);
    EXPECT_EQ(clock.idleCalls, 93u);
    EXPECT_EQ(clock.idleSnapshot, 0u);
    // Before the first snapshot, idle calls do not count yet.
    EXPECT_DOUBLE_EQ(static_cast<double>(FrameClockAverage(&clock)), 62.0 / (300.0 * 31));

    // The 32nd moving call overwrites slot 0, the oldest stamp, and takes the snapshot.
    Step(&clock, 2);
    EXPECT_EQ(clock.count, 32u);
    EXPECT_EQ(clock.first, 1u);
    EXPECT_EQ(clock.stamps[0], 64u);
    EXPECT_EQ(clock.stamps[1], 2u) << "the oldest stamp now";
    EXPECT_EQ(clock.idleSnapshot, 93u);
    EXPECT_EQ(clock.idleCalls, 0u);
    ExpectNewestIsLastTick(clock);
    EXPECT_DOUBLE_EQ(static_cast<double>(FrameClockAverage(&clock)), 62.0 / (300.0 * (31 + 93)));

    // A full turn more, with one idle call each: `first` wraps to 0, then slot 0 is written again.
    for (int call = 1; call <= 32; ++call) {
        AdvanceFrameClock(&clock, nullptr);
        Step(&clock, 1);
        ExpectNewestIsLastTick(clock);
        if (call < 32) {
            EXPECT_EQ(clock.idleSnapshot, 93u) << "call " << call;
        }
    }
    EXPECT_EQ(clock.first, 1u);
    EXPECT_EQ(clock.idleSnapshot, 32u);
    EXPECT_EQ(clock.idleCalls, 0u);
    EXPECT_DOUBLE_EQ(static_cast<double>(FrameClockAverage(&clock)), 31.0 / (300.0 * (31 + 32)));
}

TEST_F(TimerTest, AverageDivisorIsFormedIn32Bits) {
    // 2^31 ticks per second times two intervals is 0 in 32 bits: no average, not a division by 0.
    ASSERT_EQ(StartTimer(0x80000000u), 0xFFFFFFFFu);
    FrameClock clock;
    ASSERT_EQ(StartFrameClock(&clock, nullptr, 1.0f), 1);
    Step(&clock, 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(FrameClockAverage(&clock)), 1.0 / 2147483648.0);
    Step(&clock, 1);
    EXPECT_EQ(FrameClockAverage(&clock), 0.0L);

    // 300 * (1 + 14316557) wraps to 104 in 32 bits.
    ASSERT_EQ(StartTimer(300), 0xFFFFFFFFu);
    ASSERT_EQ(StartFrameClock(&clock, nullptr, 1.0f), 1);
    Step(&clock, 6);
    clock.idleSnapshot = 14316557;
    EXPECT_DOUBLE_EQ(static_cast<double>(FrameClockAverage(&clock)), 6.0 / 104.0);
}

TEST_F(TimerTest, ElapsedAndRestart) {
    AdvanceVirtualTicks(77);
    FrameClock clock;
    int32_t pos = 0;
    ASSERT_EQ(StartFrameClock(&clock, &pos, 25.0f), 1);
    AdvanceVirtualTicks(450);
    EXPECT_DOUBLE_EQ(static_cast<double>(FrameClockElapsed(&clock)), 1.5);
    EXPECT_EQ(AdvanceFrameClock(&clock, &pos), 37);

    RestartFrameClock(&clock, &pos);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(clock.position, 0.0f);
    EXPECT_EQ(clock.startTick, 527u);
    EXPECT_EQ(clock.count, 1u);
    EXPECT_EQ(clock.rate, 25.0f);
    EXPECT_EQ(FrameClockElapsed(&clock), 0.0L);
    EXPECT_EQ(FrameClockLast(&clock), 0.0L);
    EXPECT_EQ(Step(&clock, 12, &pos), 1);
}

TEST_F(TimerTest, WithoutATimeBaseEveryOperationReturns0AndTouchesNothing) {
    FrameClock clock;
    ASSERT_EQ(StartFrameClock(&clock, nullptr, 25.0f), 1);
    for (int call = 0; call < 40; ++call) {
        Step(&clock, 7);
        AdvanceFrameClock(&clock, nullptr);
    }
    StopTimer();

    FrameClock before;
    std::memcpy(&before, &clock, sizeof clock);
    int32_t pos = 12345;
    EXPECT_EQ(StartFrameClock(&clock, &pos, 60.0f), 0);
    EXPECT_EQ(AdvanceFrameClock(&clock, &pos), 0);
    RestartFrameClock(&clock, &pos);
    EXPECT_EQ(WaitFrameClock(&clock, &pos), 0);
    EXPECT_EQ(FrameClockElapsed(&clock), 0.0L);
    EXPECT_EQ(FrameClockAverage(&clock), 0.0L);
    EXPECT_EQ(FrameClockLast(&clock), 0.0L);
    EXPECT_EQ(std::memcmp(&before, &clock, sizeof clock), 0) << "the object changed";
    EXPECT_EQ(pos, 12345);

    // A null object is refused the same way while the counter runs.
    ASSERT_EQ(StartTimer(300), 0xFFFFFFFFu);
    EXPECT_EQ(AdvanceFrameClock(nullptr, &pos), 0);
    RestartFrameClock(nullptr, &pos);
    EXPECT_EQ(WaitFrameClock(nullptr, &pos), 0);
    EXPECT_EQ(FrameClockElapsed(nullptr), 0.0L);
    EXPECT_EQ(FrameClockAverage(nullptr), 0.0L);
    EXPECT_EQ(FrameClockLast(nullptr), 0.0L);
    EXPECT_EQ(pos, 12345);
}

TEST_F(TimerTest, PositionsOutsideTheInt32RangeSaturate) {
    FrameClock clock;
    int32_t pos = 0;
    ASSERT_EQ(StartFrameClock(&clock, &pos, 1e12f), 1);
    EXPECT_EQ(Step(&clock, 300, &pos), INT32_MAX);
    EXPECT_EQ(pos, INT32_MAX);
    ASSERT_EQ(StartFrameClock(&clock, &pos, -1e12f), 1);
    EXPECT_EQ(Step(&clock, 300, &pos), INT32_MIN);
    EXPECT_EQ(pos, INT32_MIN);
}

int retraceCalls = 0;
void CountRetrace() { ++retraceCalls; }

TEST_F(TimerTest, WaitVerticalRetraceCallsTheBackendHook) {
    WaitVerticalRetrace();  // returns at once with no hook
    retraceCalls = 0;
    SetVerticalRetraceHook(CountRetrace);
    WaitVerticalRetrace();
    WaitVerticalRetrace();
    EXPECT_EQ(retraceCalls, 2);
    SetVerticalRetraceHook(nullptr);
    WaitVerticalRetrace();
    EXPECT_EQ(retraceCalls, 2);
}

TEST(HostTickSource, TickFormulaIsExactAtLargeElapsedTimes) {
    constexpr uint64_t kSecond = 1000000000ull;
    constexpr uint64_t kHundredHours = 100ull * 3600 * kSecond;
    for (uint32_t rate : {19u, 25u, 300u, 1000u, 1193180u, 0xFFFFFFFFu}) {
        EXPECT_EQ(TicksFromNanoseconds(kHundredHours, rate), 100ull * 3600 * rate) << "rate " << rate;
        if (rate <= 1000000000u) {
            EXPECT_EQ(TicksFromNanoseconds(kHundredHours - 1, rate), 100ull * 3600 * rate - 1)
                << "rate " << rate << ": one nanosecond short of the whole second";
        }
        // 500 years: the count is still exactly rate per second.
        constexpr uint64_t kYears = 500ull * 365 * 86400;
        EXPECT_EQ(TicksFromNanoseconds(kYears * kSecond, rate), kYears * rate) << "rate " << rate;
    }
    // Period boundaries at 300 Hz: tick k begins at ceil(k * 1e9 / 300) ns.
    EXPECT_EQ(TicksFromNanoseconds(0, 300), 0u);
    EXPECT_EQ(TicksFromNanoseconds(3333333, 300), 0u);
    EXPECT_EQ(TicksFromNanoseconds(3333334, 300), 1u);
    EXPECT_EQ(TicksFromNanoseconds(6666666, 300), 1u);
    EXPECT_EQ(TicksFromNanoseconds(6666667, 300), 2u);
    EXPECT_EQ(TicksFromNanoseconds(10000000, 300), 3u);
}

TEST(HostTickSource, FollowsTheMonotonicClock) {
    using Clock = std::chrono::steady_clock;
    SetTickSource(TickSourceKind::Host);
    const uint32_t rate = 10000;
    Clock::time_point beforeStart = Clock::now();
    ASSERT_EQ(StartTimer(rate), 0xFFFFFFFFu);
    Clock::time_point afterStart = Clock::now();
    EXPECT_EQ(GetTickSource(), TickSourceKind::Host);

    // The install instant and each reading lie between two clock readings, so each count is
    // bracketed by the formula at the shortest and the longest possible elapsed time.
    auto ticksAt = [&](Clock::duration elapsed) -> int64_t {
        int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
        return ns < 0 ? 0 : static_cast<int64_t>(TicksFromNanoseconds(static_cast<uint64_t>(ns), rate));
    };
    uint32_t previous = 0;
    Clock::time_point end = afterStart + std::chrono::milliseconds(20);
    for (;;) {
        Clock::time_point before = Clock::now();
        uint32_t now = TickCount;
        Clock::time_point after = Clock::now();
        ASSERT_GE(now, previous);
        ASSERT_GE(static_cast<int64_t>(now), ticksAt(before - afterStart));
        ASSERT_LE(static_cast<int64_t>(now), ticksAt(after - beforeStart));
        previous = now;
        // Decided on the reading's own lower bound: a pause between the reading and `after`
        // must not end the loop on a reading taken before the 20 ms were up.
        if (before > end) break;
    }
    EXPECT_GE(previous, 200u);

    // With a moving counter, waiting returns once the next unit has come.
    FrameClock clock;
    int32_t pos = -1;
    ASSERT_EQ(StartFrameClock(&clock, &pos, 1000.0f), 1);
    EXPECT_EQ(WaitFrameClock(&clock, &pos), 1);
    EXPECT_GE(pos, 1);
    EXPECT_GE(static_cast<int32_t>(clock.position), 1);
    StopTimer();
}

// The loop sleeps until FrameClockDueTick's answer: one tick early and it wakes to find nothing
// due (and spins), one late and every frame comes a tick late. So at that tick, and not one
// before, the clock must report the unit due, at common and awkward rates.
TEST_F(TimerTest, DueTickIsTheFirstTickAtWhichTheUnitIsDue) {
    for (float rate : {25.0f, 30.0f, 50.0f, 60.0f, 23.976f, 29.97f, 59.94f, 24.0f, 1.0f, 0.5f, 7.0f, 299.9f,
                       300.0f, 1000.0f}) {
        SetVirtualTicks(12345);
        FrameClock clock;
        int32_t pos = 0;
        ASSERT_EQ(StartFrameClock(&clock, &pos, rate), 1);
        for (int32_t unit = 0; unit <= 400; ++unit) {
            uint32_t tick = 0;
            ASSERT_EQ(FrameClockDueTick(&clock, unit, &tick), 1) << "rate " << rate << " unit " << unit;
            // A fresh copy for each reading: a counter that goes back restarts a clock.
            if (tick != clock.startTick) {
                FrameClock early = clock;
                SetVirtualTicks(tick - 1);
                AdvanceFrameClock(&early, &pos);
                ASSERT_LT(pos, unit) << "rate " << rate << " unit " << unit << ": due a tick early";
            }
            FrameClock onTime = clock;
            SetVirtualTicks(tick);
            AdvanceFrameClock(&onTime, &pos);
            ASSERT_GE(pos, unit) << "rate " << rate << " unit " << unit << ": not due at its tick";
        }
    }
}

TEST_F(TimerTest, DueTickNeedsATimeBaseAndAForwardRate) {
    FrameClock clock;
    int32_t pos = 0;
    uint32_t tick = 7;
    ASSERT_EQ(StartFrameClock(&clock, &pos, 0.0f), 1);
    EXPECT_EQ(FrameClockDueTick(&clock, 1, &tick), 0);
    EXPECT_EQ(tick, 0u);
    clock.rate = -25.0f;
    EXPECT_EQ(FrameClockDueTick(&clock, 1, &tick), 0);
    // More than 2^31 ticks away cannot be told from a tick that has passed.
    clock.rate = 0.001f;
    EXPECT_EQ(FrameClockDueTick(&clock, 10000, &tick), 0);
    EXPECT_EQ(FrameClockDueTick(nullptr, 1, &tick), 0);
    clock.rate = 25.0f;
    StopTimer();
    EXPECT_EQ(FrameClockDueTick(&clock, 1, &tick), 0);
}

// With the virtual source nothing moves the counter while the loop sleeps, so no sleep may
// happen; with the host source a sleep ends at the tick asked for, never before it.
TEST_F(TimerTest, WaitsForATickOnlyOnTheHostClock) {
    AdvanceVirtualTicks(10);
    EXPECT_EQ(HostTicksInstalled(), 0);
    EXPECT_EQ(NanosecondsUntilTick(TickCount + 300), 0);
    EXPECT_EQ(NanosecondsSinceTick(TickCount - 300), 0);
    StopTimer();

    SetTickSource(TickSourceKind::Host);
    for (uint32_t rate : {300u, 1000u, 977u}) {
        ASSERT_EQ(StartTimer(rate), 0xFFFFFFFFu);
        EXPECT_EQ(HostTicksInstalled(), 1);
        for (uint32_t ahead : {1u, 2u, 3u}) {
            const uint32_t target = TickCount + ahead;
            EXPECT_LE(NanosecondsUntilTick(target), int64_t{ahead} * 1000000000 / rate + 1);
            SleepUntilTick(target);
            EXPECT_GE(static_cast<int32_t>(TickCount - target), 0) << "rate " << rate << ": woke before the tick";
            EXPECT_GE(NanosecondsSinceTick(target), 0);
            EXPECT_EQ(NanosecondsUntilTick(target), 0);
            // A tick far behind (up to 2^31) counts as passed.
            EXPECT_EQ(NanosecondsUntilTick(target - 0x40000000u), 0);
        }
        StopTimer();
    }
}

} // namespace
