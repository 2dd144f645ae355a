// Draws the player's images: the mouse arrow (a 256-colour GIF), the play, pause/continue and
// power-off button images and the About box logo (24-bit BMPs). The player draws them with the
// masked blit, whose mask colour is black, so transparent areas are pure black and every
// visible pixel is kept away from it.
//
//   make_images FONT_BOLD.ttf FONT.ttf OUT_DIR [PREVIEW_DIR]
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Components run from 0 to 255 but stay fractional, so blending loses nothing before Finish
// rounds.
struct Rgb {
    double r, g, b;
};

// A canvas of colours with coverage; finished against the colour the image will sit on.
struct Canvas {
    int w, h;
    // Both arrays go row by row from the top, indexed y * w + x. The colour is not multiplied by
    // its coverage, which is why Paint divides by the combined coverage.
    std::vector<Rgb> color;
    std::vector<double> alpha;
    Canvas(int width, int height) : w(width), h(height), color(width * height, Rgb{0, 0, 0}), alpha(width * height, 0) {}

    // Lays c over what is already there. Painting 255 at 0.5 over black at 0.5 gives coverage 0.75
    // and colour 255 * 0.5 / 0.75 = 170. Rejecting a <= 0 also keeps out above zero for the
    // divisions.
    void Paint(int x, int y, Rgb c, double a) {
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
        a = std::min(a, 1.0);
        const int i = y * w + x;
        const double out = a + alpha[i] * (1 - a);
        Rgb& d = color[i];
        d.r = (c.r * a + d.r * alpha[i] * (1 - a)) / out;
        d.g = (c.g * a + d.g * alpha[i] * (1 - a)) / out;
        d.b = (c.b * a + d.b * alpha[i] * (1 - a)) / out;
        alpha[i] = out;
    }

    // Fills the region inside(x, y) (pixel centres at +0.5) with 8 x 8 samples per pixel.
    void Fill(const std::function<bool(double, double)>& inside, Rgb c) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 8; ++sy) {
                    for (int sx = 0; sx < 8; ++sx) hits += inside(x + (sx + 0.5) / 8, y + (sy + 0.5) / 8);
                }
                Paint(x, y, c, hits / 64.0);
            }
        }
    }

    // Vertical gradient fill of a region.
    void FillGradient(const std::function<bool(double, double)>& inside, Rgb top, Rgb bottom) {
        for (int y = 0; y < h; ++y) {
            // The gradient spans the whole canvas, not the region. In a 25-row canvas row 12 gets
            // t = 0.5 wherever the shape starts, so shapes sharing a canvas shade alike. A canvas
            // of a single row takes the top colour.
            const double t = h > 1 ? y / double(h - 1) : 0;
            const Rgb c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t};
            for (int x = 0; x < w; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 8; ++sy) {
                    for (int sx = 0; sx < 8; ++sx) hits += inside(x + (sx + 0.5) / 8, y + (sy + 0.5) / 8);
                }
                Paint(x, y, c, hits / 64.0);
            }
        }
    }

    // Final 8-bit pixels: coverage below a quarter is transparent (pure black); the rest is
    // blended onto the background and never allowed to become black itself.
    std::vector<uint8_t> Finish(Rgb background) const {
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3, 0);
        for (int i = 0; i < w * h; ++i) {
            // 15 of 64 samples (0.234) stay transparent, 16 (0.25) are kept. Skipped pixels keep
            // the zeros that out was filled with.
            if (alpha[i] < 0.25) continue;
            const double a = alpha[i];
            auto mix = [&](double c, double bg) { return static_cast<int>(std::lround(c * a + bg * (1 - a))); };
            int r = mix(color[i].r, background.r), g = mix(color[i].g, background.g), b = mix(color[i].b, background.b);
            r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255);
            // The shifts test what survives in 5-6-5 bits: (7, 3, 7) would become 0 there and
            // match the mask, so it is raised to the smallest value that is nonzero in each
            // channel.
            if ((r >> 3) == 0 && (g >> 2) == 0 && (b >> 3) == 0) r = 8, g = 4, b = 8;  // RGB16 0x0821
            out[i * 3 + 0] = static_cast<uint8_t>(r);
            out[i * 3 + 1] = static_cast<uint8_t>(g);
            out[i * 3 + 2] = static_cast<uint8_t>(b);
        }
        return out;
    }
};

