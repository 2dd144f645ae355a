// SDL backend under SDL's dummy video driver: mode set and window size, a presented page read
// back from the window, host keys as set-1 bytes, host pointer as driver counts, window close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "devices/backend.h"
#include "devices/host.h"
#include "devices/mouse.h"
#include "devices/sdl/sdl_backend.h"
#include "devices/sdl/sdl_inject.h"
#include "devices/timer.h"
#include "devices/video_mode.h"

namespace {

// SDL scancodes are USB HID usage numbers.
enum Hid {
    kA = 4, kS = 22, kX = 27, k1 = 30, kReturn = 40, kEscape = 41, kF11 = 68, kF12 = 69,
    kPrintScreen = 70, kScrollLock = 71, kPause = 72, kInsert = 73, kHome = 74, kPageUp = 75,
    kDelete = 76, kEnd = 77, kPageDown = 78, kRight = 79, kLeft = 80, kDown = 81, kUp = 82,
    kKpDivide = 84, kKpEnter = 88, kKp0 = 98, kApplication = 101, kLCtrl = 224, kLShift = 225,
    kLAlt = 226, kLGui = 227, kRCtrl = 228, kRShift = 229, kRAlt = 230, kRGui = 231,
};

std::vector<uint8_t> gBytes;
void RecordByte(uint8_t b) { gBytes.push_back(b); }

std::vector<uint8_t> Set1(int scancode, int make) {
    uint8_t out[6];
    const int n = Set1FromSdlScancode(scancode, make, out);
    return std::vector<uint8_t>(out, out + n);
}

// The key code the keyboard logic forms from a make: 80h plus the byte after E0.
int KeyCode(const std::vector<uint8_t>& make) {
    if (make.size() == 2 && make[0] == 0xE0) return 0x80 | make[1];
    if (make.size() == 1) return make[0];
    return -1;
}

TEST(SdlKeys, ExtendedKeysGiveTheirKeyCodes) {
    const std::map<int, int> expected = {
        {kRCtrl, 0x9D}, {kRAlt, 0xB8},     {kUp, 0xC8},     {kDown, 0xD0},   {kRight, 0xCD},
        {kLeft, 0xCB},  {kInsert, 0xD2},   {kDelete, 0xD3}, {kHome, 0xC7},   {kEnd, 0xCF},
        {kPageUp, 0xC9}, {kPageDown, 0xD1}, {kLGui, 0xDB},   {kRGui, 0xDC},   {kApplication, 0xDD},
        {kKpDivide, 0xB5}, {kKpEnter, 0x9C}, {kA, 0x1E},     {kS, 0x1F},      {kX, 0x2D},
        {k1, 0x02},     {kEscape, 0x01},   {kReturn, 0x1C}, {kF11, 0x57},    {kF12, 0x58},
        {kScrollLock, 0x46}, {kKp0, 0x52}, {kLCtrl, 0x1D},  {kLShift, 0x2A}, {kLAlt, 0x38},
        {kRShift, 0x36},
    };
    for (const auto& [scancode, code] : expected) {
        EXPECT_EQ(KeyCode(Set1(scancode, 1)), code) << "scancode " << scancode;
    }
    EXPECT_EQ(Set1(kPrintScreen, 1), (std::vector<uint8_t>{0xE0, 0x2A, 0xE0, 0x37}));
    EXPECT_EQ(Set1(kPrintScreen, 0), (std::vector<uint8_t>{0xE0, 0xB7, 0xE0, 0xAA}));
    EXPECT_EQ(Set1(kPause, 1), (std::vector<uint8_t>{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
    EXPECT_TRUE(Set1(kPause, 0).empty());
}

// Every scancode SDL can report: a break is its make with bit 7 set, and two keys share a make
// only where the keyboard itself has one key for both.
TEST(SdlKeys, WholeTableIsConsistent) {
    std::map<std::vector<uint8_t>, int> seen;
    int mapped = 0;
    for (int sc = 0; sc < 512; ++sc) {
        if (sc == kPause || sc == kPrintScreen) continue;
        const std::vector<uint8_t> make = Set1(sc, 1), brk = Set1(sc, 0);
        ASSERT_EQ(make.size(), brk.size()) << sc;
        if (make.empty()) continue;
        ++mapped;
        ASSERT_LE(make.size(), 2u) << sc;
        EXPECT_LT(make.back(), 0x80) << sc;
        EXPECT_NE(make.back(), 0) << sc;
        EXPECT_EQ(brk.back(), make.back() | 0x80) << sc;
        if (make.size() == 2) {
            EXPECT_EQ(make[0], 0xE0) << sc;
            EXPECT_EQ(brk[0], 0xE0) << sc;
            // E0 2A and E0 AA are the fake shifts the keyboard logic ignores.
            EXPECT_NE(make[1], 0x2A) << sc;
        }
        auto [it, fresh] = seen.emplace(make, sc);
        if (!fresh) {
            // ISO '#' and '\' sit on one key; mute has two HID names, as has the web home key.
            const std::pair<int, int> pair{it->second, sc};
            const bool alias = pair == std::pair<int, int>{49, 50} ||
                               pair == std::pair<int, int>{127, 262} ||
                               pair == std::pair<int, int>{264, 269};
            EXPECT_TRUE(alias) << "scancodes " << it->second << " and " << sc << " share a make";
        }
    }
    EXPECT_GT(mapped, 120);
}

// The first window: a whole multiple where one fits the room the desktop leaves, else the
// largest size of the mode's aspect (the room's limiting side taken in full).
TEST(SdlWindowSize, WholeMultipleOrTheLargestAspectFit) {
    struct Case {
        int modeW, modeH, roomW, roomH, w, h;
    };
    const Case cases[] = {
        {640, 480, 2560, 1440 - 20, 1280, 960},  // a title bar takes the third multiple away
        {640, 480, 2560, 1440, 1920, 1440},
        {640, 480, 640, 480, 640, 480},
        {640, 480, 600, 400, 533, 400},          // height limits
        {640, 480, 500, 700, 500, 375},          // width limits
        {1280, 720, 1279, 720, 1279, 719},
        {320, 200, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        FitWindowSize(c.modeW, c.modeH, c.roomW, c.roomH, &w, &h);
        EXPECT_EQ(w, c.w) << c.modeW << "x" << c.modeH << " in " << c.roomW << "x" << c.roomH;
        EXPECT_EQ(h, c.h) << c.modeW << "x" << c.modeH << " in " << c.roomW << "x" << c.roomH;
    }
}

class SdlBackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 0); }
    void SetUp() override {
        gBytes.clear();
        UseHostBackend(&SdlBackend);
        ASSERT_EQ(ProbeVideoModes(), 1);
        SetScanByteSink(RecordByte);
    }
    void TearDown() override {
        SetScanByteSink(nullptr);
        StopMouse();
        CloseVideoLayer();
        RestoreTextMode();
        ClearHostQuit();
        UseHostBackend(nullptr);
    }
    std::vector<uint16_t> ReadWindow(int* w, int* h) {
        std::vector<uint16_t> pixels;
        if (!SdlWindowSize(w, h)) return pixels;
        pixels.resize(static_cast<size_t>(*w) * *h);
        if (!SdlReadWindowPixels(pixels.data(), *w, *h)) pixels.clear();
        return pixels;
    }
};

TEST_F(SdlBackendTest, ModeTableAndWindowAtAWholeMultiple) {
    EXPECT_GE(VideoModeCount, 10);
    EXPECT_EQ(SetVideoMode(1000, 700, 16, 1), 0);
    ASSERT_EQ(SetVideoMode(320, 200, 16, 1), 1);
    int w = 0, h = 0;
    ASSERT_EQ(SdlWindowSize(&w, &h), 1);
    // The dummy desktop is 1024 x 768: three times 320 x 200 fits, four times does not.
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 600);
    const SdlPictureRect r = SdlPicture();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.w, 960);
    EXPECT_EQ(r.h, 600);
}

