// The polygon fill's front end: orientation and the two-sided rule, the bounding box, the choice
// between the fast and the clipped path, and the 20.12 edge walk into the per-row tables.
#include "graphics/polygon.h"

#include <algorithm>

#include "graphics/color.h"
#include "graphics/palette.h"
#include "graphics/polygon_kernels.h"

namespace polygon_detail {
EdgeTables Edges;
}  // namespace polygon_detail

namespace {

using namespace polygon_detail;

// The clipped path walks edges with 32-bit 20.12 steps in the original arithmetic; beyond this
// extent they would not fit, and such polygons are not drawn unless wholly visible.
constexpr int64_t kMaxClippedExtent = int64_t{1} << 19;

// The list's pointers: the inline array, or the caller's array for a longer polygon.
PolygonVertex** Corners(PolygonList* list) { return list->allVertices ? list->allVertices : list->vertex; }
PolygonVertex* const* Corners(const PolygonList* list) {
    return list->allVertices ? list->allVertices : list->vertex;
}

bool ListUsable(const PolygonList* list) {
    if (list == nullptr || list->count < 3) return false;
    if (list->allVertices == nullptr && list->count > kMaxPolygonVertices) return false;
    for (int i = 0; i < list->count; ++i)
        if (Corners(list)[i] == nullptr) return false;
    return true;
}

// (b - a) x (c - b); 64-bit so that far-away vertices cannot flip the sign.
int64_t Cross(const PolygonVertex* a, const PolygonVertex* b, const PolygonVertex* c) {
    return (int64_t{b->x} - a->x) * (int64_t{c->y} - b->y) - (int64_t{b->y} - a->y) * (int64_t{c->x} - b->x);
}

// 1: front-facing, -1: back-facing, 0: degenerate (nothing to draw).
int Facing(const PolygonList* list) {
    PolygonVertex* const* p = Corners(list);
    const int64_t cross = Cross(p[0], p[1], p[2]);
    if (cross > 0) return 1;
    if (cross < 0) return -1;
    if (list->count < 4) return 0;
    // The first three are collinear: decide on the line through P0 and the first vertex apart
    // from it, with the first later vertex that lies off that line.
    int a = 1;
    while (a < list->count && p[a]->x == p[0]->x && p[a]->y == p[0]->y) ++a;
    if (a == list->count) return 0;
    const int64_t ax = int64_t{p[a]->x} - p[0]->x;
    const int64_t ay = int64_t{p[a]->y} - p[0]->y;
    for (int j = a + 1; j < list->count; ++j) {
        const int64_t side = ax * (int64_t{p[j]->y} - p[0]->y) - ay * (int64_t{p[j]->x} - p[0]->x);
        if (side > 0) return 1;
        if (side < 0) return -1;
    }
    return 0;
}

// Applies the orientation rule, reversing a back-facing two-sided list in place.
bool OrientForDrawing(PolygonList* list, int mode) {
    const int facing = Facing(list);
    if (facing == 0) return false;
    if (facing < 0) {
        if ((mode & TwoSided) == 0) return false;
        std::reverse(Corners(list), Corners(list) + list->count);
    }
    return true;
}

// Texture reads are unchecked per pixel; interpolation never leaves the range spanned by the
// vertices, so vertices inside the texture's buffer keep every read inside it.
bool TextureCovers(const Surface* texture, const PolygonList* list, int pixelBytes) {
    if (texture == nullptr || texture->buffer == nullptr || texture->origin == nullptr) return false;
    if (PixelBytes(texture->bitsPerPixel) != pixelBytes) return false;
    for (int i = 0; i < list->count; ++i) {
        const int64_t ax = int64_t{Corners(list)[i]->u} + texture->orgX;
        const int64_t ay = int64_t{Corners(list)[i]->v} + texture->orgY;
        if (ax < 0 || ax >= texture->width || ay < 0 || ay >= texture->height) return false;
    }
    return true;
}

void WalkEdge(int32_t* table, int64_t tableBase, int64_t kFirst, int64_t kLast, int64_t low, int64_t high,
              int64_t dy) {
    const int64_t step = (high - low) * 4096 / dy;
    int64_t acc = (step < 0 ? 4095 : 0) + kFirst * step;
    for (int64_t k = kFirst; k <= kLast; ++k) {
        table[tableBase + k] = static_cast<int32_t>(low + (acc >> 12));
        acc += step;
    }
}

enum WalkValues { kWalkX = 0, kWalkTexture = 1, kWalkColour = 2 };

// Walks every non-horizontal edge in the order (P0, Pn-1), (Pn-1, Pn-2), ..., (P1, P0), storing
// only the rows rowLow .. rowHigh (relative); rising edges feed side 0, falling ones side 1.
void WalkEdges(const PolygonList* list, int orgY, int rowLow, int rowHigh, int values) {
    const int n = list->count;
    for (int e = 0; e < n; ++e) {
        const PolygonVertex* a = Corners(list)[(n - e) % n];
        const PolygonVertex* b = Corners(list)[n - e - 1];
        if (a->y == b->y) continue;
        const int side = b->y > a->y ? 0 : 1;
        const PolygonVertex* lo = side == 0 ? a : b;
        const PolygonVertex* hi = side == 0 ? b : a;
        const int64_t dy = int64_t{hi->y} - lo->y;
        const int64_t kFirst = std::max<int64_t>(0, int64_t{rowLow} - lo->y);
        const int64_t kLast = std::min<int64_t>(dy, int64_t{rowHigh} - lo->y);
        if (kFirst > kLast) continue;
        const int64_t base = int64_t{lo->y} + orgY;
        WalkEdge(Edges.x[side], base, kFirst, kLast, lo->x, hi->x, dy);
        if (values & kWalkTexture) {
            WalkEdge(Edges.u[side], base, kFirst, kLast, lo->u, hi->u, dy);
            WalkEdge(Edges.v[side], base, kFirst, kLast, lo->v, hi->v, dy);
        }
        if (values & kWalkColour) {
            WalkEdge(Edges.blue[side], base, kFirst, kLast, lo->colour & 0x001F, hi->colour & 0x001F, dy);
            WalkEdge(Edges.green[side], base, kFirst, kLast, lo->colour & 0x07E0, hi->colour & 0x07E0, dy);
            WalkEdge(Edges.red[side], base, kFirst, kLast, lo->colour & 0xF800, hi->colour & 0xF800, dy);
        }
    }
}

// Bounding box, path choice and edge walk for the current surface. False when nothing is
// visible. The clip is the view cut to the surface and to the edge tables' rows, so no kernel
// can write outside either.
bool SetUpJob(const PolygonList* list, int pixelBytes, int values, PolygonJob& job) {
    const Surface& cs = CurrentSurface;
    if (cs.origin == nullptr || PixelBytes(cs.bitsPerPixel) != pixelBytes) return false;
    const int64_t rows = std::min(cs.height, kTableRows);
    const int64_t clipMinX = std::max<int64_t>(cs.minX, -int64_t{cs.orgX});
    const int64_t clipMaxX = std::min<int64_t>(cs.maxX, int64_t{cs.width} - 1 - cs.orgX);
    const int64_t clipMinY = std::max<int64_t>(cs.minY, -int64_t{cs.orgY});
    const int64_t clipMaxY = std::min<int64_t>(cs.maxY, rows - 1 - cs.orgY);
    if (clipMinX > clipMaxX || clipMinY > clipMaxY) return false;

    int64_t xmin = Corners(list)[0]->x, xmax = xmin;
    int64_t ymin = Corners(list)[0]->y, ymax = ymin;
    for (int i = 1; i < list->count; ++i) {
        xmin = std::min<int64_t>(xmin, Corners(list)[i]->x);
        xmax = std::max<int64_t>(xmax, Corners(list)[i]->x);
        ymin = std::min<int64_t>(ymin, Corners(list)[i]->y);
        ymax = std::max<int64_t>(ymax, Corners(list)[i]->y);
    }
    const bool inside = clipMinX <= xmin && xmax <= clipMaxX && clipMinY <= ymin && ymax <= clipMaxY;
    if (!inside) {
        if (xmax < clipMinX || ymax < clipMinY || xmin > clipMaxX || ymin > clipMaxY) return false;
        if (xmax - xmin >= kMaxClippedExtent || ymax - ymin >= kMaxClippedExtent) return false;
    }
    const int rowLow = static_cast<int>(std::max(ymin, clipMinY));
    const int rowHigh = static_cast<int>(std::min(ymax, clipMaxY));
    if (rowLow > rowHigh) return false;

    WalkEdges(list, cs.orgY, rowLow, rowHigh, values);
    job.origin = cs.origin;
    job.bytesPerLine = cs.bytesPerLine;
    job.orgY = cs.orgY;
    job.topY = rowHigh;
    job.bottomY = rowLow;
    job.clipMinX = static_cast<int>(clipMinX);
    job.clipMaxX = static_cast<int>(clipMaxX);
    job.texOrigin = nullptr;
    job.texBytesPerLine = 0;
    job.texEnd = nullptr;
    job.maskColor = 0;
    job.tint = 0;
    job.level = 0;
    job.colour = 0;
    job.textureAliasesDestination = false;
    return true;
}

void AttachTexture(const Surface* texture, PolygonJob& job) {
    SelectSourceSurface(texture);
    job.texOrigin = SourceSurface.origin;
    job.texBytesPerLine = SourceSurface.bytesPerLine;
    job.maskColor = static_cast<uint16_t>(SourceSurface.maskColor);
    const auto texBegin = reinterpret_cast<uintptr_t>(SourceSurface.buffer);
    const auto texEnd = texBegin + static_cast<uintptr_t>(SourceSurface.sizeBytes);
    const auto dstBegin = reinterpret_cast<uintptr_t>(CurrentSurface.buffer);
    const auto dstEnd = dstBegin + static_cast<uintptr_t>(CurrentSurface.sizeBytes);
    job.textureAliasesDestination = texBegin < dstEnd && dstBegin < texEnd;
    job.texEnd = SourceSurface.buffer + SourceSurface.sizeBytes;
}

bool IsTextureMode16(int fill) { return fill == 1 || fill == 2 || fill == 14 || fill == 15; }

}  // namespace

