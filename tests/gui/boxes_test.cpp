// Labels, check boxes, option groups and graphics boxes, driven through the real mouse and
// keyboard handlers; pictures compared with models painted from the documented coordinates.
#include "gui/boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/line.h"
#include "graphics/rect.h"
#include "gui/buttons.h"
#include "tests/gui/harness.h"
#include "tests/gui/widget_model.h"

using guitest::ClientToDesktopX;
using guitest::ClientToDesktopY;
using guitest::GuiHarness;
using model::Canvas;
using model::OnScreen;

namespace {

class BoxesTest : public model::WindowTest {
public:
    void SetUp() override { OpenWindow(400, 300, "Boxes"); }
    // Reads the window's own surface at a client position. OnScreen looks at the composed screen
    // instead, so a test can tell drawing into the window from showing it.
    uint32_t WindowPixel(int x, int y) const {
        return GuiHarness::SurfacePixel(w->surface, w->client.orgX + x, w->client.orgY + y);
    }
};

// --- Label -----------------------------------------------------------------------------------

TEST_F(BoxesTest, LabelPlacesItsTextByAlignmentAndRedrawsWhenTheTextChanges) {
    for (int mode : {1, 2, 3}) {
        // The mode also moves the label down the window, to y 40, 70 and 100, so the three labels
        // stay in place side by side without overlapping.
        auto* l = new Label(10, 10 + 30 * mode, 200, 32 + 30 * mode, w, "Time 0:00", mode);
        h.Frame();
        Canvas c(l->x1, l->y1, l->x2, l->y2, model::kFace);
        c.InsetText(l->x1, l->y1, l->x2, l->y2, "Time 0:00", mode);
        EXPECT_TRUE(OnScreen(h, w, c)) << "mode " << mode;
        // Only the field is assigned and no redraw is asked for; the next frame has to notice the
        // change by itself.
        l->text = "Time 1:23";
        h.Frame();
        Canvas d(l->x1, l->y1, l->x2, l->y2, model::kFace);
        d.InsetText(l->x1, l->y1, l->x2, l->y2, "Time 1:23", mode);
        EXPECT_TRUE(OnScreen(h, w, d)) << "mode " << mode;
    }
}

TEST_F(BoxesTest, LabelWithAnUnknownAlignmentShowsNoText) {
    new Label(10, 10, 200, 32, w, "Time 0:00", 6);
    new Label(10, 40, 200, 62, w, "Time 0:00", -1);
    h.Frame();
    // A single plain picture spans both labels and the gap between them, so any text at all would
    // show.
    EXPECT_TRUE(OnScreen(h, w, Canvas(10, 10, 200, 62, model::kFace)));
}

// A label cannot keep the focus. Asking for it moves on to the next widget, and the window must
// end up pointing at that widget's node.
TEST_F(BoxesTest, LabelPassesTheFocusOnToTheNextWidget) {
    auto* l = new Label(10, 10, 100, 30, w, "Name", 2);
    auto* b = new Button(10, 40, 100, 70, w, "Ok", false, false);
    l->SetFocus();
    EXPECT_FALSE(l->focused);
    EXPECT_TRUE(b->focused);
    EXPECT_EQ(w->focusNode, b->node);
}

TEST_F(BoxesTest, TabInAWindowOfLabelsOnlyLeavesNoFocus) {
    auto* a = new Label(10, 10, 100, 30, w, "One", 2);
    auto* b = new Label(10, 40, 100, 60, w, "Two", 2);
    // 0x0F is the scan code of Tab. Each label passes the focus on, so the search has to stop
    // after finding no taker instead of circling between the two.
    h.TypeKey(0x0F);
    h.Frame();
    EXPECT_EQ(w->focusNode, nullptr);
    EXPECT_FALSE(a->focused);
    EXPECT_FALSE(b->focused);
}

// --- CocheBox --------------------------------------------------------------------------------

Canvas CheckPicture(int x1, int y1, int x2, int y2, const std::string& caption, bool state, bool lit, bool focus) {
    // Built in layers, later ones on top: face, white square, tick, sunken frame, focus frame,
    // caption. y grows upward and y2 is the top edge, so the parts hang from the upper left
    // corner. For a box at 10, 10, 150, 30 the square covers x 11..23 and y 14..26.
    const model::FontModel& f = model::Hello();
    Canvas c(x1, y1, x2, y2, model::kFace);
    if (lit) c.Bar(x1 + 1, y2 - 16, x1 + 13, y2 - 4, model::kWhite);
    if (state) c.Check(x1 + 4, y2 - 13);
    c.Field(x1 + 1, y2 - 16, x1 + 13, y2 - 4);
    const int w = f.Measure(caption);
    // The focus frame surrounds the caption alone, not the square, and starts two pixels to the
    // left of the text.
    if (focus) c.Dotted(x1 + 18, y2 + f.bottom + 2, x1 + 22 + w, y2 + f.bottom - f.lineHeight - 2);
    c.Text(x1 + 20, y2 - f.lineHeight, caption, x1, y1, x2, y2);
    return c;
}

// The callbacks are plain functions without a pointer to the test, so their results pass through
// these globals. They outlive a test, so a test that counts changes must reset the counter first.
int lastChange = -1;
int changes = 0;
uint32_t pixelAtChange = 0;
BoxesTest* current = nullptr;
void RecordChange(int state) {
    lastChange = state;
    ++changes;
}
// Samples the window while the callback is still running, which is the only moment that can show
// whether the tick was drawn before the call.
void RecordChangeAndTick(int state) {
    RecordChange(state);
    // The top end of the check mark's long stroke.
    pixelAtChange = current->WindowPixel(10 + 4 + 6, 30 - 13 + 4);
}

TEST_F(BoxesTest, CheckBoxWithoutCallbackTogglesOnClickAndShowsThePressedLook) {
    auto* c = new CocheBox(10, 10, 150, 30, w, nullptr, "loop", false);
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, CheckPicture(10, 10, 150, 30, "loop", false, true, false)));

    // (17, 20) is the middle of the square.
    MoveToClient(17, 20);
    h.Press();
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, CheckPicture(10, 10, 150, 30, "loop", false, false, true)))
        << "held over the box: no white square";
    // Leaving with the button held takes back the pressed look but keeps the focus gained by the
    // press.
    MoveToClient(200, 100);
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, CheckPicture(10, 10, 150, 30, "loop", false, true, true)));
    // Back inside, this time over the caption: the whole widget takes the click, not only the
    // square. The state changes on release.
    MoveToClient(40, 20);
    h.Frame();
    h.Release();
    h.Frame();
    EXPECT_TRUE(c->state);
    EXPECT_TRUE(OnScreen(h, w, CheckPicture(10, 10, 150, 30, "loop", true, true, true)));

    h.Click(ClientToDesktopX(w, 17), ClientToDesktopY(w, 20));
    EXPECT_FALSE(c->state);
    EXPECT_TRUE(OnScreen(h, w, CheckPicture(10, 10, 150, 30, "loop", false, true, true)));

    // A new caption is picked up by the next scan, focus frame and all.
    c->caption = "repeat all";
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, CheckPicture(10, 10, 150, 30, "repeat all", false, true, true)));
}

