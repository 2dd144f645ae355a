// The combo box and its drop-down through the real mouse, keyboard and virtual clock: the field
// and the drop-down against pictures painted from their coordinates, opening on release or
// Down, choosing by mouse and keys, the answer taken on the next scan, closing without an
// answer, refilling on open, the drop-down's scroll bar, and boxes or windows going while open.
#include "gui/combox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/rect.h"
#include "graphics/surface.h"
#include "tests/gui/harness.h"
#include "tests/gui/frame_model.h"
#include "tests/gui/list_reports.h"
#include "tests/gui/widget_model.h"
#include "text_images/font.h"
#include "text_images/text.h"

namespace {

using guitest::ClientToDesktopX;
using guitest::ClientToDesktopY;
using guitest::GuiHarness;
using guitest::Numbered;
using guitest::Report;
using guitest::ReportOf;

constexpr uint8_t kHome = 0xC7, kEnd = 0xCF, kUp = 0xC8, kDown = 0xD0, kPageUp = 0xC9, kPageDown = 0xD1;
constexpr uint8_t kEnter = 0x1C, kTab = 0x0F, kPadDown = 0x50;

std::vector<Report> selects;
void OnSelect(String* item, int index) { selects.push_back(ReportOf(item, index)); }

// The window lies at (0, 0), 400 x 300: client origin (3, 3). The box is at (20, 150), 115 x 20:
// client (20, 150)-(135, 170), desktop (23, 153)-(138, 173). With the 13-pixel font its
// drop-down is 5 * 13 + 11 = 76 high, hanging from one pixel below the box: desktop
// (23, 76)-(138, 152), ((152 - 5) - 76) / 14 = 5 rows, rows area (26, 79)-(123, 149) with the bar
// (135 without). Bar: up arrow (124, 138), down arrow (124, 78), range 138 - 14 - 78 = 46.
constexpr int kBoxX = 20, kBoxY = 150, kBoxW = 115, kBoxH = 20;
constexpr int kDropX1 = 23, kDropY1 = 76, kDropX2 = 138, kDropY2 = 152, kDropRows = 5;
constexpr int kUpX = 124, kUpY = 138, kDownY = 78, kRange = 46;

// Middle of visible row k of the drop-down, in desktop coordinates.
constexpr int DropRowY(int k) { return kDropY2 - 3 - 14 * k - 7; }
constexpr int kDropRowX = 60;

class ComBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok) << h.error;
        ASSERT_EQ(h.LineHeight(), 13) << "the geometry below is worked out for hello.chr";
        selects.clear();
        w = new FrameWindow(0, 0, 400, 300, "Combo", h.desktop);
        ASSERT_TRUE(w->Usable());
        ASSERT_EQ(NewSurface(&model, 640, 480, 16), 1);
    }
    void TearDown() override { FreeSurface(&model); }

    // A box of n numbered items after its first scan, which reports the initial selection (the
    // copied items are new to it); that report is checked and cleared.
    ComBox* Make(int n, int initial, int width = kBoxW) {
        StrList items = Numbered(n);
        auto* box = new ComBox(kBoxX, kBoxY, width, kBoxH, w, &items, initial);
        box->onSelect = OnSelect;
        h.Frame();
        const bool inRange = initial >= 0 && initial < n;
        EXPECT_EQ(selects, (std::vector<Report>{inRange ? Report{"item " + std::to_string(initial), initial}
                                                        : Report{"(null)", -1}}));
        selects.clear();
        return box;
    }
    int X(int cx) const { return ClientToDesktopX(w, cx); }
    int Y(int cy) const { return ClientToDesktopY(w, cy); }
    void ClickBox() { h.Click(X(kBoxX + 40), Y(kBoxY + 10)); }
    FlyListBox* Drop() const {
        return h.desktop->popups->last ? static_cast<FlyListBox*>(h.desktop->popups->last->As<FlyObj>()) : nullptr;
    }
    size_t PopupCount() const {
        size_t n = 0;
        for (ListNode* p = h.desktop->popups->first; p; p = p->next) ++n;
        return n;
    }

    // ---- The model picture, painted into `model` in desktop coordinates from the widgets'
    // numbers; the font library draws the glyphs and the dotted pattern.
    void Put(int x, int y, uint32_t c) {
        auto* row = reinterpret_cast<uint16_t*>(model.buffer + static_cast<size_t>(model.height - 1 - y) * model.bytesPerLine);
        row[x] = static_cast<uint16_t>(c);
    }
    void Fill(int x1, int y1, int x2, int y2, uint32_t c) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) Put(x, y, c);
    }
    // Two-pixel frame: outer bottom/right, inner bottom/right, inner left/top, outer left/top.
    void Frame3D(int x1, int y1, int x2, int y2, uint32_t outerBR, uint32_t innerBR, uint32_t innerLT,
                 uint32_t outerLT) {
        model::FrameRuns([this](int a, int b, int c, int d, uint32_t col) { Fill(a, b, c, d, col); }, x1, y1, x2, y2,
                         outerBR, innerBR, innerLT, outerLT);
    }
    void Raised(int x1, int y1, int x2, int y2) { Frame3D(x1, y1, x2, y2, model::kBlack, model::kShadow, model::kLight, model::kFace); }
    // Text or the dotted frame drawn by the graphics library into the model, clipped to a view.
    template <class Draw>
    void InView(int minX, int minY, int maxX, int maxY, Draw draw) {
        const Surface saved = CurrentSurface;
        SelectSurface(&model);
        const View v{0, 0, maxX, maxY, minX, minY};
        SetSurfaceView(&CurrentSurface, &v);
        draw();
        CurrentSurface = saved;
    }
    void Text(int minX, int minY, int maxX, int maxY, int x, int baseline, const char* s, uint32_t c) {
        InView(minX, minY, maxX, maxY, [&] {
            SetTextCursor(x, baseline);
            SetTextColor(c);
            DrawText16(s);
        });
    }
    void Dotted(int x1, int y1, int x2, int y2, uint32_t c) {
        InView(x1, y1, x2, y2, [&] { DrawRectPattern16(x1, y1, x2, y2, static_cast<int>(c), 0xAAAAAAAAu); });
    }

    // The field of a box at client (kBoxX, kBoxY), width x kBoxH, showing text (null: nothing).
    void PaintField(int width, const char* text, bool focused) {
        const int x1 = X(kBoxX), y1 = Y(kBoxY), x2 = x1 + width, y2 = y1 + kBoxH;
        Fill(x1, y1, x2, y2, model::kWhite);
        Frame3D(x1, y1, x2, y2, model::kLight, model::kFace, model::kBlack, model::kShadow);
        const int vx1 = x1 + 3, vy1 = y1 + 3, vx2 = x2 - 3, vy2 = y2 - 3;
        if (focused) {
            Fill(vx1, vy1, vx2, vy2, model::kSelection);
            Dotted(vx1, vy1, vx2, vy2, model::kWhite);
        }
        if (text) {
            const int baseline = (vy2 + vy1) / 2 - 13 / 2 - CurrentFont.bottom;
            Text(vx1, vy1, vx2, vy2, vx1, baseline, text, focused ? model::kWhite : model::kBlack);
        }
        // The drop button with its arrow.
        const int bx1 = x2 - 14, by1 = y1 + 2, bx2 = x2 - 2, by2 = y2 - 2;
        Fill(bx1, by1, bx2, by2, model::kFace);
        const int ax = x2 - 10, ay = y2 - 10;
        Fill(ax, ay + 2, ax + 4, ay + 2, model::kBlack);
        Fill(ax + 1, ay + 1, ax + 3, ay + 1, model::kBlack);
        Put(ax + 2, ay, model::kBlack);
        Raised(bx1, by1, bx2, by2);
    }
    // A drop-down without a scroll bar at the box's place, rows from `first`.
    void PaintDrop(StrList& items, int first, int selected) {
        const int x1 = kDropX1, y1 = kDropY1, x2 = kDropX2, y2 = kDropY2;
        Fill(x1, y1, x2, y2, model::kWhite);
        Fill(x1, y1, x2, y1, model::kBlack);
        Fill(x1, y2, x2, y2, model::kBlack);
        Fill(x1, y1, x1, y2, model::kBlack);
        Fill(x2, y1, x2, y2, model::kBlack);
        const int vx1 = x1 + 3, vy1 = y1 + 3, vx2 = x2 - 3, vy2 = y2 - 3;
        for (int row = first; row < first + kDropRows && row < items.Count(); ++row) {
            const int k = (row - first) * 14;
            const int baseline = vy2 - CurrentFont.top - 1 - k;
            if (row == selected) {
                const int rx1 = x1 + 3, ry1 = std::max(vy1, y2 - 13 - 4 - k), rx2 = x2 - 3, ry2 = y2 - 3 - k;
                Fill(rx1, ry1, rx2, ry2, model::kSelection);
                InView(vx1, vy1, vx2, vy2, [&] {
                    DrawRectPattern16(rx1, y2 - 13 - 4 - k, rx2, ry2, static_cast<int>(model::kWhite), 0xAAAAAAAAu);
                });
            }
            Text(vx1, vy1, vx2, vy2, vx1, baseline, items.Get(row)->Text(), row == selected ? model::kWhite : model::kBlack);
        }
    }
    // Every pixel of the rectangle: the screen against the model.
    void ExpectLikeModel(int x1, int y1, int x2, int y2, const char* what) {
        int bad = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                const uint32_t want = GuiHarness::SurfacePixel(model, x, y), got = h.ScreenPixel(x, y);
                if (want != got && bad++ < 6)
                    ADD_FAILURE() << what << " at (" << x << "," << y << "): want 0x" << std::hex << want << " got 0x" << got;
            }
        EXPECT_EQ(bad, 0) << what;
    }

    GuiHarness h;
    FrameWindow* w = nullptr;
    Surface model{};
};

