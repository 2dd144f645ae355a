// SDL2 host: the window and its texture, the host event pump, lock states and the pointer.
#include "devices/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devices/host.h"
#include "devices/mouse.h"
#include "devices/sdl/sdl_x11.h"

namespace {

constexpr const char* kWindowTitle = "VORN Player";

// Wide sizes offered when the desktop is at least that large.
constexpr struct {
    int width, height;
} kWideSizes[] = {
    {1280, 720},  {1280, 800},  {1366, 768},  {1440, 900},  {1600, 900},  {1680, 1050},
    {1920, 1080}, {1920, 1200}, {2560, 1440}, {2560, 1600}, {3840, 2160},
};

struct SdlState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<uint16_t> converted;  // 8-bit pages through the palette
    SDL_Rect picture{0, 0, 0, 0};     // in renderer output pixels
    int vsync = 0;
    int lastSynced = 0;
    bool fullScreen = false;
    bool enterSwallowed = false;  // the Return of an Alt+Enter, until its release
    // Pointer
    bool mouseOn = false;
    bool havePointer = false;
    int pointerX = 0;  // last pointer position in mode pixels
    int pointerY = 0;
    uint32_t buttons = 0;
    uint32_t fedButtons = 0;  // as last handed to the mouse logic
};

SdlState gSdl;

bool VideoReady() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

int FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<int>(q);
}

void UpdatePictureRect() {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(gSdl.renderer, &ow, &oh) != 0 || ow <= 0 || oh <= 0) {
        gSdl.picture = SDL_Rect{0, 0, gSdl.width, gSdl.height};
        return;
    }
    // Largest picture of the mode's aspect that fits; the rest is black.
    int w = ow, h = oh;
    if (static_cast<int64_t>(ow) * gSdl.height > static_cast<int64_t>(oh) * gSdl.width) {
        w = static_cast<int>(static_cast<int64_t>(oh) * gSdl.width / gSdl.height);
    } else {
        h = static_cast<int>(static_cast<int64_t>(ow) * gSdl.height / gSdl.width);
    }
    gSdl.picture = SDL_Rect{(ow - w) / 2, (oh - h) / 2, std::max(w, 1), std::max(h, 1)};
}

void Redraw() {
    if (gSdl.renderer == nullptr || gSdl.texture == nullptr) return;
    UpdatePictureRect();
    SDL_SetRenderDrawColor(gSdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(gSdl.renderer);
    SDL_RenderCopy(gSdl.renderer, gSdl.texture, nullptr, &gSdl.picture);
    SDL_RenderPresent(gSdl.renderer);
}

void DestroyWindow() {
    if (gSdl.texture != nullptr) SDL_DestroyTexture(gSdl.texture);
    if (gSdl.renderer != nullptr) SDL_DestroyRenderer(gSdl.renderer);
    if (gSdl.window != nullptr) SDL_DestroyWindow(gSdl.window);
    gSdl.texture = nullptr;
    gSdl.renderer = nullptr;
    gSdl.window = nullptr;
    gSdl.fullScreen = false;
    gSdl.vsync = 0;
    gSdl.enterSwallowed = false;
    gSdl.havePointer = false;
}

// SDL quietly falls back to its invisible drivers when there is no display; a player that plays
// into a window nobody sees is worse than one clear line. Those drivers stay available when
// SDL_VIDEODRIVER names them (the tests do).
int Init(std::string* error) {
    InstallX11DisplayLostHandlers();
    if (!VideoReady() && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error != nullptr) *error = std::string("cannot open a display: ") + SDL_GetError();
        return 0;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool invisible = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && (asked == nullptr || SDL_strcasecmp(asked, driver) != 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error != nullptr) *error = "no display found: set DISPLAY, or VORN_BACKEND=headless to run without one";
        return 0;
    }
    return 1;
}

int ProbeModes(std::vector<VideoModeInfo>* modes, uint32_t* videoMemBytes, int* switchableDac) {
    if (!VideoReady() && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
    AddStandardVideoModes(modes);
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        for (const auto& size : kWideSizes) {
            if (size.width <= desktop.w && size.height <= desktop.h) {
                AddVideoMode(modes, size.width, size.height, 16);
            }
        }
    }
    *videoMemBytes = 0;
    *switchableDac = 1;
    return 1;
}

