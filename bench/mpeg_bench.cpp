// Decodes and converts every picture of a 1920x1080 MPEG-2 clip as fast as the source allows,
// beside FFmpeg decoding the same file to RGB565 on one thread in the same run, and the same clip
// with 9 of every 10 pictures skipped; prints the times and their ratios.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/peer.h"

#include "player/config.h"
#include "player/mpeg_source.h"

namespace {

using vorn_bench::BenchClip;
using vorn_bench::BestSeconds;
using vorn_bench::FfmpegSeconds;

constexpr int kFrames = 100;
constexpr int kRuns = 5;

// Best time in seconds of kRuns passes over the whole file, open and close included, stepping
// with the given skip; 0 when the file cannot be played or shows an unexpected picture count.
double SourceSeconds(const std::string& path, int skip, int expectedFrames) {
    return BestSeconds(kRuns, [&] {
        if (OpenMpeg(path.c_str()) != 0) return false;
        int frames = 1;
        while (NextFrameMpeg(skip)) ++frames;
        CloseMpeg();
        if (frames != expectedFrames) std::printf("  (skip %d showed %d pictures, expected %d)\n", skip, frames, expectedFrames);
        return frames == expectedFrames;
    });
}


}  // namespace

int main() {
    const BenchClip clip("mpeg", "clip1080.m2v", "-f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " +
                             std::to_string(kFrames) + " -c:v mpeg2video -g 12 -bf 2 -q:v 4 -f mpeg2video ");
    if (!clip.Made()) return 1;
    const std::string& path = clip.Path();

    PlayerConfig.InterpolateUV = false;
    const double ffmpegAll = FfmpegSeconds(path, kFrames, kRuns);
    const double ffmpegOne = FfmpegSeconds(path, 1, kRuns);
    const double ours = SourceSeconds(path, 0, kFrames);
    // The open shows picture 0; every later step passes over 9 and shows the 10th.
    const double skipping = SourceSeconds(path, 9, 1 + (kFrames - 1) / 10);

    std::printf("1920x1080 MPEG-2 4:2:0, GOP 12 with 2 B pictures, %d frames, best of %d runs\n", kFrames, kRuns);
    std::printf("  MPEG source, decode + convert:                %8.1f ms (%6.1f fps)\n", ours * 1e3,
                ours > 0 ? kFrames / ours : 0);
    std::printf("  MPEG source, skipping 9 of every 10 pictures: %8.1f ms\n", skipping * 1e3);
    std::printf("  ffmpeg -threads 1 to rgb565le, whole process: %8.1f ms\n", ffmpegAll * 1e3);
    std::printf("  ffmpeg, one frame (start-up):                  %8.1f ms\n", ffmpegOne * 1e3);
    if (ffmpegAll > 0 && ours > 0) {
        std::printf("  time ratio source / ffmpeg: %.2f, target at most 0.80\n", ours / ffmpegAll);
    }
    if (ffmpegAll > ffmpegOne && ffmpegOne > 0 && ours > 0) {
        std::printf("  time ratio without ffmpeg's start-up: %.2f\n", ours * (kFrames - 1) / kFrames / (ffmpegAll - ffmpegOne));
    }
    if (skipping > 0 && ours > 0) {
        std::printf("  speed-up of skipping 9 of 10 over decoding all: %.1fx, target at least 5x\n", ours / skipping);
    }
    return ours > 0 && skipping > 0 && ffmpegAll > 0 ? 0 : 1;
}
