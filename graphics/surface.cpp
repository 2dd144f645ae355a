// Surface creation, views and clipping, the current surface and the source slot.
#include "graphics/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Both slots hold a copy of a record, not a reference to it. Changing the view here leaves the
// caller's surface as it was, while the pixels behind buffer are shared.
Surface CurrentSurface;
Surface SourceSurface;

namespace {

constexpr int kMaxSurfaceRows = 2048;

// Must run again whenever the origin, the height or the buffer changes.
void UpdateOrigin(Surface* s) {
    if (s->buffer == nullptr) {
        s->origin = nullptr;
        return;
    }
    // Rows are stored from the top but orgY counts from the bottom, hence the flip. With width
    // 200, height 100 and origin (3, 10) the pixel index is 3 + 89 * 200 = 17803, at 16 bpp byte
    // 35606.
    const intptr_t pixel = static_cast<intptr_t>(s->orgX) +
                           static_cast<intptr_t>(s->height - 1 - s->orgY) * s->width;
    // Origins outside the buffer are legal (the toolkit moves them freely); form the address
    // without pointer arithmetic so that no out-of-range pointer is ever dereferenced here.
    s->origin = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(s->buffer) +
                                           static_cast<uintptr_t>(pixel * PixelBytes(s->bitsPerPixel)));
}

// The absolute limits are the master copy and these are derived from them: absMinX = 0 and absMaxX
// = 99 with orgX = 30 give minX = -30 and maxX = 69.
void RelativeFromAbsolute(Surface* s) {
    s->maxX = s->absMaxX - s->orgX;
    s->maxY = s->absMaxY - s->orgY;
    s->minX = s->absMinX - s->orgX;
    s->minY = s->absMinY - s->orgY;
}

void FillRecord(Surface* s, int width, int height, int bitsPerPixel, uint8_t* buffer) {
    const int bytes = PixelBytes(bitsPerPixel);
    s->width = width;
    s->height = height;
    // Plain int arithmetic is enough because both callers have already refused sizes above
    // INT32_MAX.
    s->sizeBytes = width * height * bytes;
    s->buffer = buffer;
    // Wrapped buffers get this mark too, so FreeSurface passes them to std::free. A buffer that
    // must outlive the record has to be let go with DetachSurface first.
    s->ownsBuffer = -1;
    s->bitsPerPixel = bitsPerPixel;
    s->bytesPerLine = width * bytes;
    s->orgX = 0;
    s->orgY = 0;
    s->absMinX = 0;
    s->absMinY = 0;
    s->absMaxX = width - 1;
    s->absMaxY = height - 1;
    s->maskColor = 0;
    UpdateOrigin(s);
    RelativeFromAbsolute(s);
}

}  // namespace

int PixelBytes(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 8: return 1;
        case 15:
        case 16: return 2;
        case 24: return 3;
        case 32: return 4;
        default: return 0;
    }
}

int NewSurface(Surface* s, int width, int height, signed char bitsPerPixel) {
    const int bytes = PixelBytes(bitsPerPixel);
    // Cleared before the checks, so that after a failure FreeSurface finds nothing to release. A
    // buffer the record held before is not freed here.
    s->ownsBuffer = 0;
    s->buffer = nullptr;
    s->origin = nullptr;
    if (bytes == 0 || width <= 1 || height <= 1) return 0;
    // sizeBytes is a 32-bit field: refuse what it cannot describe.
    const int64_t size = static_cast<int64_t>(width) * height * bytes;
    // For example 32768 x 32768 at 2 bytes is 2147483648, one more than the field can hold.
    if (size > INT32_MAX) return 0;
    auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (buffer == nullptr) return 0;
    FillRecord(s, width, height, bitsPerPixel, buffer);
    return 1;
}

// Unlike NewSurface, a refused call leaves the record untouched.
int WrapSurface(Surface* s, int width, int height, signed char bitsPerPixel, void* buffer) {
    if (width <= 1 || height <= 1 || buffer == nullptr) return 0;
    const int64_t size = static_cast<int64_t>(width) * height * PixelBytes(bitsPerPixel);
    if (size > INT32_MAX) return 0;
    FillRecord(s, width, height, bitsPerPixel, static_cast<uint8_t*>(buffer));
    return 1;
}

