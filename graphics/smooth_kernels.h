// The smoothing kernels, one per instruction set, over whole buffers of at least 3 x 3 pixels.
// Tests and benchmarks reach a given level's kernel directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/cpu.h"

// Byte strides. scratch holds SmoothScratchWords(width) words, contents free on entry.
using SmoothKernel = void (*)(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride,
                              int width, int height, uint16_t* scratch);

size_t SmoothScratchWords(int width);

void ScalarSmoothKernel(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, int width,
                        int height, uint16_t* scratch);
// Null when the level is not built for this machine's architecture.
SmoothKernel Sse2SmoothKernel();
SmoothKernel Avx2SmoothKernel();

// The kernel for a level, lowered to what is built.
SmoothKernel SmoothKernelFor(SimdLevel level);
