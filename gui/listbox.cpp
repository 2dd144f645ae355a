// ListBox: rows, selection, the scroll bar shown only when the rows do not fit, thumb drag,
// track paging, arrows with auto-repeat, keys, double clicks and reactions to its items.
#include "gui/listbox.h"

#include <algorithm>
#include <new>

#include "devices/mouse.h"
#include "devices/wake.h"
#include "gui/desktop.h"
#include "gui/kit.h"
#include "gui/slider.h"
#include "gui/widget_text.h"
#include "text_images/font.h"

namespace {

constexpr unsigned char kKeyHome = 0xC7;
constexpr unsigned char kKeyUp = 0xC8;
constexpr unsigned char kKeyPageUp = 0xC9;
constexpr unsigned char kKeyEnd = 0xCF;
constexpr unsigned char kKeyDown = 0xD0;
constexpr unsigned char kKeyPageDown = 0xD1;

} // namespace

// The caller owns the result. Null entries in source are skipped, so the rows after one move up by
// one in the copy.
StrList* CopyItems(StrList* source) {
    StrList* copy = new (std::nothrow) StrList;
    if (!copy || !source) return copy;
    const int n = source->Count();
    for (int i = 0; i < n; ++i) {
        String* s = source->Get(i);
        if (s) copy->Add(s->Text());
    }
    return copy;
}

// Splits the tick count into stretches of TickRate / hertz ticks and returns whether the current
// stretch is odd. With a TickRate of 1000 and 8 hertz a stretch is 125 ticks: ticks 0 to 124 give
// false, 125 to 249 give true. hertz must not be 0, as it divides.
bool SquareWavePhase(int hertz, bool previous) {
    const uint32_t divisor = TickRate / static_cast<uint32_t>(hertz);
    // A rate above TickRate leaves no whole tick per change, so each call flips instead, and the
    // redraw request takes the place of a timed wake.
    if (divisor == 0) {
        RequestRedraw();
        return !previous;
    }
    // Asked for while a press repeats: the loop must wake for the next flip.
    RequestWakeAtPhaseFlip(divisor);
    return ((static_cast<uint32_t>(TickCount) / divisor) & 1u) != 0;
}

// count must be at least 1, or the final clamp would have its upper bound below its lower one.
// From no selection (-1), both Up and Down land on row 0.
int ListKeyTarget(unsigned char key, int selected, int count, int pagedUp, int pagedDown) {
    int to;
    if (key == kKeyHome) to = 0;
    else if (key == kKeyUp) to = selected > 0 ? selected - 1 : 0;
    else if (key == kKeyPageUp) to = pagedUp;
    else if (key == kKeyEnd) to = count - 1;
    else if (key == kKeyDown) to = std::min(selected + 1, count - 1);
    else if (key == kKeyPageDown) to = pagedDown;
    else return -1;
    return std::clamp(to, 0, count - 1);
}

// Moves *first by the least that shows the row: with 5 visible rows from 0, row 7 gives 7 - 5 + 1
// = 3. A row of -1 leaves *first alone.
bool ScrollRowIntoView(int32_t* first, int visibleRows, int row) {
    const int before = *first;
    if (row > *first + visibleRows - 1) *first = row - visibleRows + 1;
    if (row >= 0 && row < *first) *first = row;
    return *first != before;
}

// Rows are counted down from y2 - 3 because y grows upward. With y2 = 100, rows 10 high and *first
// = 4, a mouse at 85 gives (97 - 85) / 10 + 4 = row 5. The clamp needs *first <= last.
void FollowRowsPress(int my, int y1, int y2, int rowHeight, int count, int visibleRows, int last, int32_t* first,
                     int32_t* selected, bool* repeatPhase) {
    if (my > y2 - 3 || my < y1 + 3) {
        // One step is made per change of phase, however often the scan runs. The caller keeps
        // *repeatPhase between calls.
        const bool phase = SquareWavePhase(8, *repeatPhase);
        if (phase == *repeatPhase) return;
        *repeatPhase = phase;
        if (my > y2 - 3) *selected = std::max(0, *selected - 1);
        else *selected = std::min(count - 1, *selected + 1);
        ScrollRowIntoView(first, visibleRows, *selected);
        return;
    }
    *selected = std::clamp((y2 - 3 - my) / rowHeight + *first, *first, last);
}

