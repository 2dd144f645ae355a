// Message boxes through the real keyboard and mouse: their width, centring and button places
// against numbers worked out from the box's rules, the closing order, and the stack's limit.
#include "gui/msgbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/boxes.h"
#include "gui/buttons.h"
#include "gui/desktop.h"
#include "tests/gui/harness.h"
#include "text_images/font.h"

namespace {

using guitest::GuiHarness;

// Compared for equality with what ScreenPixel returns, so these are in the screen's own pixel
// format.
constexpr uint32_t kBlack = 0x0000, kFace = 0xA534, kLight = 0xE71C, kCaption = 0x000F;

// Both corners belong to the rectangle: the pixel checks find a button's edge at x2 and the
// window's face at x2 + 1.
struct Rect {
    int x1, y1, x2, y2;
};

// What a box must look like, from its texts alone, on a 640 x 480 screen with line height 13.
struct BoxModel {
    // Size and position are in screen coordinates; the rectangles on the next line are client
    // coordinates and stay all zero for a button the box doesn't have.
    int width = 0, height = 0, x = 0, y = 0;
    Rect ok{}, retry{}, cancel{}, label{};
};

// A null retry or cancel means no such button. For "Hi" with a lone "Ok" no wider than 60: w = 90,
// total = 90, width = max(120, text + 30, 150) = 150, x = 320 - 75 = 245, y = 240 - 52 = 188. Then
// left = 72 - 45 = 27, so ok is {27, 10, 117, 34}, and the label is {0, 41, 143, 67}.
BoxModel Model(const char* text, const char* ok, const char* retry, const char* cancel) {
    const int lh = 13;
    int w = MeasureText(ok);
    if (retry) w = std::max(w, MeasureText(retry));
    if (cancel) w = std::max(w, MeasureText(cancel));
    w = std::max(90, w + 30);
    const int n = 1 + (retry != nullptr) + (cancel != nullptr);
    // Any box with a retry button counts 20, even without cancel; ok with cancel alone counts 10;
    // a lone ok counts nothing. With 90 wide buttons the totals are 290 for three, 200 for ok and
    // retry, 190 for ok and cancel.
    const int gap = retry ? 20 : (n == 2 ? 10 : 0);
    const int total = n * w + gap;
    BoxModel m;
    m.width = std::max({total + 30, MeasureText(text) + 30, 150});
    m.height = 8 * lh;
    m.x = 320 - m.width / 2;
    m.y = 240 - 4 * lh;
    // Each half is truncated by itself, so the terms can't be merged. For width 154 and total 91
    // this gives 74 - 45 = 29, while (148 - 91) / 2 would give 28.
    const int left = (m.width - 6) / 2 - total / 2;
    m.ok = {left, 10, left + w, lh + 21};
    if (retry) m.retry = {left + 10 + w, 10, left + 10 + 2 * w, lh + 21};
    // With three 90 wide buttons left is 12, so ok starts at 12, retry at 112 and cancel at 212.
    // Without retry, ok ends at 102 and cancel starts at 122.
    const int c = retry ? left + 20 + 2 * w : left + 20 + w;
    if (cancel) m.cancel = {c, 10, c + w, lh + 21};
    const int clientMaxX = m.width - 7, clientMaxY = m.height - 11 - lh;
    m.label = {0, clientMaxY - 3 * lh, clientMaxX, clientMaxY - lh};
    return m;
}

// Keeps the order of the window's child list. The dynamic_cast also accepts classes derived from
// T, so ask for the most specific type that is meant.
template <class T>
std::vector<T*> ChildrenOf(FrameWindow* w) {
    std::vector<T*> out;
    for (ListNode* n = w->children->first; n; n = n->next)
        if (T* t = dynamic_cast<T*>(n->As<Child>())) out.push_back(t);
    return out;
}

// The first button with that caption wins, so the captions within one box must differ for a test
// to tell its buttons apart. Null when none matches.
Button* ButtonOf(FrameWindow* w, const char* caption) {
    for (Button* b : ChildrenOf<Button>(w))
        if (b->caption == caption) return b;
    return nullptr;
}

// Counts the main window too: with the fixture's main window and one open box the answer is 2.
int WindowCount(Desktop* d) {
    int n = 0;
    for (ListNode* node = d->windows->first; node; node = node->next) ++n;
    return n;
}

// Looks the pointer up in the window list, so tests can ask about a box that may already be
// destroyed without reading through its pointer.
bool HasWindow(Desktop* d, const FrameWindow* w) { return d->windows->Contains(w); }

// What the callbacks saw.
std::vector<std::string> gLog;
// The box callbacks take no arguments, so Seen reaches the desktop through this pointer; SetUp
// points it at the current test's desktop.
Desktop* gDesk = nullptr;
FrameWindow* gActiveInCallback = nullptr;
// This and the next count start at -1, which no real count can be. SetUp doesn't reset them, so
// read them only after a callback has run in the same test.
int gCountInCallback = -1;
int gWindowsInCallback = -1;

// Takes its snapshot while the box is still closing, because the active window, stack depth and
// window count seen at that moment can't be recovered once the click or key has been handled.
void Seen(const char* what) {
    gLog.push_back(what);
    gActiveInCallback = gDesk->ActiveWindow();
    gCountInCallback = MsgBoxCount();
    gWindowsInCallback = WindowCount(gDesk);
}
void OnOk() { Seen("ok"); }
void OnRetry() { Seen("retry"); }
void OnCancel() { Seen("cancel"); }
void OpenAnother() {
    // Logged before the new box opens, so the snapshot shows the state the closing box left, not
    // the one with "Second" on top.
    Seen("another");
    MsgBox(gDesk, "Second", "Opened from a callback", "Ok", OnOk, nullptr, nullptr, nullptr, nullptr);
}

class MsgBoxTest : public ::testing::Test {
protected:
    // The fatal checks end the set-up early, and GoogleTest then skips the test body, so no test
    // runs on a harness that failed to start.
    void SetUp() override {
        ASSERT_TRUE(h.ok) << h.error;
        // Model has this line height built in; with another font height all its vertical numbers
        // would be off.
        ASSERT_EQ(h.LineHeight(), 13);
        // The depth is shared by all tests in the process, so each starts from 8 whatever the
        // previous one set. Setting it also closes boxes left open.
        SetMsgBoxDepth(8);
        gLog.clear();
        gDesk = h.desktop;
        gActiveInCallback = nullptr;
        main = new FrameWindow(0, 0, 640, 480, "Main", h.desktop);
        h.Frame();
    }
    // Runs before the member h is destroyed, so leftover boxes are closed while their desktop
    // still exists.
    void TearDown() override { SetMsgBoxDepth(8); }

