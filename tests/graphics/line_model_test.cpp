// Every line operation against a model of the 20.12 line walk written here, pixel for pixel: all
// lines between two points of a 32 x 32 box, a sample of long lines, and lines cut by the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/line.h"

namespace {

struct Px {
    int x, y;
    bool operator==(const Px&) const = default;
    bool operator<(const Px& o) const { return x != o.x ? x < o.x : y < o.y; }
};

// The walk between two end points that are already inside the view, in drawing order: the left
// end first when mostly horizontal, the lower end first when mostly vertical.
void Walk(int x1, int y1, int x2, int y2, std::vector<Px>& out) {
    const int64_t dx = std::abs(int64_t{x2} - x1), dy = std::abs(int64_t{y2} - y1);
    out.resize(static_cast<size_t>(std::max(dx, dy) + 1));
    if (y1 == y2) {  // also the single point
        for (int64_t i = 0; i <= dx; ++i) out[i] = {static_cast<int>(std::min(x1, x2) + i), y1};
    } else if (x1 == x2) {
        for (int64_t i = 0; i <= dy; ++i) out[i] = {x1, static_cast<int>(std::min(y1, y2) + i)};
    } else if (dx >= dy) {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int64_t step = ((dy + 1) << 12) / (dx + 1);
        int64_t acc = 4096;
        int y = y1;
        const int towards = y2 > y1 ? 1 : -1;
        for (int64_t i = 0; i <= dx; ++i) {
            out[i] = {static_cast<int>(x1 + i), y};
            if (step >= acc) {
                y += towards;
                acc += 4096;
            }
            acc -= step;
        }
    } else {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        int64_t t = int64_t{x2} - x1;
        t = t >= 0 ? t + 1 : t - 1;
        const int64_t step = t * 4096 / (dy + 1);  // truncates towards zero
        int64_t acc = step < 0 ? 4095 : 0;
        for (int64_t k = 0; k <= dy; ++k) {
            out[k] = {static_cast<int>(x1 + (acc >> 12)), static_cast<int>(y1 + k)};
            acc += step;
        }
    }
}

struct Box {
    int minX, minY, maxX, maxY;
    bool Has(int x, int y) const { return minX <= x && x <= maxX && minY <= y && y <= maxY; }
};

// 16- or 8-bpp canvas with a background colour; coordinates are view coordinates.
struct Canvas {
    Surface s;
    uint32_t background;
    std::vector<uint8_t> clean;
    Canvas(int w, int h, int bpp, int orgX, int orgY, const Box& view, uint32_t bg) : background(bg) {
        EXPECT_EQ(NewSurface(&s, w, h, static_cast<signed char>(bpp)), 1);
        SetSurfaceOrigin(&s, orgX, orgY);
        View v{orgX, orgY, view.maxX, view.maxY, view.minX, view.minY};
        SetSurfaceView(&s, &v);
        for (int y = -orgY; y < h - orgY; ++y)
            for (int x = -orgX; x < w - orgX; ++x) Set(x, y, bg);
        clean.assign(s.buffer, s.buffer + s.sizeBytes);
    }
    ~Canvas() { FreeSurface(&s); }
    uint8_t* Address(int x, int y) const {
        return s.origin + static_cast<intptr_t>(x) * (s.bitsPerPixel == 8 ? 1 : 2) - static_cast<intptr_t>(y) * s.bytesPerLine;
    }
    uint32_t At(int x, int y) const {
        const uint8_t* p = Address(x, y);
        return s.bitsPerPixel == 8 ? *p : *reinterpret_cast<const uint16_t*>(p);
    }
    void Set(int x, int y, uint32_t v) {
        uint8_t* p = Address(x, y);
        if (s.bitsPerPixel == 8)
            *p = static_cast<uint8_t>(v);
        else
            *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(v);
    }
    bool Clean() const { return std::memcmp(s.buffer, clean.data(), clean.size()) == 0; }
    void Reset() { std::memcpy(s.buffer, clean.data(), clean.size()); }
    std::vector<std::pair<Px, uint32_t>> Changed() const {
        std::vector<std::pair<Px, uint32_t>> out;
        for (int y = -s.orgY; y < s.height - s.orgY; ++y)
            for (int x = -s.orgX; x < s.width - s.orgX; ++x)
                if (At(x, y) != background) out.push_back({{x, y}, At(x, y)});
        return out;
    }
};

// floor((T * (L + 1) + D * (31 - L)) / 32) on each component.
uint16_t BlendModel(uint16_t d, uint16_t t, int level) {
    auto part = [&](int shift, int bits) {
        const int mask = (1 << bits) - 1;
        const int c = (((t >> shift) & mask) * (level + 1) + ((d >> shift) & mask) * (31 - level)) / 32;
        return c << shift;
    };
    return static_cast<uint16_t>(part(11, 5) | part(5, 6) | part(0, 5));
}

// One line operation: how to call it and what the i-th pixel of the walk becomes.
struct Operation {
    const char* name;
    int bpp;
    uint32_t background;
    std::function<void(int, int, int, int)> draw;
    std::function<uint32_t(int i)> expect;  // the background value: left as it was
    // For the patterned operations, the solid line of the same depth: the pixels a pattern may
    // choose from, which the pattern's gaps would hide.
    std::function<void(int, int, int, int)> outline = nullptr;
    bool pointForm = false;  // takes Point pointers: a sample of the box is enough
};

constexpr uint32_t kPattern = 0x9E3779B9u;  // irregular, so that every phase looks different
constexpr uint16_t kColour = 0xA5C3, kBg16 = 0x39E7, kTint = 0xF81F;
constexpr int kLevel = 9, kIndex = 0x5A, kBg8 = 0x11;
constexpr int kBlendColour = (kLevel << 24) | kTint;

bool PatternBit(int i) { return ((kPattern >> (i % 32)) & 1) != 0; }

std::vector<Operation> Operations() {
    const uint16_t tinted = BlendModel(kBg16, kTint, kLevel);
    auto solid16 = [](int) -> uint32_t { return kColour; };
    auto blended = [tinted](int) -> uint32_t { return tinted; };
    return {
        {"DrawLine16", 16, kBg16, [](int a, int b, int c, int d) { DrawLine16(a, b, c, d, kColour); }, solid16},
        {"DrawLineP16", 16, kBg16,
         [](int a, int b, int c, int d) {
             const Point p{a, b}, q{c, d};
             DrawLineP16(&p, &q, kColour);
         },
         solid16, nullptr, true},
        {"DrawLinePattern16", 16, kBg16, [](int a, int b, int c, int d) { DrawLinePattern16(a, b, c, d, kColour, kPattern); },
         [](int i) -> uint32_t { return PatternBit(i) ? kColour : kBg16; },
         [](int a, int b, int c, int d) { DrawLine16(a, b, c, d, kColour); }},
        {"DrawLineTinted16", 16, kBg16, [](int a, int b, int c, int d) { DrawLineTinted16(a, b, c, d, kBlendColour); }, blended},
        {"DrawLineTintedP16", 16, kBg16,
         [](int a, int b, int c, int d) {
             const Point p{a, b}, q{c, d};
             DrawLineTintedP16(&p, &q, kBlendColour);
         },
         blended, nullptr, true},
        {"DrawLinePatternTinted16", 16, kBg16,
         [](int a, int b, int c, int d) { DrawLinePatternTinted16(a, b, c, d, kBlendColour, kPattern); },
         [tinted](int i) -> uint32_t { return PatternBit(i) ? tinted : kBg16; },
         [](int a, int b, int c, int d) { DrawLine16(a, b, c, d, kColour); }},
        {"DrawLine8", 8, kBg8, [](int a, int b, int c, int d) { DrawLine8(a, b, c, d, kIndex); },
         [](int) -> uint32_t { return kIndex; }},
        {"DrawLineP8", 8, kBg8,
         [](int a, int b, int c, int d) {
             const Point p{a, b}, q{c, d};
             DrawLineP8(&p, &q, kIndex);
         },
         [](int) -> uint32_t { return kIndex; }, nullptr, true},
        {"DrawLinePattern8", 8, kBg8, [](int a, int b, int c, int d) { DrawLinePattern8(a, b, c, d, kIndex, kPattern); },
         [](int i) -> uint32_t { return PatternBit(i) ? kIndex : kBg8; },
         [](int a, int b, int c, int d) { DrawLine8(a, b, c, d, kIndex); }},
    };
}

struct Line {
    int x1, y1, x2, y2;
};

std::string Describe(const Line& l) {
    std::ostringstream o;
    o << "(" << l.x1 << "," << l.y1 << ")-(" << l.x2 << "," << l.y2 << ")";
    return o.str();
}

std::string Describe(const std::vector<std::pair<Px, uint32_t>>& pixels) {
    std::ostringstream o;
    o << std::hex;
    for (const auto& [p, v] : pixels) o << std::dec << " (" << p.x << "," << p.y << ")=" << std::hex << v;
    return o.str();
}

// Draws lines whose end points all lie inside the view and checks each pixel of the model's walk
// as it goes, then puts the background back. What the model does not cover shows up as a
// changed pixel before a later line or in the scan after every batch; the batch is then replayed
// line by line to name the culprit.
class ExactChecker {
public:
    ExactChecker(Canvas& canvas, const Operation& op) : canvas_(canvas), op_(op) {
        for (int i = 0; i < 4096; ++i) expected_.push_back(op.expect(i));
    }

