// The toolkit frame's per-frame cost: an idle Scan + Render of a desktop with two overlapping
// windows of a dozen widgets each, and one step of a caption drag, driven through the real
// device handlers. Each is reported as a ratio to a memcpy of the screen timed in the same run
// (counter "x_memcpy"); a drag step also against a row-by-row copy of the two window rectangles
// it must repaint (counter "x_two_rects").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "gui/desktop.h"
#include "tests/gui/harness.h"
#include "tests/gui/standins.h"

namespace {

using guitest::GuiHarness;
using guitest::Patch;

// Best per-copy time of a memcpy of `bytes` between two warm buffers, in seconds.
double MemcpySeconds(size_t bytes) {
    static std::map<size_t, double> cache;
    if (auto it = cache.find(bytes); it != cache.end()) return it->second;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    double best = 1e30;
    for (int round = 0; round < 15; ++round) {
        const auto start = std::chrono::steady_clock::now();
        constexpr int copies = 20;
        for (int i = 0; i < copies; ++i) {
            std::memcpy(b.data(), a.data(), bytes);
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / copies);
    }
    cache[bytes] = best;
    return best;
}

// Best time of copying a w x h rectangle twice between two screen-sized 16-bit pictures, row by
// row at the screen's stride: what recomposing a window's old and new place costs at the least.
double TwoRectsSeconds(int screenW, int screenH, int w, int h) {
    const size_t stride = static_cast<size_t>(screenW) * 2;
    std::vector<uint8_t> a(stride * static_cast<size_t>(screenH), 1), b(a.size(), 2);
    double best = 1e30;
    for (int round = 0; round < 15; ++round) {
        const auto start = std::chrono::steady_clock::now();
        constexpr int copies = 20;
        for (int i = 0; i < copies; ++i) {
            for (int rect = 0; rect < 2; ++rect) {
                const size_t at = static_cast<size_t>(screenH / 10) * stride + static_cast<size_t>(screenW / 10 + rect) * 2;
                for (int row = 0; row < h; ++row)
                    std::memcpy(b.data() + at + row * stride, a.data() + at + row * stride, static_cast<size_t>(w) * 2);
            }
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / copies);
    }
    return best;
}

// Two windows each 3/5 of the screen, overlapping in the middle; twelve patches in a 4 x 3 grid
// in each, the last-created window inactive behind the first.
struct Scene {
    std::unique_ptr<GuiHarness> h;
    FrameWindow* front = nullptr;
    FrameWindow* back = nullptr;
    int winW = 0, winH = 0;

    Scene(int width, int height) {
        GuiHarness::Options o;
        o.width = width;
        o.height = height;
        h = std::make_unique<GuiHarness>(o);
        if (!h->ok) return;
        winW = width * 3 / 5;
        winH = height * 3 / 5;
        front = new FrameWindow(width / 10, height / 10, winW, winH, "Front", h->desktop);
        back = new FrameWindow(width * 3 / 10, height * 3 / 10, winW, winH, "Back", h->desktop);
        back->Show();
        for (FrameWindow* w : {front, back}) {
            const int cw = (w->client.maxX + 1) / 4, ch = (w->client.maxY + 1) / 3;
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 4; ++col)
                    new Patch(col * cw + 4, row * ch + 4, (col + 1) * cw - 4, (row + 1) * ch - 4, w,
                              static_cast<int32_t>(0x0841 * (row * 4 + col + 1)));
        }
        // Rest the mouse over a widget of the active window, as a user would.
        h->MoveTo(guitest::ClientToDesktopX(front, 10), guitest::ClientToDesktopY(front, 10));
        h->Frame(2);
    }
    bool Ok() const { return h && h->ok && front && front->Usable() && back->Usable(); }
    size_t ScreenBytes() const { return static_cast<size_t>(h->screen.sizeBytes); }
};

void SetSizeLabel(benchmark::State& state, const Scene& s, const char* what) {
    state.SetLabel(std::string(what) + " " + std::to_string(s.winW) + "x" + std::to_string(s.winH) + " windows");
}

void BM_IdleFrame(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!s.Ok()) {
        state.SkipWithError("cannot set up the desktop");
        return;
    }
    SetSizeLabel(state, s, "idle");
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.h->Scan();
        s.h->Render();
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["x_memcpy"] = total / static_cast<double>(state.iterations()) / MemcpySeconds(s.ScreenBytes());
}

// The front window held by its caption; each step moves the mouse one pixel, alternately right
// and left, so the window keeps its place while every step recomposes its old and new rectangle.
void BM_DragStep(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!s.Ok()) {
        state.SkipWithError("cannot set up the desktop");
        return;
    }
    const bool renderToo = state.range(2) != 0;
    SetSizeLabel(state, s, renderToo ? "drag step, Scan + Render" : "drag step, Scan only");
    s.h->MoveTo(s.front->x1 + 40, s.front->y2 - 10);
    s.h->Press();
    s.h->Frame();
    if (s.h->desktop->dragging == 0) {
        state.SkipWithError("the caption press did not start a drag");
        return;
    }
    int step = 1;
    double total = 0;
    for (auto _ : state) {
        s.h->MoveTo(s.h->MouseXNow() + step, s.h->MouseYNow());
        step = -step;
        const auto start = std::chrono::steady_clock::now();
        s.h->Scan();
        if (renderToo) s.h->Render();
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perStep = total / static_cast<double>(state.iterations());
    state.counters["x_memcpy"] = perStep / MemcpySeconds(s.ScreenBytes());
    state.counters["x_two_rects"] =
        perStep / TwoRectsSeconds(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), s.winW, s.winH);
    s.h->Release();
    s.h->Frame();
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void DragSizes(benchmark::internal::Benchmark* b) {
    for (int render = 0; render <= 1; ++render) b->Args({640, 480, render})->Args({1920, 1080, render});
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_IdleFrame)->Apply(Sizes);
BENCHMARK(BM_DragStep)->Apply(DragSizes);

BENCHMARK_MAIN();
