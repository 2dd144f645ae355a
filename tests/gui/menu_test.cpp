// The menu bar and its pull-downs through the real mouse: press-drag-release and click choices,
// the bar keeping its pull-down open after a release on it, greyed entries and separators,
// cascading menus, switching between entries, and where everything is drawn.
#include "gui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gui/harness.h"
#include "tests/gui/widget_model.h"
#include "text_images/font.h"

namespace {

using guitest::GuiHarness;

std::vector<std::string> fired;
void OnOpen() { fired.push_back("Open"); }
void OnClose() { fired.push_back("Close"); }
void OnSeparator() { fired.push_back("separator"); }
void OnExit() { fired.push_back("Exit"); }
void OnFirst() { fired.push_back("first.mpg"); }
void OnSecond() { fired.push_back("second.ogv"); }
void OnPlay() { fired.push_back("Play"); }
void OnLoop() { fired.push_back("Loop"); }

MenuItem recent[] = {
    {"first.mpg", 0, nullptr, 1, OnFirst},
    {"second.ogv", 0, nullptr, 1, OnSecond},
};
MenuItem fileItems[] = {
    {"Open", 0, nullptr, 1, OnOpen},
    {"", 0, nullptr, 1, OnSeparator},
    {"Close", 0, nullptr, 0, OnClose},
    {"Recent", 2, recent, 1, nullptr},
    {"Exit", 0, nullptr, 1, OnExit},
};
MenuItem playItems[] = {
    {"Play", 0, nullptr, 1, OnPlay},
    {"Loop", 0, nullptr, 1, OnLoop},
};
MenuItem optionItems[] = {
    {"Smooth", 0, nullptr, 1, OnLoop},
};
MenuItem bar[] = {
    {"File", 5, fileItems, 1, nullptr},
    {"Play", 2, playItems, 1, nullptr},
    {"Options", 1, optionItems, 0, nullptr},
    {"?", 0, nullptr, 1, nullptr},
};
MenuItem root = {"", 4, bar, 1, nullptr};

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok) << h.error;
        fired.clear();
        fileItems[2].enabled = 0;
        bar[2].enabled = 0;
        w = new FrameWindow(20, 10, 500, 400, "Player", h.desktop);
        ASSERT_TRUE(w->Usable());
        menu = new Menu(w, &root);
        h.Frame();
        lineHeight = h.LineHeight();
        // The bar covers the client's top: y from client maxY - 6 - lineHeight to maxY.
        barTop = w->y1 + w->client.orgY + w->client.maxY;
        barBottom = barTop - 6 - lineHeight;
        barLeft = w->x1 + w->client.orgX + w->client.minX;
    }
    // Desktop x of bar entry i's left edge: each entry spans its text's width + 13.
    int EntryLeft(int i) const {
        int x = barLeft;
        for (int k = 0; k < i; ++k) x += MeasureText(bar[k].text) + 13;
        return x;
    }
    int EntryX(int i) const { return EntryLeft(i) + 6; }
    int BarY() const { return barTop - 8; }
    FlyObj* Popup(int i) const {
        ListNode* n = h.desktop->popups->first;
        for (; n && i > 0; --i) n = n->next;
        return n ? n->As<FlyObj>() : nullptr;
    }
    int PopupCount() const {
        int n = 0;
        for (ListNode* p = h.desktop->popups->first; p; p = p->next) ++n;
        return n;
    }
    // Middle of item i of a pull-down: items are lineHeight + 1 apart from y2 - 4 downward.
    int ItemY(const FlyObj* p, int i) const { return p->y2 - 4 - (lineHeight + 1) * i - lineHeight / 2; }

    GuiHarness h;
    FrameWindow* w = nullptr;
    Menu* menu = nullptr;
    int lineHeight = 0, barTop = 0, barBottom = 0, barLeft = 0;
};

