// Frame-sized blits, tints and smoothing at each SIMD level, each reported with its ratio to a
// memcpy of the destination frame timed in the same run (counter "x_memcpy").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "bench/memcpy_peer.h"
#include "graphics/blit.h"
#include "graphics/cpu.h"
#include "graphics/smooth.h"
#include "graphics/surface.h"

namespace {

using vorn_bench::MemcpySeconds;

// A 16-bit surface filled with pseudo-random pixels, as one run of width * height values. The seed
// is the width, so runs repeat and two frames of the same size start out identical. The destructor
// frees the surface, and copying is deleted because two owners would free it twice.
struct Frame {
    Surface s{};
    Frame(int width, int height) {
        NewSurface(&s, width, height, 16);
        std::mt19937 rng(static_cast<uint32_t>(width));
        auto* p = reinterpret_cast<uint16_t*>(s.buffer);
        for (int i = 0; i < width * height; ++i) p[i] = static_cast<uint16_t>(rng());
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame() { FreeSurface(&s); }
};

// Runs body per iteration at the level in range(2), then reports the per-iteration time as a
// ratio to the frame memcpy.
template <class Body>
void Measure(benchmark::State& state, Body body) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    // The SIMD level is global, so it is saved here and put back at the end for whatever runs
    // next.
    const SimdLevel saved = CpuSimdLevel();
    ForceSimdLevel(static_cast<SimdLevel>(state.range(2)));
    // The label reads the level back after forcing it, so it names the level in effect and not
    // merely the one requested.
    state.SetLabel(CpuSimdLevel() == SimdLevel::Avx2 ? "avx2" : CpuSimdLevel() == SimdLevel::Sse2 ? "sse2" : "scalar");
    Frame src(width, height), dst(width, height);
    // The Blit and Fill calls take no destination; they draw on the selected surface, so dst must
    // be selected before body first runs.
    SelectSurface(&dst.s);
    body(src.s, dst.s);  // warm both frames
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body(src.s, dst.s);
        // The clobber sits inside the timed span, so the stores of body count as used before the
        // clock is read again.
        benchmark::ClobberMemory();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        total += took.count();
    }
    const size_t bytes = static_cast<size_t>(width) * height * 2;
    // Mean seconds per iteration over the memcpy time for the same bytes: 640 x 480 gives 614,400
    // bytes, and a result of 2.0 means twice as long as the copy.
    state.counters["x_memcpy"] = total / static_cast<double>(state.iterations()) / MemcpySeconds(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    ForceSimdLevel(saved);
}

void BM_Memcpy(benchmark::State& state) {
    Measure(state, [](Surface& src, Surface& dst) { CopySurfacePixels(&dst, &src); });
}

void BM_Blit16(benchmark::State& state) {
    Measure(state, [](Surface& src, Surface&) { Blit16(&src, 0, 0, 0); });
}

void BM_Blit16Mirrored(benchmark::State& state) {
    // Starts from the last column, 639 on a 640-wide frame, where the plain blit starts from 0.
    Measure(state, [](Surface& src, Surface&) { Blit16(&src, src.width - 1, 0, 1); });
}

void BM_SmoothSurface16(benchmark::State& state) {
    Measure(state, [](Surface& src, Surface& dst) { SmoothSurface16(&dst, &src); });
}

void BM_BlitTinted16(benchmark::State& state) {
    Measure(state, [](Surface& src, Surface&) { BlitTinted16(&src, 0, 0, 0, 0x0C00F800u); });
}

void BM_TintSurface16(benchmark::State& state) {
    Measure(state, [](Surface& src, Surface& dst) { TintSurface16(&dst, &src, 0x0C00F800u); });
}

void BM_BlitMixed16(benchmark::State& state) {
    Measure(state, [](Surface& src, Surface&) { BlitMixed16(&src, 0, 0, 0, 12); });
}

// The full-screen clear before a centred frame: black goes through memset, a colour through
// block stores.
void BM_FillSurface16Black(benchmark::State& state) {
    Measure(state, [](Surface&, Surface&) { FillSurface16(0); });
}

void BM_FillSurface16Colour(benchmark::State& state) {
    // The two bytes of 0x03EF differ, so no single-byte fill can produce it, unlike 0.
    Measure(state, [](Surface&, Surface&) { FillSurface16(0x03EF); });
}

// Registers both sizes at each level from 0 up to the detected one, so a detected value of 2 gives
// six runs per benchmark.
void Sizes(benchmark::internal::Benchmark* b) {
    for (auto [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}})
        for (int level = 0; level <= static_cast<int>(DetectedSimdLevel()); ++level) b->Args({w, h, level});
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_Memcpy)->Apply(Sizes);
BENCHMARK(BM_Blit16)->Apply(Sizes);
BENCHMARK(BM_Blit16Mirrored)->Apply(Sizes);
BENCHMARK(BM_SmoothSurface16)->Apply(Sizes);
BENCHMARK(BM_BlitTinted16)->Apply(Sizes);
BENCHMARK(BM_TintSurface16)->Apply(Sizes);
BENCHMARK(BM_BlitMixed16)->Apply(Sizes);
BENCHMARK(BM_FillSurface16Black)->Apply(Sizes);
BENCHMARK(BM_FillSurface16Colour)->Apply(Sizes);

BENCHMARK_MAIN();
