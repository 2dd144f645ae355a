// 256-colour run-length PCX images for 8-bit surfaces: loaders, writers and the writers' size.
#pragma once

#include "graphics/surface.h"

int ReadPcxFile(Surface* s, const char* fileName, unsigned char* palette);
int ReadPcxMemory(Surface* s, const void* data, unsigned char* palette, unsigned size);
int WritePcxFile(const Surface* s, const char* fileName, const unsigned char* palette);
int WritePcxMemory(const Surface* s, void* buffer, const unsigned char* palette);
int PcxSize(const Surface* s);