void FillPolygon16(PolygonList* list, Surface* texture, int mode, int colour) {
    if (!ListUsable(list) || !OrientForDrawing(list, mode)) return;
    const int fill = mode & 0x7FFFFFFF;
    const bool textured = IsTextureMode16(fill);
    if (!textured && fill != 0 && fill != 12 && fill != 13) return;  // modes the system never uses
    const auto blend = static_cast<uint32_t>(colour);
    if (fill == 13 && BlendLevel(blend) == 0) return;
    if (textured && !TextureCovers(texture, list, 2)) return;

    PolygonJob job;
    const int values = textured ? kWalkTexture : fill == 12 ? kWalkColour : kWalkX;
    if (!SetUpJob(list, 2, values, job)) return;
    if (textured) AttachTexture(texture, job);
    job.colour = blend;
    job.tint = BlendTint(blend);
    job.level = BlendLevel(blend);

    const SimdLevel level = CpuSimdLevel();
    if (level == SimdLevel::Scalar)
        FillRows16Reference(job, fill);
    else
        FillRows16Fast(job, fill, level);
}

void FillPolygon8(PolygonList* list, Surface* /*texture*/, int mode, int colour) {
    if (!ListUsable(list) || !OrientForDrawing(list, mode)) return;
    const int fill = mode & 0x7FFFFFFF;
    if (fill != 0 && fill != 3) return;  // the other 8-bpp modes are not used by the system
    PolygonJob job;
    if (!SetUpJob(list, 1, kWalkX, job)) return;
    job.colour = static_cast<uint32_t>(colour);
    const uint8_t* shade = nullptr;
    if (fill == 3) shade = &PaletteTables.shade[colour & 0xFF][Corners(list)[0]->colour & 63];
    FillRows8(job, fill, shade);
}

int PolygonWinding(PolygonList* list) {
    if (!ListUsable(list)) return 0;
    const int64_t cross = Cross(Corners(list)[0], Corners(list)[1], Corners(list)[2]);
    return static_cast<int>(std::clamp<int64_t>(cross, INT32_MIN, INT32_MAX));
}

int PolygonFacesViewer(PolygonList* list) { return PolygonWinding(list) > 0 ? 1 : 0; }
