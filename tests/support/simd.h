// Running a test at every SIMD level the machine and the build have, and putting the level
// back afterwards.
#pragma once

#include <vector>

#include "graphics/cpu.h"

namespace vorn_test {

// Restores the SIMD level in force when it was made.
struct SimdLevelGuard {
    SimdLevel saved = CpuSimdLevel();
    ~SimdLevelGuard() { ForceSimdLevel(saved); }
};

// Scalar, then SSE2 and AVX2 where the CPU runs them and their kernels were built.
inline std::vector<SimdLevel> LevelsToTest(bool haveSse2Kernels, bool haveAvx2Kernels) {
    std::vector<SimdLevel> levels{SimdLevel::Scalar};
    if (DetectedSimdLevel() >= SimdLevel::Sse2 && haveSse2Kernels) levels.push_back(SimdLevel::Sse2);
    if (DetectedSimdLevel() >= SimdLevel::Avx2 && haveAvx2Kernels) levels.push_back(SimdLevel::Avx2);
    return levels;
}

inline const char* LevelName(SimdLevel level) {
    switch (level) {
        case SimdLevel::Scalar: return "scalar";
        case SimdLevel::Sse2: return "sse2";
        case SimdLevel::Avx2: return "avx2";
    }
    return "?";
}

}  // namespace vorn_test
