// The vector blit kernels, written once over a small set of 16-bit lane operations and built
// for each instruction set by blit_sse2.cpp and blit_avx2.cpp. Include only from those files.
#pragma once

#include <cstring>

#include "graphics/blit_kernels.h"

namespace {  // each including file gets its own copy, compiled for its instruction set

// 16-bit lanes; the products of the blend stay below 65536 (red is worked on as r << 6, green in
// place), so the unsigned 16-bit arithmetic is exact.
template <class O>
struct BlendTerms {
    typename O::V blueMask = O::Set1(0x001F);
    typename O::V greenMask = O::Set1(0x07E0);
    typename O::V redShifted = O::Set1(0x07C0);
    typename O::V redMask = O::Set1(static_cast<uint16_t>(0xF800));

    // Per component: a * wa + b * wb with a already weighted.
    typename O::V Combine(typename O::V blueA, typename O::V greenA, typename O::V redA, typename O::V b,
                          typename O::V wb) const {
        using V = typename O::V;
        const V blue = O::template Srli<5>(O::Add(blueA, O::MulLo(O::And(b, blueMask), wb)));
        const V green = O::And(O::template Srli<5>(O::Add(greenA, O::MulLo(O::And(b, greenMask), wb))), greenMask);
        const V red = O::And(O::Add(redA, O::MulLo(O::And(O::template Srli<5>(b), redShifted), wb)), redMask);
        return O::Or(O::Or(blue, green), red);
    }

    typename O::V Mix(typename O::V a, typename O::V b, typename O::V wa, typename O::V wb) const {
        return Combine(O::MulLo(O::And(a, blueMask), wa), O::MulLo(O::And(a, greenMask), wa),
                       O::MulLo(O::And(O::template Srli<5>(a), redShifted), wa), b, wb);
    }
};

inline uint16_t LoadPixel(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

template <class O, BlitOp Op, bool Mirror>
void VectorKernel16(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, int width,
                    int height, const BlitArgs& args) {
    using V = typename O::V;
    constexpr int n = O::kLanes;
    constexpr bool keyed = Op == kBlitKeyed16 || Op == kBlitKeyedTinted16 || Op == kBlitKeyedMixed16;
    constexpr bool tinted = Op == kBlitTinted16 || Op == kBlitKeyedTinted16;
    constexpr bool mixed = Op == kBlitMixed16 || Op == kBlitKeyedMixed16;

    const BlendTerms<O> terms;
    const V key = O::Set1(args.key);
    const auto wa = static_cast<uint16_t>(args.level + 1);
    const auto wb = static_cast<uint16_t>(31 - args.level);
    const V weightA = O::Set1(wa);
    const V weightB = O::Set1(wb);
    const V tintBlue = O::Set1(static_cast<uint16_t>((args.tint & 0x001F) * wa));
    const V tintGreen = O::Set1(static_cast<uint16_t>((args.tint & 0x07E0) * wa));
    const V tintRed = O::Set1(static_cast<uint16_t>(((args.tint & 0xF800) >> 5) * wa));

    auto compute = [&](V s, V d) {
        V out = s;
        if constexpr (tinted) out = terms.Combine(tintBlue, tintGreen, tintRed, s, weightB);
        if constexpr (mixed) out = terms.Mix(s, d, weightA, weightB);
        if constexpr (keyed) out = O::Select(O::CmpEq(s, key), d, out);
        return out;
    };

    for (int row = 0; row < height; ++row) {
        uint8_t* d = dst + row * dstStride;
        const uint8_t* s = src + row * srcStride;
        int i = 0;
        for (; i + n <= width; i += n) {
            const V sp = Mirror ? O::Reverse(O::Load(s - 2 * (i + n - 1))) : O::Load(s + 2 * i);
            const V dp = (keyed || mixed) ? O::Load(d + 2 * i) : sp;
            O::Store(d + 2 * i, compute(sp, dp));
        }
        if (i < width) {
            // The last few pixels go through the same lanes via a small buffer, so they come out
            // exactly as the full groups do.
            const int rest = width - i;
            alignas(32) uint16_t sb[n] = {};
            alignas(32) uint16_t db[n] = {};
            for (int j = 0; j < rest; ++j) {
                sb[j] = LoadPixel(Mirror ? s - 2 * (i + j) : s + 2 * (i + j));
                db[j] = LoadPixel(d + 2 * (i + j));
            }
            O::Store(db, compute(O::Load(sb), O::Load(db)));
            std::memcpy(d + 2 * i, db, static_cast<size_t>(rest) * 2);
        }
    }
}

// Forward plain copies stay on the reference's row memcpy, which is already as fast as memory.
template <class O>
BlitKernels MakeVectorTable() {
    BlitKernels t = ScalarBlitKernels();
    t.mirrored[kBlitCopy16] = VectorKernel16<O, kBlitCopy16, true>;
    t.forward[kBlitKeyed16] = VectorKernel16<O, kBlitKeyed16, false>;
    t.mirrored[kBlitKeyed16] = VectorKernel16<O, kBlitKeyed16, true>;
    t.forward[kBlitTinted16] = VectorKernel16<O, kBlitTinted16, false>;
    t.mirrored[kBlitTinted16] = VectorKernel16<O, kBlitTinted16, true>;
    t.forward[kBlitKeyedTinted16] = VectorKernel16<O, kBlitKeyedTinted16, false>;
    t.mirrored[kBlitKeyedTinted16] = VectorKernel16<O, kBlitKeyedTinted16, true>;
    t.forward[kBlitMixed16] = VectorKernel16<O, kBlitMixed16, false>;
    t.mirrored[kBlitMixed16] = VectorKernel16<O, kBlitMixed16, true>;
    t.forward[kBlitKeyedMixed16] = VectorKernel16<O, kBlitKeyedMixed16, false>;
    t.mirrored[kBlitKeyedMixed16] = VectorKernel16<O, kBlitKeyedMixed16, true>;
    return t;
}

}  // namespace
