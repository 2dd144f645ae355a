// Full-screen input and composition.
#include "player/fullscreen.h"

#include <cmath>
#include <cstdio>

#include "devices/keyboard.h"
#include "devices/timer.h"
#include "devices/video_mode.h"
#include "devices/wake.h"
#include "graphics/blit.h"
#include "graphics/rect.h"
#include "graphics/smooth.h"
#include "player/config.h"
#include "player/engine.h"
#include "player/frame_convert.h"
#include "player/video_draw.h"
#include "text_images/font.h"
#include "text_images/text.h"

Surface BackBuffer;
Surface SmoothBuffer;
unsigned char LoopKeyCode = 0;
unsigned LoopKeyFlags = 0;

namespace {

constexpr unsigned kSpaceEnter = KeyFlagSpace | KeyFlagEnter;
constexpr unsigned kSpaceTab = KeyFlagSpace | KeyFlagTab;

// Black at level 5: the strip keeps 26/32 of each component.
constexpr int kOverlayShade = 5 << 24;

void Toggle(bool* setting) { *setting = !*setting; }

// While frames keep coming, the image is composed on page 0 itself rather than in a buffer that
// is then copied there: drawn there (smoothing off) or smoothed there from the back buffer. A
// frame shown again (paused, or a toggle) goes through the buffers and UpdatePage, so that an
// image that did not change never reaches the host display again.
enum class Route { Buffers, DrawnOnPage, SmoothedOntoPage };
Route drawRoute = Route::Buffers;  // set by the input step for its composition
uint32_t drawnSerial = 0;
bool drawnOnce = false;
// The back buffer does not hold its image: page 0 does (drawn there instead of the back buffer).
bool backBufferOnPage = false;

bool SameLayout(const Surface& a, const Surface& b) {
    return a.buffer != nullptr && b.buffer != nullptr && a.width == b.width && a.height == b.height &&
           a.bitsPerPixel == b.bitsPerPixel && a.bytesPerLine == b.bytesPerLine && a.sizeBytes == b.sizeBytes &&
           a.orgX == b.orgX && a.orgY == b.orgY && a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX &&
           a.maxY == b.maxY && a.absMinX == b.absMinX && a.absMinY == b.absMinY && a.absMaxX == b.absMaxX &&
           a.absMaxY == b.absMaxY;
}

// Drawing on page 0 gives the same pixels as drawing in the back buffer only when the two have
// one layout (the view included).
bool PageStandsInForBackBuffer() { return VideoPageCount > 0 && SameLayout(VideoPages[0], BackBuffer); }

// Gives the back buffer the image it would hold had it been drawn into.
void SettleBackBuffer() {
    if (!backBufferOnPage) return;
    backBufferOnPage = false;
    if (PageStandsInForBackBuffer()) CopySurfacePixels(&BackBuffer, &VideoPages[0]);
}

// Presents an image composed on page 0 itself: the page counts as wholly changed, and when the
// back buffer was drawn on the page instead, it is settled from there when next needed.
void PresentComposedPage(bool backBufferDrawnThere) {
    drawRoute = Route::Buffers;
    if (backBufferDrawnThere) backBufferOnPage = true;
    if (PlayerConfig.VerticalSynch) WaitVerticalRetrace();
    ShowPage(0);
}

}  // namespace

void FullScreenInput(bool* loopBox) {
    SelectSurface(&BackBuffer);
    SetFitQuadCorners(CurrentSurface.minX, CurrentSurface.minY, CurrentSurface.maxX, CurrentSurface.maxY);

    unsigned char code = 0;
    unsigned flags = 0;
    TakeLoopKey(&code, &flags);
    if (code == 0x43 && loopBox != nullptr) Toggle(loopBox);
    switch (code) {
        case 0x57:
            Toggle(&PlayerConfig.FitScreen);
            PlayerState.redraw = 1;
            break;
        case 0x44: Toggle(&PlayerConfig.DropFrames); break;
        case 0x42: Toggle(&PlayerConfig.VerticalSynch); break;
        case 0x3F: Toggle(&PlayerConfig.FullScrSmooth); break;
        case 0x40: Toggle(&PlayerConfig.FullScrShowFps); break;
        case 0x41: Toggle(&PlayerConfig.FullScrShowTime); break;
        case 0x3C: Toggle(&PlayerConfig.InterpolateUV); break;
        default: break;  // F3 and F4 (open, close) belong to the window
    }

    drawRoute = Route::Buffers;
    if (!PlayerState.open) {
        SettleBackBuffer();  // it keeps what it held
        return;
    }
    const bool newFrame = !drawnOnce || VideoFrameSerial != drawnSerial;
    drawnOnce = true;
    drawnSerial = VideoFrameSerial;
    // A key of this step that returned to the window hands the iteration to the window's
    // composition, which works on the back buffer.
    if (newFrame && PlayerState.windowed == 0 && PageStandsInForBackBuffer()) {
        drawRoute = PlayerConfig.FullScrSmooth ? Route::SmoothedOntoPage : Route::DrawnOnPage;
    }
    if (drawRoute == Route::DrawnOnPage) {
        SelectSurface(&VideoPages[0]);
    } else {
        SettleBackBuffer();
        SelectSurface(&BackBuffer);
    }
    if (PlayerConfig.FitScreen) {
        DrawVideo(CurrentSurface.minX, CurrentSurface.minY, CurrentSurface.maxX, CurrentSurface.maxY, 1);
    } else {
        DrawVideoCentredOn(0, CurrentSurface.minX, CurrentSurface.minY, CurrentSurface.maxX, CurrentSurface.maxY);
    }
}

