// The vector smoothing kernel, written once over the 16-bit lane operations of blit_lanes.h and
// built for each instruction set by smooth_sse2.cpp and smooth_avx2.cpp. Include only from those.
#pragma once

#include <cstring>

#include "graphics/blit_lanes.h"

namespace {  // each including file gets its own copy, compiled for its instruction set

// Components are split into three planes of 16-bit lanes, pre-multiplied by 16 so that the
// final division is one high multiply: floor(16 S * m / 65536) = floor(S * m / 4096), with m =
// 455 (9 pixels), 682 (6) or 1024 (4, that is S / 4). Each source row's three-column sums are
// made once and kept in a ring of three rows; a zero row and zero columns stand for the pixels
// beyond the edges, and the per-column multiplier picks the divisor. Sums stay below 9 * 1008.
template <class O>
void VectorSmooth(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, int width,
                  int height, uint16_t* scratch) {
    using V = typename O::V;
    constexpr int n = O::kLanes;
    const int padded = (width + n - 1) / n * n;
    const int planeLength = padded + n;

    uint16_t* planes[3];
    uint16_t* sums[3][3];
    uint16_t* p = scratch;
    for (auto& plane : planes) {
        plane = p;
        p += planeLength;
    }
    for (auto& slot : sums) {
        for (auto& component : slot) {
            component = p;
            p += padded;
        }
    }
    uint16_t* zeroRow = p;
    p += padded;
    uint16_t* edgeMultiplier = p;
    p += padded;
    uint16_t* innerMultiplier = p;

    std::memset(scratch, 0, sizeof(uint16_t) * static_cast<size_t>(3 * planeLength));
    std::memset(zeroRow, 0, sizeof(uint16_t) * static_cast<size_t>(padded));
    for (int x = 0; x < padded; ++x) {
        const bool side = x == 0 || x == width - 1;
        edgeMultiplier[x] = side ? 1024 : 682;
        innerMultiplier[x] = side ? 682 : 455;
    }

    const V blueMask = O::Set1(0x01F0);
    const V greenMask = O::Set1(0x03F0);
    const V redMask = O::Set1(0x01F0);

    // Plane j + 1 holds pixel j, so plane[x .. x + 2] is the block around column x.
    auto unpack = [&](const uint8_t* row) {
        int x = 0;
        for (; x + n <= width; x += n) {
            const V px = O::Load(row + 2 * x);
            O::Store(planes[0] + 1 + x, O::And(O::template Slli<4>(px), blueMask));
            O::Store(planes[1] + 1 + x, O::And(O::template Srli<1>(px), greenMask));
            O::Store(planes[2] + 1 + x, O::And(O::template Srli<7>(px), redMask));
        }
        if (x < width) {
            alignas(32) uint16_t rest[n] = {};
            std::memcpy(rest, row + 2 * x, static_cast<size_t>(width - x) * 2);
            const V px = O::Load(rest);
            O::Store(planes[0] + 1 + x, O::And(O::template Slli<4>(px), blueMask));
            O::Store(planes[1] + 1 + x, O::And(O::template Srli<1>(px), greenMask));
            O::Store(planes[2] + 1 + x, O::And(O::template Srli<7>(px), redMask));
        }
    };
    auto rowSum = [&](int c, int x) {
        return O::Add(O::Add(O::Load(planes[c] + x), O::Load(planes[c] + x + 1)), O::Load(planes[c] + x + 2));
    };

    unpack(src);
    for (int c = 0; c < 3; ++c) {
        for (int x = 0; x < padded; x += n) O::Store(sums[0][c] + x, rowSum(c, x));
    }

    for (int row = 0; row < height; ++row) {
        const int cur = row % 3;
        const int next = (row + 1) % 3;
        const int prev = (row + 2) % 3;
        if (row + 1 < height) {
            unpack(src + (row + 1) * srcStride);
        } else {
            std::memset(scratch, 0, sizeof(uint16_t) * static_cast<size_t>(3 * planeLength));
        }
        const uint16_t* above[3];
        for (int c = 0; c < 3; ++c) above[c] = row > 0 ? sums[prev][c] : zeroRow;
        const uint16_t* multiplier = (row == 0 || row == height - 1) ? edgeMultiplier : innerMultiplier;
        uint8_t* d = dst + row * dstStride;

        for (int x = 0; x < padded; x += n) {
            V component[3];
            const V m = O::Load(multiplier + x);
            for (int c = 0; c < 3; ++c) {
                const V below = rowSum(c, x);
                O::Store(sums[next][c] + x, below);
                const V total = O::Add(O::Add(O::Load(above[c] + x), O::Load(sums[cur][c] + x)), below);
                component[c] = O::MulHi(total, m);
            }
            const V out =
                O::Or(O::Or(component[0], O::template Slli<5>(component[1])), O::template Slli<11>(component[2]));
            if (x + n <= width) {
                O::Store(d + 2 * x, out);
            } else {
                alignas(32) uint16_t rest[n];
                O::Store(rest, out);
                std::memcpy(d + 2 * x, rest, static_cast<size_t>(width - x) * 2);
            }
        }
    }
}

}  // namespace
