// Frame conversion: the portable row kernels, the choice of kernel table, and the frame loops
// that feed rows (and, with InterpolateUV, full-width chroma rows) to the kernels.
#include "player/frame_convert.h"

#include <cstddef>
#include <vector>

#include "player/config.h"
#include "player/frame_convert_kernels.h"

Surface VideoSurface;
uint8_t* ChromaRowCb = nullptr;
uint8_t* ChromaRowCr = nullptr;
uint32_t VideoFrameSerial = 0;

// Screen side: the 640 x 480 start-up screen until the video drawing sets it.
PolygonVertex FitQuadVertex[4] = {
    {0, 0, 0, 0, 0, 0},
    {639, 0, 0, 0, 0, 0},
    {639, 479, 0, 0, 0, 0},
    {0, 479, 0, 0, 0, 0},
};
PolygonList FitQuad = {4, {&FitQuadVertex[0], &FitQuadVertex[1], &FitQuadVertex[2], &FitQuadVertex[3]}};

void SetFitQuadTexture(int uLow, int vLow, int uHigh, int vHigh) {
    FitQuadVertex[0].u = uLow;
    FitQuadVertex[0].v = vLow;
    FitQuadVertex[1].u = uHigh;
    FitQuadVertex[1].v = vLow;
    FitQuadVertex[2].u = uHigh;
    FitQuadVertex[2].v = vHigh;
    FitQuadVertex[3].u = uLow;
    FitQuadVertex[3].v = vHigh;
}

void YuvRowFullRef(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count) {
    const int end = (count / 4) * 4;
    for (int j = 0; j < end; ++j) dst[j] = YuvPixel(y[j], cb[j], cr[j]);
}

void YuvRowHalfRef(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count) {
    const int end = (count / 4) * 4;
    for (int j = 0; j < end; j += 2) {
        const int k = j >> 1;
        dst[j] = YuvPixel(y[j], cb[k], cr[k]);
        dst[j + 1] = YuvPixel(y[j + 1], cb[k], cr[k]);
    }
}

namespace {

void SpreadChromaRowRef(const uint8_t* q, uint8_t* out, int width) { SpreadChromaSpan(q, out, 0, width); }

void BlendChromaRowsRef(const uint8_t* e, const uint8_t* n, uint8_t* out, int width) {
    BlendChromaSpan(e, n, out, 0, width);
}

const uint8_t* RowAt(const uint8_t* plane, int row, int32_t stride) {
    return plane + static_cast<ptrdiff_t>(row) * stride;
}

uint16_t* DestinationRow(int row) {
    return reinterpret_cast<uint16_t*>(VideoSurface.buffer + static_cast<ptrdiff_t>(row) * VideoSurface.bytesPerLine);
}

}  // namespace

const YuvKernels& ScalarYuvKernels() {
    static const YuvKernels table = {YuvRowFullRef, YuvRowHalfRef, SpreadChromaRowRef, BlendChromaRowsRef};
    return table;
}

const YuvKernels& YuvKernelsFor(SimdLevel level) {
    if (level == SimdLevel::Avx2) {
        if (const YuvKernels* t = Avx2YuvKernels()) return *t;
        level = SimdLevel::Sse2;
    }
    if (level == SimdLevel::Sse2) {
        if (const YuvKernels* t = Sse2YuvKernels()) return *t;
    }
    return ScalarYuvKernels();
}

const YuvKernels& ActiveYuvKernels() {
    static const YuvKernels* table = nullptr;
    static SimdLevel chosen = SimdLevel::Scalar;
    const SimdLevel level = CpuSimdLevel();
    if (table == nullptr || level != chosen) {
        table = &YuvKernelsFor(level);
        chosen = level;
    }
    return *table;
}

void YuvRowFull(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count) {
    ActiveYuvKernels().full(y, cb, cr, dst, count);
}

void YuvRowHalf(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count) {
    ActiveYuvKernels().half(y, cb, cr, dst, count);
}

