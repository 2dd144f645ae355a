// SDL2 host: the window and its texture, the host event pump, lock states and the pointer.
#include "devices/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "devices/host.h"
#include "devices/mouse.h"
#include "devices/sdl/sdl_x11.h"
#include "devices/sdl/sharp_scale.h"

namespace {

constexpr const char* kWindowTitle = "VORN Player";

// Wide sizes offered when the desktop is at least that large.
constexpr struct {
    int width, height;
} kWideSizes[] = {
    {1280, 720},  {1280, 800},  {1366, 768},  {1440, 900},  {1600, 900},  {1680, 1050},
    {1920, 1080}, {1920, 1200}, {2560, 1440}, {2560, 1600}, {3840, 2160},
};

// How a page reaches the window. Measured under X without a GPU (bench/idle_bench.sh), SDL's
// OpenGL renderer on a software rasteriser costs several cores; writing the window surface with
// our own scaler costs a fraction of one. The renderer stays the choice where it is drawn by a GPU.
enum class PresentPath { Renderer, Surface };

struct SdlState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    PresentPath path = PresentPath::Surface;
    std::vector<uint16_t> shown;      // the page as last presented, RGB565 (surface path, 8-bit pages)
    SharpScaler scaler;               // surface path
    SDL_Texture* blownUp = nullptr;   // renderer path: the picture at a whole multiple
    int blownUpW = 0;
    int blownUpH = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<uint16_t> converted;  // 8-bit pages through the palette
    SDL_Rect picture{0, 0, 0, 0};     // in renderer output pixels
    int vsync = 0;
    int lastSynced = 0;
    bool fullScreen = false;
    bool borderless = false;          // full screen as a borderless window (no window manager)
    SDL_Rect restore{0, 0, 0, 0};     // the window's place before that
    // The decorations the window was last fitted with, and the size it was given then: a window
    // manager tells its decorations when it gets round to it, often after the window is shown.
    int fittedBorders[4] = {0, 0, 0, 0};
    int fittedW = 0;
    int fittedH = 0;
    uint64_t fittedAt = 0;  // SDL ticks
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

// Size of what the window shows, in output pixels.
int OutputSize(int* ow, int* oh) {
    *ow = *oh = 0;
    if (gSdl.window == nullptr) return 0;
    if (gSdl.path == PresentPath::Renderer) {
        return gSdl.renderer != nullptr && SDL_GetRendererOutputSize(gSdl.renderer, ow, oh) == 0 &&
               *ow > 0 && *oh > 0;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(gSdl.window);
    if (surface == nullptr) return 0;
    *ow = surface->w;
    *oh = surface->h;
    return *ow > 0 && *oh > 0;
}

void UpdatePictureRect() {
    int ow = 0, oh = 0;
    if (!OutputSize(&ow, &oh)) {
        gSdl.picture = SDL_Rect{0, 0, gSdl.width, gSdl.height};
        return;
    }
    const SdlPictureRect r = FitPicture(gSdl.width, gSdl.height, ow, oh, VideoIntegerScale());
    gSdl.picture = SDL_Rect{r.x, r.y, r.w, r.h};
}

// The window surface's pixels as 8-bit channels in a 32-bit word; 0 for any other format.
int SurfaceLayout(const SDL_Surface* surface, HostPixelLayout* layout) {
    const SDL_PixelFormat* f = surface->format;
    if (f->BytesPerPixel != 4 || f->Rloss != 0 || f->Gloss != 0 || f->Bloss != 0) return 0;
    if (f->Rshift % 8 != 0 || f->Gshift % 8 != 0 || f->Bshift % 8 != 0) return 0;
    layout->redShift = f->Rshift;
    layout->greenShift = f->Gshift;
    layout->blueShift = f->Bshift;
    layout->alphaValue = f->Amask != 0 ? 0xFFu : 0u;
    return 1;
}

// Surface path: scales the output rows outFirst..outLast of the picture into the window surface
// and shows them; everything when `all`, black bars included.
void DrawSurfaceRows(bool all, int outFirst, int outLast) {
    SDL_Surface* surface = SDL_GetWindowSurface(gSdl.window);
    if (surface == nullptr) return;
    HostPixelLayout layout;
    if (!SurfaceLayout(surface, &layout)) return;
    const SDL_Rect& pic = gSdl.picture;
    // A new geometry or pixel layout repaints everything.
    if (PrepareSharpScaler(&gSdl.scaler, gSdl.width, gSdl.height, pic.w, pic.h, layout)) all = true;
    if (all) {
        outFirst = 0;
        outLast = pic.h - 1;
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    if (all) {
        // The bars: black around the picture.
        const uint32_t black = layout.alphaValue << (48 - layout.redShift - layout.greenShift - layout.blueShift);
        for (int y = 0; y < surface->h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * surface->pitch);
            if (y < pic.y || y >= pic.y + pic.h) {
                std::fill(row, row + surface->w, black);
            } else {
                std::fill(row, row + pic.x, black);
                std::fill(row + pic.x + pic.w, row + surface->w, black);
            }
        }
    }
    uint8_t* origin = pixels + static_cast<ptrdiff_t>(pic.y) * surface->pitch + static_cast<ptrdiff_t>(pic.x) * 4;
    SharpScaleRows(&gSdl.scaler, gSdl.shown.data(), gSdl.width, origin, surface->pitch, outFirst, outLast);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (all) {
        SDL_UpdateWindowSurface(gSdl.window);
    } else {
        const SDL_Rect band{pic.x, pic.y + outFirst, pic.w, outLast - outFirst + 1};
        SDL_UpdateWindowSurfaceRects(gSdl.window, &band, 1);
    }
}

// Renderer path: the whole window, the picture blown up to a whole multiple by nearest
// neighbour and brought down to its size linearly when the scale is not whole.
void RenderAll() {
    SDL_SetRenderDrawColor(gSdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(gSdl.renderer);
    const SDL_Rect& pic = gSdl.picture;
    const bool whole = pic.w % gSdl.width == 0 && pic.h % gSdl.height == 0 &&
                       pic.w / gSdl.width == pic.h / gSdl.height;
    SDL_Texture* shownTexture = gSdl.texture;
    if (!whole) {
        const int kx = std::max(1, (pic.w + gSdl.width - 1) / gSdl.width);
        const int ky = std::max(1, (pic.h + gSdl.height - 1) / gSdl.height);
        const int bw = gSdl.width * kx, bh = gSdl.height * ky;
        if (gSdl.blownUp == nullptr || gSdl.blownUpW != bw || gSdl.blownUpH != bh) {
            if (gSdl.blownUp != nullptr) SDL_DestroyTexture(gSdl.blownUp);
            gSdl.blownUp = SDL_CreateTexture(gSdl.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_TARGET, bw, bh);
            gSdl.blownUpW = bw;
            gSdl.blownUpH = bh;
            if (gSdl.blownUp != nullptr) SDL_SetTextureScaleMode(gSdl.blownUp, SDL_ScaleModeLinear);
        }
        if (gSdl.blownUp != nullptr && SDL_SetRenderTarget(gSdl.renderer, gSdl.blownUp) == 0) {
            SDL_RenderCopy(gSdl.renderer, gSdl.texture, nullptr, nullptr);
            SDL_SetRenderTarget(gSdl.renderer, nullptr);
            shownTexture = gSdl.blownUp;
        }
    }
    SDL_RenderCopy(gSdl.renderer, shownTexture, nullptr, &pic);
    SDL_RenderPresent(gSdl.renderer);
}

void Redraw() {
    if (gSdl.window == nullptr || gSdl.width <= 0) return;
    UpdatePictureRect();
    if (gSdl.path == PresentPath::Renderer) {
        if (gSdl.renderer != nullptr && gSdl.texture != nullptr) RenderAll();
    } else {
        DrawSurfaceRows(true, 0, 0);
    }
}

void DestroyRenderer() {
    if (gSdl.blownUp != nullptr) SDL_DestroyTexture(gSdl.blownUp);
    if (gSdl.texture != nullptr) SDL_DestroyTexture(gSdl.texture);
    if (gSdl.renderer != nullptr) SDL_DestroyRenderer(gSdl.renderer);
    gSdl.blownUp = nullptr;
    gSdl.blownUpW = gSdl.blownUpH = 0;
    gSdl.texture = nullptr;
    gSdl.renderer = nullptr;
}

void DestroyWindow() {
    DestroyRenderer();
    if (gSdl.window != nullptr) SDL_DestroyWindow(gSdl.window);
    gSdl.window = nullptr;
    gSdl.fullScreen = false;
    gSdl.borderless = false;
    gSdl.fittedW = gSdl.fittedH = 0;
    gSdl.vsync = 0;
    gSdl.enterSwallowed = false;
    gSdl.havePointer = false;
    gSdl.width = gSdl.height = 0;
    gSdl.scaler = SharpScaler{};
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

// Whether OpenGL is drawn by a software rasteriser: then the window surface is cheaper.
int SoftwareGl() {
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return 1;
    const unsigned char* name = getString(0x1F01);  // GL_RENDERER
    if (name == nullptr) return 1;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "Software", "swrast", "SWR"}) {
        if (std::strstr(text, soft) != nullptr) return 1;
    }
    return 0;
}

// Makes the window, hidden until it has its size, and chooses how pages reach it:
// VORN_SDL_PRESENT=renderer|surface forces one (the benchmark compares them).
int CreateWindow(int w, int h) {
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    // Untitled until it is known to stay: a window that is replaced below must not be found by
    // its name in the meantime.
    gSdl.window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (gSdl.window == nullptr) return 0;
    const char* forced = std::getenv("VORN_SDL_PRESENT");
    const bool forceSurface = forced != nullptr && std::strcmp(forced, "surface") == 0;
    const bool forceRenderer = forced != nullptr && std::strcmp(forced, "renderer") == 0;
    gSdl.path = PresentPath::Surface;
    if (!forceSurface) {
        gSdl.renderer = SDL_CreateRenderer(gSdl.window, -1, 0);
        if (gSdl.renderer == nullptr && forceRenderer) {
            gSdl.renderer = SDL_CreateRenderer(gSdl.window, -1, SDL_RENDERER_SOFTWARE);
        }
        SDL_RendererInfo info{};
        bool keep = gSdl.renderer != nullptr;
        if (keep && !forceRenderer && SDL_GetRendererInfo(gSdl.renderer, &info) == 0) {
            const bool software = std::strcmp(info.name, "software") == 0 ||
                                  ((info.flags & SDL_RENDERER_ACCELERATED) == 0) ||
                                  (std::strncmp(info.name, "opengl", 6) == 0 && SoftwareGl());
            keep = !software;
        }
        if (keep) {
            gSdl.path = PresentPath::Renderer;
        } else if (gSdl.renderer != nullptr) {
            // A window that had a GL renderer cannot take a surface reliably: start afresh.
            DestroyRenderer();
            SDL_DestroyWindow(gSdl.window);
            gSdl.window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
            if (gSdl.window == nullptr) return 0;
        }
    }
    // Else SDL draws the window surface through a renderer of its own, the very cost this path
    // avoids.
    if (gSdl.path == PresentPath::Surface) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetWindowTitle(gSdl.window, kWindowTitle);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StopTextInput();
    return 1;
}

// The desktop less its panels; the whole desktop where the host does not tell.
SDL_Rect UsableBounds() {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        SDL_DisplayMode desktop{};
        usable = SDL_Rect{0, 0, 0, 0};
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) usable = SDL_Rect{0, 0, desktop.w, desktop.h};
    }
    return usable;
}

