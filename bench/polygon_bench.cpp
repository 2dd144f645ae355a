// The polygon fills the player runs every frame: the fit quad (mode 1) from a CIF and from a
// 1080p texture onto 640x480 and 1920x1080 screens, and the darkened text strip (mode 13),
// each reported as a multiple (x_memcpy) of a memcpy of the destination measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "graphics/cpu.h"
#include "graphics/polygon.h"
#include "graphics/rect.h"

namespace {

struct Frame {
    Surface s;
    Frame(int w, int h) {
        NewSurface(&s, w, h, 16);
        auto* p = reinterpret_cast<uint16_t*>(s.buffer);
        for (int i = 0; i < w * h; ++i) p[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    }
    ~Frame() { FreeSurface(&s); }
};

// Seconds per memcpy of `bytes`, the best of several rounds, for the x_memcpy counters.
double MemcpySeconds(size_t bytes) {
    std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const int copies = bytes > (1 << 20) ? 20 : 200;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < copies; ++i) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / copies);
    }
    return best;
}

// Runs the loop body timed, then records its time per iteration as a multiple of a memcpy of
// `bytes` measured right after.
template <class Body>
void TimedAgainstMemcpy(benchmark::State& state, size_t bytes, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double perIteration = took.count() / static_cast<double>(state.iterations());
    state.counters["x_memcpy"] = perIteration / MemcpySeconds(bytes);
}

SimdLevel LevelArg(int64_t arg) { return arg == 0 ? SimdLevel::Scalar : DetectedSimdLevel(); }

void FitQuad(benchmark::State& state) {
    const int tw = static_cast<int>(state.range(0)), th = static_cast<int>(state.range(1));
    const int sw = static_cast<int>(state.range(2)), sh = static_cast<int>(state.range(3));
    ForceSimdLevel(LevelArg(state.range(4)));
    Frame texture(tw, th), screen(sw, sh);
    SelectSurface(&screen.s);
    PolygonVertex v[4] = {{0, 0, 0, 0, 0, 0}, {sw - 1, 0, 0, tw - 1, 0, 0}, {sw - 1, sh - 1, 0, tw - 1, th - 1, 0},
                          {0, sh - 1, 0, 0, th - 1, 0}};
    PolygonList quad{4, {&v[0], &v[1], &v[2], &v[3]}};
    TimedAgainstMemcpy(state, static_cast<size_t>(sw) * sh * 2, [&] { FillPolygon16(&quad, &texture.s, 1, 0); });
    state.SetBytesProcessed(state.iterations() * int64_t{sw} * sh * 2);
    ForceSimdLevel(DetectedSimdLevel());
}

void TintStrip(benchmark::State& state) {
    const int sw = static_cast<int>(state.range(0)), sh = static_cast<int>(state.range(1));
    ForceSimdLevel(LevelArg(state.range(2)));
    Frame screen(sw, sh);
    SelectSurface(&screen.s);
    // 20 rows, black at level 5, against a memcpy of the strip.
    TimedAgainstMemcpy(state, static_cast<size_t>(sw) * 20 * 2, [&] { FillRectTinted16(0, 10, sw - 1, 29, 5 << 24); });
    state.SetBytesProcessed(state.iterations() * int64_t{sw} * 20 * 2);
    ForceSimdLevel(DetectedSimdLevel());
}

void CopyFrame(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0) * state.range(1) * 2);
    std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void CopyStrip(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0) * 20 * 2);
    std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// Args: texture w, h, screen w, h, level (0 reference, 1 fastest).
BENCHMARK(FitQuad)
    ->ArgsProduct({{352}, {288}, {640}, {480}, {0, 1}})
    ->ArgsProduct({{1920}, {1088}, {640}, {480}, {0, 1}})
    ->ArgsProduct({{352}, {288}, {1920}, {1080}, {0, 1}})
    ->ArgsProduct({{1920}, {1088}, {1920}, {1080}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(TintStrip)->ArgsProduct({{640}, {480}, {0, 1}})->ArgsProduct({{1920}, {1080}, {0, 1}});
BENCHMARK(CopyFrame)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyStrip)->Arg(640)->Arg(1920);

}  // namespace

BENCHMARK_MAIN();
