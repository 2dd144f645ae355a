// Pixels and lines: the border clipping and the integer 20.12 line walk shared by the solid,
// patterned and blending lines of both depths.
#include "graphics/line.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "graphics/color.h"

namespace {

// The clipping products of far-away end points need more than 64 bits.
__extension__ typedef __int128 WideInt;

// Rows are counted upwards from the origin, so y is subtracted: with 640 bytes per line and 2
// bytes per pixel, (3, 2) lies at origin + 6 - 1280. There is no bounds check; the line walk
// passes only coordinates already known to be in view.
inline uint8_t* PixelAt(int64_t x, int64_t y, int pixelBytes) {
    const Surface& cs = CurrentSurface;
    return cs.origin + (static_cast<intptr_t>(x) * pixelBytes - static_cast<intptr_t>(y) * cs.bytesPerLine);
}

inline bool InView(int64_t x, int64_t y) {
    const Surface& cs = CurrentSurface;
    return cs.minX <= x && x <= cs.maxX && cs.minY <= y && y <= cs.maxY;
}

// A plot type supplies Pixel and Span, both unclipped. Span includes both ends and needs x0 <= x1,
// which the walk ensures before calling it.
struct Solid16 {
    uint16_t colour;
    void Pixel(int64_t x, int64_t y) const { std::memcpy(PixelAt(x, y, 2), &colour, 2); }
    void Span(int64_t x0, int64_t x1, int64_t y) const {
        std::fill_n(reinterpret_cast<uint16_t*>(PixelAt(x0, y, 2)), x1 - x0 + 1, colour);
    }
};

struct Tinted16 {
    uint16_t tint;
    int level;
    void Pixel(int64_t x, int64_t y) const {
        // The result depends on what is already there, so drawing the same pixel twice tints it
        // twice. The walk visits each pixel of a line once.
        auto* p = reinterpret_cast<uint16_t*>(PixelAt(x, y, 2));
        *p = Blend(*p, tint, level);
    }
    void Span(int64_t x0, int64_t x1, int64_t y) const {
        for (int64_t x = x0; x <= x1; ++x) Pixel(x, y);
    }
};

struct Solid8 {
    uint8_t index;
    void Pixel(int64_t x, int64_t y) const { *PixelAt(x, y, 1) = index; }
    void Span(int64_t x0, int64_t x1, int64_t y) const {
        std::memset(PixelAt(x0, y, 1), index, static_cast<size_t>(x1 - x0 + 1));
    }
};

// Bit 0 of the pattern decides each pixel in walk order; it then rotates right by one.
template <class Plot>
struct Patterned {
    Plot plot;
    uint32_t pattern;
    void Pixel(int64_t x, int64_t y) {
        if (pattern & 1) plot.Pixel(x, y);
        // The pattern turns for skipped pixels too, so it repeats every 32 pixels: pattern 5 draws
        // the first and third, then the 33rd and 35th.
        pattern = std::rotr(pattern, 1);
    }
    // The wrapped plot's faster Span cannot be used here, because each pixel needs its own pattern
    // bit.
    void Span(int64_t x0, int64_t x1, int64_t y) {
        for (int64_t x = x0; x <= x1; ++x) Pixel(x, y);
    }
};

// Moves an end point lying outside the view onto its border along the line: x first, then y,
// the other coordinate truncated. Each move is worked out exactly from the end point as given:
// a move from the first move's truncated point, or through a slope rounded to 20.12, can land
// many pixels off near a corner or far away, cutting a visible line short or losing it.
void MoveOntoBorder(int64_t& x, int64_t& y, int64_t dx, int64_t dy) {
    const Surface& cs = CurrentSurface;
    // The division is by dx or dy, so neither may be 0; the walk handles horizontal and vertical
    // lines earlier. With a view starting at (0, 0), the end (-10, -50) of a line with dx 50 and
    // dy 100 first becomes (0, -30), then (15, 0), the second move again measured from (-10, -50).
    const int64_t x0 = x, y0 = y;
    auto along = [](int64_t distance, int64_t rise, int64_t run) {
        return static_cast<int64_t>(static_cast<WideInt>(distance) * rise / run);
    };
    if (x < cs.minX) {
        y = y0 + along(cs.minX - x0, dy, dx);
        x = cs.minX;
    } else if (x > cs.maxX) {
        y = y0 + along(cs.maxX - x0, dy, dx);
        x = cs.maxX;
    }
    if (y < cs.minY) {
        x = x0 + along(cs.minY - y0, dx, dy);
        y = cs.minY;
    } else if (y > cs.maxY) {
        x = x0 + along(cs.maxY - y0, dx, dy);
        y = cs.maxY;
    }
}

template <class Plot>
void WalkLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, Plot& plot) {
    const Surface& cs = CurrentSurface;
    if (cs.origin == nullptr || cs.maxX < cs.minX || cs.maxY < cs.minY) return;
    if ((x1 < cs.minX && x2 < cs.minX) || (x1 > cs.maxX && x2 > cs.maxX) || (y1 < cs.minY && y2 < cs.minY) ||
        (y1 > cs.maxY && y2 > cs.maxY))
        return;
    // Past the rejection above a single point must be in view, since lying outside would put both
    // its ends beyond the same border. In the same way a horizontal line has its row in view and a
    // vertical one its column, so these cases only cut the other coordinate.
    if (x1 == x2 && y1 == y2) {
        plot.Pixel(x1, y1);
        return;
    }
    if (y1 == y2) {
        // Runs left to right whatever the order of the end points, so a pattern starts at the
        // leftmost visible pixel.
        plot.Span(std::max<int64_t>(std::min(x1, x2), cs.minX), std::min<int64_t>(std::max(x1, x2), cs.maxX), y1);
        return;
    }
    if (x1 == x2) {
        const int64_t top = std::min<int64_t>(std::max(y1, y2), cs.maxY);
        for (int64_t y = std::max<int64_t>(std::min(y1, y2), cs.minY); y <= top; ++y) plot.Pixel(x1, y);
        return;
    }
    if (!InView(x1, y1) || !InView(x2, y2)) {
        // Taken before either end moves, so that both moves follow the slope of the line as given.
        const int64_t dx = x2 - x1, dy = y2 - y1;
        MoveOntoBorder(x1, y1, dx, dy);
        MoveOntoBorder(x2, y2, dx, dy);
        // A line passing a corner outside the view still has an end outside: with a view of 0 ..
        // 99 both ways, (-60, 50) to (40, 150) has its first end moved to (-11, 99), and nothing
        // is drawn.
        if (!InView(x1, y1) || !InView(x2, y2)) return;
    }
    const int64_t adx = x2 > x1 ? x2 - x1 : x1 - x2;
    const int64_t ady = y2 > y1 ? y2 - y1 : y1 - y2;
    if (adx >= ady) {
        // Spread the ady + 1 rows evenly over the adx + 1 columns, left to right.
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int64_t rowStep = y2 >= y1 ? 1 : -1;
        // From (0, 0) to (5, 2) the step is 3 * 4096 / 6 = 2048, giving two pixels on each of the
        // rows 0, 1 and 2. It is at most 4096, so a column advances one row at most, and it rounds
        // down, so no pixel is plotted beyond y2. The loop relies on this, as it does not clip.
        const int64_t step = ((ady + 1) << 12) / (adx + 1);
        int64_t acc = 4096;
        int64_t y = y1;
        for (int64_t x = x1; x <= x2; ++x) {
            plot.Pixel(x, y);
            if (step >= acc) {
                y += rowStep;
                acc += 4096;
            }
            acc -= step;
        }
    } else {
        // One pixel per row from the lower end; the column follows a 20.12 slope.
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        int64_t t = x2 - x1;
        // Widened by one away from zero, so that the columns from x1 to x2, both included, share
        // the rows evenly.
        t = t >= 0 ? t + 1 : t - 1;
        const int64_t step = t * 4096 / (y2 - y1 + 1);
        // The shift rounds down, so a leftward slope starts just below the next column. From (0,
        // 0) to (-1, 3) the step is -2048 and the columns are 0, 0, -1, -1; starting at 0 would
        // give 0, -1, -1, -2 and overshoot x2.
        int64_t acc = step < 0 ? 4095 : 0;
        for (int64_t y = y1; y <= y2; ++y) {
            plot.Pixel(x1 + (acc >> 12), y);
            acc += step;
        }
    }
}