// Sizes and places the window so that it and its decorations fit the usable desktop.
void FitWindowToDesktop(int width, int height) {
    const SDL_Rect usable = UsableBounds();
    if (usable.w <= 0 || usable.h <= 0) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(gSdl.window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    const int roomW = usable.w - left - right, roomH = usable.h - top - bottom;
    int w = 0, h = 0;
    FitWindowSize(width, height, roomW, roomH, &w, &h);
    SDL_SetWindowSize(gSdl.window, w, h);
    SDL_SetWindowPosition(gSdl.window, usable.x + left + (roomW - w) / 2, usable.y + top + (roomH - h) / 2);
    gSdl.fittedBorders[0] = top;
    gSdl.fittedBorders[1] = left;
    gSdl.fittedBorders[2] = bottom;
    gSdl.fittedBorders[3] = right;
    gSdl.fittedW = w;
    gSdl.fittedH = h;
    gSdl.fittedAt = SDL_GetTicks64();
}

// For this long after a fit the idle wait wakes now and then to look at the decorations: their
// arrival makes no event of its own.
constexpr uint64_t kBorderSettleMs = 2000;
constexpr int kBorderPollMs = 50;

bool BordersSettling() { return gSdl.fittedW > 0 && SDL_GetTicks64() - gSdl.fittedAt < kBorderSettleMs; }

// Fits the window again when its decorations became known, or changed, after it was fitted;
// not once the user has sized it, nor in full screen.
void RefitForNewBorders() {
    if (gSdl.window == nullptr || gSdl.fullScreen || gSdl.fittedW <= 0 || gSdl.width <= 0) return;
    int b[4] = {0, 0, 0, 0};
    if (SDL_GetWindowBordersSize(gSdl.window, &b[0], &b[1], &b[2], &b[3]) != 0) return;
    if (std::equal(b, b + 4, gSdl.fittedBorders)) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(gSdl.window, &w, &h);
    if (w != gSdl.fittedW || h != gSdl.fittedH) {
        gSdl.fittedW = 0;  // sized by someone else: left alone from now on
        return;
    }
    FitWindowToDesktop(gSdl.width, gSdl.height);
}

int OpenDisplay(int width, int height, int bitsPerPixel) {
    if (!VideoReady()) return 0;
    const SDL_Rect usable = UsableBounds();
    int w = width, h = height;
    if (usable.w > 0 && usable.h > 0) FitWindowSize(width, height, usable.w, usable.h, &w, &h);
    const bool fresh = gSdl.window == nullptr;
    if (fresh && !CreateWindow(w, h)) {
        DestroyWindow();
        return 0;
    }
    if (gSdl.path == PresentPath::Renderer) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        SDL_Texture* texture = SDL_CreateTexture(gSdl.renderer, SDL_PIXELFORMAT_RGB565,
                                                 SDL_TEXTUREACCESS_STREAMING, width, height);
        if (texture == nullptr) {
            if (fresh) DestroyWindow();
            return 0;
        }
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        if (gSdl.texture != nullptr) SDL_DestroyTexture(gSdl.texture);
        gSdl.texture = texture;
    }
    gSdl.width = width;
    gSdl.height = height;
    gSdl.bitsPerPixel = bitsPerPixel;
    gSdl.havePointer = false;
    // Start black rather than with whatever the window held.
    gSdl.shown.assign(static_cast<size_t>(width) * height, 0);
    if (gSdl.texture != nullptr) SDL_UpdateTexture(gSdl.texture, nullptr, gSdl.shown.data(), width * 2);
    if (fresh) {
        // The decorations are known once the window is mapped.
        SDL_ShowWindow(gSdl.window);
        SDL_PumpEvents();
        FitWindowToDesktop(width, height);
    } else if (!gSdl.fullScreen) {
        FitWindowToDesktop(width, height);
    }
    Redraw();
    return 1;
}

