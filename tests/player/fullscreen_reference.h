// Expected full-screen images worked out independently of the player: the Y'CbCr formula, the
// centred and fitted placements, the 3 x 3 smoothing and the darkened overlay strip.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/blit.h"
#include "graphics/surface.h"
#include "text_images/bmp.h"
#include "text_images/font.h"
#include "text_images/text.h"

namespace fsref {

// RGB16 pixels, rows top first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels;
    Image() = default;
    Image(int w, int h, uint16_t fill = 0) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    uint16_t& At(int x, int row) { return pixels[static_cast<size_t>(row) * width + x]; }
    uint16_t At(int x, int row) const { return pixels[static_cast<size_t>(row) * width + x]; }
};

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// One pixel of the conversion: gains in 1/64, flooring shifts, no rounding, plain truncation.
inline uint16_t YuvPixel(int Y, int Cb, int Cr) {
    const int y = Y - 16, u = Cb - 128, v = Cr - 128;
    const int l = (y * 73) >> 6;
    const int r = Clamp255(l + ((v * 100) >> 6));
    const int g = Clamp255(l - ((u * 24) >> 6) - ((v * 51) >> 6));
    const int b = Clamp255(l + ((u * 1) >> 6) + 2 * u);
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// A planar 4:2:0 frame (as FFmpeg writes rawvideo yuv420p), nearest chroma.
inline Image ConvertI420(const uint8_t* frame, int w, int h) {
    Image out(w, h);
    const uint8_t* yp = frame;
    const uint8_t* up = frame + static_cast<size_t>(w) * h;
    const uint8_t* vp = up + static_cast<size_t>(w / 2) * (h / 2);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x)
            out.At(x, row) = YuvPixel(yp[row * w + x], up[(row / 2) * (w / 2) + x / 2], vp[(row / 2) * (w / 2) + x / 2]);
    return out;
}

// The frame at its own size in the middle of a black screen: its bottom-left pixel at
// ((W-1-w)/2, (H-1-h)/2) counting rows upward, divisions truncating toward zero.
inline Image Centred(const Image& frame, int screenW, int screenH) {
    Image out(screenW, screenH, 0);
    const int x0 = (screenW - 1 - frame.width) / 2;
    const int y0 = (screenH - 1 - frame.height) / 2;
    for (int row = 0; row < frame.height; ++row) {
        const int screenRow = screenH - 1 - (y0 + (frame.height - 1 - row));
        if (screenRow < 0 || screenRow >= screenH) continue;
        for (int x = 0; x < frame.width; ++x) {
            const int sx = x0 + x;
            if (sx >= 0 && sx < screenW) out.At(sx, screenRow) = frame.At(x, row);
        }
    }
    return out;
}

// Nearest-neighbour stretch over the whole screen in 20.12 steps: screen column x takes frame
// column x * ((w-1 << 12) / (W-1)) >> 12, rows likewise counted from the bottom.
inline int Scaled(int k, int span, int size) { return (k * (((size - 1) << 12) / span)) >> 12; }

inline Image Fitted(const Image& frame, int screenW, int screenH) {
    Image out(screenW, screenH);
    for (int row = 0; row < screenH; ++row) {
        const int up = screenH - 1 - row;
        const int frameRow = frame.height - 1 - Scaled(up, screenH - 1, frame.height);
        for (int x = 0; x < screenW; ++x) out.At(x, row) = frame.At(Scaled(x, screenW - 1, frame.width), frameRow);
    }
    return out;
}

// 3 x 3 box average per component over the pixels that exist: /4 at corners, *682/4096 along
// edges, *455/4096 inside.
inline Image Smoothed(const Image& in) {
    Image out(in.width, in.height);
    for (int row = 0; row < in.height; ++row) {
        for (int x = 0; x < in.width; ++x) {
            int n = 0, r = 0, g = 0, b = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = row + dy, xx = x + dx;
                    if (yy < 0 || yy >= in.height || xx < 0 || xx >= in.width) continue;
                    const uint16_t p = in.At(xx, yy);
                    r += p >> 11;
                    g += (p >> 5) & 63;
                    b += p & 31;
                    ++n;
                }
            }
            auto avg = [n](int sum) { return n == 4 ? sum / 4 : (n == 6 ? sum * 682 / 4096 : sum * 455 / 4096); };
            out.At(x, row) = static_cast<uint16_t>((avg(r) << 11) | (avg(g) << 5) | avg(b));
        }
    }
    return out;
}

// Black at level 5: each component keeps floor(c * 26 / 32).
inline uint16_t Shaded(uint16_t p) {
    const int r = (p >> 11) * 26 / 32, g = ((p >> 5) & 63) * 26 / 32, b = (p & 31) * 26 / 32;
    return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

// The overlay: the strip from the text start on the top line (x from the alignment, y from the
// baseline plus the font's bottom minus 1, one line high, the text's extent wide) is shaded,
// then the text's pixels are white. The glyph mask comes from the font's own text output.
inline void AddOverlay(Image* image, const Font& font, const char* text, int mode) {
    Surface scratch;
    NewSurface(&scratch, image->width, image->height, 16);
    SelectSurface(&scratch);
    FillSurface16(0);
    SelectFont(&font);
    SetTextStart();
    SetTextColor(0xFFFF);
    const int x1 = AlignedTextX(text, mode);
    const int y1 = CurrentFont.textY + CurrentFont.bottom - 1;
    const int x2 = x1 + MeasureText(text);
    const int y2 = y1 + CurrentFont.lineHeight;
    DrawTextAligned16(text, mode);
    for (int row = 0; row < image->height; ++row) {
        const int up = image->height - 1 - row;
        for (int x = 0; x < image->width; ++x) {
            uint16_t mask;
            std::memcpy(&mask, scratch.buffer + static_cast<size_t>(row) * scratch.bytesPerLine + 2 * x, 2);
            uint16_t& p = image->At(x, row);
            if (x >= x1 && x <= x2 && up >= y1 && up <= y2) p = Shaded(p);
            if (mask == 0xFFFF) p = 0xFFFF;
        }
    }
    FreeSurface(&scratch);
}

// A 24-bit BMP as written by the player (read with our loader), or an empty image.
inline Image ReadBmp(const std::string& path) {
    Surface s;
    if (!ReadBmpFile16(&s, path.c_str())) return Image();
    Image out(s.width, s.height);
    for (int row = 0; row < s.height; ++row)
        std::memcpy(&out.At(0, row), s.buffer + static_cast<size_t>(row) * s.bytesPerLine, static_cast<size_t>(s.width) * 2);
    FreeSurface(&s);
    return out;
}

// "" when equal, else where they first differ and how many pixels do.
inline std::string Compare(const Image& want, const Image& got) {
    if (want.width != got.width || want.height != got.height) {
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", want " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    }
    size_t bad = 0;
    std::string first;
    for (int row = 0; row < want.height; ++row) {
        for (int x = 0; x < want.width; ++x) {
            if (want.At(x, row) == got.At(x, row)) continue;
            if (bad++ == 0) {
                first = "first at column " + std::to_string(x) + ", row " + std::to_string(row) + " from the top: want " +
                        std::to_string(want.At(x, row)) + ", got " + std::to_string(got.At(x, row));
            }
        }
    }
    return bad == 0 ? std::string() : std::to_string(bad) + " pixels differ, " + first;
}

}  // namespace fsref
