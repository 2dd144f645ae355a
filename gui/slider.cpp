// HzSlider and the scroll bars: the value is the truth and the thumb is derived from it; the
// auto-repeat and the vertical bar pieces shared with the list boxes.
#include "gui/slider.h"

#include <algorithm>

#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/wake.h"
#include "gui/desktop.h"
#include "gui/kit.h"

namespace {

// Both Scan methods compare these with window->lastKey. The slider answers to Left, Right, Home
// and End; a scroll bar also takes the page keys and, by its axis, either Left and Right or Up and
// Down.
constexpr unsigned char kKeyHome = 0xC7;
constexpr unsigned char kKeyUp = 0xC8;
constexpr unsigned char kKeyPageUp = 0xC9;
constexpr unsigned char kKeyLeft = 0xCB;
constexpr unsigned char kKeyRight = 0xCD;
constexpr unsigned char kKeyEnd = 0xCF;
constexpr unsigned char kKeyDown = 0xD0;
constexpr unsigned char kKeyPageDown = 0xD1;

// Clock units per second. Unit 7 comes 7/15 = 0.47 s after the press and unit 8 at 0.53 s, hence
// the first repeat unit below.
constexpr float kRepeatRate = 15.0f;
// The first unit of the repeat clock that lies more than half a second after the press.
constexpr int32_t kFirstRepeatUnit = 8;

// Exact in 64 bits and truncated toward zero, as the extended-precision form would be.
int32_t Scale(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    return static_cast<int32_t>(a * b / c);
}

// The end of a scan of a slider or bar: the application may write the value directly, so it is
// kept inside the range, and one other than the value last reported is reported, the thumb
// following it however it changed. True when reported: the callback may have destroyed the bar.
template <class Bar, class PlaceThumb>
bool ReportNewValue(Bar* bar, PlaceThumb placeThumb) {
    // std::clamp needs min <= max, which the constructors and SetRange ensure by swapping a
    // reversed pair.
    bar->value = std::clamp(bar->value, bar->min, bar->max);
    if (bar->value == bar->lastValue) return false;
    placeThumb();
    // Stored before the callback runs, so that the same value is not reported again by the next
    // scan.
    bar->lastValue = bar->value;
    bar->Redraw();
    Fire(bar->onChange, bar->value);
    return true;
}

} // namespace

// Called once when a press begins; RepeatSteps must then be called on each scan for as long as the
// part is held, with the same three variables.
void StartRepeat(FrameClock* clock, int32_t* position, bool* firstStep) {
    StartFrameClock(clock, position, kRepeatRate);
    *position = 0;
    *firstStep = true;
}

// Returns how many steps are due in this scan, 0 for none. If the clock goes from unit 6 to unit
// 10 in one frame, from is 7 and the result is 3, for units 8, 9 and 10.
int RepeatSteps(FrameClock* clock, int32_t* position, bool* firstStep) {
    const int32_t before = *position;
    AdvanceFrameClock(clock, position);
    // Asked for while a press repeats: the loop must wake for the next unit.
    RequestWakeAtClockUnit(clock, *position + 1);
    int steps = 0;
    // The immediate step does not depend on the clock, so even a short click moves the value once.
    if (*firstStep) {
        *firstStep = false;
        steps = 1;
    }
    // Units at or past the half second, each a step; a long frame brings all of its units.
    const int32_t from = std::max(before, kFirstRepeatUnit - 1);
    if (*position > from) steps += *position - from;
    return steps;
}

// The thumb takes the share of the track that the visible rows have of all rows: range 100 with 10
// of 40 rows gives 25. An empty list gets a thumb as long as the track.
int32_t BarThumbSize(int32_t range, int32_t visible, int32_t count) {
    if (count <= 0) return range;
    int64_t size = static_cast<int64_t>(static_cast<uint32_t>(visible)) * static_cast<uint32_t>(range) /
                   static_cast<uint32_t>(count);
    size = std::max<int64_t>(size, 8);
    // The track's length wins over the minimum of 8, so a track of 5 pixels gets a thumb of 5. It
    // also caps the thumb when more rows are visible than exist.
    return static_cast<int32_t>(std::min<int64_t>(size, std::max(range, 0)));
}

// Maps the first row, 0 to count - visible, onto the thumb's travel. With range 100, thumb 25, 40
// rows, 10 visible and first 15, this is 75 * 15 / 30 = 37. A first row past the last possible one
// is held at the end of the travel.
int32_t BarThumbPos(int32_t range, int32_t thumbSize, int32_t first, int32_t count, int32_t visible) {
    if (count <= visible || range <= thumbSize || first <= 0) return 0;
    return std::min(Scale(range - thumbSize, first, count - visible), range - thumbSize);
}

