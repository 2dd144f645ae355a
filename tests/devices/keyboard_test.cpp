// The keyboard handler fed byte by byte: prefixes, the Pause sequence, the flag tables, press
// stamps against the virtual tick counter, and the limits of the queues.
#include "devices/keyboard.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "devices/backend.h"
#include "devices/host.h"
#include "devices/timer.h"

namespace {

void Feed(std::initializer_list<int> bytes) {
    for (int b : bytes) KeyboardHandlerByte(static_cast<uint8_t>(b));
}

std::vector<unsigned char> DrainPresses() {
    std::vector<unsigned char> codes;
    unsigned char code;
    unsigned flags;
    while (NextKeyPress(&code, &flags) != 0) codes.push_back(code);
    return codes;
}

// A host backend whose only parts that matter are the lock states and an event pump that hands
// queued bytes to the keyboard one at a time, as a host delivering keys late would.
uint32_t gHostLocks = 0;
std::vector<uint8_t> gPendingBytes;
int gPumps = 0;

int init(std::string*) { return 1; }
int probe(std::vector<VideoModeInfo>*, uint32_t*, int*) { return 0; }
int open(int, int, int) { return 0; }
void present(const Surface*, int, const uint16_t*, int, int, int) {}
void nothing() {}
uint32_t locks() { return gHostLocks; }
int noMouse(int*) { return 0; }
void pump() {
    ++gPumps;
    if (gPumps % 3 != 0 || gPendingBytes.empty()) return;
    const uint8_t b = gPendingBytes.front();
    gPendingBytes.erase(gPendingBytes.begin());
    DeliverScanByte(b);
}
const HostBackend kTestHost = {"keys", init, probe, open, present, nothing, nothing,
                               pump, locks, noMouse, nothing};

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        gHostLocks = 0;
        gPendingBytes.clear();
        gPumps = 0;
        UseHostBackend(&kTestHost);
        SetTickSource(TickSourceKind::Virtual);
        ASSERT_NE(StartTimer(300), 0u);
        AdvanceVirtualTicks(1000);
        ASSERT_EQ(StartKeyboard(), -1);
    }
    void TearDown() override {
        StopKeyboard();
        StopTimer();
        SetTickSource(TickSourceKind::Host);
        UseHostBackend(nullptr);
    }
};

TEST_F(KeyboardTest, StateWordStartsFromTheHostLocks) {
    StopKeyboard();
    gHostLocks = KeyFlagNumLock | KeyFlagCapsLock;
    ASSERT_EQ(StartKeyboard(), -1);
    EXPECT_EQ(KeyFlags, KeyFlagNumLock | KeyFlagCapsLock);
    EXPECT_EQ(KeyboardLampState(), 6);
}

TEST_F(KeyboardTest, StartKeyboardInstallsTheSinkAndStopRemovesIt) {
    DeliverScanByte(0x1E);
    EXPECT_EQ(IsKeyDown(0x1E), 1);
    StopKeyboard();
    DeliverScanByte(0x30);
    EXPECT_EQ(IsKeyDown(0x30), 0);
    // Installing again starts from a clean slate.
    ASSERT_EQ(StartKeyboard(), -1);
    EXPECT_EQ(IsKeyDown(0x1E), 0);
    EXPECT_EQ(KeyPressCount(), 0);
}

TEST_F(KeyboardTest, TypematicRepeatsQueuePressesButKeepTheFirstStamp) {
    Feed({0x1E});
    AdvanceVirtualTicks(5);
    Feed({0x1E});
    AdvanceVirtualTicks(5);
    Feed({0x1E});
    EXPECT_EQ(KeyPressCount(), 3);
    EXPECT_EQ(KeyHeldTime(0x1E), 10u);
    AdvanceVirtualTicks(2);
    EXPECT_EQ(KeyHeldTime(0x1E), 12u);

    Feed({0x9E});
    EXPECT_EQ(IsKeyDown(0x1E), 0);
    EXPECT_EQ(KeyHeldTime(0x1E), 0u);
    unsigned char code = 0;
    unsigned ticks = 0;
    EXPECT_EQ(NextKeyRelease(&code, &ticks), 0x1E);
    EXPECT_EQ(ticks, 12u);
    EXPECT_EQ(KeyReleaseCount(), 0);
    EXPECT_EQ(DrainPresses(), (std::vector<unsigned char>{0x1E, 0x1E, 0x1E}));
}