TEST_F(SdlBackendTest, PresentedPageAppearsScaledNearestNeighbour) {
    ASSERT_EQ(SetVideoMode(320, 200, 16, 1), 1);
    // A pattern with every pixel different along a row and down the columns.
    const Surface& page = VideoPages[0];
    for (int y = 0; y < 200; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(page.buffer + y * page.bytesPerLine);
        for (int x = 0; x < 320; ++x) row[x] = static_cast<uint16_t>((x * 97 + y * 2053) ^ 0x5A5A);
    }
    ShowPage(0);
    int w = 0, h = 0;
    const std::vector<uint16_t> shown = ReadWindow(&w, &h);
    ASSERT_EQ(shown.size(), 960u * 600u);
    int wrong = 0;
    for (int y = 0; y < h && wrong < 5; ++y) {
        const auto* src = reinterpret_cast<const uint16_t*>(page.buffer + (y / 3) * page.bytesPerLine);
        for (int x = 0; x < w && wrong < 5; ++x) {
            if (shown[static_cast<size_t>(y) * w + x] != src[x / 3]) {
                ++wrong;
                ADD_FAILURE() << "window (" << x << ", " << y << "): expected " << src[x / 3] << " got "
                              << shown[static_cast<size_t>(y) * w + x];
            }
        }
    }
}