// Even-odd test: counts the edges crossed by a ray running right from the point. j starts at the
// last vertex, which closes the outline.
bool InPolygon(const std::vector<std::pair<double, double>>& p, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        // An edge counts only if its ends lie on different sides of y. That skips horizontal
        // edges, so the division is never by zero, and treats a vertex shared by two edges
        // consistently.
        if ((p[i].second > y) != (p[j].second > y) &&
            x < (p[j].first - p[i].first) * (y - p[i].second) / (p[j].second - p[i].second) + p[i].first) {
            in = !in;
        }
    }
    return in;
}

bool InRoundRect(double x, double y, double x0, double y0, double x1, double y1, double r) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    // (cx, cy) is the nearest point of the rectangle inset by r, so only the corners are cut. In a
    // 10 x 10 box at 0 with r 2, the point (0.5, 0.5) has squared distance 4.5 > 4 and falls
    // outside. r must not exceed half of either side, since std::clamp needs ordered bounds.
    const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
}

// 24-bit bottom-up BMP with the two 54 bytes of headers.
bool WriteBmp24(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    // Rows are padded to a multiple of 4 bytes: 27 pixels take 81 bytes and are stored as 84.
    const int stride = (3 * w + 3) & ~3;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, 54 + stride * h);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(w));
    Put32(b, static_cast<uint32_t>(h));
    Put16(b, 1);
    Put16(b, 24);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    // The positive height in the header means bottom row first, while rgb holds the top row first.
    // Pixels are stored blue, green, red.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            b.push_back(p[2]);
            b.push_back(p[1]);
            b.push_back(p[0]);
        }
        for (int x = 3 * w; x < stride; ++x) b.push_back(0);
    }
    return WriteFile(path, b);
}

// GIF LZW with 8-bit roots: a Clear first, a Clear again whenever the table is full.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    int size = 9;
    // Codes are packed from the low bit up. At most 7 bits are left over between calls, so a
    // 12-bit code fits the 32-bit accumulator easily.
    auto put = [&](int code) {
        bits |= static_cast<uint32_t>(code) << count;
        count += size;
        while (count >= 8) {
            out.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    std::vector<int> table(4096 * 256, -1);  // (prefix code, byte) -> code
    // 256 is Clear and 257 the end code, so new strings start at 258.
    int next = 258;
    put(256);
    // prefix holds the code of the string matched so far. An unknown continuation sends it and
    // enters the longer string, so four pixels of value 1 give 256, 1, 258, 1, 257.
    int prefix = pixels.empty() ? -1 : pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const int k = pixels[i];
        const int found = table[prefix * 256 + k];
        if (found >= 0) {
            prefix = found;
            continue;
        }
        put(prefix);
        if (next < 4096) {
            table[prefix * 256 + k] = next++;
            // The decoder widens its codes once the next free code passes the mask.
            if (next > (1 << size) - 1 && size < 12 && next < 4096) ++size;
        } else {
            put(256);
            std::fill(table.begin(), table.end(), -1);
            next = 258;
            size = 9;
        }
        prefix = k;
    }
    // The last string has not been sent yet. With no pixels prefix is -1, and only Clear and the
    // end code are written.
    if (prefix >= 0) put(prefix);
    put(257);
    if (count > 0) out.push_back(static_cast<uint8_t>(bits));
    return out;
}

