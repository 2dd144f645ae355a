// The desktop, frame windows and the widget base, driven through the real keyboard and mouse
// handlers: window pictures against the frame's numbers, drags, focus, Enter and Esc, double
// clicks, destruction from callbacks, retained redraws and pop-ups.
#include "gui/desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/timer.h"
#include "tests/gui/harness.h"
#include "tests/gui/standins.h"

namespace {

using guitest::FlyPatch;
using guitest::GuiHarness;
using guitest::Patch;
using guitest::PushStandIn;

// Pixel values for a 16-bit surface with five bits of red, six of green and five of blue. A
// picture test fails on a difference of one unit, so a change in the frame's drawing colours has
// to be repeated here.
constexpr uint32_t kDesk = 0x03EF;
constexpr uint32_t kBlack = 0x0000, kWhite = 0xFFFF, kCaption = 0x000F, kFace = 0xA534, kShadow = 0x630C,
                   kLight = 0xE71C;
// Full-strength red (top five bits), green (middle six) and blue (low five), which none of the
// frame colours above equals, so a patch is told from its window by one pixel. They are signed
// while pixel reads are unsigned, hence the casts in the comparisons.
constexpr int32_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F;

// GoogleTest builds a new fixture object for each test, so the windows, pop-ups and mouse state of
// one test's desktop do not carry over into the next.
class FrameTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the desktop
    // without checking the harness again.
    void SetUp() override { ASSERT_TRUE(h.ok) << h.error; }
    Desktop* d() { return h.desktop; }
    // The middle of a window's caption bar, in desktop coordinates.
    static int CaptionX(const FrameWindow* w) { return w->x1 + 40; }
    // y grows upwards, so the caption lies just under y2. For a window with y2 = 250 this gives
    // 240, inside the bar's rows 231 to 246.
    static int CaptionY(const FrameWindow* w) { return w->y2 - 10; }
    // A client point of the window in desktop coordinates.
    static int DX(const FrameWindow* w, int x) { return guitest::ClientToDesktopX(w, x); }
    // The client origin is 3 pixels in from the window's lower left corner: client y 10 of a
    // window at y1 = 100 is desktop y 113.
    static int DY(const FrameWindow* w, int y) { return guitest::ClientToDesktopY(w, y); }
    // Takes client coordinates, unlike the harness's own Click, which takes desktop ones.
    void ClickClient(const FrameWindow* w, int x, int y) { h.Click(DX(w, x), DY(w, y)); }
    GuiHarness h;
};

// Window at (100, 100), 200 x 150: its picture covers x 100..299, y 100..249; the caption bar
// x 103..296, y 231..246 (line height 13); the client view x 103..296, y 103..229.
TEST_F(FrameTest, WindowPictureFollowsTheFrameNumbers) {
    // The caption rows used below follow from this line height. With another font they would all
    // shift, so the test stops here instead of reporting hundreds of wrong pixels.
    ASSERT_EQ(h.LineHeight(), 13);
    auto* w = new FrameWindow(100, 100, 200, 150, "Ab", d());
    ASSERT_TRUE(w->Usable());
    EXPECT_TRUE(w->active && w->visible);
    // x2 and y2 lie one past the picture: 100 + 200 = 300, while the last painted column is 299.
    EXPECT_EQ(w->x2, 300);
    EXPECT_EQ(w->y2, 250);
    h.Frame();
    // Reads the composed screen, so the expectations cover the window's drawing as well as its way
    // to the screen.
    auto px = [&](int x, int y) { return h.ScreenPixel(x, y); };
    EXPECT_EQ(px(99, 100), kDesk);
    EXPECT_EQ(px(300, 100), kDesk);
    EXPECT_EQ(px(100, 99), kDesk);
    EXPECT_EQ(px(100, 250), kDesk);
    // The runs below differ in length because each corner pixel belongs to one run. The black
    // bottom row takes both lower corners, so the face-coloured left column starts at y 101, and
    // the black right column takes (299, 249), so the top row stops at x 298.
    for (int x = 100; x <= 299; ++x) EXPECT_EQ(px(x, 100), kBlack) << "bottom row x " << x;
    for (int y = 100; y <= 249; ++y) EXPECT_EQ(px(299, y), kBlack) << "right column y " << y;
    for (int y = 101; y <= 249; ++y) EXPECT_EQ(px(100, y), kFace) << "left column y " << y;
    for (int x = 100; x <= 298; ++x) EXPECT_EQ(px(x, 249), kFace) << "top row x " << x;
    for (int x = 101; x <= 298; ++x) EXPECT_EQ(px(x, 101), kShadow) << "inner bottom x " << x;
    for (int y = 102; y <= 248; ++y) EXPECT_EQ(px(101, y), kLight) << "inner left y " << y;
    for (int x = 101; x <= 297; ++x) EXPECT_EQ(px(x, 248), kLight) << "inner top x " << x;
    // Caption bar: caption colour or white text, the text only inside its view.
    int white = 0;
    // Counts the text pixels while checking the colours. The count is compared with the inactive
    // caption further down.
    for (int y = 231; y <= 246; ++y) {
        for (int x = 103; x <= 296; ++x) {
            const uint32_t p = px(x, y);
            ASSERT_TRUE(p == kCaption || p == kWhite) << x << "," << y << " 0x" << std::hex << p;
            if (p == kWhite) {
                ++white;
                EXPECT_TRUE(x >= 104 && x <= 295 && y <= 245) << "text outside its view at " << x << "," << y;
            }
        }
    }
    // A loose lower bound: it shows that some text was drawn without tying the test to the exact
    // glyph shapes.
    EXPECT_GT(white, 10);
    // The two letters end well left of x 150, so from there on the bar must be unbroken caption
    // colour.
    for (int x = 150; x <= 296; ++x) EXPECT_EQ(px(x, 240), kCaption) << "bar right of the text x " << x;
    for (int x = 102; x <= 297; ++x) EXPECT_EQ(px(x, 230), kFace) << "row under the bar x " << x;
    for (int y = 102; y <= 230; ++y) {
        for (int x = 102; x <= 297; ++x) ASSERT_EQ(px(x, y), kFace) << "client " << x << "," << y;
    }

    // Inactive: the bar in shadow, the text in face.
    w->Deactivate();
    h.Frame();
    int faceText = 0;
    for (int y = 231; y <= 246; ++y) {
        for (int x = 103; x <= 296; ++x) {
            const uint32_t p = px(x, y);
            ASSERT_TRUE(p == kShadow || p == kFace) << x << "," << y;
            faceText += p == kFace;
        }
    }
    // Equal counts show that deactivation recolours the same glyphs and neither moves nor cuts
    // them.
    EXPECT_EQ(faceText, white);
}

