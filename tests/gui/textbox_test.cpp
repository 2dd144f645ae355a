// The edit field typed into through the real keyboard handler and key maps: insert and
// overwrite, editing keys and the keypad rule, the width limit, scrolling to the caret, masks,
// callbacks, and the caret blinking on the virtual clock, checked against a model of the field.
#include "gui/textbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/keyboard.h"
#include "devices/timer.h"
#include "gui/buttons.h"
#include "tests/gui/harness.h"
#include "tests/gui/widget_model.h"

using guitest::ClientToDesktopX;
using guitest::ClientToDesktopY;
using guitest::GuiHarness;
using model::Canvas;
using model::OnScreen;

namespace {

constexpr uint8_t kHome = 0xC7, kEnd = 0xCF, kLeft = 0xCB, kRight = 0xCD, kDelete = 0xD3, kInsert = 0xD2;
constexpr uint8_t kBackspace = 0x0E, kEnter = 0x1C, kTab = 0x0F, kNumLock = 0x45, kLeftShift = 0x2A;

// The field as documented: white inside a field frame, the shown text from the line start moved by
// the scroll, and the caret (when caretChars >= 0) after that many shown characters.
Canvas FieldPicture(int x1, int y1, int x2, int y2, const std::string& shown, int scroll, int caretChars) {
    const model::FontModel& f = model::Hello();
    Canvas c(x1, y1, x2, y2, model::kWhite);
    c.Field(x1, y1, x2, y2);
    const int b = f.CentredY(y1 + 3, y2 - 3);
    c.Text(x1 + 3 + scroll, b, shown, x1 + 3, y1 + 3, x2 - 3, y2 - 3);
    if (caretChars >= 0) {
        int w = f.Measure(shown.substr(0, static_cast<size_t>(caretChars)));
        if (w > 0) w += 1;
        const int x = scroll + x1 + 3 + w;
        for (int y = b + f.bottom; y <= b + f.top; ++y)
            for (int cx = x; cx <= x + 1; ++cx)
                if (cx >= x1 + 3 && cx <= x2 - 3 && y >= y1 + 3 && y <= y2 - 3) c.Set(cx, y, model::kBlack);
    }
    return c;
}

class TextBoxTest : public model::WindowTest {
protected:
    explicit TextBoxTest(const GuiHarness::Options& o = {}) : WindowTest(o) {}

    void SetUp() override {
        OpenWindow(400, 200, "Text");
        if (HasFatalFailure()) return;
        // The caret shows on odd tenths of a second: make this one of them.
        if ((TickCount / (TickRate / 10)) % 2 == 0) h.Tick(TickRate / 10);
    }
    // One frame per key, so that the character queue never overflows.
    void Type(const std::string& s) {
        for (char c : s) {
            h.TypeText(std::string(1, c).c_str());
            h.Frame();
        }
    }
    void Key(uint8_t code, int times = 1) {
        for (int i = 0; i < times; ++i) {
            h.TypeKey(code);
            h.Frame();
        }
    }
    void SetNumLock(bool on) {
        if (((KeyFlags & KeyFlagNumLock) != 0) != on) h.TypeKey(kNumLock);
        h.Frame();
    }
    TextBox* FocusedBox(int x1, int y1, int x2, int y2, const char* text, bool limit) {
        auto* t = new TextBox(x1, y1, x2, y2, w, text, limit);
        ClickClient((x1 + x2) / 2, (y1 + y2) / 2);
        EXPECT_TRUE(t->focused);
        return t;
    }
};

TEST_F(TextBoxTest, TypedTextShowsWithABlinkingCaretAfterIt) {
    auto* t = new TextBox(10, 10, 150, 35, w, nullptr, false);
    new Button(200, 10, 280, 35, w, "Ok", false, false);  // somewhere for Tab to go
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "", 0, -1))) << "no caret without the focus";
    ClickClient(80, 20);
    Type("Hello");
    EXPECT_EQ(std::string(t->text.Text()), "Hello");
    EXPECT_EQ(t->caret, 5u);
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "Hello", 0, 5)));
    h.Tick(TickRate / 10);
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "Hello", 0, -1))) << "off for the next tenth";
    h.Tick(TickRate / 10);
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "Hello", 0, 5)));
    Key(kTab);
    EXPECT_FALSE(t->focused);
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "Hello", 0, -1)));
}

