// The drawing kit: operations bound per depth, the theme, and the 3D frame, check, arrow and
// etched-line routines drawn with the kit's line and setPixel.
#include "gui/kit.h"

#include "graphics/blit.h"
#include "graphics/palette.h"
#include "graphics/rect.h"
#include "text_images/text.h"

namespace {

// The theme as (blue, green, red) for palettes, in field order black .. selection.
struct ThemeColour {
    // The index used on 8-bit surfaces when no palette is given.
    int blue, green, red;
    int fixedIndex;
};
// The order must match the assignments in SetColours, which the 8-bit constructor branch fills by
// position.
constexpr ThemeColour kTheme[] = {
    {0, 0, 0, 0},        {255, 255, 255, 15}, {127, 0, 0, 1},     {165, 165, 165, 7},
    {96, 96, 96, 8},     {224, 224, 224, 11}, {0, 0, 138, 4},
};

// The array reference accepts exactly seven values, so a list with too many entries does not
// compile.
void SetColours(GuiKit* kit, const int32_t (&c)[7]) {
    kit->black = c[0];
    kit->white = c[1];
    kit->activeCaption = c[2];
    kit->face = c[3];
    kit->shadow = c[4];
    kit->light = c[5];
    kit->selection = c[6];
}

// A horizontal or vertical run; drawn as a line so it goes through the kit like everything else.
void Line(const GuiKit* kit, int x1, int y1, int x2, int y2, int colour) { kit->line(x1, y1, x2, y2, colour); }

// The shared geometry of the three frames: outer bottom/right, inner bottom/right, inner
// left/top, outer left/top.
void Frame(const GuiKit* kit, int x1, int y1, int x2, int y2, int outerBR, int innerBR, int innerTL, int outerTL) {
    if (!kit->CanDraw()) return;
    // Here y1 is the bottom edge, so y grows upwards. The bottom and right runs own the shared
    // corners; the left run starts at y1 + 1 and the top run stops at x2 - 1. In a frame from 0,0
    // to 12,12 both 0,0 and 12,12 therefore get outerBR.
    Line(kit, x1, y1, x2, y1, outerBR);
    Line(kit, x2, y1, x2, y2, outerBR);
    Line(kit, x1 + 1, y1 + 1, x2 - 1, y1 + 1, innerBR);
    Line(kit, x2 - 1, y1 + 1, x2 - 1, y2 - 1, innerBR);
    Line(kit, x1 + 1, y1 + 2, x1 + 1, y2 - 1, innerTL);
    Line(kit, x1 + 1, y2 - 1, x2 - 2, y2 - 1, innerTL);
    Line(kit, x1, y1 + 1, x1, y2, outerTL);
    Line(kit, x1, y2, x2 - 1, y2, outerTL);
}

enum class Dir { Up, Down, Left, Right };

// x, y is the lower left corner of the arrow's box, 5 wide and 3 high for Up and Down, 3 wide and
// 5 high for Left and Right. Two shrinking runs and a single pixel for the tip make the triangle.
void Arrow(const GuiKit* kit, Dir d, int x, int y, int colour) {
    if (!kit->CanDraw()) return;
    switch (d) {
        case Dir::Up:
            Line(kit, x, y, x + 4, y, colour);
            Line(kit, x + 1, y + 1, x + 3, y + 1, colour);
            kit->setPixel(x + 2, y + 2, colour);
            break;
        case Dir::Down:
            Line(kit, x, y + 2, x + 4, y + 2, colour);
            Line(kit, x + 1, y + 1, x + 3, y + 1, colour);
            kit->setPixel(x + 2, y, colour);
            break;
        case Dir::Right:
            Line(kit, x, y, x, y + 4, colour);
            Line(kit, x + 1, y + 1, x + 1, y + 3, colour);
            kit->setPixel(x + 2, y + 2, colour);
            break;
        case Dir::Left:
            Line(kit, x + 2, y, x + 2, y + 4, colour);
            Line(kit, x + 1, y + 1, x + 1, y + 3, colour);
            kit->setPixel(x, y + 2, colour);
            break;
    }
}

// Paints a square from x, y to x + 12, y + 12. The face goes first because it covers the whole
// square, then the frame, then the arrow.
void ArrowButton(const GuiKit* kit, Dir d, int x, int y, bool pressed) {
    if (!kit->CanDraw()) return;
    kit->bar(x, y, x + 12, y + 12, kit->face);
    if (pressed) DrawSunken(kit, x, y, x + 12, y + 12);
    else DrawRaised(kit, x, y, x + 12, y + 12);
    int ax = x, ay = y;
    switch (d) {
        case Dir::Up:
        case Dir::Down:
            // Centres the 5 by 3 arrow in the 13 cells: columns 4 to 8 leave 4 on either side,
            // rows 5 to 7 leave 5. The sideways arrows swap the two offsets.
            ax += 4;
            ay += 5;
            break;
        case Dir::Left:
        case Dir::Right:
            ax += 5;
            ay += 4;
            break;
    }
    if (pressed) {
        // One right and one down, so the arrow appears to move with the pressed face.
        ax += 1;
        ay -= 1;
    }
    Arrow(kit, d, ax, ay, kit->black);
}

}  // namespace

