// The sharp scaler: per-axis tables of two-tap filters and the row loop over them.
#include "devices/sdl/sharp_scale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

// Scales RGB565 pages through precomputed tables. PrepareSharpScaler must run first: it builds one
// filter table per axis and a colour table, and empties the row cache. SharpOutputRows then turns
// a span of source rows into the output rows that read it, and SharpScaleRows draws those by
// mixing two source rows already scaled across. That cache is keyed by row number alone, so
// ForgetScaledRows has to be called once the page's pixels change.
void BuildSharpAxis(int sourceSize, int outputSize, SharpAxis* axis) {
    axis->sourceSize = sourceSize;
    axis->outputSize = outputSize;
    axis->index.assign(static_cast<size_t>(std::max(outputSize, 0)), 0);
    axis->weight.assign(static_cast<size_t>(std::max(outputSize, 0)), 0);
    if (sourceSize <= 0 || outputSize <= 0) return;
    // The whole multiple at or above the output, never below 1.
    const int64_t k = std::max<int64_t>(1, (int64_t{outputSize} + sourceSize - 1) / sourceSize);
    // For 2 source pixels and 3 outputs, k is 2 and blown is 4; the centres fall at 0.17, 1.5 and
    // 2.83, which gives indexes 0, 0, 1 and weights 0, 128, 0.
    const int64_t blown = k * sourceSize;
    for (int o = 0; o < outputSize; ++o) {
        // Centre of output pixel o on the blown-up axis, in its pixel units.
        double p = (o + 0.5) * static_cast<double>(blown) / outputSize - 0.5;
        // As blown is at least outputSize, p leaves 0..blown-1 by rounding error at most; the
        // clamp keeps i and j valid even then.
        p = std::clamp(p, 0.0, static_cast<double>(blown - 1));
        const int64_t i = static_cast<int64_t>(std::floor(p));
        const double f = p - static_cast<double>(i);
        const int64_t j = std::min(i + 1, blown - 1);
        const int32_t a = static_cast<int32_t>(i / k);
        const int32_t b = static_cast<int32_t>(j / k);
        // Both neighbours inside one source pixel's block have the same colour, so no mixing is
        // needed.
        int w = (a == b) ? 0 : static_cast<int>(std::lround(f * 256.0));
        // A fraction just under 1 rounds to 256, which means all of b; it is stored as b alone, so
        // weights stay within 0..255.
        if (w >= 256) {
            axis->index[o] = b;
            axis->weight[o] = 0;
        } else {
            axis->index[o] = a;
            axis->weight[o] = static_cast<uint16_t>(w);
        }
    }
}

namespace {

// The nearest 8-bit level, as a GPU samples an RGB565 texture: both paths then show the same colours.
uint32_t Widen5(uint32_t v) { return (v * 255 + 15) / 31; }
uint32_t Widen6(uint32_t v) { return (v * 255 + 31) / 63; }

// Mixes two host pixels byte by byte: (p * (256 - w) + q * w + 128) / 256.
inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t w) {
    // Each masked word holds two bytes 16 bits apart. A sum is at most 255 * 256 + 128 = 65408, so
    // it cannot carry into its neighbour.
    const uint32_t v = 256 - w;
    const uint32_t lo = ((p & 0x00FF00FFu) * v + (q & 0x00FF00FFu) * w + 0x00800080u) >> 8;
    const uint32_t hi = ((p >> 8) & 0x00FF00FFu) * v + ((q >> 8) & 0x00FF00FFu) * w + 0x00800080u;
    return (lo & 0x00FF00FFu) | (hi & 0xFF00FF00u);
}

// Source row r scaled across, from the two-row cache or made now in the slot that does not hold
// row `keep`.
const uint32_t* ScaledRow(SharpScaler* s, const uint16_t* src, int srcPitch, int r, int keep) {
    for (int slot = 0; slot < 2; ++slot) {
        if (s->rowOf[slot] == r) return s->rows[slot].data();
    }
    int slot = s->nextSlot;
    // The caller still reads through its pointer to row keep, so that slot must not be
    // overwritten. A keep of -1 protects nothing, though empty slots hold -1 too.
    if (s->rowOf[slot] == keep && keep >= 0) slot ^= 1;
    s->nextSlot = slot ^ 1;
    s->rowOf[slot] = r;
    uint32_t* out = s->rows[slot].data();
    const uint16_t* in = src + static_cast<ptrdiff_t>(r) * srcPitch;
    const int32_t* index = s->x.index.data();
    const uint16_t* weight = s->x.weight.data();
    const uint32_t* colours = s->colours.data();
    const int last = s->x.sourceSize - 1;
    for (int o = 0; o < s->x.outputSize; ++o) {
        const int32_t a = index[o];
        const uint32_t w = weight[o];
        const uint32_t p = colours[in[a]];
        out[o] = w == 0 ? p : Mix(p, colours[in[std::min(a + 1, last)]], w);
    }
    return out;
}

}  // namespace

