// Placing one surface into the current surface (plain, mirrored, keyed, tinted, mixed), the same
// colour operations over whole buffers, whole-buffer clears and the palette conversion to RGB16.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

// Blit flags.
inline constexpr int kBlitMirrorX = 1;
inline constexpr int kBlitMirrorY = 2;

// Placement blits: the source's view origin goes to (x, y) of the current view; the source is
// first copied into SourceSurface. Blend colour: tint in bits 0..15, level in bits 24..28.
// Mix level: bits 0..4; level 0 draws nothing.
void Blit16(const Surface* source, int x, int y, int flags);
void BlitKeyed16(const Surface* source, int x, int y, int flags);
void BlitTinted16(const Surface* source, int x, int y, int flags, uint32_t blendColour);
void BlitKeyedTinted16(const Surface* source, int x, int y, int flags, uint32_t blendColour);
void BlitMixed16(const Surface* source, int x, int y, int flags, uint32_t level);
void BlitKeyedMixed16(const Surface* source, int x, int y, int flags, uint32_t level);
void Blit8(const Surface* source, int x, int y, int flags);
void BlitKeyed8(const Surface* source, int x, int y, int flags);  // skips index 0

// Whole-buffer operations in buffer order, ignoring views and origins.
void TintSurface16(Surface* destination, const Surface* source, uint32_t blendColour);
void TintSurfaceKeyed16(Surface* destination, const Surface* source, uint32_t blendColour);
void MixSurface16(Surface* destination, const Surface* source, uint32_t level);
void MixSurfaceKeyed16(Surface* destination, const Surface* source, uint32_t level);

// Clear the current surface's whole buffer, ignoring its view.
void FillSurface16(int colour);
void FillSurface8(int index);
// FillSurface16(colour) followed by Blit16(source, x, y, 0), with the same result, but pixels the
// blit covers are written once.
void FillSurfaceAround16(int colour, const Surface* source, int x, int y);

// palette: 256 entries of blue, green, red and an unused byte.
void Convert8To16ByPalette(Surface* destination, const Surface* source, const uint8_t* palette);
