// HzSlider and the scroll bars through the real mouse and keyboard: keys, thumb drags that snap
// to the value, the range ends, min = max, arrows with auto-repeat, track paging.
#include "gui/slider.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/gui/harness.h"
#include "tests/gui/widget_model.h"

namespace {

using guitest::ClientToDesktopX;
using guitest::ClientToDesktopY;
using guitest::GuiHarness;

constexpr uint8_t kHome = 0xC7, kEnd = 0xCF, kLeft = 0xCB, kRight = 0xCD, kUp = 0xC8, kDown = 0xD0;
constexpr uint8_t kPageUp = 0xC9, kPageDown = 0xD1;

std::vector<int> changes;
void RecordChange(int v) { changes.push_back(v); }

class SliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok) << h.error;
        changes.clear();
        w = new FrameWindow(0, 0, 400, 300, "Slider", h.desktop);
        ASSERT_TRUE(w->Usable());
    }
    int X(int cx) const { return ClientToDesktopX(w, cx); }
    int Y(int cy) const { return ClientToDesktopY(w, cy); }
    // The slider below lies at x 10..210, y 20..36: its left end block is at (10, 22), the right
    // one at (203, 22), and the thumb travels 203 - 7 - 10 - 8 = 178 pixels.
    static constexpr int kLeftX = 10, kLeftY = 22, kRange = 178;
    // The x of the thumb's black right edge, found on the screen: the only black pixel on row
    // leftY + 11 (above the focus frame) past the left end block, whose own black right edge is
    // at 16. At the end of its travel the thumb covers the right block's left column, 203.
    int ThumbRightEdge() {
        int found = -1;
        for (int x = kLeftX + 7; x <= 203; ++x) {
            if (h.ScreenPixel(X(x), Y(kLeftY + 11)) == model::kBlack) {
                EXPECT_EQ(found, -1) << "two black columns on the thumb row, at " << found << " and " << x;
                found = x;
            }
        }
        return found;
    }
    // Where the thumb's right edge must be for a thumb position: t + 7 + thumbWidth with
    // t = leftX + thumbPos.
    static int EdgeFor(int thumbPos) { return kLeftX + thumbPos + 7 + 8; }

    GuiHarness h;
    FrameWindow* w = nullptr;
};

TEST_F(SliderTest, ThumbIsDrawnWhereTheValuePutsIt) {
    auto* s = new HzSlider(10, 210, 20, w, 0, 100);
    h.Frame();
    EXPECT_EQ(ThumbRightEdge(), EdgeFor(0));
    struct Case {
        int value;
        int thumbPos;  // trunc(178 * value / 100)
    } cases[] = {{1, 1}, {50, 89}, {37, 65}, {99, 176}, {100, 178}};
    for (const Case& c : cases) {
        s->SetValue(c.value);
        h.Frame();
        EXPECT_EQ(ThumbRightEdge(), EdgeFor(c.thumbPos)) << "value " << c.value;
    }
    // The thumb's face, its inner shadow edge and the black tip of its pointed end.
    const int t = kLeftX + 178;
    EXPECT_EQ(h.ScreenPixel(X(t + 11), Y(kLeftY + 8)), model::kFace);
    EXPECT_EQ(h.ScreenPixel(X(t + 14), Y(kLeftY + 9)), model::kShadow);
    EXPECT_EQ(h.ScreenPixel(X(t + 11), Y(kLeftY + 2)), model::kBlack);
    EXPECT_EQ(h.ScreenPixel(X(t + 10), Y(kLeftY + 2)), model::kShadow);
}

// The value is the truth: one written straight into the field (as the player's progress update
// may) moves the thumb on the screen at the next scan, clamped, and is reported once.
TEST_F(SliderTest, ValueWrittenDirectlyMovesTheThumbAtTheNextScan) {
    auto* s = new HzSlider(10, 210, 20, w, 0, 100);
    s->onChange = RecordChange;
    h.Frame();
    s->value = 50;
    h.Frame();
    EXPECT_EQ(ThumbRightEdge(), EdgeFor(89));
    s->value = 500;
    h.Frame(2);
    EXPECT_EQ(s->GetValue(), 100);
    EXPECT_EQ(ThumbRightEdge(), EdgeFor(kRange));
    EXPECT_EQ(changes, (std::vector<int>{50, 100}));
}