    // Screen coordinates of a client point of the window.
    static int SX(const FrameWindow* w, int x) { return guitest::ClientToDesktopX(w, x); }
    static int SY(const FrameWindow* w, int y) { return guitest::ClientToDesktopY(w, y); }
    // Aims at the middle of a client rectangle, so an edge that is a pixel off doesn't change
    // which button is hit.
    void ClickButton(FrameWindow* w, const Rect& r) { h.Click(SX(w, (r.x1 + r.x2) / 2), SY(w, (r.y1 + r.y2) / 2)); }

    GuiHarness h;
    FrameWindow* main = nullptr;
};

TEST_F(MsgBoxTest, WidthCentringAndButtonPlacesFollowTheTexts) {
    struct Case {
        const char* what;
        const char* text;
        const char* ok;
        const char* retry;
        const char* cancel;
    } cases[] = {
        {"short text, lone button: 150 wide", "Hi", "Ok", nullptr, nullptr},
        {"text wider than the buttons", "This message is a good deal wider than the smallest box is", "Ok", nullptr,
         nullptr},
        {"two buttons, cancel 20 pixels right of ok", "Two", "Ok", nullptr, "Cancel"},
        {"three buttons", "Invalide drive !", "Ok", "Retry", "Cancel"},
        {"retry without cancel", "Again?", "Ok", "Retry", nullptr},
        {"a wide caption widens every button", "x", "A rather long button caption", nullptr, "No"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BoxModel m = Model(c.text, c.ok, c.retry, c.cancel);
        // All three callbacks are passed even where the caption is null: it is the caption that
        // decides whether a button exists, which the button count below confirms.
        MsgBox(h.desktop, "Caption", c.text, c.ok, OnOk, c.retry, OnRetry, c.cancel, OnCancel);
        h.Frame();
        FrameWindow* w = h.desktop->ActiveWindow();
        // Fatal, because if no box had opened the checks below would measure the wrong window.
        ASSERT_NE(w, main);
        EXPECT_EQ(w->caption, "Caption");
        EXPECT_EQ(w->x1, m.x);
        EXPECT_EQ(w->y1, m.y);
        EXPECT_EQ(w->width, m.width);
        EXPECT_EQ(w->height, m.height);
        if (std::string(c.text) == "Hi") {
            EXPECT_EQ(w->width, 150);
        }

        auto labels = ChildrenOf<Label>(w);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0]->text, c.text);
        EXPECT_EQ(labels[0]->alignment, 1);
        EXPECT_EQ(labels[0]->x1, m.label.x1);
        EXPECT_EQ(labels[0]->y1, m.label.y1);
        EXPECT_EQ(labels[0]->x2, m.label.x2);
        EXPECT_EQ(labels[0]->y2, m.label.y2);

        struct Expect {
            const char* caption;
            Rect r;
            bool isDefault;
        } expects[] = {{c.ok, m.ok, true}, {c.retry, m.retry, false}, {c.cancel, m.cancel, false}};
        int buttons = 0;
        for (const Expect& e : expects) {
            // A null caption means this case has no such button, and its model rectangle is all
            // zeros.
            if (!e.caption) continue;
            ++buttons;
            Button* b = ButtonOf(w, e.caption);
            ASSERT_NE(b, nullptr) << e.caption;
            EXPECT_EQ(b->x1, e.r.x1) << e.caption;
            EXPECT_EQ(b->x2, e.r.x2) << e.caption;
            EXPECT_EQ(b->y1, e.r.y1) << e.caption;
            EXPECT_EQ(b->y2, e.r.y2) << e.caption;
            // On the screen: the black outer edge on the right, the window's face just left of it,
            // and the heavy black frame only on the default button.
            EXPECT_EQ(h.ScreenPixel(SX(w, e.r.x2), SY(w, e.r.y1 + 5)), kBlack) << e.caption;
            EXPECT_EQ(h.ScreenPixel(SX(w, e.r.x1 - 1), SY(w, e.r.y1 + 5)), kFace) << e.caption;
            EXPECT_EQ(h.ScreenPixel(SX(w, e.r.x2 + 1), SY(w, e.r.y1 + 5)), kFace) << e.caption;
            EXPECT_EQ(h.ScreenPixel(SX(w, e.r.x1), SY(w, e.r.y2)), e.isDefault ? kBlack : kFace) << e.caption;
            EXPECT_EQ(h.ScreenPixel(SX(w, e.r.x1 + 1), SY(w, e.r.y2 - 1)), kLight) << e.caption;
        }
        // The loop only finds the buttons it looks for; the total catches an extra one.
        EXPECT_EQ(static_cast<int>(ChildrenOf<Button>(w).size()), buttons);
        // The caption bar of the active box.
        EXPECT_EQ(h.ScreenPixel(w->x2 - 6, w->y2 - 6), kCaption);

        Button* ok = ButtonOf(w, c.ok);
        EXPECT_EQ(w->DefaultButton(), ok);
        // Three outcomes: a cancel button when there is one, the lone ok when it is the only
        // button, and none for ok with retry, where two buttons exist but neither stands for
        // cancel.
        EXPECT_EQ(w->CancelButton(), c.cancel ? ButtonOf(w, c.cancel) : (buttons == 1 ? ok : nullptr));
        // Closes the box without pressing a button. Unlike a button press this leaves no window
        // active, so main is activated again below and the next case starts as the first one did.
        SetMsgBoxDepth(8);
        h.Frame();
        EXPECT_EQ(h.desktop->ActiveWindow(), nullptr);
        main->Activate();
    }
}