TEST_F(BoxesTest, CheckBoxCallbackGetsTheNewStateAfterTheRedraw) {
    current = this;
    changes = 0;
    // A value that is not black, so the colour check fails if the callback never runs.
    pixelAtChange = 0x1234;
    auto* c = new CocheBox(10, 10, 150, 30, w, nullptr, "loop", false);
    c->onChange = RecordChangeAndTick;
    ClickClient(17, 20);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(lastChange, 1);
    EXPECT_EQ(pixelAtChange, model::kBlack) << "the tick is drawn before the callback runs";
    // Space toggles the focused box too.
    h.TypeKey(0x39);
    h.Frame();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(lastChange, 0);
    EXPECT_FALSE(c->state);
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, CheckPicture(10, 10, 150, 30, "loop", false, true, true)));
    // Setting the same state fires nothing; a new one fires once.
    c->SetState(false);
    EXPECT_EQ(changes, 2);
    c->SetState(true);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(lastChange, 1);
}

TEST_F(BoxesTest, RightToLeftFontPutsTheCheckBoxSquareOnTheRight) {
    // The font is put in place before the widget is built, and everything drawn in this test
    // depends on it.
    model::RightToLeftFont rtl;
    ASSERT_TRUE(rtl.ok);
    auto* c = new CocheBox(10, 10, 150, 30, w, nullptr, "aa", true);
    ClickClient(143, 20);  // the square: unticks it and takes the focus
    EXPECT_FALSE(c->state);
    c->SetState(true);
    h.Frame();
    Canvas m(10, 10, 150, 30, model::kFace);
    // The square is now counted from the right edge: 150 - 13 = 137 to 150 - 1 = 149.
    m.Bar(137, 14, 149, 26, model::kWhite);
    // The tick itself is not mirrored. It stands 3 pixels in from the square's left side, as it
    // does in the left-to-right picture.
    m.Check(140, 17);
    m.Field(137, 14, 149, 26);
    const int w2 = model::RightToLeftFont::Measure(2);
    // The caption grows leftward from x2 - 20, so the frame's far side depends on the text width
    // and its near side stays at x2 - 18.
    m.Dotted(150 - 22 - w2, 30 - 2 + 2, 150 - 18, 30 - 2 - 10 - 2);
    model::RightToLeftFont::Text(m, 150 - 20, 30 - 10, 2, 10, 10, 150, 30);
    EXPECT_TRUE(OnScreen(h, w, m));
}