TEST_F(KeyboardTest, PressAndReleaseWithinOneTickQueueNoRelease) {
    Feed({0x1E, 0x9E});
    EXPECT_EQ(KeyReleaseCount(), 0);
    EXPECT_EQ(KeyPressCount(), 1);
}

TEST_F(KeyboardTest, BreakOfAKeyThatIsNotDownQueuesNoRelease) {
    Feed({0x1E});
    AdvanceVirtualTicks(4);
    Feed({0x9E});
    AdvanceVirtualTicks(50);
    Feed({0x9E});  // a second break: the key has no press to measure from
    EXPECT_EQ(KeyReleaseCount(), 1);
    unsigned char code;
    unsigned ticks;
    NextKeyRelease(&code, &ticks);
    EXPECT_EQ(ticks, 4u);
}

TEST_F(KeyboardTest, ExtendedKeysGetTheirOwnCodesAndFakeShiftsAreIgnored) {
    // What a keyboard sends for Up with Num Lock on: a fake left Shift around the key.
    Feed({0xE0, 0x2A, 0xE0, 0x48});
    EXPECT_EQ(KeyFlags, KeyFlagUp);
    EXPECT_EQ(IsKeyDown(0xC8), 1);
    EXPECT_EQ(IsKeyDown(0x48), 0);
    EXPECT_EQ(IsKeyDown(0x2A), 0);
    Feed({0xE0, 0xC8, 0xE0, 0xAA});
    EXPECT_EQ(KeyFlags, 0u);
    EXPECT_EQ(IsKeyDown(0xC8), 0);
    EXPECT_EQ(DrainPresses(), (std::vector<unsigned char>{0xC8}));

    // Without the prefix the same bytes are keypad 8 and a real left Shift.
    Feed({0x2A, 0x48});
    EXPECT_EQ(KeyFlags, KeyFlagLeftShift | KeyFlagShift);
    EXPECT_EQ(DrainPresses(), (std::vector<unsigned char>{0x2A, 0x48}));
}

TEST_F(KeyboardTest, HeldKeyBitsFollowMakeAndBreak) {
    struct Case {
        int code;
        uint32_t bit;
    };
    const Case cases[] = {
        {0x0F, KeyFlagTab},        {0x1C, KeyFlagEnter},       {0x39, KeyFlagSpace},
        {0xC8, KeyFlagUp},         {0xD0, KeyFlagDown},        {0xCD, KeyFlagRight},
        {0xCB, KeyFlagLeft},       {0x52, KeyFlagKeypad0},     {0xC9, KeyFlagPageUp},
        {0xD1, KeyFlagPageDown},   {0xC7, KeyFlagHome},        {0xCF, KeyFlagEnd},
        {0xD3, KeyFlagDelete},     {0xB7, KeyFlagPrintScreenHeld},
    };
    for (const Case& c : cases) {
        const uint32_t insert = KeyFlags & KeyFlagInsert;  // keypad 0 may toggle Insert
        if (c.code >= 0x80)
            Feed({0xE0, c.code - 0x80});
        else
            Feed({c.code});
        EXPECT_EQ(KeyFlags & ~KeyFlagInsert, c.bit) << std::hex << "code " << c.code;
        if (c.code >= 0x80)
            Feed({0xE0, c.code});
        else
            Feed({c.code | 0x80});
        EXPECT_EQ(KeyFlags & ~KeyFlagInsert, 0u) << std::hex << "code " << c.code;
        KeyFlags = (KeyFlags & ~KeyFlagInsert) | insert;
    }
}

