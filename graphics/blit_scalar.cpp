// The reference blit kernels: one pixel at a time with the colour formulas of color.h. Always
// built, used when no SIMD level is available, and the truth the fast kernels are tested against.
#include <cstring>

#include "graphics/blit_kernels.h"
#include "graphics/color.h"

namespace {

// Draws clipped rectangles one pixel at a time, with the operation and direction fixed as template
// arguments so that each pair becomes its own function. The kernels are gathered by direction into
// kTable, which ScalarBlitKernels copies into the table that callers index by BlitOp. The vector
// tables start as copies of that table and replace some of its entries.
template <BlitOp Op, bool Mirror>
void Kernel16(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, int width, int height,
              const BlitArgs& args) {
    constexpr bool keyed = Op == kBlitKeyed16 || Op == kBlitKeyedTinted16 || Op == kBlitKeyedMixed16;
    for (int row = 0; row < height; ++row) {
        auto* d = reinterpret_cast<uint16_t*>(dst + row * dstStride);
        const auto* s = reinterpret_cast<const uint16_t*>(src + row * srcStride);
        if constexpr (Op == kBlitCopy16 && !Mirror) {
            std::memmove(d, s, static_cast<size_t>(width) * 2);  // rows of a surface blitted onto itself may overlap
            continue;
        }
        for (int i = 0; i < width; ++i) {
            // Mirrored, src is already the rightmost pixel needed, so a width of 4 reads s[0],
            // s[-1], s[-2], s[-3].
            const uint16_t p = Mirror ? s[-i] : s[i];
            // The key is compared with the raw source pixel, before any blending, and a match
            // leaves the destination untouched.
            if (keyed && p == args.key) continue;
            if constexpr (Op == kBlitCopy16 || Op == kBlitKeyed16) {
                d[i] = p;
            } else if constexpr (Op == kBlitTinted16 || Op == kBlitKeyedTinted16) {
                d[i] = Blend(p, args.tint, args.level);
            } else {
                // Unlike the tint, this reads the old destination pixel, so drawing twice changes
                // the result again.
                d[i] = Mix(p, d[i], args.level);
            }
        }
    }
}

template <BlitOp Op, bool Mirror>
void Kernel8(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, int width, int height,
             const BlitArgs&) {
    for (int row = 0; row < height; ++row) {
        uint8_t* d = dst + row * dstStride;
        const uint8_t* s = src + row * srcStride;
        if constexpr (Op == kBlitCopy8 && !Mirror) {
            std::memmove(d, s, static_cast<size_t>(width));
            continue;
        }
        for (int i = 0; i < width; ++i) {
            const uint8_t p = Mirror ? s[-i] : s[i];
            // The transparent index is fixed at 0; args.key plays no part for 8-bit pixels.
            if (Op == kBlitKeyed8 && p == 0) continue;
            d[i] = p;
        }
    }
}

// Entries must follow the order of BlitOp, since the enumerator is the index.
template <bool Mirror>
constexpr BlitKernel kTable[kBlitOpCount] = {
    Kernel16<kBlitCopy16, Mirror>,   Kernel16<kBlitKeyed16, Mirror>, Kernel16<kBlitTinted16, Mirror>,
    Kernel16<kBlitKeyedTinted16, Mirror>, Kernel16<kBlitMixed16, Mirror>, Kernel16<kBlitKeyedMixed16, Mirror>,
    Kernel8<kBlitCopy8, Mirror>,     Kernel8<kBlitKeyed8, Mirror>,
};

}  // namespace

const BlitKernels& ScalarBlitKernels() {
    // Built once, on the first call, so the returned reference stays valid afterwards.
    static const BlitKernels table = [] {
        BlitKernels t{};
        for (int op = 0; op < kBlitOpCount; ++op) {
            t.forward[op] = kTable<false>[op];
            t.mirrored[op] = kTable<true>[op];
        }
        return t;
    }();
    return table;
}
