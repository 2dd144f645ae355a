// FCHR loading, the current font, the text cursor, measuring and alignment.
#include "text_images/font.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/byte_reader.h"
#include "text_images/file_bytes.h"

// Loads FCHR fonts and runs the text operations on the selected one. A loader checks the font
// data, then copies table and bitmaps into one malloc block. SelectFont copies the Font record
// into CurrentFont, and the cursor, measuring and alignment calls work on that copy. Both records
// point to the same block, so it must stay loaded while the font is selected. Rows count upwards,
// and text in a right-to-left font runs left from the cursor.
Font CurrentFont;

namespace {

constexpr int kFontFileMinimum = kFontHeaderBytes + kFontTableBytes;  // 2176

uint32_t GlyphBytes(uint8_t width, uint8_t height) { return height * 4u * (width < 33 ? 1u : 2u); }

int LoadFont(Font* f, ByteReader file) {
    if (file.size < static_cast<size_t>(kFontFileMinimum)) return 0;
    const uint8_t* header = file.Span(kFontHeaderBytes);
    if (header == nullptr || std::memcmp(header, "FCHR", 4) != 0) return 0;
    ByteReader fields(header + 8, 8);
    const uint32_t bitmapSize = fields.U32();
    const uint32_t bitmapOffset = fields.U32();

    FontGlyph table[256];
    uint64_t sum = 0;
    for (FontGlyph& g : table) {
        g.bitmap = file.U32();
        g.advance = static_cast<int8_t>(file.U8());
        g.yOffset = static_cast<int8_t>(file.U8());
        g.height = file.U8();
        g.width = file.U8();
    }
    if (file.failed) return 0;
    for (int code = 1; code < 256; ++code) sum += GlyphBytes(table[code].width, table[code].height);
    // At most 255 glyphs of 255 rows and 8 bytes can be summed, so a match also limits bitmapSize
    // to 520200 before anything is allocated.
    if (sum != bitmapSize) return 0;
    // The size sum is the format's only consistency check; a glyph that could not be drawn or
    // whose rows lie outside the bitmaps would make every later draw read out of bounds.
    for (int code = 1; code < 256; ++code) {
        const FontGlyph& g = table[code];
        if (g.width == 0 || g.width > 64) return 0;
        // Added in 64 bits: in 32 bits an offset of 0xFFFFFFF0 plus 80 would wrap to 64 and could
        // pass.
        if (static_cast<uint64_t>(g.bitmap) + GlyphBytes(g.width, g.height) > bitmapSize) return 0;
    }
    if (!file.Seek(bitmapOffset)) return 0;
    const uint8_t* bitmaps = file.Span(bitmapSize);
    if (bitmaps == nullptr) return 0;

    auto* block = static_cast<uint8_t*>(std::malloc(kFontTableBytes + static_cast<size_t>(bitmapSize)));
    if (block == nullptr) return 0;
    table[0] = FontGlyph{0, 0, 0, 0, 0};  // code 0 ends a string and is never drawn
    std::memcpy(block, table, sizeof table);
    if (bitmapSize != 0) std::memcpy(block + kFontTableBytes, bitmaps, bitmapSize);

    // The font changes only from here on, so a failed load leaves it as it was. A block it already
    // holds is not released; FreeFont has to come first.
    f->glyphTable = reinterpret_cast<FontGlyph*>(block);
    f->lineHeight = header[4];
    f->lineStep = header[4];
    f->top = static_cast<int8_t>(header[5]);
    f->bottom = static_cast<int8_t>(header[6]);
    f->rightToLeft = header[7];
    f->tabSpaces = 8;
    return 1;
}

bool EndsLine(uint8_t c) { return c == 0 || c == 13 || c == 10; }

int Advance(const Font& f, uint8_t c) {
    if (c == 9) return f.tabSpaces * f.glyphTable[32].advance;
    return f.glyphTable[c].advance;
}

int AlignedX(int minX, int maxX, const char* s, int mode) {
    if (static_cast<unsigned>(mode) > 5) return mode;
    // One less than the summed advances, which suits inclusive edges: with maxX 99 and advances of
    // 30, w is 29 and text set flush right fills columns 70 to 99.
    const int w = MeasureText(s);
    const bool rtl = CurrentFont.rightToLeft != 0;
    switch (mode) {
        case 0: return CurrentFont.textX;
        case 1: return rtl ? (maxX + minX + w) / 2 : (maxX + minX - w) / 2;
        case 2: return rtl ? maxX : minX;
        case 3: return rtl ? minX + w : maxX - w;
        case 4: return rtl ? minX + w : minX;
        default: return rtl ? maxX : maxX - w;
    }
}

// The result is a baseline, so the descent is taken back out: for rows 0 to 99, lineHeight 16 and
// bottom -4 it is 49 - 8 + 4 = 45, and the line covers rows 41 to 56.
int CentredY(int minY, int maxY) { return (maxY + minY) / 2 - CurrentFont.lineHeight / 2 - CurrentFont.bottom; }

}  // namespace

