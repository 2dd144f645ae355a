// Palette tables of the 8-bpp flavour (direct RGB15/RGB16/32-bit tables, the inverse table and
// the shading table), the nearest-colour searches that build them, and the 8 <-> 16 conversions.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

// A palette is 256 entries of four bytes: blue, green, red and an ignored byte.
inline constexpr int kPaletteEntries = 256;

struct PaletteTableSet {
    uint16_t rgb15[256];       // (red / 8) << 10 | (green / 8) << 5 | blue / 8
    uint16_t rgb16[256];       // (red / 8) << 11 | (green / 4) << 5 | blue / 8
    uint32_t rgb32[256];       // red << 16 | green << 8 | blue
    uint8_t inverse[32768];    // 15-bit colour (red5 << 10 | green5 << 5 | blue5) -> nearest index
    uint8_t shade[256][64];    // colour index, intensity 0 (black) .. 31/32 (itself) .. 63 (white)
};

// The current palette's tables, one set for the whole library.
extern PaletteTableSet PaletteTables;

int NearestPaletteIndex(int first, int last, int blue, int green, int red, const uint8_t* palette);
int NearestPaletteIndexHue(int first, int last, int blue, int green, int red, const uint8_t* palette,
                           double weight);
int HueClass(int first, int second, int third);

void BuildPaletteTables(const uint8_t* palette);
void BuildPaletteTablesHue(const uint8_t* palette, double weight);
void BuildShadeTable(const uint8_t* palette);
void BuildShadeTableHue(const uint8_t* palette, double weight);

// Whole-surface conversions through the tables; nothing happens unless both surfaces have
// buffers, the depths named and the same size.
void Convert8To16(Surface* destination, const Surface* source);
void Convert16To8(Surface* destination, const Surface* source);