TEST_F(SdlBackendTest, EightBitPagesGoThroughThePalette) {
    ASSERT_EQ(SetVideoMode(640, 480, 8, 1), 1);
    const unsigned char entries[8] = {0xFF, 0x00, 0x00, 0, 0x00, 0xFF, 0x00, 0};  // blue, green
    SetPalette(1, 2, entries);
    std::fill(VideoPages[0].buffer, VideoPages[0].buffer + 640 * 240, 1);
    std::fill(VideoPages[0].buffer + 640 * 240, VideoPages[0].buffer + 640 * 480, 2);
    ShowPage(0);
    int w = 0, h = 0;
    const std::vector<uint16_t> shown = ReadWindow(&w, &h);
    ASSERT_EQ(static_cast<int>(shown.size()), w * h);
    ASSERT_EQ(w, 640);
    EXPECT_EQ(shown[0], 0x001F);
    EXPECT_EQ(shown[static_cast<size_t>(w) * h - 1], 0x07E0);
}

TEST_F(SdlBackendTest, FullScreenKeepsTheAspectWithBlackBars) {
    ASSERT_EQ(SetVideoMode(320, 200, 16, 1), 1);
    std::fill_n(reinterpret_cast<uint16_t*>(VideoPages[0].buffer), 320 * 200, uint16_t{0xFFFF});
    SdlInjectKey(kReturn, 1, 0, 1);
    SdlInjectKey(kReturn, 0, 0, 1);
    PumpHostEvents();
    ASSERT_EQ(SdlFullScreen(), 1);
    ShowPage(0);
    int w = 0, h = 0;
    const std::vector<uint16_t> shown = ReadWindow(&w, &h);
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
    ASSERT_EQ(shown.size(), 1024u * 768u);
    const SdlPictureRect r = SdlPicture();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 64);
    EXPECT_EQ(r.w, 1024);
    EXPECT_EQ(r.h, 640);
    EXPECT_EQ(shown[63 * 1024 + 500], 0) << "bar above";
    EXPECT_EQ(shown[64 * 1024 + 500], 0xFFFF);
    EXPECT_EQ(shown[703 * 1024 + 500], 0xFFFF);
    EXPECT_EQ(shown[704 * 1024 + 500], 0) << "bar below";
}