TEST_F(MenuTest, PressOnFileDragToAnItemAndReleaseFiresIt) {
    h.MoveTo(EntryX(0), BarY());
    h.Press();
    h.Frame();
    ASSERT_EQ(PopupCount(), 1);
    FlyObj* pull = Popup(0);
    // Hanging below the entry, its top edge 2 pixels above the bar's bottom edge, sized for
    // five items and as wide as the widest text + 30.
    EXPECT_EQ(pull->x1, EntryLeft(0));
    EXPECT_EQ(pull->y2, barBottom + 2);
    EXPECT_EQ(pull->height, (lineHeight + 1) * 5 + 8);
    EXPECT_EQ(pull->width, MeasureText("Recent") + 30);
    EXPECT_TRUE(w->menuOpen);
    EXPECT_EQ(h.desktop->kit->mouseFree, 0) << "the bar holds the button";

    h.MoveTo(pull->x1 + 20, ItemY(pull, 4));
    h.Frame();
    h.Release();
    h.Frame();
    EXPECT_EQ(fired, (std::vector<std::string>{"Exit"}));
    EXPECT_EQ(PopupCount(), 0);
    h.Frame();
    EXPECT_FALSE(w->menuOpen);
    EXPECT_EQ(menu->selected, -1);
    EXPECT_EQ(h.desktop->kit->mouseFree, 1);
}

TEST_F(MenuTest, ReleaseOnTheBarLeavesThePullDownOpenAndAClickChooses) {
    h.Click(EntryX(1), BarY());
    ASSERT_EQ(PopupCount(), 1);
    EXPECT_EQ(h.desktop->kit->mouseFree, 1) << "released: the mouse is free again";
    EXPECT_TRUE(w->menuOpen);
    h.Frame(5);
    EXPECT_EQ(PopupCount(), 1);
    FlyObj* pull = Popup(0);
    EXPECT_EQ(pull->x1, EntryLeft(1));
    h.Click(pull->x1 + 10, ItemY(pull, 1));
    EXPECT_EQ(fired, (std::vector<std::string>{"Loop"}));
    EXPECT_EQ(PopupCount(), 0);
}

// The bar destroyed while it holds the button (the application rebuilding its menu): the mouse
// must come back, or nothing could ever close the pull-down or take a click again.
TEST_F(MenuTest, BarDestroyedWhileHoldingTheButtonGivesTheMouseBack) {
    h.MoveTo(EntryX(0), BarY());
    h.Press();
    h.Frame();
    ASSERT_EQ(PopupCount(), 1);
    ASSERT_EQ(h.desktop->kit->mouseFree, 0);
    delete menu;
    menu = nullptr;
    EXPECT_EQ(h.desktop->kit->mouseFree, 1);
    EXPECT_FALSE(w->menuOpen);
    h.Release();
    h.Frame();
    h.Click(w->x1 + 200, w->y1 + 100);
    EXPECT_EQ(PopupCount(), 0) << "a click outside closes the orphaned pull-down";
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(h.desktop->kit->mouseFree, 1);
}

TEST_F(MenuTest, AClickOutsideClosesTheMenuWithoutAChoice) {
    h.Click(EntryX(0), BarY());
    ASSERT_EQ(PopupCount(), 1);
    h.Click(400, 100);
    EXPECT_EQ(PopupCount(), 0);
    h.Frame();
    EXPECT_FALSE(w->menuOpen);
    EXPECT_TRUE(fired.empty());
}

TEST_F(MenuTest, GreyedEntriesAndSeparatorsAreNeverChosen) {
    // A greyed bar entry opens nothing.
    h.Click(EntryX(2), BarY());
    EXPECT_EQ(PopupCount(), 0);
    EXPECT_FALSE(w->menuOpen);

    h.Click(EntryX(0), BarY());
    FlyObj* pull = Popup(0);
    ASSERT_NE(pull, nullptr);
    for (int item : {1, 2}) {  // the separator, the greyed "Close"
        h.Click(pull->x1 + 10, ItemY(pull, item));
        EXPECT_EQ(PopupCount(), 1) << "item " << item;
        EXPECT_EQ(static_cast<FlyMenu*>(pull)->selected, -1) << "item " << item;
    }
    // Dragging over them from an enabled item and releasing there chooses nothing either.
    h.MoveTo(pull->x1 + 10, ItemY(pull, 0));
    h.Press();
    h.Frame();
    h.MoveTo(pull->x1 + 10, ItemY(pull, 2));
    h.Frame();
    h.Release();
    h.Frame();
    EXPECT_TRUE(fired.empty());

    // Enabled at run time, it works at once.
    fileItems[2].enabled = 1;
    h.Click(pull->x1 + 10, ItemY(pull, 2));
    EXPECT_EQ(fired, (std::vector<std::string>{"Close"}));
}

