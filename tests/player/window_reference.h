// Expected pictures of the player window, worked out from the window's layout (the widgets'
// rectangles, the frames and the theme colours) independently of the toolkit: rectangles and
// frames are filled here pixel by pixel; lines, glyphs and keyed images come from the graphics
// and text libraries below the toolkit.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fullscreen_reference.h"
#include "graphics/blit.h"
#include "graphics/line.h"
#include "graphics/rect.h"
#include "graphics/surface.h"
#include "text_images/bmp.h"
#include "text_images/font.h"
#include "text_images/gif.h"
#include "text_images/text.h"
#include "tests/gui/frame_model.h"

namespace winref {

constexpr uint16_t kBlack = 0x0000;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kActiveCaption = 0x000F;
constexpr uint16_t kFace = 0xA534;
constexpr uint16_t kShadow = 0x630C;
constexpr uint16_t kLight = 0xE71C;
constexpr uint16_t kDesktop = 0x03EF;

// A screen-sized canvas in screen coordinates, y upward from the bottom row.
class Canvas {
public:
    Canvas(int w, int h, const Font& font) : w_(w), h_(h), font_(font) {
        NewSurface(&s_, w, h, 16);
        Select();
        FillSurface16(kDesktop);
    }
    ~Canvas() { FreeSurface(&s_); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int Width() const { return w_; }
    int Height() const { return h_; }
    const Font& TheFont() const { return font_; }

    void Select() {
        const View whole{0, 0, w_ - 1, h_ - 1, 0, 0};
        SetSurfaceView(&s_, &whole);
        SelectSurface(&s_);
        SelectFont(&font_);
    }
    void Pixel(int x, int y, uint16_t c) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        std::memcpy(s_.buffer + static_cast<size_t>(h_ - 1 - y) * s_.bytesPerLine + 2 * x, &c, 2);
    }
    uint16_t At(int x, int y) const {
        uint16_t c;
        std::memcpy(&c, s_.buffer + static_cast<size_t>(h_ - 1 - y) * s_.bytesPerLine + 2 * x, 2);
        return c;
    }
    void Fill(int x1, int y1, int x2, int y2, uint16_t c) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) Pixel(x, y, c);
    }
    void Row(int y, int x1, int x2, uint16_t c) { Fill(x1, y, x2, y, c); }
    void Column(int x, int y1, int y2, uint16_t c) { Fill(x, y1, x, y2, c); }
    void Line(int x1, int y1, int x2, int y2, uint16_t c) {
        Select();
        DrawLine16(x1, y1, x2, y2, c);
    }

    // The two-pixel frames: outer bottom/right, inner bottom/right, inner left/top, outer left/top.
    void Frame(int x1, int y1, int x2, int y2, uint16_t outerBR, uint16_t innerBR, uint16_t innerLT, uint16_t outerLT) {
        model::FrameRuns(
            [this](int a, int b, int c, int d, uint32_t col) { Fill(a, b, c, d, static_cast<uint16_t>(col)); }, x1, y1,
            x2, y2, outerBR, innerBR, innerLT, outerLT);
    }
    void Raised(int x1, int y1, int x2, int y2) { Frame(x1, y1, x2, y2, kBlack, kShadow, kLight, kFace); }
    void Sunken(int x1, int y1, int x2, int y2) { Frame(x1, y1, x2, y2, kLight, kFace, kShadow, kBlack); }
    void Field(int x1, int y1, int x2, int y2) { Frame(x1, y1, x2, y2, kLight, kFace, kBlack, kShadow); }

    // Text with its baseline at y, starting at x, clipped to the view given (screen limits).
    int TextAt(int x, int y, const char* text, uint16_t c, int minX, int minY, int maxX, int maxY) {
        Select();
        const View v{0, 0, maxX, maxY, minX, minY};
        SetSurfaceView(&s_, &v);
        SelectSurface(&s_);
        SetTextColor(c);
        SetTextCursor(x, y);
        DrawText16(text);
        const int end = CurrentFont.textX;
        Select();
        return end;
    }
    int TextAt(int x, int y, const char* text, uint16_t c) { return TextAt(x, y, text, c, 0, 0, w_ - 1, h_ - 1); }
    // Text placed in a view by an alignment mode on the view's centred baseline.
    void TextInView(int minX, int minY, int maxX, int maxY, const char* text, int mode, uint16_t c) {
        const View v{0, 0, maxX, maxY, minX, minY};
        SelectFont(&font_);
        const int y = CentredTextYInView(&v);
        const int x = AlignedTextXInView(&v, text, mode);
        TextAt(x, y, text, c, minX, minY, maxX, maxY);
    }
    // Lines output one after the other from the top of a view, each centred (mode 1).
    void CentredLines(int minX, int minY, int maxX, int maxY, const std::vector<std::pair<std::string, uint16_t>>& lines) {
        const View v{0, 0, maxX, maxY, minX, minY};
        SetSurfaceView(&s_, &v);
        SelectSurface(&s_);
        SelectFont(&font_);
        SetTextStart();
        for (const auto& [text, colour] : lines) {
            SetTextColor(colour);
            DrawTextAligned16(text.c_str(), 1);
        }
        Select();
    }
    // An image with its bottom-left pixel at (x, y), black pixels left out, clipped to the view.
    void Keyed(const Surface* image, int x, int y, int minX, int minY, int maxX, int maxY) {
        const View v{0, 0, maxX, maxY, minX, minY};
        SetSurfaceView(&s_, &v);
        SelectSurface(&s_);
        for (int row = 0; row < image->height; ++row) {
            for (int col = 0; col < image->width; ++col) {
                uint16_t p;
                std::memcpy(&p, image->buffer + static_cast<size_t>(image->height - 1 - row) * image->bytesPerLine + 2 * col, 2);
                const int px = x + col, py = y + row;
                if (p == 0 || px < minX || px > maxX || py < minY || py > maxY) continue;
                Pixel(px, py, p);
            }
        }
        Select();
    }
    // An image placed opaque, clipped.
    void Opaque(const fsref::Image& image, int x, int y, int minX, int minY, int maxX, int maxY) {
        for (int row = 0; row < image.height; ++row) {
            for (int col = 0; col < image.width; ++col) {
                const int px = x + col, py = y + (image.height - 1 - row);
                if (px < minX || px > maxX || py < minY || py > maxY) continue;
                Pixel(px, py, image.At(col, row));
            }
        }
    }

    fsref::Image ToImage() const {
        fsref::Image out(w_, h_);
        for (int row = 0; row < h_; ++row) std::memcpy(&out.At(0, row), s_.buffer + static_cast<size_t>(row) * s_.bytesPerLine, 2 * w_);
        return out;
    }