// At 8 bits without a palette the same picture comes out in the fixed indices (black 0, face 7,
// shadow 8, light 11, caption 1), and a drag recomposes it from the window's 8-bit picture.
TEST(FrameEightBit, WindowPictureAndDragInFixedIndices) {
    // This test builds its own harness because the fixture's one is created with the default
    // options, and the depth has to be chosen at construction.
    GuiHarness::Options o;
    o.bitsPerPixel = 8;
    o.deskColour = 3;
    GuiHarness h(o);
    ASSERT_TRUE(h.ok) << h.error;
    auto* w = new FrameWindow(100, 100, 200, 150, "Ab", h.desktop);
    ASSERT_TRUE(w->Usable());
    h.Frame();
    struct Spot {
        int x, y;
        uint32_t index;
    };
    // One sample for each part of the picture: desktop on both sides, black corner and right edge,
    // face top row, shadow inner bottom, light inner left, caption bar and client area.
    const Spot spots[] = {{99, 100, 3}, {100, 100, 0}, {299, 249, 0}, {100, 249, 7}, {150, 101, 8},
                          {101, 150, 11}, {290, 240, 1}, {200, 150, 7}, {300, 150, 3}};
    for (const Spot& s : spots) EXPECT_EQ(h.ScreenPixel(s.x, s.y), s.index) << s.x << "," << s.y;
    // Grabs the caption at (140, 240) and lets go at (190, 210), a move of (+50, -30), which takes
    // the window from (100, 100) to (150, 70).
    h.Drag(w->x1 + 40, w->y2 - 10, w->x1 + 90, w->y2 - 40, 5);
    EXPECT_EQ(w->x1, 150);
    EXPECT_EQ(w->y1, 70);
    for (const Spot& s : spots) {
        // Desktop samples are left out because they do not travel with the window.
        if (s.index == 3) continue;
        EXPECT_EQ(h.ScreenPixel(s.x + 50, s.y - 30), s.index) << "moved " << s.x << "," << s.y;
    }
    // The point was in the old caption bar, and the moved window starts at x 150, so it must have
    // been uncovered by the drag.
    EXPECT_EQ(h.ScreenPixel(120, 240), 3u) << "the old place shows the desktop again";
}

TEST_F(FrameTest, ChildrenAreClippedToTheClientView) {
    auto* w = new FrameWindow(100, 100, 200, 150, nullptr, d());
    // The patch reaches past the client area on all four sides: its left edge would be at desktop
    // x 103 - 20 = 83. What remains visible is therefore decided by the clipping alone.
    new Patch(-20, -20, 1000, 1000, w, kRed);
    h.Frame();
    // The scan starts two pixels outside the window and compares both ways, so red on the frame
    // and a gap inside the client view both fail.
    for (int y = 98; y <= 252; ++y) {
        for (int x = 98; x <= 302; ++x) {
            const bool inside = x >= 103 && x <= 296 && y >= 103 && y <= 229;
            ASSERT_EQ(h.ScreenPixel(x, y) == static_cast<uint32_t>(kRed), inside) << x << "," << y;
        }
    }
}

TEST_F(FrameTest, WindowCreatedWhileAnotherIsActiveStaysHidden) {
    // The first window finds no active one and becomes active by itself. The second finds this one
    // active, so it stays hidden until Show or Activate.
    auto* a = new FrameWindow(10, 10, 200, 150, "A", d());
    auto* b = new FrameWindow(300, 200, 200, 150, "B", d());
    h.Frame();
    EXPECT_TRUE(a->active);
    EXPECT_FALSE(b->active);
    EXPECT_FALSE(b->visible);
    // (400, 300) lies in the middle of the second window's rectangle, x 300 to 499 and y 200 to
    // 349, so it tells whether that window is composed at all.
    EXPECT_EQ(h.ScreenPixel(400, 300), kDesk);
    b->Show();
    h.Frame();
    EXPECT_FALSE(b->active);
    EXPECT_EQ(h.ScreenPixel(400, 300), kFace);
    // x 450 is right of the one-letter title, so the sample meets the bar's own colour and no
    // glyph.
    EXPECT_EQ(h.ScreenPixel(450, b->y2 - 10), kShadow) << "shown but inactive";
    b->Activate();
    h.Frame();
    EXPECT_TRUE(b->active);
    EXPECT_FALSE(a->active);
    EXPECT_EQ(h.ScreenPixel(450, b->y2 - 10), kCaption);
    EXPECT_EQ(h.ScreenPixel(150, a->y2 - 10), kShadow) << "the other window is repainted inactive";
    EXPECT_EQ(d()->ActiveWindow(), b);
}

TEST_F(FrameTest, CaptionDragMovesByExactlyTheMouseMovement) {
    auto* w = new FrameWindow(100, 100, 200, 150, "Drag", d());
    h.MoveTo(CaptionX(w), CaptionY(w));
    h.Press();
    h.Frame();
    // The drag takes the mouse just as a pressed widget does: mouseFree goes to 0 and stays there
    // until the release.
    EXPECT_EQ(d()->dragging, 1);
    EXPECT_EQ(d()->kit->mouseFree, 0);
    // The arguments are worked out before the move, from the window still at (100, 100): the mouse
    // goes from (140, 240) to (177, 219), and the window by the same (+37, -21) to (137, 79).
    h.MoveTo(CaptionX(w) + 37, CaptionY(w) - 21);
    h.Frame();
    EXPECT_EQ(w->x1, 137);
    EXPECT_EQ(w->y1, 79);
    // A second step within the same drag, measured from the mouse's present place. Moving by (+5,
    // +50) takes the window from (137, 79) to (142, 129), so the drag must add up without drift.
    h.MoveTo(h.MouseXNow() + 5, h.MouseYNow() + 50);
    h.Frame();
    EXPECT_EQ(w->x1, 142);
    EXPECT_EQ(w->y1, 129);
    EXPECT_EQ(w->x2, 342);
    EXPECT_EQ(w->y2, 279);
    h.Release();
    h.Frame();
    EXPECT_EQ(d()->dragging, 0);
    EXPECT_EQ(d()->kit->mouseFree, 1);
    // The button is up by now, so this large move must leave the window where it is.
    h.MoveTo(10, 10);
    h.Frame();
    EXPECT_EQ(w->x1, 142) << "the drag ended on release";
    // The picture moved with it: the old corner shows the desktop, the new one the frame.
    EXPECT_EQ(h.ScreenPixel(100, 100), kDesk);
    // The window now covers x 142 to 341, so these three samples take its first column, its last
    // column and the first pixel beyond it.
    EXPECT_EQ(h.ScreenPixel(142, 129), kBlack);
    EXPECT_EQ(h.ScreenPixel(341, 129), kBlack);
    EXPECT_EQ(h.ScreenPixel(342, 129), kDesk);
}

TEST_F(FrameTest, NoDragWhileAWidgetHoldsTheButton) {
    auto* w = new FrameWindow(100, 100, 200, 150, "Drag", d());
    auto* p = new Patch(0, 0, 50, 50, w, kRed);
    // Client (10, 10) is inside the patch, which takes the press and with it the mouse. The
    // caption reached later with the button still down must not start a drag.
    h.MoveTo(DX(w, 10), DY(w, 10));
    h.Press();
    h.Frame();
    EXPECT_TRUE(p->pressed);
    h.MoveTo(CaptionX(w), CaptionY(w));
    h.Frame();
    h.MoveTo(CaptionX(w) + 30, CaptionY(w) + 30);
    h.Frame();
    EXPECT_EQ(d()->dragging, 0);
    EXPECT_EQ(w->x1, 100);
    EXPECT_EQ(w->y1, 100);
    h.Release();
    h.Frame();
    EXPECT_FALSE(p->pressed);
    EXPECT_EQ(p->releases, 1) << "the capture ends on release wherever the mouse is";
    EXPECT_EQ(d()->kit->mouseFree, 1);
}