// --- OptionButt ------------------------------------------------------------------------------

// Inside or on the convex octagon, whichever way round its vertices run.
bool InOctagon(const std::vector<Point>& p, int x, int y) {
    // For each edge the cross product tells on which side the point lies. A point inside has the
    // same sign for all edges, and a zero, on the edge's own line, counts for neither. Take the
    // octagon with corners (15, 14), (19, 14), (23, 18) and so on to (11, 18): point (11, 14)
    // gives +32 for the edge from (19, 14) and -16 for the one from (11, 18), so it is outside.
    bool neg = false, pos = false;
    for (size_t i = 0; i < p.size(); ++i) {
        const Point a = p[i], b = p[(i + 1) % p.size()];
        const int cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        neg = neg || cross < 0;
        pos = pos || cross > 0;
    }
    return !(neg && pos);
}

// The option button's two octagon rings, the first four edges of each in the lit colour; the
// outer ring filled white inside when lit.
void OptionRings(Canvas& c, const std::vector<Point>& outer, const std::vector<Point>& inner, bool lit) {
    // The white fill comes first because it includes the outline pixels, which the rings then
    // paint over. The loops walk the octagon's bounding box and leave the cut corners in the face
    // colour.
    if (lit) {
        int lx = outer[0].x, hx = lx, ly = outer[0].y, hy = ly;
        for (const Point& p : outer) {
            lx = std::min(lx, p.x);
            hx = std::max(hx, p.x);
            ly = std::min(ly, p.y);
            hy = std::max(hy, p.y);
        }
        for (int y = ly; y <= hy; ++y)
            for (int x = lx; x <= hx; ++x)
                if (InOctagon(outer, x, y)) c.Set(x, y, model::kWhite);
    }
    // The remainder joins the last corner back to the first. The corner lists start at the bottom
    // left and go along the bottom first, so the first four edges are the bottom and right sides
    // and the other four the top and left.
    for (int i = 0; i < 8; ++i) {
        const Point a = outer[i], b = outer[(i + 1) % 8];
        c.Line(a.x, a.y, b.x, b.y, i < 4 ? model::kLight : model::kShadow);
    }
    for (int i = 0; i < 8; ++i) {
        const Point a = inner[i], b = inner[(i + 1) % 8];
        c.Line(a.x, a.y, b.x, b.y, i < 4 ? model::kFace : model::kBlack);
    }
}

// Model of the left-to-right option button. The octagon fills the same 13 x 13 square as the check
// box, and the caption and focus frame sit where CheckPicture puts them.
Canvas OptionPicture(int x1, int y1, int x2, int y2, const std::string& caption, bool selected, bool lit, bool focus) {
    const model::FontModel& f = model::Hello();
    Canvas c(x1, y1, x2, y2, model::kFace);
    // The corner order matters: OptionRings picks the colours by index, so starting at another
    // corner would turn the shading.
    const std::vector<Point> outer = {{x1 + 5, y2 - 16}, {x1 + 9, y2 - 16}, {x1 + 13, y2 - 12}, {x1 + 13, y2 - 8},
                                      {x1 + 9, y2 - 4},  {x1 + 5, y2 - 4},  {x1 + 1, y2 - 8},   {x1 + 1, y2 - 12}};
    const std::vector<Point> inner = {{x1 + 5, y2 - 15}, {x1 + 9, y2 - 15}, {x1 + 12, y2 - 12}, {x1 + 12, y2 - 8},
                                      {x1 + 9, y2 - 5},  {x1 + 5, y2 - 5},  {x1 + 2, y2 - 8},   {x1 + 2, y2 - 12}};
    OptionRings(c, outer, inner, lit);
    if (selected) {
        // Two crossing bars, 3 x 5 and 5 x 3, make a dot of 21 pixels with its four corners
        // missing.
        c.Bar(x1 + 6, y2 - 12, x1 + 8, y2 - 8, model::kBlack);
        c.Bar(x1 + 5, y2 - 11, x1 + 9, y2 - 9, model::kBlack);
    }
    const int w = f.Measure(caption);
    if (focus) c.Dotted(x1 + 18, y2 + f.bottom + 2, x1 + 22 + w, y2 + f.bottom - f.lineHeight - 2);
    c.Text(x1 + 20, y2 - f.lineHeight, caption, x1, y1, x2, y2);
    return c;
}