// The display's refresh rate in Hz, 60 where the host does not tell.
int RefreshRate() {
    SDL_DisplayMode mode{};
    if (VideoReady() && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
}

// The surface path has no vertical sync of its own: wait for the next refresh boundary, as
// the display would pace a synced present.
void WaitForRefreshBoundary() {
    const int64_t period = 1000000000 / RefreshRate();
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count();
    std::this_thread::sleep_for(std::chrono::nanoseconds(period - now % period));
}

void Present(const Surface* page, int, const uint16_t* palette565, int waitRetrace, int firstRow, int lastRow) {
    if (gSdl.window == nullptr || page->width != gSdl.width || page->height != gSdl.height) return;
    if (page->bitsPerPixel != 16 && page->bitsPerPixel != 8) return;
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, page->height - 1);
    if (firstRow > lastRow) return;  // the same image again: the window already shows it
    const int w = page->width;
    // The renderer keeps the image in its texture, which takes a 16-bit page's rows as they are;
    // only the surface path redraws from `shown`, and 8-bit pages need their colours looked up.
    const bool direct = gSdl.path == PresentPath::Renderer && page->bitsPerPixel == 16;
    for (int y = firstRow; !direct && y <= lastRow; ++y) {
        const uint8_t* row = page->buffer + static_cast<ptrdiff_t>(y) * page->bytesPerLine;
        uint16_t* out = gSdl.shown.data() + static_cast<ptrdiff_t>(y) * w;
        if (page->bitsPerPixel == 16) {
            std::memcpy(out, row, static_cast<size_t>(w) * 2);
        } else {
            for (int x = 0; x < w; ++x) out[x] = palette565[row[x]];
        }
    }
    const int want = waitRetrace ? 1 : 0;
    gSdl.lastSynced = want;
    if (gSdl.path == PresentPath::Renderer) {
        const SDL_Rect rows{0, firstRow, w, lastRow - firstRow + 1};
        if (direct) {
            SDL_UpdateTexture(gSdl.texture, &rows, page->buffer + static_cast<ptrdiff_t>(firstRow) * page->bytesPerLine,
                              page->bytesPerLine);
        } else {
            SDL_UpdateTexture(gSdl.texture, &rows, gSdl.shown.data() + static_cast<ptrdiff_t>(firstRow) * w, w * 2);
        }
        if (want != gSdl.vsync) {
            SDL_RenderSetVSync(gSdl.renderer, want);
            gSdl.vsync = want;
        }
        UpdatePictureRect();
        RenderAll();
        return;
    }
    if (want) WaitForRefreshBoundary();
    int ow = 0, oh = 0;
    const SDL_Rect before = gSdl.picture;
    UpdatePictureRect();
    const bool moved = before.x != gSdl.picture.x || before.y != gSdl.picture.y ||
                       before.w != gSdl.picture.w || before.h != gSdl.picture.h || !OutputSize(&ow, &oh);
    int outFirst = 0, outLast = -1;
    if (moved) {
        DrawSurfaceRows(true, 0, 0);
    } else if (SharpOutputRows(&gSdl.scaler, firstRow, lastRow, &outFirst, &outLast)) {
        DrawSurfaceRows(false, outFirst, outLast);
    }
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
    if (!OutputSize(&ow, &oh)) ow = ww, oh = wh;
    int64_t ox = wx, oy = wy;
    if (ww > 0 && wh > 0 && (ww != ow || wh != oh)) {
        ox = static_cast<int64_t>(wx) * ow / ww;
        oy = static_cast<int64_t>(wy) * oh / wh;
    }
    *mx = FloorDiv((ox - gSdl.picture.x) * gSdl.width, gSdl.picture.w);
    *my = FloorDiv((oy - gSdl.picture.y) * gSdl.height, gSdl.picture.h);
}