    void Check(const Line& l) {
        Walk(l.x1, l.y1, l.x2, l.y2, walk_);
        bool stray = false;
        for (const Px& p : walk_) stray = stray || canvas_.At(p.x, p.y) != op_.background;
        if (stray) {
            FindStray();
            Walk(l.x1, l.y1, l.x2, l.y2, walk_);
        }
        batch_.push_back(l);
        op_.draw(l.x1, l.y1, l.x2, l.y2);
        bool same = true;
        for (size_t i = 0; i < walk_.size(); ++i) {
            const Px& p = walk_[i];
            same = same && canvas_.At(p.x, p.y) == expected_[i];
        }
        if (!same) {
            Report(l, "differs");
            canvas_.Reset();
            batch_.clear();
        }
        for (const Px& p : walk_) canvas_.Set(p.x, p.y, op_.background);
        if (batch_.size() >= 256) EndBatch();
    }

    void EndBatch() {
        if (!canvas_.Clean()) FindStray();
        batch_.clear();
    }

    int failures() const { return failures_; }
    const std::string& examples() const { return examples_; }

private:
    void Report(const Line& l, const char* what) {
        if (++failures_ > 5) return;
        Walk(l.x1, l.y1, l.x2, l.y2, walk_);
        std::vector<std::pair<Px, uint32_t>> want;
        for (size_t i = 0; i < walk_.size(); ++i) {
            const uint32_t v = op_.expect(static_cast<int>(i));
            if (v != op_.background) want.push_back({walk_[i], v});
        }
        canvas_.Reset();
        op_.draw(l.x1, l.y1, l.x2, l.y2);
        examples_ += "\n  " + Describe(l) + " " + what + ":\n    want" + Describe(want) + "\n    got " + Describe(canvas_.Changed());
        canvas_.Reset();
    }

