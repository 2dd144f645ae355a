// Internals of the polygon fill shared by its setup and its span kernels: the per-row edge
// tables, the job record handed to a kernel, and the blend-span kernels of every SIMD level.
#pragma once

#include <cstdint>

#include "graphics/heap_array.h"
#include "graphics/cpu.h"

namespace polygon_detail {

inline constexpr int kTableRows = 2048;

// One entry per absolute row for each side: side 0 is the first (left for a counter-clockwise
// polygon), side 1 the second. Only the tables a mode needs are filled.
struct EdgeTables {
    int32_t x[2][kTableRows];
    int32_t u[2][kTableRows];
    int32_t v[2][kTableRows];
    int32_t blue[2][kTableRows];  // colour components kept in place (0x001F, 0x07E0, 0xF800)
    int32_t green[2][kTableRows];
    int32_t red[2][kTableRows];
};
extern EdgeTables Edges;

// Everything a kernel needs; all limits are already inside the destination surface, so kernels
// never clip against anything but clipMinX .. clipMaxX.
struct PolygonJob {
    uint8_t* origin;  // destination pixel (0, 0)
    intptr_t bytesPerLine;
    int orgY;         // table row = y + orgY
    int topY;         // visible row range, relative, drawn from topY down to bottomY
    int bottomY;
    int clipMinX;
    int clipMaxX;
    const uint8_t* texOrigin;
    intptr_t texBytesPerLine;
    const uint8_t* texEnd;  // one past the texture's buffer
    uint16_t maskColor;
    uint16_t tint;
    int level;
    uint32_t colour;
    bool textureAliasesDestination;  // rows may not be copied from the row above
};

// A value interpolated along a span of n pixels from a to b with 20.12 steps; pixel k gets
// a + trunc(k * step / 4096).
struct SpanStep {
    int64_t acc;
    int64_t step;
    SpanStep(int32_t a, int32_t b, int n, int firstK) {
        step = n > 1 ? (static_cast<int64_t>(b) - a) * 4096 / (n - 1) : 0;
        acc = (step < 0 ? 4095 : 0) + firstK * step;
    }
};

// The clipped span of one row: x0 .. x1 visible, first visible pixel k0 of n, the sides' index.
struct RowSpan {
    int x0, x1, n, k0;
    int left, right;  // side holding the smaller x, and the other one
};

// Orders the sides of table row r and cuts the span to the clip; false when nothing is visible.
inline bool RowSpanOf(const PolygonJob& job, int r, RowSpan& span) {
    int left = 0;
    int right = 1;
    if (Edges.x[0][r] > Edges.x[1][r]) {
        left = 1;
        right = 0;
    }
    const int xa = Edges.x[left][r];
    const int xb = Edges.x[right][r];
    span.x0 = xa > job.clipMinX ? xa : job.clipMinX;
    span.x1 = xb < job.clipMaxX ? xb : job.clipMaxX;
    if (span.x0 > span.x1) return false;
    span.n = xb - xa + 1;
    span.k0 = span.x0 - xa;
    span.left = left;
    span.right = right;
    return true;
}

// 16-bpp kernels: the reference ones follow the per-pixel rule directly; the fast ones give
// the same pixels.
void FillRows16Reference(const PolygonJob& job, int mode);
void FillRows16Fast(const PolygonJob& job, int mode, SimdLevel level);
void FillRows8(const PolygonJob& job, int mode, const uint8_t* shadeRow);

// The texel offsets of one row pattern (a start and a non-negative 20.12 step along a row of
// constant v), worked out once and replayed on every row that shares the pattern.
struct TexelRowPlan {
    int64_t acc = 0;
    int64_t step = 0;
    int count = -1;
    HeapArray<int32_t> index;         // texel offset of each pixel, non-decreasing
    // Each group of eight pixels reads `windows` runs of eight texels from its first texel on,
    // and a 16-byte shuffle per run places them (none when a group would need too many runs).
    int windows = 0;
    HeapArray<int32_t> groupBase;
    HeapArray<uint8_t> groupShuffle;
    // Per pair of groups: k (2 or 3) when its sixteen pixels read every k-th texel from the
    // pair's first one on, which needs no masks from memory; 0 otherwise.
    HeapArray<uint8_t> pairStride;
    HeapArray<int32_t> pairRun;  // pairs from this one on that continue its stride unbroken
    bool Matches(int64_t a, int64_t s, int n) const { return count == n && acc == a && step == s; }
    // False when the memory for the plan is not there; the row is then stepped without one.
    bool Build(int64_t a, int64_t s, int n);
};

// Writes dst[i] = src[plan.index[i]] for a leading part of the row, never reading at or past
// texEnd; returns how many pixels it wrote. nextSrc (may be null) is the row the next call will
// read, fetched into the cache meanwhile; it is never dereferenced.
int TexelRowAvx2(uint16_t* dst, const uint16_t* src, const TexelRowPlan& plan, const uint16_t* texEnd,
                 const uint16_t* nextSrc);

// Blend(D, T, L) over count destination pixels.
using BlendSpanFn = void (*)(uint16_t* dst, int count, uint16_t tint, int level);
void BlendSpanScalar(uint16_t* dst, int count, uint16_t tint, int level);
void BlendSpanSse2(uint16_t* dst, int count, uint16_t tint, int level);
void BlendSpanAvx2(uint16_t* dst, int count, uint16_t tint, int level);
BlendSpanFn BlendSpanFor(SimdLevel level);

}  // namespace polygon_detail
