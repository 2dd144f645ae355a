// Placement blits (translate, clip, call a kernel), the whole-buffer colour operations, clears,
// the palette conversion and the choice of kernel table.
#include "graphics/blit.h"

#include <algorithm>
#include <cstring>

#include "graphics/blit_kernels.h"
#include "graphics/color.h"

const BlitKernels& BlitKernelsFor(SimdLevel level) {
    if (level == SimdLevel::Avx2) {
        if (const BlitKernels* t = Avx2BlitKernels()) return *t;
        level = SimdLevel::Sse2;
    }
    if (level == SimdLevel::Sse2) {
        if (const BlitKernels* t = Sse2BlitKernels()) return *t;
    }
    return ScalarBlitKernels();
}

const BlitKernels& ActiveBlitKernels() {
    // Chosen on first use; tests and benchmarks that force another level get it re-chosen.
    static const BlitKernels* table = nullptr;
    static SimdLevel chosen = SimdLevel::Scalar;
    const SimdLevel level = CpuSimdLevel();
    if (table == nullptr || level != chosen) {
        table = &BlitKernelsFor(level);
        chosen = level;
    }
    return *table;
}

namespace {

// Where a placement lands: the first destination and source pixels, the source's row step and
// the visible size.
struct Placement {
    uint8_t* dst;
    const uint8_t* src;
    ptrdiff_t srcStride;
    int columns;
    int rows;
};

// Places the source (already copied into SourceSurface) at (x, y) of the current view; false
// when nothing is visible. Bounds use 64-bit arithmetic so extreme positions cannot wrap.
bool Place(int x, int y, int flags, int bytes, Placement* out) {
    const Surface& cur = CurrentSurface;
    const Surface& s = SourceSurface;
    if (s.buffer == nullptr || cur.buffer == nullptr) return false;
    // The kernels move bytes-per-pixel units; a depth mismatch would walk past a row.
    if (PixelBytes(s.bitsPerPixel) != bytes || PixelBytes(cur.bitsPerPixel) != bytes) return false;

    const bool mirrorX = (flags & kBlitMirrorX) != 0;
    const bool mirrorY = (flags & kBlitMirrorY) != 0;
    int64_t left = mirrorX ? int64_t{x} - s.maxX : int64_t{x} + s.minX;
    int64_t right = mirrorX ? int64_t{x} - s.minX : int64_t{x} + s.maxX;
    int64_t top = mirrorY ? int64_t{y} - s.minY : int64_t{y} + s.maxY;
    int64_t bottom = mirrorY ? int64_t{y} - s.maxY : int64_t{y} + s.minY;

    // Pixels come from the buffer's top-left corner; never more of them than the buffer holds.
    const int64_t columns = std::min<int64_t>(right - left + 1, s.width);
    const int64_t rows = std::min<int64_t>(top - bottom + 1, s.height);
    if (columns <= 0 || rows <= 0) return false;
    if (mirrorX) left = right - columns + 1; else right = left + columns - 1;
    if (mirrorY) top = bottom + rows - 1; else bottom = top - rows + 1;

    // The view, and never outside the destination buffer.
    const int64_t viewMinX = std::max<int64_t>(cur.minX, -int64_t{cur.orgX});
    const int64_t viewMaxX = std::min<int64_t>(cur.maxX, int64_t{cur.width} - 1 - cur.orgX);
    const int64_t viewMinY = std::max<int64_t>(cur.minY, -int64_t{cur.orgY});
    const int64_t viewMaxY = std::min<int64_t>(cur.maxY, int64_t{cur.height} - 1 - cur.orgY);
    const int64_t visLeft = std::max(left, viewMinX);
    const int64_t visRight = std::min(right, viewMaxX);
    const int64_t visBottom = std::max(bottom, viewMinY);
    const int64_t visTop = std::min(top, viewMaxY);
    if (visLeft > visRight || visBottom > visTop) return false;

    const int64_t column0 = mirrorX ? right - visLeft : visLeft - left;
    const int64_t row0 = mirrorY ? visTop - bottom : top - visTop;
    out->src = s.buffer + row0 * s.bytesPerLine + column0 * bytes;
    out->srcStride = mirrorY ? -ptrdiff_t{s.bytesPerLine} : ptrdiff_t{s.bytesPerLine};

    const int64_t absX = cur.orgX + visLeft;
    const int64_t absY = cur.orgY + visTop;
    out->dst = cur.buffer + (cur.height - 1 - absY) * cur.bytesPerLine + absX * bytes;
    out->columns = static_cast<int>(visRight - visLeft + 1);
    out->rows = static_cast<int>(visTop - visBottom + 1);
    return true;
}

void RunKernel(const Placement& at, int flags, BlitOp op, const BlitArgs& args) {
    const BlitKernels& k = ActiveBlitKernels();
    const BlitKernel kernel = (flags & kBlitMirrorX) != 0 ? k.mirrored[op] : k.forward[op];
    kernel(at.dst, CurrentSurface.bytesPerLine, at.src, at.srcStride, at.columns, at.rows, args);
}

void PlaceBlit(int x, int y, int flags, int bytes, BlitOp op, const BlitArgs& args) {
    Placement at;
    if (Place(x, y, flags, bytes, &at)) RunKernel(at, flags, op, args);
}

// Writes the 16-bit value over [p, p + bytes), bytes even.
void FillWords(uint8_t* p, size_t bytes, uint16_t value) {
    if ((value & 0xFF) == (value >> 8)) {
        std::memset(p, value & 0xFF, bytes);  // black, white and greys of equal bytes
        return;
    }
    // A clear runs once per full-screen frame: store a ready-made block with fixed-size copies,
    // which become wide vector stores, instead of one word at a time.
    constexpr size_t kBlock = 256;
    uint16_t block[kBlock / 2];
    std::fill(block, block + kBlock / 2, value);
    for (; bytes >= kBlock; bytes -= kBlock, p += kBlock) std::memcpy(p, block, kBlock);
    std::memcpy(p, block, bytes);
}

void Blit(const Surface* source, int x, int y, int flags, int bytes, BlitOp op, const BlitArgs& args) {
    const Surface& cur = CurrentSurface;
    if (cur.maxX < cur.minX || cur.maxY < cur.minY) return;
    if (source == nullptr) return;
    SelectSourceSurface(source);
    PlaceBlit(x, y, flags, bytes, op, args);
}

BlitArgs TintArgs(uint32_t blendColour) {
    return BlitArgs{0, BlendTint(blendColour), BlendLevel(blendColour)};
}

BlitArgs MixArgs(uint32_t level) { return BlitArgs{0, 0, static_cast<int>(level & 31)}; }

// Pixels both buffers hold; callers pass surfaces of one size.
int WholeBufferPixels(const Surface* destination, const Surface* source) {
    if (destination == nullptr || source == nullptr) return 0;
    if (destination->buffer == nullptr || source->buffer == nullptr) return 0;
    return std::max(0, std::min(destination->sizeBytes, source->sizeBytes) / 2);
}

void WholeBuffer(Surface* destination, const Surface* source, BlitOp op, BlitArgs args) {
    const int count = WholeBufferPixels(destination, source);
    if (count == 0) return;
    args.key = static_cast<uint16_t>(source->maskColor);
    ActiveBlitKernels().forward[op](destination->buffer, 0, source->buffer, 0, count, 1, args);
}

}  // namespace

