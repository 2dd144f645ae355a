// What the source benchmarks share: a scratch clip made by FFmpeg, best-of timing, and FFmpeg on
// one thread decoding the same clip to RGB565, the peer they are measured against.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vorn_bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A clip made by `ffmpeg ... ffmpegArgs FILE` in a scratch folder of this process, read once so
// that every timed run finds it in the page cache; removed with the object.
class BenchClip {
public:
    BenchClip(const char* tag, const char* fileName, const std::string& ffmpegArgs)
        : dir_(std::string("/tmp/vorn_") + tag + "_bench_" + std::to_string(getpid())), path_(dir_ + "/" + fileName) {
        const std::string make = "mkdir -p " + dir_ + " && ffmpeg -nostdin -v error -y " + ffmpegArgs + " " + path_ +
                                 " && cat " + path_ + " > /dev/null";
        made_ = std::system(make.c_str()) == 0;
        if (!made_) std::printf("cannot make %s with ffmpeg\n", path_.c_str());
    }
    ~BenchClip() {
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    BenchClip(const BenchClip&) = delete;
    BenchClip& operator=(const BenchClip&) = delete;

    bool Made() const { return made_; }
    const std::string& Path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
    bool made_ = false;
};

// Best time in seconds of `runs` calls of body(), each returning false on failure; 0 when any
// call failed.
template <class Body>
double BestSeconds(int runs, Body body) {
    double best = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        if (!body()) return 0;
        const double t = Seconds(start, Clock::now());
        if (best == 0 || t < best) best = t;
    }
    return best;
}

// Best time of `runs` runs of single-threaded ffmpeg decoding the first `frames` frames of path
// to RGB565 and throwing them away; 0 on failure.
inline double FfmpegSeconds(const std::string& path, int frames, int runs) {
    const std::string command = "ffmpeg -nostdin -v error -threads 1 -filter_threads 1 -i '" + path +
                                "' -frames:v " + std::to_string(frames) + " -pix_fmt rgb565le -f null -";
    return BestSeconds(runs, [&] { return std::system(command.c_str()) == 0; });
}

}  // namespace vorn_bench
