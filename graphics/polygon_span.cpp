// Span kernels of the polygon fill: the per-pixel reference for every mode, and the fast rows
// for the fills the player runs every frame (the fitted frame and the darkened strips).
#include <algorithm>
#include <cstring>

#include "graphics/color.h"
#include "graphics/polygon_kernels.h"

namespace polygon_detail {

namespace {

inline uint8_t* RowAddress(const PolygonJob& job, int y, int x, int pixelBytes) {
    return job.origin + (static_cast<intptr_t>(x) * pixelBytes - static_cast<intptr_t>(y) * job.bytesPerLine);
}

inline uint16_t Texel(const PolygonJob& job, int32_t u, int32_t v) {
    uint16_t texel;
    std::memcpy(&texel, job.texOrigin + (static_cast<intptr_t>(u) * 2 - static_cast<intptr_t>(v) * job.texBytesPerLine),
                2);
    return texel;
}

void TextureRowReference(const PolygonJob& job, int mode, int r, const RowSpan& s, uint16_t* dst, int count) {
    const int32_t u0 = Edges.u[s.left][r];
    const int32_t v0 = Edges.v[s.left][r];
    SpanStep su(u0, Edges.u[s.right][r], s.n, s.k0);
    SpanStep sv(v0, Edges.v[s.right][r], s.n, s.k0);
    for (int i = 0; i < count; ++i) {
        const uint16_t texel = Texel(job, u0 + static_cast<int32_t>(su.acc >> 12), v0 + static_cast<int32_t>(sv.acc >> 12));
        su.acc += su.step;
        sv.acc += sv.step;
        const bool masked = (mode == 2 || mode == 15) && texel == job.maskColor;
        if (masked) continue;
        dst[i] = mode >= 14 ? Blend(texel, job.tint, job.level) : texel;
    }
}

void GradientRow(int r, const RowSpan& s, uint16_t* dst, int count) {
    const int32_t b0 = Edges.blue[s.left][r];
    const int32_t g0 = Edges.green[s.left][r];
    const int32_t r0 = Edges.red[s.left][r];
    SpanStep sb(b0, Edges.blue[s.right][r], s.n, s.k0);
    SpanStep sg(g0, Edges.green[s.right][r], s.n, s.k0);
    SpanStep sr(r0, Edges.red[s.right][r], s.n, s.k0);
    for (int i = 0; i < count; ++i) {
        const int64_t blue = (b0 + (sb.acc >> 12)) & kBlueMask;
        const int64_t green = (g0 + (sg.acc >> 12)) & kGreenMask;
        const int64_t red = (r0 + (sr.acc >> 12)) & kRedMask;
        dst[i] = static_cast<uint16_t>(blue | green | red);
        sb.acc += sb.step;
        sg.acc += sg.step;
        sr.acc += sr.step;
    }
}

void Row16Reference(const PolygonJob& job, int mode, int y) {
    const int r = y + job.orgY;
    RowSpan s;
    if (!RowSpanOf(job, r, s)) return;
    auto* dst = reinterpret_cast<uint16_t*>(RowAddress(job, y, s.x0, 2));
    const int count = s.x1 - s.x0 + 1;
    switch (mode) {
        case 0:
            for (int i = 0; i < count; ++i) dst[i] = static_cast<uint16_t>(job.colour);
            break;
        case 1:
        case 2:
        case 14:
        case 15: TextureRowReference(job, mode, r, s, dst, count); break;
        case 12: GradientRow(r, s, dst, count); break;
        case 13: BlendSpanScalar(dst, count, job.tint, job.level); break;
        default: break;
    }
}

void SteppedTexels(uint16_t* dst, const uint16_t* src, int64_t acc, int64_t step, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        dst[i] = src[acc >> 12];
        dst[i + 1] = src[(acc + step) >> 12];
        dst[i + 2] = src[(acc + 2 * step) >> 12];
        dst[i + 3] = src[(acc + 3 * step) >> 12];
        acc += 4 * step;
    }
    for (; i < count; ++i) {
        dst[i] = src[acc >> 12];
        acc += step;
    }
}

// The texels the row below y starts from, for a prefetch; null when there is none. Shrinking
// skips texture rows, which leaves the hardware's stream detection a cold start on every row.
const uint16_t* NextRowTexels(const PolygonJob& job, int y) {
    if (y <= job.bottomY) return nullptr;
    const int r = y - 1 + job.orgY;
    const int left = Edges.x[0][r] > Edges.x[1][r] ? 1 : 0;
    const auto at = reinterpret_cast<uintptr_t>(job.texOrigin) + static_cast<uintptr_t>(Edges.u[left][r]) * 2 -
                    static_cast<uintptr_t>(static_cast<intptr_t>(Edges.v[left][r]) * job.texBytesPerLine);
    return reinterpret_cast<const uint16_t*>(at);
}

// Whether the row below y spans the same x and u range, and so the same u pattern.
bool NextRowHasSameEnds(const PolygonJob& job, int y) {
    if (y <= job.bottomY) return false;
    const int r = y + job.orgY;
    for (int side = 0; side < 2; ++side)
        if (Edges.x[side][r - 1] != Edges.x[side][r] || Edges.u[side][r - 1] != Edges.u[side][r]) return false;
    return true;
}

// Unmasked texture rows (modes 1 and 14). A row whose table entries equal the row above's
// takes the same texels, so it is copied; along a row of constant v the texel address is a
// row pointer plus a stepped index, and a step of exactly one texel is a plain copy. Rows that
// repeat the previous row's u pattern (every row of a fitted frame) replay a plan of it.
void TextureRowsFast(const PolygonJob& job, int mode, SimdLevel level) {
    const BlendSpanFn blend = BlendSpanFor(level);
    const bool vector = level == SimdLevel::Avx2;
    const auto* texEnd = reinterpret_cast<const uint16_t*>(job.texEnd);
    // A plan depends only on its start, step and length, so it serves the next fill of the same
    // quad too: a fitted frame drawn again plans nothing.
    thread_local TexelRowPlan plan;
    int64_t pendingAcc = -1, pendingStep = -1;
    int pendingCount = -1;
    bool havePrevious = false;
    int32_t prev[6] = {};
    for (int y = job.topY; y >= job.bottomY; --y) {
        const int r = y + job.orgY;
        RowSpan s;
        if (!RowSpanOf(job, r, s)) {
            havePrevious = false;
            continue;
        }
        auto* dst = reinterpret_cast<uint16_t*>(RowAddress(job, y, s.x0, 2));
        const int count = s.x1 - s.x0 + 1;
        const int32_t key[6] = {Edges.x[0][r], Edges.x[1][r], Edges.u[0][r], Edges.u[1][r], Edges.v[0][r], Edges.v[1][r]};
        if (havePrevious && std::memcmp(key, prev, sizeof key) == 0) {
            std::memcpy(dst, reinterpret_cast<uint8_t*>(dst) - job.bytesPerLine, static_cast<size_t>(count) * 2);
            continue;
        }
        std::memcpy(prev, key, sizeof key);
        havePrevious = true;

        const int32_t u0 = Edges.u[s.left][r];
        const int32_t v0 = Edges.v[s.left][r];
        if (v0 != Edges.v[s.right][r]) {
            TextureRowReference(job, mode, r, s, dst, count);
            continue;
        }
        const SpanStep su(u0, Edges.u[s.right][r], s.n, s.k0);
        const auto* src = reinterpret_cast<const uint16_t*>(
            job.texOrigin + (static_cast<intptr_t>(u0) * 2 - static_cast<intptr_t>(v0) * job.texBytesPerLine));
        bool planned = false;
        if (vector && su.step > 0 && su.step != 4096) {
            planned = plan.Matches(su.acc, su.step, count);
            // Planning costs about one row; it pays once a pattern repeats, which the row below
            // shows in advance when it has the same ends.
            if (!planned && ((pendingAcc == su.acc && pendingStep == su.step && pendingCount == count) ||
                             NextRowHasSameEnds(job, y))) {
                planned = plan.Build(su.acc, su.step, count);
            }
            pendingAcc = su.acc;
            pendingStep = su.step;
            pendingCount = count;
        }
        if (su.step == 4096) {
            std::memcpy(dst, src + (su.acc >> 12), static_cast<size_t>(count) * 2);
        } else if (planned) {
            const int done = TexelRowAvx2(dst, src, plan, texEnd, NextRowTexels(job, y));
            for (int i = done; i < count; ++i) dst[i] = src[plan.index[i]];
        } else {
            SteppedTexels(dst, src, su.acc, su.step, count);
        }
        if (mode == 14) blend(dst, count, job.tint, job.level);
    }
}

}  // namespace