template <class Plot>
void Line(int x1, int y1, int x2, int y2, Plot plot) {
    // Coordinates widen to 64 bits here, so differences of far-apart ends cannot overflow. The
    // plot is this call's own copy, so every line starts with the pattern as passed.
    WalkLine(x1, y1, x2, y2, plot);
}

}  // namespace

void SetPixel16(const Point* p, int colour) { Solid16{static_cast<uint16_t>(colour)}.Pixel(p->x, p->y); }

uint16_t ReadPixel16(const Point* p) { return ReadPixel16(p->x, p->y); }

uint16_t ReadPixel16(int x, int y) {
    uint16_t pixel;
    std::memcpy(&pixel, PixelAt(x, y, 2), 2);
    return pixel;
}

void SetPixelClipped16(int x, int y, int colour) {
    if (CurrentSurface.origin != nullptr && InView(x, y)) Solid16{static_cast<uint16_t>(colour)}.Pixel(x, y);
}

// Going through the line call gives the single pixel the view clipping and the level 0 rule.
void SetPixelTinted16(int x, int y, int blendColour) { DrawLineTinted16(x, y, x, y, blendColour); }

void SetPixelTinted16(const Point* p, int blendColour) { DrawLineTinted16(p->x, p->y, p->x, p->y, blendColour); }