void DrawListRows(GuiKit* kit, StrList* items, int x1, int y1, int x2, int y2, int first, int visibleRows,
                  int selected, bool dotted) {
    if (!items) return;
    View saved;
    // The clip and origin are put back at the end, so the narrowing below does not outlive this
    // call.
    GetSurfaceAbsView(&CurrentSurface, &saved);
    // Three pixels on each side: the two of the frame and one of margin. The rows can then not
    // paint over the frame.
    View inset{CurrentSurface.orgX, CurrentSurface.orgY, x2 - 3, y2 - 3, x1 + 3, y1 + 3};
    ClipSurfaceView(&CurrentSurface, &inset);
    const int lineHeight = CurrentFont.lineHeight;
    const int step = lineHeight + 1;
    // Places the font's cursor at the first row of the inset. The loop derives each row's position
    // from it, so it is read before any text moves it.
    SetTextStartInView(&inset);
    const int textX = CurrentFont.textX;
    const int baseline = CurrentFont.textY - 1;
    // Only the rows that meet the clip are drawn: a partial redraw walks only those.
    int from = 0;
    int to = visibleRows - 1;
    // An empty clip takes the other branch, where to = -1 keeps the loop from running at all.
    if (CurrentSurface.minX <= CurrentSurface.maxX && CurrentSurface.minY <= CurrentSurface.maxY) {
        // The clip's top and bottom edges are turned into row numbers. With y2 = 103, a step of 10
        // and maxY = 75, (100 - 75) / 10 = 2, so rows 0 and 1 lie above the clip and are skipped.
        from = std::max(0, (y2 - 3 - CurrentSurface.maxY) / step);
        to = std::min(to, (y2 - 3 - CurrentSurface.minY) / step);
    } else {
        to = -1;
    }
    const int count = items->Count();
    for (int k = from; k <= to; ++k) {
        const int row = first + k;
        if (row < 0) continue;
        if (row >= count) break;
        String* item = items->Get(row);
        if (!item) break;
        const int offset = k * step;
        if (row == selected) {
            kit->bar(x1 + 3, y2 - 4 - lineHeight - offset, x2 - 3, y2 - 3 - offset, kit->selection);
            if (dotted)
                kit->rectPattern(x1 + 3, y2 - 4 - lineHeight - offset, x2 - 3, y2 - 3 - offset, kit->white,
                                 kFocusPattern);
            SetTextColor(static_cast<unsigned>(kit->white));
        } else {
            SetTextColor(static_cast<unsigned>(kit->black));
        }
        // Both coordinates are set anew for each row, since drawing text moves the cursor.
        CurrentFont.textX = textX;
        CurrentFont.textY = baseline - offset;
        kit->drawText(item->Text());
    }
    SetSurfaceAbsView(&CurrentSurface, &saved);
}

ListBox::ListBox(int left, int bottom, int right, int top, FrameWindow* owner, StrList* source)
    : Child(left, bottom, right, top, owner, nullptr) {
    items = CopyItems(source);
    // Filling the copy marks it as changed. Taking the mark here keeps the first Scan from
    // handling the initial items as a change.
    if (items) items->TakeChanged();
    // Kept for mouse hits, while DrawListRows takes its step from the font current at drawing
    // time. The two agree only while the line height stays the same.
    rowHeight_ = CurrentFont.lineHeight + 1;
    // The 6 is the three-pixel inset at top and bottom. A box with y2 - y1 = 100 and rows of 12
    // shows 94 / 12 = 7 rows; a very low box still counts as one, so paging and scrolling have a
    // usable number.
    visibleRows = std::max(1, ((y2 - y1) - 6) / rowHeight_);
    // The arrows are 13 pixels square, so starting at x2 - 14 they end at x2 - 2, just inside the
    // two-pixel frame.
    upX = x2 - 14;
    upY = y2 - 14;
    downX = x2 - 14;
    downY = y1 + 2;
    ComputeScrollBar();
    Redraw();
}

ListBox::~ListBox() {
    delete items;
    items = nullptr;
}

int ListBox::Count() const { return items ? items->Count() : 0; }

// Needs visibleRows and the arrow corners, as Range() is measured between them. A box too small
// for the bar goes without one even when rows are hidden. The size comes before the position,
// which is computed from it.
void ListBox::ComputeScrollBar() {
    const int count = Count();
    hasScrollBar = count > visibleRows && (x2 - x1) >= 31 && (y2 - y1) >= 65;
    thumbSize = BarThumbSize(Range(), visibleRows, count);
    thumbPos = BarThumbPos(Range(), thumbSize, first, count, visibleRows);
}

// Records the new first row in lastFirst, so Scan will not notice this move: a caller that gets
// true has to redraw.
bool ListBox::ShowRow(int i) {
    if (!ScrollTo(i)) return false;
    lastFirst = first;
    ComputeScrollBar();
    return true;
}

void ListBox::EnsureVisible(int i) {
    if (ShowRow(i)) Redraw();
}