// The inverse of BarThumbPos, after which the thumb is placed again from the row found, so it
// settles on a row's position. With range 100, thumb 25 and 10 of 40 rows visible, wanted 37 gives
// row 37 * 30 / 75 = 14 and the thumb goes to 75 * 14 / 30 = 35.
bool DragBarThumb(int32_t range, int32_t thumbSize, int32_t wanted, int32_t count, int32_t visible, int32_t* first,
                  int32_t* thumbPos) {
    const int32_t travel = range - thumbSize;
    // Without travel there is nothing to drag, and the division below would be by zero.
    if (travel <= 0) return false;
    const int32_t p = std::clamp(wanted, 0, travel);
    if (p == *thumbPos) return false;
    const int32_t span = count - visible;
    *first = span > 0 ? static_cast<int32_t>(static_cast<int64_t>(p) * span / travel) : 0;
    *thumbPos = BarThumbPos(range, thumbSize, *first, count, visible);
    return true;
}

void DrawVtBarParts(GuiKit* kit, int upX, int upY, int downX, int downY, int thumbPos, int thumbSize,
                    bool upLit, bool downLit) {
    DrawArrowButtonUp(kit, upX, upY, upLit);
    kit->bar(downX, downY + 13, upX + 12, upY - 1, kit->light);
    DrawArrowButtonDown(kit, downX, downY, downLit);
    // The y axis grows upwards while thumbPos counts down from the up arrow, so s is the thumb's
    // upper edge and s - thumbSize its lower one.
    const int s = upY - 1 - thumbPos;
    kit->bar(upX, s - thumbSize, upX + 12, s, kit->face);
    DrawRaised(kit, upX, s - thumbSize, upX + 12, s);
}

// ---- HzSlider ----

HzSlider::HzSlider(int left, int right, int y, FrameWindow* owner, int lo, int hi)
    : Child(left, y, right, y + 16, owner, nullptr) {
    if (lo > hi) std::swap(lo, hi);
    min = lo;
    max = hi;
    // Both start equal, so the first scan reports nothing unless the application has written
    // another value by then.
    value = lastValue = min;
    leftX = x1;
    leftY = y2 - 14;
    rightX = x2 - 7;
    rightY = y2 - 14;
    Redraw();
}

// The thumb is drawn from leftX + 7 + thumbPos on, so at the largest thumbPos its right edge meets
// rightX. With leftX 0, rightX 93 and a thumb 8 wide the travel is 78.
int32_t HzSlider::Range() const { return rightX - 7 - leftX - thumbWidth; }

void HzSlider::PlaceThumb() {
    const int32_t range = Range();
    // A range of one value or a track without room puts the thumb at the start. Otherwise travel
    // 78 and value 5 in 0 to 10 give 39. The differences are taken in 64 bits because max - min
    // may not fit in 32.
    if (min == max || range <= 0) thumbPos = 0;
    else thumbPos = Scale(range, static_cast<int64_t>(value) - min, static_cast<int64_t>(max) - min);
}

void HzSlider::SetValue(int v) {
    // A value the application wrote directly and that no scan has reported yet counts as reported
    // from here on; only a change made by this call fires onChange.
    lastValue = value;
    if (v == value) return;
    const int old = value;
    value = std::clamp(v, min, max);
    // A request beyond the range may end on the old value: at 10 in a range of 0 to 10, asking for
    // 15 changes nothing and fires nothing.
    if (value == old) return;
    PlaceThumb();
    lastValue = value;
    Redraw();
    Fire(onChange, value);  // last: the callback may destroy the slider
}

void HzSlider::GetRange(int* lo, int* hi) const {
    if (lo) *lo = min;
    if (hi) *hi = max;
}

void HzSlider::SetRange(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    if (lo == min && hi == max) return;
    min = lo;
    max = hi;
    // Set before PlaceThumb, because the travel depends on the thumb's width.
    thumbWidth = 8;
    value = std::clamp(value, min, max);
    PlaceThumb();
    // A value that had to move is reported by the next scan, like any other change.
    Redraw();
}

void HzSlider::SetFocus() {
    const bool had = focused;
    Child::SetFocus();
    // The base class decides whether the focus is really taken, so the state before and after its
    // call is compared and a redraw is asked for only on a change.
    if (focused != had) Redraw();
}

void HzSlider::LoseFocus() {
    const bool had = focused;
    Child::LoseFocus();
    if (had) Redraw();
}

