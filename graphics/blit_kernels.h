// The blit kernel tables: one per instruction set, each kernel working on rectangles that the
// caller has already clipped. Tests and benchmarks reach a given level's table directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/cpu.h"

struct BlitArgs {
    uint16_t key;    // transparent source pixel of the keyed kernels
    uint16_t tint;   // T of the tinted kernels
    int level;       // L, 0..31
};

// Byte strides; the source stride is negative for a vertical mirror. A mirrored kernel reads
// each row backwards from src, which addresses the pixel that lands on dst.
using BlitKernel = void (*)(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride,
                            int width, int height, const BlitArgs& args);

enum BlitOp {
    kBlitCopy16,
    kBlitKeyed16,
    kBlitTinted16,
    kBlitKeyedTinted16,
    kBlitMixed16,
    kBlitKeyedMixed16,
    kBlitCopy8,
    kBlitKeyed8,
    kBlitOpCount
};

struct BlitKernels {
    BlitKernel forward[kBlitOpCount];
    BlitKernel mirrored[kBlitOpCount];
};

// The scalar table is complete; faster tables fall back to it where they have nothing better.
const BlitKernels& ScalarBlitKernels();
// Null when the level is not built for this machine's architecture.
const BlitKernels* Sse2BlitKernels();
const BlitKernels* Avx2BlitKernels();

// The table for a level, lowered to what is built.
const BlitKernels& BlitKernelsFor(SimdLevel level);
// The table for CpuSimdLevel(), re-chosen when the level is forced.
const BlitKernels& ActiveBlitKernels();
