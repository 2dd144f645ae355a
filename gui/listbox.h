// ListBox: a scrolling list of strings with its own vertical scroll bar, selection by mouse and
// keys and double clicks; the row drawing it shares with the combo box's drop-down.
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
    float elapsed = 0.0f;  // seconds the current part has been held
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
    bool ScrollTo(int i);  // moves first only; true when it moved
    int PagedUp() const;
    int PagedDown() const;
    void ClearParts();
    int32_t Range() const { return upY - downY - 14; }
};