TEST_F(TextBoxTest, CaretIsAnOverlayOnTheScreenNotPartOfTheWindowPicture) {
    FocusedBox(10, 10, 150, 35, "ab", false);
    h.Frame();
    ASSERT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "ab", 0, 2)));
    // The window's own surface keeps the field without the caret, so a blink costs no redraw.
    const model::FontModel& f = model::Hello();
    const int caretX = 10 + 3 + f.Measure("ab") + 1;
    const int b = f.CentredY(13, 32);
    for (int y = b + f.bottom; y <= b + f.top; ++y)
        for (int x = caretX; x <= caretX + 1; ++x)
            EXPECT_EQ(GuiHarness::SurfacePixel(w->surface, w->client.orgX + x, w->client.orgY + y), model::kWhite)
                << x << "," << y;
}

// Without a timer there is no blinking: the caret stays on whatever the tick count says.
class NoTimerTextBoxTest : public TextBoxTest {
protected:
    static GuiHarness::Options NoTimer() {
        GuiHarness::Options o;
        o.tickRate = 0;
        return o;
    }
    NoTimerTextBoxTest() : TextBoxTest(NoTimer()) {}
    void SetUp() override {
        ASSERT_TRUE(h.ok) << h.error;
        ASSERT_EQ(TickRate, 0u);
        OpenWindow(400, 200, "Text");
    }
};

TEST_F(NoTimerTextBoxTest, CaretStaysOnWithoutATickRate) {
    FocusedBox(10, 10, 150, 35, "ab", false);
    for (uint32_t tick : {0u, 30u, 60u, 61u, 90u}) {
        h.Tick(tick);
        h.Frame();
        EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "ab", 0, 2))) << "after " << tick << " more ticks";
    }
}

TEST_F(TextBoxTest, InsertKeysSwitchBetweenInsertingAndOverwriting) {
    SetNumLock(false);
    auto* t = FocusedBox(10, 10, 150, 35, "abcd", false);
    Key(kHome);
    Type("x");
    EXPECT_EQ(std::string(t->text.Text()), "xabcd");
    Key(kInsert);
    EXPECT_FALSE(t->insertMode);
    Type("yz");
    EXPECT_EQ(std::string(t->text.Text()), "xyzcd");
    Key(0x52);  // keypad 0 with Num Lock off is Insert too
    EXPECT_TRUE(t->insertMode);
    Type("w");
    EXPECT_EQ(std::string(t->text.Text()), "xyzwcd");
    Key(kEnd);
    Key(kInsert);
    Type("!");
    EXPECT_EQ(std::string(t->text.Text()), "xyzwcd!") << "overwriting at the end appends";
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "xyzwcd!", 0, 7)));
}

TEST_F(TextBoxTest, InsertLockOnWhenTheBoxIsBuiltStillStartsInInsertMode) {
    Key(kInsert);
    ASSERT_NE(KeyFlags & KeyFlagInsert, 0u);
    auto* t = FocusedBox(10, 10, 150, 35, "ab", false);
    EXPECT_TRUE(t->insertMode);
    Key(kHome);
    Type("x");
    EXPECT_EQ(std::string(t->text.Text()), "xab");
    Key(kInsert);
    EXPECT_FALSE(t->insertMode);
    Type("y");
    EXPECT_EQ(std::string(t->text.Text()), "xyb");

    // Two presses before the field sees the first: the lock is back where it was, and so is the
    // mode, from the first of them on.
    h.TypeKey(kInsert);
    h.TypeKey(kInsert);
    h.Frame();
    EXPECT_FALSE(t->insertMode);
    h.Frame();
    EXPECT_FALSE(t->insertMode);
}