// A page is one row less than the view, so one row stays as context: from row 10 with 5 visible
// rows this gives 6.
int ListBox::PagedUp() const { return std::max(0, selected - std::max(1, visibleRows - 1)); }

// Near the end it goes straight to the last row. With 20 rows and 5 visible, row 10 is below 20 -
// 1 - 5 = 14 and moves to 14, while row 15 moves to 19.
int ListBox::PagedDown() const {
    const int count = Count();
    const int from = selected < 0 ? 0 : selected;
    const int stride = std::max(1, visibleRows - 1);
    if (visibleRows < count && from < count - 1 - visibleRows) return from + stride;
    return std::max(0, count - 1);
}

// Does not call onSelect itself: the next Scan sees selected differ from lastSelected and reports
// it. The same goes for PageDown.
void ListBox::PageUp() {
    if (Count() == 0) return;
    selected = PagedUp();
    ShowRow(selected);
    Redraw();
}

void ListBox::PageDown() {
    if (Count() == 0) return;
    selected = PagedDown();
    ShowRow(selected);
    Redraw();
}

// The selected row has a dotted frame only with the focus, so a change of focus needs a redraw.
void ListBox::SetFocus() {
    const bool had = focused;
    Child::SetFocus();
    if (focused != had) Redraw();
}

void ListBox::LoseFocus() {
    const bool had = focused;
    Child::LoseFocus();
    if (had) Redraw();
}

void ListBox::Action() {
    // The application may have shortened items since the last Scan, so the index is checked again
    // before it is used.
    if (onAction && selected >= 0 && selected < Count()) Fire(onAction, items->Get(selected), selected);
}

void ListBox::Draw() {
    kit->bar(x1, y1, x2, y2, kit->white);
    DrawField(kit, x1, y1, x2, y2);
    DrawListRows(kit, items, x1, y1, x2, y2, first, visibleRows, selected, focused);
    // Comes after the rows, because the selection bar runs to x2 - 3 and would cover the scroll
    // bar.
    if (hasScrollBar) DrawVtBarParts(kit, upX, upY, downX, downY, thumbPos, thumbSize, upLit, downLit);
}

void ListBox::ClearParts() {
    upPressed = downPressed = thumbDrag = trackPressed = rowsPressed = false;
    upLit = downLit = false;
}