// The mirrored option button of a right-to-left font, from its own list of x values, with the
// solid-glyph caption of model::RightToLeftFont.
Canvas RightToLeftOptionPicture(int x1, int y1, int x2, int y2, int captionChars, bool selected, bool focus) {
    using F = model::RightToLeftFont;
    Canvas c(x1, y1, x2, y2, model::kFace);
    // These are the left-to-right offsets less 14, for example 5 becomes -9 and 13 becomes -1. The
    // octagon is thus moved to the right edge, not reflected, and its lit edges stay at the bottom
    // and right.
    const int ox[8] = {x2 - 9, x2 - 5, x2 - 1, x2 - 1, x2 - 5, x2 - 9, x2 - 13, x2 - 13};
    const int ix[8] = {x2 - 9, x2 - 5, x2 - 2, x2 - 2, x2 - 5, x2 - 9, x2 - 12, x2 - 12};
    const int oy[8] = {16, 16, 12, 8, 4, 4, 8, 12};
    const int iy[8] = {15, 15, 12, 8, 5, 5, 8, 12};
    std::vector<Point> outer, inner;
    for (int i = 0; i < 8; ++i) {
        outer.push_back(Point{ox[i], y2 - oy[i]});
        inner.push_back(Point{ix[i], y2 - iy[i]});
    }
    // The octagon is drawn lit in each case, so this model does not fit a button that is being
    // held down.
    OptionRings(c, outer, inner, true);
    if (selected) {
        // The dot moves by the same 14 pixels as the octagon.
        c.Bar(x2 - 8, y2 - 12, x2 - 6, y2 - 8, model::kBlack);
        c.Bar(x2 - 9, y2 - 11, x2 - 5, y2 - 9, model::kBlack);
    }
    const int w = F::Measure(captionChars);
    if (focus) c.Dotted(x2 - 22 - w, y2 + F::kBottom + 2, x2 - 18, y2 + F::kBottom - F::kLineHeight - 2);
    F::Text(c, x2 - 20, y2 - F::kLineHeight, captionChars, x1, y1, x2, y2);
    return c;
}

TEST_F(BoxesTest, RightToLeftFontMirrorsTheOptionButtonOntoTheRightEdge) {
    model::RightToLeftFont rtl;
    ASSERT_TRUE(rtl.ok);
    auto* a = new OptionButt(10, 10, 150, 30, w, nullptr, "aaa", true);
    auto* b = new OptionButt(10, 40, 150, 60, w, nullptr, "aa", false);
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, RightToLeftOptionPicture(10, 10, 150, 30, 3, true, false)));
    EXPECT_TRUE(OnScreen(h, w, RightToLeftOptionPicture(10, 40, 150, 60, 2, false, false)));
    ClickClient(143, 50);  // b's octagon
    EXPECT_FALSE(a->state);
    EXPECT_TRUE(b->state);
    EXPECT_TRUE(OnScreen(h, w, RightToLeftOptionPicture(10, 10, 150, 30, 3, false, false)));
    EXPECT_TRUE(OnScreen(h, w, RightToLeftOptionPicture(10, 40, 150, 60, 2, true, true)));
}

// A callback is told only the new state, so each option gets its own function and letter. The
// shared log keeps the order of calls, as in "A0" followed by "B1".
std::vector<std::string> optionLog;
void LogA(int s) { optionLog.push_back("A" + std::to_string(s)); }
void LogB(int s) { optionLog.push_back("B" + std::to_string(s)); }
void LogC(int s) { optionLog.push_back("C" + std::to_string(s)); }
void LogD(int s) { optionLog.push_back("D" + std::to_string(s)); }

