// Headless backend: the script parser, delivery of scripted input by tick, the virtual clock
// advancing at each present of page 0, the environment checks of its init, backend choice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "devices/backend.h"
#include "devices/headless/headless_backend.h"
#include "devices/headless/script.h"
#include "devices/host.h"
#include "devices/sdl/sdl_backend.h"
#include "devices/mouse.h"
#include "devices/timer.h"
#include "devices/video_mode.h"

namespace {

// Checks the headless backend from script text up to its effect on keyboard bytes, mouse state and
// clock. A script is parsed into events, handed to the backend, and delivered by PumpHostEvents
// once the virtual tick count reaches each event's tick. Scan bytes arrive through RecordByte in
// gBytes, which the fixture empties before each of its tests. Backend, tick source and environment
// variables are process-wide, so each test that changes them puts them back.
std::vector<uint8_t> gBytes;
void RecordByte(uint8_t b) { gBytes.push_back(b); }

// Seven lines give five events, as the comment line and the blank line yield none. The text also
// mixes in leading blanks, a tab, lower-case hex, a trailing comment, a carriage return and a last
// line without a line feed.
TEST(HeadlessScript, ParsesKeysMouseCommentsAndBlankLines) {
    const char* text =
        "# Alt+S, then a click\n"
        "\n"
        "300 38 1F 9F B8\n"
        "  310\te0 48 E0 c8   # up arrow\r\n"
        "320 mouse 5 -3 1\n"
        "330 mouse -1 +2 0x4 -7\n"
        "4294967295 E1 1D 45 E1 9D C5";
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_EQ(ParseHeadlessScript(text, "s.txt", &events, &error), 1) << error;
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].tick, 300u);
    EXPECT_FALSE(events[0].mouse);
    EXPECT_EQ(events[0].bytes, (std::vector<uint8_t>{0x38, 0x1F, 0x9F, 0xB8}));
    EXPECT_EQ(events[1].tick, 310u);
    EXPECT_EQ(events[1].bytes, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8}));
    EXPECT_TRUE(events[2].mouse);
    EXPECT_EQ(events[2].dx, 5);
    EXPECT_EQ(events[2].dy, -3);
    EXPECT_EQ(events[2].buttons, 1u);
    // The wheel field is optional and reads as 0 when left out.
    EXPECT_EQ(events[2].wheel, 0);
    EXPECT_EQ(events[3].dx, -1);
    EXPECT_EQ(events[3].dy, 2);
    // Buttons may be written in hex: 0x4 reads as 4.
    EXPECT_EQ(events[3].buttons, 4u);
    EXPECT_EQ(events[3].wheel, -7);
    // The largest 32-bit value is still a valid tick; the malformed cases below try the next one
    // up.
    EXPECT_EQ(events[4].tick, 4294967295u);
    EXPECT_EQ(events[4].bytes.size(), 6u);
}

TEST(HeadlessScript, MalformedLinesNameFileAndLine) {
    struct Case {
        const char* line;
        const char* error;
    };
    // The near misses mark the limits: 138 is too large for a byte, 0x is refused on scan codes
    // though buttons take it, and BUTTONS may not be negative though DX and DY may. A line
    // starting with mouse fails on its missing tick.
    const Case cases[] = {
        {"300", "expected hex scan code bytes"},
        {"300 # only a comment", "expected hex scan code bytes"},
        {"300 38 1G", "expected hex scan code bytes"},
        {"300 138", "expected hex scan code bytes"},
        {"300 0x38", "expected hex scan code bytes"},
        {"300 -1", "expected hex scan code bytes"},
        {"abc 38", "expected a tick count"},
        {"-5 38", "expected a tick count"},
        {"4294967296 38", "expected a tick count"},
        {"mouse 1 2 0", "expected a tick count"},
        {"300 mouse 1 2", "expected mouse DX DY BUTTONS [WHEEL]"},
        {"300 mouse 1 2 0 1 9", "expected mouse DX DY BUTTONS [WHEEL]"},
        {"300 mouse x 2 0", "expected mouse DX DY BUTTONS [WHEEL]"},
        {"300 mouse 1 2 -1", "expected mouse DX DY BUTTONS [WHEEL]"},
        {"300 mouse 1 2 0 up", "expected mouse DX DY BUTTONS [WHEEL]"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("# header\n100 1E 9E\n") + c.line + "\n200 2D AD\n";
        std::vector<ScriptEvent> events{ScriptEvent{}};
        std::string error;
        EXPECT_EQ(ParseHeadlessScript(text, "script.txt", &events, &error), 0) << c.line;
        EXPECT_EQ(error, std::string("script.txt:3: ") + c.error) << c.line;
        EXPECT_EQ(events.size(), 1u) << "a failed parse leaves the output alone";
    }
}

// A file that cannot be opened has no line to blame, so the message carries the path alone.
TEST(HeadlessScript, MissingFileIsAnError) {
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_EQ(LoadHeadlessScript("/nonexistent/vorn.txt", &events, &error), 0);
    EXPECT_EQ(error, "/nonexistent/vorn.txt: cannot open script");
}

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        gBytes.clear();
        UseHostBackend(&HeadlessBackend);
        SetScanByteSink(RecordByte);
        // With the virtual source, time moves only when a test advances it or a present does, so
        // the tick checks do not depend on the machine's speed.
        SetTickSource(TickSourceKind::Virtual);
        ASSERT_NE(StartTimer(300), 0u);
    }
    // Undoes everything SetUp and the test bodies installed, down to the backend choice, so that
    // the next test in the process starts afresh.
    void TearDown() override {
        SetHeadlessScript({});
        SetHeadlessTicksPerPresent(0);
        SetScanByteSink(nullptr);
        StopMouse();
        CloseVideoLayer();
        StopTimer();
        SetTickSource(TickSourceKind::Host);
        UseHostBackend(nullptr);
    }
};