    // Some line of the batch painted outside its walk.
    void FindStray() {
        for (const Line& l : batch_) {
            canvas_.Reset();
            op_.draw(l.x1, l.y1, l.x2, l.y2);
            Walk(l.x1, l.y1, l.x2, l.y2, walk_);
            for (const Px& p : walk_) canvas_.Set(p.x, p.y, op_.background);
            if (!canvas_.Clean()) {
                Report(l, "paints outside its walk");
                break;
            }
        }
        canvas_.Reset();
        batch_.clear();
    }

    Canvas& canvas_;
    const Operation& op_;
    std::vector<Line> batch_;
    std::vector<Px> walk_;
    std::vector<uint32_t> expected_;  // by position in the walk
    int failures_ = 0;
    std::string examples_;
};

// Every line between two points of a 32 x 32 box around the origin, both ways round (about a
// million per operation; every seventh for the Point forms), in a view that is exactly the box.
TEST(LineModel, EveryLineInABox) {
    const Box box{-16, -16, 15, 15};
    for (const Operation& op : Operations()) {
        Canvas canvas(36, 36, op.bpp, 18, 18, box, op.background);
        SelectSurface(&canvas.s);
        ExactChecker checker(canvas, op);
        int64_t count = 0;
        for (int x1 = box.minX; x1 <= box.maxX; ++x1)
            for (int y1 = box.minY; y1 <= box.maxY; ++y1)
                for (int x2 = box.minX; x2 <= box.maxX; ++x2)
                    for (int y2 = box.minY; y2 <= box.maxY; ++y2)
                        if (!op.pointForm || ++count % 7 == 0) checker.Check({x1, y1, x2, y2});
        checker.EndBatch();
        EXPECT_EQ(checker.failures(), 0) << op.name << checker.examples();
    }
}

// Long lines reach step and accumulator values that short ones never do, and patterns wrap.
TEST(LineModel, LongLines) {
    const Box box{-700, -500, 699, 499};
    std::mt19937 rng(2023);
    auto rand = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Line> lines;
    for (int i = 0; i < 600; ++i) {
        Line l{rand(box.minX, box.maxX), rand(box.minY, box.maxY), rand(box.minX, box.maxX), rand(box.minY, box.maxY)};
        if (i % 3 == 1) l.y2 = std::clamp(l.y1 + rand(-12, 12), box.minY, box.maxY);  // nearly horizontal
        if (i % 3 == 2) l.x2 = std::clamp(l.x1 + rand(-12, 12), box.minX, box.maxX);  // nearly vertical
        lines.push_back(l);
    }
    for (int d : {1, 2, 3, 999}) lines.push_back({box.minX, box.minY, box.maxX, box.minY + d});
    lines.push_back({box.minX, box.minY, box.maxX, box.maxY});
    lines.push_back({box.maxX, box.minY, box.minX, box.maxY});
    lines.push_back({box.minX, box.minY, box.minX + 999, box.maxY});
    lines.push_back({box.minX, box.maxY, box.minX + 1, box.minY});
    for (const Operation& op : Operations()) {
        Canvas canvas(1404, 1004, op.bpp, 702, 502, box, op.background);
        SelectSurface(&canvas.s);
        ExactChecker checker(canvas, op);
        for (const Line& l : lines) checker.Check(l);
        checker.EndBatch();
        EXPECT_EQ(checker.failures(), 0) << op.name << checker.examples();
    }
}

// The part of the segment inside the box with exact geometry, as parameters t0 <= t1 from the
// first end to the second; false when the segment misses the box.
bool VisibleStretch(const Line& l, const Box& b, double& t0, double& t1) {
    t0 = 0;
    t1 = 1;
    const double dx = l.x2 - l.x1, dy = l.y2 - l.y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(l.x1) - b.minX, double(b.maxX) - l.x1, double(l.y1) - b.minY, double(b.maxY) - l.y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
        } else if (p[i] < 0) {
            t0 = std::max(t0, q[i] / p[i]);
        } else {
            t1 = std::min(t1, q[i] / p[i]);
        }
    }
    return t0 <= t1;
}

