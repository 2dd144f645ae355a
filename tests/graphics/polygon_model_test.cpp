// The polygon fill against a model of its orientation rule, 20.12 edge walk and span rule written
// here: random convex polygons (with collinear and repeated vertices, either way round, cut by
// the view or not) in every mode of both depths, at every SIMD level, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/cpu.h"
#include "graphics/palette.h"
#include "graphics/polygon.h"
#include "tests/support/simd.h"

namespace {

struct Pixels {  // a whole surface's buffer, rows top first, with its geometry
    int width, height, orgX, orgY;
    int bytes;
    std::vector<uint8_t> data;
    uint32_t At(int x, int y) const {  // view coordinates
        const size_t i = static_cast<size_t>((height - 1 - (orgY + y)) * width + orgX + x) * bytes;
        return bytes == 1 ? data[i] : uint32_t{data[i]} | uint32_t{data[i + 1]} << 8;
    }
    void Set(int x, int y, uint32_t v) {
        const size_t i = static_cast<size_t>((height - 1 - (orgY + y)) * width + orgX + x) * bytes;
        data[i] = static_cast<uint8_t>(v);
        if (bytes == 2) data[i + 1] = static_cast<uint8_t>(v >> 8);
    }
};

struct Limits {
    int minX, minY, maxX, maxY;
};

// floor((T * (L + 1) + S * (31 - L)) / 32) on each component.
uint16_t BlendModel(uint32_t s, uint32_t t, int level) {
    auto part = [&](int shift, int bits) {
        const uint32_t mask = (1u << bits) - 1;
        return ((((t >> shift) & mask) * (level + 1) + ((s >> shift) & mask) * (31 - level)) / 32) << shift;
    };
    return static_cast<uint16_t>(part(11, 5) | part(5, 6) | part(0, 5));
}

// value_low + k * step / 4096 truncated towards zero, step = (difference << 12) / length.
struct Stepper {
    int64_t step;
    int64_t bias;
    Stepper(int64_t difference, int64_t length) : step(length > 0 ? difference * 4096 / length : 0), bias(step < 0 ? 4095 : 0) {}
    int64_t At(int64_t start, int64_t k) const { return start + ((bias + k * step) >> 12); }
};

// Values carried by each vertex and interpolated: x, u, v and the colour's three components
// kept in place.
constexpr int kValues = 6;
using Values = std::array<int64_t, kValues>;

Values ValuesOf(const PolygonVertex& p) {
    return {p.x, p.u, p.v, p.colour & 0x001F, p.colour & 0x07E0, p.colour & 0xF800};
}

// -1 back-facing, 0 nothing to draw, 1 front-facing.
int Facing(const std::vector<PolygonVertex*>& p) {
    const int64_t cross = (int64_t{p[1]->x} - p[0]->x) * (int64_t{p[2]->y} - p[1]->y) -
                          (int64_t{p[1]->y} - p[0]->y) * (int64_t{p[2]->x} - p[1]->x);
    if (cross != 0) return cross > 0 ? 1 : -1;
    if (p.size() < 4) return 0;
    size_t a = 1;
    while (a < p.size() && p[a]->x == p[0]->x && p[a]->y == p[0]->y) ++a;
    if (a == p.size()) return 0;
    for (size_t k = a + 1; k < p.size(); ++k) {
        const int64_t side = (int64_t{p[a]->x} - p[0]->x) * (int64_t{p[k]->y} - p[0]->y) -
                             (int64_t{p[a]->y} - p[0]->y) * (int64_t{p[k]->x} - p[0]->x);
        if (side != 0) return side > 0 ? 1 : -1;
    }
    return 0;
}

struct Texture {
    const Pixels* pixels;
    uint32_t mask;
};

// What FillPolygon16 (bpp 16) or FillPolygon8 (bpp 8) leaves in dst; list is reordered as the
// call must leave it.
void Model(std::vector<PolygonVertex*>& list, const Texture& tex, int modeArg, int colour, const Limits& view,
           Pixels& dst, const uint8_t (*shade)[64]) {
    const bool eightBit = dst.bytes == 1;
    const int mode = modeArg & 0x7FFFFFFF;
    const int facing = Facing(list);
    if (facing == 0) return;
    if (facing < 0) {
        if (!(modeArg & TwoSided)) return;
        std::reverse(list.begin(), list.end());
    }
    // Outside the table (3 to 11 are left open for 16 bpp and not generated) nothing is drawn.
    if (!eightBit && mode > 2 && mode != 12 && mode != 13 && mode != 14 && mode != 15) return;
    const int level = (colour >> 24) & 31;
    if (mode == 13 && level == 0) return;
    int ymin = list[0]->y, ymax = list[0]->y, xmin = list[0]->x, xmax = list[0]->x;
    for (const PolygonVertex* p : list) {
        ymin = std::min(ymin, p->y), ymax = std::max(ymax, p->y);
        xmin = std::min(xmin, p->x), xmax = std::max(xmax, p->x);
    }
    if (xmax < view.minX || xmin > view.maxX || ymax < view.minY || ymin > view.maxY) return;

    // Edge tables by row: side 0 takes the edges rising in the visiting order, side 1 the
    // falling ones; a later edge overwrites a shared row.
    const int rows = ymax - ymin + 1;
    std::vector<Values> table[2] = {std::vector<Values>(rows), std::vector<Values>(rows)};
    std::vector<bool> written[2] = {std::vector<bool>(rows), std::vector<bool>(rows)};
    const size_t n = list.size();
    for (size_t k = 0; k < n; ++k) {
        const PolygonVertex* a = list[(n - k) % n];
        const PolygonVertex* b = list[n - 1 - k];
        if (a->y == b->y) continue;
        const int side = b->y > a->y ? 0 : 1;
        const PolygonVertex* low = a->y < b->y ? a : b;
        const PolygonVertex* high = a->y < b->y ? b : a;
        const Values lo = ValuesOf(*low), hi = ValuesOf(*high);
        const int length = high->y - low->y;
        for (int i = 0; i < kValues; ++i) {
            const Stepper s(hi[i] - lo[i], length);
            for (int r = 0; r <= length; ++r) table[side][low->y + r - ymin][i] = s.At(lo[i], r);
        }
        for (int r = 0; r <= length; ++r) written[side][low->y + r - ymin] = true;
    }

    for (int y = std::min(ymax, view.maxY); y >= std::max(ymin, view.minY); --y) {
        const int r = y - ymin;
        ASSERT_TRUE(written[0][r] && written[1][r]) << "the model was given a shape with a row missing a side";
        const Values& first = table[0][r];
        const Values& second = table[1][r];
        const Values& left = first[0] <= second[0] ? first : second;
        const Values& right = first[0] <= second[0] ? second : first;
        const int64_t count = right[0] - left[0] + 1;
        std::array<Stepper, kValues> steps{Stepper(0, 0), Stepper(0, 0), Stepper(0, 0),
                                           Stepper(0, 0), Stepper(0, 0), Stepper(0, 0)};
        for (int i = 1; i < kValues; ++i) steps[i] = Stepper(right[i] - left[i], count - 1);
        for (int64_t k = 0; k < count; ++k) {
            const int x = static_cast<int>(left[0] + k);
            if (x < view.minX || x > view.maxX) continue;
            const int u = static_cast<int>(steps[1].At(left[1], k)), v = static_cast<int>(steps[2].At(left[2], k));
            const uint32_t d = dst.At(x, y);
            uint32_t out = d;
            if (eightBit) {
                out = mode == 0 ? colour & 0xFF : shade[colour & 0xFF][list[0]->colour & 63];
            } else {
                const uint32_t texel = mode == 1 || mode == 2 || mode == 14 || mode == 15 ? tex.pixels->At(u, v) : 0;
                const uint32_t tint = colour & 0xFFFF;
                switch (mode) {
                    case 0: out = colour & 0xFFFF; break;
                    case 1: out = texel; break;
                    case 2: out = texel == tex.mask ? d : texel; break;
                    case 12:
                        out = (steps[3].At(left[3], k) & 0x001F) | (steps[4].At(left[4], k) & 0x07E0) |
                              (steps[5].At(left[5], k) & 0xF800);
                        break;
                    case 13: out = BlendModel(d, tint, level); break;
                    case 14: out = BlendModel(texel, tint, level); break;
                    case 15: out = texel == tex.mask ? d : BlendModel(texel, tint, level); break;
                }
            }
            dst.Set(x, y, out);
        }
    }
}

PolygonVertex V(int x, int y, int u, int v, int colour) { return PolygonVertex{x, y, 0x5EED, u, v, colour}; }

// Convex hull, counter-clockwise with Y up, no three vertices on a line.
std::vector<PolygonVertex> Hull(std::vector<PolygonVertex> p) {
    std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    p.erase(std::unique(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.x == b.x && a.y == b.y; }), p.end());
    if (p.size() < 3) return p;
    auto cross = [](const PolygonVertex& o, const PolygonVertex& a, const PolygonVertex& b) {
        return (int64_t{a.x} - o.x) * (int64_t{b.y} - o.y) - (int64_t{a.y} - o.y) * (int64_t{b.x} - o.x);
    };
    std::vector<PolygonVertex> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    return h;
}

