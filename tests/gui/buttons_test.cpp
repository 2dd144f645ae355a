// Push buttons driven through the real mouse and keyboard handlers, their pictures checked
// against models painted from the documented frame coordinates.
#include "gui/buttons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/keyboard.h"
#include "gui/boxes.h"
#include "graphics/surface.h"
#include "text_images/bmp.h"
#include "tests/gui/harness.h"
#include "tests/gui/widget_model.h"

using guitest::ClientToDesktopX;
using guitest::ClientToDesktopY;
using guitest::GuiHarness;
using model::Canvas;
using model::OnScreen;

namespace {

// File-scope counters, because the plain functions assigned to onAction carry no context. They
// outlive a single test, so the fixture has to zero them; two of them let a test tell which button
// fired.
int clicks = 0;
int otherClicks = 0;
void CountClick() { ++clicks; }
void CountOther() { ++otherClicks; }

class ButtonTest : public model::WindowTest {
protected:
    void SetUp() override {
        // Without this reset a click counted in one test would carry over into the next test's
        // expectations.
        clicks = otherClicks = 0;
        OpenWindow(300, 200, "Buttons");
    }

    // A button's picture: frame, focus frame, heavy default frame and caption.
    static Canvas ButtonPicture(int x1, int y1, int x2, int y2, const char* caption, bool sunken, bool focusFrame,
                                bool heavy) {
        // Painting order matters: the dotted and heavy frames go over the relief. For a button at
        // 10,10..90,35 the dotted frame runs 13,13..87,32 and the heavy one 10,11..89,35, which
        // leaves the bottom row and the right column of the relief visible.
        Canvas c(x1, y1, x2, y2, model::kFace);
        if (sunken)
            c.Sunken(x1, y1, x2, y2);
        else
            c.Raised(x1, y1, x2, y2);
        if (focusFrame) c.Dotted(x1 + 3, y1 + 3, x2 - 3, y2 - 3);
        if (heavy) c.Rect(x1, y1 + 1, x2 - 1, y2, model::kBlack);
        // y grows upward here, so the offsets 1 and -1 move a sunken caption one pixel right and
        // one pixel down.
        c.InsetText(x1, y1, x2, y2, caption, 1, sunken ? 1 : 0, sunken ? -1 : 0);
        return c;
    }
};

TEST_F(ButtonTest, PlainButtonIsRaisedWithItsCaptionCentred) {
    new Button(10, 10, 90, 35, w, "Ok", false, false);
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(10, 10, 90, 35, "Ok", false, false, false)));
}

TEST_F(ButtonTest, DefaultButtonShowsTheHeavyFrame) {
    new Button(10, 10, 90, 35, w, "Ok", true, false);
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(10, 10, 90, 35, "Ok", false, false, true)));
}

TEST_F(ButtonTest, HeldButtonIsSunkenFocusedAndTakesTheDefaultLookFromTheDefaultButton) {
    auto* ok = new Button(10, 10, 90, 35, w, "Ok", true, false);
    auto* other = new Button(110, 10, 190, 35, w, "Cancel", false, true);
    other->onAction = CountOther;
    // The pointer has to be inside Cancel (110..190 by 10..35) before the press, since Press
    // itself takes no position.
    MoveToClient(150, 20);
    h.Press();
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(110, 10, 190, 35, "Cancel", true, true, true)));
    // Ok loses only its heavy frame while the other button is held. It is drawn with it again
    // after the release, and isDefault still reads true at the end.
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(10, 10, 90, 35, "Ok", false, false, false)));
    EXPECT_EQ(otherClicks, 0) << "a press alone is no click";

    h.Release();
    h.Frame();
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(w->focusNode, nullptr) << "a push button gives the focus back after a click";
    EXPECT_FALSE(other->focused);
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(110, 10, 190, 35, "Cancel", false, false, false)));
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(10, 10, 90, 35, "Ok", false, false, true)));
    EXPECT_TRUE(ok->isDefault);
}