TEST_F(BoxesTest, OptionButtonShowsTheOctagonAndItsMark) {
    new OptionButt(10, 10, 150, 30, w, nullptr, "Centre", false);
    new OptionButt(10, 40, 150, 60, w, nullptr, "Stretch", true);
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, OptionPicture(10, 10, 150, 30, "Centre", false, true, false)));
    EXPECT_TRUE(OnScreen(h, w, OptionPicture(10, 40, 150, 60, "Stretch", true, true, false)));
    MoveToClient(17, 20);
    h.Press();
    h.Frame();
    // While the button is held, the option already has the focus and the pressed look but is not
    // yet selected.
    EXPECT_TRUE(OnScreen(h, w, OptionPicture(10, 10, 150, 30, "Centre", false, false, true)));
    h.Release();
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, OptionPicture(10, 10, 150, 30, "Centre", true, true, true)));
    // Releasing the button also cleared the other option, which had been built selected.
    EXPECT_TRUE(OnScreen(h, w, OptionPicture(10, 40, 150, 60, "Stretch", false, true, false)));
}

TEST_F(BoxesTest, SelectingAnOptionClearsTheOtherVisibleOptionsOfItsContainerOnly) {
    auto* a = new OptionButt(10, 10, 150, 30, w, nullptr, "A", true);
    auto* b = new OptionButt(10, 40, 150, 60, w, nullptr, "B", false);
    // Built selected and hidden below, so that the group walk has something it could wrongly
    // clear.
    auto* hidden = new OptionButt(10, 70, 150, 90, w, nullptr, "C", true);
    auto* box = new ContBox(200, 10, 380, 120, w, "Box");
    auto* inBox = new OptionButt(10, 10, 150, 30, w, box, "D", true);
    a->onChange = LogA;
    b->onChange = LogB;
    hidden->onChange = LogC;
    inBox->onChange = LogD;
    hidden->Hide();
    h.Frame();
    // Drops whatever the setup may have logged, so the list below holds the effects of the click
    // alone.
    optionLog.clear();
    ClickClient(17, 50);
    // The old option is cleared and reports before the new one does, so a handler for the new
    // choice runs when the group is already consistent.
    EXPECT_EQ(optionLog, (std::vector<std::string>{"A0", "B1"}));
    EXPECT_FALSE(a->state);
    EXPECT_TRUE(b->state);
    EXPECT_TRUE(hidden->state) << "hidden options are left alone";
    EXPECT_TRUE(inBox->state) << "another container is another group";
    h.Frame();
    const Canvas selected = OptionPicture(10, 40, 150, 60, "B", true, true, true);
    EXPECT_TRUE(OnScreen(h, w, selected));
    EXPECT_TRUE(OnScreen(h, w, OptionPicture(10, 10, 150, 30, "A", false, true, false)));

    // Clicking the selected option again changes nothing and fires nothing.
    optionLog.clear();
    ClickClient(17, 50);
    h.Frame();
    EXPECT_TRUE(optionLog.empty());
    EXPECT_TRUE(b->state);
    EXPECT_TRUE(OnScreen(h, w, selected));

    // Space on a focused option selects it.
    a->SetFocus();
    h.Frame();
    h.TypeKey(0x39);
    h.Frame();
    EXPECT_EQ(optionLog, (std::vector<std::string>{"B0", "A1"}));

    // So does the program; clearing one leaves the others as they are.
    optionLog.clear();
    // Selecting from the program clears the group as a click does. Deselecting touches that option
    // only, so the visible options can all end up off.
    b->SetSelected(true);
    b->SetSelected(false);
    EXPECT_EQ(optionLog, (std::vector<std::string>{"A0", "B1", "B0"}));
    EXPECT_FALSE(a->state);
}