std::string Describe(const std::vector<PolygonVertex>& v, int mode, int colour, const Limits& view) {
    std::ostringstream o;
    o << "mode " << (mode & 0x7FFFFFFF) << ((mode & TwoSided) ? " two-sided" : "") << " colour 0x" << std::hex << colour
      << std::dec << " view (" << view.minX << "," << view.minY << ")-(" << view.maxX << "," << view.maxY << ") vertices";
    for (const auto& p : v) o << " (" << p.x << "," << p.y << " uv " << p.u << "," << p.v << " c " << p.colour << ")";
    return o.str();
}

class PolygonModel : public ::testing::Test {
public:
    // A texture whose texels are all different, except for the transparent colour scattered
    // over it, and whose origin is not its corner.
    static constexpr int kTexW = 256, kTexH = 200, kTexOrgX = 3, kTexOrgY = 5;
    static constexpr uint16_t kMask = 0xBEEF;
    void SetUp() override {
        ASSERT_EQ(NewSurface(&texture_, kTexW, kTexH, 16), 1);
        SetSurfaceOrigin(&texture_, kTexOrgX, kTexOrgY);
        texture_.maskColor = kMask;
        texPixels_ = {kTexW, kTexH, kTexOrgX, kTexOrgY, 2, {}};
        texPixels_.data.resize(static_cast<size_t>(texture_.sizeBytes));
        for (int ay = 0; ay < kTexH; ++ay)
            for (int ax = 0; ax < kTexW; ++ax) {
                uint32_t t = static_cast<uint32_t>(ax + ay * kTexW) * 0x9E37u & 0xFFFF;  // a bijection on 16 bits
                if (t == kMask || (ax * 7 + ay * 3) % 5 == 0) t = kMask;
                texPixels_.Set(ax - kTexOrgX, ay - kTexOrgY, t);
            }
        std::memcpy(texture_.buffer, texPixels_.data.data(), texPixels_.data.size());
        std::vector<uint8_t> palette(1024);
        for (int i = 0; i < 256; ++i) {
            palette[4 * i] = static_cast<uint8_t>(i * 37);
            palette[4 * i + 1] = static_cast<uint8_t>(i * 11);
            palette[4 * i + 2] = static_cast<uint8_t>(255 - i);
        }
        BuildShadeTable(palette.data());
    }
    void TearDown() override { FreeSurface(&texture_); }

protected:
    Surface texture_;
    Pixels texPixels_;
};

