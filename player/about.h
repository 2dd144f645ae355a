// The About box: its lines of text in their colours (the settings read at each draw), the licence
// image circling on the sine and cosine tables, and the clock that drives the animation.
#pragma once

#include <cstdint>

#include "devices/timer.h"
#include "graphics/surface.h"
#include "gui/string.h"

// RGB16 colours of the lines (white comes from the toolkit's kit).
inline constexpr int kAboutGreen = 0x07E0;
inline constexpr int kAboutBlue = 0x001F;

// One call of the centred text output: the text (each "\n" ends a line) and its colour;
// white lines carry colour -1, to be drawn in the kit's white.
struct AboutLine {
    String text;
    int colour = -1;
};
inline constexpr int kAboutLineCount = 11;

// The lines in drawing order, the settings lines as the settings stand now.
void BuildAboutLines(AboutLine (&lines)[kAboutLineCount]);

// The MPEG decoding library this build links, by its own name and version ("libmpeg2 0.5.1").
const char* MpegDecoderVersionText();

// Where the licence image goes for a box spanning x1..x2 (the About box's horizontal extent)
// at frame counter `frame`: around a point near the bottom, radius 5, one turn per 256 counts.
void LicensePosition(int x1, int x2, int imageWidth, int32_t frame, int* x, int* y);

// The animation clock (300 counts a second) and its counter.
extern FrameClock AboutClock;
extern int32_t AboutFrame;
void StartAboutClock();
void AdvanceAboutClock();

// The box's whole picture into the current surface (its view is the box's inside): the view
// in black, the lines centred in their colours, then the licence image with its colour key.
// x1 and x2 are the box's horizontal extent; license may be null (nothing is blitted).
void DrawAboutBox(int x1, int x2, const Surface* license, int black, int white);
