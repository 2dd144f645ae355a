// Widgets whose look changes with time alone tell the loop when to wake: a loop that composes
// only at those ticks (and at input) must see what a loop composing at every tick sees.
#include <gtest/gtest.h>

#include <vector>

#include "devices/timer.h"
#include "devices/wake.h"
#include "gui/buttons.h"
#include "gui/slider.h"
#include "gui/textbox.h"
#include "tests/gui/harness.h"

namespace {

using guitest::ClientToDesktopX;
using guitest::ClientToDesktopY;
using guitest::GuiHarness;

std::vector<int> changes;
void RecordChange(int v) { changes.push_back(v); }

class WakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok) << h.error;
        changes.clear();
        w = new FrameWindow(0, 0, 400, 300, "Wake", h.desktop);
        ASSERT_TRUE(w->Usable());
        Forget();
    }
    void TearDown() override { Forget(); }
    static void Forget() {
        uint32_t ignored = 0;
        TakeWakeRequest(&ignored);
    }
    int X(int cx) const { return ClientToDesktopX(w, cx); }
    int Y(int cy) const { return ClientToDesktopY(w, cy); }
    // Sleeps as the loop does: to the tick asked for in the last frame, then composes. False when
    // nothing was asked (the loop would sleep until input).
    bool SleepAndFrame() {
        uint32_t tick = 0;
        if (!TakeWakeRequest(&tick)) return false;
        EXPECT_GT(static_cast<int32_t>(tick - static_cast<uint32_t>(TickCount)), 0) << "a wake for a tick already come";
        SetVirtualTicks(tick);
        h.Frame();
        return true;
    }

    GuiHarness h;
    FrameWindow* w = nullptr;
};

// The held arrow's repeat: in one second the same steps as ScrollBarTest's tick-by-tick loop,
// with one wake per step and none once released (but the double-click wait).
TEST_F(WakeTest, HeldArrowRepeatsWithOneWakePerStep) {
    auto* bar = new VtScrollBar(300, 20, 220, w, 0, 1000);
    bar->onChange = RecordChange;
    h.MoveTo(X(308), Y(28));  // the down arrow
    h.Press();
    h.Frame();
    const uint32_t start = TickCount;
    int wakes = 0;
    while (static_cast<uint32_t>(TickCount) - start < 300 && SleepAndFrame()) ++wakes;
    // The last wake may lie past the second: the steps counted are those within it.
    EXPECT_GE(bar->GetValue(), 9);
    EXPECT_LE(bar->GetValue(), 10);
    // The repeat clock runs at 15 units a second: a wake for each, not one for every tick.
    EXPECT_LE(wakes, 16) << "the repeat should wake the loop once per unit, not at every tick";
    h.Release();
    h.Frame();
    const int held = bar->GetValue();
    while (SleepAndFrame()) {
    }
    EXPECT_EQ(bar->GetValue(), held);
}

// The caret blinks with the loop asleep: every wake lands on the next flip and shows it.
TEST_F(WakeTest, FocusedTextBoxWakesTheLoopAtEachBlink) {
    auto* t = new TextBox(10, 10, 150, 35, w, "ab", false);
    new Button(200, 10, 280, 35, w, "Ok", false, false);  // somewhere for Tab to go
    h.Click(X(80), Y(20));
    ASSERT_TRUE(t->focused);
    Forget();
    h.Frame();
    const uint32_t period = TickRate / 10;
    for (int i = 0; i < 4; ++i) {
        const uint32_t before = TickCount;
        ASSERT_TRUE(SleepAndFrame()) << "a focused text box must ask to be woken for its caret";
        EXPECT_EQ(static_cast<uint32_t>(TickCount), (before / period + 1) * period);
    }
    // Without the focus nothing blinks: the loop may sleep until input.
    h.TypeKey(0x0F);  // Tab
    h.Frame();
    ASSERT_FALSE(t->focused);
    h.Tick(TickRate);  // past the double click's wait
    h.Frame();
    Forget();
    h.Frame();
    EXPECT_FALSE(SleepAndFrame());
}

}  // namespace
