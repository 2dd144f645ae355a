// Decodes and converts every frame of a 1280x720 Theora clip as fast as the source allows,
// beside FFmpeg decoding the same file to RGB565 on one thread, timed in the same run; prints
// both times and their ratio (lower is better for us).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/peer.h"

#include "player/config.h"
#include "player/engine.h"
#include "player/ogg_source.h"

namespace {

using vorn_bench::BenchClip;
using vorn_bench::BestSeconds;
using vorn_bench::FfmpegSeconds;

constexpr int kFrames = 100;
constexpr int kRuns = 5;

// Best time in seconds of kRuns passes over the whole file, open and close included; 0 when the
// file cannot be played to its end.
double SourceSeconds(const std::string& path) {
    return BestSeconds(kRuns, [&] {
        if (OpenOgg(path.c_str()) != 0) return false;
        int frames = 1;
        while (NextFrameOgg(0)) ++frames;
        CloseOgg();
        return frames == kFrames;
    });
}


}  // namespace

int main() {
    const BenchClip clip("theora", "clip720.ogg", "-f lavfi -i testsrc2=size=1280x720:rate=25 -frames:v " +
                             std::to_string(kFrames) + " -c:v libtheora -q:v 7 ");
    if (!clip.Made()) return 1;
    const std::string& path = clip.Path();

    const double ffmpegAll = FfmpegSeconds(path, kFrames, kRuns);
    const double ffmpegOne = FfmpegSeconds(path, 1, kRuns);
    PlayerConfig.InterpolateUV = false;
    const double ours = SourceSeconds(path);
    PlayerConfig.InterpolateUV = true;
    const double oursInterpolated = SourceSeconds(path);
    PlayerConfig.InterpolateUV = false;

    std::printf("1280x720 Theora 4:2:0, %d frames, best of %d runs\n", kFrames, kRuns);
    std::printf("  Theora source, decode + convert:                %8.1f ms (%6.1f fps)\n", ours * 1e3,
                ours > 0 ? kFrames / ours : 0);
    std::printf("  Theora source, decode + convert, InterpolateUV: %8.1f ms (%6.1f fps)\n", oursInterpolated * 1e3,
                oursInterpolated > 0 ? kFrames / oursInterpolated : 0);
    std::printf("  ffmpeg -threads 1 to rgb565le, whole process:   %8.1f ms\n", ffmpegAll * 1e3);
    std::printf("  ffmpeg, one frame (start-up):                    %8.1f ms\n", ffmpegOne * 1e3);
    if (ffmpegAll > 0) {
        std::printf("  time ratio source / ffmpeg: %.2f (interpolated %.2f), target at most 0.90\n", ours / ffmpegAll,
                    oursInterpolated / ffmpegAll);
    }
    // FFmpeg's start-up and first frame taken out of its time, and our first frame out of ours.
    if (ffmpegAll > ffmpegOne && ffmpegOne > 0 && ours > 0) {
        const double oursSteady = ours * (kFrames - 1) / kFrames;
        std::printf("  time ratio without ffmpeg's start-up: %.2f\n", oursSteady / (ffmpegAll - ffmpegOne));
    }
    return ours > 0 && ffmpegAll > 0 ? 0 : 1;
}