TEST_F(ComBoxTest, FieldPicturesUnfocusedFocusedAndEmpty) {
    ComBox* box = Make(3, 1);
    EXPECT_EQ(box->selected, 1);
    PaintField(kBoxW, "item 1", false);
    ExpectLikeModel(X(kBoxX), Y(kBoxY), X(kBoxX + kBoxW), Y(kBoxY + kBoxH), "unfocused");

    box->SetFocus();
    h.Frame();
    PaintField(kBoxW, "item 1", true);
    ExpectLikeModel(X(kBoxX), Y(kBoxY), X(kBoxX + kBoxW), Y(kBoxY + kBoxH), "focused");

    // A text longer than the field is cut at the inset view, under the button.
    delete box;
    StrList longer;
    longer.Add("a rather long name that does not fit.mpg");
    new ComBox(kBoxX, kBoxY, 60, kBoxH, w, &longer, 0);
    h.Frame();
    PaintField(60, "a rather long name that does not fit.mpg", false);
    ExpectLikeModel(X(kBoxX), Y(kBoxY), X(kBoxX + 60), Y(kBoxY + kBoxH), "a long text");
}

TEST_F(ComBoxTest, OutOfRangeInitialSelectionShowsAnEmptyField) {
    for (int initial : {-5, -1, 3, 99}) {
        ComBox* box = Make(3, initial);
        h.Frame(2);
        EXPECT_EQ(box->selected, -1) << initial;
        EXPECT_EQ(box->shownIndex, -1) << initial;
        EXPECT_STREQ(box->shownText->Text(), "") << initial;
        PaintField(kBoxW, nullptr, false);
        ExpectLikeModel(X(kBoxX), Y(kBoxY), X(kBoxX + kBoxW), Y(kBoxY + kBoxH), "empty field");
        EXPECT_TRUE(selects.empty()) << "reported once, on the first scan";
        delete box;
    }
    ComBox* none = new ComBox(kBoxX, kBoxY, kBoxW, kBoxH, w, nullptr, 0);
    h.Frame(2);
    EXPECT_EQ(none->selected, -1);
    ClickBox();
    ASSERT_NE(Drop(), nullptr) << "an empty box still opens";
    h.TypeKey(kEnter);
    h.Frame(2);
    EXPECT_EQ(none->selected, -1);
    EXPECT_EQ(PopupCount(), 0u);
}

