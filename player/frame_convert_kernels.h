// The conversion kernels behind one table per instruction set, and the scalar pieces the fast
// kernels share for their tails.
#pragma once

#include <cstdint>

#include "graphics/cpu.h"

using YuvRowKernel = void (*)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count);
// One chroma row to full width (the 4:2:2 rows and the even 4:2:0 rows).
using ChromaSpreadKernel = void (*)(const uint8_t* q, uint8_t* out, int width);
// Two chroma rows to the full-width row between them (the odd 4:2:0 rows).
using ChromaBlendKernel = void (*)(const uint8_t* e, const uint8_t* n, uint8_t* out, int width);

struct YuvKernels {
    YuvRowKernel full;
    YuvRowKernel half;
    ChromaSpreadKernel spread;
    ChromaBlendKernel blend;
};

const YuvKernels& ScalarYuvKernels();
// Null when the library was built without that instruction set.
const YuvKernels* Sse2YuvKernels();
const YuvKernels* Avx2YuvKernels();
// The best table at or below level.
const YuvKernels& YuvKernelsFor(SimdLevel level);
// The table for CpuSimdLevel(), chosen on first use and again only when a test or benchmark
// forces another level.
const YuvKernels& ActiveYuvKernels();

// The pixel formula in plain int arithmetic; every intermediate fits in 16 bits, so this is
// the 16-bit lane arithmetic exactly. C++20 shifts of negative values are arithmetic.
inline uint16_t YuvPixel(int luma, int cb, int cr) {
    const int y = luma - 16;
    const int u = cb - 128;
    const int v = cr - 128;
    const int l = (y * 73) >> 6;
    int r = l + ((v * 100) >> 6);
    int g = l - ((u * 24) >> 6) - ((v * 51) >> 6);
    int b = l + ((u * 1) >> 6) + 2 * u;
    r = r < 0 ? 0 : (r > 255 ? 255 : r);
    g = g < 0 ? 0 : (g > 255 ? 255 : g);
    b = b < 0 ? 0 : (b > 255 ? 255 : b);
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Columns first .. width-1 of a spread row; first must be even.
inline void SpreadChromaSpan(const uint8_t* q, uint8_t* out, int first, int width) {
    for (int j = first; j < width; ++j) {
        const int k = j >> 1;
        out[j] = ((j & 1) == 0 || j == width - 1) ? q[k] : static_cast<uint8_t>((q[k] + q[k + 1]) >> 1);
    }
}

// Columns first .. width-1 of a blended row; first must be even.
inline void BlendChromaSpan(const uint8_t* e, const uint8_t* n, uint8_t* out, int first, int width) {
    for (int j = first; j < width; ++j) {
        const int k = j >> 1;
        out[j] = ((j & 1) == 0 || j == width - 1) ? static_cast<uint8_t>((e[k] + n[k]) >> 1)
                                                  : static_cast<uint8_t>((e[k] + e[k + 1] + n[k] + n[k + 1]) >> 2);
    }
}