TEST_F(ButtonTest, ReleaseOutsideDoesNotFireAndComingBackInShowsItSunkenAgain) {
    auto* b = new Button(10, 10, 90, 35, w, "Ok", false, false);
    b->onAction = CountClick;
    MoveToClient(50, 20);
    h.Press();
    h.Frame();
    // (150, 100) lies outside the button on both axes, so the release below has to be ignored.
    MoveToClient(150, 100);
    h.Frame();
    // Still holding the capture and the focus, but no longer pressed in.
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(10, 10, 90, 35, "Ok", false, true, true)));
    h.Release();
    h.Frame();
    EXPECT_EQ(clicks, 0);

    MoveToClient(50, 20);
    h.Press();
    h.Frame();
    MoveToClient(150, 100);
    h.Frame();
    // Back inside at a different spot from the press: the whole button area counts, not the
    // original point.
    MoveToClient(30, 30);
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(10, 10, 90, 35, "Ok", true, true, true)));
    h.Release();
    h.Frame();
    EXPECT_EQ(clicks, 1);
    // No heavy frame is left: the button was not created as the default, and it gave up the focus
    // after the click.
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(10, 10, 90, 35, "Ok", false, false, false)));
}

TEST_F(ButtonTest, EnterFiresTheLatestDefaultButtonAndEscTheCancelButton) {
    auto* first = new Button(10, 10, 90, 35, w, "One", true, false);
    // The last two constructor flags are default and cancel. With both set, this button must
    // answer Enter and Esc alike, which is why clicks reaches 2 while the first button's counter
    // stays at 0.
    auto* second = new Button(110, 10, 190, 35, w, "Two", true, true);
    first->onAction = CountOther;
    second->onAction = CountClick;
    h.Frame();
    EXPECT_FALSE(first->isDefault) << "a new default button takes the place of the old one";
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(10, 10, 90, 35, "One", false, false, false)));
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(110, 10, 190, 35, "Two", false, false, true)));
    // 0x1C and 0x01 are the keyboard scan codes of Enter and Esc.
    h.TypeKey(0x1C);
    h.Frame();
    EXPECT_EQ(clicks, 1);
    h.TypeKey(0x01);
    h.Frame();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(otherClicks, 0);
}

TEST_F(ButtonTest, AssigningTheCaptionRedrawsTheButton) {
    auto* b = new Button(10, 10, 90, 35, w, "Ok", false, false);
    h.Frame();
    // Nothing but the assignment happens before the next frame, so the caption itself has to cause
    // the redraw.
    b->caption = "Play";
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(10, 10, 90, 35, "Play", false, false, false)));
}

TEST_F(ButtonTest, CaptionStaysInPlaceWhenANeighbourOverlapsAndRedraws) {
    // The later neighbour lies under the button's top right corner; its redraw repaints the
    // button through the neighbour's rectangle, which must not move the caption.
    new Button(10, 10, 90, 35, w, "Cancel", false, false);
    auto* over = new Button(60, 30, 140, 60, w, "x", false, false);
    h.Frame();
    // One model picture serves both checks: the button must look the same before and after the
    // neighbour redraws. The two overlap in 60..90 by 30..35.
    const Canvas before = ButtonPicture(10, 10, 90, 35, "Cancel", false, false, false);
    EXPECT_TRUE(OnScreen(h, w, before));
    // The new text matters only because it makes the neighbour repaint.
    over->caption = "y";
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, before));
}

TEST_F(ButtonTest, TabbedToPushButtonLooksDefaultUntilTheFocusMovesOn) {
    new Button(10, 10, 90, 35, w, "Ok", true, false);
    auto* other = new Button(110, 10, 190, 35, w, "Skip", false, false);
    auto* label = new Label(10, 50, 90, 70, w, "Name", 2);  // passes the focus on
    (void)label;
    // Each Tab gets its own frame. The first one lands on Ok, the second on Skip.
    h.TypeKey(0x0F);
    h.Frame();
    h.TypeKey(0x0F);
    h.Frame();
    ASSERT_TRUE(other->focused);
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(110, 10, 190, 35, "Skip", false, true, true)));
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(10, 10, 90, 35, "Ok", false, false, false)))
        << "only the focused push button looks default";
    h.TypeKey(0x0F);  // over the label, back to the default button
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(110, 10, 190, 35, "Skip", false, false, false)));
    EXPECT_TRUE(OnScreen(h, w, ButtonPicture(10, 10, 90, 35, "Ok", false, true, true)));
}