private:
    Surface s_;
    int w_, h_;
    const Font& font_;
};

// The player's own images, 16 bpp.
struct Images {
    Surface play, pause, shut, license, cursor;
    bool ok = false;
    explicit Images(const std::string& dataDir) {
        uint8_t palette[1024];
        Surface mouse8;
        ok = ReadBmpFile16(&play, (dataDir + "/gfx/play.bmp").c_str()) && ReadBmpFile16(&pause, (dataDir + "/gfx/pcont.bmp").c_str()) &&
             ReadBmpFile16(&shut, (dataDir + "/gfx/shut.bmp").c_str()) &&
             ReadBmpFile16(&license, (dataDir + "/gfx/license.bmp").c_str()) &&
             ReadGifFile(&mouse8, (dataDir + "/gfx/mouseimg.gif").c_str(), palette);
        if (!ok) return;
        NewSurface(&cursor, mouse8.width, mouse8.height, 16);
        Convert8To16ByPalette(&cursor, &mouse8, palette);
        FreeSurface(&mouse8);
    }
    ~Images() {
        for (Surface* s : {&play, &pause, &shut, &license, &cursor}) FreeSurface(s);
    }
};

// A top-level window's frame and caption bar at (x, y), w by h; lineHeight of the font.
inline void WindowFrame(Canvas* c, int x, int y, int w, int h, const char* caption, bool active) {
    const int lh = c->TheFont().lineHeight;
    const int x2 = x + w - 1, y2 = y + h - 1;
    c->Fill(x, y, x2, y2, kFace);
    c->Raised(x, y, x2, y2);
    c->Fill(x + 3, y2 - 5 - lh, x2 - 3, y2 - 3, active ? kActiveCaption : kShadow);
    c->Select();
    const int top = c->TheFont().top;
    c->TextAt(x + 4, (y2 - 4) - top, caption, active ? kWhite : kFace, x + 4, y2 - 5 - lh, x2 - 4, y2 - 4);
}

