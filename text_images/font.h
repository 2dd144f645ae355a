// FCHR bitmap fonts: the Font record, the current font with its text cursor and colour, and the
// measuring and alignment operations that layout and caret placement use.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

// One glyph of a loaded font. In the loaded block, bitmap is the offset of the glyph's first
// (bottom) row from the start of the bitmaps, which follow the 256 entries; a native address
// would not fit the 8-byte entry on a 64-bit machine.
struct FontGlyph {
    uint32_t bitmap;
    int8_t advance;  // negative in right-to-left fonts
    int8_t yOffset;  // row of the glyph's bottom row relative to the baseline
    uint8_t height;
    uint8_t width;  // 1..64; rows are one 32-bit word up to 32 columns, two words beyond
};
static_assert(sizeof(FontGlyph) == 8, "the glyph table is 256 entries of 8 bytes");

constexpr int kFontHeaderBytes = 128;
constexpr int kFontTableBytes = 2048;

struct Font {
    FontGlyph* glyphTable = nullptr;  // the loaded block: 256 entries, then the bitmaps
    uint8_t lineHeight = 0;
    uint8_t lineStep = 0;  // downward step of a line feed
    int8_t bottom = 0;     // lowest glyph row relative to the baseline (negative for descenders)
    int8_t top = 0;        // highest glyph row relative to the baseline
    uint8_t rightToLeft = 0;
    uint8_t tabSpaces = 0;  // a TAB advances this many spaces
    int32_t textX = 0;      // cursor column: where the next glyph starts (ends, right to left)
    int32_t textY = 0;      // cursor baseline row
    uint32_t textColor = 0;
    int32_t reserved[2] = {0, 0};
};

// The font all text operations use; a copy made by SelectFont, cursor and colour included.
extern Font CurrentFont;

int ReadFontFile(Font* f, const char* fileName);
int ReadFontMemory(Font* f, const void* data, int size);
void FreeFont(Font* f);
void SelectFont(const Font* f);
void GetSelectedFont(Font* f);

// Address of the first row of a glyph of a loaded font.
inline const uint8_t* FontGlyphRows(const Font* f, const FontGlyph& g) {
    return reinterpret_cast<const uint8_t*>(f->glyphTable) + kFontTableBytes + g.bitmap;
}

void SetTextCursor(int x, int y);
void SetTextColor(unsigned color);
void SetTextStyle(int x, int y, unsigned color);
void SetTextStart();
void SetTextStartInView(const View* v);
int CentredTextY();
int CentredTextYInView(const View* v);

int MeasureText(const char* s);
int MeasureTextN(const char* s, int n);
int TextIndexAtWidth(const char* s, int w);

// Alignment modes: 0 at the cursor, 1 centred, 2 line start, 3 line end, 4 flush left,
// 5 flush right; any other value is returned as it is.
int AlignedTextX(const char* s, int mode);
int AlignedTextXInView(const View* v, const char* s, int mode);
