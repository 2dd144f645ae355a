// The blit kernels built for AVX2: sixteen pixels per step.
#include "graphics/blit_kernels.h"

#if defined(__AVX2__)
#include "graphics/blit_lanes.h"
#include "graphics/blit_simd.h"

const BlitKernels* Avx2BlitKernels() {
    static const BlitKernels table = MakeVectorTable<Avx2Lanes>();
    return &table;
}
#else
const BlitKernels* Avx2BlitKernels() { return nullptr; }
#endif