// Only the rows that changed reach the window, scaled at 3.2x with softened block edges; what
// the window then shows must be what a full redraw of the new image shows.
TEST_F(SdlBackendTest, ChangedRowsLeaveTheWindowAsAFullRedrawWould) {
    ASSERT_EQ(SetVideoMode(320, 200, 16, 1), 1);
    SdlInjectKey(kReturn, 1, 0, 1);
    SdlInjectKey(kReturn, 0, 0, 1);
    PumpHostEvents();
    ASSERT_EQ(SdlFullScreen(), 1);
    EXPECT_EQ(SdlUsesRenderer(), 0) << "no GPU under the dummy driver: the window surface";
    Surface image;
    ASSERT_EQ(NewSurface(&image, 320, 200, 16), 1);
    auto pixel = [&](int x, int y) -> uint16_t& {
        return reinterpret_cast<uint16_t*>(image.buffer + static_cast<ptrdiff_t>(y) * image.bytesPerLine)[x];
    };
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) pixel(x, y) = static_cast<uint16_t>((x * 97 + y * 2053) ^ 0x5A5A);
    }
    ASSERT_EQ(UpdatePage(0, &image), 1);
    ShowPage(0);
    int w = 0, h = 0;
    const std::vector<uint16_t> first = ReadWindow(&w, &h);
    ASSERT_EQ(first.size(), 1024u * 768u);
    for (int y = 90; y <= 93; ++y) {
        for (int x = 0; x < 320; ++x) pixel(x, y) = static_cast<uint16_t>(~pixel(x, y));
    }
    ASSERT_EQ(UpdatePage(0, &image), 1);
    ShowPage(0);
    const std::vector<uint16_t> partly = ReadWindow(&w, &h);
    EXPECT_NE(partly, first);
    // The same image again changes nothing; then the whole page, as if never shown.
    ASSERT_EQ(UpdatePage(0, &image), 1);
    ShowPage(0);
    EXPECT_EQ(ReadWindow(&w, &h), partly);
    CopySurfacePixels(&VideoPages[0], &image);
    ShowPage(0);
    const std::vector<uint16_t> full = ReadWindow(&w, &h);
    EXPECT_EQ(partly, full);
    // Rows far from the change kept what the first image put there.
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 64 * 1024 + 1024 * 200, full.begin()));
    FreeSurface(&image);
}

TEST_F(SdlBackendTest, KeysArriveAsSet1BytesInOrder) {
    ASSERT_EQ(SetVideoMode(640, 480, 16, 1), 1);
    SdlInjectKey(kA, 1, 0, 0);
    SdlInjectKey(kA, 1, 1, 0);  // a repeat is another make
    SdlInjectKey(kA, 0, 0, 0);
    SdlInjectKey(kUp, 1, 0, 0);
    SdlInjectKey(kUp, 0, 0, 0);
    SdlInjectKey(kPause, 1, 0, 0);
    SdlInjectKey(kPause, 1, 1, 0);
    SdlInjectKey(kPause, 0, 0, 0);
    PumpHostEvents();
    EXPECT_EQ(gBytes, (std::vector<uint8_t>{0x1E, 0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8, 0xE1, 0x1D, 0x45,
                                            0xE1, 0x9D, 0xC5}));
}

TEST_F(SdlBackendTest, AltEnterTogglesFullScreenAndStaysAwayFromTheKeyboard) {
    ASSERT_EQ(SetVideoMode(640, 480, 16, 1), 1);
    EXPECT_EQ(SdlFullScreen(), 0);
    SdlInjectKey(kLAlt, 1, 0, 1);
    SdlInjectKey(kReturn, 1, 0, 1);
    SdlInjectKey(kReturn, 1, 1, 1);
    SdlInjectKey(kReturn, 0, 0, 1);
    SdlInjectKey(kLAlt, 0, 0, 0);
    SdlInjectKey(kReturn, 1, 0, 0);
    SdlInjectKey(kReturn, 0, 0, 0);
    PumpHostEvents();
    EXPECT_EQ(gBytes, (std::vector<uint8_t>{0x38, 0xB8, 0x1C, 0x9C}));
    EXPECT_EQ(SdlFullScreen(), 1);
    SdlInjectKey(kReturn, 1, 0, 1);
    SdlInjectKey(kReturn, 0, 0, 0);  // Alt released first: the Enter break is still ours
    PumpHostEvents();
    EXPECT_EQ(SdlFullScreen(), 0);
    EXPECT_EQ(gBytes.size(), 4u);
}