// The two lines at tick 10 must arrive in one pump and in script order. The jump to tick 110
// passes 25 and still delivers that line: 1 + 4 + 2 = 7 bytes.
TEST_F(HeadlessTest, DeliversEachLineOnceItsTickIsReached) {
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_EQ(ParseHeadlessScript("0 01\n10 38 1F\n10 9F B8\n25 02 82\n", "t", &events, &error), 1);
    SetHeadlessScript(events);

    PumpHostEvents();
    EXPECT_EQ(gBytes, (std::vector<uint8_t>{0x01}));
    AdvanceVirtualTicks(9);
    PumpHostEvents();
    EXPECT_EQ(gBytes.size(), 1u) << "tick 9 is before 10";
    AdvanceVirtualTicks(1);
    PumpHostEvents();
    EXPECT_EQ(gBytes, (std::vector<uint8_t>{0x01, 0x38, 0x1F, 0x9F, 0xB8}));
    EXPECT_EQ(HeadlessPendingEvents(), 1u);
    AdvanceVirtualTicks(100);
    PumpHostEvents();
    PumpHostEvents();
    EXPECT_EQ(gBytes.size(), 7u) << "each line is delivered once";
    EXPECT_EQ(HeadlessPendingEvents(), 0u);
}

// Runs two scripted mouse lines through to both the current state and the event queue.
TEST_F(HeadlessTest, MouseLinesDriveTheMouse) {
    ASSERT_EQ(ProbeVideoModes(), 1);
    ASSERT_NE(StartMouse(), 0);
    EXPECT_EQ(MouseHasWheel(), 1);
    const View screen{0, 0, 639, 479, 0, 0};
    SetMouseLimits(&screen);
    SetMousePosition(100, 100);
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_EQ(ParseHeadlessScript("5 mouse 10 -4 1 2\n6 mouse 0 0 0\n", "t", &events, &error), 1);
    SetHeadlessScript(events);
    EnableMouseEvents();
    AdvanceVirtualTicks(5);
    PumpHostEvents();
    EXPECT_EQ(MouseX, 110);
    // Script DY counts upwards while screen y grows downwards: 100 - (-4) = 104.
    EXPECT_EQ(MouseY, 104);
    EXPECT_EQ(MouseButtons, 1u);
    EXPECT_EQ(MouseWheel, 2);
    AdvanceVirtualTicks(1);
    PumpHostEvents();
    MouseEvent e;
    ASSERT_NE(NextMouseEvent(&e), 0);
    // One script line makes one event, with movement, press and wheel combined. The second line
    // moves nothing and only drops the button, so its event is the release alone.
    EXPECT_EQ(e.events, MouseMoved | MouseLeftPressed | MouseWheelMoved);
    ASSERT_NE(NextMouseEvent(&e), 0);
    EXPECT_EQ(e.events, MouseLeftReleased);
    EXPECT_EQ(NextMouseEvent(&e), 0);
}

TEST_F(HeadlessTest, ModeTableAndPresentsOfPageZeroAdvanceTheClock) {
    ASSERT_EQ(ProbeVideoModes(), 1);
    ASSERT_EQ(VideoModeCount, 12);
    EXPECT_EQ(VideoModeList[10].width, 1280);
    EXPECT_EQ(VideoModeList[10].height, 720);
    EXPECT_EQ(VideoModeList[11].width, 1920);
    EXPECT_EQ(VideoModeList[11].height, 1080);
    // 1366 by 768 is not in the table, so setting it is refused.
    EXPECT_EQ(SetVideoMode(1366, 768, 16, 1), 0);
    // Two pages are requested because the test shows page 1 as well as page 0.
    ASSERT_EQ(SetVideoMode(1920, 1080, 16, 2), 1);

    SetHeadlessTicksPerPresent(12);
    // The counter is compared with its value here, so presents made earlier do not matter.
    const uint64_t presents = HeadlessPresentCount();
    ShowPage(0);
    ShowPage(0);
    // Two presents at 12 ticks each make 24.
    EXPECT_EQ(static_cast<uint32_t>(TickCount), 24u);
    ShowPage(1);
    EXPECT_EQ(static_cast<uint32_t>(TickCount), 24u) << "only page 0 is the screen";
    EXPECT_EQ(HeadlessPresentCount(), presents + 2);
}

