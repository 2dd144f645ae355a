// Frame conversion speed on 1920 x 1080 frames: every layout, with and without chroma
// interpolation, at every kernel level; against libswscale's yuv420p -> rgb565le and against the
// memory bound of the same traffic over frames too many for the caches. Prints the ratios.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/cpu.h"
#include "player/config.h"
#include "player/frame_convert.h"
#include "player/frame_convert_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#if defined(VORN_HAVE_SWSCALE)
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPixels = kWidth * kHeight;
// One 4:2:0 frame is 3,110,400 bytes of planes and 4,147,200 of pixels; 32 of each come to about
// 232 million bytes.
constexpr int kColdFrames = 32;  // about 230 MB of planes and pixels, far past any cache

// The values index kLayoutNames, and Register casts its loop counter to this type, so both must
// keep the same order.
enum Layout { L420 = 0, L422 = 1, L444 = 2 };

// Planes of one frame; the content is a smooth picture with noise, so nothing is constant.
struct Frame {
    // f points into these vectors. Moving a Frame hands over their buffers, so f stays valid when
    // a std::vector of frames grows; a copied Frame would still point at the planes of its source.
    std::vector<uint8_t> y, u, v;
    YuvFrame f{};
    Frame(Layout layout, uint32_t seed) {
        // Chroma planes are 960 x 540 for 4:2:0, 960 x 1080 for 4:2:2 and 1920 x 1080 for 4:4:4.
        const int cw = layout == L444 ? kWidth : kWidth / 2;
        const int ch = layout == L420 ? kHeight / 2 : kHeight;
        std::mt19937 rng(seed);
        auto fill = [&](std::vector<uint8_t>& p, int w, int h) {
            p.resize(static_cast<size_t>(w) * h);
            for (int i = 0; i < h; ++i) {
                // A diagonal ramp plus noise of 0 to 15, wrapped to a byte: row 200, column 50 and
                // noise 10 make 260, stored as 4.
                for (int j = 0; j < w; ++j) p[static_cast<size_t>(i) * w + j] = static_cast<uint8_t>((i + j + (rng() & 15)) & 255);
            }
        };
        fill(y, kWidth, kHeight);
        fill(u, cw, ch);
        fill(v, cw, ch);
        // The pointers are taken only after the fills, because resize allocates the buffers. Each
        // stride equals its plane's width, so rows have no padding.
        f = {y.data(), u.data(), v.data(), kWidth, cw, cw, kWidth, kHeight};
    }
};

// Sets up the globals the conversions work with, the video surface and two chroma rows of full
// luma width, for as long as the object lives. Only one may exist at a time, since a second would
// overwrite the first one's globals.
struct Video {
    std::vector<uint8_t> cb = std::vector<uint8_t>(kWidth), cr = std::vector<uint8_t>(kWidth);
    Video() {
        NewSurface(&VideoSurface, kWidth, kHeight, 16);
        // Writing the whole buffer now keeps first-touch page faults out of the timed loop.
        std::memset(VideoSurface.buffer, 0, static_cast<size_t>(VideoSurface.sizeBytes));
        ChromaRowCb = cb.data();
        ChromaRowCr = cr.data();
    }
    ~Video() {
        FreeSurface(&VideoSurface);
        // The vectors are destroyed after this body, so the global pointers are cleared before
        // they could dangle.
        ChromaRowCb = ChromaRowCr = nullptr;
    }
};

// The destination is not a parameter: the pixels go to VideoSurface, which must be set up first.
void Convert(Layout layout, const YuvFrame* f) {
    if (layout == L420) ConvFrame420(f);
    if (layout == L422) ConvFrame422(f);
    if (layout == L444) ConvFrame444(f);
}

// Shown per run as pixels per second (G/s = Gpixels/s); the summary lists Mpixels/s.
void SetRate(benchmark::State& state, double pixelsPerIteration) {
    // The library multiplies this value by the iteration count and divides by the elapsed time, so
    // one 2,073,600-pixel frame per millisecond shows as about 2.07 G/s.
    state.counters["pixels"] = benchmark::Counter(pixelsPerIteration, benchmark::Counter::kIsIterationInvariantRate);
}

