// Uncompressed Windows bitmaps: 24-bit files for RGB16 surfaces and 8-bit files with a
// 256-entry palette for 8-bit surfaces; loaders, writers and the writers' exact sizes.
#pragma once

#include "graphics/surface.h"

int ReadBmpFile16(Surface* s, const char* fileName);
int ReadBmpMemory16(Surface* s, const void* data, unsigned size);
int WriteBmpFile16(const Surface* s, const char* fileName);
int WriteBmpMemory16(const Surface* s, void* buffer);
int BmpSize16(const Surface* s);

int ReadBmpFile8(Surface* s, const char* fileName, unsigned char* palette);
int ReadBmpMemory8(Surface* s, const void* data, unsigned char* palette, unsigned size);
int WriteBmpFile8(const Surface* s, const char* fileName, const unsigned char* palette);
int WriteBmpMemory8(const Surface* s, void* buffer, const unsigned char* palette);
int BmpSize8(const Surface* s);
