// Reads and converts a 1920x1080 4:2:0 YUV4MPEG2 file as fast as the source allows, beside FFmpeg
// decoding the same file to RGB565 on one thread, timed in the same run; prints both rates and
// the ratio.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "player/config.h"
#include "player/engine.h"
#include "player/y4m.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 100;
constexpr int kRuns = 5;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Frames per second of the best of kRuns passes over the whole file; 0 when it cannot be read.
double SourceRate(const std::string& path) {
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        if (OpenY4m(path.c_str()) != 0) return 0;
        int frames = 0;
        while (NextFrameY4m(0)) ++frames;
        CloseY4m();
        const double rate = frames / Seconds(start, Clock::now());
        if (frames != kFrames) return 0;
        if (rate > best) best = rate;
    }
    return best;
}

// Best time in seconds of kRuns runs of ffmpeg over the first `frames` frames; 0 on failure.
double FfmpegSeconds(const std::string& path, int frames) {
    const std::string command = "ffmpeg -nostdin -v error -threads 1 -filter_threads 1 -i '" + path +
                                "' -frames:v " + std::to_string(frames) + " -pix_fmt rgb565le -f null -";
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) return 0;
        const double t = Seconds(start, Clock::now());
        if (best == 0 || t < best) best = t;
    }
    return best;
}

}  // namespace

int main() {
    const std::string dir = "/tmp/vorn_y4m_bench_" + std::to_string(getpid());
    const std::string path = dir + "/clip1080.y4m";
    const std::string make = "mkdir -p " + dir + " && ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 "
                             "-frames:v " + std::to_string(kFrames) + " -pix_fmt yuv420p -f yuv4mpegpipe " + path +
                             " && cat " + path + " > /dev/null";
    if (std::system(make.c_str()) != 0) {
        std::printf("cannot make %s with ffmpeg\n", path.c_str());
        return 1;
    }

    const double ffmpegAll = FfmpegSeconds(path, kFrames);
    const double ffmpegOne = FfmpegSeconds(path, 1);
    const double ffmpeg = ffmpegAll > 0 ? kFrames / ffmpegAll : 0;
    // The same with the cost of starting the process and its first frame taken out.
    const double ffmpegSteady = ffmpegAll > ffmpegOne && ffmpegOne > 0 ? (kFrames - 1) / (ffmpegAll - ffmpegOne) : 0;
    PlayerConfig.InterpolateUV = false;
    const double ours = SourceRate(path);
    PlayerConfig.InterpolateUV = true;
    const double oursInterpolated = SourceRate(path);
    PlayerConfig.InterpolateUV = false;

    std::printf("1920x1080 4:2:0, %d frames, best of %d runs\n", kFrames, kRuns);
    std::printf("  YUV4MPEG2 source, read + convert:                %8.1f fps\n", ours);
    std::printf("  YUV4MPEG2 source, read + convert, InterpolateUV: %8.1f fps\n", oursInterpolated);
    std::printf("  ffmpeg -threads 1 to rgb565le, whole process:     %8.1f fps\n", ffmpeg);
    std::printf("  ffmpeg, start-up and first frame taken out:      %8.1f fps\n", ffmpegSteady);
    if (ffmpeg > 0) {
        std::printf("  ratio source / ffmpeg: %.2fx (interpolated %.2fx)\n", ours / ffmpeg, oursInterpolated / ffmpeg);
    }
    if (ffmpegSteady > 0) std::printf("  ratio without ffmpeg's start-up: %.2fx\n", ours / ffmpegSteady);
    std::remove(path.c_str());
    rmdir(dir.c_str());
    return ours > 0 && ffmpeg > 0 ? 0 : 1;
}