bool TexelRowPlan::Build(int64_t a, int64_t s, int n) {
    constexpr int kMaxWindows = 4;
    acc = a;
    step = s;
    count = -1;  // matches nothing until the plan is complete
    if (!index.Resize(static_cast<size_t>(n))) return false;
    for (int i = 0; i < n; ++i) index[i] = static_cast<int32_t>((a + i * s) >> 12);
    groupBase.Clear();
    groupShuffle.Clear();
    pairStride.Clear();
    pairRun.Clear();
    int widest = 0;
    for (int g = 0; g + 8 <= n; g += 8) widest = std::max(widest, index[g + 7] - index[g] + 1);
    windows = (widest + 7) / 8;
    if (windows > kMaxWindows) {
        windows = 0;
        count = n;
        return true;
    }
    const int groups = n / 8;
    const int pairs = groups / 2;
    // Whole shrink ratios (2:1, 3:1) step by exactly two or three texels over long stretches;
    // only the pixels where the fractional part of the step carries break them.
    if (!pairStride.Assign(static_cast<size_t>(pairs), 0) ||
        !groupShuffle.Assign(static_cast<size_t>(groups) * windows * 16, 0x80) ||
        !groupBase.Resize(static_cast<size_t>(groups)) || !pairRun.Assign(static_cast<size_t>(pairs), 0)) {
        groupBase.Clear();
        return false;
    }
    for (int p = 0; p < pairs; ++p) {
        const int32_t* at = index.Data() + 16 * p;
        const int k = at[1] - at[0];
        if (k != 2 && k != 3) continue;
        bool even = true;
        for (int j = 2; j < 16 && even; ++j) even = at[j] == at[0] + k * j;
        if (even) pairStride[p] = static_cast<uint8_t>(k);
    }
    for (int g = 0; g < groups; ++g) {
        const int32_t base = index[8 * g];
        groupBase[g] = base;
        if (g < 2 * pairs && pairStride[g / 2] != 0) continue;  // the fixed shuffles need no masks
        for (int i = 0; i < 8; ++i) {
            // Pairs of groups fill the two lanes of one 32-byte mask per run; an odd last group
            // has its masks after all the pairs'. 0x80 clears a byte; the run holding the texel
            // fills it in.
            const int t = index[8 * g + i] - base;
            const int w = t / 8;
            const size_t at = g < 2 * pairs ? static_cast<size_t>((g / 2) * windows + w) * 32 + (g % 2) * 16
                                            : static_cast<size_t>(pairs * windows) * 32 + static_cast<size_t>(w) * 16;
            groupShuffle[at + 2 * i] = static_cast<uint8_t>(2 * (t % 8));
            groupShuffle[at + 2 * i + 1] = static_cast<uint8_t>(2 * (t % 8) + 1);
        }
    }
    for (int p = pairs - 1; p >= 0; --p) {
        const int k = pairStride[p];
        if (k == 0) continue;
        const bool continues = p + 1 < pairs && pairStride[p + 1] == k && index[16 * p + 16] == index[16 * p] + 16 * k;
        pairRun[p] = continues ? pairRun[p + 1] + 1 : 1;
    }
    count = n;
    return true;
}

