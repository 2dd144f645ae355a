// The polygon fills the player runs every frame: the fit quad (mode 1) from a CIF and from a
// 1080p texture onto 640x480 and 1920x1080 screens, and the darkened text strip (mode 13),
// each against a memcpy of the destination frame measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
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
    for (auto _ : state) {
        FillPolygon16(&quad, &texture.s, 1, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{sw} * sh * 2);
    ForceSimdLevel(DetectedSimdLevel());
}

void TintStrip(benchmark::State& state) {
    const int sw = static_cast<int>(state.range(0)), sh = static_cast<int>(state.range(1));
    ForceSimdLevel(LevelArg(state.range(2)));
    Frame screen(sw, sh);
    SelectSurface(&screen.s);
    for (auto _ : state) {
        FillRectTinted16(0, 10, sw - 1, 29, 5 << 24);  // 20 rows, black at level 5
        benchmark::ClobberMemory();
    }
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

// Keeps each run's time per iteration so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatio(const RatioReporter& r, const std::string& name, const std::string& peer) {
    const auto a = r.seconds.find(name);
    const auto b = r.seconds.find(peer);
    if (a == r.seconds.end() || b == r.seconds.end() || b->second <= 0) return;
    std::printf("%-40s %8.1f us  %5.2fx %s\n", name.c_str(), a->second * 1e6, a->second / b->second, peer.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios against a memcpy of the destination (level 0 reference, 1 fastest):\n");
    for (const char* screen : {"640/480", "1920/1080"}) {
        const std::string copy = std::string("CopyFrame/") + screen;
        for (const char* tex : {"352/288", "1920/1088"})
            for (const char* level : {"0", "1"})
                PrintRatio(reporter, std::string("FitQuad/") + tex + "/" + screen + "/" + level, copy);
    }
    for (const char* w : {"640", "1920"}) {
        const std::string h = std::string(w) == "640" ? "480" : "1080";
        for (const char* level : {"0", "1"})
            PrintRatio(reporter, std::string("TintStrip/") + w + "/" + h + "/" + level, std::string("CopyStrip/") + w);
    }
    benchmark::Shutdown();
    return 0;
}