TEST_F(SliderTest, SetValueClampsAndReportsOnce) {
    auto* s = new HzSlider(10, 210, 20, w, -5, 5);
    s->onChange = RecordChange;
    s->SetValue(40);
    s->SetValue(40);
    h.Frame(3);
    s->SetValue(-9);
    h.Frame();
    EXPECT_EQ(changes, (std::vector<int>{5, -5}));
    EXPECT_EQ(s->GetValue(), -5);
}

// The application may destroy the slider from the callback of a value it set itself: nothing
// of the slider may be drawn afterwards.
TEST_F(SliderTest, SetValueLetsTheCallbackDestroyTheSlider) {
    auto* s = new HzSlider(10, 210, 20, w, 0, 100);
    h.Frame();
    ASSERT_EQ(ThumbRightEdge(), EdgeFor(0));
    s->onChange = [s](int v) {
        RecordChange(v);
        delete s;
    };
    s->SetValue(50);
    h.Frame();
    EXPECT_EQ(changes, (std::vector<int>{50}));
    EXPECT_EQ(ThumbRightEdge(), -1) << "a thumb is drawn where the destroyed slider was";
}

TEST_F(SliderTest, KeysMoveTheValueOnlyWhileFocusedAndStopAtTheEnds) {
    auto* s = new HzSlider(10, 210, 20, w, 0, 3);
    s->onChange = RecordChange;
    h.TypeKey(kRight);
    h.Frame();
    EXPECT_EQ(s->GetValue(), 0) << "not focused yet";
    s->SetFocus();
    for (uint8_t key : {kRight, kRight, kRight, kRight, kLeft, kHome, kLeft, kEnd}) {
        h.TypeKey(key);
        h.Frame();
    }
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 3, 2, 0, 3}));
    EXPECT_EQ(ThumbRightEdge(), EdgeFor(kRange));
}

TEST_F(SliderTest, DragSnapsTheThumbToTheValueAndStopsAtTheTrackEnds) {
    auto* s = new HzSlider(10, 210, 20, w, 0, 100);
    s->onChange = RecordChange;
    h.Frame();
    const int grabX = X(kLeftX + 11), grabY = Y(kLeftY + 9);
    h.MoveTo(grabX, grabY);
    h.Press();
    h.Frame();
    EXPECT_TRUE(s->focused) << "a press takes the focus";

    // 177 pixels: value trunc(177 * 100 / 178) = 99, whose own place is trunc(99 * 178 / 100).
    h.MoveTo(grabX + 177, grabY);
    h.Frame();
    EXPECT_EQ(s->GetValue(), 99);
    EXPECT_EQ(ThumbRightEdge(), EdgeFor(176));

    // Far past the right end: the thumb stops at the end of the track and the value at max.
    h.MoveTo(grabX + 400, grabY);
    h.Frame();
    EXPECT_EQ(s->GetValue(), 100);
    EXPECT_EQ(ThumbRightEdge(), EdgeFor(kRange));

    // And back past the left end.
    h.MoveTo(grabX - 300, grabY);
    h.Frame();
    EXPECT_EQ(s->GetValue(), 0);
    EXPECT_EQ(ThumbRightEdge(), EdgeFor(0));
    h.Release();
    h.Frame();
    EXPECT_EQ(changes, (std::vector<int>{99, 100, 0}));
    EXPECT_EQ(h.desktop->kit->mouseFree, 1);

    // Moving without the button does nothing.
    h.MoveTo(grabX + 50, grabY);
    h.Frame();
    EXPECT_EQ(s->GetValue(), 0);
}

TEST_F(SliderTest, PressOffTheThumbDoesNotDrag) {
    auto* s = new HzSlider(10, 210, 20, w, 0, 100);
    h.Drag(X(kLeftX + 60), Y(kLeftY + 9), X(kLeftX + 120), Y(kLeftY + 9));
    EXPECT_EQ(s->GetValue(), 0);
}