// One frame, in cache after the first iteration.
void BM_Convert(benchmark::State& state, int level, Layout layout, bool interpolate) {
    const SimdLevel saved = CpuSimdLevel();
    ForceSimdLevel(static_cast<SimdLevel>(level));
    // This setting and the SIMD level are global. Both are put back after the loop, so the next
    // benchmark starts from the saved level and without interpolation.
    PlayerConfig.InterpolateUV = interpolate;
    Frame frame(layout, 1);
    Video video;
    for (auto _ : state) {
        Convert(layout, &frame.f);
        benchmark::ClobberMemory();
    }
    SetRate(state, kPixels);
    ForceSimdLevel(saved);
    PlayerConfig.InterpolateUV = false;
}

// The same conversion walking over kColdFrames different frames and destinations.
void BM_ConvertCold(benchmark::State& state, bool interpolate) {
    PlayerConfig.InterpolateUV = interpolate;
    std::vector<Frame> frames;
    for (int i = 0; i < kColdFrames; ++i) frames.emplace_back(L420, 100 + i);
    Video video;
    std::vector<Surface> targets(kColdFrames);
    for (Surface& s : targets) {
        NewSurface(&s, kWidth, kHeight, 16);
        std::memset(s.buffer, 0, static_cast<size_t>(s.sizeBytes));
    }
    // Keeps the surface that video made, because the loop overwrites the global with each target
    // in turn.
    const Surface own = VideoSurface;
    int next = 0;
    for (auto _ : state) {
        VideoSurface = targets[next];
        ConvFrame420(&frames[next].f);
        benchmark::ClobberMemory();
        // Wraps from 31 to 0, so a frame comes round again only after the 31 others have passed
        // through the caches.
        next = (next + 1) % kColdFrames;
    }
    // Must come before video is destroyed: its destructor frees whatever VideoSurface holds, which
    // would otherwise be one of the targets freed on the next line.
    VideoSurface = own;
    for (Surface& s : targets) FreeSurface(&s);
    SetRate(state, kPixels);
    PlayerConfig.InterpolateUV = false;
}

// The traffic of a 4:2:0 conversion without its arithmetic: per 32 pixels, read 32 luma and
// 2 x 16 chroma bytes and write 64 bytes, with ordinary stores like the conversion's.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void TouchRowAvx2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                                                  int width) {
    // The width must be a multiple of 32, as 1920 is. The last step, x = 1888, reads luma up to
    // 1919 and chroma up to 959, and writes up to byte 3839, exactly the end of the row.
    for (int x = 0; x < width; x += 32) {
        const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
        const __m128i cb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2));
        const __m128i cr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * x), luma);
        // Cb fills the low half and Cr the high half, so the chroma goes out as one 32-byte store.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * x + 32),
                            _mm256_inserti128_si256(_mm256_castsi128_si256(cb), cr, 1));
    }
}
#endif

void TouchRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst, int width) {
#if defined(__x86_64__)
    // Tests what the machine supports and not the forced level, since the AVX2 function must not
    // run on a processor without it.
    if (DetectedSimdLevel() == SimdLevel::Avx2) {
        TouchRowAvx2(y, u, v, dst, width);
        return;
    }
#endif
    // The same offsets and byte counts as the AVX2 loop, in fixed-size copies.
    for (int x = 0; x < width; x += 32) {
        std::memcpy(dst + 2 * x, y + x, 32);
        std::memcpy(dst + 2 * x + 32, u + x / 2, 16);
        std::memcpy(dst + 2 * x + 48, v + x / 2, 16);
    }
}

