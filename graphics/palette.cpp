// Palette tables and nearest-colour searches of the 8-bpp flavour, and the conversions between
// 8-bpp surfaces and RGB16 through them.
#include "graphics/palette.h"

#include <algorithm>

// All zero until a build function fills it, so conversions made before that write only zeros.
PaletteTableSet PaletteTables;

namespace {

struct Bgr {
    int blue, green, red;
};

Bgr Entry(const uint8_t* palette, int index) {
    const uint8_t* e = palette + 4 * index;
    return Bgr{e[0], e[1], e[2]};
}

// Squared distance, without a root because only the order matters; with components of 0 .. 255 it
// is at most 195075.
int Distance(const Bgr& a, int blue, int green, int red) {
    const int db = a.blue - blue;
    const int dg = a.green - green;
    const int dr = a.red - red;
    return db * db + dg * dg + dr * dr;
}

int CompareCode(int a, int b) { return a < b ? 1 : a == b ? 2 : 3; }

// Searches first .. last, cut to the table; the lowest index wins ties and an exact match
// ends the search. The hue form weighs candidates of the wanted hue class by weight squared.
int Nearest(int first, int last, int blue, int green, int red, const uint8_t* palette, bool hue, double weight) {
    // If first is still above last after the cut, the loop does not run and first is returned, as
    // it is without a palette.
    first = std::clamp(first, 0, kPaletteEntries - 1);
    last = std::clamp(last, 0, kPaletteEntries - 1);
    if (palette == nullptr) return first;
    const int wanted = hue ? HueClass(blue, green, red) : 0;
    const double weight2 = weight * weight;
    int best = first;
    // Negative means no candidate yet, so the first entry examined is taken whatever its distance.
    long long bestDistance = -1;
    for (int i = first; i <= last; ++i) {
        const Bgr c = Entry(palette, i);
        long long d = Distance(c, blue, green, red);
        // Distances are squares, so the weight is squared to match. With weight 0.5 an entry of
        // the wanted class at distance 100 counts as 25 and beats one of another class at 30.
        if (hue && HueClass(c.blue, c.green, c.red) == wanted) d = static_cast<long long>(static_cast<double>(d) * weight2);
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            if (d == 0) break;
        }
    }
    return best;
}

void BuildDirectTables(const uint8_t* palette) {
    for (int i = 0; i < kPaletteEntries; ++i) {
        const Bgr c = Entry(palette, i);
        PaletteTables.rgb15[i] = static_cast<uint16_t>((c.red / 8) << 10 | (c.green / 8) << 5 | c.blue / 8);
        // Blue 255, green 128, red 64 gives 8 << 11 | 32 << 5 | 31 = 0x441F here, and 0x221F in
        // the 15-bit table.
        PaletteTables.rgb16[i] = static_cast<uint16_t>((c.red / 8) << 11 | (c.green / 4) << 5 | c.blue / 8);
        PaletteTables.rgb32[i] = static_cast<uint32_t>(c.red << 16 | c.green << 8 | c.blue);
    }
}

void BuildInverse(const uint8_t* palette, int first, bool hue, double weight) {
    for (int colour = 0; colour < 32768; ++colour) {
        // Each 5-bit component stands for the lowest 8-bit value that maps to it, so the searches
        // see 0 .. 248 and full white is looked up as 248, 248, 248.
        const int red = (colour >> 10) * 8;
        const int green = ((colour >> 5) & 31) * 8;
        const int blue = (colour & 31) * 8;
        PaletteTables.inverse[colour] = static_cast<uint8_t>(Nearest(first, 255, blue, green, red, palette, hue, weight));
    }
}

