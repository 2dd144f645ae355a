// Drives the toolkit as the player does: set-1 key bytes through the real keyboard handler and
// key map, driver motion through the real mouse handler, the virtual clock, then Scan + Render.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "devices/keymap.h"
#include "graphics/surface.h"
#include "gui/desktop.h"
#include "text_images/font.h"

namespace guitest {

inline constexpr uint32_t kLeft = 1;
inline constexpr uint32_t kRight = 2;

// One per test, at most one alive at a time (the devices are single-instance). The constructor
// installs the headless backend, the virtual timer at 300 ticks per second (advanced to tick
// 1000, so tick arithmetic never starts at zero), the keyboard with the key map, the mouse
// limited to the screen at (0, 0), the font data/hello.chr, and builds `desktop` and `screen`.
// The destructor undoes it all in reverse.
class GuiHarness {
public:
    struct Options {
        int width = 640;
        int height = 480;
        int bitsPerPixel = 16;
        int32_t deskColour = 0x03EF;
        const uint8_t* palette = nullptr;
        const char* keyMap = "qwertyus.map";  // under data/; null: no key map (no characters)
        uint32_t tickRate = 300;
    };
    GuiHarness();
    explicit GuiHarness(const Options& options);
    GuiHarness(const GuiHarness&) = delete;
    GuiHarness& operator=(const GuiHarness&) = delete;
    ~GuiHarness();

    // False (with the reason in error) when a device or data file could not be set up.
    bool ok = false;
    std::string error;

    Desktop* desktop = nullptr;
    Surface screen{};  // what Render composes into, the desktop's size and depth
    Font font{};       // the current font while the harness lives

    // Mouse, in screen pixels with y upward (the desktop's coordinates). Each call is one
    // driver event; the mouse keeps its buttons between calls.
    void MoveTo(int x, int y);
    void Press(uint32_t buttons = kLeft);    // adds buttons at the current position
    void Release(uint32_t buttons = kLeft);  // removes them
    // Move, press, Frame, release, Frame.
    void Click(int x, int y, uint32_t buttons = kLeft);
    // Move to (x1, y1), press, Frame, move to (x2, y2) in `steps` events with a Frame each,
    // release, Frame.
    void Drag(int x1, int y1, int x2, int y2, int steps = 1);
    int MouseXNow() const;
    int MouseYNow() const;

    // Keyboard: raw set-1 bytes; a key code (E0 keys as 0x80 + make) pressed and released;
    // the same held down or let go; text typed on a US layout (letters, digits, space and the
    // usual punctuation; capitals and shifted signs with Shift held).
    void KeyBytes(std::initializer_list<uint8_t> bytes);
    void TypeKey(uint8_t code);
    void KeyDown(uint8_t code);
    void KeyUp(uint8_t code);
    void TypeText(const char* text);

    // The virtual clock.
    void Tick(uint32_t ticks);

    // Desktop::Scan then Render into screen, `count` times.
    void Frame(int count = 1);
    void Scan();
    void Render();

    // Pixels in y-up coordinates: of the screen (after the last Render), of the desktop surface,
    // or of any surface. 16-bit surfaces give RGB16, 8-bit ones the index.
    uint32_t ScreenPixel(int x, int y) const;
    uint32_t DesktopPixel(int x, int y) const;
    static uint32_t SurfacePixel(const Surface& s, int x, int y);

    // The font's line height (hello.chr: 13), for geometry the tests compute.
    int LineHeight() const;

private:
    KeyMap* keyMap_ = nullptr;
    uint32_t buttons_ = 0;
    bool timer_ = false, keyboard_ = false, mouse_ = false;
    void Fail(const std::string& why);
};

// Makes (x, y) of a window's client area into desktop coordinates.
inline int ClientToDesktopX(const FrameWindow* w, int x) { return w->x1 + w->client.orgX + x; }
inline int ClientToDesktopY(const FrameWindow* w, int y) { return w->y1 + w->client.orgY + y; }

}  // namespace guitest