namespace {

// Flat rows are the toolkit's every bar and clear: store a ready-made block with fixed-size
// copies, which become wide vector stores, instead of one word at a time.
void FlatRows16(const PolygonJob& job) {
    constexpr int kBlockPixels = 32;
    uint16_t block[kBlockPixels];
    std::fill(block, block + kBlockPixels, static_cast<uint16_t>(job.colour));
    for (int y = job.topY; y >= job.bottomY; --y) {
        RowSpan s;
        if (!RowSpanOf(job, y + job.orgY, s)) continue;
        auto* dst = RowAddress(job, y, s.x0, 2);
        int count = s.x1 - s.x0 + 1;
        for (; count >= kBlockPixels; count -= kBlockPixels, dst += sizeof block) std::memcpy(dst, block, sizeof block);
        std::memcpy(dst, block, static_cast<size_t>(count) * 2);
    }
}

}  // namespace

void FillRows16Reference(const PolygonJob& job, int mode) {
    for (int y = job.topY; y >= job.bottomY; --y) Row16Reference(job, mode, y);
}

void FillRows16Fast(const PolygonJob& job, int mode, SimdLevel level) {
    // A texture overlapping the destination must be read pixel by pixel after the writes before
    // it, as the reference does; copies and vector loads would read ahead.
    if ((mode == 1 || mode == 14) && !job.textureAliasesDestination) {
        TextureRowsFast(job, mode, level);
        return;
    }
    if (mode == 0) {
        FlatRows16(job);
        return;
    }
    if (mode != 13) {
        FillRows16Reference(job, mode);
        return;
    }
    const BlendSpanFn blend = BlendSpanFor(level);
    for (int y = job.topY; y >= job.bottomY; --y) {
        RowSpan s;
        if (!RowSpanOf(job, y + job.orgY, s)) continue;
        blend(reinterpret_cast<uint16_t*>(RowAddress(job, y, s.x0, 2)), s.x1 - s.x0 + 1, job.tint, job.level);
    }
}