// An image button at client rectangle (x1, y1)-(x2, y2) of a window whose client origin is at
// (ox, oy): face, the image centred, the raised frame over it.
inline void ImageButton(Canvas* c, int ox, int oy, int x1, int y1, int x2, int y2, const Surface& image) {
    c->Fill(ox + x1, oy + y1, ox + x2, oy + y2, kFace);
    const int ix = (x1 + x2) / 2 - image.width / 2, iy = (y1 + y2) / 2 - image.height / 2;
    c->Keyed(&image, ox + ix, oy + iy, ox + x1, oy + y1, ox + x2, oy + y2);
    c->Raised(ox + x1, oy + y1, ox + x2, oy + y2);
}

// What the main window shows besides its video.
struct MainState {
    std::string caption;
    bool active = true;
    bool loopTicked = false;
    std::string time = "00:00:00";
    int sliderThumb = 0;  // pixels from the left end
};

// The main window at (0, 0), the screen's size: frame, caption, the empty video box, the
// buttons, the loop box, the slider, the time label and the menu bar.
inline void MainWindow(Canvas* c, const Images& img, const MainState& st) {
    const int W = c->Width(), H = c->Height();
    const Font& f = c->TheFont();
    const int lh = f.lineHeight;
    WindowFrame(c, 0, 0, W, H, st.caption.c_str(), st.active);
    const int ox = 3, oy = 3;  // client origin
    // Video box: a face frame (invisible on face) round the shadow-coloured inside.
    c->Fill(ox + 3, oy + 31, ox + W - 11, oy + H - 51, kShadow);
    ImageButton(c, ox, oy, 2, 3, 29, 27, img.play);
    ImageButton(c, ox, oy, 34, 3, 59, 27, img.pause);
    // Loop box: the white square in its field frame, the check when ticked, "loop" beside it.
    c->Fill(ox + 63, oy + 5, ox + 118, oy + 25, kFace);
    c->Fill(ox + 64, oy + 9, ox + 76, oy + 21, kWhite);
    if (st.loopTicked) {
        const int x = ox + 67, y = oy + 12;
        for (int k = 0; k < 3; ++k) {
            c->Line(x, y + 2 + k, x + 2, y + k, kBlack);
            c->Line(x + 2, y + k, x + 6, y + 4 + k, kBlack);
        }
    }
    c->Field(ox + 64, oy + 9, ox + 76, oy + 21);
    c->TextAt(ox + 83, oy + 25 - lh, "loop", kBlack, ox + 63, oy + 5, ox + 118, oy + 25);
    // Slider (120..W-123 at y 7): end blocks at y 9, the groove, the thumb.
    {
        const int lx = ox + 120, ly = oy + 9, rx = ox + W - 130;
        c->Raised(lx, ly, lx + 6, ly + 12);
        c->Raised(rx, ly, rx + 6, ly + 12);
        c->Line(lx + 7, ly + 7, rx - 1, ly + 7, kShadow);
        c->Line(lx + 7, ly + 6, rx - 1, ly + 6, kLight);
        const int t = lx + st.sliderThumb, tw = 8;
        c->Raised(t + 7, ly + 6, t + 7 + tw, ly + 12);
        c->Fill(t + 9, ly + 6, t + 5 + tw, ly + 10, kFace);
        c->Line(t + 8, ly + 6, t + 7 + tw / 2, ly + 2, kLight);
        c->Pixel(t + 7, ly + 6, kLight);
        c->Line(t + 6 + tw / 2, ly + 2, t + 6 + tw, ly + 6, kShadow);
        c->Line(t + 7 + tw / 2, ly + 2, t + 7 + tw, ly + 6, kBlack);
    }
    // Time label: face, the text flush left in the rectangle inset by 3.
    c->Fill(ox + W - 118, oy + 5, ox + W - 43, oy + 25, kFace);
    c->TextInView(ox + W - 115, oy + 8, ox + W - 46, oy + 22, st.time.c_str(), 4, kBlack);
    ImageButton(c, ox, oy, W - 36, 3, W - 10, 27, img.shut);
    // Menu bar over the top of the client area, its entries 12 pixels apart.
    {
        const int x1 = ox, y2 = oy + H - 11 - lh, y1 = y2 - 6 - lh, x2 = ox + W - 7;
        c->Fill(x1, y1, x2, y2, kFace);
        int x = x1 + 6;
        for (const char* entry : {"File", "Play", "Options", "?"}) {
            x = c->TextAt(x, y2 - 3 - f.top, entry, kBlack, x1, y1, x2, y2) + 12;
        }
        c->Line(x1, y1 + 1, x2, y1 + 1, kShadow);
        c->Line(x1, y1, x2, y1, kBlack);
    }
}

