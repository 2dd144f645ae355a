// Pushes synthetic host events into SDL's event queue.
#include "devices/sdl/sdl_inject.h"

#include <SDL.h>

namespace {

// Each injector zero-fills one SDL_Event, stamps it with SDL_GetTicks and queues it through Push,
// which reports 1 only when SDL_PushEvent queued the event and 0 both when a filter dropped it and
// when the call failed. Nothing is handled here: the event waits in the queue until it is next
// read. Key events alone carry a window id.
int Push(SDL_Event* e) { return SDL_PushEvent(e) == 1 ? 1 : 0; }

Uint32 WindowId() {
    SDL_Window* w = SDL_GetKeyboardFocus();
    return w != nullptr ? SDL_GetWindowID(w) : 0;
}

}  // namespace

int SdlInjectKey(int scancode, int down, int repeat, int altHeld) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = WindowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = static_cast<Uint8>(repeat ? 1 : 0);
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    // The keycode follows the host's current keyboard layout, while the scancode names the
    // physical key.
    e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    e.key.keysym.mod = static_cast<Uint16>(altHeld ? KMOD_LALT : KMOD_NONE);
    return Push(&e);
}

int SdlInjectPointer(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.timestamp = SDL_GetTicks();
    e.motion.x = x;
    e.motion.y = y;
    return Push(&e);
}

int SdlInjectButton(int button, int down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.timestamp = SDL_GetTicks();
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // A fixed count of 1 means two quick injected presses still arrive as two single clicks.
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return Push(&e);
}

int SdlInjectWheel(int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.timestamp = SDL_GetTicks();
    e.wheel.y = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return Push(&e);
}

int SdlInjectClose() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    e.quit.timestamp = SDL_GetTicks();
    return Push(&e);
}

int SdlInjectDrop(const char* path) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.timestamp = SDL_GetTicks();
    // The receiver frees the name with SDL_free, as it does SDL's own.
    e.drop.file = SDL_strdup(path != nullptr ? path : "");
    // SDL_strdup ran out of memory, so nothing is queued.
    if (e.drop.file == nullptr) return 0;
    const int pushed = Push(&e);
    // Without a queued event no receiver will free the copy, so it is freed here.
    if (!pushed) SDL_free(e.drop.file);
    return pushed;
}