struct Shape {
    std::vector<PolygonVertex> v;
    int mode;
    int colour;
};

// Random shapes the fill accepts: convex hulls of random points, thin slivers, the player's
// axis-aligned texture quads at any scale, either way round, started anywhere, with repeated
// vertices and vertices on an edge (also among the first three), and shapes on one line.
Shape RandomShape(std::mt19937& rng, int cx, int cy, bool eightBit) {
    auto rand = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto uv = [&](PolygonVertex& p) {
        p.u = rand(-3, 252);
        p.v = rand(-5, 194);
    };
    Shape s;
    const int kind = rand(0, 9);
    if (kind <= 4) {  // a hull of a few points, small or large
        const int reach = kind <= 1 ? 6 : kind <= 3 ? 40 : 150;
        std::vector<PolygonVertex> pts;
        for (int i = rand(3, 12); i > 0; --i) pts.push_back(V(cx + rand(-reach, reach), cy + rand(-reach, reach), 0, 0, 0));
        s.v = Hull(pts);
        if (s.v.size() < 3) s.v = {V(cx, cy, 0, 0, 0), V(cx + 5, cy, 0, 0, 0), V(cx, cy + 5, 0, 0, 0)};
        for (auto& p : s.v) uv(p);
    } else if (kind <= 6) {  // the player's quad: a texture rectangle onto a screen rectangle
        const int w = rand(0, 200), h = rand(0, 150);
        const int u0 = rand(-3, 252), u1 = rand(-3, 252), v0 = rand(-5, 194), v1 = rand(-5, 194);
        s.v = {V(cx, cy, u0, v0, 0), V(cx + w, cy, u1, v0, 0), V(cx + w, cy + h, u1, v1, 0), V(cx, cy + h, u0, v1, 0)};
        if (w == 0 || h == 0) s.v[2].x += 1;  // keep it a polygon
    } else if (kind == 7) {  // a sliver
        const int dx = rand(-120, 120), dy = rand(-120, 120);
        s.v = {V(cx, cy, 0, 0, 0), V(cx + dx, cy + dy, 0, 0, 0), V(cx + dx + rand(-2, 2), cy + dy + rand(-2, 2), 0, 0, 0)};
        for (auto& p : s.v) uv(p);
    } else if (kind == 8) {  // a triangle with a horizontal edge
        const int w = rand(1, 80), h = rand(-60, 60);
        s.v = {V(cx, cy, 0, 0, 0), V(cx + w, cy, 0, 0, 0), V(cx + rand(-30, w + 30), cy + (h == 0 ? 1 : h), 0, 0, 0)};
        for (auto& p : s.v) uv(p);
    } else {  // all on one line
        const int dx = rand(-20, 20), dy = rand(-20, 20);
        for (int i = rand(3, 5); i > 0; --i) s.v.push_back(V(cx + dx * i, cy + dy * i, 0, 0, 0));
        for (auto& p : s.v) uv(p);
    }
    for (auto& p : s.v) p.colour = eightBit ? rand(0, 63) : static_cast<int>(rng() & 0xFFFF);
    // Vertices on an edge, at the start too, and repeated ones.
    if (rand(0, 3) == 0 && s.v.size() < 16) {
        const size_t i = static_cast<size_t>(rand(0, static_cast<int>(s.v.size()) - 1));
        const PolygonVertex& a = s.v[i];
        const PolygonVertex& b = s.v[(i + 1) % s.v.size()];
        if ((a.x + b.x) % 2 == 0 && (a.y + b.y) % 2 == 0) {
            PolygonVertex mid = a;
            mid.x = (a.x + b.x) / 2;
            mid.y = (a.y + b.y) / 2;
            s.v.insert(s.v.begin() + static_cast<long>(i) + 1, mid);
        }
    }
    if (rand(0, 4) == 0 && s.v.size() < 16) {
        const size_t i = static_cast<size_t>(rand(0, static_cast<int>(s.v.size()) - 1));
        s.v.insert(s.v.begin() + static_cast<long>(i), s.v[i]);
    }
    std::rotate(s.v.begin(), s.v.begin() + rand(0, static_cast<int>(s.v.size()) - 1), s.v.end());
    if (rand(0, 2) == 0) std::reverse(s.v.begin(), s.v.end());  // clockwise
    if (eightBit) {
        s.mode = rand(0, 1) ? 0 : 3;
        s.colour = rand(0, 255);
    } else {
        static const int modes[] = {0, 1, 2, 12, 13, 14, 15, 16, 40};
        s.mode = modes[rand(0, 8)];
        s.colour = static_cast<int>(rng() & 0xFFFF) | rand(0, 31) << 24;
    }
    if (rand(0, 1)) s.mode |= TwoSided;
    return s;
}

