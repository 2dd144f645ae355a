// The largest video frame the player takes, the same rule for every source: as wide and tall as
// an 8K picture (beyond any display, still worth a shrinking fit), so that a source's buffers
// and the video surface together stay within a few hundred megabytes.
#pragma once

#include <cstdint>

inline constexpr int64_t kVideoMaxSide = 8192;
inline constexpr int64_t kVideoMaxPixels = int64_t{8192} * 4352;

// Whether a frame of width by height (the coded size) may be opened.
inline bool VideoFrameSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kVideoMaxSide && height <= kVideoMaxSide &&
           width * height <= kVideoMaxPixels;
}
