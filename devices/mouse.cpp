// Mouse handler logic: scaled motion with remainders, inverted Y, clamping to the mouse view,
// the event queue, and the driver stand-in that the host backends feed.
#include "devices/mouse.h"

#include "devices/backend.h"

// Turns wrapping 16-bit motion counters into a clamped pointer position. FeedMouseMotion adds host
// motion to the driver counters and calls MouseHandler, which scales the difference from the
// counters it saw last, clamps to gView, takes over wheel and buttons, and queues a snapshot if
// queueing is on. StartMouse must succeed before FeedMouseMotion has any effect; it resets
// position, speed and queue but keeps the view. The state is file-wide and unlocked, so its users
// must share one thread.
int32_t MouseX = 0;
int32_t MouseY = 0;
int32_t MouseWheel = 0;
uint32_t MouseButtons = 0;

namespace {

constexpr int kQueueSize = 256;
// At 32 one count moves one pixel; larger values slow the pointer. The floor also keeps the
// divisor in Scale from being zero.
constexpr uint32_t kMinSpeed = 32;

// With these zero limits every clamp puts the pointer at 0,0 until real limits are set.
View gView{0, 0, 0, 0, 0, 0};
uint32_t gSpeedX = kMinSpeed;
uint32_t gSpeedY = kMinSpeed;
uint16_t gLastX = 0;
uint16_t gLastY = 0;
int32_t gRemainderX = 0;
int32_t gRemainderY = 0;
bool gFirstEvent = true;
int gHasWheel = 0;
bool gInstalled = false;

MouseEvent gQueue[kQueueSize];
int gQueueRead = 0;
int gQueueCount = 0;
bool gQueueEnabled = false;

// The driver stand-in: its counters and the buttons it last reported.
uint16_t gDriverX = 0;
uint16_t gDriverY = 0;
uint32_t gDriverButtons = 0;

// The minimum is tested last, so it wins if the limits are crossed.
void ClampPosition() {
    if (MouseX > gView.maxX) MouseX = gView.maxX;
    if (MouseX < gView.minX) MouseX = gView.minX;
    if (MouseY > gView.maxY) MouseY = gView.maxY;
    if (MouseY < gView.minY) MouseY = gView.minY;
}

// Scales one axis; the remainder carries the fraction to the next event.
int32_t Scale(int16_t delta, int32_t* remainder, uint32_t speed) {
    // At speed 64, a delta of 3 gives 96: one pixel, remainder 32. The next 3 gives 128: two
    // pixels, remainder 0. Division truncates toward zero, so the remainder keeps the sign of the
    // motion.
    const int64_t total = static_cast<int64_t>(delta) * 32 + *remainder;
    const int64_t q = total / static_cast<int64_t>(speed);
    *remainder = static_cast<int32_t>(total % static_cast<int64_t>(speed));
    return static_cast<int32_t>(q);
}

// Compares two button states: before 1 and after 2 yields left released plus right pressed, 0x0C.
uint32_t ButtonConditions(uint32_t before, uint32_t after) {
    uint32_t c = 0;
    const uint32_t pressed = after & ~before, released = before & ~after;
    if (pressed & 1) c |= MouseLeftPressed;
    if (released & 1) c |= MouseLeftReleased;
    if (pressed & 2) c |= MouseRightPressed;
    if (released & 2) c |= MouseRightReleased;
    if (pressed & 4) c |= MouseMiddlePressed;
    if (released & 4) c |= MouseMiddleReleased;
    return c;
}

}  // namespace

void MouseHandler(uint32_t conditions, uint8_t buttons, int8_t wheel, uint16_t counterX,
                  uint16_t counterY) {
    if (gFirstEvent) {
        gLastX = counterX;
        gLastY = counterY;
        gFirstEvent = false;
    } else if (conditions & MouseMoved) {
        // The 16-bit difference survives a counter wrap: 65535 to 2 reads as 3. A step beyond
        // 32767 would read as motion the other way.
        const auto dx = static_cast<int16_t>(static_cast<uint16_t>(counterX - gLastX));
        const auto dy = static_cast<int16_t>(static_cast<uint16_t>(counterY - gLastY));
        MouseX += Scale(dx, &gRemainderX, gSpeedX);
        // Counters grow downward but MouseY grows upward, hence the subtraction.
        MouseY -= Scale(dy, &gRemainderY, gSpeedY);
        ClampPosition();
        gLastX = counterX;
        gLastY = counterY;
    }
    if ((conditions & MouseWheelMoved) && gHasWheel) MouseWheel += wheel;
    MouseButtons = buttons;
    // A full queue drops the new event and keeps the older ones; the position and buttons are
    // still updated.
    if (gQueueEnabled && gQueueCount < kQueueSize) {
        gQueue[(gQueueRead + gQueueCount) % kQueueSize] =
            MouseEvent{MouseX, MouseY, gHasWheel ? MouseWheel : 0, MouseButtons, conditions};
        ++gQueueCount;
    }
}

