// The player's window driven from outside: the real vornplay in the headless backend, menus by
// press-drag-release, buttons by click, keys as scan codes, dropped files; its screenshots
// compared with pictures worked out from the window's layout and FFmpeg's decoding of the clip.
#include <gtest/gtest.h>

#include <theora/codec.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "player/ogg_source.h"
#include "player_run.h"
#include "text_images/font.h"
#include "window_reference.h"

namespace {

namespace fs = std::filesystem;
using fsref::Image;
using playerrun::Quote;
using playerrun::Script;

constexpr int kClipW = 352;
constexpr int kClipH = 288;
constexpr int kW = 640;
constexpr int kH = 480;
const char* const kBase = "VORN Video Player 0.51";

// Places on the 640 x 480 screen (y upward), from the window's layout and the font: the main
// window's client area starts at (3, 3) and its menu bar ends 11 + lineHeight below the top.
struct Places {
    int lh = 0;
    int barY = 0;                 // inside the bar's hot band
    int entryX[4] = {};           // a point inside "File", "Play", "Options", "?"
    int entryLeft[4] = {};        // the entries' left edges, screen x
    int pullTop = 0;              // the pull-downs' top edge
    explicit Places(const Font& f) {
        lh = f.lineHeight;
        const int barTop = 3 + (kH - 11 - lh);  // client maxY on the screen
        barY = barTop - 2 - lh / 2;
        int left = 0;  // client x
        const char* names[] = {"File", "Play", "Options", "?"};
        for (int i = 0; i < 4; ++i) {
            entryLeft[i] = 3 + left;
            entryX[i] = 3 + left + 4;
            left += MeasureText(names[i]) + 13;
        }
        // A pull-down's top lies 2 pixels above the bar's bottom edge (6 + lineHeight below its top).
        pullTop = barTop - 6 - lh - 6 + 8;
    }
    // The middle of item i of the pull-down under entry e.
    int ItemX(int e) const { return entryLeft[e] + 12; }
    int ItemY(int i) const { return pullTop - 4 - i * (lh + 1) - (lh + 1) / 2; }
};

// Menu entries and their items, by index.
enum { kFile = 0, kPlay = 1, kOptions = 2, kHelp = 3 };
enum { kOpen = 0, kClose = 1, kExit = 2 };
enum { kFitScreen = 0, kInterpolate = 7 };

class WindowRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (playerrun::Shell("command -v ffmpeg >/dev/null 2>&1") != 0) return;
        char tmpl[] = "/tmp/vorn_winrun_clips_XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        clipDir = tmpl;
        const fs::path y4m = clipDir / "long.y4m", yuv = clipDir / "long.yuv";
        const std::string make = "ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 64"
                                 " -pix_fmt yuv420p " + Quote(y4m.string()) + " && ffmpeg -nostdin -loglevel error -i " +
                                 Quote(y4m.string()) + " -f rawvideo -pix_fmt yuv420p " + Quote(yuv.string());
        if (playerrun::Shell(make) != 0) return;
        const std::string raw = playerrun::ReadFile(yuv);
        const size_t frameBytes = kClipW * kClipH * 3 / 2;
        for (size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes)
            frames.push_back(fsref::ConvertI420(reinterpret_cast<const uint8_t*>(raw.data() + at), kClipW, kClipH));
        fontLoaded = ReadFontFile(&font, VORN_BINARY_DIR "/data/hello.chr") != 0;
        images = std::make_unique<winref::Images>(VORN_BINARY_DIR "/data");
        ready = frames.size() == 64 && fontLoaded && images->ok;
    }
    static void TearDownTestSuite() {
        if (!clipDir.empty()) fs::remove_all(clipDir);
        images.reset();
        if (fontLoaded) FreeFont(&font);
        frames.clear();
    }
    void SetUp() override {
        if (!ready) GTEST_SKIP() << "ffmpeg could not make the clip";
        char tmpl[] = "/tmp/vorn_winrun_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        SelectFont(&font);
        places = std::make_unique<Places>(font);
    }
    void TearDown() override {
        if (!dir.empty() && std::getenv("VORN_KEEP_RUNS") == nullptr) fs::remove_all(dir);
        if (std::getenv("VORN_KEEP_RUNS") != nullptr) std::printf("kept %s\n", dir.c_str());
    }

    void CopyClip(const char* name = "long.y4m") { fs::copy_file(clipDir / "long.y4m", dir / name); }

    playerrun::RunResult Run(const Script& script, const std::string& args = "", const std::string& config = "") {
        return playerrun::Run(dir, args, script, config);
    }
    Image Shot(char letter) const { return playerrun::Shot(dir, letter); }

    // Press on a bar entry, drag to one of its items, release there.
    void Choose(Script* s, unsigned tick, int entry, int item) const {
        s->PressDragRelease(tick, places->entryX[entry], places->barY, places->ItemX(entry), places->ItemY(item));
    }

    // The slider's thumb after framesRead frames of the clip (progress = bytes read * 100 / size;
    // the thumb travels W - 265 pixels over 0..100).
    static int ThumbAfter(int framesRead) {
        const std::string bytes = playerrun::ReadFile(clipDir / "long.y4m");
        const size_t header = bytes.find("FRAME");
        const double read = static_cast<double>(header + static_cast<size_t>(framesRead) * (6 + kClipW * kClipH * 3 / 2));
        const int progress = static_cast<int>(read * 100.0 / static_cast<double>(bytes.size()));
        return (kW - 265) * progress / 100;
    }

    struct Model {
        winref::Canvas canvas;
        explicit Model(const winref::MainState& st, const Image* frame = nullptr, bool fit = false) : canvas(kW, kH, font) {
            winref::MainWindow(&canvas, *images, st);
            if (frame != nullptr) winref::VideoInBox(&canvas, *frame, fit);
        }
        Image Finish(int mouseX, int mouseY) {
            winref::Cursor(&canvas, *images, mouseX, mouseY);
            return canvas.ToImage();
        }
    };

    static std::string PlayingCaption(const char* name) {
        return std::string(kBase) + "<" + name + ">352x288 25.0fps";
    }

    // The About box's lines as the settings stand.
    static std::vector<std::pair<std::string, uint16_t>> AboutLines(bool vsynch, bool smooth, bool interpolate, bool drop,
                                                                    bool fit, const std::string& theora,
                                                                    const std::string& mpeg) {
        auto onOff = [](bool b) { return std::string(b ? "ON" : "OFF"); };
        const uint16_t white = winref::kWhite, green = 0x07E0, blue = 0x001F;
        return {{"\n", white},
                {"VORN Player 0.51 - DOS Video Player\n", green},
                {"Developped using :\n", white},
                {"VORN 1.16 WIP\n", blue},
                {"VORN+ 0.31\n", blue},
                {theora, blue},
                {"\n", blue},
                {mpeg, blue},
                {"\n", white},
                {"VSynch(" + onOff(vsynch) + ") Smoothing(" + onOff(smooth) + ") Interpolate UV(" + onOff(interpolate) + ")\n",
                 white},
                {"Frame dropping(" + onOff(drop) + ") Fit Screen(" + onOff(fit) + ")\n", white}};
    }

    static inline std::unique_ptr<winref::Images> images;
    static inline fs::path clipDir;
    static inline std::vector<Image> frames;
    static inline bool ready = false;
    static inline bool fontLoaded = false;
    static inline Font font;
    fs::path dir;
    std::unique_ptr<Places> places;
};

