// CPU feature detection for the run-time choice of kernels.
#include "graphics/cpu.h"

#include <cstdlib>
#include <cstring>

namespace {

SimdLevel Detect() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return SimdLevel::Avx2;
    if (__builtin_cpu_supports("sse2")) return SimdLevel::Sse2;
#endif
    return SimdLevel::Scalar;
}

// The choice is made on the first call and kept, so later changes to the environment have no
// effect; the reference lets ForceSimdLevel overwrite it.
SimdLevel& Current() {
    static SimdLevel level = [] {
        const char* off = std::getenv("VORN_NO_SIMD");
        if (off != nullptr && std::strcmp(off, "1") == 0) return SimdLevel::Scalar;
        return Detect();
    }();
    return level;
}

}  // namespace

SimdLevel DetectedSimdLevel() {
    static const SimdLevel level = Detect();
    return level;
}

SimdLevel CpuSimdLevel() { return Current(); }

// The cap is the CPU's own level, not the environment's: with VORN_NO_SIMD=1 set, a forced Sse2
// still holds where the CPU has it.
void ForceSimdLevel(SimdLevel level) {
    Current() = static_cast<int>(level) > static_cast<int>(DetectedSimdLevel()) ? DetectedSimdLevel() : level;
}