TEST_F(SdlBackendTest, PointerMotionInModePixelsBecomesDriverCounts) {
    ASSERT_EQ(SetVideoMode(320, 200, 16, 1), 1);  // shown three times larger
    ASSERT_NE(StartMouse(), 0);
    const View screen{0, 0, 319, 199, 0, 0};
    SetMouseLimits(&screen);
    SetMousePosition(160, 100);
    EnableMouseEvents();

    SdlInjectPointer(300, 300);  // the pointer comes in: its position is the baseline
    SdlInjectPointer(330, 285);  // 10 mode pixels right, 5 up
    PumpHostEvents();
    EXPECT_EQ(MouseX, 170);
    EXPECT_EQ(MouseY, 105);
    SdlInjectPointer(331, 285);  // a third of a mode pixel: no count yet
    SdlInjectPointer(333, 285);
    PumpHostEvents();
    EXPECT_EQ(MouseX, 171);

    SdlInjectButton(1, 1, 333, 285);
    SdlInjectButton(3, 1, 333, 285);
    SdlInjectButton(1, 0, 333, 285);
    SdlInjectWheel(1);
    SdlInjectButton(3, 0, 333, 285);
    PumpHostEvents();
    EXPECT_EQ(MouseButtons, 0u);
    EXPECT_EQ(MouseWheel, -1) << "a step away from the user";

    std::vector<uint32_t> events;
    MouseEvent e;
    while (NextMouseEvent(&e)) events.push_back(e.events);
    EXPECT_EQ(events, (std::vector<uint32_t>{MouseMoved, MouseMoved, MouseLeftPressed, MouseRightPressed,
                                             MouseLeftReleased, MouseWheelMoved, MouseRightReleased}));
}

TEST_F(SdlBackendTest, ClosingTheWindowRequestsExit) {
    ASSERT_EQ(SetVideoMode(640, 480, 16, 1), 1);
    EXPECT_EQ(HostQuitRequested(), 0);
    SdlInjectClose();
    PumpHostEvents();
    EXPECT_EQ(HostQuitRequested(), 1);
}

TEST_F(SdlBackendTest, VerticalSyncOnlyWhenAskedFor) {
    ASSERT_EQ(SetVideoMode(640, 480, 16, 1), 1);
    ShowPage(0);
    EXPECT_EQ(SdlLastPresentSynced(), 0);
    WaitVerticalRetrace();
    ShowPage(0);
    EXPECT_EQ(SdlLastPresentSynced(), 1);
    ShowPage(0);
    EXPECT_EQ(SdlLastPresentSynced(), 0);
}

TEST_F(SdlBackendTest, LockFlagsUseOnlyTheLockBits) { EXPECT_EQ(HostLockFlags() & ~0x70u, 0u); }

}  // namespace

// Without a display SDL falls back to a driver that shows nothing; the backend says so instead
// of playing into an invisible window, unless the driver was asked for by name.
TEST(SdlBackendInit, RefusesAnInvisibleDriverNobodyAskedFor) {
    const char* names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    std::map<std::string, std::string> saved;
    for (const char* name : names) {
        if (const char* value = std::getenv(name)) saved[name] = value;
        unsetenv(name);
    }
    std::string error;
    const int unasked = SdlBackend.init(&error);
    RestoreTextMode();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string askedError;
    const int asked = SdlBackend.init(&askedError);
    for (const char* name : names) unsetenv(name);
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);

    EXPECT_EQ(asked, 1) << askedError;
    if (unasked == 1) GTEST_SKIP() << "this machine has a display device without DISPLAY";
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
}
