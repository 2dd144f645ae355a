// A list box holding a whole directory: building it from 100,000 items, redrawing it, paging it
// with the keys and one step of a thumb drag, driven through the real device handlers. Drawing
// and scrolling must cost what the visible rows cost: each is reported with its ratio to the
// same operation on a 100-item list measured in the same run (counter "x_100_items"). Building,
// taking in changed items and opening a combo box's drop-down must cost one pass over them:
// those are reported against copying the items into a new list (counter "x_copy").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "gui/combox.h"
#include "gui/listbox.h"
#include "tests/gui/harness.h"

namespace {

using guitest::GuiHarness;
using Clock = std::chrono::steady_clock;

constexpr int kBig = 100000, kSmall = 100;
constexpr uint8_t kPageUp = 0xC9, kPageDown = 0xD1, kEnd = 0xCF;

StrList Names(int n) {
    StrList list;
    for (int i = 0; i < n; ++i) list.Add(("clip_" + std::to_string(1000000 + i) + ".mpg").c_str());
    return list;
}

// A desktop with one window and a 10-row list box of n items at (10, 10)-(210, 156).
struct Scene {
    std::unique_ptr<GuiHarness> h;
    FrameWindow* w = nullptr;
    ListBox* box = nullptr;
    explicit Scene(int n) {
        h = std::make_unique<GuiHarness>();
        if (!h->ok) return;
        w = new FrameWindow(0, 0, 400, 300, "Files", h->desktop);
        StrList items = Names(n);
        box = new ListBox(10, 10, 210, 156, w, &items);
        box->SetFocus();
        h->Frame(2);
    }
    bool Ok() const { return h && h->ok && box != nullptr && box->hasScrollBar; }
    int X(int cx) const { return guitest::ClientToDesktopX(w, cx); }
    int Y(int cy) const { return guitest::ClientToDesktopY(w, cy); }
};

// The operations, each given a scene; `untimed` runs before each timed part.
struct Op {
    std::function<void(Scene&)> prepare;  // once, after the scene is built
    std::function<void(Scene&)> untimed;  // input for the next step
    std::function<void(Scene&)> timed;
    std::function<bool(Scene&)> engaged = [](Scene&) { return true; };  // after prepare: it works
};

Op Redraw() {
    return {[](Scene&) {}, [](Scene&) {}, [](Scene& s) { s.box->Redraw(); }};
}

// PageDown and PageUp in turn from the end, each a key through the keyboard handler and a Scan.
Op Page() {
    auto flip = std::make_shared<bool>(false);
    return {[](Scene& s) {
                s.h->TypeKey(kEnd);
                s.h->Scan();
            },
            [flip](Scene& s) {
                s.h->TypeKey(*flip ? kPageDown : kPageUp);
                *flip = !*flip;
            },
            [](Scene& s) { s.h->Scan(); },
            [](Scene& s) { return s.box->selected == s.box->items->Count() - 1; }};
}

// The thumb held from its middle at the top; each step moves the mouse one pixel down or back up.
Op ThumbDrag() {
    auto flip = std::make_shared<bool>(false);
    return {[](Scene& s) {
                const int t = s.box->upY - 1 - s.box->thumbPos;
                s.h->MoveTo(s.X(s.box->upX + 6), s.Y(t - s.box->thumbSize / 2));
                s.h->Press();
                s.h->Scan();
            },
            [flip](Scene& s) {
                s.h->MoveTo(s.h->MouseXNow(), s.h->MouseYNow() + (*flip ? 1 : -1));
                *flip = !*flip;
            },
            [](Scene& s) { s.h->Scan(); }};
}

// Per-step seconds of op.timed alone, best of rounds.
double BestTimed(Scene& s, const Op& op, int steps = 200, int rounds = 7) {
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        double total = 0;
        for (int i = 0; i < steps; ++i) {
            op.untimed(s);
            const auto start = Clock::now();
            op.timed(s);
            total += std::chrono::duration<double>(Clock::now() - start).count();
        }
        best = std::min(best, total / steps);
    }
    return best;
}