TEST_F(ComBoxTest, OpensOnReleaseHangingBelowTheBox) {
    ComBox* box = Make(4, 2);
    h.Frame();
    h.MoveTo(X(kBoxX + 40), Y(kBoxY + 10));
    h.Press();
    h.Frame();
    EXPECT_EQ(PopupCount(), 0u) << "a press alone does not open";
    EXPECT_TRUE(box->focused) << "the press takes the focus";
    h.Release();
    h.Frame();
    ASSERT_EQ(PopupCount(), 1u);
    FlyListBox* drop = Drop();
    EXPECT_EQ(drop->x1, kDropX1);
    EXPECT_EQ(drop->y1, kDropY1);
    EXPECT_EQ(drop->x2, kDropX2);
    EXPECT_EQ(drop->y2, kDropY2);
    EXPECT_EQ(drop->visibleRows, kDropRows);
    EXPECT_FALSE(drop->hasScrollBar);
    EXPECT_TRUE(box->isOpen && !box->canOpen);
    EXPECT_TRUE(box->focused) << "the box keeps the focus while its list is open";
    h.Frame();
    StrList items = Numbered(4);
    PaintDrop(items, 0, 0);
    ExpectLikeModel(kDropX1, kDropY1, kDropX2, kDropY2, "the drop-down");
    PaintField(kBoxW, "item 2", true);
    ExpectLikeModel(X(kBoxX), Y(kBoxY), X(kBoxX + kBoxW), Y(kBoxY + kBoxH), "the field under its open list");
}