// Binds every operation for one depth together, so that drawing code need not test the depth. A
// depth other than 8 or 16 binds nothing here, which is why the routines below ask CanDraw first.
GuiKit::GuiKit(signed char bitsPerPixel, const uint8_t* palette) {
    if (bitsPerPixel == 16) {
        clear = FillSurface16;
        clearView = FillView16;
        bar = FillRect16;
        line = DrawLine16;
        setPixel = SetPixelClipped16;
        rectPattern = DrawRectPattern16;
        rect = DrawRect16;
        blitSurface = Blit16;
        blitSurfaceKeyed = BlitKeyed16;
        linePoints = DrawLineP16;
        poly = FillPolygon16;
        drawText = DrawText16;
        drawTextInView = DrawTextAlignedInView16;
        // The theme packed as 5 bits red, 6 green, 5 blue. The face, 165 in each channel, gives
        // 165 >> 3 = 20 and 165 >> 2 = 41, so 20 << 11 | 41 << 5 | 20 = 0xA534.
        SetColours(this, {0x0000, 0xFFFF, 0x000F, 0xA534, 0x630C, 0xE71C, 0x8800});
    } else if (bitsPerPixel == 8) {
        clear = FillSurface8;
        clearView = FillView8;
        bar = FillRect8;
        line = DrawLine8;
        setPixel = SetPixelClipped8;
        rectPattern = DrawRectPattern8;
        rect = DrawRect8;
        blitSurface = Blit8;
        blitSurfaceKeyed = BlitKeyed8;
        linePoints = DrawLineP8;
        poly = FillPolygon8;
        drawText = DrawText8;
        drawTextInView = DrawTextAlignedInView8;
        int32_t c[7];
        for (int i = 0; i < 7; ++i) {
            const ThemeColour& t = kTheme[i];
            // The match is made once, against the palette as it is now; after a palette change
            // these indices still refer to the old choice.
            c[i] = palette ? NearestPaletteIndexHue(0, 255, t.blue, t.green, t.red, palette, 0.45) : t.fixedIndex;
        }
        SetColours(this, c);
    }
}

// Dark edges at the bottom and right with light ones at the top and left make the area stand out,
// as if lit from the upper left.
void DrawRaised(const GuiKit* kit, int x1, int y1, int x2, int y2) {
    Frame(kit, x1, y1, x2, y2, kit->black, kit->shadow, kit->light, kit->face);
}

// The raised frame's shading turned round: light at the bottom and right, dark at the top and
// left, black outermost.
void DrawSunken(const GuiKit* kit, int x1, int y1, int x2, int y2) {
    Frame(kit, x1, y1, x2, y2, kit->light, kit->face, kit->shadow, kit->black);
}

// Differs from DrawSunken only at the top and left, where black is the inner line and shadow the
// outer one.
void DrawField(const GuiKit* kit, int x1, int y1, int x2, int y2) {
    Frame(kit, x1, y1, x2, y2, kit->light, kit->face, kit->black, kit->shadow);
}

// Each stroke is drawn three times, one row higher each time, for thickness. The short stroke
// falls to x + 2, where the long one starts and rises to x + 6; the mark fills x to x + 6 and y to
// y + 6.
void DrawCheck(const GuiKit* kit, int x, int y) {
    if (!kit->CanDraw()) return;
    const int c = kit->black;
    Line(kit, x, y + 2, x + 2, y, c);
    Line(kit, x, y + 3, x + 2, y + 1, c);
    Line(kit, x, y + 4, x + 2, y + 2, c);
    Line(kit, x + 2, y, x + 6, y + 4, c);
    Line(kit, x + 2, y + 1, x + 6, y + 5, c);
    Line(kit, x + 2, y + 2, x + 6, y + 6, c);
}

void DrawArrowUp(const GuiKit* kit, int x, int y, int colour) { Arrow(kit, Dir::Up, x, y, colour); }
void DrawArrowDown(const GuiKit* kit, int x, int y, int colour) { Arrow(kit, Dir::Down, x, y, colour); }
void DrawArrowLeft(const GuiKit* kit, int x, int y, int colour) { Arrow(kit, Dir::Left, x, y, colour); }
void DrawArrowRight(const GuiKit* kit, int x, int y, int colour) { Arrow(kit, Dir::Right, x, y, colour); }

void DrawArrowButtonUp(const GuiKit* kit, int x, int y, bool pressed) { ArrowButton(kit, Dir::Up, x, y, pressed); }
void DrawArrowButtonDown(const GuiKit* kit, int x, int y, bool pressed) { ArrowButton(kit, Dir::Down, x, y, pressed); }
void DrawArrowButtonLeft(const GuiKit* kit, int x, int y, bool pressed) { ArrowButton(kit, Dir::Left, x, y, pressed); }
void DrawArrowButtonRight(const GuiKit* kit, int x, int y, bool pressed) {
    ArrowButton(kit, Dir::Right, x, y, pressed);
}

// The groove takes two rows, y and y - 1. The light row lies below the dark one, in keeping with
// light from above.
void DrawEtchedH(const GuiKit* kit, int x1, int x2, int y) {
    if (!kit->CanDraw()) return;
    Line(kit, x1, y, x2, y, kit->shadow);
    Line(kit, x1, y - 1, x2, y - 1, kit->light);
}

// Takes columns x and x + 1, with the light one on the right.
void DrawEtchedV(const GuiKit* kit, int x, int y1, int y2) {
    if (!kit->CanDraw()) return;
    Line(kit, x, y1, x, y2, kit->shadow);
    Line(kit, x + 1, y1, x + 1, y2, kit->light);
}
