// FCHR: ReadFontMemory, then every code measured and drawn, in both depths, into small surfaces
// whose clip rectangle the text overhangs on all four sides.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "text_images/font.h"
#include "text_images/text.h"

namespace {

void DrawEverywhere(int bits, const char* text) {
    Surface s;
    FUZZ_CHECK(NewSurface(&s, 48, 24, static_cast<signed char>(bits)));
    std::memset(s.buffer, 0, static_cast<size_t>(s.sizeBytes));
    // The clip is an inner rectangle, so glyphs cross each of its edges.
    const View v = {8, 6, 24, 10, -4, -3};
    SetSurfaceView(&s, &v);
    FUZZ_CHECK(SelectSurface(&s));
    const int rows[] = {-40, -6, 0, 5, 12, 40};
    for (const int y : rows) {
        for (const int x : {-300, -20, 0, 20, 300}) {
            if (bits == 8) {
                DrawTextAt8(x, y, text);
            } else {
                DrawTextAt16(x, y, text);
            }
        }
    }
    for (int mode = 0; mode <= 6; ++mode) {
        SetTextCursor(3, 4);
        if (bits == 8) {
            DrawTextAligned8(text, mode);
            DrawTextAlignedInView8(nullptr, text, mode);
        } else {
            DrawTextAligned16(text, mode);
            DrawTextAlignedInView16(nullptr, text, mode);
        }
    }
    SetTextStart();
    if (bits == 8) {
        DrawText8(text);
    } else {
        DrawText16(text);
    }
    // Nothing may land outside the clip rectangle.
    const int pixelBytes = bits / 8;
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* row = s.buffer + static_cast<size_t>(s.height - 1 - y) * s.bytesPerLine;
        for (int x = 0; x < s.width; ++x) {
            if (x >= s.absMinX && x <= s.absMaxX && y >= s.absMinY && y <= s.absMaxY) continue;
            for (int b = 0; b < pixelBytes; ++b) FUZZ_CHECK(row[x * pixelBytes + b] == 0);
        }
    }
    FreeSurface(&s);
    CurrentSurface = Surface();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return -1;
    Font f;
    if (!ReadFontMemory(&f, data, static_cast<int>(size))) {
        FUZZ_CHECK(f.glyphTable == nullptr);
        return 0;
    }
    SelectFont(&f);
    SetTextColor(0xFFFF);

    // Every code once (0 ends the string, so it is left out), with line feeds, returns and tabs
    // at both ends so that the cursor moves in every way.
    std::vector<char> text;
    for (int c = 1; c < 256; ++c) text.push_back(static_cast<char>(c));
    for (const char c : {'\n', '\r', '\t', 'A', '\n'}) text.push_back(c);
    text.push_back('\0');

    MeasureText(text.data());
    for (const int n : {0, 1, 8, 255, 1 << 20}) MeasureTextN(text.data() + 1, n);
    for (const int w : {-1, 0, 5, 100, 1 << 30}) TextIndexAtWidth(text.data(), w);
    CentredTextY();
    const View v = {0, 0, 30, 20, 0, 0};
    AlignedTextXInView(&v, text.data(), 1);
    CentredTextYInView(&v);
    DrawEverywhere(16, text.data());
    DrawEverywhere(8, text.data());

    FreeFont(&f);
    CurrentFont = Font();
    return 0;
}
