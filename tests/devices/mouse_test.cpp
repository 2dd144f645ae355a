// Mouse handler logic: scaling with remainders, counter wrap, Y inversion, clamping, limits
// and origin, and the event queue; driven through the driver's call as the host would.
#include <gtest/gtest.h>

#include "devices/backend.h"
#include "devices/mouse.h"

namespace {

// Fake host backends let the mouse code start with or without a pointer, so no real device is
// needed. The fixture installs one, starts the mouse and fixes limits and position, because the
// pointer state is global and outlives each test. Motion then arrives either through MouseHandler
// with absolute 16-bit counters or through FeedMouseMotion with relative steps. Results are read
// back from the global position, button and wheel values and from the event queue, which fills
// only while queueing is on.
int init(std::string*) { return 1; }
int probe(std::vector<VideoModeInfo>*, uint32_t*, int*) { return 0; }
int open(int, int, int) { return 0; }
void present(const Surface*, int, const uint16_t*, int, int, int) {}
void nothing() {}
uint32_t locks() { return 0; }
// Filling in the wheel flag here is what makes MouseHasWheel report 1 in the ratio test.
int mouseWithWheel(int* wheel) {
    *wheel = 1;
    return 1;
}
int noMouse(int*) { return 0; }

// The entries are positional, and several neighbours share one signature, so a swapped pair would
// still compile.
const HostBackend kPointer = {"pointer", init, probe, open, present, nothing, nothing,
                              nothing, locks, mouseWithWheel, nothing};
const HostBackend kNoPointer = {"none", init, probe, open, present, nothing, nothing,
                                nothing, locks, noMouse, nothing};

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend must be in place before StartMouse, whose result depends on the backend's
        // pointer answer.
        UseHostBackend(&kPointer);
        ASSERT_NE(StartMouse(), 0);
        // The order is origin, maximum, minimum: x and y of each.
        const View screen{0, 0, 639, 479, 0, 0};
        SetMouseLimits(&screen);
        SetMousePosition(320, 240);
    }
    void TearDown() override {
        DisableMouseEvents();
        StopMouse();
        UseHostBackend(nullptr);
    }
    // The driver's counters, moved like a host driver would move them.
    uint16_t cx = 0, cy = 0;
    // The handler takes running totals, not steps, so the totals are kept here. They start at 0,
    // matching the baseline that StartMouse leaves. The cast keeps the low 16 bits, so a step of
    // -1 from 0 becomes FFFFh.
    void Move(int dx, int dy, uint8_t buttons = 0) {
        cx = static_cast<uint16_t>(cx + dx);
        cy = static_cast<uint16_t>(cy + dy);
        MouseHandler(MouseMoved, buttons, 0, cx, cy);
    }
};

TEST_F(MouseTest, NoPointerMeansNoMouse) {
    StopMouse();
    UseHostBackend(&kNoPointer);
    EXPECT_EQ(StartMouse(), 0);
}

TEST_F(MouseTest, RatioOneToOneAndYUpward) {
    EXPECT_EQ(MouseHasWheel(), 1);
    Move(5, 3);
    EXPECT_EQ(MouseX, 325);
    EXPECT_EQ(MouseY, 237);
}

TEST_F(MouseTest, RemaindersCarryFractions) {
    SetMouseSpeed(48, 48);
    // Pixels are counts * 32 / 48. One count leaves remainder 32; the next makes 64, giving 1
    // pixel and remainder 16; the third makes 48, giving 1 pixel and remainder 0.
    const int expected[] = {320, 321, 322};
    for (int step = 0; step < 3; ++step) {
        Move(1, 0);
        EXPECT_EQ(MouseX, expected[step]) << "after move " << step + 1;
    }
    // Negative motion truncates toward zero too: -1 * 32 / 48 is 0 with remainder -32.
    Move(-1, 0);
    EXPECT_EQ(MouseX, 322);
    Move(-1, 0);
    // The carried -32 plus another -32 is -64, which gives -1 pixel and leaves -16.
    EXPECT_EQ(MouseX, 321);
}

