// Puts the current surface back as it was when a toolkit operation leaves, whichever way it leaves.
#pragma once

#include "graphics/surface.h"

// Restored by assignment rather than SelectSurface, so that even a caller's surface that
// SelectSurface would refuse comes back exactly.
class SurfaceKeeper {
public:
    SurfaceKeeper() : saved_(CurrentSurface) {}
    SurfaceKeeper(const SurfaceKeeper&) = delete;
    SurfaceKeeper& operator=(const SurfaceKeeper&) = delete;
    ~SurfaceKeeper() { CurrentSurface = saved_; }

private:
    Surface saved_;
};