std::string TheoraVersion() { return th_version_string(); }

// The MPEG decoder line names the library and the version its package declares.
std::string MpegVersion() {
    std::string v;
    if (FILE* p = popen("pkg-config --modversion libmpeg2", "r")) {
        char buf[64];
        while (fgets(buf, sizeof buf, p) != nullptr) v += buf;
        pclose(p);
    }
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return "libmpeg2 " + v;
}

// The licence image's place inside the About box for frame count i: around a point near the
// box's bottom, radius 5, the box spanning 5..390 of its window.
int LicenceX(int i, int width) {
    const double a = i * 2.0 * M_PI / 256.0;
    return static_cast<int>(std::trunc(static_cast<float>((5 + 390 - width) / 2) + 5.0f +
                                       5.0f * static_cast<float>(std::cos(a))));
}
int LicenceY(int i) {
    const double a = i * 2.0 * M_PI / 256.0;
    return static_cast<int>(std::trunc(10.0f + 5.0f * static_cast<float>(std::sin(a))));
}

// A picture compared outside some rectangles (screen coordinates, y upward, inclusive).
struct Hole {
    int x1, y1, x2, y2;
};
// Debugging aid: VORN_KEEP_RUNS=1 keeps the run's directory and writes the model there.
void Keep(const fs::path& dir, const char* name, const Image& im) {
    if (std::getenv("VORN_KEEP_RUNS") == nullptr) return;
    std::FILE* f = std::fopen((dir / name).c_str(), "wb");
    if (f == nullptr) return;
    std::fprintf(f, "P6\n%d %d\n255\n", im.width, im.height);
    for (uint16_t p : im.pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>((p >> 11) << 3), static_cast<unsigned char>(((p >> 5) & 63) << 2),
                                      static_cast<unsigned char>((p & 31) << 3)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

std::string CompareOutside(const Image& want, const Image& got, const std::vector<Hole>& holes) {
    if (want.width != got.width || want.height != got.height) return fsref::Compare(want, got);
    Image a = want, b = got;
    for (const Hole& h : holes)
        for (int y = h.y1; y <= h.y2; ++y)
            for (int x = h.x1; x <= h.x2; ++x) a.At(x, kH - 1 - y) = b.At(x, kH - 1 - y) = 0;
    return fsref::Compare(a, b);
}

// A push button that is neither default nor focused, client rectangle at window origin (ox, oy).
void PlainButton(winref::Canvas* c, int ox, int oy, int x1, int y1, int x2, int y2, const char* text) {
    c->Fill(ox + x1, oy + y1, ox + x2, oy + y2, winref::kFace);
    c->Raised(ox + x1, oy + y1, ox + x2, oy + y2);
    c->TextInView(ox + x1 + 3, oy + y1 + 3, ox + x2 - 3, oy + y2 - 3, text, 1, winref::kBlack);
}

// The default button's heavy frame inside the raised one.
void DefaultButton(winref::Canvas* c, int ox, int oy, int x1, int y1, int x2, int y2, const char* text) {
    PlainButton(c, ox, oy, x1, y1, x2, y2, text);
    c->Column(ox + x1, oy + y1 + 1, oy + y2, winref::kBlack);
    c->Column(ox + x2 - 1, oy + y1 + 1, oy + y2, winref::kBlack);
    c->Row(oy + y1 + 1, ox + x1, ox + x2 - 1, winref::kBlack);
    c->Row(oy + y2, ox + x1, ox + x2 - 1, winref::kBlack);
}

// The message box of a failed open: its place and size from its text and its one button.
struct ErrorBoxPlace {
    int x, y, w, h, okX1, okX2;
};
ErrorBoxPlace ErrorBoxFor(const std::string& text, int lh) {
    const int buttonW = std::max(MeasureText("Ok") + 30, 90);
    const int w = std::max({buttonW + 30, MeasureText(text.c_str()) + 30, 150});
    const int x = w == 150 ? kW / 2 - 75 : kW / 2 - w / 2;
    const int c = w == 150 ? 72 : (w - 6) / 2;
    return ErrorBoxPlace{x, kH / 2 - 4 * lh, w, 8 * lh, c - buttonW / 2, c - buttonW / 2 + buttonW};
}

void ErrorBoxPicture(winref::Canvas* c, const ErrorBoxPlace& b, const std::string& text, int lh) {
    winref::WindowFrame(c, b.x, b.y, b.w, b.h, "Error!", true);
    const int ox = b.x + 3, oy = b.y + 3;
    const int maxX = b.w - 7, maxY = b.h - 11 - lh;
    c->Fill(ox, oy + maxY - 3 * lh, ox + maxX, oy + maxY - lh, winref::kFace);
    c->TextInView(ox + 3, oy + maxY - 3 * lh + 3, ox + maxX - 3, oy + maxY - lh - 3, text.c_str(), 1, winref::kBlack);
    DefaultButton(c, ox, oy, b.okX1, 10, b.okX2, lh + 21, "Ok");
}

// The open dialog: 420 x 320 in the middle of the screen; its Open and Cancel buttons.
constexpr int kDialogX = (kW - 1 - 420) / 2, kDialogY = (kH - 1 - 320) / 2;
int DialogOkX() { return kDialogX + 3 + 325; }
int DialogOkY(int lh) { return kDialogY + 3 + lh + 25; }
int DialogCancelY(int lh) { return kDialogY + 3 + (10 + lh + 18) / 2; }

// Started without a file, File > Open shows the dialog over the inactive window; its Open button
// opens the clip it lists, and the clip plays in the video box with its name in the caption.
TEST_F(WindowRunTest, OpenFromTheMenuPlaysInTheVideoBox) {
    CopyClip();
    Script s;
    Choose(&s, 24, kFile, kOpen);  // released at 48
    s.Screenshot(72);              // R: the dialog
    s.Click(96, DialogOkX(), DialogOkY(places->lh));  // released at 108: the open
    s.Screenshot(204);             // S: 9 frame periods later, frame 9 (the open shows frame 0)
    s.Exit(264);
    const playerrun::RunResult r = Run(s);
    ASSERT_EQ(r.status, 0) << r.output;

    {
        winref::MainState st;
        st.active = false;
        Model m(st);
        winref::WindowFrame(&m.canvas, kDialogX, kDialogY, 420, 320, "Open", true);
        const int ox = kDialogX + 3, oy = kDialogY + 3, lh = places->lh;
        PlainButton(&m.canvas, ox, oy, 250, lh + 21, 400, 2 * lh + 29, "Open");
        PlainButton(&m.canvas, ox, oy, 250, 10, 400, lh + 18, "Cancel");
        const Image want = m.Finish(places->ItemX(kFile), places->ItemY(kOpen));
        // The lists, combo boxes, labels and the name field belong to the dialog's own tests.
        const std::vector<Hole> widgets = {
            {ox + 10, oy + 10, ox + 240, oy + 290},  // the left column and the path label
            {ox + 241, oy + 2 * lh + 30, ox + 405, oy + 290},  // the directories, drives, labels
        };
        EXPECT_EQ(CompareOutside(want, Shot('R'), widgets), "") << "the dialog over the window";
    }
    winref::MainState st;
    st.caption = PlayingCaption("long.y4m");
    st.sliderThumb = ThumbAfter(10);
    Model m(st, &frames[9]);
    EXPECT_EQ(fsref::Compare(m.Finish(DialogOkX(), DialogOkY(places->lh)), Shot('S')), "") << "playing in the box";
}

// A file no source reads: the message box with the code of the last source tried (Theora's "not
// an Ogg file") over the window, its Ok, and the window back with the base title (the failed
// open closed whatever was open).
TEST_F(WindowRunTest, FailedOpenShowsTheMessageBox) {
    playerrun::WriteFile(dir / "broken.y4m", "this is not a video\n");
    const std::string text = "Error loading video File " + std::to_string(OggNotOgg) + "\n";
    const ErrorBoxPlace box = ErrorBoxFor(text, places->lh);
    const int okX = box.x + 3 + (box.okX1 + box.okX2) / 2, okY = box.y + 3 + 15;
    Script s;
    s.Keys(24, "3D BD");  // F3
    s.Click(60, DialogOkX(), DialogOkY(places->lh));  // released at 72
    s.Screenshot(96);                                 // R: the message box
    s.Click(132, okX, okY);
    s.Screenshot(168);  // S: the window again
    s.Exit(216);
    const playerrun::RunResult r = Run(s);
    ASSERT_EQ(r.status, 0) << r.output;

    winref::MainState st;
    st.caption = kBase;
    st.active = false;
    {
        Model m(st);
        ErrorBoxPicture(&m.canvas, box, text, places->lh);
        EXPECT_EQ(fsref::Compare(m.Finish(DialogOkX(), DialogOkY(places->lh)), Shot('R')), "") << "the message box";
    }
    st.active = true;
    Model m(st);
    EXPECT_EQ(fsref::Compare(m.Finish(okX, okY), Shot('S')), "") << "after Ok";
}

// In the window, playing: F11 fits the picture at once and F9 ticks the loop box. With the About
// box in front the F-keys do nothing (F4 leaves the file open, F8 leaves VSynch off); back in
// the main window F4 closes the file and F2 shows in the About box's settings.
TEST_F(WindowRunTest, FunctionKeysInTheWindowAndBehindTheAboutBox) {
    CopyClip();
    const int okX = kW / 2 - 200 + 3 + 195, okY = kH / 2 - 130 + 3 + 14;
    Script s;
    s.Keys(0, "39 1C 9C B9");   // Space+Enter: to the window, taken at 0
    s.Keys(36, "57 D7");        // F11
    s.Keys(48, "43 C3");        // F9
    s.Screenshot(60);           // R: frame 6, fitted, loop ticked
    Choose(&s, 96, kHelp, 0);   // ? > About, released at 120
    s.Keys(144, "3E BE");       // F4: ignored
    s.Keys(156, "42 C2");       // F8: ignored
    s.Screenshot(168);          // S: the About box over frame 15
    s.Click(192, okX, okY);     // Ok, released at 204
    s.Screenshot(216);          // T: frame 19, the main window active again
    s.Keys(240, "3E BE");       // F4: closed
    s.Keys(252, "3C BC");       // F2
    Choose(&s, 264, kHelp, 0);  // released at 288
    s.Screenshot(300);          // U: the About box with Interpolate UV on
    s.Click(324, okX, okY);
    s.Screenshot(348);          // V: the empty window
    s.Exit(396);
    const playerrun::RunResult r = Run(s, Quote((dir / "long.y4m").string()));
    ASSERT_EQ(r.status, 0) << r.output;

    const int aboutX = places->ItemX(kHelp), aboutY = places->ItemY(0);
    winref::MainState st;  // the command-line open came before the window: no caption yet
    st.loopTicked = true;
    st.sliderThumb = ThumbAfter(7);
    {
        Model m(st, &frames[6], true);
        EXPECT_EQ(fsref::Compare(m.Finish(320, 240), Shot('R')), "") << "after F11 and F9";
    }
    {
        // Behind the About box the picture moves on. The licence image sits where the About
        // clock has it: started at tick 120, read at 180, one count a tick.
        winref::MainState behind = st;
        behind.active = false;
        behind.sliderThumb = ThumbAfter(16);
        Model m(behind, &frames[15], true);
        winref::AboutWindow(&m.canvas, *images, AboutLines(false, true, false, false, true, TheoraVersion(), MpegVersion()),
                            LicenceX(60, images->license.width), LicenceY(60));
        const Image want = m.Finish(aboutX, aboutY);
        Keep(dir, "about-model.ppm", want);
        EXPECT_EQ(fsref::Compare(want, Shot('S')), "") << "the About box, F4 and F8 ignored";
    }
    {
        winref::MainState playing = st;
        playing.sliderThumb = ThumbAfter(20);
        Model m(playing, &frames[19], true);
        EXPECT_EQ(fsref::Compare(m.Finish(okX, okY), Shot('T')), "") << "after Ok, the file still open";
    }
    winref::MainState closed;
    closed.caption = kBase;
    closed.loopTicked = true;
    {
        winref::MainState behind = closed;
        behind.active = false;
        Model m(behind);
        winref::AboutWindow(&m.canvas, *images, AboutLines(false, true, true, false, true, TheoraVersion(), MpegVersion()),
                            LicenceX(24, images->license.width), LicenceY(24));
        EXPECT_EQ(fsref::Compare(m.Finish(aboutX, aboutY), Shot('U')), "") << "after F4 and F2";
    }
    Model m(closed);
    EXPECT_EQ(fsref::Compare(m.Finish(okX, okY), Shot('V')), "") << "closed";
}

// The dialog's Cancel opens nothing; Alt+P with no file ever opened does nothing visible; the
// exit button ends the player (the script has no Alt+X).
TEST_F(WindowRunTest, CancelPlayWithoutAFileAndTheExitButton) {
    CopyClip();
    const int cancelY = DialogCancelY(places->lh);
    Script s;
    s.Keys(24, "3D BD");                    // F3
    s.Click(60, DialogOkX(), cancelY);      // Cancel, released at 72
    s.Keys(96, "38 19 99 B8");              // Alt+P
    s.Screenshot(132);
    s.Click(168, kW - 36 + 3 + 13, 3 + 15);  // the exit button
    const playerrun::RunResult r = Run(s);
    ASSERT_EQ(r.status, 0) << r.output;
    Model m(winref::MainState{});
    EXPECT_EQ(fsref::Compare(m.Finish(DialogOkX(), cancelY), Shot('R')), "");
    EXPECT_FALSE(fs::exists(dir / "VORNPLYS.BMP"));
}

// File > Exit, and Alt+X with the About box in front, end the player with 0.
TEST_F(WindowRunTest, ExitFromTheMenuAndFromBehindTheAboutBox) {
    struct Case {
        const char* name;
        bool aboutFirst;
    };
    for (const Case c : {Case{"File > Exit", false}, Case{"Alt+X over About", true}}) {
        SCOPED_TRACE(c.name);
        Script s;
        if (c.aboutFirst) {
            Choose(&s, 24, kHelp, 0);
            s.Exit(96);
        } else {
            Choose(&s, 24, kFile, kExit);
        }
        const playerrun::RunResult r = Run(s);
        EXPECT_EQ(r.status, 0) << r.output;
    }
}

// A file dropped onto the window opens as one chosen in the dialog: in the window it plays in the
// box; in full screen a good file plays full screen from its start, and one that cannot be read
// brings the window back with the message box.
TEST_F(WindowRunTest, DroppedFilesOpenLikeTheDialogsChoice) {
    CopyClip();
    CopyClip("other clip.y4m");
    playerrun::WriteFile(dir / "broken.y4m", "this is not a video\n");
    {
        Script s;
        s.text += "48 drop " + (dir / "other clip.y4m").string() + "\n";
        s.Screenshot(144);  // opened at tick 48, showing frame 0: frame 9
        s.Exit(192);
        ASSERT_EQ(Run(s).status, 0);
        winref::MainState st;
        st.caption = PlayingCaption("other clip.y4m");
        st.sliderThumb = ThumbAfter(10);
        Model m(st, &frames[9]);
        EXPECT_EQ(fsref::Compare(m.Finish(320, 240), Shot('R')), "") << "in the window";
        fs::remove(dir / "VORNPLYR.BMP");
    }
    const std::string plain = "[FullScrSmooth]\n0\n[FullScrShowTime]\n0\n";
    {
        Script s;
        s.text += "96 drop " + (dir / "other clip.y4m").string() + "\n";
        s.Screenshot(120);  // reopened at 96, showing frame 0: frame 3
        s.Exit(168);
        ASSERT_EQ(Run(s, Quote((dir / "long.y4m").string()), plain).status, 0);
        EXPECT_EQ(fsref::Compare(fsref::Centred(frames[3], kW, kH), Shot('R')), "") << "in full screen";
        fs::remove(dir / "VORNPLYR.BMP");
    }
    {
        Script s;
        s.text += "48 drop " + (dir / "broken.y4m").string() + "\n";
        s.Screenshot(96);
        s.Exit(144);
        ASSERT_EQ(Run(s, Quote((dir / "long.y4m").string()), plain).status, 0);
        const std::string text = "Error loading video File " + std::to_string(OggNotOgg) + "\n";
        winref::MainState st;
        st.caption = kBase;
        st.active = false;
        Model m(st);
        ErrorBoxPicture(&m.canvas, ErrorBoxFor(text, places->lh), text, places->lh);
        EXPECT_EQ(fsref::Compare(m.Finish(320, 240), Shot('R')), "") << "a broken file in full screen";
    }
}

// The File pull-down held open from the bar: "Close       F4" greyed (embossed) while no file is
// open, black once one is; the bar's entry in the selection colour. Releasing on the bar
// leaves the pull-down open.
TEST_F(WindowRunTest, FilePullDownShowsCloseGreyedUntilAFileOpens) {
    CopyClip();
    const uint16_t kSelection = 0x8800;
    const int lh = places->lh, top = font.top, bottom = font.bottom;
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "a file open" : "no file");
        Script s;
        if (withFile) s.Keys(0, "39 1C 9C B9");  // from full screen to the window
        s.Mouse(36, places->entryX[kFile], places->barY, 1);
        s.Screenshot(60);  // held
        s.Mouse(84, places->entryX[kFile], places->barY, 0);
        s.Screenshot(96);  // released on the bar: still open
        s.Exit(144);
        ASSERT_EQ(Run(s, withFile ? Quote((dir / "long.y4m").string()) : "").status, 0);
        for (const char letter : {'R', 'S'}) {
            SCOPED_TRACE(letter == 'R' ? "held" : "released");
            winref::MainState st;
            const int frame = letter == 'R' ? 6 : 9;
            if (withFile) st.sliderThumb = ThumbAfter(frame + 1);
            Model m(st, withFile ? &frames[frame] : nullptr);
            winref::Canvas& c = m.canvas;
            // The bar's "File" entry, selected.
            const int textX = 3 + 6, textY = 3 + (kH - 11 - lh) - 3 - top;
            c.Fill(textX - 6, textY - 1 + bottom, textX + 6 + MeasureText("File"), textY + 1 + top, kSelection);
            c.TextAt(textX, textY, "File", winref::kWhite);
            // The pull-down hanging from the bar.
            const char* items[] = {"Open        F3", "Close       F4", "Exit     Alt+X"};
            int widest = 0;
            for (const char* t : items) widest = std::max(widest, MeasureText(t));
            const int x1 = 3, y2 = places->pullTop, y1 = y2 - (3 * (lh + 1) + 8), x2 = x1 + widest + 30;
            c.Fill(x1, y1, x2, y2, winref::kFace);
            c.Raised(x1, y1, x2, y2);
            for (int i = 0; i < 3; ++i) {
                const int ty = (y2 - 4 - top) - i * (lh + 1);
                if (i == kClose && !withFile) {
                    c.TextAt(x1 + 5, ty, items[i], winref::kShadow);
                    c.TextAt(x1 + 6, ty - 1, items[i], winref::kLight);
                } else {
                    c.TextAt(x1 + 5, ty, items[i], winref::kBlack);
                }
            }
            const Image want = m.Finish(places->entryX[kFile], places->barY);
            EXPECT_EQ(fsref::Compare(want, Shot(letter)), "");
        }
        fs::remove(dir / "VORNPLYR.BMP");
        fs::remove(dir / "VORNPLYS.BMP");
    }
}

}  // namespace