// Fills the shape into `before` (a whole surface) cut to `view` at every SIMD level and compares
// every pixel of the surface, and the list's order afterwards, with the model's.
void ExpectModel(const Shape& shape, const Pixels& before, const Limits& view, const Surface& texture, const Pixels& texPixels,
                 const std::string& name) {
    const bool eightBit = before.bytes == 1;
    Pixels want = before;
    std::vector<PolygonVertex> modelVertices = shape.v;
    std::vector<PolygonVertex*> order;
    for (auto& p : modelVertices) order.push_back(&p);
    Model(order, Texture{&texPixels, PolygonModel::kMask}, shape.mode, shape.colour, view, want, PaletteTables.shade);
    if (::testing::Test::HasFatalFailure()) return;
    std::vector<size_t> wantOrder;
    for (const PolygonVertex* p : order) wantOrder.push_back(static_cast<size_t>(p - modelVertices.data()));

    for (SimdLevel level : vorn_test::LevelsToTest(true, true)) {
        vorn_test::SimdLevelGuard guard;
        ForceSimdLevel(level);
        std::vector<uint8_t> store = before.data;
        Surface dst;
        ASSERT_EQ(WrapSurface(&dst, before.width, before.height, static_cast<signed char>(eightBit ? 8 : 16), store.data()), 1);
        dst.ownsBuffer = 0;
        SetSurfaceOrigin(&dst, before.orgX, before.orgY);
        View v{before.orgX, before.orgY, view.maxX, view.maxY, view.minX, view.minY};
        SetSurfaceView(&dst, &v);
        SelectSurface(&dst);
        std::vector<PolygonVertex> vertices = shape.v;
        PolygonList list{};
        list.count = static_cast<int32_t>(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) list.vertex[i] = &vertices[i];
        Surface tex = texture;
        if (eightBit)
            FillPolygon8(&list, &tex, shape.mode, shape.colour);
        else
            FillPolygon16(&list, &tex, shape.mode, shape.colour);
        const std::string what = name + " " + vorn_test::LevelName(level) + ": " + Describe(shape.v, shape.mode, shape.colour, view);
        for (size_t i = 0; i < vertices.size(); ++i)
            ASSERT_EQ(static_cast<size_t>(list.vertex[i] - vertices.data()), wantOrder[i]) << what << ": list order";
        if (store != want.data) {
            Pixels got = want;
            got.data = store;
            int wrong = 0;
            std::ostringstream first;
            for (int y = -before.orgY; y < before.height - before.orgY; ++y)
                for (int x = -before.orgX; x < before.width - before.orgX; ++x)
                    if (got.At(x, y) != want.At(x, y) && ++wrong <= 4)
                        first << " (" << x << "," << y << ") want 0x" << std::hex << want.At(x, y) << " got 0x" << got.At(x, y)
                              << " was 0x" << before.At(x, y) << std::dec;
            FAIL() << what << ": " << wrong << " pixels differ:" << first.str();
        }
    }
}

