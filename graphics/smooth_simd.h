// The vector smoothing kernel, written once over the 16-bit lane operations of blit_lanes.h and
// built for each instruction set by smooth_sse2.cpp and smooth_avx2.cpp. Include only from those.
#pragma once

#include <cstring>

#include "graphics/blit_lanes.h"

namespace {  // each including file gets its own copy, compiled for its instruction set

// Each output row is made in two passes. The first sums every column over the three source rows
// (a zero row stands in above the top and below the bottom) into three component planes; the
// second adds three neighbouring columns of those sums (zero columns beyond the edges) and
// divides with one high multiply whose factor, taken per column, picks 4, 6 or 9 pixels.
// Blue (p & 0x1F) and red (p >> 11) sums are at most 279 and divide as
// floor(S * 16m / 65536) = floor(S * m / 4096), m = 455, 682 or 1024 (S / 4). Green stays in
// place (sums below 65536); the same product then has the wanted quotient in bits 5..10 and
// only fraction bits below them, which the mask clears.
template <class O>
void VectorSmooth(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, int width,
                  int height, uint16_t* scratch) {
    using V = typename O::V;
    constexpr int n = O::kLanes;
    const int padded = (width + n - 1) / n * n;
    // Planes start one word before a 64-byte boundary, so that the column sums (stored from
    // index 1) are stored aligned and never split a cache line.
    const int planeLength = (padded + n + 31) / 32 * 32;
    auto aligned = [](uint16_t* p) {
        const auto at = reinterpret_cast<uintptr_t>(p + 1);
        return p + ((64 - at % 64) % 64) / 2;
    };

    uint16_t* const blueSums = aligned(scratch);
    uint16_t* const greenSums = blueSums + planeLength;
    uint16_t* const redSums = greenSums + planeLength;
    uint16_t* const zeroRow = redSums + planeLength;
    uint16_t* const edgeFactors = zeroRow + padded;
    uint16_t* const innerFactors = edgeFactors + padded;

    std::memset(blueSums, 0, sizeof(uint16_t) * static_cast<size_t>(3 * planeLength + padded));
    for (int x = 0; x < padded; ++x) {
        const bool side = x == 0 || x == width - 1;
        edgeFactors[x] = side ? 1024 * 16 : 682 * 16;
        innerFactors[x] = side ? 682 * 16 : 455 * 16;
    }

    const V blueMask = O::Set1(0x001F);
    const V greenMask = O::Set1(0x07E0);
    const int fullEnd = width / n * n;

    for (int row = 0; row < height; ++row) {
        const auto* above = row > 0 ? src + (row - 1) * srcStride : reinterpret_cast<const uint8_t*>(zeroRow);
        const auto* middle = src + row * srcStride;
        const auto* below = row + 1 < height ? src + (row + 1) * srcStride : reinterpret_cast<const uint8_t*>(zeroRow);

        // Plane index x + 1 holds column x, so planes[x .. x + 2] is the block around column x.
        auto columnSums = [&](V a, V m, V b, int x) {
            O::Store(blueSums + 1 + x, O::Add(O::Add(O::And(a, blueMask), O::And(m, blueMask)), O::And(b, blueMask)));
            O::Store(greenSums + 1 + x,
                     O::Add(O::Add(O::And(a, greenMask), O::And(m, greenMask)), O::And(b, greenMask)));
            O::Store(redSums + 1 + x, O::Add(O::Add(O::template Srli<11>(a), O::template Srli<11>(m)),
                                             O::template Srli<11>(b)));
        };
        for (int x = 0; x < fullEnd; x += n)
            columnSums(O::Load(above + 2 * x), O::Load(middle + 2 * x), O::Load(below + 2 * x), x);
        if (fullEnd < width) {
            // Columns past the edge stay zero, as the right-hand neighbours of the last column.
            alignas(32) uint16_t rest[3][n] = {};
            const size_t bytes = static_cast<size_t>(width - fullEnd) * 2;
            std::memcpy(rest[0], above + 2 * fullEnd, bytes);
            std::memcpy(rest[1], middle + 2 * fullEnd, bytes);
            std::memcpy(rest[2], below + 2 * fullEnd, bytes);
            columnSums(O::Load(rest[0]), O::Load(rest[1]), O::Load(rest[2]), fullEnd);
        }

        const bool edgeRow = row == 0 || row == height - 1;
        const uint16_t* factors = edgeRow ? edgeFactors : innerFactors;
        // Only the first and last columns divide by fewer pixels than the rest of the row.
        const V middleFactor = O::Set1(static_cast<uint16_t>(edgeRow ? 682 * 16 : 455 * 16));
        uint8_t* d = dst + row * dstStride;
        auto block = [&](int x, V f) {
            const V blue = O::Add(O::Add(O::Load(blueSums + x), O::Load(blueSums + x + 1)), O::Load(blueSums + x + 2));
            const V green =
                O::Add(O::Add(O::Load(greenSums + x), O::Load(greenSums + x + 1)), O::Load(greenSums + x + 2));
            const V red = O::Add(O::Add(O::Load(redSums + x), O::Load(redSums + x + 1)), O::Load(redSums + x + 2));
            return O::Or(O::Or(O::MulHi(blue, f), O::And(O::MulHi(green, f), greenMask)),
                         O::template Slli<11>(O::MulHi(red, f)));
        };
        int x = 0;
        if (fullEnd > 0) {
            O::Store(d, block(0, O::Load(factors)));
            x = n;
        }
        for (; x + n < width; x += n) O::Store(d + 2 * x, block(x, middleFactor));
        for (; x < fullEnd; x += n) O::Store(d + 2 * x, block(x, O::Load(factors + x)));
        if (fullEnd < width) {
            alignas(32) uint16_t rest[n];
            O::Store(rest, block(fullEnd, O::Load(factors + fullEnd)));
            std::memcpy(d + 2 * fullEnd, rest, static_cast<size_t>(width - fullEnd) * 2);
        }
    }
}

}  // namespace
