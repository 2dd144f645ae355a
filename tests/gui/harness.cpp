// The toolkit test harness: real device handlers on the headless backend and the virtual clock.
#include "tests/gui/harness.h"

#include <cstring>

#include "devices/backend.h"
#include "devices/headless/headless_backend.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/timer.h"

namespace guitest {

namespace {

// Sets up timer, keyboard, mouse, font, desktop and screen on the headless backend, and turns test
// calls into the bytes and motion events that the device handlers take. Input only reaches the
// handlers; the desktop reacts when Frame runs Scan and then Render. The constructor stops at the
// first failure, leaving ok false and the reason in error, and flags record which devices started
// so that the destructor stops just those. Much of the state is global, which is why the
// destructor resets it for the next test.
constexpr uint8_t kLeftShift = 0x2A;

struct KeyOf {
    uint8_t code;
    bool shift;
};

// A US layout: the set-1 make code of each printable character, and whether Shift is held.
bool UsKey(char c, KeyOf* out) {
    // A character's place in its row is added to the row's first code: 'd' is at index 2 of the
    // third row, so 0x1E + 2 = 0x20, and 'D' gives the same code with Shift. Both tables must keep
    // the same columns.
    static const char* const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    static const char* const shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    static const uint8_t firstCode[] = {0x02, 0x10, 0x1E, 0x2B};
    if (c == ' ') {
        *out = {0x39, false};
        return true;
    }
    for (int r = 0; r < 4; ++r) {
        // strchr also finds the terminating zero, so c == '\0' has to be ruled out separately.
        if (const char* p = std::strchr(rows[r], c); p && c != '\0') {
            *out = {static_cast<uint8_t>(firstCode[r] + (p - rows[r])), false};
            return true;
        }
        if (const char* p = std::strchr(shifted[r], c); p && c != '\0') {
            *out = {static_cast<uint8_t>(firstCode[r] + (p - shifted[r])), true};
            return true;
        }
    }
    return false;
}

}  // namespace

GuiHarness::GuiHarness() : GuiHarness(Options{}) {}

GuiHarness::GuiHarness(const Options& o) {
    UseHostBackend(&HeadlessBackend);
    SetTickSource(TickSourceKind::Virtual);
    // A tickRate of 0 still starts the timer at 300; only the global TickRate is set to 0 further
    // down, before the desktop is built.
    if (StartTimer(o.tickRate == 0 ? 300 : o.tickRate) == 0) { Fail("StartTimer failed"); return; }
    timer_ = true;
    AdvanceVirtualTicks(1000);
    if (StartKeyboard() == 0) { Fail("StartKeyboard failed"); return; }
    keyboard_ = true;
    if (o.keyMap != nullptr) {
        const std::string path = std::string(VORN_SOURCE_DIR) + "/data/" + o.keyMap;
        if (ReadKeyMapFile(&keyMap_, path.c_str()) != 1) { Fail("cannot read " + path); return; }
        if (SelectKeyMap(keyMap_) == 0) { Fail("cannot select " + path); return; }
    }
    if (StartMouse() == 0) { Fail("StartMouse failed"); return; }
    mouse_ = true;
    // The limits are inclusive: 640 by 480 gives 0 to 639 and 0 to 479.
    const View limits{0, 0, o.width - 1, o.height - 1, 0, 0};
    SetMouseLimits(&limits);
    SetMousePosition(0, 0);
    const std::string fontPath = std::string(VORN_SOURCE_DIR) + "/data/hello.chr";
    if (ReadFontFile(&font, fontPath.c_str()) != 1) { Fail("cannot read " + fontPath); return; }
    SelectFont(&font);
    PopupLeftGuard = PopupRightGuard = 0;
    if (o.tickRate == 0) TickRate = 0;
    desktop = new Desktop(o.width, o.height, static_cast<signed char>(o.bitsPerPixel), o.deskColour, o.palette);
    if (!desktop->Usable()) { Fail("the desktop is unusable"); return; }
    if (NewSurface(&screen, o.width, o.height, static_cast<signed char>(o.bitsPerPixel)) != 1) {
        Fail("no screen surface");
        return;
    }
    // Makes ScreenPixel read 0 before the first Render.
    std::memset(screen.buffer, 0, static_cast<size_t>(screen.sizeBytes));
    ok = true;
}

GuiHarness::~GuiHarness() {
    if (TickRate == 0 && timer_) TickRate = 300;  // the tests' TickRate 0 ends with them
    // The desktop goes first, while the font and the devices it was built on are still up.
    delete desktop;
    desktop = nullptr;
    FreeSurface(&screen);
    CurrentSurface = Surface{};
    Font none;
    SelectFont(&none);
    FreeFont(&font);
    if (mouse_) StopMouse();
    if (keyboard_) StopKeyboard();
    if (keyMap_) FreeKeyMap(keyMap_);
    if (timer_) StopTimer();
    SetTickSource(TickSourceKind::Host);
    UseHostBackend(nullptr);
    PopupLeftGuard = PopupRightGuard = 0;
}

void GuiHarness::Fail(const std::string& why) {
    ok = false;
    error = why;
}

// The driver reports relative motion with y downward, hence the swapped y difference: from (100,
// 100) to (120, 130) it feeds 20 and -30.
void GuiHarness::MoveTo(int x, int y) { FeedMouseMotion(x - MouseX, MouseY - y, buttons_, 0); }

void GuiHarness::Press(uint32_t buttons) {
    buttons_ |= buttons;
    FeedMouseMotion(0, 0, buttons_, 0);
}

void GuiHarness::Release(uint32_t buttons) {
    buttons_ &= ~buttons;
    FeedMouseMotion(0, 0, buttons_, 0);
}

void GuiHarness::Click(int x, int y, uint32_t buttons) {
    MoveTo(x, y);
    Press(buttons);
    // Without a Frame here, press and release would both arrive before the next Scan.
    Frame();
    Release(buttons);
    Frame();
}

void GuiHarness::Drag(int fromX, int fromY, int toX, int toY, int steps) {
    MoveTo(fromX, fromY);
    Press();
    Frame();
    if (steps < 1) steps = 1;
    for (int i = 1; i <= steps; ++i) {
        // Computed from the start point each time, so rounding does not add up and the last step
        // lands on the target: 0 to 10 in three steps gives 3, 6, 10.
        MoveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
        Frame();
    }
    Release();
    Frame();
}

int GuiHarness::MouseXNow() const { return MouseX; }
int GuiHarness::MouseYNow() const { return MouseY; }

void GuiHarness::KeyBytes(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) KeyboardHandlerByte(b);
}