// Without the signed 16-bit difference, the first call would read as 65534 counts and pin X at the
// right limit.
TEST_F(MouseTest, CountersWrapAsSigned16Bit) {
    MouseHandler(MouseMoved, 0, 0, 0xFFFE, 0xFFFE);  // from the baseline 0: -2 counts
    EXPECT_EQ(MouseX, 318);
    EXPECT_EQ(MouseY, 242);
    MouseHandler(MouseMoved, 0, 0, 0x0001, 0x0001);  // FFFEh to 0001h: +3 counts
    EXPECT_EQ(MouseX, 321);
    EXPECT_EQ(MouseY, 239);
}

TEST_F(MouseTest, MotionWithoutTheMovedBitIsIgnored) {
    MouseHandler(0, 1, 0, 50, 50);
    EXPECT_EQ(MouseX, 320);
    EXPECT_EQ(MouseButtons, 1u);
    // The counters were not taken either: the next move is measured from the old baseline.
    MouseHandler(MouseMoved, 0, 0, 10, 0);
    // Ten counts from baseline 0 give 330; had the ignored call moved the baseline to 50, X would
    // be 280.
    EXPECT_EQ(MouseX, 330);
}

TEST_F(MouseTest, ClampsToTheViewMaxFirst) {
    Move(1000, -1000);
    EXPECT_EQ(MouseX, 639);
    EXPECT_EQ(MouseY, 479);
    Move(-2000, 2000);
    EXPECT_EQ(MouseX, 0);
    EXPECT_EQ(MouseY, 0);
    // An empty view (min above max) ends on min.
    const View inverted{0, 0, 10, 10, 20, 20};
    // New limits clamp at once, without a motion. X is 0 here: the maximum 10 leaves it, then the
    // minimum raises it to 20. The other order would end on 10.
    SetMouseLimits(&inverted);
    EXPECT_EQ(MouseX, 20);
    EXPECT_EQ(MouseY, 20);
}

TEST_F(MouseTest, SetMousePositionClamps) {
    SetMousePosition(700, -3);
    EXPECT_EQ(MouseX, 639);
    EXPECT_EQ(MouseY, 0);
}

TEST_F(MouseTest, SpeedBelow32IsRaised) {
    SetMouseSpeed(10, 100);
    Move(10, 0);
    EXPECT_EQ(MouseX, 330) << "ratio 10 was stored as 32";
    Move(0, -100);
    EXPECT_EQ(MouseY, 240 + 32) << "ratio 100: 100 counts give 32 pixels";
}

TEST_F(MouseTest, OriginMovesLimitsButNotThePosition) {
    SetMouseOrigin(100, 50);
    View v;
    GetMouseLimits(&v);
    EXPECT_EQ(v.orgX, 100);
    EXPECT_EQ(v.orgY, 50);
    // Limits become relative to the new origin: 639 - 100 = 539, and the minimum 0 - 100 = -100.
    EXPECT_EQ(v.maxX, 539);
    EXPECT_EQ(v.maxY, 429);
    EXPECT_EQ(v.minX, -100);
    EXPECT_EQ(v.minY, -50);
    EXPECT_EQ(MouseX, 320);
    EXPECT_EQ(MouseY, 240);
}

TEST_F(MouseTest, WheelAndButtons) {
    MouseHandler(MouseWheelMoved | MouseRightPressed, 2, -3, cx, cy);
    EXPECT_EQ(MouseWheel, -3);
    EXPECT_EQ(MouseButtons, 2u);
    MouseHandler(MouseWheelMoved, 0, 5, cx, cy);
    // The wheel value accumulates: -3 + 5 = 2.
    EXPECT_EQ(MouseWheel, 2);
    MouseHandler(0, 0, 9, cx, cy);
    EXPECT_EQ(MouseWheel, 2) << "steps without the wheel bit do not count";
}