TEST_F(TextBoxTest, KeypadZeroTypingADigitLeavesTheModeAlone) {
    // With Num Lock on the keypad 0 key types '0'; the handler leaves the lock bit, so the field
    // must not switch to overwriting either.
    SetNumLock(true);
    auto* t = FocusedBox(10, 10, 150, 35, "ab", false);
    Key(kHome);
    Key(0x52);
    EXPECT_EQ(std::string(t->text.Text()), "0ab");
    EXPECT_TRUE(t->insertMode);
    Type("x");
    EXPECT_EQ(std::string(t->text.Text()), "0xab");
    // The extended Insert key toggles whatever Num Lock says.
    Key(kInsert);
    EXPECT_FALSE(t->insertMode);
    Type("y");
    EXPECT_EQ(std::string(t->text.Text()), "0xyb");
}

TEST_F(TextBoxTest, RightToLeftFontSwapsTheArrowsAndPutsTheCaretLeftOfTheText) {
    model::RightToLeftFont rtl;
    ASSERT_TRUE(rtl.ok);
    auto* t = FocusedBox(10, 10, 150, 35, "aaa", false);
    // The text runs leftward from the right inner edge moved by the scroll; the caret sits left
    // of the characters before it.
    auto picture = [&](int count, int caretChars, int scroll) {
        Canvas c(10, 10, 150, 35, model::kWhite);
        c.Field(10, 10, 150, 35);
        const int b = (32 + 13) / 2 - 10 / 2 + 2;
        model::RightToLeftFont::Text(c, 147 + scroll, b, count, 13, 13, 147, 32);
        int cw = model::RightToLeftFont::Measure(caretChars);
        if (cw > 0) cw += 1;
        const int x = scroll + 147 - cw - 1;
        for (int y = b - 2; y <= b + 7; ++y)
            for (int cx = x; cx <= x + 1; ++cx)
                if (cx >= 13 && cx <= 147) c.Set(cx, y, model::kBlack);
        return c;
    };
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, picture(3, 3, 0)));
    Key(kLeft);
    EXPECT_EQ(t->caret, 3u) << "left moves towards the end of a right-to-left text";
    Key(kRight);
    EXPECT_EQ(t->caret, 2u);
    EXPECT_TRUE(OnScreen(h, w, picture(3, 2, 0)));

    // Typing past the left edge scrolls the text right, keeping the caret one column inside.
    Key(kEnd);
    Type(std::string(30, 'a'));
    const int scroll = (10 + 8) - 150 + model::RightToLeftFont::Measure(33);
    EXPECT_EQ(t->scroll, scroll);
    EXPECT_TRUE(OnScreen(h, w, picture(33, 33, scroll)));
    Key(kHome);
    EXPECT_EQ(t->scroll, 0);
    EXPECT_TRUE(OnScreen(h, w, picture(33, 0, 0)));
}

TEST_F(TextBoxTest, DeleteAndBackspaceRemoveOnlyWhatIsThere) {
    auto* t = FocusedBox(10, 10, 150, 35, "abc", false);
    Key(kDelete);
    EXPECT_EQ(std::string(t->text.Text()), "abc") << "Delete at the end";
    Key(kHome);
    Key(kBackspace);
    EXPECT_EQ(std::string(t->text.Text()), "abc") << "Backspace at the start";
    EXPECT_EQ(t->caret, 0u);
    Key(kRight);
    Key(kDelete);
    EXPECT_EQ(std::string(t->text.Text()), "ac");
    EXPECT_EQ(t->caret, 1u);
    Key(kBackspace);
    EXPECT_EQ(std::string(t->text.Text()), "c");
    EXPECT_EQ(t->caret, 0u);
    Key(kLeft);
    EXPECT_EQ(t->caret, 0u) << "not below the start";
    Key(kRight, 3);
    EXPECT_EQ(t->caret, 1u) << "not past the end";
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "c", 0, 1)));
}

struct KeypadCase {
    const char* name;
    bool numLock;
    bool shift;
    uint8_t code;
    const char* text;  // after the key, from "abcd" with the caret at 2
    uint32_t caret;
};

void PrintTo(const KeypadCase& k, std::ostream* os) { *os << k.name; }

class KeypadTest : public TextBoxTest, public ::testing::WithParamInterface<KeypadCase> {};