// table768 must hold exactly 256 RGB triples, because the header byte 0xF7 promises that size, and
// indexes needs w * h entries.
bool WriteGif(const std::string& path, int w, int h, const std::vector<uint8_t>& indexes,
              const std::vector<uint8_t>& table768) {
    std::vector<uint8_t> b = {'G', 'I', 'F', '8', '7', 'a'};
    Put16(b, static_cast<uint16_t>(w));
    Put16(b, static_cast<uint16_t>(h));
    b.push_back(0xF7);  // global table of 256 entries
    b.push_back(0);
    b.push_back(0);
    b.insert(b.end(), table768.begin(), table768.end());
    b.push_back(0x2C);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, static_cast<uint16_t>(w));
    Put16(b, static_cast<uint16_t>(h));
    b.push_back(0);
    // A root size of 8 bits, which fixes Clear at 256, the end code at 257 and the first code
    // width at 9 in LzwEncode.
    b.push_back(8);
    const std::vector<uint8_t> stream = LzwEncode(indexes);
    // The stream is cut into blocks of at most 255 bytes, each led by its length: 300 bytes become
    // 255 and 45. A zero length ends them.
    for (size_t i = 0; i < stream.size(); i += 255) {
        const size_t n = std::min<size_t>(255, stream.size() - i);
        b.push_back(static_cast<uint8_t>(n));
        b.insert(b.end(), stream.begin() + static_cast<ptrdiff_t>(i), stream.begin() + static_cast<ptrdiff_t>(i + n));
    }
    b.push_back(0);
    b.push_back(0x3B);
    return WriteFile(path, b);
}

bool WritePpm(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> b(head.begin(), head.end());
    b.insert(b.end(), rgb.begin(), rgb.end());
    return WriteFile(path, b);
}

// Anti-aliased text with its pen at (x, baseline).
void DrawText(Canvas& c, FT_Face face, int pixels, const std::string& text, double x, int baseline, Rgb color) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    for (unsigned char ch : text) {
        // A character that fails to load is skipped without advancing, as in TextWidth, so both
        // agree on the width.
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned r = 0; r < g->bitmap.rows; ++r) {
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const double a = g->bitmap.buffer[r * g->bitmap.pitch + col] / 255.0;
                // x keeps its fraction from glyph to glyph and is rounded only here, so rounding
                // errors do not add up along the text. bitmap_top counts upwards from the baseline
                // while y grows downwards.
                c.Paint(static_cast<int>(std::lround(x)) + g->bitmap_left + static_cast<int>(col),
                        baseline - g->bitmap_top + static_cast<int>(r), color, a);
            }
        }
        x += g->advance.x / 64.0;
    }
}

double TextWidth(FT_Face face, int pixels, const std::string& text) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    double w = 0;
    for (unsigned char ch : text) {
        if (!FT_Load_Char(face, ch, FT_LOAD_DEFAULT)) w += face->glyph->advance.x / 64.0;
    }
    return w;
}

const Rgb kFace{164, 164, 164};  // the toolkit's face colour, 0xA534
const Rgb kOutline{24, 24, 28};

// A shape with a dark outline: the outline is the shape, the body the shape shrunk by one pixel.
void Outlined(Canvas& c, const std::function<bool(double, double)>& outer,
              const std::function<bool(double, double)>& inner, Rgb top, Rgb bottom) {
    c.Fill(outer, kOutline);
    c.FillGradient(inner, top, bottom);
}