TEST_F(ButtonTest, RightToLeftCaptionIsCentredFromItsRightEnd) {
    model::RightToLeftFont rtl;
    // The model below relies on this font's metrics, so the test stops if the font could not be
    // set up.
    ASSERT_TRUE(rtl.ok);
    using F = model::RightToLeftFont;
    auto* b = new Button(10, 10, 90, 35, w, "aaa", false, false);
    b->onAction = CountClick;
    // Inset view 13..87 by 13..32: right end at (87 + 13 + w) / 2, drawn leftward.
    auto picture = [](bool sunken) {
        Canvas c(10, 10, 90, 35, model::kFace);
        if (sunken) {
            c.Sunken(10, 10, 90, 35);
            c.Dotted(13, 13, 87, 32);
            c.Rect(10, 11, 89, 35, model::kBlack);
        } else {
            c.Raised(10, 10, 90, 35);
        }
        const int shift = sunken ? 1 : 0;
        // The vertical middle is 45 / 2 = 22 in whole pixels; half the line height and the font's
        // bottom offset then give the baseline.
        const int base = (32 + 13) / 2 - F::kLineHeight / 2 - F::kBottom;
        // The first number is the right end of the text. If the three letters measured 30, it
        // would be 130 / 2 = 65 and the text would cover about 35..65, centred on 50. The last
        // four numbers clip it to the inset view.
        F::Text(c, (87 + 13 + F::Measure(3)) / 2 + shift, base - shift, 3, 13, 13, 87, 32);
        return c;
    };
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, picture(false)));
    MoveToClient(50, 20);
    h.Press();
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, picture(true)));
    h.Release();
    h.Frame();
    EXPECT_EQ(clicks, 1);
}

// --- ImgButton -------------------------------------------------------------------------------

struct ImageCase {
    const char* name;
    int depth;
    int flags;
    bool shown;
    bool keyed;
};

// googletest finds this by argument lookup and prints the case name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const ImageCase& k, std::ostream* os) { *os << k.name; }

class ImgButtonTest : public ButtonTest, public ::testing::WithParamInterface<ImageCase> {
protected:
    static constexpr int kW = 10, kH = 6;
    // Column and row go into separate bit fields, so no two pixels of the image are equal and a
    // shifted, mirrored or cropped image cannot pass. Pixel (3, 2) is 0xF843.
    static uint32_t ImagePixel(int i, int j) { return 0xF800u | static_cast<uint32_t>(j << 5) | static_cast<uint32_t>(i); }
    // Spelled out because ImagePixel is not constexpr and so cannot initialise a constexpr member.
    static constexpr uint32_t kMask = 0xF800u | (2u << 5) | 3u;  // the pixel (3, 2)
    Surface image{};

    // Runs even when an ASSERT has ended the test body early, so the image is released here and
    // not at the end of the test.
    void TearDown() override { FreeSurface(&image); }

    void MakeImage(int depth) {
        ASSERT_TRUE(NewSurface(&image, kW, kH, static_cast<signed char>(depth)));
        // With the origin at (0, 0) the loop can address pixels by plain column and row.
        SetSurfaceOrigin(&image, 0, 0);
        for (int j = 0; j < kH; ++j)
            for (int i = 0; i < kW; ++i) {
                uint8_t* p = SurfacePixelAddress(&image, i, j);
                if (depth == 16)
                    *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(ImagePixel(i, j));
                else
                    *p = static_cast<uint8_t>(i + 1);
            }
        image.maskColor = static_cast<int32_t>(kMask);
        // Somewhere else than (0, 0), so that the button has to put it back.
        SetSurfaceOrigin(&image, 4, 3);
    }

    Canvas Picture(bool pressed, bool shown, bool keyed) {
        Canvas c(10, 10, 60, 40, model::kFace);
        if (shown) {
            const int shift = pressed ? 1 : 0;
            // The centre is worked out in whole pixels: x = 35 - 5 = 30 and y = 25 - 3 = 22.
            // Pressed, the image starts at (31, 21).
            const int x = (10 + 60) / 2 - kW / 2 + shift, y = (10 + 40) / 2 - kH / 2 - shift;
            for (int j = 0; j < kH; ++j)
                for (int i = 0; i < kW; ++i)
                    if (!keyed || ImagePixel(i, j) != kMask) c.Set(x + i, y + j, ImagePixel(i, j));
        }
        // The frame is painted after the image, as on the button. There is no dotted frame even
        // when held, because showFocus is left off in these cases.
        if (pressed) {
            c.Sunken(10, 10, 60, 40);
            c.Rect(10, 11, 59, 40, model::kBlack);  // held, it has the focus and looks default
        } else {
            c.Raised(10, 10, 60, 40);
        }
        return c;
    }
};