TEST_P(KeypadTest, KeypadKeysEditOnlyWhenNumLockAndShiftAgree) {
    const KeypadCase& k = GetParam();
    SetNumLock(k.numLock);
    auto* t = FocusedBox(10, 10, 150, 35, "abcd", false);
    Key(kLeft, 2);
    ASSERT_EQ(t->caret, 2u);
    if (k.shift) h.KeyDown(kLeftShift);
    h.TypeKey(k.code);
    if (k.shift) h.KeyUp(kLeftShift);
    h.Frame(2);
    EXPECT_EQ(std::string(t->text.Text()), k.text);
    EXPECT_EQ(t->caret, k.caret);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeypadTest,
    ::testing::Values(KeypadCase{"HomeNumLockOff", false, false, 0x47, "abcd", 0},
                      KeypadCase{"HomeNumLockOnTypesSeven", true, false, 0x47, "ab7cd", 3},
                      KeypadCase{"HomeNumLockOnWithShift", true, true, 0x47, "abcd", 0},
                      KeypadCase{"HomeShiftOnlyTypesSeven", false, true, 0x47, "ab7cd", 3},
                      KeypadCase{"ExtendedHomeWithNumLock", true, false, 0xC7, "abcd", 0},
                      KeypadCase{"EndNumLockOff", false, false, 0x4F, "abcd", 4},
                      KeypadCase{"EndNumLockOnTypesOne", true, false, 0x4F, "ab1cd", 3},
                      KeypadCase{"LeftNumLockOff", false, false, 0x4B, "abcd", 1},
                      KeypadCase{"RightNumLockOnTypesSix", true, false, 0x4D, "ab6cd", 3},
                      KeypadCase{"DeleteNumLockOff", false, false, 0x53, "abd", 2},
                      KeypadCase{"DeleteNumLockOnTypesPoint", true, false, 0x53, "ab.cd", 3},
                      KeypadCase{"ExtendedDeleteWithNumLock", true, false, 0xD3, "abd", 2}),
    [](const ::testing::TestParamInfo<KeypadCase>& i) { return std::string(i.param.name); });

TEST_F(TextBoxTest, WidthLimitRefusesACharacterThatWouldReachTheFieldWidth) {
    // maxWidth = 58 - 7 - 10 = 41; 'a' advances 7, so five cover 34 columns and six exactly 41.
    ASSERT_EQ(model::Hello().Measure("aaaaaa"), 41);
    auto* t = FocusedBox(10, 10, 58, 35, "", true);
    EXPECT_EQ(t->maxWidth, 41);
    Type("aaaaaaa");
    EXPECT_EQ(std::string(t->text.Text()), "aaaaa");
    EXPECT_EQ(t->caret, 5u);
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 58, 35, "aaaaa", 0, 5)));

    // A text given or assigned is cut the same way.
    auto* cut = new TextBox(10, 50, 58, 75, w, "aaaaaaaaaa", true);
    EXPECT_EQ(std::string(cut->text.Text()), "aaaaa");
    cut->text = "mmmmmmmmmmmm";
    h.Frame();
    // As many as stay narrower than the limit.
    std::string fits;
    while (model::Hello().Measure(fits + "m") < 41) fits += "m";
    ASSERT_FALSE(fits.empty());
    EXPECT_EQ(std::string(cut->text.Text()), fits);
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 50, 58, 75, fits, 0, -1)));
}

TEST_F(TextBoxTest, WidthLimitOfFieldsTooNarrowForAnyCharacter) {
    // maxWidth = width - 7: negative, zero and one pixel; no character fits in any of them.
    for (int width : {4, 7, 8}) {
        auto* t = new TextBox(10, 10, 10 + width, 35, w, "abc", true);
        EXPECT_EQ(t->maxWidth, width - 7);
        EXPECT_EQ(t->text.Length(), 0) << "width " << width;
        delete t;
    }
}

