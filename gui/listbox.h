// ListBox: a scrolling list of strings with its own scroll bar, selection by mouse, keys and
// double clicks; and the row drawing, keys and scrolling it shares with the combo box's drop-down.
#pragma once

#include "gui/callback.h"

#include <cstdint>

#include "devices/timer.h"
#include "gui/child.h"
#include "gui/strlist.h"

// Draws rows first .. first + visibleRows - 1 of items inside the frame (x1, y1)-(x2, y2) of a
// list, the selected row on the selection colour (with a white dotted frame when dotted). The
// rows are placed from the rectangle alone, so a clipped redraw draws the same pixels. Costs
// one walk over the visible rows, whatever the length of the list.
void DrawListRows(GuiKit* kit, StrList* items, int x1, int y1, int x2, int y2, int first, int visibleRows,
                  int selected, bool dotted);
// A list's own copy of source's strings (empty without a source); null when out of memory.
StrList* CopyItems(StrList* source);
// Phase of a square wave at `hertz` changes a second; with no usable rate it flips every call.
bool SquareWavePhase(int hertz, bool previous);
// Where a navigation key (Home, Up, Page Up, End, Down, Page Down) moves the selection of a list
// of count > 0 rows, the page keys to the rows given, kept within the rows; -1 for another key.
int ListKeyTarget(unsigned char key, int selected, int count, int pagedUp, int pagedDown);
// Scrolls a list of visibleRows rows from *first on so that row is visible; true when it moved.
bool ScrollRowIntoView(int32_t* first, int visibleRows, int row);
// A press held on the rows of a list whose frame spans y1 .. y2: beyond the rows the selection
// steps toward the mouse at 8 Hz and the view follows it; over them the row under the mouse is
// selected, kept within *first .. last.
void FollowRowsPress(int my, int y1, int y2, int rowHeight, int count, int visibleRows, int last, int32_t* first,
                     int32_t* selected, bool* repeatPhase);

class ListBox : public Child {
public:
    int32_t lastSelected = -1;  // the selection last reported
    int32_t first = 0;          // top visible row
    int32_t lastFirst = 0;
    int32_t thumbPos = 0;
    int32_t thumbSize = 0;
    int32_t visibleRows = 1;
    bool upPressed = false, downPressed = false, thumbDrag = false, trackPressed = false, rowsPressed = false;
    bool hasScrollBar = false;
    bool upLit = false, downLit = false;
    bool repeatPhase = false, firstStep = false, wasRowsPressed = false;
    int32_t upX, upY;      // up arrow corner: x2 - 14, y2 - 14
    int32_t downX, downY;  // down arrow corner: x2 - 14, y1 + 2
    int32_t dragMouseX = 0, dragMouseY = 0, dragThumbPos = 0;
    FrameClock clock{};
    int32_t clockPosition = 0;
    int32_t selected = -1;
    StrList* items = nullptr;  // owned copy; the application may change it, the box follows
    Callback<void(String* item, int index)> onSelect;  // (null, -1) for no selection
    Callback<void(String* item, int index)> onAction;  // double click, Enter

    ListBox(int x1, int y1, int x2, int y2, FrameWindow* window, StrList* items);
    ~ListBox() override;

    // Scrolls so that row i is visible.
    void EnsureVisible(int i);
    // Move the selection by a page and scroll to it.
    void PageUp();
    void PageDown();

    void SetFocus() override;
    void LoseFocus() override;
    void Draw() override;
    void Scan() override;
    void Action() override;  // onAction(item, index) when a row is selected

private:
    int32_t rowHeight_ = 1;
    int32_t clickRow_ = -1;  // the row the last click in the rows selected, -1 when none
    int Count() const;
    void ComputeScrollBar();
    bool ScrollTo(int i) { return ScrollRowIntoView(&first, visibleRows, i); }  // moves first only
    bool ShowRow(int i);  // scrolls row i into view and places the thumb, without drawing
    int PagedUp() const;
    int PagedDown() const;
    void ClearParts();
    int32_t Range() const { return upY - downY - 14; }
};
