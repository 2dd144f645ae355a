// The convex polygon rasteriser: solid, textured, masked, tinted, gradient and blending fills
// into the current surface, clipped to its view.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

// x, y in view coordinates; z is never read; u, v texture coordinates (Y up); colour RGB16 or
// an 8-bpp intensity.
struct PolygonVertex {
    int32_t x, y, z, u, v, colour;
};

// A counted list of vertex pointers, at least three. The inline array holds the usual shapes;
// a polygon with more corners than it has room for sets allVertices to an array of its count
// pointers, which is then read instead, so the number of corners has no upper bound.
inline constexpr int kMaxPolygonVertices = 32;
struct PolygonList {
    int32_t count;
    PolygonVertex* vertex[kMaxPolygonVertices];
    PolygonVertex** allVertices = nullptr;
};

inline constexpr int TwoSided = static_cast<int>(0x80000000u);

void FillPolygon16(PolygonList* list, Surface* texture, int mode, int colour);
void FillPolygon8(PolygonList* list, Surface* texture, int mode, int colour);
int PolygonFacesViewer(PolygonList* list);
int PolygonWinding(PolygonList* list);