void HzSlider::Draw() {
    DrawRaised(kit, leftX, leftY, leftX + 6, leftY + 12);
    DrawRaised(kit, rightX, rightY, rightX + 6, rightY + 12);
    DrawEtchedH(kit, leftX + 7, rightX - 1, leftY + 7);
    const int t = leftX + thumbPos;
    const int w = thumbWidth;
    DrawRaised(kit, t + 7, leftY + 6, t + 7 + w, leftY + 12);
    // The fill covers part of the box's edge where the point joins it, so box and point look like
    // one piece. At width 8 the slanted sides start at t + 8 and t + 14 and meet around t + 11.
    kit->bar(t + 9, leftY + 6, t + 5 + w, leftY + 10, kit->face);
    kit->line(t + 8, leftY + 6, t + 7 + w / 2, leftY + 2, kit->light);
    kit->setPixel(t + 7, leftY + 6, kit->light);
    kit->line(t + 6 + w / 2, leftY + 2, t + 6 + w, leftY + 6, kit->shadow);
    kit->line(t + 7 + w / 2, leftY + 2, t + 7 + w, leftY + 6, kit->black);
    if (focused) kit->rectPattern(t + 9, leftY + 8, t + 5 + w, leftY + 10, kit->black, kFocusPattern);
}

// Works in a fixed order: start of a press, keys, drag, release, report. Keys and drag only change
// value; onChange is fired by ReportNewValue at the end.
void HzSlider::Scan() {
    Child::Scan();
    if (pressed && !focused) SetFocus();
    bool redraw = false;
    const int mx = MouseX - window->x1 - view->orgX;
    const int my = MouseY - window->y1 - view->orgY;
    // Only the scan in which the press begins can start a drag. A button held down elsewhere and
    // then moved onto the thumb does not pick it up.
    if (pressed && !wasPressed) {
        const int t = leftX + thumbPos;
        if (PointInRect(t + 7, leftY, t + 7 + thumbWidth, leftY + 12, mx, my)) {
            dragging = true;
            dragMouseX = mx;
            dragMouseY = my;
            // The drag is measured from where it began, not from scan to scan, so rounding the
            // thumb to a value's position does not add up.
            dragThumbPos = thumbPos;
        }
    }
    wasPressed = pressed;

    if (focused && window->lastKey) {
        const unsigned char key = window->lastKey;
        bool used = true;
        // Testing before stepping keeps the value in range and avoids overflow when the range ends
        // at the limits of int.
        if (key == kKeyLeft) value = value > min ? value - 1 : min;
        else if (key == kKeyRight) value = value < max ? value + 1 : max;
        else if (key == kKeyHome) value = min;
        else if (key == kKeyEnd) value = max;
        else used = false;
        if (used) {
            // A used key is cleared so that it acts once; other keys stay in lastKey.
            window->lastKey = 0;
            redraw = true;
        }
    }

    const int32_t range = Range();
    if (dragging && min < max && range > 0) {
        const int32_t p = dragThumbPos + (mx - dragMouseX);
        if (p != thumbPos) {
            // The thumb stops at the track's ends, and so does the value.
            const int32_t q = std::clamp(p, 0, range);
            // With travel 78 and a range of 0 to 10, q = 40 gives 40 * 10 / 78 = 5, and PlaceThumb
            // then sets the thumb to 39. At q = 78 the value is exactly max.
            value = q == 0 ? min : static_cast<int32_t>(min + Scale(q, static_cast<int64_t>(max) - min, range));
            PlaceThumb();
            redraw = true;
        }
    }

    // Comes after the drag step, so the mouse movement up to the release still counts.
    if (!pressed && dragging) {
        dragging = false;
        redraw = true;
    }

    // No member may be touched once this returns true, since the callback may have deleted the
    // slider.
    if (ReportNewValue(this, [this] { PlaceThumb(); })) return;
    if (redraw) Redraw();
}

// ---- HzScrollBar / VtScrollBar ----

ScrollBar::ScrollBar(int left, int bottom, int right, int top, FrameWindow* owner, int lo, int hi, bool isVertical)
    : Child(left, bottom, right, top, owner, nullptr), vertical(isVertical) {
    if (lo > hi) std::swap(lo, hi);
    min = lo;
    max = hi;
    value = lastValue = min;
    // The first arrow is at the top or left, where min lies. For a height of 100 (y1 = 0, y2 =
    // 100) the up arrow is at 86, the down arrow at 2 and trackLength is 70.
    if (vertical) {
        backX = x2 - 14;
        backY = y2 - 14;
        forwardX = x2 - 14;
        forwardY = y1 + 2;
        trackLength = y2 - 28 - (y1 + 2);
    } else {
        backX = x1;
        backY = y2 - 14;
        forwardX = x2 - 14;
        forwardY = y2 - 14;
        trackLength = x2 - x1 - 28;
    }
    SetSize();
    PlaceThumb();
    Redraw();
}

