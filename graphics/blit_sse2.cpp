// The blit kernels built for SSE2: eight pixels per step.
#include "graphics/blit_kernels.h"

#if defined(__SSE2__)
#include "graphics/blit_lanes.h"
#include "graphics/blit_simd.h"

const BlitKernels* Sse2BlitKernels() {
    static const BlitKernels table = MakeVectorTable<Sse2Lanes>();
    return &table;
}
#else
const BlitKernels* Sse2BlitKernels() { return nullptr; }
#endif