Pixels RandomSurface(std::mt19937& rng, int w, int h, int orgX, int orgY, int bytes) {
    Pixels p{w, h, orgX, orgY, bytes, std::vector<uint8_t>(static_cast<size_t>(w) * h * bytes)};
    for (auto& b : p.data) b = static_cast<uint8_t>(rng());
    return p;
}

void RunRounds(std::mt19937& rng, int rounds, bool eightBit, const Surface& texture, const Pixels& texPixels) {
    auto rand = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < rounds && !::testing::Test::HasFatalFailure(); ++round) {
        const int w = rand(2, 330), h = rand(2, 210);
        const int orgX = rand(-20, w + 20), orgY = rand(-20, h + 20);
        const Pixels before = RandomSurface(rng, w, h, orgX, orgY, eightBit ? 1 : 2);
        // A view inside the surface, or the whole of it (where most shapes take the fast path).
        Limits view{-orgX, -orgY, w - 1 - orgX, h - 1 - orgY};
        if (rand(0, 2) != 0) {
            const int x0 = rand(0, w - 1), x1 = rand(0, w - 1), y0 = rand(0, h - 1), y1 = rand(0, h - 1);
            view = {std::min(x0, x1) - orgX, std::min(y0, y1) - orgY, std::max(x0, x1) - orgX, std::max(y0, y1) - orgY};
        }
        const Shape shape = RandomShape(rng, rand(view.minX - 30, view.maxX + 30), rand(view.minY - 30, view.maxY + 30), eightBit);
        ExpectModel(shape, before, view, texture, texPixels, "round " + std::to_string(round));
    }
}

