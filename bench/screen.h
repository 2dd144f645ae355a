// The headless screen a composition benchmark draws on: the video mode with its page, and the
// back and smoothing buffers of that size, set up again only when the size changes.
#pragma once

#include "devices/backend.h"
#include "devices/headless/headless_backend.h"
#include "devices/video_mode.h"
#include "graphics/surface.h"
#include "player/fullscreen.h"

namespace benchscreen {

inline bool SetHeadlessScreen(int width, int height) {
    static bool probed = false;
    static int curW = 0, curH = 0;
    if (!probed) {
        UseHostBackend(&HeadlessBackend);
        if (!ProbeVideoModes()) return false;
        probed = true;
    }
    if (curW == width && curH == height) return true;
    FreeSurface(&BackBuffer);
    FreeSurface(&SmoothBuffer);
    if (!SetVideoMode(width, height, 16, 1)) return false;
    if (!NewSurface(&BackBuffer, width, height, 16) || !NewSurface(&SmoothBuffer, width, height, 16)) return false;
    curW = width;
    curH = height;
    return true;
}

}  // namespace benchscreen