TEST_F(ComBoxTest, HoverAndAClickOnARowChooseItOnTheNextScan) {
    ComBox* box = Make(4, 0);
    ClickBox();
    ASSERT_NE(Drop(), nullptr);
    // Hovering follows the mouse; below the last row it picks the last one shown.
    h.MoveTo(kDropRowX, DropRowY(2));
    h.Frame();
    EXPECT_EQ(Drop()->selected, 2);
    StrList items = Numbered(4);
    PaintDrop(items, 0, 2);
    ExpectLikeModel(kDropX1, kDropY1, kDropX2, kDropY2, "row 2 hovered");
    h.MoveTo(kDropRowX, DropRowY(4));
    h.Frame();
    EXPECT_EQ(Drop()->selected, 3);

    h.Click(kDropRowX, DropRowY(1));
    EXPECT_EQ(PopupCount(), 0u) << "the release over a row closes the list";
    EXPECT_EQ(box->dropClosed, 1) << "the answer waits for the box's next scan";
    EXPECT_EQ(box->selected, 0);
    h.Frame();
    EXPECT_EQ(box->selected, 1);
    EXPECT_EQ(selects, (std::vector<Report>{{"item 1", 1}}));
    EXPECT_TRUE(box->canOpen && !box->isOpen);
    PaintField(kBoxW, "item 1", true);
    ExpectLikeModel(X(kBoxX), Y(kBoxY), X(kBoxX + kBoxW), Y(kBoxY + kBoxH), "the chosen item");
    // The list's place shows the window again.
    EXPECT_EQ(h.ScreenPixel(kDropX1 + 10, kDropY1 + 10), model::kFace);
    h.Frame(2);
    EXPECT_EQ(selects.size(), 1u) << "reported once";
}

TEST_F(ComBoxTest, KeysOpenMoveScrollAndChoose) {
    ComBox* box = Make(12, 0);
    box->SetFocus();
    h.Frame();
    h.TypeKey(kDown);
    h.Frame();
    ASSERT_NE(Drop(), nullptr) << "Down opens the focused box";
    EXPECT_TRUE(Drop()->hasScrollBar);
    struct Step {
        uint8_t key;
        int selected, first;
    } steps[] = {
        {kDown, 1, 0}, {kEnd, 11, 7},     {kPageUp, 6, 6},   {kUp, 5, 5},         {kHome, 0, 0},
        {kUp, 0, 0},   {kPageDown, 5, 1}, {kPageDown, 10, 6}, {kPageDown, 11, 7}, {kDown, 11, 7},
        {kPageUp, 6, 6}, {kPageUp, 1, 1}, {kPageUp, 0, 0},
    };
    for (const Step& s : steps) {
        h.TypeKey(s.key);
        h.Frame();
        ASSERT_NE(Drop(), nullptr);
        EXPECT_EQ(Drop()->selected, s.selected) << "key 0x" << std::hex << int(s.key);
        EXPECT_EQ(Drop()->first, s.first) << "key 0x" << std::hex << int(s.key);
    }
    EXPECT_EQ(box->selected, 0) << "moving in the list chooses nothing yet";
    h.TypeKey(kEnd);
    h.TypeKey(kUp);
    h.Frame(2);
    EXPECT_EQ(Drop()->selected, 10);
    h.TypeKey(kEnter);
    h.Frame();
    EXPECT_EQ(PopupCount(), 0u);
    h.Frame();
    EXPECT_EQ(box->selected, 10);
    EXPECT_EQ(selects, (std::vector<Report>{{"item 10", 10}}));
    EXPECT_EQ(w->pendingDefault, false) << "the list's Enter is not the window's";
}