int OpenDisplay(int width, int height, int bitsPerPixel) {
    if (!VideoReady()) return 0;
    SDL_Rect usable{0, 0, width, height};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) usable = SDL_Rect{0, 0, desktop.w, desktop.h};
    }
    // The largest whole multiple of the mode that fits the desktop, at least the mode itself.
    const int scale = std::max(1, std::min(usable.w / width, usable.h / height));
    if (gSdl.window == nullptr) {
        gSdl.window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width * scale, height * scale, SDL_WINDOW_RESIZABLE);
        if (gSdl.window == nullptr) return 0;
        gSdl.renderer = SDL_CreateRenderer(gSdl.window, -1, 0);
        if (gSdl.renderer == nullptr) gSdl.renderer = SDL_CreateRenderer(gSdl.window, -1, SDL_RENDERER_SOFTWARE);
        if (gSdl.renderer == nullptr) {
            DestroyWindow();
            return 0;
        }
        SDL_ShowCursor(SDL_DISABLE);
        SDL_StopTextInput();
    } else if (!gSdl.fullScreen) {
        SDL_SetWindowSize(gSdl.window, width * scale, height * scale);
    }
    SDL_Texture* texture = nullptr;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    texture = SDL_CreateTexture(gSdl.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                width, height);
    if (texture == nullptr) return 0;
    if (gSdl.texture != nullptr) SDL_DestroyTexture(gSdl.texture);
    gSdl.texture = texture;
    gSdl.width = width;
    gSdl.height = height;
    gSdl.bitsPerPixel = bitsPerPixel;
    gSdl.converted.assign(bitsPerPixel == 8 ? static_cast<size_t>(width) * height : 0, 0);
    gSdl.havePointer = false;
    // Start black rather than with whatever the window held.
    std::vector<uint16_t> black(static_cast<size_t>(width) * height, 0);
    SDL_UpdateTexture(gSdl.texture, nullptr, black.data(), width * 2);
    Redraw();
    return 1;
}

void Present(const Surface* page, int, const uint16_t* palette565, int waitRetrace) {
    if (gSdl.texture == nullptr || page->width != gSdl.width || page->height != gSdl.height) return;
    if (page->bitsPerPixel == 16) {
        SDL_UpdateTexture(gSdl.texture, nullptr, page->buffer, page->bytesPerLine);
    } else if (page->bitsPerPixel == 8) {
        uint16_t* out = gSdl.converted.data();
        for (int y = 0; y < page->height; ++y) {
            const uint8_t* row = page->buffer + static_cast<ptrdiff_t>(y) * page->bytesPerLine;
            for (int x = 0; x < page->width; ++x) *out++ = palette565[row[x]];
        }
        SDL_UpdateTexture(gSdl.texture, nullptr, gSdl.converted.data(), page->width * 2);
    } else {
        return;
    }
    const int want = waitRetrace ? 1 : 0;
    if (want != gSdl.vsync) {
        SDL_RenderSetVSync(gSdl.renderer, want);
        gSdl.vsync = want;
    }
    gSdl.lastSynced = want;
    Redraw();
}

void CloseDisplay() { DestroyWindow(); }

void ReleaseDisplay() {
    DestroyWindow();
    gSdl.mouseOn = false;
    if (VideoReady()) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

// Window coordinates to mode pixels (outside the picture too, so that motion stays continuous).
void WindowToMode(int wx, int wy, int* mx, int* my) {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(gSdl.window, &ww, &wh);
    SDL_GetRendererOutputSize(gSdl.renderer, &ow, &oh);
    int64_t ox = wx, oy = wy;
    if (ww > 0 && wh > 0 && (ww != ow || wh != oh)) {
        ox = static_cast<int64_t>(wx) * ow / ww;
        oy = static_cast<int64_t>(wy) * oh / wh;
    }
    *mx = FloorDiv((ox - gSdl.picture.x) * gSdl.width, gSdl.picture.w);
    *my = FloorDiv((oy - gSdl.picture.y) * gSdl.height, gSdl.picture.h);
}

// Moves the pointer to a window position and reports the change with the current buttons.
void PointerEvent(int wx, int wy, int wheel) {
    if (!gSdl.mouseOn || gSdl.window == nullptr) return;
    int mx = 0, my = 0;
    WindowToMode(wx, wy, &mx, &my);
    int dx = 0, dy = 0;
    if (gSdl.havePointer) {
        dx = mx - gSdl.pointerX;
        dy = my - gSdl.pointerY;
    }
    gSdl.havePointer = true;
    gSdl.pointerX = mx;
    gSdl.pointerY = my;
    // A driver calls its handler only when something happened.
    if (dx == 0 && dy == 0 && wheel == 0 && gSdl.buttons == gSdl.fedButtons) return;
    gSdl.fedButtons = gSdl.buttons;
    FeedMouseMotion(dx, dy, gSdl.buttons, wheel);
}

uint32_t ButtonBit(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 4;
        default: return 0;
    }
}