TEST_P(ImgButtonTest, ShowsTheImageCentredUnderItsFrame) {
    const ImageCase& k = GetParam();
    MakeImage(k.depth);
    auto* b = new ImgButton(10, 10, 60, 40, w, &image, k.flags, false, false);
    b->onAction = CountClick;
    EXPECT_EQ(b->image != nullptr, k.depth == 16) << "only an image of the screen's depth is kept";
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, Picture(false, k.shown, k.keyed)));

    MoveToClient(35, 25);
    h.Press();
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, Picture(true, k.shown, k.keyed))) << "pressed: sunken, image one pixel right and down";
    h.Release();
    h.Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b->focused) << "an image button gives the focus back after a click too";
    EXPECT_EQ(w->focusNode, nullptr);
    EXPECT_TRUE(OnScreen(h, w, Picture(false, k.shown, k.keyed)));
}

// In these rows the 16-bit images with bit 0 set are shown, and adding bit 2 (5 = 1 + 4) turns the
// mask off. Flag 4 alone shows nothing, and 9 behaves like 1. The names become test name suffixes,
// so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Flags, ImgButtonTest,
                         ::testing::Values(ImageCase{"Keyed", 16, 1, true, true},
                                           ImageCase{"PlayerFlagsNine", 16, 9, true, true},
                                           ImageCase{"Opaque", 16, 5, true, false},
                                           ImageCase{"NotShown", 16, 4, false, false},
                                           ImageCase{"OtherDepth", 8, 1, false, false}),
                         [](const ::testing::TestParamInfo<ImageCase>& i) { return std::string(i.param.name); });

TEST_F(ButtonTest, PlayerImagesShowInTheirButtons) {
    for (const char* name : {"play.bmp", "pcont.bmp", "shut.bmp"}) {
        Surface img{};
        const std::string path = std::string(VORN_SOURCE_DIR) + "/data/gfx/" + name;
        ASSERT_EQ(ReadBmpFile16(&img, path.c_str()), 1) << path;
        auto* b = new ImgButton(10, 10, 70, 60, w, &img, 9, false, false);
        ASSERT_EQ(b->image, &img) << name;
        h.Frame();
        Canvas c(10, 10, 70, 60, model::kFace);
        // 40 and 35 are the middle of the 10..70 by 10..60 button; the files may differ in size,
        // so the offset comes from the loaded image.
        const int x = 40 - img.width / 2, y = 35 - img.height / 2;
        for (int j = 0; j < img.height; ++j)
            for (int i = 0; i < img.width; ++i) {
                const uint32_t p = GuiHarness::SurfacePixel(img, i, j);
                // maskColor is a signed 32-bit field, while the pixels hold 16 bits, so only its
                // low half is compared.
                if (p != static_cast<uint32_t>(img.maskColor & 0xFFFF)) c.Set(x + i, y + j, p);
            }
        c.Raised(10, 10, 70, 60);
        EXPECT_TRUE(OnScreen(h, w, c)) << name;
        // The button holds a pointer to img, so it goes before the surface is freed. It also
        // clears the spot for the next image's button.
        delete b;
        FreeSurface(&img);
    }
}