TEST_F(ComBoxTest, KeypadDownOpensOnlyWhenNumLockAndShiftAgree) {
    ComBox* box = Make(3, 0);
    box->SetFocus();
    h.Frame();
    h.TypeKey(kPadDown);  // Num Lock off, no Shift: an arrow
    h.Frame();
    EXPECT_EQ(PopupCount(), 1u);
    box->Close();
    h.Frame();
    ASSERT_EQ(PopupCount(), 0u);
    h.KeyDown(0x2A);  // Shift with Num Lock off makes it the digit
    h.TypeKey(kPadDown);
    h.KeyUp(0x2A);
    h.Frame(3);  // one key press a frame: Shift's, then the keypad's
    EXPECT_EQ(PopupCount(), 0u);
    h.TypeKey(kDown);
    h.Frame();
    EXPECT_EQ(PopupCount(), 1u) << "the grey Down always opens";
}

TEST_F(ComBoxTest, AClickOutsideClosesWithoutAnAnswerAndTheBoxOpensAgain) {
    ComBox* box = Make(4, 3);
    ClickBox();
    ASSERT_NE(Drop(), nullptr);
    h.MoveTo(kDropRowX, DropRowY(1));
    h.Frame();
    EXPECT_EQ(Drop()->selected, 1);
    h.Click(300, 250);  // the window's client area, away from the list
    EXPECT_EQ(PopupCount(), 0u);
    h.Frame();
    EXPECT_EQ(box->selected, 3) << "the box keeps its choice";
    EXPECT_TRUE(selects.empty());
    EXPECT_TRUE(box->canOpen && !box->isOpen);
    ClickBox();
    EXPECT_NE(Drop(), nullptr) << "and opens again";

    // A press on the box itself while open closes the list; its release does not reopen it.
    ClickBox();
    EXPECT_EQ(PopupCount(), 0u);
    h.Frame();
    EXPECT_EQ(box->selected, 3);
    ClickBox();
    EXPECT_EQ(PopupCount(), 1u);

    // Tab closes it too, without an answer.
    h.TypeKey(kTab);
    h.Frame(2);
    EXPECT_EQ(PopupCount(), 0u);
    EXPECT_EQ(box->selected, 3);
    EXPECT_TRUE(selects.empty());
}

TEST_F(ComBoxTest, PressInTheRowsReleasedOutsideReportsNoSelection) {
    ComBox* box = Make(4, 2);
    ClickBox();
    ASSERT_NE(Drop(), nullptr);
    h.MoveTo(kDropRowX, DropRowY(0));
    h.Press();
    h.Frame();
    h.MoveTo(300, 250);
    h.Frame();
    ASSERT_NE(Drop(), nullptr) << "dragging out keeps the list open";
    h.Release();
    h.Frame();
    EXPECT_EQ(PopupCount(), 0u);
    h.Frame();
    EXPECT_EQ(box->selected, -1);
    EXPECT_EQ(selects, (std::vector<Report>{{"(null)", -1}}));
    PaintField(kBoxW, nullptr, true);
    ExpectLikeModel(X(kBoxX), Y(kBoxY), X(kBoxX + kBoxW), Y(kBoxY + kBoxH), "emptied field");
}

TEST_F(ComBoxTest, OnOpenRefillsTheItemsTheListShows) {
    static ComBox* target = nullptr;
    ComBox* box = Make(2, 1);
    target = box;
    box->onOpen = [](StrList* items) {
        items->Clear();
        items->Add("drive C:");
        items->Add("drive D:");
        items->Add("drive E:");
    };
    ClickBox();
    ASSERT_NE(Drop(), nullptr);
    EXPECT_EQ(Drop()->items->Count(), 3);
    h.Frame();
    StrList shown;
    shown.Add("drive C:");
    shown.Add("drive D:");
    shown.Add("drive E:");
    PaintDrop(shown, 0, 0);
    ExpectLikeModel(kDropX1, kDropY1, kDropX2, kDropY2, "refilled list");
    h.Click(kDropRowX, DropRowY(2));
    h.Frame();
    EXPECT_EQ(target->selected, 2);
    // The refill itself already changed what index 1 shows; the choice is reported last.
    ASSERT_FALSE(selects.empty());
    EXPECT_EQ(selects.back(), (Report{"drive E:", 2}));
    target = nullptr;
}