// Gives the thumb one value's share of the track: 72 pixels for 0 to 3 make 18. Long ranges fall
// back to 8, as does a track shorter than 8, where PlaceThumb then finds no travel and leaves the
// thumb at 0.
void ScrollBar::SetSize() {
    const int64_t span = static_cast<int64_t>(max) - min + 1;
    int64_t size = trackLength > 0 ? trackLength / span : 0;
    size = std::max<int64_t>(size, 8);
    thumbSize = static_cast<int32_t>(std::min<int64_t>(size, std::max(trackLength, 8)));
}

void ScrollBar::PlaceThumb() {
    const int32_t travel = trackLength - thumbSize;
    if (min == max || travel <= 0) thumbPos = 0;
    else thumbPos = Scale(travel, static_cast<int64_t>(value) - min, static_cast<int64_t>(max) - min);
}

// The common way for SetValue and the page methods to change the value. The callback comes last
// because it may destroy the bar, and lastValue is set before it so that the next scan does not
// report the change again.
void ScrollBar::Change(int v) {
    v = std::clamp(v, min, max);
    if (v == value) return;
    value = v;
    PlaceThumb();
    lastValue = value;
    Redraw();
    Fire(onChange, value);
}

void ScrollBar::SetValue(int v) {
    // Drops the report of a pending direct write, as in HzSlider::SetValue; PageBack and
    // PageForward do not do this.
    lastValue = value;
    Change(v);
}

void ScrollBar::GetRange(int* lo, int* hi) const {
    if (lo) *lo = min;
    if (hi) *hi = max;
}

void ScrollBar::SetRange(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    if (lo == min && hi == max) return;
    min = lo;
    max = hi;
    // The size comes first, because the thumb's travel depends on it. A value that the clamp moves
    // is reported by the next scan, since lastValue is left alone.
    SetSize();
    value = std::clamp(value, min, max);
    PlaceThumb();
    Redraw();
}

// A page is the part of the range that one thumb length of the track stands for.
int ScrollBar::Paged(int direction) const {
    // For a track of 72 and a thumb of 8 there are 9 pages; over 0 to 99 one page is then 99 / 9 =
    // 11.
    const int32_t steps = std::max(1, thumbSize > 0 ? trackLength / thumbSize : 1);
    const int64_t span = static_cast<int64_t>(max) - min;
    // With fewer values than pages the division would give a page of 0 and no movement, so the
    // value goes straight to the end.
    if (span < steps) return direction < 0 ? min : max;
    const int64_t v = static_cast<int64_t>(value) + direction * (span / steps);
    return static_cast<int>(std::clamp<int64_t>(v, min, max));
}

void ScrollBar::PageBack() { Change(Paged(-1)); }
void ScrollBar::PageForward() { Change(Paged(1)); }

// backY is the up arrow's lower edge, so the first track pixel gives 1. backX is the left edge of
// an arrow 13 pixels wide, so there it gives 13. Scan subtracts these to make both axes start at
// 0.
int32_t ScrollBar::Along(int mx, int my) const { return vertical ? backY - my : mx - backX; }

void ScrollBar::SetFocus() {
    const bool had = focused;
    Child::SetFocus();
    if (focused != had) Redraw();
}

void ScrollBar::LoseFocus() {
    const bool had = focused;
    Child::LoseFocus();
    if (had) Redraw();
}

void ScrollBar::Draw() {
    const int start = vertical ? backY - 1 : backX + 13;  // first track pixel along the bar
    if (vertical) {
        DrawVtBarParts(kit, backX, backY, forwardX, forwardY, thumbPos, thumbSize, backLit, forwardLit);
        const int s = start - thumbPos;
        if (focused) kit->rectPattern(backX + 3, s - thumbSize + 3, backX + 9, s - 3, kit->black, kFocusPattern);
    } else {
        DrawArrowButtonLeft(kit, backX, backY, backLit);
        kit->bar(backX + 13, backY, forwardX - 1, backY + 12, kit->light);
        DrawArrowButtonRight(kit, forwardX, forwardY, forwardLit);
        const int s = start + thumbPos;
        kit->bar(s, backY, s + thumbSize, backY + 12, kit->face);
        DrawRaised(kit, s, backY, s + thumbSize, backY + 12);
        if (focused) kit->rectPattern(s + 3, backY + 3, s + thumbSize - 3, backY + 9, kit->black, kFocusPattern);
    }
}

