// Full-screen composition rate (images per second) at 640x480 and 1920x1080, centred and
// fitted, smoothed or not, overlays on; then the whole player playing MPEG-1, MPEG-2 and Theora
// clips headless, against FFmpeg decoding the same clips to RGB565 in the same run.
// Usage: fullscreen_bench [Google Benchmark flags] [--whole-only] [--rounds=N] [--cases=TEXT]
// [--stages] (then also the time of each stage of a frame, in this process)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/backend.h"
#include "devices/headless/headless_backend.h"
#include "devices/video_mode.h"
#include "player/config.h"
#include "player/engine.h"
#include "player/frame_convert.h"
#include "player/fullscreen.h"
#include "player/startup.h"
#include "text_images/font.h"

#include "bench/clips.h"
#include "bench/screen.h"

namespace fs = std::filesystem;

namespace {

// The clips are made once per run, in a temporary directory removed at the end.
using benchclips::MakeClip;
using benchclips::Shell;
using benchclips::WorkDir;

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
    static bool fontSet = false;
    if (!benchscreen::SetHeadlessScreen(width, height)) return false;
    if (!fontSet) {
        static Font font;
        const std::string fontPath = VORN_BINARY_DIR "/data/hello.chr";
        if (!ReadFontFile(&font, fontPath.c_str())) return false;
        SelectFont(&font);
        fontSet = true;
    }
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
        // Playback puts up a new frame for every image; the same one shown again takes another way.
        ++VideoFrameSerial;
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

// The whole player, headless, against single-threaded FFmpeg decoding the same clip to RGB565,
// case by case and round by round in the same run, so that both see the same load. Each figure
// is the median over the rounds of the process's CPU time (user + system, the load on a shared
// machine stretches wall time far more); wall-time medians are printed beside them.
struct PlayerCase {
    const char* name;
    const char* clip;  // file name in the scratch folder
    const char* make;  // ffmpeg arguments before the output file
    int screenW, screenH;
    bool fit, smooth;
    double target;  // ratio the case should stay under, 0 for none
};

constexpr int kWholeFrames = 250;

#define VORN_TESTSRC(size) "-f lavfi -i testsrc2=size=" size ":rate=25 -frames:v 250 "
const PlayerCase kPlayerCases[] = {
    {"1080p MPEG-2 on 1920x1080, centred", "hd.mpg", VORN_TESTSRC("1920x1080") "-c:v mpeg2video -q:v 4 -f mpeg", 1920, 1080,
     false, false, 0.85},
    {"1080p MPEG-2 on 1920x1080, fitted+smoothed", "hd.mpg", nullptr, 1920, 1080, true, true, 0.95},
    {"576p MPEG-2 on 1920x1080, fitted+smoothed", "pal.mpg", VORN_TESTSRC("720x576") "-c:v mpeg2video -q:v 4 -f mpeg", 1920,
     1080, true, true, 1.2},
    {"720p MPEG-2 on 1920x1080, fitted+smoothed", "hd720.mpg", VORN_TESTSRC("1280x720") "-c:v mpeg2video -q:v 4 -f mpeg",
     1920, 1080, true, true, 0},
    {"CIF MPEG-1 on 1920x1080, fitted+smoothed", "cif.mpg", VORN_TESTSRC("352x288") "-c:v mpeg1video -q:v 4 -f mpeg", 1920,
     1080, true, true, 0},
    {"1080p MPEG-2 on 640x480, centred+smoothed", "hd.mpg", nullptr, 640, 480, false, true, 0},
    {"576p MPEG-2 on 640x480, centred+smoothed", "pal.mpg", nullptr, 640, 480, false, true, 0},
    {"Theora 720p on 640x480, fitted+smoothed", "t720.ogg", VORN_TESTSRC("1280x720") "-c:v libtheora -q:v 7", 640, 480,
     true, true, 0.9},
    {"Theora 1080p on 640x480, fitted+smoothed", "t1080.ogg", VORN_TESTSRC("1920x1080") "-c:v libtheora -q:v 7", 640, 480,
     true, true, 0.9},
};
#undef VORN_TESTSRC

struct Times {
    double cpu = 0, wall = 0;
};

// Runs argv with the working directory and environment given; false unless it exits with 0.
bool RunTimed(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env, Times* t) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, 1);
            dup2(devNull, 2);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    t->wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t->cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string LoadAverage() {
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

// One folder per case: its settings file, and the script that ends the run two frames after
// the last (frame k shows at tick 12k; the file ends, then Alt+X).
std::string CaseFolder(size_t index, const PlayerCase& c) {
    const fs::path dir = WorkDir() / ("case" + std::to_string(index));
    fs::create_directories(dir);
    std::ofstream cfg(dir / "VORNPLAY.CFG");
    cfg << "[VideoMode]\n" << c.screenW << "," << c.screenH << "\n[FitScreen]\n" << (c.fit ? 1 : 0)
        << "\n[FullScrSmooth]\n" << (c.smooth ? 1 : 0) << "\n[DropFrames]\n0\n";
    std::ofstream script(dir / "script.txt");
    script << (kWholeFrames + 2) * 12 << " 38 2D AD B8\n";
    return dir.string();
}

// Arguments after the Google Benchmark ones: --rounds=N (default 5) and --cases=TEXT (only the
// cases whose name contains TEXT).
void RunPlayerAgainstFfmpeg(int rounds, const std::string& only) {
    std::printf("\nwhole player (headless) / ffmpeg -threads 1 -filter_threads 1 to rgb565le, %d frames, median of %d rounds\n",
                kWholeFrames, rounds);
    std::printf("load average before: %s\n", LoadAverage().c_str());
    std::vector<size_t> chosen;
    std::vector<std::string> clips(std::size(kPlayerCases));
    for (size_t i = 0; i < std::size(kPlayerCases); ++i) {
        const PlayerCase& c = kPlayerCases[i];
        if (!only.empty() && std::string(c.name).find(only) == std::string::npos) continue;
        const char* make = c.make;
        for (size_t j = 0; make == nullptr && j < std::size(kPlayerCases); ++j)
            if (std::strcmp(kPlayerCases[j].clip, c.clip) == 0) make = kPlayerCases[j].make;
        clips[i] = MakeClip(c.clip, make);
        if (clips[i].empty()) {
            std::printf("%s: ffmpeg could not make the clip\n", c.name);
            continue;
        }
        chosen.push_back(i);
    }
    std::vector<std::vector<Times>> ours(std::size(kPlayerCases)), peer(std::size(kPlayerCases));
    // VORN_BENCH_PLAYER names another build of the player (to compare two of them).
    const char* other = std::getenv("VORN_BENCH_PLAYER");
    const std::string player = other != nullptr && other[0] != '\0' ? other : VORN_BINARY_DIR "/vornplay";
    const std::vector<std::string> env = {"VORN_BACKEND=headless", "VORN_SCRIPT=script.txt", "VORN_TICKS_PER_PRESENT=12"};
    for (int round = 0; round < rounds; ++round) {
        for (size_t i : chosen) {
            const PlayerCase& c = kPlayerCases[i];
            const std::string dir = CaseFolder(i, c);
            std::vector<std::string> homeEnv = env;
            homeEnv.push_back("HOME=" + dir);
            Times t;
            if (!RunTimed({player, clips[i]}, dir, homeEnv, &t)) {
                std::printf("%s: the player failed\n", c.name);
                continue;
            }
            ours[i].push_back(t);
            if (!RunTimed({"ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "1", "-filter_threads", "1", "-i", clips[i],
                           "-pix_fmt", "rgb565le", "-f", "null", "-"},
                          dir, {}, &t)) {
                std::printf("%s: ffmpeg failed\n", c.name);
                continue;
            }
            peer[i].push_back(t);
        }
    }
    std::printf("%-46s %9s %9s %7s %7s %s\n", "case", "ours cpu", "ffmpeg", "ratio", "wall", "target");
    for (size_t i : chosen) {
        auto pick = [](const std::vector<Times>& v, double Times::*f) {
            std::vector<double> out;
            for (const Times& t : v) out.push_back(t.*f);
            return Median(out);
        };
        const double oc = pick(ours[i], &Times::cpu), pc = pick(peer[i], &Times::cpu);
        const double ow = pick(ours[i], &Times::wall), pw = pick(peer[i], &Times::wall);
        if (oc <= 0 || pc <= 0) continue;
        char target[32] = "";
        if (kPlayerCases[i].target > 0)
            std::snprintf(target, sizeof target, "<= %.2f %s", kPlayerCases[i].target, oc / pc <= kPlayerCases[i].target ? "met" : "missed");
        std::printf("%-46s %7.3f s %7.3f s %7.3f %7.3f %s\n", kPlayerCases[i].name, oc, pc, oc / pc, pw > 0 ? ow / pw : 0.0,
                    target);
    }
    std::printf("load average after: %s\n", LoadAverage().c_str());
}

// Where the time of one case goes, in this process: the source's frame step (decode and
// conversion), the input step's drawing, and the composition (smoothing, overlays, the page),
// each a median over the frames of the clip, in ms of the thread's CPU time.
void RunStageTimes(const std::string& only) {
    std::printf("\nstages in-process, medians per frame: source step (decode + conversion), draw, compose\n");
    for (size_t i = 0; i < std::size(kPlayerCases); ++i) {
        const PlayerCase& c = kPlayerCases[i];
        if (!only.empty() && std::string(c.name).find(only) == std::string::npos) continue;
        const char* make = c.make;
        for (size_t j = 0; make == nullptr && j < std::size(kPlayerCases); ++j)
            if (std::strcmp(kPlayerCases[j].clip, c.clip) == 0) make = kPlayerCases[j].make;
        const std::string clip = MakeClip(c.clip, make);
        if (clip.empty() || !SetScreen(c.screenW, c.screenH) || OpenVideo(clip.c_str()) != 0) {
            std::printf("%s: cannot set up\n", c.name);
            continue;
        }
        PlayerConfig.FitScreen = c.fit;
        PlayerConfig.FullScrSmooth = c.smooth;
        PlayerConfig.FullScrShowFps = false;
        PlayerConfig.FullScrShowTime = true;
        PlayerConfig.VerticalSynch = false;
        PlayerState.windowed = 0;
        bool loopBox = false;
        std::vector<double> step, draw, compose;
        const VideoSource& source = VideoSources[PlayerState.kind];
        // Thread CPU time: on a shared machine the wall clock also counts the other programs.
        auto now = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
        };
        for (;;) {
            const double t0 = now();
            if (source.nextFrame(0) != 1) break;
            const double t1 = now();
            FullScreenInput(&loopBox);
            const double t2 = now();
            FullScreenCompose(1.0L / 25, "00:01:23");
            const double t3 = now();
            step.push_back(t1 - t0);
            draw.push_back(t2 - t1);
            compose.push_back(t3 - t2);
        }
        CloseVideo();
        std::printf("%-46s %7.3f %7.3f %7.3f ms (%zu frames)\n", c.name, Median(step), Median(draw), Median(compose),
                    step.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::string only;
    bool wholeOnly = false;
    bool stages = false;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--rounds=", 0) == 0) {
            rounds = std::max(1, std::atoi(a.c_str() + 9));
        } else if (a.rfind("--cases=", 0) == 0) {
            only = a.substr(8);
        } else if (a == "--stages") {
            stages = true;
        } else if (a == "--whole-only") {
            wholeOnly = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    if (!wholeOnly) {
        benchmark::Initialize(&restCount, rest.data());
        if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        CloseVideo();
    }
    RunPlayerAgainstFfmpeg(rounds, only);
    if (stages) RunStageTimes(only);
    benchclips::RemoveWorkDir();
    return 0;
}