TEST_F(PolygonModel, SixteenBitModes) {
    std::mt19937 rng(4242);
    RunRounds(rng, 3000, false, texture_, texPixels_);
}

TEST_F(PolygonModel, EightBitModes) {
    std::mt19937 rng(88);
    RunRounds(rng, 600, true, texture_, texPixels_);
}

}  // namespace

namespace {

// The player's quad (a texture rectangle onto a screen rectangle, counter-clockwise) at whole
// and nearly whole ratios, enlarging and shrinking, mirrored, from every destination column
// modulo 8, whole and cut by the view.
TEST_F(PolygonModel, PlayerQuads) {
    std::mt19937 rng(515);
    const struct {
        int pixels, texels;  // along a row: destination columns, texture columns covered
    } ratios[] = {{16, 16}, {31, 61}, {33, 97}, {40, 118}, {85, 253}, {64, 127}, {17, 9}, {60, 20}, {101, 34}, {200, 255}, {7, 2}};
    for (const auto& r : ratios)
        for (int x0 = 0; x0 < 8; ++x0)
            for (int variant = 0; variant < 4 && !HasFatalFailure(); ++variant) {
                const bool mirrored = variant & 1, cut = variant & 2;
                const int rows = 1 + (r.pixels + x0) % 23;
                const int u0 = mirrored ? r.texels - 1 - kTexOrgX : -kTexOrgX, u1 = mirrored ? -kTexOrgX : r.texels - 1 - kTexOrgX;
                const int v0 = 7, v1 = 7 + (rows * 5) % 180;
                Shape quad{{V(x0, 0, u0, v0, 0), V(x0 + r.pixels - 1, 0, u1, v0, 0), V(x0 + r.pixels - 1, rows - 1, u1, v1, 0),
                            V(x0, rows - 1, u0, v1, 0)},
                           variant == 3 ? 15 : 1,
                           (9 << 24) | 0x07E0};
                if (r.pixels == 1) continue;
                const Pixels before = RandomSurface(rng, r.pixels + 16, rows + 2, 0, 1, 2);
                Limits view{0, -1, r.pixels + 15, rows};
                if (cut) view = {x0 + 3, 0, x0 + r.pixels - 4, rows - 2};
                ExpectModel(quad, before, view, texture_, texPixels_,
                            std::to_string(r.pixels) + " from " + std::to_string(r.texels) + " at " + std::to_string(x0));
            }
}

}  // namespace