TEST_F(MsgBoxTest, TheTextIsCentredInTheBox) {
    const char* text = "Centred";
    MsgBox(h.desktop, "C", text, "Ok", nullptr, nullptr, nullptr, nullptr, nullptr);
    h.Frame();
    FrameWindow* w = h.desktop->ActiveWindow();
    const BoxModel m = Model(text, "Ok", nullptr, nullptr);
    // Starting values that any ink replaces. If no black pixel is found, maxX stays below minX and
    // the fatal check after the scan stops the test.
    int minX = 1 << 30, maxX = -1;
    // Scans the label's rows across the box, leaving out the columns next to the box's sides so
    // that a black border there isn't taken for text.
    for (int y = SY(w, m.label.y1); y <= SY(w, m.label.y2); ++y)
        for (int x = w->x1; x < w->x2; ++x)
            if (h.ScreenPixel(x, y) == kBlack && x > w->x1 + 3 && x < w->x2 - 3) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    ASSERT_GT(maxX, minX);
    // Centred on the label's inset rectangle: the ink lies within the text's advance from there,
    // with at most a glyph's side bearing left over at either end.
    const int advance = MeasureText(text);
    // The 3 pixel insets cancel out in the sum but matter to the rule. With a label from 0 to 143
    // and an advance of 43, the text starts at client x (3 + 140 - 43) / 2 = 50.
    const int start = SX(w, (m.label.x1 + 3 + m.label.x2 - 3 - advance) / 2);
    EXPECT_GE(minX, start);
    EXPECT_LT(maxX, start + advance);
    EXPECT_LE(minX - start, 2);
    EXPECT_LE(start + advance - 1 - maxX, 2);
}