TEST_F(MouseTest, QueueKeepsStateAndDropsWhenFull) {
    MouseEvent e{7, 7, 7, 7, 7};
    EXPECT_EQ(NextMouseEvent(&e), 0);
    EXPECT_EQ(e.x, 7) << "an empty queue leaves the event alone";

    Move(1, 0);  // not queued: queueing is off
    EnableMouseEvents();
    // The unqueued move left X at 321, so the queued events carry 322 to 577 and the last move
    // finds the queue full.
    for (int i = 0; i < 257; ++i) Move(1, 0, i == 0 ? 1 : 0);
    int n = 0;
    while (NextMouseEvent(&e)) {
        if (n == 0) {
            EXPECT_EQ(e.x, 322);
            EXPECT_EQ(e.y, 240);
            EXPECT_EQ(e.buttons, 1u);
            // The button changed too, but the event holds just the condition bits passed to the
            // handler.
            EXPECT_EQ(e.events, MouseMoved);
            EXPECT_EQ(e.wheel, 0);
        }
        ++n;
    }
    EXPECT_EQ(n, 256) << "the 257th event is dropped";
    // The final call that finds the queue empty leaves e untouched, so it still holds the last
    // event taken.
    EXPECT_EQ(e.x, 321 + 256);
    EXPECT_EQ(MouseX, 321 + 257) << "the globals still follow a full queue";

    Move(1, 0);
    ClearMouseEvents();
    EXPECT_EQ(NextMouseEvent(&e), 0);
    Move(1, 0);
    DisableMouseEvents();
    // An event queued before disabling is no longer handed out afterwards.
    EXPECT_EQ(NextMouseEvent(&e), 0);
    Move(1, 0);
    EXPECT_EQ(NextMouseEvent(&e), 0);
}

TEST_F(MouseTest, FirstDriverCallOnlySetsTheBaseline) {
    StopMouse();
    ASSERT_NE(StartMouse(), 0);
    SetMousePosition(320, 240);
    // StartMouse already made the baseline call, so the host's first motion moves the pointer.
    FeedMouseMotion(4, -2, 0, 0);
    EXPECT_EQ(MouseX, 324);
    EXPECT_EQ(MouseY, 242);
}

TEST_F(MouseTest, ReinstallingStartsWithQueueingOff) {
    EnableMouseEvents();
    FeedMouseMotion(1, 0, 0, 0);
    StopMouse();
    ASSERT_NE(StartMouse(), 0);
    MouseEvent e{};
    EXPECT_EQ(NextMouseEvent(&e), 0) << "neither the old event nor the baseline call is queued";
    FeedMouseMotion(1, 0, 1, 0);
    EXPECT_EQ(NextMouseEvent(&e), 0) << "queueing stays off until EnableMouseEvents";
    EnableMouseEvents();
    FeedMouseMotion(1, 0, 0, 0);
    ASSERT_NE(NextMouseEvent(&e), 0);
    // The press happened while queueing was off, yet its release is still reported, so button
    // state is followed regardless of the queue.
    EXPECT_EQ(e.events, uint32_t{MouseMoved | MouseLeftReleased});
}

TEST_F(MouseTest, DriverStandInReportsConditions) {
    EnableMouseEvents();
    FeedMouseMotion(3, 0, 1, 0);    // move and left press
    FeedMouseMotion(0, 0, 4, 0);    // left release, middle press
    FeedMouseMotion(0, 0, 6, 2);    // right press and the wheel
    // The 300 steps are split as 127 + 127 + 46, so the running total goes 2, 129, 256, 302. The
    // releases belong to the first of these calls alone.
    FeedMouseMotion(0, 0, 0, 300);  // releases; steps beyond a signed byte in several calls
    struct Expect {
        uint32_t events, buttons;
        int32_t wheel;
    };
    const Expect expected[] = {
        {MouseMoved | MouseLeftPressed, 1, 0},
        {MouseLeftReleased | MouseMiddlePressed, 4, 0},
        {MouseRightPressed | MouseWheelMoved, 6, 2},
        {MouseRightReleased | MouseMiddleReleased | MouseWheelMoved, 0, 129},
        {MouseWheelMoved, 0, 256},
        {MouseWheelMoved, 0, 302},
    };
    MouseEvent e;
    for (const Expect& x : expected) {
        ASSERT_NE(NextMouseEvent(&e), 0);
        EXPECT_EQ(e.events, x.events);
        EXPECT_EQ(e.buttons, x.buttons);
        EXPECT_EQ(e.wheel, x.wheel);
    }
    EXPECT_EQ(NextMouseEvent(&e), 0);
    EXPECT_EQ(MouseX, 323);

    StopMouse();
    FeedMouseMotion(10, 0, 0, 0);
    EXPECT_EQ(MouseX, 323) << "no driver calls once stopped";
}

}  // namespace
