// Full screen: the back and smoothing buffers, the input step (one key press per iteration) and
// the composition step (video, smoothing, the fps and time overlays, the copy to the screen).
#pragma once

#include <cstddef>

#include "graphics/surface.h"

// Screen-sized 16-bpp surfaces, made at start-up and kept for the whole run.
extern Surface BackBuffer;
extern Surface SmoothBuffer;

// The key press the input step of this iteration took (code and KeyFlags, both 0 for none);
// the global keys read it after the composition.
extern unsigned char LoopKeyCode;
extern unsigned LoopKeyFlags;

// Takes at most one key press and acts on it, then draws the video into the back buffer, or,
// for a new frame while page 0 has the back buffer's layout, straight onto page 0 (smoothing
// off) where the composition leaves it. loopBox is the window's loop box, which F9 toggles.
void FullScreenInput(bool* loopBox);

// Takes at most one key press for this iteration, remembers it for the global keys, and acts on
// the keys the window and full screen share: Space+Enter, Space+Tab and Alt+P.
void TakeLoopKey(unsigned char* code, unsigned* flags);

// Smoothing, overlays, vertical sync, the copy onto page 0 and its presentation; an image drawn
// on page 0, or smoothed onto it, is not copied again. averagePeriod
// is the loop's average period in seconds (0 before one was measured); timeText the elapsed time.
void FullScreenCompose(long double averagePeriod, const char* timeText);

// "%03i fps" of the images composed per second; "000 fps" while no period was measured.
void FormatFpsText(char* out, size_t size, long double averagePeriod);

// White text on the top line of the current surface, aligned by mode (4 left, 5 right), over a
// strip darkened to 26/32 of its components.
void DrawOverlayText(const char* text, int mode);

// Copies the finished image in `image` onto the screen page and presents it, after the vertical
// retrace when VerticalSynch is on.
void ShowFinishedImage(const Surface* image);

// The surface the window composes a changed image on: page 0 itself when it can stand in for the
// back buffer, so that the image is not copied there afterwards; the back buffer otherwise.
Surface* WindowImageSurface(bool changed);
// Shows what the window composed on the surface WindowImageSurface gave.
void ShowWindowImage(Surface* image);