namespace {

enum class Layout { Yuv420, Yuv422, Yuv444 };

void ConvertRow(const YuvKernels& k, const YuvFrame* f, Layout layout, bool interpolate, int i) {
    switch (layout) {
        case Layout::Yuv444:
            // Each plane walks with its own stride: equal strides are the common case, but a source
            // that pads its chroma planes differently must not get rows from the wrong place.
            k.full(RowAt(f->y, i, f->yStride), RowAt(f->u, i, f->uStride), RowAt(f->v, i, f->vStride), DestinationRow(i),
                   f->width);
            return;
        case Layout::Yuv422:
            if (!interpolate) {
                k.half(RowAt(f->y, i, f->yStride), RowAt(f->u, i, f->uStride), RowAt(f->v, i, f->vStride),
                       DestinationRow(i), f->width);
                return;
            }
            k.spread(RowAt(f->u, i, f->uStride), ChromaRowCb, f->width);
            k.spread(RowAt(f->v, i, f->vStride), ChromaRowCr, f->width);
            k.full(RowAt(f->y, i, f->yStride), ChromaRowCb, ChromaRowCr, DestinationRow(i), f->width);
            return;
        case Layout::Yuv420: {
            const int e = i / 2;
            if (!interpolate) {
                k.half(RowAt(f->y, i, f->yStride), RowAt(f->u, e, f->uStride), RowAt(f->v, e, f->vStride),
                       DestinationRow(i), f->width);
                return;
            }
            if ((i & 1) == 0) {
                k.spread(RowAt(f->u, e, f->uStride), ChromaRowCb, f->width);
                k.spread(RowAt(f->v, e, f->vStride), ChromaRowCr, f->width);
            } else {
                // The last row of an even-height frame has no chroma row below it: it blends the
                // last chroma row with itself, which is that row alone.
                const int n = i == f->height - 1 ? e : e + 1;
                k.blend(RowAt(f->u, e, f->uStride), RowAt(f->u, n, f->uStride), ChromaRowCb, f->width);
                k.blend(RowAt(f->v, e, f->vStride), RowAt(f->v, n, f->vStride), ChromaRowCr, f->width);
            }
            k.full(RowAt(f->y, i, f->yStride), ChromaRowCb, ChromaRowCr, DestinationRow(i), f->width);
            return;
        }
    }
}

void ConvertFrame(const YuvFrame* f, Layout layout) {
    ++VideoFrameSerial;
    const YuvKernels& k = ActiveYuvKernels();
    const bool interpolate = layout != Layout::Yuv444 && PlayerConfig.InterpolateUV;
    for (int i = 0; i < f->height; ++i) ConvertRow(k, f, layout, interpolate, i);
}

// The rows the last fitted draw read, for the video surface it read them from.
struct WantedRows {
    const uint8_t* buffer = nullptr;
    int width = 0, height = 0;
    std::vector<uint8_t> rows;
} wanted;

// A frame converted only in part: its planes (still the source's), how it was to be converted,
// and the rows done.
struct PartialFrame {
    bool active = false;
    YuvFrame frame{};
    Layout layout = Layout::Yuv420;
    bool interpolate = false;
    std::vector<uint8_t> done;
} partial;

bool WantedFits(const YuvFrame* f) {
    return wanted.buffer == VideoSurface.buffer && wanted.width == VideoSurface.width &&
           wanted.height == VideoSurface.height && f->height == VideoSurface.height &&
           wanted.rows.size() == static_cast<size_t>(f->height);
}

}  // namespace

void ConvFrame444(const YuvFrame* f) {
    partial.active = false;
    ConvertFrame(f, Layout::Yuv444);
}

void ConvFrame422(const YuvFrame* f) {
    partial.active = false;
    ConvertFrame(f, Layout::Yuv422);
}

void ConvFrame420(const YuvFrame* f) {
    partial.active = false;
    ConvertFrame(f, Layout::Yuv420);
}

void ConvFrameSampled(const YuvFrame* f, int chroma) {
    const Layout layout = chroma == 444 ? Layout::Yuv444 : chroma == 422 ? Layout::Yuv422 : Layout::Yuv420;
    partial.active = false;
    if (!WantedFits(f)) {
        ConvertFrame(f, layout);
        return;
    }
    ++VideoFrameSerial;
    const YuvKernels& k = ActiveYuvKernels();
    const bool interpolate = layout != Layout::Yuv444 && PlayerConfig.InterpolateUV;
    bool left = false;
    for (int i = 0; i < f->height; ++i) {
        if (wanted.rows[static_cast<size_t>(i)]) {
            ConvertRow(k, f, layout, interpolate, i);
        } else {
            left = true;
        }
    }
    if (!left) return;
    partial.active = true;
    partial.frame = *f;
    partial.layout = layout;
    partial.interpolate = interpolate;
    partial.done = wanted.rows;
}

void ConvertVideoRows(const std::vector<uint8_t>* rows) {
    if (!partial.active) return;
    const YuvFrame* f = &partial.frame;
    if (VideoSurface.buffer == nullptr || VideoSurface.height != f->height) {
        partial.active = false;
        return;
    }
    const YuvKernels& k = ActiveYuvKernels();
    bool left = false;
    for (int i = 0; i < f->height; ++i) {
        uint8_t& done = partial.done[static_cast<size_t>(i)];
        if (done) continue;
        if (rows == nullptr || (static_cast<size_t>(i) < rows->size() && (*rows)[static_cast<size_t>(i)])) {
            ConvertRow(k, f, partial.layout, partial.interpolate, i);
            done = 1;
        } else {
            left = true;
        }
    }
    partial.active = left;
}

void CompleteVideoSurface() { ConvertVideoRows(nullptr); }

void ForgetPartialFrame() {
    partial.active = false;
    wanted = WantedRows{};  // the surface goes with the planes
}

void WantVideoRows(const std::vector<uint8_t>* rows) {
    if (rows == nullptr) {
        wanted = WantedRows{};
        return;
    }
    wanted.buffer = VideoSurface.buffer;
    wanted.width = VideoSurface.width;
    wanted.height = VideoSurface.height;
    wanted.rows = *rows;
}