void DrawLine16(int x1, int y1, int x2, int y2, int colour) {
    Line(x1, y1, x2, y2, Solid16{static_cast<uint16_t>(colour)});
}

void DrawLineP16(const Point* a, const Point* b, int colour) { DrawLine16(a->x, a->y, b->x, b->y, colour); }

void DrawLinePattern16(int x1, int y1, int x2, int y2, int colour, uint32_t pattern) {
    Line(x1, y1, x2, y2, Patterned<Solid16>{Solid16{static_cast<uint16_t>(colour)}, pattern});
}

void DrawLineTinted16(int x1, int y1, int x2, int y2, int blendColour) {
    const auto blend = static_cast<uint32_t>(blendColour);
    // Level 0 means no drawing at all, although the blend formula would still move pixels by 1/32.
    // Level 1 is thus the weakest visible tint, at 2/32, and level 31 replaces the pixel by the
    // tint.
    if (BlendLevel(blend) == 0) return;
    Line(x1, y1, x2, y2, Tinted16{BlendTint(blend), BlendLevel(blend)});
}

void DrawLineTintedP16(const Point* a, const Point* b, int blendColour) {
    DrawLineTinted16(a->x, a->y, b->x, b->y, blendColour);
}

void DrawLinePatternTinted16(int x1, int y1, int x2, int y2, int blendColour, uint32_t pattern) {
    const auto blend = static_cast<uint32_t>(blendColour);
    if (BlendLevel(blend) == 0) return;
    Line(x1, y1, x2, y2, Patterned<Tinted16>{Tinted16{BlendTint(blend), BlendLevel(blend)}, pattern});
}

void SetPixel8(const Point* p, int index) { *PixelAt(p->x, p->y, 1) = static_cast<uint8_t>(index); }

uint8_t ReadPixel8(const Point* p) { return *PixelAt(p->x, p->y, 1); }

void SetPixelClipped8(int x, int y, int index) {
    if (CurrentSurface.origin != nullptr && InView(x, y)) *PixelAt(x, y, 1) = static_cast<uint8_t>(index);
}

// A result of 0 is ambiguous, since a pixel inside the view may also hold index 0.
uint8_t ReadPixelClipped8(int x, int y) {
    if (CurrentSurface.origin == nullptr || !InView(x, y)) return 0;
    return *PixelAt(x, y, 1);
}

void DrawLine8(int x1, int y1, int x2, int y2, int index) {
    Line(x1, y1, x2, y2, Solid8{static_cast<uint8_t>(index)});
}

void DrawLineP8(const Point* a, const Point* b, int index) { DrawLine8(a->x, a->y, b->x, b->y, index); }

void DrawLinePattern8(int x1, int y1, int x2, int y2, int index, uint32_t pattern) {
    Line(x1, y1, x2, y2, Patterned<Solid8>{Solid8{static_cast<uint8_t>(index)}, pattern});
}