// On an 8-bit screen it is the 8-bit image that is kept and the 16-bit one that shows nothing.
TEST(ImgButtonEightBit, KeepsOnlyTheScreensDepth) {
    // Uses its own harness instead of the fixture, since the screen depth is an option given when
    // the harness is built.
    GuiHarness::Options o;
    o.bitsPerPixel = 8;
    o.deskColour = 3;
    GuiHarness h(o);
    ASSERT_TRUE(h.ok) << h.error;
    auto* w = new FrameWindow(20, 20, 300, 200, "Images", h.desktop);
    ASSERT_TRUE(w->Usable());
    Surface eight{}, sixteen{};
    ASSERT_TRUE(NewSurface(&eight, 6, 4, 8));
    ASSERT_TRUE(NewSurface(&sixteen, 6, 4, 16));
    SetSurfaceOrigin(&eight, 0, 0);
    // Fills the image with the distinct indices 40 to 63, none of them 0.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 6; ++i) *SurfacePixelAddress(&eight, i, j) = static_cast<uint8_t>(40 + 6 * j + i);
    // At 8 bits index 0 is the see-through one, whatever maskColor says.
    *SurfacePixelAddress(&eight, 2, 1) = 0;
    // 41 is the index at pixel (1, 0). The loop below expects that pixel to show, which proves
    // that maskColor is ignored at this depth.
    eight.maskColor = 41;
    auto* a = new ImgButton(10, 10, 60, 40, w, &eight, 1, false, false);
    auto* b = new ImgButton(110, 10, 160, 40, w, &sixteen, 1, false, false);
    EXPECT_EQ(a->image, &eight);
    EXPECT_EQ(b->image, nullptr);
    h.Frame();
    const int x = 35 - 3, y = 25 - 2;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 6; ++i) {
            // Pixel (2, 1) held 48 before it was set to 0; there the face colour, index 7, must
            // come through.
            const uint32_t want = (i == 2 && j == 1) ? 7u : static_cast<uint32_t>(40 + 6 * j + i);
            EXPECT_EQ(model::ClientPixel(h, w, x + i, y + j), want) << i << "," << j;
        }
    // Checks the interior of the second button, two pixels in from each edge to keep clear of the
    // frame. ASSERT stops at the first wrong pixel instead of reporting more than a thousand.
    for (int j = 12; j <= 38; ++j)
        for (int i = 112; i <= 158; ++i) ASSERT_EQ(model::ClientPixel(h, w, i, j), 7u) << i << "," << j;
    delete a;
    delete b;
    FreeSurface(&eight);
    FreeSurface(&sixteen);
}

TEST_F(ButtonTest, FocusedImageButtonShowsTheDottedFrameOnlyWhenAskedTo) {
    // Neither a null image nor this empty surface adds pixels to the expected pictures, so apart
    // from position the two buttons differ only in the dotted frame.
    Surface none{};
    auto* plain = new ImgButton(10, 10, 60, 40, w, nullptr, 1, false, false);
    auto* dotted = new ImgButton(110, 10, 160, 40, w, &none, 1, false, false);
    dotted->showFocus = true;
    h.TypeKey(0x0F);  // Tab: the first image button
    h.Frame();
    ASSERT_TRUE(plain->focused);
    Canvas c(10, 10, 60, 40, model::kFace);
    c.Raised(10, 10, 60, 40);
    c.Rect(10, 11, 59, 40, model::kBlack);  // the focused push button looks default
    EXPECT_TRUE(OnScreen(h, w, c));
    h.TypeKey(0x0F);
    h.Frame();
    ASSERT_TRUE(dotted->focused);
    Canvas d(110, 10, 160, 40, model::kFace);
    d.Raised(110, 10, 160, 40);
    d.Dotted(113, 13, 157, 37);
    d.Rect(110, 11, 159, 40, model::kBlack);
    EXPECT_TRUE(OnScreen(h, w, d));
}

}  // namespace

// A callback is any callable: a lambda carries its own context, and it may destroy the button
// (and so the callback itself) and still use that context afterwards.
TEST_F(ButtonTest, ALambdaCallbackCarriesItsContextAndMayDestroyItsButton) {
    struct Tally {
        std::vector<std::string> log;
    } tally;
    auto* b = new Button(10, 10, 90, 35, w, "Ok", false, false);
    // The lambda keeps its own copy of this string. At 40 characters the text is typically in heap
    // memory that is freed with the lambda, so reading it too late would be likely to show.
    const std::string name = std::string(40, 'x');  // long enough to live outside the callable
    // Assigned separately because the lambda copies the pointer b, which must already be set.
    // After the delete it still reads its captures, so the code that runs the callback has to keep
    // the callable alive until it returns.
    b->onAction = [&tally, b, name] {
        delete b;
        tally.log.push_back(name);  // after its own holder is gone
    };
    MoveToClient(50, 20);
    h.Press();
    h.Frame();
    h.Release();
    h.Frame();
    // ASSERT, because the next line indexes the first entry. A size of exactly 1 also shows that
    // the callback ran once.
    ASSERT_EQ(tally.log.size(), 1u);
    EXPECT_EQ(tally.log[0], name);
    h.Frame();  // the window scans on without the button
}