int PrepareSharpScaler(SharpScaler* s, int sourceW, int sourceH, int outputW, int outputH,
                       const HostPixelLayout& layout) {
    // An empty colour table marks the first call, when the default layout could otherwise pass for
    // one already built.
    const bool sameLayout = !s->colours.empty() && s->layout.redShift == layout.redShift &&
                            s->layout.greenShift == layout.greenShift &&
                            s->layout.blueShift == layout.blueShift &&
                            s->layout.alphaValue == layout.alphaValue;
    if (!sameLayout) {
        s->layout = layout;
        s->colours.resize(65536);
        // The four byte shifts 0, 8, 16 and 24 add up to 48, so this yields the one left over: 24
        // for shifts 16, 8 and 0.
        const int alphaShift = 48 - layout.redShift - layout.greenShift - layout.blueShift;
        for (uint32_t c = 0; c < 65536; ++c) {
            s->colours[c] = (Widen5(c >> 11) << layout.redShift) | (Widen6((c >> 5) & 63) << layout.greenShift) |
                            (Widen5(c & 31) << layout.blueShift) | (layout.alphaValue << alphaShift);
        }
    }
    const bool newX = s->x.sourceSize != sourceW || s->x.outputSize != outputW;
    const bool newY = s->y.sourceSize != sourceH || s->y.outputSize != outputH;
    if (newX) BuildSharpAxis(sourceW, outputW, &s->x);
    if (newY) BuildSharpAxis(sourceH, outputH, &s->y);
    // The row cache is refilled before it is read, so only its size matters.
    for (auto& row : s->rows) row.resize(static_cast<size_t>(std::max(outputW, 0)));
    // Done even when all tables are kept, since the page's pixels may differ from the last call.
    ForgetScaledRows(s);
    return !sameLayout || newX || newY ? 1 : 0;
}

void ForgetScaledRows(SharpScaler* s) {
    s->rowOf[0] = s->rowOf[1] = -1;
    s->nextSlot = 0;
}

int SharpOutputRows(const SharpScaler* s, int firstRow, int lastRow, int* outFirst, int* outLast) {
    *outFirst = 0;
    *outLast = -1;
    if (firstRow > lastRow) return 0;
    const SharpAxis& y = s->y;
    bool any = false;
    for (int o = 0; o < y.outputSize; ++o) {
        const int a = y.index[o];
        // The second row counts only when it has weight. With indexes 0, 0, 1 and weights 0, 128,
        // 0, a change in source row 1 touches output rows 1 and 2.
        const int b = y.weight[o] != 0 ? a + 1 : a;
        if (b < firstRow || a > lastRow) continue;
        if (!any) *outFirst = o;
        *outLast = o;
        any = true;
    }
    return any ? 1 : 0;
}

void SharpScaleRows(SharpScaler* s, const uint16_t* src, int srcPitch, uint8_t* dst, int dstPitch,
                    int outFirst, int outLast) {
    const SharpAxis& y = s->y;
    // Clamping lets the empty range 0..-1 from SharpOutputRows pass through without drawing
    // anything.
    outFirst = std::max(outFirst, 0);
    outLast = std::min(outLast, y.outputSize - 1);
    const size_t rowBytes = static_cast<size_t>(s->x.outputSize) * 4;
    const int lastSource = y.sourceSize - 1;
    for (int o = outFirst; o <= outLast; ++o) {
        auto* out = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(o) * dstPitch);
        const int a = y.index[o];
        const uint32_t w = y.weight[o];
        const uint32_t* top = ScaledRow(s, src, srcPitch, a, -1);
        if (w == 0) {
            std::memcpy(out, top, rowBytes);
            continue;
        }
        // Passing a as the row to keep leaves top valid while bottom is fetched. Neighbouring
        // output rows often share both source rows and then find them in the cache.
        const uint32_t* bottom = ScaledRow(s, src, srcPitch, std::min(a + 1, lastSource), a);
        for (int x = 0; x < s->x.outputSize; ++x) out[x] = Mix(top[x], bottom[x], w);
    }
}