void BuildShade(const uint8_t* palette, bool hue, double weight) {
    // The ends of every ramp are the palette's nearest entries to black and white, not the pure
    // colours. Searches start at 1, so index 0 appears only in the middle of its own row.
    const int black = Nearest(1, 255, 0, 0, 0, palette, hue, weight);
    const int white = Nearest(1, 255, 255, 255, 255, palette, hue, weight);
    const Bgr b = Entry(palette, black);
    const Bgr w = Entry(palette, white);
    // Fractions 1/31 .. 30/31, accumulated the way the table has always been built.
    float fraction[31];
    fraction[0] = 0.0f;
    for (int j = 1; j < 31; ++j) fraction[j] = fraction[j - 1] + 0.032258064f;
    for (int k = 0; k < kPaletteEntries; ++k) {
        uint8_t* row = PaletteTables.shade[k];
        const Bgr c = Entry(palette, k);
        row[0] = static_cast<uint8_t>(black);
        row[31] = row[32] = static_cast<uint8_t>(k);
        row[63] = static_cast<uint8_t>(white);
        for (int j = 1; j < 31; ++j) {
            const float f = fraction[j];
            // Moves the colour by fraction f towards t, cuts each component to a whole number and
            // finds the nearest entry: blue 100 moving towards 0 at 1/31 becomes 96.
            auto toward = [&](const Bgr& t) {
                const int blue = static_cast<int>(static_cast<float>(c.blue) + static_cast<float>(t.blue - c.blue) * f);
                const int green = static_cast<int>(static_cast<float>(c.green) + static_cast<float>(t.green - c.green) * f);
                const int red = static_cast<int>(static_cast<float>(c.red) + static_cast<float>(t.red - c.red) * f);
                return static_cast<uint8_t>(Nearest(1, 255, blue, green, red, palette, hue, weight));
            };
            // Each j fills one darker and one lighter column at the same distance from the middle
            // pair, j = 10 giving 21 and 42. Together they cover 1 .. 30 and 33 .. 62; the other
            // four columns are set above.
            row[31 - j] = toward(b);
            row[32 + j] = toward(w);
        }
    }
}

bool Convertible(const Surface* destination, int destinationBits, const Surface* source, int sourceBits) {
    return destination != nullptr && source != nullptr && destination->buffer != nullptr && source->buffer != nullptr &&
           destination->bitsPerPixel == destinationBits && source->bitsPerPixel == sourceBits &&
           destination->width == source->width && destination->height == source->height && source->width > 0 &&
           source->height > 0;
}

}  // namespace

// Packs the three pairwise comparisons into one hex digit each, so only the order of the
// components counts, not their size. Blue 10, green 20, red 30 gives 0x333, and any grey gives
// 0x222.
int HueClass(int first, int second, int third) {
    return CompareCode(third, second) << 8 | (16 * CompareCode(third, first) + CompareCode(second, first));
}

int NearestPaletteIndex(int first, int last, int blue, int green, int red, const uint8_t* palette) {
    return Nearest(first, last, blue, green, red, palette, false, 1.0);
}

int NearestPaletteIndexHue(int first, int last, int blue, int green, int red, const uint8_t* palette, double weight) {
    return Nearest(first, last, blue, green, red, palette, true, weight);
}

void BuildPaletteTables(const uint8_t* palette) {
    if (palette == nullptr) return;
    BuildDirectTables(palette);
    // The plain inverse table may yield index 0, while the hue form searches from 1 and never
    // does. Neither touches the shading table, which has its own build calls.
    BuildInverse(palette, 0, false, 1.0);
}

void BuildPaletteTablesHue(const uint8_t* palette, double weight) {
    if (palette == nullptr) return;
    BuildDirectTables(palette);
    BuildInverse(palette, 1, true, weight);
}

void BuildShadeTable(const uint8_t* palette) {
    if (palette != nullptr) BuildShade(palette, false, 1.0);
}

void BuildShadeTableHue(const uint8_t* palette, double weight) {
    if (palette != nullptr) BuildShade(palette, true, weight);
}

void Convert8To16(Surface* destination, const Surface* source) {
    if (!Convertible(destination, 16, source, 8)) return;
    // Both buffers are walked as one run of width * height pixels, so rows must follow each other
    // without padding.
    const size_t count = static_cast<size_t>(source->width) * static_cast<size_t>(source->height);
    const uint8_t* src = source->buffer;
    auto* dst = reinterpret_cast<uint16_t*>(destination->buffer);
    for (size_t i = 0; i < count; ++i) dst[i] = PaletteTables.rgb16[src[i]];
}

void Convert16To8(Surface* destination, const Surface* source) {
    if (!Convertible(destination, 8, source, 16)) return;
    const size_t count = static_cast<size_t>(source->width) * static_cast<size_t>(source->height);
    const auto* src = reinterpret_cast<const uint16_t*>(source->buffer);
    uint8_t* dst = destination->buffer;
    // Drops the lowest green bit to turn RGB16 into the 15-bit index: 0x441F becomes 0x1F | 0x110
    // << 5 = 0x221F.
    for (size_t i = 0; i < count; ++i) dst[i] = PaletteTables.inverse[(src[i] & 0x1F) | ((src[i] >> 6) << 5)];
}
