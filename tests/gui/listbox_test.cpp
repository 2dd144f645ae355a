// ListBox through the real mouse, keyboard and virtual clock: rows and selection pixels, the
// scroll bar's appearance rule, thumb drag, track paging, held arrows, keys, double clicks and
// the reactions to its items.
#include "gui/listbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gui/harness.h"
#include "tests/gui/list_reports.h"
#include "tests/gui/widget_model.h"

namespace {

using guitest::ClientToDesktopX;
using guitest::ClientToDesktopY;
using guitest::GuiHarness;
using guitest::Numbered;
using guitest::Report;
using guitest::ReportOf;

constexpr uint8_t kHome = 0xC7, kEnd = 0xCF, kUp = 0xC8, kDown = 0xD0, kPageUp = 0xC9, kPageDown = 0xD1;

std::vector<Report> selects, actions;
void OnSelect(String* item, int index) { selects.push_back(ReportOf(item, index)); }
void OnAction(String* item, int index) { actions.push_back(ReportOf(item, index)); }

// The box used below lies at (10, 10)-(210, 156) in the client area: with the 13-pixel font a
// row is 14 pixels, so ((156 - 10) - 6) / 14 = 10 rows fit. Its bar: up arrow (196, 142), down
// arrow (196, 12), range 142 - 12 - 14 = 116.
constexpr int kX1 = 10, kY1 = 10, kX2 = 210, kY2 = 156, kRows = 10;
constexpr int kUpX = 196, kUpY = 142, kDownY = 12, kRange = 116;

class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok) << h.error;
        ASSERT_EQ(h.LineHeight(), 13) << "the geometry below is worked out for hello.chr";
        selects.clear();
        actions.clear();
        w = new FrameWindow(0, 0, 400, 300, "List", h.desktop);
        ASSERT_TRUE(w->Usable());
    }
    ListBox* Make(int n, int x1 = kX1, int y1 = kY1, int x2 = kX2, int y2 = kY2) {
        StrList items = Numbered(n);
        auto* box = new ListBox(x1, y1, x2, y2, w, &items);
        box->onSelect = OnSelect;
        box->onAction = OnAction;
        return box;
    }
    int X(int cx) const { return ClientToDesktopX(w, cx); }
    int Y(int cy) const { return ClientToDesktopY(w, cy); }
    uint32_t Pixel(int cx, int cy) const { return h.ScreenPixel(X(cx), Y(cy)); }
    // A point in the middle of visible row k.
    int RowY(int k) const { return kY2 - 3 - 14 * k - 7; }
    void ClickRow(int k) { h.Click(X(60), Y(RowY(k))); }

    GuiHarness h;
    FrameWindow* w = nullptr;
};

TEST_F(ListBoxTest, SelectedRowIsDrawnOnTheSelectionColour) {
    ListBox* box = Make(5);
    h.Frame();
    ClickRow(2);
    EXPECT_EQ(box->selected, 2);
    EXPECT_EQ(selects, (std::vector<Report>{{"item 2", 2}}));
    // Row 2's bar: (x1 + 3, y2 - 4 - 13 - 28) .. (x2 - 3, y2 - 3 - 28), with a white dotted frame
    // while the box has the focus, and no bar on the rows around it.
    const int top = kY2 - 3 - 28, bottom = kY2 - 4 - 13 - 28;
    EXPECT_EQ(Pixel(kX2 - 10, top - 5), model::kSelection);
    EXPECT_EQ(Pixel(kX2 - 10, bottom + 1), model::kSelection);
    EXPECT_EQ(Pixel(kX2 - 10, top + 1), model::kWhite);
    EXPECT_EQ(Pixel(kX2 - 10, bottom - 1), model::kWhite);
    bool dotted = false;
    for (int x = kX1 + 3; x <= kX2 - 3; ++x) dotted |= Pixel(x, top) == model::kWhite;
    EXPECT_TRUE(dotted) << "focus frame on the selected row";
}

TEST_F(ListBoxTest, ScrollBarAppearsWithOneItemMoreThanFits) {
    struct Case {
        int items, x2, y2;
        bool bar;
    } cases[] = {
        {kRows, kX2, kY2, false},
        {kRows + 1, kX2, kY2, true},
        {kRows + 1, kX1 + 31, kY2, true},        // 31 wide is enough
        {kRows + 1, kX1 + 30, kY2, false},       // 30 is not
        {4 + 1, kX2, kY1 + 65, true},            // 65 high: 4 rows and the bar
        {3 + 1, kX2, kY1 + 64, false},           // 64 high: 4 rows, no bar however many items
        {100, kX2, kY1 + 64, false},
    };
    for (const Case& c : cases) {
        ListBox* box = Make(c.items, kX1, kY1, c.x2, c.y2);
        h.Frame();
        // The up arrow button's black right edge at x2 - 2, level with its middle; a list
        // without the bar shows its white background there.
        const uint32_t got = Pixel(c.x2 - 2, c.y2 - 8);
        EXPECT_EQ(got, (c.bar ? model::kBlack : model::kWhite))
            << c.items << " items in " << (c.x2 - kX1) << " x " << (c.y2 - kY1);
        delete box;
    }
}