TEST_F(FrameTest, TabWalksVisibleChildrenAndWraps) {
    struct Case {
        const char* name;
        std::vector<bool> visible;
        int focusedBefore;  // -1: none
        int focusedAfter;
    };
    // In the fourth case focus starts on child 3, the last one: the walk wraps to child 0, finds
    // it hidden and stops at child 1.
    const Case cases[] = {
        {"none focused: first visible", {false, true, true}, -1, 1},
        {"last visible wraps to the first", {true, true, true}, 2, 0},
        {"hidden children are skipped", {true, false, true}, 0, 2},
        {"wrapping skips hidden ones", {false, true, false, true}, 3, 1},
        {"a single visible child keeps the focus", {false, true, false}, 1, 1},
        {"nothing visible, nothing focused", {false, false}, -1, -1},
    };
    for (const Case& c : cases) {
        auto* w = new FrameWindow(100, 100, 300, 200, "Tab", d());
        std::vector<Patch*> kids;
        for (size_t i = 0; i < c.visible.size(); ++i) {
            kids.push_back(new Patch(static_cast<int>(i) * 20, 0, static_cast<int>(i) * 20 + 15, 15, w, kRed));
            if (!c.visible[i]) kids.back()->Hide();
        }
        // -1 leaves the window without a focused child, which makes Tab start from the first one.
        if (c.focusedBefore >= 0) kids[static_cast<size_t>(c.focusedBefore)]->SetFocus();
        h.TypeKey(0x0F);
        h.Frame();
        Child* want = c.focusedAfter >= 0 ? kids[static_cast<size_t>(c.focusedAfter)] : nullptr;
        // Checked from both sides, the window's record and each child's own flag, since the two
        // have to agree.
        EXPECT_EQ(w->FocusedChild(), want) << c.name;
        for (size_t i = 0; i < kids.size(); ++i) {
            EXPECT_EQ(kids[i]->focused, kids[i] == want) << c.name << " child " << i;
        }
        // The window must go before the next case: a window created while another is active stays
        // hidden and inactive, and the next Tab would not reach it.
        delete w;
    }
}

// A field (not a push button) with its action, a default and a cancel push button.
class RoutingTest : public FrameTest {
protected:
    // The window and its three widgets are built anew for each routing test. The actions append to
    // one list, so the tests can check the order of firing as well as the number.
    void SetUp() override {
        FrameTest::SetUp();
        w = new FrameWindow(100, 100, 300, 200, "Routing", d());
        field = new Patch(0, 100, 100, 120, w, kWhite);
        field->takesFocus = true;
        ok = new PushStandIn(0, 0, 60, 20, w, kGreen);
        cancel = new PushStandIn(80, 0, 140, 20, w, kRed);
        ok->isDefault = true;
        // The window refers to its default and cancel buttons by their list nodes, the same kind
        // of reference as its focus.
        w->defaultNode = ok->node;
        w->cancelNode = cancel->node;
        // The casts give the braced list a single element type, without which the loop's type
        // could not be deduced.
        for (Patch* p : {field, static_cast<Patch*>(ok), static_cast<Patch*>(cancel)}) {
            p->onAction = [this, p] { fired.push_back(p == field ? "field" : p == ok ? "ok" : "cancel"); };
        }
    }
    FrameWindow* w = nullptr;
    Patch* field = nullptr;
    PushStandIn* ok = nullptr;
    PushStandIn* cancel = nullptr;
    std::vector<std::string> fired;
};

TEST_F(RoutingTest, EnterInAFieldFiresItThenTheDefaultNextFrame) {
    // Enter in a field is spread over two frames: the first runs the field's action and drops its
    // focus, the second fires the default button. Frames are therefore stepped one at a time here.
    field->SetFocus();
    h.TypeKey(0x1C);
    h.Frame();
    EXPECT_EQ(fired, (std::vector<std::string>{"field"}));
    EXPECT_FALSE(field->focused) << "Enter takes the focus from the field";
    h.Frame();
    EXPECT_EQ(fired, (std::vector<std::string>{"field", "ok"}));
    h.Frame(3);
    EXPECT_EQ(fired.size(), 2u) << "the default fires once";
}

TEST_F(RoutingTest, KeypadEnterAndCarriageReturnRouteAlike) {
    field->SetFocus();
    // Keys with an E0 prefix arrive as their scan code plus 0x80, so 0x1C becomes 0x9C.
    h.TypeKey(0x9C);  // keypad Enter, E0 1C
    h.Frame(2);
    EXPECT_EQ(fired, (std::vector<std::string>{"field", "ok"}));
}

TEST_F(RoutingTest, EnterOnAFocusedPushButtonFiresOnlyThatButton) {
    cancel->SetFocus();
    h.TypeKey(0x1C);
    // Three frames, because a default left pending by mistake would fire one frame after the
    // button itself.
    h.Frame(3);
    EXPECT_EQ(fired, (std::vector<std::string>{"cancel"}));
}

TEST_F(RoutingTest, EnterWithoutFocusFiresTheDefaultButton) {
    h.TypeKey(0x1C);
    // With no focused field to serve first, the default button fires in the same frame as the key.
    h.Frame();
    EXPECT_EQ(fired, (std::vector<std::string>{"ok"}));
    ok->Hide();
    h.TypeKey(0x1C);
    h.Frame();
    EXPECT_EQ(fired.size(), 1u) << "a hidden default button does not fire";
}