// Takes up item changes first, then gives a new press to one part, handles keys, moves the held
// part and finally reports the selection. A callback may destroy this box, so each one is either
// the last thing done or followed by a check that the box survived.
void ListBox::Scan() {
    Child::Scan();
    if (pressed && !focused) SetFocus();
    if (!items) return;
    // Saved before ClearParts wipes it on release: the double click test below needs to know where
    // the press began.
    wasRowsPressed = rowsPressed;
    const bool changed = items->TakeChanged();
    const int count = items->Count();
    const int mx = MouseX - window->x1 - view->orgX;
    const int my = MouseY - window->y1 - view->orgY;
    const bool anyPart = upPressed || downPressed || thumbDrag || trackPressed || rowsPressed;

    // An emptied list reports (null, -1) once. Later scans return early, until a selection is set
    // or the items change again.
    if (count == 0) {
        ClearParts();
        clickRow_ = -1;
        if (selected == -1 && lastSelected == -1 && !changed) return;
        selected = lastSelected = -1;
        first = lastFirst = 0;
        ComputeScrollBar();
        Redraw();
        Fire(onSelect, nullptr, -1);
        return;
    }

    bool redraw = false;
    if (changed) {
        // Pulls the view back when the list has shrunk: with first = 10, 5 visible rows and 8
        // items left, first becomes 3.
        if (first + visibleRows - 1 >= count) first = std::max(0, count - visibleRows);
        // A selection the new items no longer reach is no selection.
        if (selected >= count) selected = -1;
        lastFirst = first;
        ComputeScrollBar();
        redraw = true;
        // The index is the same but may now name another string, so it is reported again. A
        // selection that was lost is reported at the end of the scan instead.
        if (selected >= 0 && selected == lastSelected) {
            Redraw();
            if (!Survives(this, [&] { Fire(onSelect, items->Get(selected), selected); })) return;
            redraw = false;
        }
    }

    if (pressed && !anyPart) {
        const bool inColumn = hasScrollBar && mx >= upX;
        // The thumb's top edge: thumbPos counts downward from just below the up arrow. With upY =
        // 86, thumbPos = 20 and thumbSize = 10 the thumb spans 55 to 65.
        const int s = upY - 1 - thumbPos;
        if (!inColumn) rowsPressed = true;
        else if (my >= upY) upPressed = true;
        else if (my <= downY + 12) downPressed = true;
        else if (my >= s - thumbSize && my <= s) thumbDrag = true;
        else trackPressed = true;
        if (thumbDrag) {
            dragMouseX = mx;
            dragMouseY = my;
            dragThumbPos = thumbPos;
        }
        // Taking the current phase now means a press beyond the rows makes its first step at the
        // next flip, not at once.
        repeatPhase = SquareWavePhase(rowsPressed ? 8 : 16, repeatPhase);
        StartRepeat(&clock, &clockPosition, &firstStep);
        redraw = true;
    }

    if (focused && window->lastKey) {
        const int to = ListKeyTarget(window->lastKey, selected, count, PagedUp(), PagedDown());
        if (to >= 0) {
            // The key is used up only if it was a navigation key. Others stay in lastKey.
            window->lastKey = 0;
            selected = to;
            ScrollTo(selected);
            redraw = true;
        }
    }

    // The parts live only while the box holds the button.
    if (!pressed && anyPart) {
        ClearParts();
        redraw = true;
    }

    // The position is worked out from where the drag began, so rounding does not add up. Moving
    // down lowers my: from 60 to 50 with dragThumbPos = 20 asks for 30.
    if (thumbDrag &&
        DragBarThumb(Range(), thumbSize, dragThumbPos + dragMouseY - my, count, visibleRows, &first, &thumbPos))
        redraw = true;

    // Pages toward the mouse once per repeat step. The thumb is placed again after each page, so
    // that the next step tests its new position and stops on reaching the mouse.
    if (trackPressed) {
        const int steps = RepeatSteps(&clock, &clockPosition, &firstStep);
        for (int i = 0; i < steps && trackPressed; ++i) {
            const int s = upY - 1 - thumbPos;
            if (my > s) selected = PagedUp();
            else if (my < s - thumbSize) selected = PagedDown();
            else {
                // The thumb has reached the mouse: the press drags it from here on.
                trackPressed = false;
                thumbDrag = true;
                dragMouseX = mx;
                dragMouseY = my;
                dragThumbPos = thumbPos;
                break;
            }
            ScrollTo(selected);
            thumbPos = BarThumbPos(Range(), thumbSize, first, count, visibleRows);
        }
    }

    // With 3 items in a box of 5 rows the last row passed is 2, so a press on the blank space
    // below selects row 2.
    if (rowsPressed) {
        FollowRowsPress(my, y1, y2, rowHeight_, count, visibleRows, std::min(count - 1, first + visibleRows - 1),
                        &first, &selected, &repeatPhase);
    }

    // The arrows move the view and leave the selection alone. Sliding off the pressed arrow stops
    // the scrolling and unlights it, and coming back resumes both.
    if (upPressed || downPressed) {
        const int steps = RepeatSteps(&clock, &clockPosition, &firstStep);
        const bool over = upPressed ? PointInRect(upX, upY, upX + 12, upY + 12, mx, my)
                                    : PointInRect(downX, downY, downX + 12, downY + 12, mx, my);
        for (int i = 0; over && i < steps; ++i) {
            if (downPressed && first + visibleRows < count) ++first;
            if (upPressed && first > 0) --first;
        }
        bool& lit = upPressed ? upLit : downLit;
        if (lit != over) {
            lit = over;
            redraw = true;
        }
    }

    // A double click acts only on the row that the first click selected.
    if (released) {
        const int rowsRight = hasScrollBar ? upX - 1 : x2 - 3;
        const bool inRows = PointInRect(x1 + 3, y1 + 3, rowsRight, y2 - 3, mx, my);
        if (wasRowsPressed && inRows && doubleClick && selected >= 0 && selected == clickRow_ &&
            selected == lastSelected) {
            // Forgotten so that a third click does not act again. Nothing is left to report here,
            // as selected equals lastSelected, and the box may be gone after Action.
            clickRow_ = -1;
            LoseFocus();
            Action();
            return;
        }
        clickRow_ = wasRowsPressed && inRows ? selected : -1;
    }

    // Catches every scroll made above, whether by key, arrow, track, thumb or row press, and
    // brings the thumb in line with it.
    if (first != lastFirst) {
        lastFirst = first;
        thumbPos = BarThumbPos(Range(), thumbSize, first, count, visibleRows);
        redraw = true;
    }
    if (selected < -1 || selected >= count) selected = -1;
    if (selected != lastSelected) {
        // Recorded before the callback, so that one change is not reported twice.
        lastSelected = selected;
        Redraw();
        Fire(onSelect, selected >= 0 ? items->Get(selected) : nullptr, selected);
        return;
    }
    if (redraw) Redraw();
}
