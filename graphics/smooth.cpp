// SmoothSurface16: checks, the reference kernel and the choice of kernel. Each destination pixel
// is the average of the 3 x 3 block around it, cut to the pixels that exist.
#include "graphics/smooth.h"

#include <algorithm>
#include <cstring>

#include "graphics/heap_array.h"
#include "graphics/smooth_kernels.h"

size_t SmoothScratchWords(int width) {
    // Room for the vector kernels' component planes, row sums and multipliers at any lane count.
    return 16 * (static_cast<size_t>(width) + 64);
}

void ScalarSmoothKernel(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, int width,
                        int height, uint16_t* scratch) {
    // Column sums over the rows of the block first, then three neighbouring columns of them.
    uint16_t* blueSum = scratch;
    uint16_t* greenSum = blueSum + width;
    uint16_t* redSum = greenSum + width;
    for (int row = 0; row < height; ++row) {
        const int first = std::max(row - 1, 0);
        const int last = std::min(row + 1, height - 1);
        std::fill(scratch, scratch + 3 * width, uint16_t{0});
        for (int r = first; r <= last; ++r) {
            const auto* s = reinterpret_cast<const uint16_t*>(src + r * srcStride);
            for (int x = 0; x < width; ++x) {
                blueSum[x] = static_cast<uint16_t>(blueSum[x] + (s[x] & 0x1F));
                greenSum[x] = static_cast<uint16_t>(greenSum[x] + ((s[x] >> 5) & 0x3F));
                redSum[x] = static_cast<uint16_t>(redSum[x] + (s[x] >> 11));
            }
        }
        const int rows = last - first + 1;
        auto* d = reinterpret_cast<uint16_t*>(dst + row * dstStride);
        for (int x = 0; x < width; ++x) {
            const int left = std::max(x - 1, 0);
            const int right = std::min(x + 1, width - 1);
            uint32_t blue = 0, green = 0, red = 0;
            for (int c = left; c <= right; ++c) {
                blue += blueSum[c];
                green += greenSum[c];
                red += redSum[c];
            }
            // The reciprocals of 6 and 9 are a little low, as the full-screen picture always had.
            const int count = rows * (right - left + 1);
            auto divide = [count](uint32_t sum) -> uint32_t {
                if (count == 4) return sum >> 2;
                if (count == 6) return (sum * 682) >> 12;
                return (sum * 455) >> 12;
            };
            d[x] = static_cast<uint16_t>((divide(red) << 11) | (divide(green) << 5) | divide(blue));
        }
    }
}

SmoothKernel SmoothKernelFor(SimdLevel level) {
    if (level == SimdLevel::Avx2) {
        if (SmoothKernel k = Avx2SmoothKernel()) return k;
        level = SimdLevel::Sse2;
    }
    if (level == SimdLevel::Sse2) {
        if (SmoothKernel k = Sse2SmoothKernel()) return k;
    }
    return ScalarSmoothKernel;
}

namespace {

SmoothKernel ActiveSmoothKernel() {
    // Chosen on first use; tests and benchmarks that force another level get it re-chosen.
    static SmoothKernel kernel = nullptr;
    static SimdLevel chosen = SimdLevel::Scalar;
    const SimdLevel level = CpuSimdLevel();
    if (kernel == nullptr || level != chosen) {
        kernel = SmoothKernelFor(level);
        chosen = level;
    }
    return kernel;
}

bool Usable(const Surface* s) {
    return s != nullptr && s->buffer != nullptr && s->bitsPerPixel == 16 &&
           int64_t{s->sizeBytes} >= int64_t{s->width} * s->height * 2;
}

}  // namespace

void SmoothSurface16(Surface* destination, const Surface* source) {
    if (!Usable(destination) || !Usable(source)) return;
    if (destination->width != source->width || destination->height != source->height) return;
    const int width = source->width;
    const int height = source->height;
    if (width < 3 || height < 3) return;

    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 2;
    const uint8_t* src = source->buffer;
    HeapArray<uint8_t> copy;
    // Smoothing in place would read pixels it has already written: work from a copy instead.
    const auto d0 = reinterpret_cast<uintptr_t>(destination->buffer);
    const auto s0 = reinterpret_cast<uintptr_t>(source->buffer);
    if (d0 < s0 + bytes && s0 < d0 + bytes) {
        if (!copy.Append(src, bytes)) return;  // out of memory: the picture stays unsmoothed
        src = copy.Data();
    }
    HeapArray<uint16_t> scratch;
    if (!scratch.Resize(SmoothScratchWords(width))) return;
    // Rows follow each other with no gap, which is what the size check above vouched for.
    const ptrdiff_t stride = ptrdiff_t{width} * 2;
    ActiveSmoothKernel()(destination->buffer, stride, src, stride, width, height, scratch.Data());
}
