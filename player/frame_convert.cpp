// Frame conversion: the portable row kernels, the choice of kernel table, and the frame loops
// that feed rows (and, with InterpolateUV, full-width chroma rows) to the kernels.
#include "player/frame_convert.h"

#include <cstddef>

#include "player/config.h"
#include "player/frame_convert_kernels.h"

// Turns decoded frames into 16-bit pixels in VideoSurface one row at a time, through a table of
// row kernels picked for the processor's SIMD level. The frame loops work out the row addresses
// and hand them to the kernels. With InterpolateUV on, 4:2:2 and 4:2:0 chroma is first widened
// into ChromaRowCb and ChromaRowCr, which are overwritten for each picture row. The surface, and
// those two rows when interpolating, must be in place before a conversion starts.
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
// Points at the vertices rather than copying them, so a change to FitQuadVertex shows here at
// once.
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
    // Rounds down to whole groups: a count of 638 gives 636, and the last two pixels keep what dst
    // held.
    const int end = (count / 4) * 4;
    for (int j = 0; j < end; ++j) dst[j] = YuvPixel(y[j], cb[j], cr[j]);
}

void YuvRowHalfRef(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count) {
    const int end = (count / 4) * 4;
    for (int j = 0; j < end; j += 2) {
        // Pixels 6 and 7 both take chroma sample 3.
        const int k = j >> 1;
        dst[j] = YuvPixel(y[j], cb[k], cr[k]);
        dst[j + 1] = YuvPixel(y[j + 1], cb[k], cr[k]);
    }
}

namespace {

// At width 4, column 1 is the mean of samples 0 and 1, while column 3, being last, copies sample 1
// so that sample 2 is not read.
void SpreadChromaRowRef(const uint8_t* q, uint8_t* out, int width) { SpreadChromaSpan(q, out, 0, width); }

void BlendChromaRowsRef(const uint8_t* e, const uint8_t* n, uint8_t* out, int width) {
    BlendChromaSpan(e, n, out, 0, width);
}

// The row is widened before the multiply so that the offset is computed at pointer width; a
// negative stride steps back through memory.
const uint8_t* RowAt(const uint8_t* plane, int row, int32_t stride) {
    return plane + static_cast<ptrdiff_t>(row) * stride;
}

// bytesPerLine counts bytes, so the offset is added before the cast to 16-bit pixels.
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
        // Lowering the level lets the next test try SSE2 before settling for the scalar table,
        // which always exists.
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
    // The null test is needed on a first call at Scalar, since chosen already holds that level.
    if (table == nullptr || level != chosen) {
        table = &YuvKernelsFor(level);
        chosen = level;
    }
    return *table;
}

// Looks the table up on every call; the frame loops do so once per frame.
void YuvRowFull(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count) {
    ActiveYuvKernels().full(y, cb, cr, dst, count);
}

void YuvRowHalf(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count) {
    ActiveYuvKernels().half(y, cb, cr, dst, count);
}

// Chroma is already full width here, so InterpolateUV plays no part.
void ConvFrame444(const YuvFrame* f) {
    ++VideoFrameSerial;
    // Each plane walks with its own stride: equal strides are the common case, but a source
    // that pads its chroma planes differently must not get rows from the wrong place.
    const YuvRowKernel full = ActiveYuvKernels().full;
    for (int i = 0; i < f->height; ++i) {
        full(RowAt(f->y, i, f->yStride), RowAt(f->u, i, f->uStride), RowAt(f->v, i, f->vStride), DestinationRow(i),
             f->width);
    }
}

void ConvFrame422(const YuvFrame* f) {
    ++VideoFrameSerial;
    const YuvKernels& k = ActiveYuvKernels();
    if (!PlayerConfig.InterpolateUV) {
        for (int i = 0; i < f->height; ++i) {
            k.half(RowAt(f->y, i, f->yStride), RowAt(f->u, i, f->uStride), RowAt(f->v, i, f->vStride),
                   DestinationRow(i), f->width);
        }
        return;
    }
    for (int i = 0; i < f->height; ++i) {
        // Both chroma rows must be refilled before the full kernel reads them.
        k.spread(RowAt(f->u, i, f->uStride), ChromaRowCb, f->width);
        k.spread(RowAt(f->v, i, f->vStride), ChromaRowCr, f->width);
        k.full(RowAt(f->y, i, f->yStride), ChromaRowCb, ChromaRowCr, DestinationRow(i), f->width);
    }
}

void ConvFrame420(const YuvFrame* f) {
    ++VideoFrameSerial;
    const YuvKernels& k = ActiveYuvKernels();
    if (!PlayerConfig.InterpolateUV) {
        for (int i = 0; i < f->height; ++i) {
            // Picture rows 6 and 7 both use chroma row 3.
            k.half(RowAt(f->y, i, f->yStride), RowAt(f->u, i / 2, f->uStride), RowAt(f->v, i / 2, f->vStride),
                   DestinationRow(i), f->width);
        }
        return;
    }
    for (int i = 0; i < f->height; ++i) {
        const int e = i / 2;
        // Even rows lie on a chroma row and need only widening. Odd rows lie between two: at
        // height 8, row 5 blends chroma rows 2 and 3.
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
    }
}