TEST_F(ComBoxTest, DropDownScrollBarNeedsMoreItemsThanRowsAndThirtyOnePixels) {
    struct Case {
        int items, width;
        bool bar;
    } cases[] = {{5, kBoxW, false}, {6, kBoxW, true}, {6, 31, true}, {6, 30, false}, {200, 30, false}};
    for (const Case& c : cases) {
        ComBox* box = Make(c.items, 0, c.width);
        h.Click(X(kBoxX + 3), Y(kBoxY + 10));
        ASSERT_NE(Drop(), nullptr);
        EXPECT_EQ(Drop()->hasScrollBar, c.bar) << c.items << " items, " << c.width << " wide";
        h.Frame();
        // The up arrow button's black right edge, level with its middle; without the bar the
        // list's white background lies there.
        const int x2 = kDropX1 + c.width;
        EXPECT_EQ(h.ScreenPixel(x2 - 2, kDropY2 - 8), (c.bar ? model::kBlack : model::kWhite))
            << c.items << " items, " << c.width << " wide";
        delete box;
        EXPECT_EQ(PopupCount(), 0u) << "the box takes its list with it";
        h.Frame();
    }
}

// The thumb column of the bar: the light track with the raised thumb of `size` whose top lies
// pos pixels below the top arrow.
void ExpectThumb(const GuiHarness& h, int pos, int size, const char* what) {
    const int t = kUpY - 1 - pos, b = t - size, x = kUpX + 6;
    for (int y = kDownY + 13; y <= kUpY - 1; ++y) {
        uint32_t want = model::kLight;
        if (y == b) want = model::kBlack;
        else if (y == b + 1) want = model::kShadow;
        else if (y == t - 1) want = model::kLight;
        else if (y == t) want = model::kFace;
        else if (y > b && y < t) want = model::kFace;
        ASSERT_EQ(h.ScreenPixel(x, y), want) << what << " at y " << y << " (thumb " << b << ".." << t << ")";
    }
}

TEST_F(ComBoxTest, DropDownThumbFollowsTheViewAndItsDrag) {
    ComBox* box = Make(20, 0);
    ClickBox();
    ASSERT_NE(Drop(), nullptr);
    // thumbSize = 46 * 5 / 20 = 11; thumbPos = (46 - 11) * first / 15.
    EXPECT_EQ(Drop()->thumbSize, 11);
    h.Frame();
    ExpectThumb(h, 0, 11, "at the top");
    h.TypeKey(kEnd);
    h.Frame(2);
    EXPECT_EQ(Drop()->first, 15);
    ExpectThumb(h, 35, 11, "at the end");
    h.TypeKey(kHome);
    h.Frame(2);
    // Drag the thumb from its middle 14 pixels down: thumbPos 14, first 14 * 15 / 35 = 6, and
    // the thumb is put back where first 6 puts it, (35 * 6) / 15 = 14.
    const int grabY = kUpY - 1 - 5;
    h.MoveTo(kUpX + 6, grabY);
    h.Press();
    h.Frame();
    h.MoveTo(kUpX + 6, grabY - 14);
    h.Frame();
    EXPECT_EQ(Drop()->first, 6);
    EXPECT_EQ(Drop()->thumbPos, 14);
    h.MoveTo(kUpX + 6, 0);  // far below: the end
    h.Frame();
    EXPECT_EQ(Drop()->first, 15);
    h.Release();
    h.Frame();
    ASSERT_NE(Drop(), nullptr) << "a thumb drag chooses nothing";
    ExpectThumb(h, 35, 11, "dragged to the end");
    EXPECT_EQ(box->selected, 0);
}

