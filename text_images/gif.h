// GIF reading: the first image of a file with a 256-entry colour table, decoded into an 8-bit
// surface of colour indexes, with the palette as blue, green, red entries of 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/surface.h"

int ReadGifFile(Surface* s, const char* fileName, unsigned char* palette);
int ReadGifMemory(Surface* s, const void* data, unsigned char* palette, int size);

// The decoder on its own: codes of GIF LZW with 8-bit roots (the leading Clear included),
// written into out from its first byte. Stops at End, at the first code it cannot decode, at
// the end of the stream or when out is full; returns the number of pixels written.
size_t DecodeGifLzw(const uint8_t* stream, size_t streamBytes, uint8_t* out, size_t outBytes);