// Runs the headless init with a given environment and restores it afterwards.
class HeadlessInitTest : public HeadlessTest {
protected:
    // The variables and the file go first, then the base class resets the devices. The file is
    // removed only if the test wrote one.
    void TearDown() override {
        unsetenv("VORN_SCRIPT");
        unsetenv("VORN_TICKS_PER_PRESENT");
        if (!scriptPath.empty()) std::remove(scriptPath.c_str());
        HeadlessTest::TearDown();
    }
    std::string scriptPath;
    std::string WriteScript(const char* text) {
        // One file per process and test: ctest runs the tests side by side, other checkouts too.
        const std::string path = ::testing::TempDir() + "vorn_headless_script_" + std::to_string(getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // init opens the path.
        std::ofstream(path) << text;
        scriptPath = path;
        return path;
    }
};

TEST_F(HeadlessInitTest, ReadsScriptAndTicksPerPresent) {
    const std::string path = WriteScript("0 38 2D AD B8\n");
    setenv("VORN_SCRIPT", path.c_str(), 1);
    setenv("VORN_TICKS_PER_PRESENT", "12", 1);
    // SetUp has already chosen the virtual source. Going back to the host one makes the check
    // below prove that init itself switches it.
    SetTickSource(TickSourceKind::Host);
    std::string error;
    ASSERT_EQ(HeadlessBackend.init(&error), 1) << error;
    EXPECT_EQ(GetTickSource(), TickSourceKind::Virtual);
    EXPECT_EQ(HeadlessPendingEvents(), 1u);
    // The script's line is due at tick 0, so it arrives without advancing the clock.
    PumpHostEvents();
    EXPECT_EQ(gBytes, (std::vector<uint8_t>{0x38, 0x2D, 0xAD, 0xB8}));
}

// Init must report a bad script with its path and line, and a bad tick count with the variable's
// name.
TEST_F(HeadlessInitTest, ReportsBadEnvironment) {
    const std::string path = WriteScript("0 38\n1 zz\n");
    setenv("VORN_SCRIPT", path.c_str(), 1);
    std::string error;
    EXPECT_EQ(HeadlessBackend.init(&error), 0);
    EXPECT_EQ(error, path + ":2: expected hex scan code bytes");

    // The bad script has to go, or its error could hide the one for the tick count.
    unsetenv("VORN_SCRIPT");
    for (const char* bad : {"0", "-3", "12x", "many"}) {
        setenv("VORN_TICKS_PER_PRESENT", bad, 1);
        error.clear();
        EXPECT_EQ(HeadlessBackend.init(&error), 0) << bad;
        // rfind from position 0 finds the text only at the very start, so this checks the prefix
        // and leaves the rest of the message open.
        EXPECT_EQ(error.rfind("VORN_TICKS_PER_PRESENT: ", 0), 0u) << error;
    }
}

TEST(HostBackendChoice, ByNameOnce) {
    EXPECT_EQ(FindHostBackend("sdl"), &SdlBackend);
    EXPECT_EQ(FindHostBackend("headless"), &HeadlessBackend);
    EXPECT_EQ(FindHostBackend("x11"), nullptr);

    const char* saved = std::getenv("VORN_BACKEND");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string keep = saved != nullptr ? saved : "";
    UseHostBackend(nullptr);
    setenv("VORN_BACKEND", "x11", 1);
    std::string error;
    EXPECT_EQ(InitHostBackend(&error), 0);
    EXPECT_EQ(error, "VORN_BACKEND: unknown backend \"x11\" (expected sdl or headless)");
    // A failed choice leaves no backend active.
    EXPECT_EQ(ActiveHostBackend(), nullptr);

    // Passing null forgets the choice, so the next init reads the variable again.
    UseHostBackend(nullptr);
    setenv("VORN_BACKEND", "headless", 1);
    EXPECT_EQ(InitHostBackend(&error), 1);
    EXPECT_EQ(ActiveHostBackend(), &HeadlessBackend);
    setenv("VORN_BACKEND", "sdl", 1);
    // Init succeeds here without following the changed variable, as a backend is already active.
    EXPECT_EQ(InitHostBackend(&error), 1);
    EXPECT_EQ(ActiveHostBackend(), &HeadlessBackend) << "the choice is made once";

    UseHostBackend(nullptr);
    // A variable that was unset is removed again rather than left as an empty string.
    if (saved != nullptr) {
        setenv("VORN_BACKEND", keep.c_str(), 1);
    } else {
        unsetenv("VORN_BACKEND");
    }
}

}  // namespace
