// Rectangles in the current surface: outlines (solid and patterned), filled and blending bars
// drawn through the polygon fill, and the fill of the whole current view, in 16 and 8 bpp.
#pragma once

#include <cstdint>

#include "graphics/line.h"

void DrawRect16(int x1, int y1, int x2, int y2, int colour);
void DrawRectPattern16(int x1, int y1, int x2, int y2, int colour, uint32_t pattern);
void FillRect16(int x1, int y1, int x2, int y2, int colour);
void FillRectP16(const Point* a, const Point* b, int colour);
void FillRectTinted16(int x1, int y1, int x2, int y2, int blendColour);
void FillRectTintedP16(const Point* a, const Point* b, int blendColour);
void FillView16(int colour);

void DrawRect8(int x1, int y1, int x2, int y2, int index);
void DrawRectPattern8(int x1, int y1, int x2, int y2, int index, uint32_t pattern);
void FillRect8(int x1, int y1, int x2, int y2, int index);
void FillRectP8(const Point* a, const Point* b, int index);
void FillView8(int index);