TEST_F(BoxesTest, OptionsAndCheckBoxesInABoxShareTheBoxFocusAndFormTheirOwnGroup) {
    optionLog.clear();
    auto* outside = new OptionButt(10, 10, 150, 30, w, nullptr, "A", true);
    auto* box = new ContBox(200, 10, 380, 150, w, "Group");
    auto* first = new OptionButt(10, 10, 150, 30, w, box, "B", true);
    auto* second = new OptionButt(10, 40, 150, 60, w, box, "C", false);
    auto* check = new CocheBox(10, 70, 150, 90, w, box, "D", false);
    outside->onChange = LogA;
    first->onChange = LogB;
    second->onChange = LogC;
    h.Frame();
    // Box children lie in the box view, 3 pixels in from the box's corner.
    const int dx = 203, dy = 13;
    // Client point (220, 63), which falls in the second option's octagon.
    ClickClient(dx + 17, dy + 50);
    EXPECT_EQ(optionLog, (std::vector<std::string>{"B0", "C1"}));
    EXPECT_TRUE(outside->state) << "the window's options are another group";
    EXPECT_EQ(w->focusNode, box->node) << "the box holds the window's focus for its child";
    EXPECT_EQ(box->focusNode, second->node);
    EXPECT_TRUE(second->focused);
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, OptionPicture(dx + 10, dy + 40, dx + 150, dy + 60, "C", true, true, true)));
    EXPECT_TRUE(OnScreen(h, w, OptionPicture(dx + 10, dy + 10, dx + 150, dy + 30, "B", false, true, false)));

    // Another child of the box takes the focus from the option; Space ticks it.
    ClickClient(dx + 17, dy + 80);
    // A check box sits in the same container but not in the option group: ticking it leaves the
    // second option selected, as the last picture shows.
    EXPECT_TRUE(check->state);
    EXPECT_FALSE(second->focused);
    EXPECT_EQ(box->focusNode, check->node);
    h.TypeKey(0x39);
    h.Frame();
    EXPECT_FALSE(check->state);
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, CheckPicture(dx + 10, dy + 70, dx + 150, dy + 90, "D", false, true, true)));
    EXPECT_TRUE(OnScreen(h, w, OptionPicture(dx + 10, dy + 40, dx + 150, dy + 60, "C", true, true, false)));
}

// The callback receives no pointer to its option, so the test leaves one here. It is set to null
// after the delete, which also tells the test that the callback ran.
OptionButt* doomed = nullptr;
void LogAndDeleteSelf(int s) {
    optionLog.push_back("X" + std::to_string(s));
    delete doomed;
    doomed = nullptr;
}

// The option is deleted while the walk over its group is standing on it. The walk must not read
// the deleted option to find its next step.
TEST_F(BoxesTest, OptionDeletedFromItsOwnClearingCallbackLeavesTheGroupWalkGoing) {
    optionLog.clear();
    doomed = new OptionButt(10, 10, 150, 30, w, nullptr, "A", true);
    auto* b = new OptionButt(10, 40, 150, 60, w, nullptr, "B", false);
    // Placed after the doomed option and also selected, so "C0" in the log proves that the walk
    // went on past the deletion.
    auto* c = new OptionButt(10, 70, 150, 90, w, nullptr, "C", true);  // built selected as well
    doomed->onChange = LogAndDeleteSelf;
    b->onChange = LogB;
    c->onChange = LogC;
    h.Frame();
    ClickClient(17, 50);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(optionLog, (std::vector<std::string>{"X0", "C0", "B1"}));
    EXPECT_TRUE(b->state);
    EXPECT_FALSE(c->state);
    h.Frame();
    EXPECT_TRUE(OnScreen(h, w, OptionPicture(10, 40, 150, 60, "B", true, true, true)));
    EXPECT_TRUE(OnScreen(h, w, Canvas(10, 10, 150, 30, model::kFace))) << "the deleted option's place is repainted";
}

// --- GraphBox --------------------------------------------------------------------------------

struct GraphLog {
    std::vector<std::string> events;
    int scans = 0;
    View scanView{};
    int scanOrgX = 0, scanOrgY = 0;
} graphLog;

void OnEnter(int x, int y, int b) {
    graphLog.events.push_back("enter " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(b));
}
void OnLeave(int x, int y, int b) {
    graphLog.events.push_back("leave " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(b));
}
// Both key callbacks receive a pointer, so the value is copied into the log at once.
void OnChar(char* c, int) { graphLog.events.push_back(std::string("char ") + *c); }
void OnKey(unsigned char* code, int) { graphLog.events.push_back("key " + std::to_string(*code)); }
// Neither this function nor MarkOrigin sets a view. They draw into whatever surface and clip are
// current, so the result shows what the box selected before calling them.
void FillWhite() { FillView16(model::kWhite); }
void MarkOrigin() { SetPixelClipped16(0, 0, 0x07E0); }
// The origin and the clip are copied here because they have to be observed while the box has its
// surface selected.
void OnScan(GraphBox*) {
    ++graphLog.scans;
    graphLog.scanOrgX = CurrentSurface.orgX;
    graphLog.scanOrgY = CurrentSurface.orgY;
    GetSurfaceAbsView(&CurrentSurface, &graphLog.scanView);
}