void RunAgainstSmall(benchmark::State& state, const Op& op) {
    double small = 0;
    {
        Scene s(kSmall);
        if (!s.Ok()) {
            state.SkipWithError("cannot set up the 100-item list");
            return;
        }
        op.prepare(s);
        if (!op.engaged(s)) {
            state.SkipWithError("the input did not reach the 100-item list");
            return;
        }
        small = BestTimed(s, op);
    }
    Scene s(kBig);
    if (!s.Ok()) {
        state.SkipWithError("cannot set up the 100,000-item list");
        return;
    }
    op.prepare(s);
    if (!op.engaged(s)) {
        state.SkipWithError("the input did not reach the list");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        op.untimed(s);
        const auto start = Clock::now();
        op.timed(s);
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double perOp = total / static_cast<double>(state.iterations());
    state.counters["us"] = perOp * 1e6;
    state.counters["x_100_items"] = perOp / small;
}

void BM_Redraw(benchmark::State& state) { RunAgainstSmall(state, Redraw()); }
void BM_PageStep(benchmark::State& state) { RunAgainstSmall(state, Page()); }
void BM_ThumbDragStep(benchmark::State& state) { RunAgainstSmall(state, ThumbDrag()); }

// Seconds to copy the items into a fresh list (its freeing untimed): one pass over them, the
// peer of building, reloading and opening, timed beside each of them so that both meet the same
// state of the heap.
double CopySeconds(StrList& items) {
    auto copy = std::make_unique<StrList>();
    const auto start = Clock::now();
    const int n = items.Count();
    for (int i = 0; i < n; ++i) copy->Add(items.Get(i)->Text());
    benchmark::DoNotOptimize(copy->Count());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Build(benchmark::State& state) {
    GuiHarness h;
    if (!h.ok) {
        state.SkipWithError("cannot set up the desktop");
        return;
    }
    auto* w = new FrameWindow(0, 0, 400, 300, "Files", h.desktop);
    StrList items = Names(kBig);
    double total = 0, copy = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto* box = new ListBox(10, 10, 210, 156, w, &items);
        total += std::chrono::duration<double>(Clock::now() - start).count();
        delete box;
        copy += CopySeconds(items);
    }
    const double perBuild = total / static_cast<double>(state.iterations());
    state.counters["ms"] = perBuild * 1e3;
    state.counters["x_copy"] = total / copy;
}

// The application reloads the box's items (clear and refill) and the next Scan takes them in.
void BM_ReloadItems(benchmark::State& state) {
    Scene s(kBig);
    if (!s.Ok()) {
        state.SkipWithError("cannot set up the list");
        return;
    }
    StrList fresh = Names(kBig);
    double total = 0, scans = 0, copy = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        s.box->items->Clear();
        const int n = fresh.Count();
        for (int i = 0; i < n; ++i) s.box->items->Add(fresh.Get(i)->Text());
        const auto filled = Clock::now();
        s.h->Scan();
        const auto end = Clock::now();
        total += std::chrono::duration<double>(end - start).count();
        scans += std::chrono::duration<double>(end - filled).count();
        copy += CopySeconds(fresh);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ms"] = total / iterations * 1e3;
    state.counters["x_copy"] = total / copy;
    // The box's own part: the Scan that takes the new items in.
    state.counters["scan_ms"] = scans / iterations * 1e3;
}

// A combo box of 100,000 items opening its drop-down, which takes its own copy of them.
void BM_DropDownOpen(benchmark::State& state) {
    GuiHarness h;
    if (!h.ok) {
        state.SkipWithError("cannot set up the desktop");
        return;
    }
    auto* w = new FrameWindow(0, 0, 400, 300, "Files", h.desktop);
    StrList items = Names(kBig);
    auto* box = new ComBox(20, 150, 115, 20, w, &items, 0);
    h.Frame();
    double total = 0, copy = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        box->Open();
        total += std::chrono::duration<double>(Clock::now() - start).count();
        if (h.desktop->popups->IsEmpty()) {
            state.SkipWithError("the drop-down did not open");
            return;
        }
        h.desktop->CloseAllPopups();
        h.Scan();
        copy += CopySeconds(items);
    }
    const double perOpen = total / static_cast<double>(state.iterations());
    state.counters["ms"] = perOpen * 1e3;
    state.counters["x_copy"] = total / copy;
}

}  // namespace

BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DropDownOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReloadItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Redraw)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PageStep)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ThumbDragStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