using Paint = std::vector<std::pair<Px, uint32_t>>;

Paint Sorted(Paint p) {
    std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return p;
}

Paint PaintOf(const std::vector<Px>& walk, const Operation& op) {
    Paint out;
    for (size_t i = 0; i < walk.size(); ++i) {
        const uint32_t v = op.expect(static_cast<int>(i));
        if (v != op.background) out.push_back({walk[i], v});
    }
    return Sorted(out);
}

std::vector<Px> Positions(const Paint& p) {
    std::vector<Px> out;
    for (const auto& [px, v] : p) out.push_back(px);
    return out;
}

// A line with an end outside the view has that end moved onto the border and is then walked
// between its new ends. How the moved coordinate rounds is left open, so this checks what holds
// whichever way it rounds: the pixels are the walk between two end points, each an inside end of
// the line or a point of the border; each pixel lies within two of the unclipped line's pixel on
// the same column (row, when mostly vertical), one for the truncated end and one for the walk's
// own rounding; every column of the truly visible stretch is drawn, bar one at each moved end;
// and the pattern starts at the first end of that walk. Returns what is wrong, or nothing.
std::string ClipFault(const Line& l, const Box& view, const Operation& op, Canvas& canvas) {
    canvas.Reset();
    op.draw(l.x1, l.y1, l.x2, l.y2);
    const Paint got = Sorted(canvas.Changed());
    Paint outline = got;
    if (op.outline) {
        canvas.Reset();
        op.outline(l.x1, l.y1, l.x2, l.y2);
        outline = Sorted(canvas.Changed());
    }
    for (const Paint* p : std::initializer_list<const Paint*>{&got, &outline})
        for (const auto& [px, v] : *p)
            if (!view.Has(px.x, px.y)) return "paints outside the view at (" + std::to_string(px.x) + "," + std::to_string(px.y) + ")";
    std::vector<Px> walk;
    const bool insideA = view.Has(l.x1, l.y1), insideB = view.Has(l.x2, l.y2);
    if ((l.x1 < view.minX && l.x2 < view.minX) || (l.x1 > view.maxX && l.x2 > view.maxX) ||
        (l.y1 < view.minY && l.y2 < view.minY) || (l.y1 > view.maxY && l.y2 > view.maxY)) {
        walk.clear();
    } else if (l.y1 == l.y2) {  // horizontal and vertical lines are cut exactly
        Walk(std::clamp(l.x1, view.minX, view.maxX), l.y1, std::clamp(l.x2, view.minX, view.maxX), l.y2, walk);
    } else if (l.x1 == l.x2) {
        Walk(l.x1, std::clamp(l.y1, view.minY, view.maxY), l.x2, std::clamp(l.y2, view.minY, view.maxY), walk);
    } else if (insideA && insideB) {
        Walk(l.x1, l.y1, l.x2, l.y2, walk);
    } else {
        // Coverage of the visible stretch, in the unclipped line's major axis.
        const bool shallow = std::abs(l.x2 - l.x1) >= std::abs(l.y2 - l.y1);
        auto major = [&](const Px& p) { return shallow ? p.x : p.y; };
        auto minor = [&](const Px& p) { return shallow ? p.y : p.x; };
        double t0, t1;
        if (VisibleStretch(l, view, t0, t1)) {
            const double m0 = shallow ? l.x1 + t0 * (l.x2 - l.x1) : l.y1 + t0 * (l.y2 - l.y1);
            const double m1 = shallow ? l.x1 + t1 * (l.x2 - l.x1) : l.y1 + t1 * (l.y2 - l.y1);
            const int lo = static_cast<int>(std::ceil(std::min(m0, m1) - 1e-9)) + 1;
            const int hi = static_cast<int>(std::floor(std::max(m0, m1) + 1e-9)) - 1;
            std::vector<bool> seen(static_cast<size_t>(std::max(0, hi - lo + 1)));
            for (const auto& [px, v] : outline)
                if (major(px) >= lo && major(px) <= hi) seen[major(px) - lo] = true;
            for (int m = lo; m <= hi; ++m)
                if (!seen[m - lo]) return "leaves out " + std::string(shallow ? "column " : "row ") + std::to_string(m);
        }
        if (outline.empty()) return got.empty() ? "" : "draws a pattern without its line";
        // Within one of the unclipped line.
        Walk(l.x1, l.y1, l.x2, l.y2, walk);
        const int first = major(walk.front());
        for (const auto& [px, v] : outline) {
            const int k = major(px) - first;
            if (k < 0 || k >= static_cast<int>(walk.size()) || std::abs(minor(px) - minor(walk[k])) > 2)
                return "strays from the line at (" + std::to_string(px.x) + "," + std::to_string(px.y) + ")";
        }
        // The walk between its own ends: the extreme pixels along its longer axis, the far
        // coordinate of each within one.
        const std::vector<Px> pixels = Positions(outline);
        auto endOk = [&](const Px& e) {
            return (insideA && e == Px{l.x1, l.y1}) || (insideB && e == Px{l.x2, l.y2}) ||
                   (view.Has(e.x, e.y) && (e.x == view.minX || e.x == view.maxX || e.y == view.minY || e.y == view.maxY));
        };
        bool found = false;
        std::vector<Px> candidate;
        for (int axis = 0; axis < 2 && !found; ++axis) {
            auto along = [&](const Px& p) { return axis == 0 ? p.x : p.y; };
            const auto [lowest, highest] = std::minmax_element(pixels.begin(), pixels.end(),
                                                               [&](const Px& a, const Px& b) { return along(a) < along(b); });
            if (along(*highest) - along(*lowest) + 1 != static_cast<int>(pixels.size())) continue;
            for (int da = -1; da <= 1 && !found; ++da)
                for (int db = -1; db <= 1 && !found; ++db) {
                    const Px a = axis == 0 ? Px{lowest->x, lowest->y + da} : Px{lowest->x + da, lowest->y};
                    const Px b = axis == 0 ? Px{highest->x, highest->y + db} : Px{highest->x + db, highest->y};
                    if (!endOk(a) || !endOk(b)) continue;
                    if (insideA && !(a == Px{l.x1, l.y1} || b == Px{l.x1, l.y1})) continue;
                    if (insideB && !(a == Px{l.x2, l.y2} || b == Px{l.x2, l.y2})) continue;
                    Walk(a.x, a.y, b.x, b.y, candidate);
                    std::sort(candidate.begin(), candidate.end());
                    if (candidate == pixels) {
                        found = true;
                        Walk(a.x, a.y, b.x, b.y, walk);
                    }
                }
        }
        if (!found) return "is no walk between a kept end and the border:" + Describe(outline);
    }
    const Paint want = PaintOf(walk, op);
    if (got != want) return "differs:\n    want" + Describe(want) + "\n    got " + Describe(got);
    return "";
}