// Moves the pointer to a window position and reports the change with the current buttons. The
// motion handed on runs from where the mouse logic has the cursor to the host pointer, so the
// drawn cursor stands under the pointer wherever it came in and after it was held at an edge.
void PointerEvent(int wx, int wy, int wheel) {
    if (!gSdl.mouseOn || gSdl.window == nullptr) return;
    int mx = 0, my = 0;
    WindowToMode(wx, wy, &mx, &my);
    View limits{};
    GetMouseLimits(&limits);
    const int64_t cursorX = static_cast<int64_t>(limits.orgX) + MouseX;
    const int64_t cursorRow = static_cast<int64_t>(gSdl.height) - 1 - (static_cast<int64_t>(limits.orgY) + MouseY);
    const int dx = static_cast<int>(std::clamp<int64_t>(mx - cursorX, -32767, 32767));
    const int dy = static_cast<int>(std::clamp<int64_t>(my - cursorRow, -32767, 32767));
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
    if (!gSdl.fullScreen) {
        if (X11WindowManagerPresent(gSdl.window)) {
            if (SDL_SetWindowFullscreen(gSdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) gSdl.fullScreen = true;
        } else {
            // Nobody would act on a full-screen request: cover the display ourselves.
            SDL_Rect display{0, 0, 0, 0};
            const int index = std::max(0, SDL_GetWindowDisplayIndex(gSdl.window));
            if (SDL_GetDisplayBounds(index, &display) == 0) {
                SDL_GetWindowPosition(gSdl.window, &gSdl.restore.x, &gSdl.restore.y);
                SDL_GetWindowSize(gSdl.window, &gSdl.restore.w, &gSdl.restore.h);
                SDL_SetWindowBordered(gSdl.window, SDL_FALSE);
                SDL_SetWindowPosition(gSdl.window, display.x, display.y);
                SDL_SetWindowSize(gSdl.window, display.w, display.h);
                SDL_RaiseWindow(gSdl.window);
                gSdl.borderless = true;
                gSdl.fullScreen = true;
            }
        }
    } else if (gSdl.borderless) {
        SDL_SetWindowBordered(gSdl.window, SDL_TRUE);
        SDL_SetWindowSize(gSdl.window, gSdl.restore.w, gSdl.restore.h);
        SDL_SetWindowPosition(gSdl.window, gSdl.restore.x, gSdl.restore.y);
        gSdl.borderless = false;
        gSdl.fullScreen = false;
    } else if (SDL_SetWindowFullscreen(gSdl.window, 0) == 0) {
        gSdl.fullScreen = false;
    }
    SDL_PumpEvents();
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
    RefitForNewBorders();
    // A resize comes as a size change and an exposure: the window is drawn once for both, after
    // the queue is read. The picture's place is known at once, for the pointer events behind.
    bool redraw = false;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: RequestHostQuit(); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    RequestHostQuit();
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    if (gSdl.window != nullptr && gSdl.width > 0) UpdatePictureRect();
                    redraw = true;
                }
                break;
            case SDL_DROPFILE:
                if (e.drop.file != nullptr) {
                    PostHostDroppedFile(e.drop.file);
                    SDL_free(e.drop.file);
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
    if (redraw) Redraw();
}

void WaitEvents(int64_t timeoutNs) {
    using Clock = std::chrono::steady_clock;
    if (!VideoReady() || gSdl.window == nullptr) {
        // No window, no input: only the time can pass.
        if (timeoutNs > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(timeoutNs));
        return;
    }
    const Clock::time_point end = Clock::now() + std::chrono::nanoseconds(std::max<int64_t>(timeoutNs, 0));
    for (;;) {
        int ms = -1;
        if (timeoutNs >= 0) {
            const int64_t left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now()).count();
            if (left <= 0) return;
            // SDL waits in whole milliseconds of its own clock and may overrun by about two;
            // the last few are slept exactly, so that a frame is not shown late.
            if (left < 4000000) {
                std::this_thread::sleep_for(std::chrono::nanoseconds(left));
                return;
            }
            ms = static_cast<int>(std::min<int64_t>(left / 1000000 - 3, 1000000));
        }
        const bool settling = BordersSettling();
        if (settling) ms = ms < 0 ? kBorderPollMs : std::min(ms, kBorderPollMs);
        const int pending = SDL_WaitEventTimeout(nullptr, ms);
        // A wait that finds nothing leaves SDL's end-of-poll marker behind; the next poll would
        // stop at it before the events that came after.
        SDL_FlushEvent(SDL_POLLSENTINEL);
        if (pending) return;
        if (settling) RefitForNewBorders();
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
    ReleaseDisplay, PumpEvents, LockFlags,  StartMouseSource, StopMouseSource, WaitEvents,
    RefreshRate,
};

void FitWindowSize(int modeW, int modeH, int availW, int availH, int* w, int* h) {
    *w = modeW;
    *h = modeH;
    if (modeW <= 0 || modeH <= 0 || availW <= 0 || availH <= 0) return;
    const int scale = std::min(availW / modeW, availH / modeH);
    if (scale >= 1) {
        *w = modeW * scale;
        *h = modeH * scale;
        return;
    }
    // Not even 1x fits: the largest size of the mode's aspect that does.
    if (static_cast<int64_t>(availW) * modeH <= static_cast<int64_t>(availH) * modeW) {
        *w = availW;
        *h = std::max(1, static_cast<int>(static_cast<int64_t>(availW) * modeH / modeW));
    } else {
        *h = availH;
        *w = std::max(1, static_cast<int>(static_cast<int64_t>(availH) * modeW / modeH));
    }
}

SdlPictureRect FitPicture(int modeW, int modeH, int outW, int outH, int integerScale) {
    if (modeW <= 0 || modeH <= 0 || outW <= 0 || outH <= 0) return SdlPictureRect{0, 0, std::max(modeW, 1), std::max(modeH, 1)};
    int w = outW, h = outH;
    const int whole = std::min(outW / modeW, outH / modeH);
    if (integerScale && whole >= 1) {
        w = modeW * whole;
        h = modeH * whole;
    } else if (static_cast<int64_t>(outW) * modeH > static_cast<int64_t>(outH) * modeW) {
        // Largest picture of the mode's aspect that fits; the rest is black.
        w = static_cast<int>(static_cast<int64_t>(outH) * modeW / modeH);
    } else {
        h = static_cast<int>(static_cast<int64_t>(outW) * modeH / modeW);
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    return SdlPictureRect{(outW - w) / 2, (outH - h) / 2, w, h};
}

SdlPictureRect SdlPicture() {
    return SdlPictureRect{gSdl.picture.x, gSdl.picture.y, gSdl.picture.w, gSdl.picture.h};
}

int SdlFullScreen() { return gSdl.fullScreen ? 1 : 0; }

int SdlLastPresentSynced() { return gSdl.lastSynced; }

int SdlWindowSize(int* w, int* h) { return OutputSize(w, h); }

int SdlReadWindowPixels(uint16_t* out, int w, int h) {
    if (gSdl.window == nullptr) return 0;
    if (gSdl.path == PresentPath::Renderer) {
        if (gSdl.renderer == nullptr) return 0;
        const SDL_Rect all{0, 0, w, h};
        return SDL_RenderReadPixels(gSdl.renderer, &all, SDL_PIXELFORMAT_RGB565, out, w * 2) == 0 ? 1 : 0;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(gSdl.window);
    if (surface == nullptr || w > surface->w || h > surface->h) return 0;
    return SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch,
                             SDL_PIXELFORMAT_RGB565, out, w * 2) == 0 ? 1 : 0;
}

int SdlUsesRenderer() { return gSdl.path == PresentPath::Renderer ? 1 : 0; }
