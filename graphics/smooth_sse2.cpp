// The smoothing kernel built for SSE2: eight pixels per step.
#include "graphics/smooth_kernels.h"

#if defined(__SSE2__)
#include "graphics/smooth_simd.h"

SmoothKernel Sse2SmoothKernel() { return VectorSmooth<Sse2Lanes>; }
#else
SmoothKernel Sse2SmoothKernel() { return nullptr; }
#endif