void TakeLoopKey(unsigned char* code, unsigned* flags) {
    *code = 0;
    *flags = 0;
    NextKeyPress(code, flags);
    LoopKeyCode = *code;
    LoopKeyFlags = *flags;

    if ((*flags & kSpaceEnter) == kSpaceEnter && PlayerState.open) {
        PlayerState.windowed = 1 - PlayerState.windowed;
        if (PlayerState.windowed == 1) PlayerState.redraw = 1;
    }
    if ((*flags & kSpaceTab) == kSpaceTab) PlayerState.paused = !PlayerState.paused;
    if (*code == 0x19 && (*flags & KeyFlagAlt)) ReopenVideo();
    // One key per iteration: the loop must not sleep on the ones still queued.
    if (KeyPressCount() > 0) RequestRedraw();
}

void FormatFpsText(char* out, size_t size, long double averagePeriod) {
    int rate = 0;
    if (averagePeriod > 0.0L) {
        // A period of exactly 1/70 s comes back as 69.999...; a rate that close is shown whole.
        const long double perSecond = std::trunc((1.0L / averagePeriod) * (1.0L + 1e-12L));
        rate = perSecond >= 999999.0L ? 999999 : static_cast<int>(perSecond);
    }
    std::snprintf(out, size, "%03i fps", rate);
}

void DrawOverlayText(const char* text, int mode) {
    SetTextStart();
    SetTextColor(0xFFFF);
    const int x1 = AlignedTextX(text, mode);
    const int y1 = CurrentFont.textY + CurrentFont.bottom - 1;
    const int x2 = x1 + MeasureText(text);
    const int y2 = y1 + CurrentFont.lineHeight;
    FillRectTinted16(x1, y1, x2, y2, kOverlayShade);
    DrawTextAligned16(text, mode);
}

void ShowFinishedImage(const Surface* image) {
    // Whoever shows the back buffer has drawn into it; and an image shown this way is no longer
    // the one the input step drew.
    if (image == &BackBuffer) backBufferOnPage = false;
    drawRoute = Route::Buffers;
    if (PlayerConfig.VerticalSynch) WaitVerticalRetrace();
    if (VideoPageCount > 0) {
        // Only what differs from the last image reaches the host display.
        if (!UpdatePage(0, image)) CopySurfacePixels(&VideoPages[0], image);
        ShowPage(0);
    }
}

Surface* WindowImageSurface(bool changed) {
    // An unchanged image goes through UpdatePage, which keeps it off the host display.
    if (changed && PageStandsInForBackBuffer()) return &VideoPages[0];
    SettleBackBuffer();
    return &BackBuffer;
}

void ShowWindowImage(Surface* image) {
    if (VideoPageCount == 0 || image != &VideoPages[0]) {
        ShowFinishedImage(image);
        return;
    }
    PresentComposedPage(true);
}

void FullScreenCompose(long double averagePeriod, const char* timeText) {
    // Without this iteration's input step (the window has just switched over) the buffers hold
    // the image.
    const Route route = drawRoute;
    drawRoute = Route::Buffers;
    if (route == Route::Buffers) SettleBackBuffer();
    Surface* shown = &BackBuffer;
    if (route == Route::DrawnOnPage) {
        shown = &VideoPages[0];
    } else if (route == Route::SmoothedOntoPage) {
        shown = &VideoPages[0];
        SmoothSurface16(shown, &BackBuffer);
    } else if (PlayerConfig.FullScrSmooth) {
        shown = &SmoothBuffer;
        SmoothSurface16(shown, &BackBuffer);
    }
    SelectSurface(shown);
    if (PlayerConfig.FullScrShowFps) {
        char text[32];
        FormatFpsText(text, sizeof text, averagePeriod);
        DrawOverlayText(text, 5);
    }
    if (PlayerConfig.FullScrShowTime && timeText != nullptr) DrawOverlayText(timeText, 4);
    if (route == Route::Buffers) {
        ShowFinishedImage(shown);
        return;
    }
    // The image is on the page already.
    PresentComposedPage(route == Route::DrawnOnPage);
}
