// Which SIMD instruction sets the fast kernels may use, decided once per run.
#pragma once

enum class SimdLevel { Scalar = 0, Sse2 = 1, Avx2 = 2 };

// The best level this CPU runs, or Scalar when VORN_NO_SIMD=1 is set in the environment.
SimdLevel CpuSimdLevel();

// Tests and benchmarks pin a level to compare kernels; levels above what the CPU runs are lowered.
void ForceSimdLevel(SimdLevel level);
SimdLevel DetectedSimdLevel();
