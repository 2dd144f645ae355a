// The toolkit's drawing kit: the thirteen drawing operations bound once for the screen's depth,
// the theme colours, the two input flags every widget shares, and the 3D frame routines.
#pragma once

#include <cstdint>

#include "graphics/line.h"
#include "graphics/polygon.h"
#include "graphics/surface.h"

// One per Desktop. Every toolkit drawing goes through these operations, into the current
// surface, in coordinates relative to its origin with y upward. Colours are pixel values of the
// kit's depth (RGB16 at 16 bits per pixel, palette indices at 8).
struct GuiKit {
    void (*clear)(int colour) = nullptr;                                     // whole surface
    void (*clearView)(int colour) = nullptr;                                 // current view
    void (*bar)(int x1, int y1, int x2, int y2, int colour) = nullptr;       // filled, clipped
    void (*line)(int x1, int y1, int x2, int y2, int colour) = nullptr;
    void (*setPixel)(int x, int y, int colour) = nullptr;                    // clipped
    void (*rectPattern)(int x1, int y1, int x2, int y2, int colour, uint32_t pattern) = nullptr;
    void (*rect)(int x1, int y1, int x2, int y2, int colour) = nullptr;
    void (*blitSurface)(const Surface* s, int x, int y, int flags) = nullptr;
    void (*blitSurfaceKeyed)(const Surface* s, int x, int y, int flags) = nullptr;
    void (*linePoints)(const Point* a, const Point* b, int colour) = nullptr;
    void (*poly)(PolygonList* list, Surface* texture, int mode, int colour) = nullptr;
    void (*drawText)(const char* s) = nullptr;
    // The view argument is not read: callers set the view first and pass it along.
    int (*drawTextInView)(const View* v, const char* s, int mode) = nullptr;

    int32_t black = 0;
    int32_t white = 0;
    int32_t activeCaption = 0;
    int32_t face = 0;
    int32_t shadow = 0;
    int32_t light = 0;
    int32_t selection = 0;

    // Non-zero: the scan of a window's children stops after the current child (set when the
    // scanned window goes away or loses its active state inside a callback).
    int32_t stopScan = 0;
    // 1: nobody holds the left mouse button; 0: a widget, a caption drag or a menu captured it.
    int32_t mouseFree = 1;

    // Depth 16 or 8; with 8 the colours are the palette's nearest entries (or fixed indices
    // without a palette). Any other depth leaves every operation null: nothing can be drawn.
    GuiKit(signed char bitsPerPixel, const uint8_t* palette);
    GuiKit() = default;

    // True when the operations are bound (a depth of 8 or 16).
    bool CanDraw() const { return bar != nullptr; }
};

// The dotted pattern of focus frames.
inline constexpr uint32_t kFocusPattern = 0xAAAAAAAAu;

// Two-pixel 3D frames around (x1, y1)-(x2, y2), inclusive: raised (buttons, windows), sunken
// (pressed buttons) and field (edit fields, lists, combo boxes). They draw the frame only.
void DrawRaised(const GuiKit* kit, int x1, int y1, int x2, int y2);
void DrawSunken(const GuiKit* kit, int x1, int y1, int x2, int y2);
void DrawField(const GuiKit* kit, int x1, int y1, int x2, int y2);

// The black check mark of a check box, 7 x 7 from (x, y) upward.
void DrawCheck(const GuiKit* kit, int x, int y);

// Solid 5-pixel-wide arrow triangles anchored at (x, y), its lower left corner.
void DrawArrowUp(const GuiKit* kit, int x, int y, int colour);
void DrawArrowDown(const GuiKit* kit, int x, int y, int colour);
void DrawArrowLeft(const GuiKit* kit, int x, int y, int colour);
void DrawArrowRight(const GuiKit* kit, int x, int y, int colour);

// 13 x 13 arrow buttons at (x, y)-(x+12, y+12): face, raised or sunken frame, black arrow.
void DrawArrowButtonUp(const GuiKit* kit, int x, int y, bool pressed);
void DrawArrowButtonDown(const GuiKit* kit, int x, int y, bool pressed);
void DrawArrowButtonLeft(const GuiKit* kit, int x, int y, bool pressed);
void DrawArrowButtonRight(const GuiKit* kit, int x, int y, bool pressed);

// Etched separators: a shadow line with a light line below it (horizontal) or right of it
// (vertical).
void DrawEtchedH(const GuiKit* kit, int x1, int x2, int y);
void DrawEtchedV(const GuiKit* kit, int x, int y1, int y2);

// Inclusive on every edge.
inline bool PointInRect(int x1, int y1, int x2, int y2, int px, int py) {
    return x1 <= px && px <= x2 && y1 <= py && py <= y2;
}