void Blit16(const Surface* source, int x, int y, int flags) {
    Blit(source, x, y, flags, 2, kBlitCopy16, BlitArgs{});
}

void BlitKeyed16(const Surface* source, int x, int y, int flags) {
    const BlitArgs args{source != nullptr ? static_cast<uint16_t>(source->maskColor) : uint16_t{0}, 0, 0};
    Blit(source, x, y, flags, 2, kBlitKeyed16, args);
}

void BlitTinted16(const Surface* source, int x, int y, int flags, uint32_t blendColour) {
    Blit(source, x, y, flags, 2, kBlitTinted16, TintArgs(blendColour));
}

void BlitKeyedTinted16(const Surface* source, int x, int y, int flags, uint32_t blendColour) {
    BlitArgs args = TintArgs(blendColour);
    if (source != nullptr) args.key = static_cast<uint16_t>(source->maskColor);
    Blit(source, x, y, flags, 2, kBlitKeyedTinted16, args);
}

void BlitMixed16(const Surface* source, int x, int y, int flags, uint32_t level) {
    if ((level & 31) == 0) return;
    Blit(source, x, y, flags, 2, kBlitMixed16, MixArgs(level));
}

void BlitKeyedMixed16(const Surface* source, int x, int y, int flags, uint32_t level) {
    if ((level & 31) == 0) return;
    BlitArgs args = MixArgs(level);
    if (source != nullptr) args.key = static_cast<uint16_t>(source->maskColor);
    Blit(source, x, y, flags, 2, kBlitKeyedMixed16, args);
}

void Blit8(const Surface* source, int x, int y, int flags) {
    Blit(source, x, y, flags, 1, kBlitCopy8, BlitArgs{});
}

void BlitKeyed8(const Surface* source, int x, int y, int flags) {
    Blit(source, x, y, flags, 1, kBlitKeyed8, BlitArgs{});
}