int ReadFontFile(Font* f, const char* fileName) {
    WholeFile bytes;
    if (!ReadWholeFile(fileName, &bytes)) return 0;
    return LoadFont(f, ByteReader(bytes.data(), bytes.size()));
}

int ReadFontMemory(Font* f, const void* data, int size) {
    // Negative sizes are refused here, before the cast would turn them into huge ones.
    if (data == nullptr || size < kFontFileMinimum) return 0;
    return LoadFont(f, ByteReader(data, static_cast<size_t>(size)));
}

// A copy in CurrentFont keeps the old pointer, so another font must be selected before the next
// text call.
void FreeFont(Font* f) {
    std::free(f->glyphTable);
    f->glyphTable = nullptr;
    f->lineHeight = 0;
    f->lineStep = 0;
    f->bottom = 0;
    f->top = 0;
    f->rightToLeft = 0;
}

// Later cursor and colour changes stay in CurrentFont; GetSelectedFont carries them back to a
// record of the caller.
void SelectFont(const Font* f) { CurrentFont = *f; }
void GetSelectedFont(Font* f) { *f = CurrentFont; }

void SetTextCursor(int x, int y) {
    CurrentFont.textX = x;
    CurrentFont.textY = y;
}
void SetTextColor(unsigned color) { CurrentFont.textColor = color; }
void SetTextStyle(int x, int y, unsigned color) {
    SetTextCursor(x, y);
    SetTextColor(color);
}

void SetTextStart() {
    CurrentFont.textX = CurrentFont.rightToLeft ? CurrentSurface.maxX : CurrentSurface.minX;
    CurrentFont.textY = CurrentSurface.maxY - CurrentFont.top;
}

void SetTextStartInView(const View* v) {
    CurrentFont.textX = CurrentFont.rightToLeft ? v->maxX : v->minX;
    CurrentFont.textY = v->maxY - CurrentFont.top;
}

int CentredTextY() { return CentredY(CurrentSurface.minY, CurrentSurface.maxY); }
int CentredTextYInView(const View* v) { return CentredY(v->minY, v->maxY); }

int MeasureTextN(const char* s, int n) {
    if (CurrentFont.glyphTable == nullptr || s == nullptr || n <= 0) return 0;
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<uint8_t>(s[i]);
        if (EndsLine(c)) break;
        sum += Advance(CurrentFont, c);
    }
    // An empty line gives 0 rather than -1; a total advance of 1 gives 0 as well.
    if (sum == 0) return 0;
    return static_cast<int>((sum < 0 ? -sum : sum) - 1);
}

int MeasureText(const char* s) { return MeasureTextN(s, INT32_MAX); }

// Finds the character whose advance reaches w: with advances of 8 and w 20 the totals run 8, 16,
// 24, so the index is 2. A line that ends first gives the index of its terminator, and w 0 gives
// 0.
int TextIndexAtWidth(const char* s, int w) {
    if (CurrentFont.glyphTable == nullptr || s == nullptr) return 0;
    // Compared as unsigned, so a negative width never stops before the end of the line.
    const auto limit = static_cast<uint32_t>(w);
    uint32_t total = 0;
    int count = 0;
    for (;;) {
        if (total >= limit) break;
        const auto c = static_cast<uint8_t>(s[count]);
        ++count;
        if (EndsLine(c)) break;
        const int a = Advance(CurrentFont, c);
        total += static_cast<uint32_t>(a < 0 ? -a : a);
    }
    return count == 0 ? 0 : count - 1;
}

int AlignedTextX(const char* s, int mode) { return AlignedX(CurrentSurface.minX, CurrentSurface.maxX, s, mode); }
int AlignedTextXInView(const View* v, const char* s, int mode) { return AlignedX(v->minX, v->maxX, s, mode); }
