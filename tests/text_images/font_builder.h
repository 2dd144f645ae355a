// Builds FCHR images in memory for the font and text tests.
#pragma once

#include <cstdint>
#include <vector>

// A row takes one 32-bit word up to width 32 and two words from 33 on. The number of rows becomes
// the glyph's height, stored in one byte.
struct TestGlyph {
    int code;
    int advance;
    int yOffset;
    int width;
    std::vector<uint64_t> rows;  // bottom row first, bit 0 = leftmost column
};

struct TestFontHeader {
    int lineHeight = 10;
    int top = 7;
    int bottom = -2;
    int rightToLeft = 0;
};

// Codes not listed get an empty glyph, 1 column by 1 row, of the given advance.
inline std::vector<uint8_t> BuildFont(const std::vector<TestGlyph>& glyphs, TestFontHeader h = {},
                                      int otherAdvance = 0) {
    std::vector<TestGlyph> all(256);
    // The code is used as the index, so a listed code must lie in 0..255; when a code is listed
    // twice, the last one wins.
    for (int c = 0; c < 256; ++c) all[c] = TestGlyph{c, otherAdvance, 0, 1, {0}};
    for (const TestGlyph& g : glyphs) all[g.code] = g;
    std::vector<uint8_t> bytes(2176, 0);
    std::vector<uint8_t> bitmaps;
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Code 0 is skipped, so its record at 128 stays zero; the record of code 255 ends exactly at
    // 2176.
    for (int c = 1; c < 256; ++c) {
        const TestGlyph& g = all[c];
        const size_t at = 128 + 8 * static_cast<size_t>(c);
        // The offset counts from the start of the bitmap block, so it must be taken before this
        // glyph's rows are appended.
        put32(bytes, at, static_cast<uint32_t>(bitmaps.size()));
        // Only the low byte is kept: an advance of -8 is stored as 0xF8.
        bytes[at + 4] = static_cast<uint8_t>(g.advance);
        bytes[at + 5] = static_cast<uint8_t>(g.yOffset);
        bytes[at + 6] = static_cast<uint8_t>(g.rows.size());
        bytes[at + 7] = static_cast<uint8_t>(g.width);
        for (uint64_t row : g.rows) {
            const int words = g.width < 33 ? 1 : 2;
            for (int i = 0; i < 4 * words; ++i) bitmaps.push_back(static_cast<uint8_t>(row >> (8 * i)));
        }
    }
    bytes[0] = 'F', bytes[1] = 'C', bytes[2] = 'H', bytes[3] = 'R';
    bytes[4] = static_cast<uint8_t>(h.lineHeight);
    bytes[5] = static_cast<uint8_t>(h.top);
    bytes[6] = static_cast<uint8_t>(h.bottom);
    bytes[7] = static_cast<uint8_t>(h.rightToLeft);
    put32(bytes, 8, static_cast<uint32_t>(bitmaps.size()));
    put32(bytes, 12, 2176);
    bytes.insert(bytes.end(), bitmaps.begin(), bitmaps.end());
    return bytes;
}