TEST_F(RoutingTest, EscFiresCancelEvenWhileAnotherWidgetHoldsTheFocus) {
    field->SetFocus();
    // 0x01 is the Esc key. The window's cancel button answers it although the field has the focus.
    h.TypeKey(0x01);
    h.Frame();
    EXPECT_EQ(fired, (std::vector<std::string>{"cancel"}));
    cancel->Hide();
    h.TypeKey(0x01);
    h.Frame();
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(RoutingTest, PendingDefaultDoesNotWaitForAHiddenButton) {
    // The default falls due on the second frame, while its button is hidden, and must be dropped
    // then. If it were kept, showing the button later would fire an action for an old key press.
    ok->Hide();
    field->SetFocus();
    h.TypeKey(0x1C);
    h.Frame(2);
    ok->Show();
    h.Frame(2);
    EXPECT_EQ(fired, (std::vector<std::string>{"field"})) << "the Enter was long ago";
}

TEST_F(RoutingTest, ClickingAPushButtonFiresOnReleaseInside) {
    // Client (30, 10) is the middle of the ok button, which spans (0, 0) to (60, 20).
    h.Click(DX(w, 30), DY(w, 10));
    EXPECT_EQ(fired, (std::vector<std::string>{"ok"}));
    EXPECT_EQ(w->FocusedChild(), nullptr) << "the stand-in gives the focus up after its click";
}

TEST_F(FrameTest, DoubleClickTiming) {
    struct Case {
        uint32_t gapTicks;  // between the two releases, at 300 ticks per second
        bool doubleClick;
    };
    // The limit lies between 99 and 100 ticks: 100 / 300 is a third of a second, and a gap must be
    // shorter than that to count.
    const Case cases[] = {{30, true}, {90, true}, {99, true}, {100, false}, {120, false}, {200, false}};
    for (const Case& c : cases) {
        auto* w = new FrameWindow(100, 100, 200, 150, "Clicks", d());
        auto* p = new Patch(0, 0, 50, 50, w, kRed);
        ClickClient(w, 10, 10);
        h.Tick(c.gapTicks);
        ClickClient(w, 10, 10);
        EXPECT_EQ(p->releases, 2) << c.gapTicks;
        EXPECT_EQ(p->doubleClicks, c.doubleClick ? 1 : 0) << "gap " << c.gapTicks << " ticks";
        // One more frame without a click must end the pulse. The counter checked above keeps its
        // value, the flag does not.
        h.Frame();
        EXPECT_FALSE(p->doubleClick) << "a one-frame pulse";
        delete w;
        // Ten times the limit, so that the last click of one case cannot pair with the first click
        // of the next.
        h.Tick(1000);
    }
}

TEST_F(FrameTest, ThreeQuickClicksMakeOneDoubleClick) {
    auto* w = new FrameWindow(100, 100, 200, 150, "Clicks", d());
    auto* p = new Patch(0, 0, 50, 50, w, kRed);
    // The releases come 20 ticks apart, so the third is within the limit of the second as well. It
    // must not count again, because the second click has already used up its pair.
    for (int i = 0; i < 3; ++i) {
        ClickClient(w, 10, 10);
        h.Tick(20);
    }
    EXPECT_EQ(p->doubleClicks, 1) << "the third click starts a new pair";
}

TEST(FrameTickRate, NoDoubleClicksWithTickRateZero) {
    GuiHarness::Options o;
    o.tickRate = 0;
    GuiHarness h(o);
    ASSERT_TRUE(h.ok) << h.error;
    // Confirms that the option reached the global rate which the click timing depends on.
    ASSERT_EQ(TickRate, 0u);
    auto* w = new FrameWindow(100, 100, 200, 150, "Clicks", h.desktop);
    auto* p = new Patch(0, 0, 50, 50, w, kRed);
    // No ticks pass between the clicks, so the gap is the shortest possible and still must not
    // make a pair.
    for (int i = 0; i < 6; ++i) h.Click(guitest::ClientToDesktopX(w, 5), guitest::ClientToDesktopY(w, 5));
    EXPECT_EQ(p->releases, 6);
    EXPECT_EQ(p->doubleClicks, 0);
}

TEST_F(FrameTest, WidgetDestroyedFromItsOwnCallbackLeavesTheScanGoing) {
    auto* w = new FrameWindow(100, 100, 300, 200, "Destroy", d());
    std::vector<std::string> log;
    auto* a = new Patch(0, 0, 10, 10, w, kRed);
    auto* b = new Patch(20, 0, 30, 10, w, kGreen);
    auto* c = new Patch(40, 0, 50, 10, w, kBlue);
    // The first pair spells out its type, and the braced ones after it are converted to that type.
    for (auto [p, n] : {std::pair{a, "a"}, {b, "b"}, {c, "c"}}) {
        p->name = n;
        p->log = &log;
    }
    // The widget goes in the middle of the window's walk over its children. The walk has to reach
    // c afterwards without going through b's freed node.
    b->onScan = [b] { delete b; };
    h.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    // b's node is out of the list at once, which leaves c directly after a.
    EXPECT_EQ(w->children->first->next->item, c);
    log.clear();
    h.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
    // Its area was repainted without it.
    EXPECT_EQ(h.ScreenPixel(DX(w, 25), DY(w, 5)), kFace);
}

TEST_F(FrameTest, FocusedWidgetDestroyedFromItsScan) {
    auto* w = new FrameWindow(100, 100, 300, 200, "Destroy", d());
    auto* a = new Patch(0, 0, 10, 10, w, kRed);
    auto* b = new Patch(20, 0, 30, 10, w, kGreen);
    a->SetFocus();
    // Focus, default and cancel all refer to the same node, so its destruction has to clear three
    // references. One left behind would point to freed memory at the next Tab, Enter or Esc.
    w->defaultNode = a->node;
    w->cancelNode = a->node;
    a->onScan = [a] { delete a; };
    h.Frame();
    EXPECT_EQ(w->focusNode, nullptr);
    EXPECT_EQ(w->defaultNode, nullptr);
    EXPECT_EQ(w->cancelNode, nullptr);
    EXPECT_EQ(b->scans, 1) << "the walk goes on after the focused widget's scan";
}

TEST_F(FrameTest, ActiveWindowDestroyedFromACallbackEndsTheScan) {
    auto* w = new FrameWindow(100, 100, 300, 200, "Doomed", d());
    auto* a = new Patch(0, 0, 10, 10, w, kRed);
    auto* b = new Patch(20, 0, 30, 10, w, kGreen);
    // A local counter, because b is destroyed together with its window and its own scan count
    // could not be read afterwards.
    int bScans = 0;
    b->onScan = [&bScans] { ++bScans; };
    a->onScan = [w] { delete w; };
    h.Frame();
    EXPECT_EQ(bScans, 0);
    EXPECT_EQ(d()->ActiveWindow(), nullptr);
    EXPECT_EQ(d()->kit->stopScan, 0) << "the stop was consumed by the scan it ended";
    EXPECT_EQ(h.ScreenPixel(200, 200), kDesk);
    // Further frames with no window left show that nothing still refers to the destroyed one.
    h.Frame(2);
}

// Tab closes the pop-ups; a pop-up's onClose that destroys the window ends that window's scan.
TEST_F(FrameTest, WindowDestroyedByAPopupClosedOnTabEndsTheScan) {
    auto* w = new FrameWindow(100, 100, 300, 200, "Doomed", d());
    auto* a = new Patch(0, 0, 10, 10, w, kRed);
    int aScans = 0;
    a->onScan = [&aScans] { ++aScans; };
    // A pop-up is given by corner and size, so this one covers x 500 to 519 and y 400 to 419. A
    // patch is given by two corners.
    auto* pop = new FlyPatch(500, 400, 20, 20, d(), kBlue);
    pop->onClose = [w] { delete w; };
    // Keeps the mouse away from both the window and the pop-up, so that Tab is the one thing
    // acting in this frame.
    h.MoveTo(5, 5);
    h.TypeKey(0x0F);
    h.Frame();
    EXPECT_TRUE(d()->popups->IsEmpty());
    EXPECT_EQ(d()->ActiveWindow(), nullptr);
    EXPECT_EQ(aScans, 0);
    // A stop left set would cut short the scan of whichever window comes next.
    EXPECT_EQ(d()->kit->stopScan, 0);
    EXPECT_EQ(h.ScreenPixel(200, 200), kDesk);
    EXPECT_EQ(h.ScreenPixel(510, 410), kDesk);
    h.Frame(2);
}

// The same through an empty box, which passes the focus on with a FocusNext of its own.
TEST_F(FrameTest, WindowDestroyedByAPopupClosedWhileAnEmptyBoxPassesTheFocus) {
    auto* w = new FrameWindow(100, 100, 300, 200, "Doomed", d());
    new ContBox(0, 0, 50, 50, w, "empty");
    // Here the chain is longer: Tab moves the focus to the empty box, the box passes it on, and
    // the pop-up's close destroys the window while those calls are still running.
    auto* pop = new FlyPatch(500, 400, 20, 20, d(), kBlue);
    pop->onClose = [w] { delete w; };
    h.MoveTo(5, 5);
    h.TypeKey(0x0F);
    h.Frame();
    EXPECT_TRUE(d()->popups->IsEmpty());
    EXPECT_EQ(d()->ActiveWindow(), nullptr);
    EXPECT_EQ(d()->kit->stopScan, 0);
    EXPECT_EQ(h.ScreenPixel(200, 200), kDesk);
    EXPECT_EQ(h.ScreenPixel(510, 410), kDesk);
    h.Frame(2);
}

// A message box closes as dialogs do: the previous window is activated, then the box's own
// window goes, all from the box button's callback.
TEST_F(FrameTest, WindowDestroyedAfterActivatingAnotherFromItsOwnScan) {
    auto* main = new FrameWindow(10, 10, 300, 200, "Main", d());
    auto* mainPatch = new Patch(0, 0, 10, 10, main, kRed);
    auto* box = new FrameWindow(200, 150, 200, 120, "Box", d());
    // Needed because the box was created while the main window was active and so began hidden.
    box->Activate();
    auto* button = new PushStandIn(0, 0, 60, 20, box, kGreen);
    auto* after = new Patch(80, 0, 100, 20, box, kBlue);
    // The order matters: once the main window is active, the box being deleted is no longer the
    // active window, yet its scan is still running and has to end all the same.
    button->onAction = [main, box] {
        main->Activate();
        delete box;
    };
    (void)after;
    h.Click(guitest::ClientToDesktopX(box, 10), guitest::ClientToDesktopY(box, 10));
    EXPECT_EQ(d()->ActiveWindow(), main);
    EXPECT_EQ(d()->windows->first->next, nullptr);
    // The following frame must scan the main window exactly once more. A stop request left over
    // from the box would keep this count from rising.
    const int before = mainPatch->scans;
    h.Frame();
    EXPECT_EQ(mainPatch->scans, before + 1);
}

// A callback that activates another window ends the old window's scan: its later widgets must
// not take a press (they would never be scanned again to give the mouse back).
TEST_F(FrameTest, ActivatingAnotherWindowFromACallbackEndsTheScan) {
    auto* main = new FrameWindow(10, 10, 300, 200, "Main", d());
    auto* trigger = new Patch(0, 0, 10, 10, main, kRed);
    auto* held = new Patch(100, 0, 140, 40, main, kGreen);
    auto* other = new FrameWindow(350, 250, 200, 150, "Other", d());
    auto* otherPatch = new Patch(0, 0, 40, 40, other, kBlue);
    trigger->SetFocus();
    // Holds the callback back until the press has been made, so that the switch happens in the
    // very frame in which the other patch would take the button.
    bool fire = false;
    trigger->onScan = [&fire, other] {
        if (fire) other->Activate();
    };
    // The mouse is pressed over the patch that is scanned after the trigger. If the walk went on
    // after the switch, that patch would capture the mouse and keep it.
    h.MoveTo(DX(main, 120), DY(main, 20));
    h.Press();
    fire = true;
    h.Frame();
    fire = false;
    EXPECT_EQ(d()->ActiveWindow(), other);
    EXPECT_EQ(held->scans, 0);
    EXPECT_FALSE(held->pressed);
    // The mouse was not taken by anyone, so the newly active window can receive the next click.
    EXPECT_EQ(d()->kit->mouseFree, 1);
    h.Release();
    h.Frame();
    h.Click(DX(other, 20), DY(other, 20));
    EXPECT_EQ(otherPatch->releases, 1) << "the other window's widgets still get the mouse";
}

TEST_F(FrameTest, BoxDestroyedFromItsChildsCallback) {
    auto* w = new FrameWindow(100, 100, 300, 200, "Box", d());
    auto* box = new ContBox(0, 0, 150, 100, w, "Group");
    auto* inside = new Patch(0, 0, 20, 20, w, kRed, box);
    new Patch(30, 0, 50, 20, w, kGreen, box);
    auto* later = new Patch(200, 0, 220, 20, w, kBlue);
    // The child destroys the box that contains it, so both the box's walk and the window's walk
    // around it are running when their objects go.
    inside->onScan = [box] { delete box; };
    h.Frame();
    EXPECT_EQ(later->scans, 0) << "the window's walk ends with the box";
    // The box and the two patches inside it have left the window, and the patch created last is
    // now its first child.
    EXPECT_EQ(w->children->first->item, later);
    h.Frame();
    EXPECT_EQ(later->scans, 1);
}

TEST_F(FrameTest, HiddenFocusedChildLosesTheFocusAtTheNextScan) {
    auto* w = new FrameWindow(100, 100, 300, 200, "Hide", d());
    auto* a = new Patch(0, 0, 10, 10, w, kRed);
    a->SetFocus();
    a->Hide();
    // Hiding alone leaves the focus record in place. It is cleared by the next scan, so code
    // running between the two still sees the hidden child as focused.
    EXPECT_EQ(w->FocusedChild(), a);
    h.Frame();
    EXPECT_EQ(w->FocusedChild(), nullptr);
    EXPECT_FALSE(a->focused);
    EXPECT_EQ(h.ScreenPixel(DX(w, 5), DY(w, 5)), kFace);
}

TEST_F(FrameTest, OverlappingChildrenFirstCreatedIsOnTopAndScannedFirst) {
    auto* w = new FrameWindow(100, 100, 300, 200, "Overlap", d());
    std::vector<std::string> log;
    auto* first = new Patch(0, 0, 40, 40, w, kRed);
    auto* second = new Patch(20, 20, 60, 60, w, kGreen);
    first->name = "first";
    second->name = "second";
    first->log = second->log = &log;
    // The patches overlap in the square from (20, 20) to (40, 40), and (30, 30) is inside both.
    h.MoveTo(DX(w, 30), DY(w, 30));
    h.Press();
    h.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(first->pressed) << "the one on top takes the press";
    EXPECT_FALSE(second->pressed);
    h.Release();
    h.Frame();
    EXPECT_EQ(h.ScreenPixel(DX(w, 30), DY(w, 30)), static_cast<uint32_t>(kRed));
    EXPECT_EQ(h.ScreenPixel(DX(w, 50), DY(w, 50)), static_cast<uint32_t>(kGreen));
    // A redraw of the lower one alone keeps the upper one on top.
    second->Redraw();
    h.Frame();
    EXPECT_EQ(h.ScreenPixel(DX(w, 30), DY(w, 30)), static_cast<uint32_t>(kRed));
    // The focused child is drawn last, on top.
    second->SetFocus();
    // After a full repaint the green patch, now focused, wins at (30, 30), where it lost to the
    // red one before. Creation order alone therefore does not decide what is on top.
    w->Paint();
    w->Refresh();
    h.Frame();
    EXPECT_EQ(h.ScreenPixel(DX(w, 30), DY(w, 30)), static_cast<uint32_t>(kGreen));
}

TEST_F(FrameTest, AWidgetRedrawTouchesOnlyItsRectangle) {
    auto* w = new FrameWindow(100, 100, 300, 200, "Retained", d());
    auto* a = new Patch(10, 10, 20, 20, w, kRed);
    auto* b = new Patch(40, 10, 50, 20, w, kGreen);
    h.Frame();
    // Marks in the desktop picture outside a's rectangle must survive a's redraw.
    Surface& desk = d()->desktop;
    // Writes directly into the composed desktop picture with a value that none of the patches or
    // frame parts uses. Wherever the area is composed again, the mark disappears.
    auto mark = [&](int x, int y) {
        SelectSurface(&desk);
        SetPixelClipped16(x, y, 0x1234);
    };
    // One mark a single pixel left of the patch's edge at 10, one inside the neighbouring patch,
    // and one outside the window, to catch a redraw area that is slightly or far too large.
    mark(DX(w, 9), DY(w, 15));
    mark(DX(w, 45), DY(w, 15));
    mark(5, 5);
    const int bDraws = b->draws;
    a->colour = kBlue;
    a->Redraw();
    // Read without a frame in between: the redraw itself brings the new colour into the desktop
    // picture.
    EXPECT_EQ(h.DesktopPixel(DX(w, 15), DY(w, 15)), static_cast<uint32_t>(kBlue));
    EXPECT_EQ(h.DesktopPixel(DX(w, 9), DY(w, 15)), 0x1234u);
    EXPECT_EQ(h.DesktopPixel(DX(w, 45), DY(w, 15)), 0x1234u);
    EXPECT_EQ(h.DesktopPixel(5, 5), 0x1234u);
    EXPECT_EQ(b->draws, bDraws) << "the other widget was not drawn";
    // An idle frame changes nothing in the desktop picture either.
    h.Frame(3);
    EXPECT_EQ(h.DesktopPixel(5, 5), 0x1234u);
    EXPECT_EQ(b->draws, bDraws);
}

TEST_F(FrameTest, RenderDrawsOverlaysOfTheActiveWindowOnly) {
    auto* a = new FrameWindow(10, 10, 200, 150, "A", d());
    auto* pa = new Patch(0, 0, 10, 10, a, kRed);
    auto* b = new FrameWindow(300, 10, 200, 150, "B", d());
    auto* pb = new Patch(0, 0, 10, 10, b, kRed);
    // Makes the second window visible but not active, so its missing overlay is due to the
    // inactive state and not to being hidden.
    b->Show();
    pa->Hide();
    h.Frame();
    EXPECT_EQ(pa->overlays, 0) << "hidden";
    EXPECT_EQ(pb->overlays, 0) << "inactive window";
    pa->Show();
    h.Frame(2);
    // One overlay for each of the two frames since the patch was shown.
    EXPECT_EQ(pa->overlays, 2);
}

TEST_F(FrameTest, ReleasingFocusDoesNotStealAnotherWidgetsCapture) {
    auto* w = new FrameWindow(100, 100, 300, 200, "Capture", d());
    auto* a = new Patch(0, 0, 20, 20, w, kRed);
    auto* b = new Patch(50, 0, 70, 20, w, kGreen);
    // Both accept focus by mouse, so the press on b also takes the focus from a. That loss must
    // not release the mouse which b has just captured.
    a->takesFocus = b->takesFocus = true;
    a->SetFocus();
    h.MoveTo(DX(w, 60), DY(w, 10));
    h.Press();
    h.Frame();
    EXPECT_TRUE(b->focused);
    EXPECT_TRUE(b->pressed);
    // Dragged off b, the button still belongs to b: nothing else may take it.
    h.MoveTo(DX(w, 10), DY(w, 10));
    h.Frame(2);
    EXPECT_TRUE(b->pressed);
    EXPECT_FALSE(a->pressed);
    // The button remains reserved even though the mouse is now over a. If it counted as free, a
    // would take a press that began on b.
    EXPECT_EQ(d()->kit->mouseFree, 0);
    h.Release();
    h.Frame();
    EXPECT_EQ(b->releases, 1);
    EXPECT_EQ(a->releases, 0);
    EXPECT_EQ(d()->kit->mouseFree, 1);
}

TEST_F(FrameTest, DestroyingOrHidingACapturingWidgetFreesTheMouse) {
    auto* w = new FrameWindow(100, 100, 300, 200, "Capture", d());
    auto* a = new Patch(0, 0, 20, 20, w, kRed);
    h.MoveTo(DX(w, 10), DY(w, 10));
    h.Press();
    h.Frame();
    ASSERT_EQ(d()->kit->mouseFree, 0);
    a->Hide();
    // Checked without a frame in between: hiding gives the mouse back at once, since a hidden
    // widget gets no scan in which to notice the release.
    EXPECT_EQ(d()->kit->mouseFree, 1);
    a->Show();
    h.Frame();
    // The physical button is still down, so the patch captures it again as soon as it is shown and
    // scanned. This sets up the second half, where the capturing widget is deleted.
    ASSERT_EQ(d()->kit->mouseFree, 0);
    delete a;
    EXPECT_EQ(d()->kit->mouseFree, 1);
    h.Release();
    h.Frame();
}

TEST_F(FrameTest, UnusableWindowIsNeitherListedNorDrawn) {
    // One row more than a surface may have, the smallest height that must be refused.
    auto* tall = new FrameWindow(0, 0, 100, MaxSurfaceRows() + 1, "Tall", d());
    EXPECT_FALSE(tall->Usable());
    EXPECT_TRUE(d()->windows->IsEmpty());
    EXPECT_EQ(d()->ActiveWindow(), nullptr);
    auto* p = new Patch(0, 0, 10, 10, tall, kRed);  // allowed, never shown
    // Neither call may bring the unusable window into the list or onto the screen. The checks
    // after the frame cover both its pixels and its child's scans.
    tall->Activate();
    tall->Show();
    h.Frame();
    EXPECT_EQ(h.ScreenPixel(5, 5), kDesk);
    EXPECT_EQ(p->scans, 0);
    auto* narrow = new FrameWindow(0, 0, 1, 100, "Narrow", d());
    EXPECT_FALSE(narrow->Usable());
    delete narrow;
    // tall is left to the desktop's destruction.
}

TEST_F(FrameTest, HideDeactivatesAndUncoversWhatLayBeneath) {
    auto* a = new FrameWindow(10, 10, 200, 150, "A", d());
    auto* b = new FrameWindow(100, 50, 200, 150, "B", d());
    b->Activate();
    h.Frame();
    // (150, 100) is where the two windows overlap and (250, 100) belongs to b alone, so after the
    // hide the first must show a and the second the desktop.
    EXPECT_EQ(h.ScreenPixel(150, 100), kFace);
    EXPECT_EQ(h.ScreenPixel(250, 100), kFace);
    b->Hide();
    h.Frame();
    EXPECT_FALSE(b->active);
    EXPECT_FALSE(b->visible);
    // Hiding the active window does not hand activity to another one: a is visible again but stays
    // inactive.
    EXPECT_EQ(d()->ActiveWindow(), nullptr);
    EXPECT_EQ(h.ScreenPixel(250, 100), kDesk);
    EXPECT_EQ(h.ScreenPixel(150, 100), kFace) << "a reappears";
    // a spans x 10 to 209, so this is its last column, which b had covered.
    EXPECT_EQ(h.ScreenPixel(209, 100), kBlack) << "a's right edge";
    (void)a;
}

TEST_F(FrameTest, ActiveWindowIsComposedOverTheOthers) {
    auto* a = new FrameWindow(10, 10, 200, 150, "A", d());
    auto* b = new FrameWindow(100, 50, 200, 150, "B", d());
    new Patch(-5, -5, 500, 500, a, kRed);
    new Patch(-5, -5, 500, 500, b, kGreen);
    // The second window is newer and visible here, yet the active one lies on top. Activity
    // decides the order, not age.
    b->Show();
    h.Frame();
    EXPECT_EQ(h.ScreenPixel(150, 100), static_cast<uint32_t>(kRed)) << "a is active";
    b->Activate();
    h.Frame();
    EXPECT_EQ(h.ScreenPixel(150, 100), static_cast<uint32_t>(kGreen));
    a->Activate();
    h.Frame();
    EXPECT_EQ(h.ScreenPixel(150, 100), static_cast<uint32_t>(kRed));
}

TEST_F(FrameTest, PopupsDrawOverWindowsAndCloseOnAClickOutside) {
    auto* w = new FrameWindow(10, 10, 300, 200, "Pop", d());
    auto* field = new Patch(0, 0, 50, 50, w, kWhite);
    field->SetFocus();
    int closed = 0;
    // Covers x 100 to 149 and y 100 to 139, over the window's client area but clear of the field.
    auto* pop = new FlyPatch(100, 100, 50, 40, d(), kRed);
    pop->onClose = [&closed] { ++closed; };
    EXPECT_FALSE(field->focused) << "opening a pop-up takes the focus away";
    h.Frame();
    EXPECT_EQ(h.ScreenPixel(120, 120), static_cast<uint32_t>(kRed));
    // A click inside sets the guard and closes nothing; the window is not scanned meanwhile.
    const int scans = field->scans;
    h.MoveTo(120, 120);
    h.Press();
    h.Frame();
    EXPECT_EQ(PopupLeftGuard, 1);
    EXPECT_EQ(field->scans, scans);
    h.Release();
    h.Frame();
    EXPECT_EQ(closed, 0);
    // Cleared by hand, so the next press meets the same guard value as before the first click.
    PopupLeftGuard = 0;
    // A click elsewhere closes it and repaints the area from the window.
    h.MoveTo(250, 30);
    h.Press();
    h.Frame();
    // The press alone closes the pop-up, since the button is still held at this point.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(d()->popups->IsEmpty());
    h.Release();
    h.Frame();
    EXPECT_EQ(h.ScreenPixel(120, 120), kFace);
}

TEST_F(FrameTest, ClosingPopupsCopesWithCallbacksThatOpenAndClose) {
    auto* a = new FlyPatch(0, 0, 10, 10, d(), kRed);
    auto* b = new FlyPatch(20, 0, 10, 10, d(), kGreen);
    auto* c = new FlyPatch(40, 0, 10, 10, d(), kBlue);
    FlyPatch* late = nullptr;
    // a's close destroys c itself and opens a new pop-up, which stays open.
    a->onClose = [&] {
        // c is still waiting in the list when a's callback deletes it. The closing loop must not
        // reach it through a pointer saved before the callback.
        delete c;
        late = new FlyPatch(60, 0, 10, 10, d(), kRed);
    };
    (void)b;
    d()->CloseAllPopups();
    ASSERT_NE(late, nullptr);
    ASSERT_NE(d()->popups->first, nullptr);
    // The pop-up opened during the closing must survive it, so the loop cannot simply run until
    // the list is empty.
    EXPECT_EQ(d()->popups->first->item, late);
    EXPECT_EQ(d()->popups->first->next, nullptr);

    auto* x = new FlyPatch(0, 50, 10, 10, d(), kRed);
    new FlyPatch(20, 50, 10, 10, d(), kGreen);
    new FlyPatch(40, 50, 10, 10, d(), kBlue);
    // The list now runs late, x and two more, oldest first. Those behind x go, while x and the
    // older one in front of it stay.
    d()->ClosePopupsNewerThan(x);
    EXPECT_EQ(d()->popups->last->item, x);
    EXPECT_EQ(d()->popups->first->item, late);
}

TEST_F(FrameTest, NewestPopupIsScannedBesideTheOneUnderTheMouse) {
    new FrameWindow(10, 10, 300, 200, "Pop", d());
    auto* older = new FlyPatch(100, 100, 50, 40, d(), kRed);
    auto* newer = new FlyPatch(300, 300, 50, 40, d(), kGreen);
    h.MoveTo(120, 120);
    h.Frame();
    // The older pop-up is scanned because the mouse is over it, the newer one because it is the
    // newest.
    EXPECT_EQ(older->scans, 1);
    EXPECT_EQ(newer->scans, 1);
    h.MoveTo(320, 320);
    h.Frame();
    EXPECT_EQ(older->scans, 1);
    EXPECT_EQ(newer->scans, 2) << "once, not twice, when it is also under the mouse";
}

TEST_F(FrameTest, MenuStateClosesWhenThePopupsGo) {
    auto* w = new FrameWindow(10, 10, 300, 200, "Menu", d());
    auto* bar = new Patch(0, 150, 290, 170, w, kRed);
    int deselected = 0;
    w->menu = bar;
    w->menuDeselect = [&deselected] { ++deselected; };
    // The open state is set directly, and a plain pop-up plays the part of the open menu, so no
    // real menu is needed.
    w->menuOpen = true;
    new FlyPatch(100, 100, 50, 40, d(), kGreen);
    h.Frame();
    EXPECT_TRUE(w->menuOpen);
    d()->CloseAllPopups();
    // The window notices on its next scan that no pop-up is left, closes the menu state and calls
    // the deselect callback once.
    h.Frame();
    EXPECT_FALSE(w->menuOpen);
    EXPECT_EQ(deselected, 1);
    delete bar;
    EXPECT_EQ(w->menu, nullptr) << "the bar unregisters itself";
    EXPECT_FALSE(static_cast<bool>(w->menuDeselect));
}

TEST_F(FrameTest, BoxFramesItsChildrenAndMovesFocusWithArrows) {
    auto* w = new FrameWindow(100, 100, 300, 200, "Box", d());
    auto* box = new ContBox(10, 10, 150, 120, w, "");
    // Box view: origin (10 + 3 + 3, 10 + 3 + 3) in the window surface; limits 0..134, 0..93.
    EXPECT_EQ(box->boxView.orgX, 16);
    EXPECT_EQ(box->boxView.orgY, 16);
    EXPECT_EQ(box->boxView.maxX, 134);
    EXPECT_EQ(box->boxView.maxY, 110 - 4 - 13);
    std::vector<Patch*> kids;
    for (int i = 0; i < 3; ++i) kids.push_back(new Patch(i * 30, 0, i * 30 + 20, 20, w, kRed, box));
    // Larger than the box on all sides, to test the clipping. It is hidden at first so that it
    // does not cover the frame and the small patches.
    auto* big = new Patch(-50, -50, 500, 500, w, kGreen, box);
    big->Hide();
    h.Frame();
    // Etched frame: light rect (x1+1, y1)-(x2, y2-5), shadow rect (x1, y1+1)-(x2-1, y2-4).
    const int bx = w->x1 + 3 + 10, by = w->y1 + 3 + 10;  // box (10, 10) on the desktop
    EXPECT_EQ(h.ScreenPixel(bx + 1, by), kLight);
    EXPECT_EQ(h.ScreenPixel(bx + 140, by + 50), kLight);
    EXPECT_EQ(h.ScreenPixel(bx, by + 50), kShadow);
    EXPECT_EQ(h.ScreenPixel(bx + 139, by + 50), kShadow);
    // Children sit at the box view's origin.
    EXPECT_EQ(h.ScreenPixel(w->x1 + 16, w->y1 + 16), static_cast<uint32_t>(kRed));
    EXPECT_EQ(h.ScreenPixel(w->x1 + 15, w->y1 + 16), kFace);
    big->Show();
    h.Frame();
    // Clipped to the box view: x 16..150, y 16..109 of the window.
    EXPECT_EQ(h.ScreenPixel(w->x1 + 150, w->y1 + 109), static_cast<uint32_t>(kGreen));
    // One column past the view, whose last column is 16 + 134 = 150. The last row is 16 + 93 =
    // 109, so y 110 below is outside as well.
    EXPECT_NE(h.ScreenPixel(w->x1 + 151, w->y1 + 60), static_cast<uint32_t>(kGreen));
    EXPECT_NE(h.ScreenPixel(w->x1 + 60, w->y1 + 110), static_cast<uint32_t>(kGreen));
    big->Hide();

    box->SetFocus();
    EXPECT_EQ(w->FocusedChild(), box);
    // Focus has two levels: the window records the box, and the box passes it to its first visible
    // child.
    EXPECT_EQ(box->FocusedChild(), kids[0]);
    kids[1]->Hide();
    h.TypeKey(0xCD);  // right
    h.Frame();
    EXPECT_EQ(box->FocusedChild(), kids[2]) << "hidden children are skipped";
    // Forward from the third patch comes only the large hidden one, so the walk skips it and wraps
    // to the first.
    h.TypeKey(0xD0);  // down wraps
    h.Frame();
    EXPECT_EQ(box->FocusedChild(), kids[0]);
    h.TypeKey(0xC8);  // up wraps back
    h.Frame();
    EXPECT_EQ(box->FocusedChild(), kids[2]);
    // Scrolling moves the view and its children with it.
    box->SetScroll(5, 7);
    EXPECT_EQ(box->boxView.orgX, 21);
    // The origin moves by 5 to 21 while the lower limit moves to -5, so the visible area still
    // begins at 21 - 5 = 16 and the contents shift beneath it.
    EXPECT_EQ(box->boxView.minX, -5);
    int sx = 0, sy = 0;
    box->GetScroll(&sx, &sy);
    EXPECT_EQ(sx, 5);
    EXPECT_EQ(sy, 7);
}

TEST_F(FrameTest, ClickInABoxGivesTheBoxTheWindowFocus) {
    auto* w = new FrameWindow(100, 100, 300, 200, "Box", d());
    auto* box = new ContBox(10, 10, 150, 120, w, "Group");
    auto* inside = new Patch(0, 0, 20, 20, w, kRed, box);
    inside->takesFocus = true;
    // The box view begins at (16, 16) in the window, so this click lands on (5, 5) of the patch
    // inside.
    h.Click(w->x1 + 16 + 5, w->y1 + 16 + 5);
    EXPECT_EQ(w->FocusedChild(), box);
    EXPECT_EQ(box->FocusedChild(), inside);
}

TEST_F(FrameTest, LabelsThatPassTheFocusOnCannotRecurseForever) {
    // Widgets that hand the focus straight on, like labels.
    class Passer : public Patch {
    public:
        using Patch::Patch;
        // Each label takes the focus and at once asks the window for the next child, so these
        // calls nest. With two labels and an empty box nobody keeps the focus, and the round would
        // not end without a limit.
        void SetFocus() override {
            Child::SetFocus();
            window->FocusNext();
            // By the time the inner call returns the focus may already be elsewhere, so it is
            // given up only if this widget still holds it.
            if (HoldsFocus()) LoseFocus();
        }
    };
    auto* w = new FrameWindow(100, 100, 300, 200, "Labels", d());
    new Passer(0, 0, 10, 10, w, kRed);
    new Passer(20, 0, 30, 10, w, kRed);
    new ContBox(40, 0, 90, 50, w, "empty");
    h.TypeKey(0x0F);
    h.Frame();
    EXPECT_EQ(w->FocusedChild(), nullptr);
}

TEST_F(FrameTest, MoveToRecomposesBothRectangles) {
    auto* w = new FrameWindow(100, 100, 200, 150, "Move", d());
    h.Frame();
    w->MoveTo(400, 300);
    h.Frame();
    // The old area x 100 to 299 and the new one from x 400 do not touch, so both must be composed
    // again, not just the new place.
    EXPECT_EQ(h.ScreenPixel(150, 150), kDesk);
    EXPECT_EQ(h.ScreenPixel(400, 300), kBlack);
    EXPECT_EQ(h.ScreenPixel(450, 350), kFace);
    w->Hide();
    w->MoveTo(10, 10);
    h.Frame();
    EXPECT_EQ(h.ScreenPixel(50, 50), kDesk) << "a hidden window moves unseen";
    // The coordinates follow even while the window is hidden: 10 + 200 = 210.
    EXPECT_EQ(w->x2, 210);
}

TEST_F(FrameTest, KeysReachTheActiveWindowOnly) {
    auto* a = new FrameWindow(10, 10, 200, 150, "A", d());
    auto* b = new FrameWindow(300, 10, 200, 150, "B", d());
    // Shown but not active, so the missing character below is due to activity and not to
    // visibility.
    b->Show();
    h.TypeText("x");
    h.Frame();
    EXPECT_EQ(a->lastChar, 'x');
    // The desktop holds its own copy of the character beside that of the active window.
    EXPECT_EQ(d()->lastChar, 'x');
    EXPECT_EQ(b->lastChar, 0);
    b->Activate();
    EXPECT_EQ(a->lastChar, 0) << "key copies are zeroed on deactivation";
    h.TypeText("Y");
    h.Frame();
    EXPECT_EQ(b->lastChar, 'Y');
}

}  // namespace