void FeedMouseMotion(int dx, int dy, uint32_t buttons, int wheel) {
    if (!gInstalled) return;
    gDriverX = static_cast<uint16_t>(gDriverX + static_cast<uint16_t>(dx));
    gDriverY = static_cast<uint16_t>(gDriverY + static_cast<uint16_t>(dy));
    buttons &= 7;
    uint32_t conditions = ButtonConditions(gDriverButtons, buttons);
    gDriverButtons = buttons;
    if (dx != 0 || dy != 0) conditions |= MouseMoved;
    // The wheel byte is signed: a larger step count goes out in several calls.
    do {
        // A wheel of 300 goes out as 127, 127 and 46. The loop body runs once even for 0, so
        // motion and button changes still get through.
        const int step = wheel > 127 ? 127 : (wheel < -128 ? -128 : wheel);
        wheel -= step;
        const uint32_t c = step != 0 ? (conditions | MouseWheelMoved) : conditions;
        MouseHandler(c, static_cast<uint8_t>(buttons), static_cast<int8_t>(step), gDriverX, gDriverY);
        // Later calls carry only wheel steps, so a press or motion is reported once.
        conditions = 0;
    } while (wheel != 0);
}

int StartMouse() {
    const HostBackend* backend = ActiveHostBackend();
    if (backend == nullptr) return 0;
    int wheel = 0;
    if (!backend->startMouse(&wheel)) return 0;
    gHasWheel = wheel ? 1 : 0;
    MouseX = MouseY = MouseWheel = 0;
    MouseButtons = 0;
    gLastX = gLastY = 0;
    gRemainderX = gRemainderY = 0;
    gFirstEvent = true;
    gSpeedX = gSpeedY = kMinSpeed;
    // Installation starts without queueing, whatever an earlier installation had turned on.
    gQueueEnabled = false;
    gQueueRead = gQueueCount = 0;
    gInstalled = true;
    // A driver's first call only sets the counters' baseline. Make that call now, so that the
    // first real motion from the host already moves the pointer.
    gDriverX = gDriverY = 0;
    gDriverButtons = 0;
    MouseHandler(0, 0, 0, gDriverX, gDriverY);
    return -1;
}

void StopMouse() {
    if (!gInstalled) return;
    // Cleared first, so a repeated stop returns early and later feeds are ignored.
    gInstalled = false;
    if (const HostBackend* backend = ActiveHostBackend()) backend->stopMouse();
}

int MouseHasWheel() { return gHasWheel; }

void SetMouseLimits(const View* v) {
    gView = *v;
    ClampPosition();
}

void GetMouseLimits(View* v) { *v = gView; }

void SetMouseOrigin(int x, int y) {
    // Limits shift against the origin to cover the same area: moving it from 0 to 100 turns 0..639
    // into -100..539.
    const int32_t mx = x - gView.orgX, my = y - gView.orgY;
    gView.orgX = x;
    gView.orgY = y;
    gView.maxX -= mx;
    gView.minX -= mx;
    gView.maxY -= my;
    gView.minY -= my;
}

void SetMousePosition(int x, int y) {
    MouseX = x;
    MouseY = y;
    ClampPosition();
}

void SetMouseSpeed(unsigned sx, unsigned sy) {
    gSpeedX = sx < kMinSpeed ? kMinSpeed : sx;
    gSpeedY = sy < kMinSpeed ? kMinSpeed : sy;
}

void EnableMouseEvents() {
    gQueueRead = gQueueCount = 0;
    gQueueEnabled = true;
}

void DisableMouseEvents() {
    gQueueEnabled = false;
    gQueueRead = gQueueCount = 0;
}

void ClearMouseEvents() { gQueueRead = gQueueCount = 0; }

int NextMouseEvent(MouseEvent* e) {
    if (gQueueCount == 0) return 0;
    *e = gQueue[gQueueRead];
    gQueueRead = (gQueueRead + 1) % kQueueSize;
    --gQueueCount;
    return 1;
}
