// The 3 x 3 box smoothing of an RGB16 surface into another surface of the same size, applied
// to the full-screen picture when the player's smoothing option is on.
#pragma once

#include "graphics/surface.h"

// destination and source: 16 bpp, equal sizes, at least 3 x 3; otherwise nothing happens.
void SmoothSurface16(Surface* destination, const Surface* source);