// Lines cut by the view: through it, from inside to outside, shallow and steep, past the
// corners, from far away, and axis lines, in a view that is not centred on the origin.
TEST(LineModel, ClippedLines) {
    const Box view{-20, -15, 24, 20};
    std::mt19937 rng(77);
    auto rand = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto inside = [&]() { return Px{rand(view.minX, view.maxX), rand(view.minY, view.maxY)}; };
    auto around = [&](int reach) { return Px{rand(view.minX - reach, view.maxX + reach), rand(view.minY - reach, view.maxY + reach)}; };
    // Near a corner or from far away a move worked out from the first move's truncated point
    // went many pixels astray: these were cut short, drawn past their inside end, or lost.
    std::vector<Line> lines{{24, 19, -64, 22}, {15, 20, -60, 61}, {-47, 17, 32, 24}, {-7, -12, -1497, -336}};
    for (int i = 0; i < 3000; ++i) {
        Px a = around(50), b = around(50);
        switch (i % 8) {
            case 0:
            case 1: a = inside(); break;
            case 2: break;
            case 3: {  // past a corner, within two pixels of it
                const Px c{rand(0, 1) ? view.minX : view.maxX, rand(0, 1) ? view.minY : view.maxY};
                const Px o{c.x + rand(-2, 2), c.y + rand(-2, 2)};
                const int dx = rand(-40, 40), dy = rand(-40, 40), k = rand(1, 3);
                a = {o.x + dx, o.y + dy};
                b = {o.x - k * dx, o.y - k * dy};
                break;
            }
            case 4: b.y = a.y + rand(-3, 3); break;  // nearly horizontal
            case 5: b.x = a.x + rand(-3, 3); break;  // nearly vertical
            case 6: a = inside(), b = around(2000); break;
            case 7:  // from a border point, or axis lines
                a = inside();
                if (rand(0, 1)) a.x = rand(0, 1) ? view.minX : view.maxX; else a.y = rand(0, 1) ? view.minY : view.maxY;
                if (i % 16 == 15) (rand(0, 1) ? b.x : b.y) = rand(0, 1) ? a.x : a.y;
                if (i % 32 == 31) b.y = a.y;
                break;
        }
        lines.push_back({a.x, a.y, b.x, b.y});
    }
    for (const Operation& op : Operations()) {
        Canvas canvas(view.maxX - view.minX + 9, view.maxY - view.minY + 9, op.bpp, 4 - view.minX, 4 - view.minY, view, op.background);
        SelectSurface(&canvas.s);
        int failures = 0;
        std::string examples;
        for (const Line& l : lines) {
            const std::string fault = ClipFault(l, view, op, canvas);
            if (!fault.empty() && ++failures <= 5) examples += "\n  " + Describe(l) + " " + fault;
        }
        EXPECT_EQ(failures, 0) << op.name << examples;
    }
}

}  // namespace