TEST_F(KeyboardTest, PauseSequenceTogglesOnceAndQueuesNoKey) {
    Feed({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    EXPECT_EQ(KeyFlags, KeyFlagPause);
    EXPECT_EQ(PausePressed(), 1);
    EXPECT_EQ(PausePressed(), 0);
    EXPECT_EQ(KeyPressCount(), 0);
    EXPECT_EQ(KeyReleaseCount(), 0);
    EXPECT_EQ(IsKeyDown(0x1D), 0);
    EXPECT_EQ(IsKeyDown(0x45), 0);
    // Nothing of the sequence leaks into the state: the next byte is a plain key again.
    Feed({0x1E});
    EXPECT_EQ(DrainPresses(), (std::vector<unsigned char>{0x1E}));
    Feed({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    EXPECT_EQ(KeyFlags & KeyFlagPause, 0u);
    EXPECT_EQ(PausePressed(), 1);
}

TEST_F(KeyboardTest, LockKeysToggleOnFirstMakeAndLightTheirLamps) {
    struct Case {
        int code;
        uint32_t toggle;
        uint32_t held;
        unsigned char lamp;
    };
    const Case cases[] = {
        {0x46, KeyFlagScrollLock, KeyFlagScrollLockHeld, 1},
        {0x45, KeyFlagNumLock, KeyFlagNumLockHeld, 2},
        {0x3A, KeyFlagCapsLock, KeyFlagCapsLockHeld, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Feed({c.code});
        EXPECT_EQ(KeyFlags, c.toggle | c.held);
        EXPECT_EQ(KeyboardLampState(), c.lamp);
        Feed({c.code, c.code});  // typematic repeats: the key is held, so no toggle
        EXPECT_EQ(KeyFlags, c.toggle | c.held);
        Feed({c.code | 0x80});
        EXPECT_EQ(KeyFlags, c.toggle);
        EXPECT_EQ(KeyboardLampState(), c.lamp);
        Feed({c.code, c.code | 0x80});
        EXPECT_EQ(KeyFlags, 0u);
        EXPECT_EQ(KeyboardLampState(), 0);
    }
}

// The shared bit of a pair of keys lasts until both are up, in either order.
TEST_F(KeyboardTest, TwinKeysShareTheirCommonBit) {
    struct Case {
        const char* name;
        int left, right;  // codes; 80h and up come with E0
        uint32_t common, leftBit, rightBit;
    };
    const Case cases[] = {
        {"Control", 0x1D, 0x9D, KeyFlagControl, KeyFlagLeftControl, KeyFlagRightControl},
        {"Alt", 0x38, 0xB8, KeyFlagAlt, KeyFlagLeftAlt, KeyFlagRightAlt},
        {"Shift", 0x2A, 0x36, KeyFlagShift, KeyFlagLeftShift, KeyFlagRightShift},
    };
    const auto press = [](int code) { code >= 0x80 ? Feed({0xE0, code - 0x80}) : Feed({code}); };
    const auto release = [](int code) { code >= 0x80 ? Feed({0xE0, code}) : Feed({code | 0x80}); };
    for (const Case& c : cases) {
        for (bool leftFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (leftFirst ? ", left released first" : ", right released first"));
            press(c.left);
            press(c.right);
            EXPECT_EQ(KeyFlags, c.common | c.leftBit | c.rightBit);
            release(leftFirst ? c.left : c.right);
            EXPECT_EQ(KeyFlags, c.common | (leftFirst ? c.rightBit : c.leftBit));
            release(leftFirst ? c.right : c.left);
            EXPECT_EQ(KeyFlags, 0u);
        }
        press(c.left);
        release(c.left);
        EXPECT_EQ(KeyFlags, 0u) << c.name << " alone";
    }
}

TEST_F(KeyboardTest, BackspaceClearsAStuckShift) {
    Feed({0x2A});
    KeyFlags &= ~KeyFlagLeftShift;  // as if its break had been lost
    Feed({0x0E});
    EXPECT_EQ(KeyFlags & KeyFlagShift, KeyFlagShift);
    Feed({0x8E});
    EXPECT_EQ(KeyFlags & KeyFlagShift, 0u);
}

TEST_F(KeyboardTest, InsertTogglesOnlyWhereTheKeyMeansInsert) {
    struct Case {
        const char* name;
        std::initializer_list<int> before;  // held down first (and released after)
        std::initializer_list<int> after;
        int key;                            // 0xD2 (with E0) or 0x52
        bool toggles;
    };
    const Case cases[] = {
        {"Insert", {}, {}, 0xD2, true},
        {"Shift+Insert", {0x2A}, {0xAA}, 0xD2, false},
        {"Ctrl+Insert", {0x1D}, {0x9D}, 0xD2, false},
        {"Alt+Insert", {0x38}, {0xB8}, 0xD2, false},
        {"Insert, Num Lock on", {0x45, 0xC5}, {0x45, 0xC5}, 0xD2, true},
        {"keypad 0", {}, {}, 0x52, true},
        {"keypad 0, Num Lock on", {0x45, 0xC5}, {0x45, 0xC5}, 0x52, false},
        {"Shift+keypad 0", {0x2A}, {0xAA}, 0x52, false},
        {"Shift+keypad 0, Num Lock on", {0x45, 0xC5, 0x2A}, {0xAA, 0x45, 0xC5}, 0x52, true},
        {"Ctrl+keypad 0", {0x1D}, {0x9D}, 0x52, false},
    };
    for (const Case& c : cases) {
        for (int b : c.before) KeyboardHandlerByte(static_cast<uint8_t>(b));
        const uint32_t before = KeyFlags & KeyFlagInsert;
        if (c.key == 0xD2)
            Feed({0xE0, 0x52});
        else
            Feed({0x52});
        EXPECT_EQ((KeyFlags & KeyFlagInsert) != before, c.toggles) << c.name;
        // A typematic repeat never toggles: the key itself is held.
        const uint32_t afterFirst = KeyFlags & KeyFlagInsert;
        if (c.key == 0xD2)
            Feed({0xE0, 0x52, 0xE0, 0xD2});
        else
            Feed({0x52, 0xD2});
        EXPECT_EQ(KeyFlags & KeyFlagInsert, afterFirst) << c.name << " repeat";
        for (int b : c.after) KeyboardHandlerByte(static_cast<uint8_t>(b));
        EXPECT_EQ(KeyFlags & ~KeyFlagInsert, 0u) << c.name;
        KeyFlags = 0;
    }
}

TEST_F(KeyboardTest, PressesCarryTheFlagsAfterThePress) {
    Feed({0x1D, 0x2D});
    unsigned char code;
    unsigned flags;
    EXPECT_EQ(NextKeyPress(&code, &flags), 0x1D);
    EXPECT_EQ(flags, KeyFlagControl | KeyFlagLeftControl);
    EXPECT_EQ(NextKeyPress(&code, &flags), 0x2D);
    EXPECT_EQ(code, 0x2D);
    EXPECT_EQ(flags, KeyFlagControl | KeyFlagLeftControl);
}

TEST_F(KeyboardTest, EmptyQueuesGiveZeros) {
    unsigned char code = 0x55;
    unsigned value = 0x55;
    EXPECT_EQ(NextKeyPress(&code, &value), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(value, 0u);
    code = 0x55, value = 0x55;
    EXPECT_EQ(NextKeyRelease(&code, &value), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(value, 0u);
    code = 0x55, value = 0x55;
    EXPECT_EQ(NextKeyChar(&code, &value), 0);  // no map is active
    EXPECT_EQ(code, 0);
    EXPECT_EQ(value, 0u);
}

TEST_F(KeyboardTest, FullRawAndReleaseQueuesDropNewEntries) {
    // 33 different keys pressed and released a tick apart, read only at the end.
    std::vector<unsigned char> keys;
    for (int k = 0x02; keys.size() < 33; ++k) keys.push_back(static_cast<unsigned char>(k));
    for (unsigned char k : keys) {
        Feed({k});
        AdvanceVirtualTicks(1);
        Feed({k | 0x80});
    }
    EXPECT_EQ(KeyPressCount(), 32);
    EXPECT_EQ(KeyReleaseCount(), 32);
    const std::vector<unsigned char> first32(keys.begin(), keys.end() - 1);
    EXPECT_EQ(DrainPresses(), first32);
    std::vector<unsigned char> released;
    unsigned char code;
    unsigned ticks;
    while (NextKeyRelease(&code, &ticks) != 0) {
        released.push_back(code);
        EXPECT_EQ(ticks, 1u);
    }
    EXPECT_EQ(released, first32);

    // Room again after reading, and the ring wraps cleanly.
    for (int i = 0; i < 40; ++i) {
        Feed({0x1E});
        unsigned flags;
        EXPECT_EQ(NextKeyPress(&code, &flags), 0x1E);
    }
    EXPECT_EQ(KeyPressCount(), 0);
}

// The handler's own queue still drops when fed directly (above); host bytes wait at the seam
// instead, so a loop that takes one key per iteration sees every key of a burst, in order and
// with the flags of its own moment: the Alt+X after 40 other keys still carries its Alt.
TEST_F(KeyboardTest, HostKeysWaitWhileTheRawQueueIsFull) {
    std::vector<unsigned char> want;
    for (int i = 0; i < 40; ++i) {
        const uint8_t k = static_cast<uint8_t>(0x02 + i % 12);
        DeliverScanByte(k);
        DeliverScanByte(k | 0x80);
        want.push_back(k);
    }
    for (int b : {0x38, 0x2D, 0xAD, 0xB8}) DeliverScanByte(static_cast<uint8_t>(b));
    want.push_back(0x38);
    want.push_back(0x2D);
    EXPECT_EQ(KeyPressCount(), 32);
    EXPECT_GT(PendingScanBytes(), 0u);
    std::vector<unsigned char> got;
    unsigned xFlags = 0;
    unsigned char code = 0;
    unsigned flags = 0;
    for (int iteration = 0; iteration < 100 && got.size() < want.size(); ++iteration) {
        PumpHostEvents();
        if (NextKeyPress(&code, &flags) == 0) continue;
        got.push_back(code);
        if (code == 0x2D) xFlags = flags;
    }
    EXPECT_EQ(got, want);
    EXPECT_NE(xFlags & KeyFlagAlt, 0u) << "X taken without the Alt held at its press";
    EXPECT_EQ(PendingScanBytes(), 0u);
    PumpHostEvents();
    EXPECT_EQ(IsKeyDown(0x38), 0) << "the Alt break waited and came through";

    // Stopping the keyboard forgets what still waits.
    for (int i = 0; i < 40; ++i) DeliverScanByte(0x1E);
    StopKeyboard();
    EXPECT_EQ(PendingScanBytes(), 0u);
    ASSERT_EQ(StartKeyboard(), -1);
    EXPECT_EQ(KeyPressCount(), 0);
}

TEST_F(KeyboardTest, ClearsEmptyTheQueuesAndTheLastMake) {
    Feed({0x1E});
    AdvanceVirtualTicks(3);
    Feed({0x9E, 0x30});
    ClearKeyReleases();
    EXPECT_EQ(KeyReleaseCount(), 0);
    ClearKeyPresses();
    EXPECT_EQ(KeyPressCount(), 0);
    // The make of 30h was forgotten, so WaitAnyKey waits for the next one from the host.
    gPendingBytes = {0x2E};
    EXPECT_EQ(WaitAnyKey(), 0x2E);
    EXPECT_GE(gPumps, 3);
}

TEST_F(KeyboardTest, WaitFormsPumpTheHostUntilAnEntryArrives) {
    gPendingBytes = {0xB0, 0x1F};  // a stray break first: not a press
    unsigned char code = 0;
    unsigned flags = 1;
    EXPECT_EQ(WaitKeyPress(&code, &flags), 0x1F);
    EXPECT_EQ(code, 0x1F);
    EXPECT_EQ(flags, 0u);
    EXPECT_TRUE(gPendingBytes.empty());

    // WaitAnyKey returns a make already seen, and forgets it.
    Feed({0x9F, 0x20});
    EXPECT_EQ(WaitAnyKey(), 0x20);
    gPendingBytes = {0xA0, 0x21};  // the break clears nothing new; the make of 21h ends the wait
    EXPECT_EQ(WaitAnyKey(), 0x21);
}

TEST_F(KeyboardTest, SetKeyRepeatChangesNothing) {
    Feed({0x3A});
    const uint32_t flags = KeyFlags;
    SetKeyRepeat(0x7F);
    EXPECT_EQ(KeyFlags, flags);
    EXPECT_EQ(KeyboardLampState(), 4);
}

}  // namespace
