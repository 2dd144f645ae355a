// Rectangle outlines from four lines, and filled bars as two-sided four-vertex polygons, so
// the corner order never matters and every covered pixel is painted once.
#include "graphics/rect.h"

#include "graphics/polygon.h"

namespace {

using LineFn = void (*)(int, int, int, int, int);
using PolygonFn = void (*)(PolygonList*, Surface*, int, int);

// Top and bottom rows, then the sides between them so that the corners are not drawn twice.
template <class DrawSide>
void Outline(int x1, int y1, int x2, int y2, DrawSide draw) {
    draw(x1, y1, x2, y1);
    draw(x1, y2, x2, y2);
    // Equal rows leave no side to draw. Going on would take the else branch: with y1 = y2 = 5 the
    // sides would run from 4 to 6 and stick out of the outline.
    if (y1 == y2) return;
    if (y1 < y2) {
        // Rows 2 and 6 are already painted for y1 = 2, y2 = 6, so the sides run from 3 to 5.
        ++y1;
        --y2;
    } else {
        --y1;
        ++y2;
    }
    draw(x1, y1, x1, y2);
    draw(x2, y1, x2, y2);
}

// The corners may come in either order. A bar of a single row or column has no area to give the
// polygon fill, so it goes to line instead; line and fill must therefore paint in the same manner.
void Bar(int x1, int y1, int x2, int y2, int colour, LineFn line, PolygonFn fill, int mode) {
    if (x1 == x2 || y1 == y2) {
        line(x1, y1, x2, y2, colour);
        return;
    }
    // The corners follow the perimeter, so the edges do not cross. Swapping x1 with x2 reverses
    // the direction of the walk, which is why TwoSided is added to the mode.
    PolygonVertex corner[4] = {{x2, y2, 0, 0, 0, 0}, {x1, y2, 0, 0, 0, 0}, {x1, y1, 0, 0, 0, 0}, {x2, y1, 0, 0, 0, 0}};
    PolygonList list{4, {&corner[0], &corner[1], &corner[2], &corner[3]}};
    fill(&list, nullptr, mode | TwoSided, colour);
}

void ViewBar(int colour, LineFn line, PolygonFn fill) {
    const Surface& cs = CurrentSurface;
    // A clip that came out empty has its maximum below its minimum. Bar takes corners in either
    // order, so minX = 5 with maxX = 2 would paint columns 2 to 5 instead of nothing.
    if (cs.maxX < cs.minX || cs.maxY < cs.minY) return;
    Bar(cs.maxX, cs.maxY, cs.minX, cs.minY, colour, line, fill, 0);
}

}  // namespace

void DrawRect16(int x1, int y1, int x2, int y2, int colour) {
    Outline(x1, y1, x2, y2, [colour](int a, int b, int c, int d) { DrawLine16(a, b, c, d, colour); });
}

void DrawRectPattern16(int x1, int y1, int x2, int y2, int colour, uint32_t pattern) {
    Outline(x1, y1, x2, y2,
            [colour, pattern](int a, int b, int c, int d) { DrawLinePattern16(a, b, c, d, colour, pattern); });
}

void FillRect16(int x1, int y1, int x2, int y2, int colour) { Bar(x1, y1, x2, y2, colour, DrawLine16, FillPolygon16, 0); }

void FillRectP16(const Point* a, const Point* b, int colour) { FillRect16(a->x, a->y, b->x, b->y, colour); }

void FillRectTinted16(int x1, int y1, int x2, int y2, int blendColour) {
    Bar(x1, y1, x2, y2, blendColour, DrawLineTinted16, FillPolygon16, 13);
}

void FillRectTintedP16(const Point* a, const Point* b, int blendColour) {
    FillRectTinted16(a->x, a->y, b->x, b->y, blendColour);
}

void FillView16(int colour) { ViewBar(colour, DrawLine16, FillPolygon16); }

void DrawRect8(int x1, int y1, int x2, int y2, int index) {
    Outline(x1, y1, x2, y2, [index](int a, int b, int c, int d) { DrawLine8(a, b, c, d, index); });
}

void DrawRectPattern8(int x1, int y1, int x2, int y2, int index, uint32_t pattern) {
    Outline(x1, y1, x2, y2,
            [index, pattern](int a, int b, int c, int d) { DrawLinePattern8(a, b, c, d, index, pattern); });
}

void FillRect8(int x1, int y1, int x2, int y2, int index) { Bar(x1, y1, x2, y2, index, DrawLine8, FillPolygon8, 0); }

void FillRectP8(const Point* a, const Point* b, int index) { FillRect8(a->x, a->y, b->x, b->y, index); }

void FillView8(int index) { ViewBar(index, DrawLine8, FillPolygon8); }