TEST_F(MenuTest, ACascadingItemOpensItsSubMenuAndAnotherItemClosesIt) {
    h.Click(EntryX(0), BarY());
    FlyObj* pull = Popup(0);
    ASSERT_NE(pull, nullptr);
    h.MoveTo(pull->x1 + 10, ItemY(pull, 3));
    h.Frame();
    ASSERT_EQ(PopupCount(), 2);
    FlyObj* sub = Popup(1);
    // To the right of the pull-down, overlapping it by 3 pixels, its first item level with
    // "Recent": the top edge one pixel below the item's band.
    EXPECT_EQ(sub->x1, pull->x2 - 3);
    EXPECT_EQ(sub->y2, pull->y2 - 5 - (lineHeight + 1) * 3);
    EXPECT_EQ(sub->height, (lineHeight + 1) * 2 + 8);

    h.MoveTo(pull->x1 + 10, ItemY(pull, 0));
    h.Frame();
    EXPECT_EQ(PopupCount(), 1) << "pointing at Open closes the sub-menu";

    h.MoveTo(pull->x1 + 10, ItemY(pull, 3));
    h.Frame();
    sub = Popup(1);
    ASSERT_NE(sub, nullptr);
    // Into the sub-menu and click its second item.
    h.Click(sub->x1 + 15, ItemY(sub, 1));
    EXPECT_EQ(fired, (std::vector<std::string>{"second.ogv"}));
    EXPECT_EQ(PopupCount(), 0);
}

TEST_F(MenuTest, HoveringAnotherEntryWhileOpenSwitchesPullDowns) {
    h.Click(EntryX(0), BarY());
    ASSERT_EQ(PopupCount(), 1);
    h.MoveTo(EntryX(1), BarY());
    h.Frame();
    ASSERT_EQ(PopupCount(), 1);
    EXPECT_EQ(Popup(0)->x1, EntryLeft(1));
    EXPECT_EQ(menu->selected, 1);
    // The greyed entry is passed over: the pull-down of "Play" stays.
    h.MoveTo(EntryX(2), BarY());
    h.Frame();
    EXPECT_EQ(menu->selected, 1);
    EXPECT_EQ(Popup(0)->x1, EntryLeft(1));
}

TEST_F(MenuTest, BarAndPullDownPixels) {
    // Under the bar: a black line on its bottom row and a shadow line above it.
    EXPECT_EQ(h.ScreenPixel(barLeft + 100, barBottom), model::kBlack);
    EXPECT_EQ(h.ScreenPixel(barLeft + 100, barBottom + 1), model::kShadow);
    h.Click(EntryX(0), BarY());
    h.Frame();
    // The open entry on the selection colour, from its left edge to 6 past its text.
    EXPECT_EQ(h.ScreenPixel(EntryLeft(0) + 1, barTop - 4), model::kSelection);
    // The pull-down's raised frame (black outer right column) and the separator's etched line
    // (shadow at the middle of its row, light below).
    FlyObj* pull = Popup(0);
    EXPECT_EQ(h.ScreenPixel(pull->x2, pull->y1 + 10), model::kBlack);
    const int textY = (pull->y2 - 4 - CurrentFont.top) - (lineHeight + 1);
    const int etched = textY + lineHeight / 2 + CurrentFont.bottom;
    EXPECT_EQ(h.ScreenPixel(pull->x1 + 20, etched), model::kShadow);
    EXPECT_EQ(h.ScreenPixel(pull->x1 + 20, etched - 1), model::kLight);
    // The greyed "Close" has light pixels (the emboss) and no black ones.
    int light = 0, black = 0;
    const int row = (pull->y2 - 4 - CurrentFont.top) - (lineHeight + 1) * 2;
    for (int y = row + CurrentFont.bottom - 1; y <= row + CurrentFont.top; ++y) {
        for (int x = pull->x1 + 4; x < pull->x2 - 12; ++x) {
            const uint32_t p = h.ScreenPixel(x, y);
            light += p == model::kLight;
            black += p == model::kBlack;
        }
    }
    EXPECT_GT(light, 10);
    EXPECT_EQ(black, 0);
    // The cascade arrow of "Recent", black, at (x2 - 10, its baseline).
    const int recentY = (pull->y2 - 4 - CurrentFont.top) - (lineHeight + 1) * 3;
    EXPECT_EQ(h.ScreenPixel(pull->x2 - 10, recentY + 2), model::kBlack);
}

TEST_F(MenuTest, TheBarPassesTheFocusOn) {
    menu->SetFocus();
    EXPECT_FALSE(menu->focused);
    EXPECT_EQ(w->FocusedChild(), nullptr);
}

}  // namespace