// Pulls each vertex d * 1.6 towards the mean of the vertices. With d 1 the play triangle's tip at
// x 20.5 moves to 18.9. A vertex must not coincide with the mean, which would divide by a zero
// length, and one closer than d * 1.6 would pass beyond it.
std::vector<std::pair<double, double>> Shrink(const std::vector<std::pair<double, double>>& p, double d) {
    double cx = 0, cy = 0;
    for (auto& v : p) cx += v.first, cy += v.second;
    cx /= p.size(), cy /= p.size();
    std::vector<std::pair<double, double>> out;
    for (auto& v : p) {
        const double dx = v.first - cx, dy = v.second - cy, len = std::hypot(dx, dy);
        out.push_back({v.first - dx / len * d * 1.6, v.second - dy / len * d * 1.6});
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FONT_BOLD.ttf FONT.ttf OUT_DIR [PREVIEW_DIR]\n", argv[0]);
        return 2;
    }
    FT_Library library;
    FT_Face bold, regular;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &bold) ||
        FT_New_Face(library, argv[2], 0, &regular)) {
        std::fprintf(stderr, "cannot open the fonts\n");
        return 1;
    }
    const std::string out = argv[3];
    const std::string preview = argc > 4 ? argv[4] : "";
    bool ok = true;
    // A failure clears ok for good, but later images are still written. The background must match
    // what the image will be shown on, as Finish blends the soft edges into it.
    auto save = [&](const std::string& name, Canvas& c, Rgb background) {
        const std::vector<uint8_t> rgb = c.Finish(background);
        ok &= WriteBmp24(out + "/" + name + ".bmp", c.w, c.h, rgb);
        if (!preview.empty()) ok &= WritePpm(preview + "/" + name + ".ppm", c.w, c.h, rgb);
    };

    // Play button, 28 x 25: a green triangle pointing right.
    {
        Canvas c(28, 25);
        const std::vector<std::pair<double, double>> tri = {{9.5, 5}, {20.5, 12.5}, {9.5, 20}};
        Outlined(c, [&](double x, double y) { return InPolygon(tri, x, y); },
                 [&](double x, double y) { return InPolygon(Shrink(tri, 1.0), x, y); }, Rgb{120, 230, 120},
                 Rgb{20, 140, 40});
        save("play", c, kFace);
    }
    // Pause/continue button, 26 x 25: two bars and a small triangle.
    {
        Canvas c(26, 25);
        auto bar = [](double x0, double x1) {
            // Captured by value: the returned function outlives the parameters x0 and x1.
            return [=](double x, double y) { return InRoundRect(x, y, x0, 6, x1, 19, 1.0); };
        };
        auto barInner = [](double x0, double x1) {
            return [=](double x, double y) { return InRoundRect(x, y, x0 + 1, 7, x1 - 1, 18, 0.5); };
        };
        const Rgb top{140, 180, 255}, bottom{30, 70, 190};
        Outlined(c, bar(5, 9), barInner(5, 9), top, bottom);
        Outlined(c, bar(10.5, 14.5), barInner(10.5, 14.5), top, bottom);
        const std::vector<std::pair<double, double>> tri = {{16, 7}, {22, 12.5}, {16, 18}};
        Outlined(c, [&](double x, double y) { return InPolygon(tri, x, y); },
                 [&](double x, double y) { return InPolygon(Shrink(tri, 0.9), x, y); }, Rgb{120, 230, 120},
                 Rgb{20, 140, 40});
        save("pcont", c, kFace);
    }
    // Power-off button, 27 x 25: a ring open at the top with a bar through the gap.
    {
        Canvas c(27, 25);
        const double cx = 13.5, cy = 13.5;
        // grow widens the band on both sides and narrows the gap. At 1 the band runs from 3 to 8
        // and the gap is 2.2 on each side, which equals the grown stem's half-width, so the dark
        // outlines meet. y < cy is the upper half, as y grows downwards.
        auto ring = [&](double grow) {
            return [=](double x, double y) {
                const double d = std::hypot(x - cx, y - cy);
                const bool gap = y < cy && std::fabs(x - cx) < 3.2 - grow;
                return d <= 7.0 + grow && d >= 4.0 - grow && !gap;
            };
        };
        auto stem = [&](double grow) {
            return [=](double x, double y) { return InRoundRect(x, y, cx - 1.2 - grow, 4 - grow, cx + 1.2 + grow, 13 + grow, 1); };
        };
        c.Fill(ring(1), kOutline);
        c.Fill(stem(1), kOutline);
        c.FillGradient(ring(0), Rgb{255, 120, 100}, Rgb{170, 20, 20});
        c.FillGradient(stem(0), Rgb{255, 120, 100}, Rgb{170, 20, 20});
        save("shut", c, kFace);
    }
    // About box logo, 200 x 60, shown over black.
    {
        Canvas c(200, 60);
        auto panel = [](double x, double y) { return InRoundRect(x, y, 0.5, 0.5, 199.5, 59.5, 9); };
        auto inner = [](double x, double y) { return InRoundRect(x, y, 2, 2, 198, 58, 7.5); };
        c.Fill(panel, Rgb{90, 110, 150});
        c.FillGradient(inner, Rgb{36, 54, 100}, Rgb{12, 18, 40});
        // Emblem: a play triangle in a disc.
        c.Fill([](double x, double y) { return std::hypot(x - 31, y - 30) <= 20; }, Rgb{230, 170, 40});
        c.Fill([](double x, double y) { return std::hypot(x - 31, y - 30) <= 17.5; }, Rgb{30, 40, 70});
        const std::vector<std::pair<double, double>> tri = {{24.5, 19}, {42, 30}, {24.5, 41}};
        c.Fill([&](double x, double y) { return InPolygon(tri, x, y); }, Rgb{240, 190, 60});
        const double wVorn = TextWidth(bold, 30, "VORN");
        // Centres the text in columns 60 to 190, right of the emblem: a width of 90 starts at 60 +
        // 20 = 80.
        const double x0 = 60 + (130 - wVorn) / 2;
        DrawText(c, bold, 30, "VORN", x0 + 1, 34, Rgb{4, 6, 12});  // drop shadow
        DrawText(c, bold, 30, "VORN", x0, 33, Rgb{245, 245, 250});
        const double wSub = TextWidth(regular, 13, "Video Player 0.51");
        DrawText(c, regular, 13, "Video Player 0.51", 60 + (130 - wSub) / 2, 50, Rgb{230, 175, 50});
        save("license", c, Rgb{0, 0, 0});
    }
    // Mouse arrow, 12 x 19, tip at the top-left pixel: white with a dark outline, drawn by hand.
    {
        const int w = 12, h = 19;
        // Each string must have w characters and there must be h of them, since the loop below
        // reads exactly that grid.
        const char* rows[h] = {
            "X           ", "XX          ", "X.X         ", "X..X        ", "X...X       ", "X....X      ",
            "X.....X     ", "X......X    ", "X.......X   ", "X........X  ", "X.........X ", "X......XXXXX",
            "X...X..X    ", "X..XX..X    ", "X.X  X..X   ", "XX   X..X   ", "X     X..X  ", "      X..X  ",
            "       XX   ",
        };
        std::vector<uint8_t> indexes(w * h, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) indexes[y * w + x] = rows[y][x] == 'X' ? 1 : rows[y][x] == '.' ? 2 : 0;
        }
        // Index 0 transparent black, 1 the outline (RGB16 0x0821), 2 white; the rest a grey ramp
        // so that the table has its 256 entries.
        std::vector<uint8_t> table(768);
        for (int i = 0; i < 256; ++i) table[i * 3] = table[i * 3 + 1] = table[i * 3 + 2] = static_cast<uint8_t>(i);
        table[0] = table[1] = table[2] = 0;
        // The arrow does not pass through Finish, so this entry itself keeps the outline off the
        // mask colour.
        table[3] = 8, table[4] = 4, table[5] = 8;
        table[6] = table[7] = table[8] = 255;
        ok &= WriteGif(out + "/mouseimg.gif", w, h, indexes, table);
        if (!preview.empty()) {
            std::vector<uint8_t> rgb;
            // The preview goes through the table, so it shows the colours stored in the GIF.
            for (uint8_t i : indexes) rgb.insert(rgb.end(), {table[i * 3], table[i * 3 + 1], table[i * 3 + 2]});
            ok &= WritePpm(preview + "/mouseimg.ppm", w, h, rgb);
        }
    }
    FT_Done_Face(bold);
    FT_Done_Face(regular);
    FT_Done_FreeType(library);
    if (!ok) std::fprintf(stderr, "cannot write the images\n");
    return ok ? 0 : 1;
}
