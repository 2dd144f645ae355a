// Glyph drawing: a whole-glyph path without per-pixel tests and a clipped path that trims the
// columns and rows once per glyph. One template serves both pixel depths.
#include "text_images/text.h"

#include <algorithm>
#include <cstring>

namespace {

// Assembles the word from single bytes, low byte first, so the font data needs no alignment and
// the host's byte order does not matter.
uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Bit 0 is the leftmost pixel. Clear bits leave the surface as it was, and the loop stops as soon
// as no set bits remain. count keeps columns beyond the right clip edge from being drawn.
template <typename Pixel>
void PutRow(uint8_t* dst, uint64_t bits, int count, Pixel color) {
    auto* p = reinterpret_cast<Pixel*>(dst);
    for (int i = 0; i < count && bits != 0; ++i, bits >>= 1) {
        if (bits & 1) std::memcpy(p + i, &color, sizeof color);
    }
}

// left and low name the glyph's bottom-left pixel, with y growing upwards. They are 64-bit so that
// adding the glyph's size near the int limits cannot overflow.
template <typename Pixel>
void DrawGlyph(const FontGlyph& g, int64_t left, int64_t low) {
    const Surface& cs = CurrentSurface;
    if (cs.buffer == nullptr) return;
    const int64_t right = left + g.width - 1;
    const int64_t high = low + g.height - 1;
    if (right < cs.minX || high < cs.minY || left > cs.maxX || low > cs.maxY) return;

    const int rowBytes = g.width < 33 ? 4 : 8;
    const uint8_t* rows = FontGlyphRows(&CurrentFont, g);
    const auto color = static_cast<Pixel>(CurrentFont.textColor);
    auto rowBits = [&](const uint8_t* r) {
        uint64_t bits = LoadU32(r);
        if (rowBytes == 8) bits |= static_cast<uint64_t>(LoadU32(r + 4)) << 32;
        return bits;
    };

    int skipColumns = 0;
    int skipRows = 0;
    int columns = g.width;
    int rowCount = g.height;
    if (!(right <= cs.maxX && high <= cs.maxY && left >= cs.minX && low >= cs.minY)) {
        // With minX 10, left 7 and width 8, right is 14: three columns are skipped and 14 - 10 + 1
        // = 5 remain. The rejection test above keeps skipColumns below the width, so the later
        // shift stays under 64 for glyphs of at most 64 columns.
        if (left < cs.minX) skipColumns = static_cast<int>(cs.minX - left);
        if (low < cs.minY) skipRows = static_cast<int>(cs.minY - low);
        columns = static_cast<int>(std::min<int64_t>(right, cs.maxX) - (left + skipColumns) + 1);
        rowCount = static_cast<int>(std::min<int64_t>(high, cs.maxY) - (low + skipRows) + 1);
        if (columns <= 0 || rowCount <= 0) return;
    }
    const uint8_t* src = rows + static_cast<size_t>(skipRows) * rowBytes;
    // The address is taken only after trimming, so it names a pixel inside the view. Source rows
    // run bottom to top, hence dst steps back one line per row.
    uint8_t* dst = SurfacePixelAddress(&cs, static_cast<int>(left + skipColumns), static_cast<int>(low + skipRows));
    for (int r = 0; r < rowCount; ++r, src += rowBytes, dst -= cs.bytesPerLine) {
        PutRow<Pixel>(dst, rowBits(src) >> skipColumns, columns, color);
    }
}

int LineStart() { return CurrentFont.rightToLeft ? CurrentSurface.maxX : CurrentSurface.minX; }

template <typename Pixel>
void DrawString(const char* s) {
    Font& f = CurrentFont;
    if (f.glyphTable == nullptr || s == nullptr) return;
    // 64-bit cursor arithmetic: extreme cursor values wrap instead of overflowing.
    int64_t x = f.textX;
    for (const char* p = s;; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        if (c == 0) break;
        if (c == 13) {
            x = LineStart();
        } else if (c == 10) {
            // Down is a smaller y. A line feed also returns to the line start, so CR LF acts like
            // LF alone.
            f.textY = static_cast<int32_t>(static_cast<int64_t>(f.textY) - f.lineStep);
            x = LineStart();
        } else if (c == 9) {
            // A tab is a fixed step from the cursor, not a stop: 4 spaces of advance 5 move it 20
            // pixels.
            x += f.tabSpaces * f.glyphTable[32].advance;
        } else {
            const FontGlyph& g = f.glyphTable[c];
            // From x 100, an advance of -6 draws at 95 and leaves the cursor at 94, a net move of
            // exactly -6.
            if (g.advance < 0) x += g.advance + 1;  // the glyph ends at the old cursor
            DrawGlyph<Pixel>(g, x, static_cast<int64_t>(f.textY) + g.yOffset);
            if (g.advance > 0) x += g.advance;
            if (g.advance < 0) x -= 1;
        }
        x = static_cast<int32_t>(x);
    }
    f.textX = static_cast<int32_t>(x);
}

template <typename Pixel>
int DrawAligned(const char* s, int mode) {
    if (static_cast<unsigned>(mode) > 5) return mode;
    CurrentFont.textX = AlignedTextX(s, mode);
    // DrawString moves textX, so the start must be read first.
    const int start = CurrentFont.textX;
    DrawString<Pixel>(s);
    return start;
}

template <typename Pixel>
int DrawAlignedInView(const char* s, int mode) {
    View saved;
    GetSurfaceView(&CurrentSurface, &saved);
    const int result = DrawAligned<Pixel>(s, mode);
    SetSurfaceView(&CurrentSurface, &saved);
    return result;
}

}  // namespace

void DrawText8(const char* s) { DrawString<uint8_t>(s); }
void DrawText16(const char* s) { DrawString<uint16_t>(s); }

void DrawTextAt8(int x, int y, const char* s) {
    SetTextCursor(x, y);
    DrawString<uint8_t>(s);
}
void DrawTextAt16(int x, int y, const char* s) {
    SetTextCursor(x, y);
    DrawString<uint16_t>(s);
}

int DrawTextAligned8(const char* s, int mode) { return DrawAligned<uint8_t>(s, mode); }
int DrawTextAligned16(const char* s, int mode) { return DrawAligned<uint16_t>(s, mode); }

int DrawTextAlignedAt8(int y, const char* s, int mode) {
    // textY is set before the mode is checked, so an unknown mode draws nothing but still moves
    // the cursor's row.
    CurrentFont.textY = y;
    return DrawAligned<uint8_t>(s, mode);
}
int DrawTextAlignedAt16(int y, const char* s, int mode) {
    CurrentFont.textY = y;
    return DrawAligned<uint16_t>(s, mode);
}

int DrawTextAlignedInView8(const View*, const char* s, int mode) { return DrawAlignedInView<uint8_t>(s, mode); }
int DrawTextAlignedInView16(const View*, const char* s, int mode) { return DrawAlignedInView<uint16_t>(s, mode); }