void TintSurface16(Surface* destination, const Surface* source, uint32_t blendColour) {
    WholeBuffer(destination, source, kBlitTinted16, TintArgs(blendColour));
}

void TintSurfaceKeyed16(Surface* destination, const Surface* source, uint32_t blendColour) {
    WholeBuffer(destination, source, kBlitKeyedTinted16, TintArgs(blendColour));
}

void MixSurface16(Surface* destination, const Surface* source, uint32_t level) {
    if ((level & 31) == 0) return;
    WholeBuffer(destination, source, kBlitMixed16, MixArgs(level));
}

void MixSurfaceKeyed16(Surface* destination, const Surface* source, uint32_t level) {
    if ((level & 31) == 0) return;
    WholeBuffer(destination, source, kBlitKeyedMixed16, MixArgs(level));
}

void FillSurface16(int colour) {
    const Surface& cur = CurrentSurface;
    if (cur.buffer == nullptr || cur.sizeBytes < 2) return;
    FillWords(cur.buffer, static_cast<size_t>(cur.sizeBytes) & ~size_t{1}, static_cast<uint16_t>(colour));
}

void FillSurfaceAround16(int colour, const Surface* source, int x, int y) {
    const Surface& cur = CurrentSurface;
    if (source == nullptr || cur.buffer == nullptr || cur.sizeBytes < 2 || cur.maxX < cur.minX || cur.maxY < cur.minY) {
        FillSurface16(colour);  // the blit would draw nothing
        return;
    }
    SelectSourceSurface(source);
    Placement at;
    if (!Place(x, y, 0, 2, &at)) {
        FillSurface16(colour);
        return;
    }
    const size_t end = static_cast<size_t>(cur.sizeBytes) & ~size_t{1};
    const size_t line = static_cast<size_t>(cur.bytesPerLine);
    const size_t span = static_cast<size_t>(at.columns) * 2;
    const auto lastRowEnd = static_cast<size_t>(at.dst - cur.buffer) + (static_cast<size_t>(at.rows) - 1) * line + span;
    // A source inside the buffer being cleared would lose pixels to the clear before they are
    // read, and a buffer shorter than its rows leaves part of the placed rows out of the clear:
    // both keep the two steps.
    const auto curBegin = reinterpret_cast<uintptr_t>(cur.buffer);
    const auto curEnd = curBegin + static_cast<uintptr_t>(cur.sizeBytes);
    const auto srcBegin = reinterpret_cast<uintptr_t>(source->buffer);
    const auto srcEnd = srcBegin + static_cast<uintptr_t>(source->sizeBytes);
    if ((srcBegin < curEnd && curBegin < srcEnd) || lastRowEnd > end) {
        FillSurface16(colour);
        RunKernel(at, 0, kBlitCopy16, BlitArgs{});
        return;
    }
    // The clear covers everything from the buffer's first byte to its last but the placed
    // rectangle: the stretch before its first row's pixels, the gaps between its rows, and the
    // stretch after its last row.
    const auto value = static_cast<uint16_t>(colour);
    size_t from = 0;
    uint8_t* row = at.dst;
    for (int r = 0; r < at.rows; ++r, row += line) {
        const auto start = static_cast<size_t>(row - cur.buffer);
        FillWords(cur.buffer + from, start - from, value);
        from = start + span;
    }
    FillWords(cur.buffer + from, end - from, value);
    RunKernel(at, 0, kBlitCopy16, BlitArgs{});
}

void FillSurface8(int index) {
    const Surface& cur = CurrentSurface;
    if (cur.buffer == nullptr || cur.sizeBytes <= 0) return;
    std::memset(cur.buffer, static_cast<uint8_t>(index), static_cast<size_t>(cur.sizeBytes));
}

void Convert8To16ByPalette(Surface* destination, const Surface* source, const uint8_t* palette) {
    if (destination == nullptr || source == nullptr || palette == nullptr) return;
    if (destination->buffer == nullptr || source->buffer == nullptr) return;
    if (destination->bitsPerPixel != 16 || source->bitsPerPixel != 8) return;
    if (destination->width != source->width || destination->height != source->height) return;
    uint16_t table[256];
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = palette + 4 * i;  // blue, green, red, unused
        table[i] = static_cast<uint16_t>(((entry[2] >> 3) << 11) | ((entry[1] >> 2) << 5) | (entry[0] >> 3));
    }
    const int64_t count = int64_t{source->width} * source->height;
    auto* d = reinterpret_cast<uint16_t*>(destination->buffer);
    for (int64_t i = 0; i < count; ++i) d[i] = table[source->buffer[i]];
}
