// The player window's composition per frame with the video box changing every frame (scan, box
// redraw, the desktop's refresh of the box, Render, cursor, copy to the screen) at 640x480 and
// 1920x1080, against a memcpy of the screen measured in the same run; and the whole player
// playing a 1920x1080 MPEG-2 file in the window against full screen.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "devices/backend.h"
#include "devices/headless/headless_backend.h"
#include "devices/video_mode.h"
#include "graphics/blit.h"
#include "gui/desktop.h"
#include "player/config.h"
#include "player/engine.h"
#include "player/fullscreen.h"
#include "player/startup.h"
#include "player/window.h"
#include "text_images/bmp.h"
#include "text_images/font.h"
#include "text_images/gif.h"

#include "bench/clips.h"
#include "bench/screen.h"

namespace fs = std::filesystem;

namespace {

// The clips are made once per run, in a temporary directory removed at the end.
using benchclips::MakeClip;
using benchclips::Shell;
using benchclips::WorkDir;

// The images and font start-up would load, from the build tree's data directory.
bool LoadPlayerData() {
    static int loaded = -1;
    if (loaded >= 0) return loaded == 1;
    const std::string data = VORN_BINARY_DIR "/data/";
    Surface mouse8;
    uint8_t palette[1024];
    loaded = ReadFontFile(&PlayerFont, (data + "hello.chr").c_str()) && ReadBmpFile16(&PlayImage, (data + "gfx/play.bmp").c_str()) &&
             ReadBmpFile16(&PauseImage, (data + "gfx/pcont.bmp").c_str()) &&
             ReadBmpFile16(&ShutImage, (data + "gfx/shut.bmp").c_str()) &&
             ReadBmpFile16(&LicenseImage, (data + "gfx/license.bmp").c_str()) &&
             ReadGifFile(&mouse8, (data + "gfx/mouseimg.gif").c_str(), palette) &&
             NewSurface(&CursorSurface, mouse8.width, mouse8.height, 16);
    if (loaded == 1) {
        Convert8To16ByPalette(&CursorSurface, &mouse8, palette);
        SetSurfaceOrigin(&CursorSurface, 0, CursorSurface.height - 1);
        FreeSurface(&mouse8);
        SelectFont(&PlayerFont);
        BuildSineTables();
    }
    return loaded == 1;
}

bool SetScreen(int width, int height) { return benchscreen::SetHeadlessScreen(width, height); }

// Seconds per image of each benchmark, best run, keyed by name.
std::map<std::string, double> perImage;

void Keep(const std::string& name, double seconds) {
    auto it = perImage.find(name);
    if (it == perImage.end() || seconds < it->second) perImage[name] = seconds;
}

std::string SizeName(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// One windowed iteration with a new picture in the box every time: the box is asked to redraw as
// a frame step does, then the desktop scans, repaints the box, renders with the cursor and the
// image goes to the screen page.
void BM_WindowComposition(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    if (!SetScreen(width, height) || !LoadPlayerData()) {
        state.SkipWithError("no headless screen or player data");
        return;
    }
    InstallPlayerView();
    BuildPlayerWindow(width, height);
    const std::string clip = MakeClip("pal.y4m", "-f lavfi -i testsrc2=size=720x576:rate=25 -frames:v 5 -pix_fmt yuv420p");
    if (clip.empty() || OpenVideo(clip.c_str()) != 0 || VideoSources[PlayerState.kind].nextFrame(0) != 1) {
        state.SkipWithError("could not make or open the 720x576 clip");
        return;
    }
    PlayerState.frameShown = true;
    PlayerState.windowed = 1;
    PlayerConfig.VerticalSynch = false;
    PlayerConfig.FitScreen = state.range(2) != 0;
    MousePresent = 1;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        PlayerState.redraw = 1;
        WindowInput();
        WindowCompose();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Keep(std::string("window ") + SizeName(width, height) + (PlayerConfig.FitScreen ? " fitted" : " centred"),
         seconds / static_cast<double>(state.iterations()));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(PlayerConfig.FitScreen ? "fitted" : "centred");
    CloseVideo();
    delete PlayerWindow.desktop;
    PlayerWindow = PlayerWindowRecord{};
}
BENCHMARK(BM_WindowComposition)
    ->ArgNames({"w", "h", "fit"})
    ->ArgsProduct({{640}, {480}, {0, 1}})
    ->ArgsProduct({{1920}, {1080}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The peer: one copy of a screen-sized 16-bit image.
void BM_ScreenMemcpy(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const size_t bytes = static_cast<size_t>(width) * height * 2;
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Keep("memcpy " + SizeName(width, height), seconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ScreenMemcpy)->ArgNames({"w", "h"})->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// The whole player on a 1920x1080 MPEG-2 file at a 1920x1080 screen, frames never dropped and
// smoothing off: in the window (Space+Enter at the start) and full screen. Best of the runs.
constexpr int kFrames = 100;
double windowBest = 0, fullBest = 0;

void BM_WholePlayer(benchmark::State& state) {
    const bool windowed = state.range(0) != 0;
    const std::string clip =
        MakeClip("hd.mpg", "-f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 100 -c:v mpeg2video -q:v 4 -f mpeg");
    if (clip.empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    const fs::path dir = WorkDir() / (windowed ? "window" : "full");
    fs::create_directories(dir);
    {
        std::ofstream cfg(dir / "VORNPLAY.CFG");
        cfg << "[VideoMode]\n1920,1080\n[FullScrSmooth]\n0\n[DropFrames]\n0\n";
        std::ofstream script(dir / "script.txt");
        if (windowed) script << "0 39 1C 9C B9\n";
        script << (kFrames + 2) * 12 << " 38 2D AD B8\n";
    }
    const std::string command = "cd '" + dir.string() + "' && HOME='" + dir.string() + "' XDG_CONFIG_HOME='" + dir.string() +
                                "' VORN_BACKEND=headless VORN_SCRIPT=script.txt VORN_TICKS_PER_PRESENT=12 '" VORN_BINARY_DIR
                                "/vornplay' '" + clip + "' >/dev/null 2>&1";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = Shell(command);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) {
            state.SkipWithError("the player could not play the MPEG-2 file");
            return;
        }
        state.SetIterationTime(seconds);
        double& best = windowed ? windowBest : fullBest;
        if (best == 0 || seconds < best) best = seconds;
    }
    state.SetLabel(windowed ? "window" : "full screen");
}
BENCHMARK(BM_WholePlayer)->ArgNames({"window"})->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* size : {"640x480", "1920x1080"}) {
        const auto copy = perImage.find(std::string("memcpy ") + size);
        if (copy == perImage.end()) continue;
        for (const char* how : {" centred", " fitted"}) {
            const auto window = perImage.find(std::string("window ") + size + how);
            if (window == perImage.end()) continue;
            std::printf("window composition / memcpy of the screen, %s%s: %.3f ms / %.3f ms = %.2f (target <= 5)\n", size, how,
                        window->second * 1e3, copy->second * 1e3, window->second / copy->second);
        }
    }
    if (windowBest > 0 && fullBest > 0) {
        std::printf("whole player, window / full screen (best of each, %d frames 1920x1080 MPEG-2): %.3f s / %.3f s = %.3f "
                    "(target <= 1.1)\n",
                    kFrames, windowBest, fullBest, windowBest / fullBest);
    }
    benchclips::RemoveWorkDir();
    return 0;
}