// rows: the row loop above, ordinary stores like the conversion's. memcpy: the three planes
// copied whole into the pixel buffer and the rest of it written, the C library's best effort.
void BM_MemoryBoundCold(benchmark::State& state, bool whole) {
    std::vector<Frame> frames;
    for (int i = 0; i < kColdFrames; ++i) frames.emplace_back(L420, 100 + i);
    // The targets are zero-filled, so their pages are already written before timing starts.
    std::vector<std::vector<uint8_t>> targets(kColdFrames, std::vector<uint8_t>(static_cast<size_t>(kPixels) * 2, 0));
    int next = 0;
    for (auto _ : state) {
        const YuvFrame& f = frames[next].f;
        uint8_t* out = targets[next].data();
        if (whole) {
            const size_t luma = static_cast<size_t>(kPixels), chroma = luma / 4;
            std::memcpy(out, f.y, luma);
            std::memcpy(out + luma, f.u, chroma);
            std::memcpy(out + luma + chroma, f.v, chroma);
            // Luma and chroma fill 3,110,400 of the 4,147,200 output bytes; this writes the
            // remaining 1,036,800, so both forms store a full frame.
            std::memset(out + luma + 2 * chroma, 0, 2 * luma - luma - 2 * chroma);
        }
        for (int i = 0; i < kHeight && !whole; ++i) {
            // Each chroma row serves two luma rows: rows 10 and 11 both read chroma row 5. The row
            // form therefore reads chroma twice, where the memcpy form reads it once.
            TouchRow(f.y + static_cast<ptrdiff_t>(i) * f.yStride, f.u + static_cast<ptrdiff_t>(i / 2) * f.uStride,
                     f.v + static_cast<ptrdiff_t>(i / 2) * f.vStride, out + static_cast<ptrdiff_t>(i) * kWidth * 2, kWidth);
        }
        benchmark::ClobberMemory();
        next = (next + 1) % kColdFrames;
    }
    SetRate(state, kPixels);
}

#if defined(VORN_HAVE_SWSCALE)
void BM_Swscale(benchmark::State& state, int flags) {
    // Input and output sizes are equal, so the work is format conversion without a change of size.
    // The context is made once, outside the timed loop.
    SwsContext* ctx =
        sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_RGB565LE, flags, nullptr, nullptr, nullptr);
    if (ctx == nullptr) {
        state.SkipWithError("sws_getContext failed");
        return;
    }
    // Layout and seed match the 4:2:0 frame in BM_Convert, so both convert the same picture.
    Frame frame(L420, 1);
    std::vector<uint8_t> out(static_cast<size_t>(kPixels) * 2);
    // The library takes up to four planes; unused entries are null with stride 0.
    const uint8_t* src[4] = {frame.y.data(), frame.u.data(), frame.v.data(), nullptr};
    const int srcStride[4] = {kWidth, kWidth / 2, kWidth / 2, 0};
    uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {kWidth * 2, 0, 0, 0};
    for (auto _ : state) {
        sws_scale(ctx, src, srcStride, 0, kHeight, dst, dstStride);
        benchmark::ClobberMemory();
    }
    sws_freeContext(ctx);
    SetRate(state, kPixels);
}
#endif

// Indexed by the numeric SIMD level, so the order must follow SimdLevel.
const char* kLevelNames[] = {"scalar", "sse2", "avx2"};
const char* kLayoutNames[] = {"420", "422", "444"};