TEST_F(MsgBoxTest, ClosingActivatesThePreviousWindowThenCallsBackThenDestroys) {
    MsgBox(h.desktop, "Q", "Sure?", "Ok", OnOk, nullptr, nullptr, "Cancel", OnCancel);
    h.Frame();
    FrameWindow* box = h.desktop->ActiveWindow();
    ASSERT_NE(box, main);
    // Saved now because the box is gone after the click, and the same screen point is looked at
    // again at the end.
    const int captionX = box->x2 - 6, captionY = box->y2 - 6;
    EXPECT_EQ(h.ScreenPixel(captionX, captionY), kCaption);
    EXPECT_EQ(MsgBoxCount(), 1);
    EXPECT_EQ(WindowCount(h.desktop), 2);
    // The log is checked straight after, so the click must be fully handled by the time this
    // returns.
    ClickButton(box, Model("Sure?", "Ok", nullptr, "Cancel").cancel);
    EXPECT_EQ(gLog, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(gActiveInCallback, main);
    // The box has left the stack before its callback runs, so a callback finds the room free for a
    // box of its own.
    EXPECT_EQ(gCountInCallback, 0);
    EXPECT_EQ(gWindowsInCallback, 2);  // the box goes after its callback
    EXPECT_EQ(WindowCount(h.desktop), 1);
    EXPECT_FALSE(HasWindow(h.desktop, box));
    EXPECT_EQ(h.desktop->ActiveWindow(), main);
    // Its picture went with it: the main window shows there again.
    h.Frame();
    EXPECT_EQ(h.ScreenPixel(captionX, captionY), kFace);
}

TEST_F(MsgBoxTest, EnterPressesOkEscCancelAndALoneOkIsBoth) {
    struct Case {
        const char* cancel;
        uint8_t key;
        const char* expected;
    } cases[] = {
        {"Cancel", 0x1C, "ok"},
        {"Cancel", 0x01, "cancel"},
        {nullptr, 0x1C, "ok"},
        {nullptr, 0x01, "ok"},
    };
    for (const Case& c : cases) {
        gLog.clear();
        // OnCancel is passed even when there is no cancel button. In the last case Esc must still
        // log "ok", which shows that the key pressed the ok button and the unused callback stayed
        // silent.
        MsgBox(h.desktop, "K", "Keys", "Ok", OnOk, nullptr, nullptr, c.cancel, OnCancel);
        h.Frame();
        h.TypeKey(c.key);
        h.Frame(2);
        EXPECT_EQ(gLog, (std::vector<std::string>{c.expected})) << "key " << int(c.key) << " cancel " << !!c.cancel;
        EXPECT_EQ(MsgBoxCount(), 0);
        EXPECT_EQ(h.desktop->ActiveWindow(), main);
    }
}

TEST_F(MsgBoxTest, RetryCallsItsOwnCallback) {
    MsgBox(h.desktop, "R", "Invalide drive !", "Ok", OnOk, "Retry", OnRetry, "Cancel", OnCancel);
    h.Frame();
    // Retry is the middle of three buttons, so a wrong place or a mixed-up callback would log
    // "ok", "cancel" or nothing.
    ClickButton(h.desktop->ActiveWindow(), Model("Invalide drive !", "Ok", "Retry", "Cancel").retry);
    EXPECT_EQ(gLog, (std::vector<std::string>{"retry"}));
}

TEST_F(MsgBoxTest, TheNinthNestedBoxIsNotShown) {
    std::vector<FrameWindow*> boxes;
    for (int i = 0; i < 9; ++i) {
        // The text comes from a temporary string that dies at the end of this statement, so the
        // pointer is good only during the call.
        MsgBox(h.desktop, "N", ("Box " + std::to_string(i)).c_str(), "Ok", OnOk, nullptr, nullptr, nullptr, nullptr);
        h.Frame();
        // The ninth call opens nothing, so it records the eighth box a second time; the comparison
        // of the last two entries relies on that.
        boxes.push_back(h.desktop->ActiveWindow());
    }
    EXPECT_EQ(MsgBoxCount(), 8);
    // Eight boxes and the main window.
    EXPECT_EQ(WindowCount(h.desktop), 9);
    EXPECT_EQ(boxes[8], boxes[7]);
    // Closing each activates the one beneath, down to the main window.
    for (int i = 7; i >= 0; --i) {
        // Fatal, so that Enter isn't sent to the wrong box and the later steps don't fail for a
        // misleading reason.
        ASSERT_EQ(h.desktop->ActiveWindow(), boxes[static_cast<size_t>(i)]);
        h.TypeKey(0x1C);
        h.Frame(2);
        EXPECT_EQ(h.desktop->ActiveWindow(), i > 0 ? boxes[static_cast<size_t>(i - 1)] : main);
    }
    EXPECT_EQ(gLog.size(), 8u);
    EXPECT_EQ(MsgBoxCount(), 0);
}

TEST_F(MsgBoxTest, ADepthOfTwoShowsTwoAndChangingItClosesTheOpenBoxes) {
    SetMsgBoxDepth(2);
    // No frame runs between the calls: the limit holds at the call itself, and the third box is
    // dropped rather than queued for later.
    for (int i = 0; i < 3; ++i) MsgBox(h.desktop, "D", "Depth", "Ok", OnOk, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(MsgBoxCount(), 2);
    EXPECT_EQ(WindowCount(h.desktop), 3);
    // Closes both open boxes at once, leaving only the main window, and calls none of their
    // callbacks, as the empty log shows.
    SetMsgBoxDepth(0);
    EXPECT_EQ(WindowCount(h.desktop), 1);
    EXPECT_TRUE(gLog.empty());
    MsgBox(h.desktop, "D", "None fit", "Ok", OnOk, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(MsgBoxCount(), 0);
    // A negative depth acts like zero: no box fits, and the call does nothing.
    SetMsgBoxDepth(-3);
    MsgBox(h.desktop, "D", "None fit", "Ok", OnOk, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(WindowCount(h.desktop), 1);
}

TEST_F(MsgBoxTest, ACallbackMayOpenTheNextBox) {
    MsgBox(h.desktop, "First", "Opens another", "Ok", OpenAnother, nullptr, nullptr, nullptr, nullptr);
    h.Frame();
    FrameWindow* first = h.desktop->ActiveWindow();
    h.TypeKey(0x1C);
    h.Frame(2);
    // The first box is destroyed after its callback has opened this one, and that destruction must
    // not take the activation away from it.
    FrameWindow* second = h.desktop->ActiveWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, main);
    EXPECT_FALSE(HasWindow(h.desktop, first));
    EXPECT_EQ(second->caption, "Second");
    // The first box gave up its place before calling back, so only the second counts. The window
    // total of 2 is main and the second box.
    EXPECT_EQ(MsgBoxCount(), 1);
    EXPECT_EQ(WindowCount(h.desktop), 2);
    h.TypeKey(0x1C);
    h.Frame(2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"another", "ok"}));
    // Main was already active again when the second box opened, so it is the window that box
    // returns to, not the destroyed first one.
    EXPECT_EQ(h.desktop->ActiveWindow(), main);
    EXPECT_EQ(MsgBoxCount(), 0);
}

TEST_F(MsgBoxTest, AButtonOfALowerBoxClosesThatBox) {
    MsgBox(h.desktop, "Lower", "Lower", "Ok", OnOk, nullptr, nullptr, nullptr, nullptr);
    FrameWindow* lower = h.desktop->ActiveWindow();
    // Its ok button logs "cancel", so the log tells which of the two boxes was closed.
    MsgBox(h.desktop, "Upper", "Upper", "Ok", OnCancel, nullptr, nullptr, nullptr, nullptr);
    FrameWindow* upper = h.desktop->ActiveWindow();
    // Enter goes to the active window, so this directs it at the box lower on the stack.
    lower->Activate();
    h.Frame();
    h.TypeKey(0x1C);
    h.Frame(2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"ok"}));
    EXPECT_FALSE(HasWindow(h.desktop, lower));
    EXPECT_TRUE(HasWindow(h.desktop, upper));
    // The lower box leaves from beneath the upper one, which keeps its window and its place.
    EXPECT_EQ(MsgBoxCount(), 1);
}

