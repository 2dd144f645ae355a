// Full-screen composition rate (images per second) at 640x480 and 1920x1080, centred and
// fitted, smoothed or not, overlays on; and the whole player playing a 1920x1080 MPEG-2 file
// headless, timed against FFmpeg decoding the same file to RGB565 in the same run.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "devices/backend.h"
#include "devices/headless/headless_backend.h"
#include "devices/video_mode.h"
#include "player/config.h"
#include "player/engine.h"
#include "player/fullscreen.h"
#include "player/startup.h"
#include "text_images/font.h"

namespace fs = std::filesystem;

namespace {

fs::path workDir;

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The clips are made once per run, in a temporary directory removed at the end.
const fs::path& WorkDir() {
    if (workDir.empty()) {
        char tmpl[] = "/tmp/vorn_fsbench_XXXXXX";
        if (mkdtemp(tmpl) != nullptr) workDir = tmpl;
    }
    return workDir;
}

std::string MakeClip(const char* name, const char* ffmpegArgs) {
    const fs::path path = WorkDir() / name;
    if (!fs::exists(path)) {
        const std::string command = std::string("ffmpeg -nostdin -loglevel error -y ") + ffmpegArgs + " '" + path.string() + "'";
        if (Shell(command) != 0) return std::string();
    }
    return path.string();
}

// A 720x576 clip for the composition benchmarks: MPEG-2 when the player opens it, else Y4M.
bool OpenCompositionClip(std::string* kind) {
    static bool tried = false, opened = false;
    static std::string kindSeen;
    if (tried) {
        *kind = kindSeen;
        return opened;
    }
    tried = true;
    const std::string mpeg = MakeClip("pal.m2v", "-f lavfi -i testsrc2=size=720x576:rate=25 -frames:v 5 -c:v mpeg2video -q:v 4");
    if (!mpeg.empty() && OpenVideo(mpeg.c_str()) == 0) {
        kindSeen = "mpeg2";
    } else {
        const std::string y4m = MakeClip("pal.y4m", "-f lavfi -i testsrc2=size=720x576:rate=25 -frames:v 5 -pix_fmt yuv420p");
        if (y4m.empty() || OpenVideo(y4m.c_str()) != 0) return false;
        kindSeen = "y4m";
    }
    // One frame into the video surface; the composition redraws it every iteration.
    const VideoSource& source = VideoSources[PlayerState.kind];
    opened = source.nextFrame != nullptr && source.nextFrame(0) == 1;
    *kind = kindSeen;
    return opened;
}

bool SetScreen(int width, int height) {
    static bool probed = false;
    static int curW = 0, curH = 0;
    if (!probed) {
        UseHostBackend(&HeadlessBackend);
        if (!ProbeVideoModes()) return false;
        static Font font;
        const std::string fontPath = VORN_BINARY_DIR "/data/hello.chr";
        if (!ReadFontFile(&font, fontPath.c_str())) return false;
        SelectFont(&font);
        probed = true;
    }
    if (curW == width && curH == height) return true;
    FreeSurface(&BackBuffer);
    FreeSurface(&SmoothBuffer);
    if (!SetVideoMode(width, height, 16, 1)) return false;
    if (!NewSurface(&BackBuffer, width, height, 16) || !NewSurface(&SmoothBuffer, width, height, 16)) return false;
    curW = width;
    curH = height;
    return true;
}

void BM_Composition(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    if (!SetScreen(width, height)) {
        state.SkipWithError("no headless screen");
        return;
    }
    std::string kind;
    if (!OpenCompositionClip(&kind)) {
        state.SkipWithError("could not make or open the 720x576 clip");
        return;
    }
    PlayerConfig.FitScreen = state.range(2) != 0;
    PlayerConfig.FullScrSmooth = state.range(3) != 0;
    PlayerConfig.FullScrShowFps = true;
    PlayerConfig.FullScrShowTime = true;
    PlayerConfig.VerticalSynch = false;
    PlayerState.windowed = 0;
    bool loopBox = false;
    for (auto _ : state) {
        FullScreenInput(&loopBox);
        FullScreenCompose(1.0L / 60, "00:01:23");
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(kind + (PlayerConfig.FitScreen ? " fitted" : " centred") + (PlayerConfig.FullScrSmooth ? " smoothed" : ""));
}
BENCHMARK(BM_Composition)
    ->ArgNames({"w", "h", "fit", "smooth"})
    ->ArgsProduct({{640}, {480}, {0, 1}, {0, 1}})
    ->ArgsProduct({{1920}, {1080}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The whole player against FFmpeg on a 1920x1080 MPEG-2 file: best of a few runs each.
constexpr int kFrames = 100;

std::string BigMpeg2() {
    return MakeClip("hd.mpg", "-f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 100 -c:v mpeg2video -q:v 4 -f mpeg");
}

double TimeCommand(const std::string& command, int* status) {
    const auto start = std::chrono::steady_clock::now();
    *status = Shell(command);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double playerBest = 0, ffmpegBest = 0;

void BM_WholePlayer(benchmark::State& state) {
    const std::string clip = BigMpeg2();
    if (clip.empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    const fs::path dir = WorkDir() / "run";
    fs::create_directories(dir);
    {
        // 640x480, smoothing off, frames never dropped; the time overlay stays on as by default.
        std::ofstream cfg(dir / "VORNPLAY.CFG");
        cfg << "[VideoMode]\n640,480\n[FullScrSmooth]\n0\n[DropFrames]\n0\n";
        // Frame k shows at tick 12k; after the last one the file ends and Alt+X follows.
        std::ofstream script(dir / "script.txt");
        script << (kFrames + 2) * 12 << " 38 2D AD B8\n";
    }
    const std::string command = "cd '" + dir.string() + "' && HOME='" + dir.string() +
                                "' VORN_BACKEND=headless VORN_SCRIPT=script.txt VORN_TICKS_PER_PRESENT=12 '" VORN_BINARY_DIR
                                "/vornplay' '" + clip + "' >/dev/null 2>&1";
    for (auto _ : state) {
        int status = 0;
        const double seconds = TimeCommand(command, &status);
        if (status != 0) {
            state.SkipWithError("the player could not play the MPEG-2 file");
            return;
        }
        state.SetIterationTime(seconds);
        if (playerBest == 0 || seconds < playerBest) playerBest = seconds;
    }
}
BENCHMARK(BM_WholePlayer)->UseManualTime()->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_FfmpegRgb565(benchmark::State& state) {
    const std::string clip = BigMpeg2();
    if (clip.empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    const std::string command = "ffmpeg -nostdin -loglevel error -threads 1 -filter_threads 1 -i '" + clip +
                                "' -pix_fmt rgb565le -f null - >/dev/null 2>&1";
    for (auto _ : state) {
        int status = 0;
        const double seconds = TimeCommand(command, &status);
        if (status != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(seconds);
        if (ffmpegBest == 0 || seconds < ffmpegBest) ffmpegBest = seconds;
    }
}
BENCHMARK(BM_FfmpegRgb565)->UseManualTime()->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (playerBest > 0 && ffmpegBest > 0) {
        std::printf("whole player / ffmpeg (best of each, %d frames 1920x1080 MPEG-2): %.3f s / %.3f s = %.3f (target <= 0.9)\n",
                    kFrames, playerBest, ffmpegBest, playerBest / ffmpegBest);
    }
    CloseVideo();
    if (!workDir.empty()) fs::remove_all(workDir);
    return 0;
}
