// Text output with the current font into the current surface, clipped to its view, in the
// 8-bit and 16-bit depths, plus the in-view forms of the toolkit's drawing kit.
#pragma once

#include "graphics/surface.h"
#include "text_images/font.h"

void DrawText8(const char* s);
void DrawText16(const char* s);
void DrawTextAt8(int x, int y, const char* s);
void DrawTextAt16(int x, int y, const char* s);
// Returns the starting textX, or the mode itself (drawing nothing) for an unknown mode.
int DrawTextAligned8(const char* s, int mode);
int DrawTextAligned16(const char* s, int mode);
int DrawTextAlignedAt8(int y, const char* s, int mode);
int DrawTextAlignedAt16(int y, const char* s, int mode);

// The kit's form: the view argument is not read; the current surface's view is restored after
// drawing, so the caller may narrow it just for this text.
int DrawTextAlignedInView8(const View* ignored, const char* s, int mode);
int DrawTextAlignedInView16(const View* ignored, const char* s, int mode);
