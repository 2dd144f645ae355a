// The 3 x 3 box smoothing of an RGB16 surface into another surface of the same size, applied
// to the full-screen picture when the player's smoothing option is on.
#pragma once

#include "graphics/surface.h"

// destination and source: 16 bpp, equal sizes, at least 3 x 3; otherwise nothing happens.
void SmoothSurface16(Surface* destination, const Surface* source);
// The rows firstRow..lastRow (buffer rows, top first; cut to the surface) of SmoothSurface16's
// result, reading only the source rows next to them: a picture can be smoothed band by band
// while its rows are still in the cache.
void SmoothRows16(Surface* destination, const Surface* source, int firstRow, int lastRow);
