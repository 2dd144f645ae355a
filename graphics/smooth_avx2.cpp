// The smoothing kernel built for AVX2: sixteen pixels per step.
#include "graphics/smooth_kernels.h"

#if defined(__AVX2__)
#include "graphics/smooth_simd.h"

SmoothKernel Avx2SmoothKernel() { return VectorSmooth<Avx2Lanes>; }
#else
SmoothKernel Avx2SmoothKernel() { return nullptr; }
#endif