TEST_F(BoxesTest, GraphBoxReportsEnterLeaveAndKeysRelativeToItsInside) {
    graphLog = GraphLog{};
    auto* g = new GraphBox(50, 40, 250, 200, w, model::kBlack);
    g->onEnter = OnEnter;
    g->onLeave = OnLeave;
    g->onChar = OnChar;
    g->onKey = OnKey;
    h.Frame();
    // The inside starts one pixel in from the frame, at (51, 41), so this point is reported as 61
    // - 51 = 10 and 45 - 41 = 4.
    MoveToClient(61, 45);
    h.Frame();
    MoveToClient(300, 45);
    h.Frame();
    // Leaving reports the position the mouse has already reached, outside the box: 300 - 51 = 249.
    EXPECT_EQ(graphLog.events, (std::vector<std::string>{"enter 10,4 0", "leave 249,4 0"}));

    graphLog.events.clear();
    h.TypeText("a");
    h.Frame();
    EXPECT_TRUE(graphLog.events.empty()) << "keys reach the box only while it has the focus";
    ClickClient(100, 100);
    EXPECT_TRUE(g->focused);
    // The click logged events of its own on the way to giving the focus.
    graphLog.events.clear();
    h.TypeText("a");
    h.Frame();
    // The character arrives first, then the key; 30 is the scan code of the A key.
    EXPECT_EQ(graphLog.events, (std::vector<std::string>{"char a", "key 30"}));
}

TEST_F(BoxesTest, GraphBoxDrawsItsFrameAndLetsOnDrawPaintOnlyItsInside) {
    auto* g = new GraphBox(50, 40, 250, 200, w, 0xF800);
    g->onDraw = FillWhite;
    g->Redraw();
    h.Frame();
    // The model reaches 5 pixels beyond the frame on each side, so any paint that escaped the box
    // would show.
    Canvas c(45, 35, 255, 205, model::kFace);
    c.Bar(51, 41, 249, 199, model::kWhite);
    c.Rect(50, 40, 250, 200, 0xF800);
    EXPECT_TRUE(OnScreen(h, w, c));

    // Scrolling moves the inside's origin with the offsets; the limits stay on the frame.
    g->onDraw = MarkOrigin;
    // No redraw is requested. Setting the scroll must be enough for the mark to move to (56, 44)
    // and for its old place to be cleared.
    g->SetScroll(5, 3);
    h.Frame();
    int dx = 0, dy = 0;
    g->GetScroll(&dx, &dy);
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, 3);
    EXPECT_EQ(WindowPixel(51 + 5, 41 + 3), 0x07E0u);
    EXPECT_EQ(WindowPixel(51, 41), model::kFace) << "the old origin is repainted";
}

TEST_F(BoxesTest, GraphBoxScanAndBeginDrawSelectTheWindowSurfaceClippedToTheInside) {
    graphLog = GraphLog{};
    auto* g = new GraphBox(50, 40, 250, 200, w, model::kBlack);
    g->onScan = OnScan;
    h.Frame(3);
    // One scan for each frame.
    EXPECT_EQ(graphLog.scans, 3);
    // The current surface is the window's, so its origin is the client origin plus the box's inner
    // corner.
    const int ox = w->client.orgX + 51, oy = w->client.orgY + 41;
    EXPECT_EQ(graphLog.scanOrgX, ox);
    EXPECT_EQ(graphLog.scanOrgY, oy);
    EXPECT_EQ(graphLog.scanView.minX, ox);
    EXPECT_EQ(graphLog.scanView.maxX, w->client.orgX + 249);
    EXPECT_EQ(graphLog.scanView.minY, oy);
    EXPECT_EQ(graphLog.scanView.maxY, w->client.orgY + 199);

    // BeginDraw replaces the global current surface, so the test saves it and puts it back before
    // doing anything else.
    Surface before = CurrentSurface;
    g->BeginDraw();
    EXPECT_EQ(CurrentSurface.buffer, w->surface.buffer);
    // Much larger than the box on each side, so the clip alone decides what is painted.
    FillRect16(-5, -5, 1000, 1000, 0x001F);
    CurrentSurface = before;
    EXPECT_EQ(WindowPixel(51, 41), 0x001Fu);
    EXPECT_EQ(WindowPixel(249, 199), 0x001Fu);
    EXPECT_EQ(WindowPixel(50, 40), model::kBlack) << "the frame stays";
    EXPECT_EQ(WindowPixel(251, 201), model::kFace);
}