TEST_F(TextBoxTest, CaretStaysInsideWhileTypingPastTheEdgeAndMovingBackRecentres) {
    // maxWidth = 110 - 7 - 10 = 93.
    auto* t = FocusedBox(10, 10, 110, 35, "", false);
    new Button(200, 10, 280, 35, w, "Ok", false, false);
    const std::string forty(40, 'a');
    Type(forty);
    const int w40 = model::Hello().Measure(forty);
    EXPECT_EQ(t->scroll, (110 - 8) - 10 - w40) << "caret one column inside the right edge";
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 110, 35, forty, t->scroll, 40)));

    // Walking back, the caret keeps its place until it reaches the left edge.
    Key(kLeft, 13);
    EXPECT_EQ(t->caret, 27u);
    EXPECT_EQ(t->scroll, (110 - 8) - 10 - w40);
    Key(kLeft);
    const int w26 = model::Hello().Measure(forty.substr(0, 26));
    EXPECT_EQ(t->scroll, 93 / 2 - w26) << "back in the middle of the field";
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 110, 35, forty, t->scroll, 26)));
    Key(kHome);
    EXPECT_EQ(t->scroll, 0);
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 110, 35, forty, 0, 0)));

    // Without the focus the field shows the text's start.
    Key(kTab);
    Key(kEnd);
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 110, 35, forty, 0, -1)));
}

TEST_F(TextBoxTest, MaskedFieldShowsAndMeasuresTheMaskCharacter) {
    auto* t = FocusedBox(10, 10, 150, 35, "abc", false);
    t->SetMasked(true);
    EXPECT_TRUE(t->GetMasked());
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "***", 0, 3)));
    Key(kLeft);
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "***", 0, 2))) << "caret after two stars, not after ab";
    Type("x");
    EXPECT_EQ(std::string(t->text.Text()), "abxc");
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "****", 0, 3)));
}

TEST_F(TextBoxTest, MaskedFieldWithWidthLimitCountsMaskWidths) {
    // maxWidth 41; '*' advances 6 where 'i' advances less: the stars decide.
    auto* t = FocusedBox(10, 10, 58, 35, "", true);
    t->SetMasked(true);
    Type("iiiiiiiiii");
    const model::FontModel& f = model::Hello();
    const std::string shown(static_cast<size_t>(t->text.Length()), '*');
    EXPECT_LT(f.Measure(shown), 41);
    EXPECT_GE(f.Measure(shown + "*"), 41);
}

// The French map: é, è, ç and à are keys of their own, typed and edited like any letter.
class FrenchTextBoxTest : public TextBoxTest {
protected:
    static GuiHarness::Options French() {
        GuiHarness::Options o;
        o.keyMap = "azertfr.map";
        return o;
    }
    FrenchTextBoxTest() : TextBoxTest(French()) {}
};

TEST_F(FrenchTextBoxTest, AccentedLettersAreTypedShownAndEdited) {
    auto* t = FocusedBox(10, 10, 150, 35, "", false);
    for (uint8_t code : {0x03, 0x10, 0x08, 0x0A}) Key(code);  // é a è ç on AZERTY
    EXPECT_EQ(std::string(t->text.Text()), "\xE9"
                                           "a\xE8\xE7");
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "\xE9"
                                                              "a\xE8\xE7",
                                            0, 4)));
    Key(kLeft, 3);
    Key(kBackspace);
    EXPECT_EQ(std::string(t->text.Text()), "a\xE8\xE7");
    Key(kEnd);
    Key(0x0B);  // à
    EXPECT_EQ(std::string(t->text.Text()), "a\xE8\xE7\xE0");
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "a\xE8\xE7\xE0", 0, 4)));
}

TEST_F(FrenchTextBoxTest, DeadKeysAltGrAndLeftAltThroughTheFrenchMap) {
    auto* t = FocusedBox(10, 10, 150, 35, "", false);
    Key(0x1A);  // the circumflex dead key: nothing yet
    EXPECT_EQ(t->text.Length(), 0);
    Key(0x12);  // e
    EXPECT_EQ(std::string(t->text.Text()), "\xEA") << "one character, e with circumflex";
    EXPECT_EQ(t->caret, 1u);
    // AltGr is the right Alt and types; the left Alt makes a shortcut, which a field ignores.
    h.KeyDown(0xB8);
    Key(0x0B);
    h.KeyUp(0xB8);
    h.KeyDown(0x38);
    Key(0x10);
    h.KeyUp(0x38);
    h.Frame();
    EXPECT_EQ(std::string(t->text.Text()), "\xEA@");
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "\xEA@", 0, 2)));
}