void FillRows8(const PolygonJob& job, int mode, const uint8_t* shadeEntry) {
    const uint8_t value = mode == 3 ? *shadeEntry : static_cast<uint8_t>(job.colour);
    for (int y = job.topY; y >= job.bottomY; --y) {
        RowSpan s;
        if (!RowSpanOf(job, y + job.orgY, s)) continue;
        std::memset(RowAddress(job, y, s.x0, 1), value, static_cast<size_t>(s.x1 - s.x0 + 1));
    }
}

void BlendSpanScalar(uint16_t* dst, int count, uint16_t tint, int level) {
    for (int i = 0; i < count; ++i) dst[i] = Blend(dst[i], tint, level);
}

#if !defined(__x86_64__) && !defined(__i386__)
int TexelRowAvx2(uint16_t*, const uint16_t*, const TexelRowPlan&, const uint16_t*, const uint16_t*) { return 0; }
void BlendSpanSse2(uint16_t* dst, int count, uint16_t tint, int level) { BlendSpanScalar(dst, count, tint, level); }
void BlendSpanAvx2(uint16_t* dst, int count, uint16_t tint, int level) { BlendSpanScalar(dst, count, tint, level); }
#endif

BlendSpanFn BlendSpanFor(SimdLevel level) {
#if defined(__x86_64__) || defined(__i386__)
    if (level == SimdLevel::Avx2) return BlendSpanAvx2;
    if (level == SimdLevel::Sse2) return BlendSpanSse2;
#endif
    return BlendSpanScalar;
}

}  // namespace polygon_detail