void ToggleFullScreen() {
    if (gSdl.window == nullptr) return;
    const bool next = !gSdl.fullScreen;
    if (SDL_SetWindowFullscreen(gSdl.window, next ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        gSdl.fullScreen = next;
    }
    Redraw();
}

void KeyEvent(const SDL_KeyboardEvent& key) {
    const bool down = key.type == SDL_KEYDOWN;
    const SDL_Scancode sc = key.keysym.scancode;
    // Alt+Enter belongs to the window, not to the keyboard handler.
    if (sc == SDL_SCANCODE_RETURN) {
        if (down && (key.keysym.mod & KMOD_ALT) != 0) {
            if (!key.repeat) ToggleFullScreen();
            gSdl.enterSwallowed = true;
            return;
        }
        if (gSdl.enterSwallowed) {
            if (!down) gSdl.enterSwallowed = false;
            return;
        }
    }
    if (down && key.repeat && sc == SDL_SCANCODE_PAUSE) return;
    uint8_t bytes[6];
    const int n = Set1FromSdlScancode(sc, down ? 1 : 0, bytes);
    for (int i = 0; i < n; ++i) DeliverScanByte(bytes[i]);
}

void PumpEvents() {
    if (!VideoReady()) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: RequestHostQuit(); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    RequestHostQuit();
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    Redraw();
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: KeyEvent(e.key); break;
            case SDL_MOUSEMOTION: PointerEvent(e.motion.x, e.motion.y, 0); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const uint32_t bit = ButtonBit(e.button.button);
                if (bit == 0) break;
                if (e.type == SDL_MOUSEBUTTONDOWN) {
                    gSdl.buttons |= bit;
                } else {
                    gSdl.buttons &= ~bit;
                }
                PointerEvent(e.button.x, e.button.y, 0);
                break;
            }
            case SDL_MOUSEWHEEL: {
                // Wheel steps count toward the user, like the pointer's downward counts.
                int steps = -e.wheel.y;
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
                if (steps != 0 && gSdl.mouseOn) {
                    gSdl.fedButtons = gSdl.buttons;
                    FeedMouseMotion(0, 0, gSdl.buttons, steps);
                }
                break;
            }
            default: break;
        }
    }
}

uint32_t LockFlags() {
    if (!VideoReady()) return 0;
    const SDL_Keymod mod = SDL_GetModState();
    uint32_t flags = 0;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    if (mod & KMOD_SCROLL) flags |= 0x10;
#endif
    if (mod & KMOD_NUM) flags |= 0x20;
    if (mod & KMOD_CAPS) flags |= 0x40;
    return flags;
}

int StartMouseSource(int* hasWheel) {
    if (!VideoReady()) return 0;
    *hasWheel = 1;
    gSdl.mouseOn = true;
    gSdl.buttons = 0;
    gSdl.fedButtons = 0;
    gSdl.havePointer = false;
    // With the pointer already over the window, its position is the baseline.
    if (gSdl.window != nullptr && SDL_GetMouseFocus() == gSdl.window) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        WindowToMode(x, y, &gSdl.pointerX, &gSdl.pointerY);
        gSdl.havePointer = true;
    }
    return 1;
}

void StopMouseSource() { gSdl.mouseOn = false; }

}  // namespace

const HostBackend SdlBackend = {
    "sdl",          Init,       ProbeModes, OpenDisplay,      Present,         CloseDisplay,
    ReleaseDisplay, PumpEvents, LockFlags,  StartMouseSource, StopMouseSource,
};

SdlPictureRect SdlPicture() {
    return SdlPictureRect{gSdl.picture.x, gSdl.picture.y, gSdl.picture.w, gSdl.picture.h};
}

int SdlFullScreen() { return gSdl.fullScreen ? 1 : 0; }

int SdlLastPresentSynced() { return gSdl.lastSynced; }

int SdlWindowSize(int* w, int* h) {
    if (gSdl.renderer == nullptr) return 0;
    return SDL_GetRendererOutputSize(gSdl.renderer, w, h) == 0 ? 1 : 0;
}

int SdlReadWindowPixels(uint16_t* out, int w, int h) {
    if (gSdl.renderer == nullptr) return 0;
    const SDL_Rect all{0, 0, w, h};
    return SDL_RenderReadPixels(gSdl.renderer, &all, SDL_PIXELFORMAT_RGB565, out, w * 2) == 0 ? 1 : 0;
}