TEST_F(SliderTest, MinEqualToMaxKeepsTheThumbAtTheLeftEnd) {
    auto* s = new HzSlider(10, 210, 20, w, 7, 7);
    h.Frame();
    h.Drag(X(kLeftX + 11), Y(kLeftY + 9), X(kLeftX + 150), Y(kLeftY + 9), 3);
    EXPECT_EQ(s->GetValue(), 7);
    EXPECT_EQ(ThumbRightEdge(), EdgeFor(0));
    s->SetFocus();
    h.TypeKey(kEnd);
    h.Frame();
    EXPECT_EQ(s->GetValue(), 7);
    EXPECT_EQ(ThumbRightEdge(), EdgeFor(0));
}

TEST_F(SliderTest, NewRangeKeepsTheValueInside) {
    auto* s = new HzSlider(10, 210, 20, w, 0, 100);
    s->onChange = RecordChange;
    s->SetValue(80);
    s->SetRange(0, 40);
    h.Frame();
    EXPECT_EQ(s->GetValue(), 40);
    EXPECT_EQ(ThumbRightEdge(), EdgeFor(kRange));
    EXPECT_EQ(changes, (std::vector<int>{80, 40}));
}

// ---- scroll bars ----

class ScrollBarTest : public SliderTest {};

// A vertical bar at x 300..316, y 20..220: up arrow at (302, 206), down arrow at (302, 22), a
// track of 220 - 28 - 22 = 170 pixels from y 205 down to 35.
TEST_F(ScrollBarTest, VerticalArrowsStepOnceThenRepeatAfterHalfASecond) {
    auto* bar = new VtScrollBar(300, 20, 220, w, 0, 1000);
    bar->onChange = RecordChange;
    h.MoveTo(X(308), Y(28));  // the down arrow
    h.Press();
    h.Frame();
    EXPECT_EQ(bar->GetValue(), 1) << "one step at once";
    for (int t = 0; t < 150; ++t) {
        h.Tick(1);
        h.Frame();
    }
    EXPECT_EQ(bar->GetValue(), 1) << "nothing for half a second";
    for (int t = 0; t < 150; ++t) {
        h.Tick(1);
        h.Frame();
    }
    // After one second the repeat clock has passed units 8 to 15 at 15 a second.
    EXPECT_EQ(bar->GetValue(), 9);
    h.Release();
    h.Frame();
    h.Tick(100);
    h.Frame();
    EXPECT_EQ(bar->GetValue(), 9);
    EXPECT_EQ(changes.size(), 9u);
}

TEST_F(ScrollBarTest, TrackPagesTowardsThePressAndThumbDragReachesTheEnd) {
    auto* bar = new VtScrollBar(300, 20, 220, w, 0, 99);
    // thumbSize = max(8, 170 / 100) = 8; a page is 99 / (170 / 8) = 99 / 21 = 4.
    h.Click(X(308), Y(100));  // below the thumb, which sits at the top of the track
    EXPECT_EQ(bar->GetValue(), 4);
    bar->SetValue(50);
    h.Click(X(308), Y(200));  // above it
    EXPECT_EQ(bar->GetValue(), 46);

    bar->SetValue(0);
    h.Frame();
    // The thumb covers y 205 - 8 .. 205 at value 0; dragging it down 300 pixels ends at max.
    h.Drag(X(308), Y(201), X(308), Y(-100), 4);
    EXPECT_EQ(bar->GetValue(), 99);
}

TEST_F(ScrollBarTest, KeysWhileFocused) {
    auto* bar = new HzScrollBar(20, 220, 100, w, 10, 20);
    bar->onChange = RecordChange;
    bar->SetFocus();
    for (uint8_t key : {kRight, kRight, kLeft, kEnd, kRight, kHome, kPageDown, kPageUp, kUp, kDown}) {
        h.TypeKey(key);
        h.Frame();
    }
    // A page: thumbSize = max(8, 172 / 11) = 15, steps = 172 / 15 = 11 > max - min: straight to the end.
    EXPECT_EQ(changes, (std::vector<int>{11, 12, 11, 20, 10, 20, 10}));
}

TEST_F(ScrollBarTest, HorizontalArrowClickSteps) {
    auto* bar = new HzScrollBar(20, 220, 100, w, 0, 10);
    // Left arrow at (20, 102)..(32, 114), right arrow at (206, 102)..(218, 114).
    h.Click(X(212), Y(108));
    h.Click(X(212), Y(108));
    EXPECT_EQ(bar->GetValue(), 2);
    h.Click(X(26), Y(108));
    EXPECT_EQ(bar->GetValue(), 1);
}

}  // namespace
