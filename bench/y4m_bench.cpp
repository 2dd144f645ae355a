// Reads and converts a 1920x1080 4:2:0 YUV4MPEG2 file as fast as the source allows, beside FFmpeg
// decoding the same file to RGB565 on one thread, timed in the same run; prints both rates and
// the ratio.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/peer.h"

#include "player/config.h"
#include "player/engine.h"
#include "player/y4m.h"

namespace {

using vorn_bench::BenchClip;
using vorn_bench::BestSeconds;
using vorn_bench::FfmpegSeconds;

constexpr int kFrames = 100;
constexpr int kRuns = 5;

// Frames per second of the best of kRuns passes over the whole file; 0 when it cannot be read.
double SourceRate(const std::string& path) {
    const double best = BestSeconds(kRuns, [&] {
        if (OpenY4m(path.c_str()) != 0) return false;
        int frames = 0;
        while (NextFrameY4m(0)) ++frames;
        CloseY4m();
        return frames == kFrames;
    });
    return best > 0 ? kFrames / best : 0;
}


}  // namespace

int main() {
    const BenchClip clip("y4m", "clip1080.y4m", "-f lavfi -i testsrc2=size=1920x1080:rate=25 "
                             "-frames:v " + std::to_string(kFrames) + " -pix_fmt yuv420p -f yuv4mpegpipe ");
    if (!clip.Made()) return 1;
    const std::string& path = clip.Path();

    const double ffmpegAll = FfmpegSeconds(path, kFrames, kRuns);
    const double ffmpegOne = FfmpegSeconds(path, 1, kRuns);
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
    return ours > 0 && ffmpeg > 0 ? 0 : 1;
}