// A second call does nothing, since buffer is null by then. Copies of the record, such as
// CurrentSurface, still hold the old address and must not be drawn into afterwards.
void FreeSurface(Surface* s) {
    if (s->buffer != nullptr && s->ownsBuffer == -1) {
        std::free(s->buffer);
        s->ownsBuffer = 0;
        s->buffer = nullptr;
        s->origin = nullptr;
    }
}

void DetachSurface(Surface* s) {
    s->ownsBuffer = 0;
    s->buffer = nullptr;
    s->origin = nullptr;
}

// The clip stays where it is on the surface; only its relative limits shift. Moving orgX from 0 to
// 10 turns minX from 0 into -10.
void SetSurfaceOrigin(Surface* s, int orgX, int orgY) {
    s->orgX = orgX;
    s->orgY = orgY;
    UpdateOrigin(s);
    RelativeFromAbsolute(s);
}

// The limits of v count from its own origin, and the old clip is replaced, so the view can grow
// again. With width 100, orgX = 20 and maxX = 90, the sum 110 is cut to 99 and maxX becomes 79.
void SetSurfaceView(Surface* s, const View* v) {
    s->orgX = v->orgX;
    s->orgY = v->orgY;
    s->absMaxX = std::min(v->orgX + v->maxX, s->width - 1);
    s->absMaxY = std::min(v->orgY + v->maxY, s->height - 1);
    s->absMinX = std::max(v->orgX + v->minX, 0);
    s->absMinY = std::max(v->orgY + v->minY, 0);
    UpdateOrigin(s);
    RelativeFromAbsolute(s);
}

void SetSurfaceAbsView(Surface* s, const View* v) {
    s->orgX = v->orgX;
    s->orgY = v->orgY;
    s->absMaxX = std::min(v->maxX, s->width - 1);
    s->absMaxY = std::min(v->maxY, s->height - 1);
    s->absMinX = std::max(v->minX, 0);
    s->absMinY = std::max(v->minY, 0);
    UpdateOrigin(s);
    RelativeFromAbsolute(s);
}

// Intersects with the clip already set, so the clip can only shrink. Views that do not meet leave
// a maximum below its minimum, which means an empty clip; the origin moves all the same.
void ClipSurfaceView(Surface* s, const View* v) {
    s->orgX = v->orgX;
    s->orgY = v->orgY;
    s->absMaxX = std::min(s->absMaxX, v->orgX + v->maxX);
    s->absMaxY = std::min(s->absMaxY, v->orgY + v->maxY);
    s->absMinX = std::max(s->absMinX, v->orgX + v->minX);
    s->absMinY = std::max(s->absMinY, v->orgY + v->minY);
    UpdateOrigin(s);
    RelativeFromAbsolute(s);
}

void ClipSurfaceAbsView(Surface* s, const View* v) {
    s->orgX = v->orgX;
    s->orgY = v->orgY;
    s->absMaxX = std::min(s->absMaxX, v->maxX);
    s->absMaxY = std::min(s->absMaxY, v->maxY);
    s->absMinX = std::max(s->absMinX, v->minX);
    s->absMinY = std::max(s->absMinY, v->minY);
    UpdateOrigin(s);
    RelativeFromAbsolute(s);
}

void GetSurfaceView(const Surface* s, View* v) {
    *v = View{s->orgX, s->orgY, s->maxX, s->maxY, s->minX, s->minY};
}

void GetSurfaceAbsView(const Surface* s, View* v) {
    *v = View{s->orgX, s->orgY, s->absMaxX, s->absMaxY, s->absMinX, s->absMinY};
}

// Returns -1 on success. On 0 the surface selected before stays current.
int SelectSurface(const Surface* s) {
    if (s == nullptr) return 0;
    if (s->height > kMaxSurfaceRows) return 0;
    CurrentSurface = *s;
    return -1;
}

void GetSelectedSurface(Surface* out) { *out = CurrentSurface; }

void SelectSourceSurface(const Surface* s) { SourceSurface = *s; }

int MaxSurfaceRows() { return kMaxSurfaceRows; }

// The length comes from src alone and no dimensions are compared: dst must have at least that many
// bytes, and the buffers must not overlap.
void CopySurfacePixels(Surface* dst, const Surface* src) {
    if (src->sizeBytes <= 0 || dst->buffer == nullptr || src->buffer == nullptr) return;
    // glibc's memcpy already aligns and uses the widest moves the CPU has.
    std::memcpy(dst->buffer, src->buffer, static_cast<size_t>(src->sizeBytes));
}