void ScrollBar::Scan() {
    Child::Scan();
    if (pressed && !focused) SetFocus();
    const int mx = MouseX - window->x1 - view->orgX;
    const int my = MouseY - window->y1 - view->orgY;
    const bool overBack = PointInRect(backX, backY, backX + 12, backY + 12, mx, my);
    const bool overForward = PointInRect(forwardX, forwardY, forwardX + 12, forwardY + 12, mx, my);
    // Along the bar the track starts one pixel past the first arrow and the thumb covers
    // thumbSize + 1 pixels from thumbPos on, as it is drawn.
    const int32_t along = Along(mx, my) - (vertical ? 1 : 13);
    const bool overThumb = mouseOver && !overBack && !overForward && along >= thumbPos &&
                           along <= thumbPos + thumbSize;
    bool redraw = false;

    if (pressed && !wasPressed && mouseOver) {
        // Exactly one part takes the press and keeps it until the button is released; what is
        // neither arrow nor thumb counts as track.
        if (overBack) backPressed = true;
        else if (overForward) forwardPressed = true;
        else if (overThumb) thumbDrag = true;
        else trackPressed = true;
        dragMouse = along;
        dragThumbPos = thumbPos;
        StartRepeat(&clock, &clockPosition, &firstStep);
        redraw = true;
    }
    wasPressed = pressed;

    if (focused && window->lastKey) {
        const unsigned char key = window->lastKey;
        const unsigned char stepBack = vertical ? kKeyUp : kKeyLeft;
        const unsigned char stepForward = vertical ? kKeyDown : kKeyRight;
        bool used = true;
        if (key == kKeyHome) value = min;
        else if (key == kKeyEnd) value = max;
        else if (key == kKeyPageUp) value = Paged(-1);
        else if (key == kKeyPageDown) value = Paged(1);
        else if (key == stepBack) value = value > min ? value - 1 : min;
        else if (key == stepForward) value = value < max ? value + 1 : max;
        else used = false;
        if (used) window->lastKey = 0;
    }

    // Done before the stepping below, so the scan that sees the button up neither steps nor drags
    // any more.
    if (!(MouseButtons & 1)) {
        if (backPressed || forwardPressed || trackPressed || thumbDrag || backLit || forwardLit) redraw = true;
        backPressed = forwardPressed = trackPressed = thumbDrag = false;
        backLit = forwardLit = false;
    }

    // Taken after the keys: a value they changed is placed and reported by ReportNewValue at the
    // end.
    const int before = value;
    if (thumbDrag) {
        const int32_t travel = trackLength - thumbSize;
        if (travel > 0 && min < max) {
            const int32_t p = std::clamp(dragThumbPos + along - dragMouse, 0, travel);
            if (p != thumbPos) {
                // With travel 54 and a range of 0 to 3, p = 30 gives 30 * 3 / 54 = 1, and the
                // thumb settles at 18.
                value = static_cast<int32_t>(min + Scale(p, static_cast<int64_t>(max) - min, travel));
                PlaceThumb();
                redraw = true;
            }
        }
    } else if (trackPressed || backPressed || forwardPressed) {
        // Called even while the mouse is off the held arrow, so the time spent away is used up and
        // does not come back as a burst of steps.
        const int steps = RepeatSteps(&clock, &clockPosition, &firstStep);
        if (trackPressed) {
            for (int i = 0; i < steps && trackPressed; ++i) {
                if (along < thumbPos) value = Paged(-1);
                else if (along > thumbPos + thumbSize) value = Paged(1);
                else {
                    // The thumb has come under the mouse: the press drags it from here.
                    trackPressed = false;
                    thumbDrag = true;
                    // Fresh anchors make the drag offset zero at this moment, so the thumb does
                    // not jump by the distance from the original press.
                    dragMouse = along;
                    dragThumbPos = thumbPos;
                }
            }
        } else {
            const bool over = backPressed ? overBack : overForward;
            for (int i = 0; i < steps && over; ++i) {
                if (backPressed) value = value > min ? value - 1 : min;
                else value = value < max ? value + 1 : max;
            }
            // The held arrow is shown lit only while the mouse is over it, and redrawn only when
            // that changes.
            bool& lit = backPressed ? backLit : forwardLit;
            if (lit != over) {
                lit = over;
                redraw = true;
            }
        }
    }
    if (value != before) {
        // Needed besides ReportNewValue, which leaves the thumb alone when value equals lastValue:
        // if 5 was reported, the application wrote 6 and the back arrow steps to 5 again, nothing
        // is reported.
        PlaceThumb();
        redraw = true;
    }

    if (ReportNewValue(this, [this] { PlaceThumb(); })) return;
    if (redraw) Redraw();
}