TEST_F(ListBoxTest, ItemsAddedLaterBringTheBarAndClearedItemsReportOnce) {
    ListBox* box = Make(kRows);
    h.Frame(2);
    EXPECT_TRUE(selects.empty()) << "an unselected list reports nothing";
    EXPECT_FALSE(box->hasScrollBar);
    box->items->Add("one more");
    h.Frame();
    EXPECT_EQ(Pixel(kX2 - 2, kY2 - 8), model::kBlack);

    ClickRow(1);
    box->items->Clear();
    h.Frame(3);
    EXPECT_EQ(selects, (std::vector<Report>{{"item 1", 1}, {"(null)", -1}}));
    EXPECT_EQ(box->selected, -1);
    // Nothing left on the rows but the white background.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Pixel(kX1 + 20, RowY(k)), model::kWhite) << "row " << k;
}

TEST_F(ListBoxTest, ShrinkingItemsPullTheViewBackAndDropALostSelection) {
    ListBox* box = Make(50);
    box->selected = 45;
    box->EnsureVisible(45);
    h.Frame();
    EXPECT_EQ(box->first, 36);
    selects.clear();
    for (int i = 0; i < 30; ++i) box->items->RemoveAt(box->items->Count() - 1);
    h.Frame(2);
    EXPECT_EQ(box->first, 10) << "the last rows fill the box";
    EXPECT_EQ(box->selected, -1);
    EXPECT_EQ(selects, (std::vector<Report>{{"(null)", -1}}));
}

TEST_F(ListBoxTest, HeldDownArrowStepsOnceWaitsHalfASecondThenFifteenASecond) {
    ListBox* box = Make(30);
    h.MoveTo(X(kUpX + 6), Y(kDownY + 6));
    h.Press();
    h.Frame();
    EXPECT_EQ(box->first, 1);
    for (int t = 1; t <= 300; ++t) {
        h.Tick(1);
        h.Frame();
        // The repeat clock runs at 15 units a second (20 ticks each); units 8 and later step.
        const int expected = 1 + std::max(0, t / 20 - 7);
        ASSERT_EQ(box->first, expected) << "after " << t << " ticks";
    }
    // On to the end: 30 items, 10 rows.
    h.Tick(300);
    h.Frame();
    EXPECT_EQ(box->first, 20);
    h.Release();
    h.Frame();
    EXPECT_EQ(box->selected, -1) << "the arrows scroll without selecting";
    EXPECT_EQ(h.desktop->kit->mouseFree, 1);
}

TEST_F(ListBoxTest, UpArrowStopsAtTheTopAndOnlyStepsWhileTheMouseIsOnIt) {
    ListBox* box = Make(30);
    box->EnsureVisible(29);
    h.Frame();
    h.MoveTo(X(kUpX + 6), Y(kUpY + 6));
    h.Press();
    h.Frame();
    EXPECT_EQ(box->first, 19);
    h.MoveTo(X(kUpX - 40), Y(kUpY + 6));  // off the arrow, still held
    h.Tick(300);
    h.Frame();
    EXPECT_EQ(box->first, 19);
    h.MoveTo(X(kUpX + 6), Y(kUpY + 6));
    h.Tick(300);
    h.Frame();
    EXPECT_EQ(box->first, 4) << "a second more: 15 steps";
    h.Tick(300);
    h.Frame();
    EXPECT_EQ(box->first, 0) << "and no further than the top";
    h.Release();
    h.Frame();
}

TEST_F(ListBoxTest, ThumbDragScrollsInProportion) {
    ListBox* box = Make(110);
    h.Frame();
    // thumbSize = 10 * 116 / 110 = 10; it covers y from upY - 1 - 10 to upY - 1 at the top.
    const int grabY = kUpY - 1 - 5;
    h.MoveTo(X(kUpX + 6), Y(grabY));
    h.Press();
    h.Frame();
    // Down by 53 of the 106 pixels of travel: first = 53 * 100 / 106 = 50.
    h.MoveTo(X(kUpX + 6), Y(grabY - 53));
    h.Frame();
    EXPECT_EQ(box->first, 50);
    h.MoveTo(X(kUpX + 6), Y(grabY - 500));
    h.Frame();
    EXPECT_EQ(box->first, 100);
    // The thumb's raised frame now sits on the bottom of the track: black bottom row at
    // downY + 13.
    EXPECT_EQ(Pixel(kUpX + 6, kDownY + 13), model::kBlack);
    h.Release();
    h.Frame();
    EXPECT_EQ(box->selected, -1);
}