// Registration happens at run time because the number of levels depends on the machine; a top
// level of 2 gives 18 Convert runs. main looks results up by these exact names, such as
// "Convert/avx2/420/nearest", so a name changed here must change there too.
void Register() {
    const int top = static_cast<int>(DetectedSimdLevel());
    for (int level = 0; level <= top; ++level) {
        for (int layout = 0; layout < 3; ++layout) {
            for (int interpolate = 0; interpolate < 2; ++interpolate) {
                const std::string name = std::string("Convert/") + kLevelNames[level] + "/" + kLayoutNames[layout] +
                                         (interpolate ? "/interpolated" : "/nearest");
                benchmark::RegisterBenchmark(name.c_str(), BM_Convert, level, static_cast<Layout>(layout), interpolate != 0)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
#if defined(VORN_HAVE_SWSCALE)
    benchmark::RegisterBenchmark("Swscale/420/fast_bilinear", BM_Swscale, SWS_FAST_BILINEAR)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Swscale/420/point", BM_Swscale, SWS_POINT)->Unit(benchmark::kMillisecond);
#endif
    benchmark::RegisterBenchmark("Cold/memory_bound/420/rows", BM_MemoryBoundCold, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Cold/memory_bound/420/memcpy", BM_MemoryBoundCold, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Cold/convert/420/nearest", BM_ConvertCold, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Cold/convert/420/interpolated", BM_ConvertCold, true)->Unit(benchmark::kMillisecond);
}

// Console output as usual, plus each benchmark's best rate kept for the summary: with
// --benchmark_repetitions=N the summary is best-of-N, which other load on the machine can
// only lower, never raise.
class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With repetitions the library also reports aggregates such as mean and median; only
            // real runs may compete for the best rate.
            if (r.run_type != Run::RT_Iteration) continue;
            const auto it = r.counters.find("pixels");
            if (it == r.counters.end()) continue;
            // A new name starts at 0, and repetitions share one run name, so the maximum builds up
            // across them.
            double& best = rates[r.run_name.str()];
            best = std::max(best, it->second.value / 1e6);
        }
    }
};

// Returns 0 for a benchmark that did not run, for instance one filtered out on the command line or
// built without libswscale.
double Rate(const RateReporter& r, const std::string& name) {
    const auto it = r.rates.find(name);
    return it == r.rates.end() ? 0.0 : it->second;
}

void Ratio(const char* what, double a, double b, double target) {
    // A rate of 0 means a missing result, so the line is left out; this also avoids dividing by
    // zero.
    if (a <= 0 || b <= 0) return;
    // The verdict uses the unrounded ratio: 1.196 against a target of 1.2 prints as 1.20 and still
    // counts as MISSED.
    std::printf("  %-58s %7.2f  (target %.2f) %s\n", what, a / b, target, a / b >= target ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    // One core: the comparison is of single-threaded conversions.
    cpu_set_t one;
    CPU_ZERO(&one);
    // sched_getcpu returns -1 on failure, in which case core 0 is used.
    CPU_SET(std::max(sched_getcpu(), 0), &one);
    sched_setaffinity(0, sizeof one, &one);

    benchmark::Initialize(&argc, argv);
    Register();
    RateReporter reporter;
    // Passing the reporter is what fills rates; the lookups below depend on this call having
    // finished.
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const std::string best = std::string("Convert/") + kLevelNames[static_cast<int>(DetectedSimdLevel())] + "/420/";
    const double fast = Rate(reporter, best + "nearest");
    const double fastInterp = Rate(reporter, best + "interpolated");
    const double scalar = Rate(reporter, "Convert/scalar/420/nearest");
    // Takes the faster of the two scalers, so the comparison is with the stronger result; a
    // missing one counts as 0 and drops out.
    const double sws = std::max(Rate(reporter, "Swscale/420/fast_bilinear"), Rate(reporter, "Swscale/420/point"));
    const double bound = std::max(Rate(reporter, "Cold/memory_bound/420/rows"), Rate(reporter, "Cold/memory_bound/420/memcpy"));
    const double cold = Rate(reporter, "Cold/convert/420/nearest");
    std::printf("\nMpixels/s:\n");
    for (const auto& [name, rate] : reporter.rates) std::printf("  %-40s %9.1f\n", name.c_str(), rate);
    std::printf("\nRatios (fastest 4:2:0 path, %s; memory bound the faster of its two forms):\n",
                kLevelNames[static_cast<int>(DetectedSimdLevel())]);
    Ratio("nearest vs libswscale (faster of fast_bilinear, point)", fast, sws, 1.2);
    Ratio("nearest, 32 frames out of cache, vs memory bound", cold, bound, 0.8);
    // Where only the scalar level is detected, both names are the same benchmark and the ratio is
    // 1.00.
    Ratio("nearest vs scalar reference", fast, scalar, 12.0);
    // A target of 0.5 lets interpolation take at most twice the time of the nearest path.
    Ratio("interpolated vs nearest", fastInterp, fast, 0.5);
    benchmark::Shutdown();
    return 0;
}