TEST_F(ComBoxTest, HeldDropDownArrowStepsAtOnceThenSixteenTimesASecond) {
    Make(40, 0);
    ClickBox();
    ASSERT_NE(Drop(), nullptr);
    h.MoveTo(kUpX + 6, kDownY + 6);
    h.Press();
    h.Frame();
    EXPECT_EQ(Drop()->first, 1) << "one step at once";
    // At 300 ticks a second the phase flips every 300 / 16 = 18 ticks: any 72 ticks hold four
    // flips.
    for (int i = 0; i < 72; ++i) {
        h.Tick(1);
        h.Frame();
    }
    EXPECT_EQ(Drop()->first, 5);
    // Off the arrow it waits; back on it, it goes on.
    h.MoveTo(kUpX + 6, kDownY + 30);
    for (int i = 0; i < 36; ++i) {
        h.Tick(1);
        h.Frame();
    }
    EXPECT_EQ(Drop()->first, 5);
    h.MoveTo(kUpX + 6, kDownY + 6);
    h.Release();
    h.Frame();
    // The up arrow stops at the top.
    h.MoveTo(kUpX + 6, kUpY + 6);
    h.Press();
    for (int i = 0; i < 200; ++i) {
        h.Tick(1);
        h.Frame();
    }
    EXPECT_EQ(Drop()->first, 0);
    h.Release();
    h.Frame();
    EXPECT_NE(Drop(), nullptr) << "the arrows choose nothing";
}

TEST_F(ComBoxTest, ItemsChangedByTheApplicationWhileShown) {
    ComBox* box = Make(4, 3);
    h.Frame();
    box->items->RemoveAt(3);
    h.Frame();
    EXPECT_EQ(box->selected, -1) << "the shown item went";
    EXPECT_EQ(selects, (std::vector<Report>{{"(null)", -1}}));
    box->items->Clear();
    box->items->Add("new 0");
    box->items->Add("new 1");
    box->selected = 1;
    EXPECT_EQ(box->Update(), 1);
    EXPECT_EQ(box->Update(), 0);
    h.Frame();
    PaintField(kBoxW, "new 1", false);
    ExpectLikeModel(X(kBoxX), Y(kBoxY), X(kBoxX + kBoxW), Y(kBoxY + kBoxH), "updated");
}

TEST_F(ComBoxTest, CloseByTheApplicationEmptiesTheFieldOnTheNextScan) {
    ComBox* box = Make(4, 2);
    ClickBox();
    ASSERT_NE(Drop(), nullptr);
    box->Close();
    EXPECT_EQ(PopupCount(), 0u);
    EXPECT_TRUE(box->canOpen && !box->isOpen);
    h.Frame();
    EXPECT_EQ(box->selected, -1);
    EXPECT_EQ(selects, (std::vector<Report>{{"(null)", -1}}));
    box->Close();  // nothing open: nothing happens
    h.Frame();
    EXPECT_EQ(selects.size(), 1u);
}

// The list outlives neither its box nor its window, whoever goes first and from wherever.
TEST_F(ComBoxTest, BoxOrWindowGoingWhileTheListIsOpen) {
    static ComBox* doomed = nullptr;
    static FrameWindow* doomedWindow = nullptr;
    doomed = Make(4, 0);
    ClickBox();
    ASSERT_NE(Drop(), nullptr);
    // The box destroyed from the list's own choice callback.
    Drop()->onChoose = [](FlyListBox*, int) {
        delete doomed;
        doomed = nullptr;
    };
    h.Click(kDropRowX, DropRowY(1));
    h.Frame(2);
    EXPECT_EQ(PopupCount(), 0u);
    EXPECT_EQ(w->children->first, nullptr);

    // The window destroyed while the list is open.
    Make(4, 0);
    ClickBox();
    ASSERT_NE(Drop(), nullptr);
    delete w;
    w = nullptr;
    EXPECT_EQ(PopupCount(), 0u);
    h.Frame(2);

    // Another window activated while the list is open closes it without an answer.
    w = new FrameWindow(0, 0, 400, 300, "Combo", h.desktop);
    doomedWindow = new FrameWindow(420, 300, 200, 150, "Other", h.desktop);
    w->Activate();
    ComBox* box = Make(4, 2);
    ClickBox();
    ASSERT_NE(Drop(), nullptr);
    doomedWindow->Activate();
    EXPECT_EQ(PopupCount(), 0u);
    w->Activate();
    h.Frame(2);
    EXPECT_EQ(box->selected, 2);
    EXPECT_TRUE(box->canOpen);
    ClickBox();
    EXPECT_NE(Drop(), nullptr);
}

}  // namespace
