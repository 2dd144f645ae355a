// Rasterises an outline font into an FCHR bitmap font: monochrome, hinted, one glyph per
// ISO-8859-1 code. Codes without a printable character get an empty glyph of no advance.
//
//   make_font FONT.ttf PIXEL_SIZE OUT.chr [PREVIEW.pgm]
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Glyph {
    int advance = 0;
    int yOffset = 0;
    int width = 1;
    std::vector<uint64_t> rows{0};  // bottom row first, bit 0 = leftmost column
};

bool Printable(int code) { return (code >= 0x20 && code <= 0x7E) || code >= 0xA0; }

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FONT.ttf PIXEL_SIZE OUT.chr [PREVIEW.pgm]\n", argv[0]);
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    // Fractional pixel sizes are allowed: the size in 26.6 fixed point at 72 dpi is in pixels.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::atof(argv[2]) * 64 + 0.5), 72, 72);

    std::vector<Glyph> glyphs(256);
    int top = -128, bottom = 127;
    for (int code = 1; code < 256; ++code) {
        if (!Printable(code)) continue;
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) {
            std::fprintf(stderr, "no glyph for code %d\n", code);
            return 1;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        Glyph& g = glyphs[code];
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (bm.rows == 0 || bm.width == 0) continue;  // blank: the space and the no-break space
        // Glyph boxes start at the cursor, so a left bearing becomes leading empty columns; a
        // negative one is dropped (the glyph moves right by it).
        const int left = std::max(0, slot->bitmap_left);
        g.width = left + static_cast<int>(bm.width);
        if (g.width > 64) {
            std::fprintf(stderr, "glyph %d is %d columns wide\n", code, g.width);
            return 1;
        }
        g.yOffset = slot->bitmap_top - static_cast<int>(bm.rows);
        g.rows.assign(bm.rows, 0);
        for (unsigned r = 0; r < bm.rows; ++r) {
            const unsigned char* line = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
            uint64_t bits = 0;
            for (unsigned x = 0; x < bm.width; ++x) {
                if (line[x >> 3] & (0x80 >> (x & 7))) bits |= uint64_t{1} << (left + x);
            }
            g.rows[bm.rows - 1 - r] = bits;
        }
        top = std::max(top, g.yOffset + static_cast<int>(g.rows.size()) - 1);
        bottom = std::min(bottom, g.yOffset);
    }
    // The face's own line spacing: accented capitals may reach into the descender row of the
    // line above, as they do in the outline font.
    const int lineHeight = static_cast<int>((face->size->metrics.height + 32) >> 6);

    // Header, glyph table, then the bitmaps in code order.
    std::vector<uint8_t> file(2176, 0);
    std::vector<uint8_t> bitmaps;
    for (int code = 1; code < 256; ++code) {
        const Glyph& g = glyphs[code];
        const size_t at = 128 + 8 * static_cast<size_t>(code);
        Put32(file, at, static_cast<uint32_t>(bitmaps.size()));
        file[at + 4] = static_cast<uint8_t>(static_cast<int8_t>(g.advance));
        file[at + 5] = static_cast<uint8_t>(static_cast<int8_t>(g.yOffset));
        file[at + 6] = static_cast<uint8_t>(g.rows.size());
        file[at + 7] = static_cast<uint8_t>(g.width);
        for (uint64_t bits : g.rows) {
            const int words = g.width < 33 ? 1 : 2;
            for (int w = 0; w < words; ++w) {
                for (int i = 0; i < 4; ++i) bitmaps.push_back(static_cast<uint8_t>(bits >> (32 * w + 8 * i)));
            }
        }
    }
    file[0] = 'F';
    file[1] = 'C';
    file[2] = 'H';
    file[3] = 'R';
    file[4] = static_cast<uint8_t>(lineHeight);
    file[5] = static_cast<uint8_t>(static_cast<int8_t>(top));
    file[6] = static_cast<uint8_t>(static_cast<int8_t>(bottom));
    file[7] = 0;
    Put32(file, 8, static_cast<uint32_t>(bitmaps.size()));
    Put32(file, 12, 2176);
    file.insert(file.end(), bitmaps.begin(), bitmaps.end());

    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%s: line %d, top %d, bottom %d, %zu bitmap bytes\n", argv[3], lineHeight, top, bottom,
                bitmaps.size());

    if (argc > 4) {
        // 16 codes per line, rows 0x20..0xFF, for looking at the result.
        const int cell = 18;
        const int cols = 16, lines = 14;
        const int pw = cols * cell, ph = lines * lineHeight;
        std::vector<uint8_t> img(static_cast<size_t>(pw) * ph, 255);
        for (int code = 0x20; code < 256; ++code) {
            const Glyph& g = glyphs[code];
            const int cx = ((code - 0x20) % cols) * cell + 2;
            const int base = ((code - 0x20) / cols) * lineHeight + top;  // baseline row from the top
            for (size_t r = 0; r < g.rows.size(); ++r) {
                const int y = base - (g.yOffset + static_cast<int>(r));
                for (int x = 0; x < g.width; ++x) {
                    if ((g.rows[r] >> x) & 1) img[static_cast<size_t>(y) * pw + cx + x] = 0;
                }
            }
        }
        std::FILE* p = std::fopen(argv[4], "wb");
        if (p) {
            std::fprintf(p, "P5\n%d %d\n255\n", pw, ph);
            std::fwrite(img.data(), 1, img.size(), p);
            std::fclose(p);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