TEST_F(BoxesTest, GraphBoxDrawingFromOutsideStaysInsideTheWindowAndReachesTheScreen) {
    // The box runs past the client area's right and top edges (client maxX 393, maxY 276).
    auto* g = new GraphBox(300, 200, 500, 400, w, model::kBlack);
    h.Frame();
    Surface before = CurrentSurface;
    g->BeginDraw();
    FillRect16(-1000, -1000, 1000, 1000, 0x001F);
    CurrentSurface = before;
    EXPECT_EQ(WindowPixel(301, 201), 0x001Fu);
    // The far corner of the client area is painted although the box extends beyond it: the clip is
    // the overlap of box and client area.
    EXPECT_EQ(WindowPixel(w->client.maxX, w->client.maxY), 0x001Fu);
    EXPECT_NE(WindowPixel(w->client.maxX + 1, 250), 0x001Fu) << "the window frame is not the box's";
    EXPECT_NE(WindowPixel(350, w->client.maxY + 1), 0x001Fu);
    EXPECT_EQ(WindowPixel(300, 250), model::kBlack) << "the box frame stays";
    // Drawing is retained: the picture reaches the screen once the desktop is recomposed there.
    h.desktop->RefreshRect(w->x1, w->y1, w->x2, w->y2);
    h.Frame();
    // ClientPixel takes the composed screen here, whereas the WindowPixel checks above read the
    // window's surface.
    EXPECT_EQ(model::ClientPixel(h, w, 301, 201), 0x001Fu);
    EXPECT_EQ(model::ClientPixel(h, w, w->client.maxX, w->client.maxY), 0x001Fu);
}

TEST_F(BoxesTest, GraphBoxShowsTheFocusOnlyWhenAskedAndReportsTheMouseFromTheScrolledOrigin) {
    graphLog = GraphLog{};
    auto* g = new GraphBox(50, 40, 250, 200, w, 0xF800);
    g->onEnter = OnEnter;
    g->SetScroll(5, 3);
    ClickClient(100, 100);
    ASSERT_TRUE(g->focused);
    // Only the frame is of interest, so the model starts from kAny instead of a definite colour
    // for the inside.
    Canvas plain(50, 40, 250, 200, model::kAny);
    plain.Rect(50, 40, 250, 200, 0xF800);
    EXPECT_TRUE(OnScreen(h, w, plain)) << "no focus frame unless showFocus";
    g->showFocus = true;
    // Setting the flag is followed by an explicit redraw before the dotted frame is expected.
    g->Redraw();
    h.Frame();
    Canvas dotted = plain;
    dotted.Dotted(50, 40, 250, 200);
    EXPECT_TRUE(OnScreen(h, w, dotted));
    // The inside starts at (51, 41); the scroll moves its origin by (5, 3).
    // The click's press came with the move, so the box is entered with the button down.
    EXPECT_EQ(graphLog.events, (std::vector<std::string>{"enter 44,56 1"}));
    // 100 - 51 - 5 = 44 and 100 - 41 - 3 = 56, the same point the enter event reported.
    EXPECT_EQ(g->mouseX, 100 - 51 - 5);
    EXPECT_EQ(g->mouseY, 100 - 41 - 3);
}

TEST_F(BoxesTest, RightToLeftFontPlacesLabelTextFromTheOtherEnd) {
    model::RightToLeftFont rtl;
    ASSERT_TRUE(rtl.ok);
    using F = model::RightToLeftFont;
    // Inset view 13..197; the text is drawn leftward from its start column.
    const int minX = 13, maxX = 197, w3 = F::Measure(3);
    // The start column is the right end of the text. Centred text starts half its width right of
    // the middle; text at the left edge starts a full width in, so that it ends at minX. Modes 4
    // and 5 give the same places as 3 and 2.
    const struct {
        int mode;
        int start;
    } cases[] = {{1, (maxX + minX + w3) / 2}, {2, maxX}, {3, minX + w3}, {4, minX + w3}, {5, maxX}};
    for (const auto& k : cases) {
        auto* l = new Label(10, 10, 200, 32, w, "aaa", k.mode);
        h.Frame();
        Canvas c(10, 10, 200, 32, model::kFace);
        // Centres the line on the middle of the inset view, (29 + 13) / 2 = 21, then corrects for
        // the font's bottom offset.
        const int b = (29 + 13) / 2 - F::kLineHeight / 2 - F::kBottom;
        F::Text(c, k.start, b, 3, minX, 13, maxX, 29);
        EXPECT_TRUE(OnScreen(h, w, c)) << "mode " << k.mode;
        // All five labels use the same rectangle, so each must be gone before the next one is
        // drawn there.
        delete l;
    }
}

}  // namespace