TEST_F(MsgBoxTest, ErrorBoxesAreCaptionedErrorWithAPlainCancel) {
    ErrorBox(h.desktop, "Select a file !", "Ok", OnOk, "Cancel");
    h.Frame();
    FrameWindow* w = h.desktop->ActiveWindow();
    EXPECT_EQ(w->caption, "Error");
    EXPECT_EQ(ChildrenOf<Button>(w).size(), 2u);
    // ErrorBox takes a cancel caption but no callback for it, so Esc closes the box and the log
    // stays empty.
    h.TypeKey(0x01);
    h.Frame(2);
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(MsgBoxCount(), 0);
    // Without a cancel caption the lone ok also answers Esc, so this time the same key does log
    // "ok".
    ErrorBox(h.desktop, "Select a drive !", "Ok", OnOk);
    h.Frame();
    EXPECT_EQ(ChildrenOf<Button>(h.desktop->ActiveWindow()).size(), 1u);
    h.TypeKey(0x01);
    h.Frame(2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"ok"}));
}

TEST_F(MsgBoxTest, ABoxWithNoWindowBeforeItLeavesNoneActive) {
    // With no active window when the box opens there is nothing to go back to, and closing it must
    // not pick main just because it is there.
    main->Deactivate();
    MsgBox(h.desktop, "Alone", "Alone", "Ok", OnOk, nullptr, nullptr, nullptr, nullptr);
    h.Frame();
    h.TypeKey(0x1C);
    h.Frame(2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"ok"}));
    EXPECT_EQ(h.desktop->ActiveWindow(), nullptr);
    EXPECT_FALSE(main->active);
    EXPECT_EQ(WindowCount(h.desktop), 1);
}

// Boxes left open when their desktop went do not take room on the stack afterwards.
TEST(MsgBoxStack, BoxesOfAGoneDesktopLeaveTheStack) {
    // This test doesn't use the fixture, so it sets the depth itself. Two is just enough for the
    // boxes below, so entries left behind would keep box "C" from opening.
    SetMsgBoxDepth(2);
    {
        // Lives only in this inner block: its desktop goes at the closing brace with both boxes
        // still open.
        GuiHarness first;
        ASSERT_TRUE(first.ok) << first.error;
        MsgBox(first.desktop, "A", "A", "Ok", nullptr, nullptr, nullptr, nullptr, nullptr);
        MsgBox(first.desktop, "B", "B", "Ok", nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(MsgBoxCount(), 2);
    }
    GuiHarness second;
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(MsgBoxCount(), 0);
    MsgBox(second.desktop, "C", "C", "Ok", nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(MsgBoxCount(), 1);
    EXPECT_EQ(second.desktop->ActiveWindow()->caption, "C");
    SetMsgBoxDepth(8);  // closes it while its desktop still stands
    EXPECT_EQ(second.desktop->ActiveWindow(), nullptr);
}

}  // namespace
