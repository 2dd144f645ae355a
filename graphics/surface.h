// Surfaces: pixel buffers with an origin and a clip rectangle, the current surface that all
// drawing goes into, and the source slot that every blit copies its source into first.
#pragma once

#include <cstdint>

// Field order is fixed; address fields are native pointers, so the record is larger than on a
// 32-bit machine and nothing may depend on its size.
struct Surface {
    uint8_t* origin = nullptr;  // pixel at (orgX, orgY)
    int32_t width = 0;
    int32_t height = 0;
    int32_t maxX = 0;  // clip limits relative to the origin, inclusive
    int32_t maxY = 0;
    int32_t minX = 0;
    int32_t minY = 0;
    int32_t orgY = 0;  // origin, absolute (rows count upward from the bottom)
    int32_t orgX = 0;
    int32_t sizeBytes = 0;
    int32_t ownsBuffer = 0;  // -1: FreeSurface releases buffer; page surfaces keep their offset here
    uint8_t* buffer = nullptr;  // top-left pixel; rows are stored top row first
    int32_t absMaxX = 0;
    int32_t absMaxY = 0;
    int32_t absMinX = 0;
    int32_t absMinY = 0;
    int32_t bitsPerPixel = 0;
    int32_t bytesPerLine = 0;
    int32_t maskColor = 0;
    int32_t reserved = 0;
};

struct View {
    int32_t orgX, orgY, maxX, maxY, minX, minY;
};

// The single current surface and the single source slot of the graphics core.
extern Surface CurrentSurface;
extern Surface SourceSurface;

int PixelBytes(int bitsPerPixel);

int NewSurface(Surface* s, int width, int height, signed char bitsPerPixel);
int WrapSurface(Surface* s, int width, int height, signed char bitsPerPixel, void* buffer);
void FreeSurface(Surface* s);
void DetachSurface(Surface* s);

void SetSurfaceOrigin(Surface* s, int orgX, int orgY);
void SetSurfaceView(Surface* s, const View* v);
void SetSurfaceAbsView(Surface* s, const View* v);
void ClipSurfaceView(Surface* s, const View* v);
void ClipSurfaceAbsView(Surface* s, const View* v);
void GetSurfaceView(const Surface* s, View* v);
void GetSurfaceAbsView(const Surface* s, View* v);

int SelectSurface(const Surface* s);
void GetSelectedSurface(Surface* out);
void SelectSourceSurface(const Surface* s);
int MaxSurfaceRows();

void CopySurfacePixels(Surface* dst, const Surface* src);

// Address of the pixel at (x, y) relative to the origin of s.
inline uint8_t* SurfacePixelAddress(const Surface* s, int x, int y) {
    return s->origin + static_cast<intptr_t>(x) * PixelBytes(s->bitsPerPixel) -
           static_cast<intptr_t>(y) * s->bytesPerLine;
}