void GuiHarness::KeyDown(uint8_t code) {
    // Bit 7 of the code marks an E0 key: 0xC8 goes out as E0 48 here, and as E0 C8 from KeyUp.
    if (code & 0x80) KeyboardHandlerByte(0xE0);
    KeyboardHandlerByte(code & 0x7F);
}

void GuiHarness::KeyUp(uint8_t code) {
    if (code & 0x80) KeyboardHandlerByte(0xE0);
    KeyboardHandlerByte(static_cast<uint8_t>((code & 0x7F) | 0x80));
}

void GuiHarness::TypeKey(uint8_t code) {
    KeyDown(code);
    KeyUp(code);
}

void GuiHarness::TypeText(const char* text) {
    for (const char* p = text; *p; ++p) {
        KeyOf k;
        // Characters the layout lacks, such as a newline, are skipped silently. "A" becomes 2A 1E
        // 9E AA.
        if (!UsKey(*p, &k)) continue;
        if (k.shift) KeyDown(kLeftShift);
        TypeKey(k.code);
        if (k.shift) KeyUp(kLeftShift);
    }
}

void GuiHarness::Tick(uint32_t ticks) { AdvanceVirtualTicks(ticks); }

void GuiHarness::Scan() {
    if (desktop) desktop->Scan();
}

void GuiHarness::Render() {
    if (desktop) desktop->Render(&screen);
}

void GuiHarness::Frame(int count) {
    for (int i = 0; i < count; ++i) {
        // Scan comes first, so the picture shows the result of the input just handled.
        Scan();
        Render();
    }
}

uint32_t GuiHarness::SurfacePixel(const Surface& s, int x, int y) {
    // 0xFFFFFFFF cannot be a real 8-bit or 16-bit pixel, so it marks a missing buffer or a point
    // outside.
    if (s.buffer == nullptr || x < 0 || y < 0 || x >= s.width || y >= s.height) return 0xFFFFFFFFu;
    // Rows are stored from the top while y counts from the bottom: at height 480, y = 0 is row
    // 479.
    const uint8_t* row = s.buffer + static_cast<size_t>(s.height - 1 - y) * static_cast<size_t>(s.bytesPerLine);
    if (s.bitsPerPixel == 8) return row[x];
    uint16_t v;
    std::memcpy(&v, row + 2 * x, 2);
    return v;
}

uint32_t GuiHarness::ScreenPixel(int x, int y) const { return SurfacePixel(screen, x, y); }

uint32_t GuiHarness::DesktopPixel(int x, int y) const {
    return desktop ? SurfacePixel(desktop->desktop, x, y) : 0xFFFFFFFFu;
}

int GuiHarness::LineHeight() const { return font.lineHeight; }

}  // namespace guitest
