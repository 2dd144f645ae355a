// The mouse: pointer position, buttons and wheel kept from the driver's raw motion counters,
// scaled by our own speed ratio, Y upward, clamped to a view of our own; an optional event queue.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

extern int32_t MouseX;         // relative to the mouse view's origin
extern int32_t MouseY;         // relative to the mouse view's origin, growing upward
extern int32_t MouseWheel;     // wheel steps since StartMouse (positive: toward the user)
extern uint32_t MouseButtons;  // bit 0 left, bit 1 right, bit 2 middle

struct MouseEvent {
    int32_t x;
    int32_t y;
    int32_t wheel;
    uint32_t buttons;
    uint32_t events;  // the driver's condition bits of this call (MouseMoved...)
};

// Driver condition bits.
constexpr uint32_t MouseMoved = 0x01;
constexpr uint32_t MouseLeftPressed = 0x02;
constexpr uint32_t MouseLeftReleased = 0x04;
constexpr uint32_t MouseRightPressed = 0x08;
constexpr uint32_t MouseRightReleased = 0x10;
constexpr uint32_t MouseMiddlePressed = 0x20;
constexpr uint32_t MouseMiddleReleased = 0x40;
constexpr uint32_t MouseWheelMoved = 0x80;

// All bits set when the host has a pointer and the handler is installed; 0 otherwise.
int StartMouse();
void StopMouse();
int MouseHasWheel();

void SetMouseLimits(const View* v);
void GetMouseLimits(View* v);
void SetMouseOrigin(int x, int y);
void SetMousePosition(int x, int y);
void SetMouseSpeed(unsigned sx, unsigned sy);  // ratios below 32 are raised to 32

void EnableMouseEvents();
void DisableMouseEvents();
void ClearMouseEvents();
// Copies the oldest queued event and returns nonzero; 0 on an empty queue (e untouched).
int NextMouseEvent(MouseEvent* e);

// The driver's call into the handler: condition bits, button bits, signed wheel steps and the
// raw motion counters (16 bits, wrapping). Backends reach it through FeedMouseMotion; tests
// call it directly. Events all arrive on the main thread from PumpHostEvents, so the queue
// needs no lock.
void MouseHandler(uint32_t conditions, uint8_t buttons, int8_t wheel, uint16_t counterX,
                  uint16_t counterY);

// The backends' stand-in for the driver: adds motion (driver counts, right and down positive)
// to the raw counters, works out the condition bits from the button change and calls the
// handler once (more often only for wheel steps beyond a signed byte). Does nothing while the
// mouse is not started.
void FeedMouseMotion(int dx, int dy, uint32_t buttons, int wheel);