TEST_F(ListBoxTest, TrackPressPagesTheSelectionUntilTheThumbReachesTheMouse) {
    ListBox* box = Make(100);
    h.Frame();
    // Below the thumb (which covers 131..141 at the top): each repeat step pages down.
    h.MoveTo(X(kUpX + 6), Y(60));
    h.Press();
    h.Frame();
    EXPECT_EQ(box->selected, 0 + kRows - 1) << "page down from none: 0, then a page";
    h.Release();
    h.Frame();
    EXPECT_EQ(box->first, 0);
    h.Press();
    h.Frame();
    EXPECT_EQ(box->selected, 18);
    EXPECT_EQ(box->first, 9);
    // Held: the pages go on until the thumb comes under the mouse, then it drags.
    h.Tick(600);
    h.Frame();
    const int s = kUpY - 1 - box->thumbPos;
    EXPECT_TRUE(Y(60) <= Y(s) && Y(60) >= Y(s - box->thumbSize)) << "thumb at " << s;
    const int first = box->first;
    h.Tick(300);
    h.Frame();
    EXPECT_EQ(box->first, first) << "no paging past the mouse";
    h.Release();
    h.Frame();
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndScrollIt) {
    ListBox* box = Make(25);
    box->SetFocus();
    struct Step {
        uint8_t key;
        int selected, first;
    } steps[] = {
        {kDown, 0, 0}, {kDown, 1, 0}, {kPageDown, 10, 1}, {kEnd, 24, 15}, {kDown, 24, 15},
        {kPageUp, 15, 15}, {kHome, 0, 0}, {kUp, 0, 0},
    };
    for (const Step& s : steps) {
        h.TypeKey(s.key);
        h.Frame();
        EXPECT_EQ(box->selected, s.selected) << "key " << std::hex << int(s.key);
        EXPECT_EQ(box->first, s.first) << "key " << std::hex << int(s.key);
    }
    std::vector<int> reported;
    for (const Report& r : selects) reported.push_back(r.index);
    EXPECT_EQ(reported, (std::vector<int>{0, 1, 10, 24, 15, 0}));
}

TEST_F(ListBoxTest, DoubleClickActsOnlyOnTheRowTheFirstClickSelected) {
    ListBox* box = Make(5);
    h.Frame();
    ClickRow(3);
    h.Tick(30);
    ClickRow(1);  // quick, but on another row
    EXPECT_TRUE(actions.empty());
    h.Tick(200);
    ClickRow(1);
    h.Tick(30);
    ClickRow(1);
    EXPECT_EQ(actions, (std::vector<Report>{{"item 1", 1}}));
    EXPECT_FALSE(box->focused) << "the box gives up the focus before acting";

    // Slower than a third of a second: two single clicks.
    h.Tick(200);
    ClickRow(4);
    h.Tick(110);
    ClickRow(4);
    EXPECT_EQ(actions.size(), 1u);
}

TEST_F(ListBoxTest, DoubleClickOnTheBarIsNoAction) {
    Make(30);
    h.Frame();
    ClickRow(2);
    h.Tick(10);
    h.Click(X(kUpX + 6), Y(kDownY + 6));
    h.Tick(10);
    h.Click(X(kUpX + 6), Y(kDownY + 6));
    EXPECT_TRUE(actions.empty());
}

TEST_F(ListBoxTest, DraggingInTheRowsFollowsTheMouseAndStepsPastTheEdge) {
    ListBox* box = Make(40);
    h.Frame();
    h.MoveTo(X(60), Y(RowY(0)));
    h.Press();
    h.Frame();
    h.MoveTo(X(60), Y(RowY(6)));
    h.Frame();
    EXPECT_EQ(box->selected, 6);
    // Below the rows: one row per change of an 8 Hz phase (every 37 ticks at 300 a second).
    h.MoveTo(X(60), Y(kY1 - 20));
    for (int i = 0; i < 8 * 37; ++i) {
        h.Tick(1);
        h.Frame();
    }
    EXPECT_GE(box->selected, 6 + 7);
    EXPECT_LE(box->selected, 6 + 9);
    EXPECT_EQ(box->first, box->selected - kRows + 1) << "the selection stays in view";
    h.Release();
    h.Frame();
}

TEST_F(ListBoxTest, HundredThousandItemsScrollToTheEndAndDrawTheLastRows) {
    ListBox* box = Make(100000);
    box->SetFocus();
    h.TypeKey(kEnd);
    h.Frame();
    EXPECT_EQ(box->selected, 99999);
    EXPECT_EQ(box->first, 99990);
    // The thumb at the bottom of the track, the last row on the selection colour.
    EXPECT_EQ(Pixel(kUpX + 6, kDownY + 13), model::kBlack);
    EXPECT_EQ(Pixel(kX1 + 100, RowY(9)), model::kSelection);
    EXPECT_EQ(box->thumbSize, 8);
}

}  // namespace
