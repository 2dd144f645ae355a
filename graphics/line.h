// Pixels and lines in the current surface: single pixels, solid, patterned and blending lines
// with the 20.12 walk and border clipping, in 16 and 8 bits per pixel.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

struct Point {
    int32_t x, y;
};

// 16 bpp. Colours are RGB16 in the low 16 bits; blend colours carry the tint in bits 0..15 and
// the level in bits 24..28; a pattern's bit 0 decides each pixel, then it rotates right.
void SetPixel16(const Point* p, int colour);  // unclipped
uint16_t ReadPixel16(const Point* p);         // unclipped
uint16_t ReadPixel16(int x, int y);           // unclipped
void SetPixelClipped16(int x, int y, int colour);
void SetPixelTinted16(int x, int y, int blendColour);
void SetPixelTinted16(const Point* p, int blendColour);
void DrawLine16(int x1, int y1, int x2, int y2, int colour);
void DrawLineP16(const Point* a, const Point* b, int colour);
void DrawLinePattern16(int x1, int y1, int x2, int y2, int colour, uint32_t pattern);
void DrawLineTinted16(int x1, int y1, int x2, int y2, int blendColour);
void DrawLineTintedP16(const Point* a, const Point* b, int blendColour);
void DrawLinePatternTinted16(int x1, int y1, int x2, int y2, int blendColour, uint32_t pattern);

// 8 bpp: the same geometry with a palette index in the low 8 bits.
void SetPixel8(const Point* p, int index);  // unclipped
uint8_t ReadPixel8(const Point* p);         // unclipped
void SetPixelClipped8(int x, int y, int index);
uint8_t ReadPixelClipped8(int x, int y);  // 0 outside the view
void DrawLine8(int x1, int y1, int x2, int y2, int index);
void DrawLineP8(const Point* a, const Point* b, int index);
void DrawLinePattern8(int x1, int y1, int x2, int y2, int index, uint32_t pattern);