// The inside of the video box in screen coordinates: (6, 34) .. (W-8, H-48).
struct Box {
    int minX, minY, maxX, maxY;
};
inline Box VideoInside(int W, int H) { return Box{6, 34, W - 8, H - 48}; }

// A frame in the video box: centred at its own size, or stretched over the inside.
inline void VideoInBox(Canvas* c, const fsref::Image& frame, bool fit) {
    const Box b = VideoInside(c->Width(), c->Height());
    const int iw = b.maxX - b.minX, ih = b.maxY - b.minY;  // the inner limits, from 0
    if (fit) {
        c->Opaque(fsref::Fitted(frame, iw + 1, ih + 1), b.minX, b.minY, b.minX, b.minY, b.maxX, b.maxY);
        return;
    }
    c->Opaque(frame, b.minX + (iw - frame.width) / 2, b.minY + (ih - frame.height) / 2, b.minX, b.minY, b.maxX, b.maxY);
}

// The About window, active, with the licence image at inner position (lx, ly).
inline void AboutWindow(Canvas* c, const Images& img, const std::vector<std::pair<std::string, uint16_t>>& lines, int lx, int ly) {
    const int W = c->Width(), H = c->Height();
    const int x = W / 2 - 200, y = H / 2 - 130;
    WindowFrame(c, x, y, 400, 270, "About", true);
    const int ox = x + 3, oy = y + 3;
    // The box: a face frame, black inside, the lines, the image.
    const int minX = ox + 6, minY = oy + 31, maxX = ox + 389, maxY = oy + 239;
    c->Fill(minX, minY, maxX, maxY, kBlack);
    c->CentredLines(minX, minY, maxX, maxY, lines);
    c->Keyed(&img.license, minX + lx, minY + ly, minX, minY, maxX, maxY);
    // "Ok": the default button's heavy black frame inside the raised one.
    c->Fill(ox + 115, oy + 3, ox + 275, oy + 25, kFace);
    c->Raised(ox + 115, oy + 3, ox + 275, oy + 25);
    c->Column(ox + 115, oy + 4, oy + 25, kBlack);
    c->Column(ox + 274, oy + 4, oy + 25, kBlack);
    c->Row(oy + 4, ox + 115, ox + 274, kBlack);
    c->Row(oy + 25, ox + 115, ox + 274, kBlack);
    c->TextInView(ox + 118, oy + 6, ox + 272, oy + 22, "Ok", 1, kBlack);
}

// The mouse cursor hanging below and right of (x, y).
inline void Cursor(Canvas* c, const Images& img, int x, int y) {
    c->Keyed(&img.cursor, x, y - img.cursor.height + 1, 0, 0, c->Width() - 1, c->Height() - 1);
}

}  // namespace winref