TEST_F(TextBoxTest, AssigningAShorterTextPullsTheCaretBack) {
    auto* t = FocusedBox(10, 10, 150, 35, "abcdef", false);
    ASSERT_EQ(t->caret, 6u);
    t->text = "ab";
    h.Frame();
    EXPECT_EQ(t->caret, 2u);
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "ab", 0, 2)));
    Key(kDelete);
    Key(kBackspace);
    EXPECT_EQ(std::string(t->text.Text()), "a");
    EXPECT_TRUE(OnScreen(h, w, FieldPicture(10, 10, 150, 35, "a", 0, 1)));
}

// --- Callbacks -------------------------------------------------------------------------------

std::vector<std::string> events;
void Upper(char* c, int) {
    if (*c == 'x') *c = 0;  // swallowed
    else if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
}
void NoBackspace(unsigned char* code, int) {
    if (*code == 0x0E) *code = 0;
    if (*code == 0xC8) *code = 0xC7;  // Up goes to the start
}
void ActionLog(String* s) { events.push_back(std::string("action ") + s->Text()); }
void FocusLostLog(String* s) { events.push_back(std::string("lost ") + s->Text()); }

TEST_F(TextBoxTest, CallbacksCanReplaceOrSwallowCharactersAndKeys) {
    auto* t = FocusedBox(10, 10, 150, 35, "", false);
    t->onChar = Upper;
    t->onKey = NoBackspace;
    Type("axb");
    EXPECT_EQ(std::string(t->text.Text()), "AB");
    Key(kBackspace);
    EXPECT_EQ(std::string(t->text.Text()), "AB");
    Key(0xC8);
    EXPECT_EQ(t->caret, 0u) << "the replaced key acts";
    // Control held: the character is a shortcut, neither filtered nor typed.
    h.KeyDown(0x1D);
    Type("c");
    h.KeyUp(0x1D);
    h.Frame();
    EXPECT_EQ(std::string(t->text.Text()), "AB");
}

TEST_F(TextBoxTest, EnterReportsThroughOnActionAndOtherFocusLossThroughOnFocusLost) {
    events.clear();
    auto* t = FocusedBox(10, 10, 150, 35, "", false);
    new Button(200, 10, 280, 35, w, "Ok", false, false);
    t->onAction = ActionLog;
    t->onFocusLost = FocusLostLog;
    Type("file");
    Key(kEnter);
    h.Frame(2);
    EXPECT_EQ(events, (std::vector<std::string>{"action file"}));
    EXPECT_FALSE(t->focused);

    ClickClient(80, 20);
    Type("s");
    Key(kTab);
    h.Frame(2);
    EXPECT_EQ(events, (std::vector<std::string>{"action file", "lost files"}));
}

TEST_F(TextBoxTest, ClickingBackRightAfterEnterIsNoSecondReport) {
    events.clear();
    auto* t = FocusedBox(10, 10, 150, 35, "", false);
    t->onAction = ActionLog;
    t->onFocusLost = FocusLostLog;
    Type("a");
    h.TypeKey(kEnter);
    h.Frame();
    // The field's first scan after Enter is also the one that sees the click taking it back.
    h.MoveTo(ClientToDesktopX(w, 80), ClientToDesktopY(w, 20));
    h.Press();
    h.Frame();
    h.Release();
    h.Frame();
    EXPECT_TRUE(t->focused);
    EXPECT_EQ(events, (std::vector<std::string>{"action a"}));
    // The next loss is reported again.
    new Button(200, 10, 280, 35, w, "Ok", false, false);
    Key(kTab);
    h.Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"action a", "lost a"}));
}

TEST_F(TextBoxTest, TypingIntoAFullBufferGrowsIt) {
    const std::string full(359, 'a');
    auto* t = FocusedBox(10, 10, 150, 35, full.c_str(), false);
    ASSERT_EQ(t->text.size, 360);
    Type("b");
    EXPECT_EQ(t->text.Length(), 360);
    EXPECT_EQ(t->text.Text()[359], 'b');
    EXPECT_GT(t->text.size, 360);
}

}  // namespace
