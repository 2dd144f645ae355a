// The combo box (ComBox): a field showing the chosen item, with its drop-down list (FlyListBox)
// opened as a pop-up below it.
#pragma once

#include "gui/callback.h"

#include <cstdint>

#include "gui/child.h"
#include "gui/desktop.h"
#include "gui/strlist.h"

// What a drop-down writes to *resultOut when it went without an answer (closed by a click
// elsewhere, Tab, or another window taking over): the box keeps its selection.
inline constexpr int32_t kDropNoAnswer = -2;

class FlyListBox : public FlyObj {
public:
    bool upArrow = false, downArrow = false, thumbDrag = false, listPressed = false;
    bool upShown = false, downShown = false;
    bool repeatPhase = false, repeatFirst = false;
    bool hasScrollBar = false;
    int32_t lastSelected = 0;
    int32_t first = 0;  // top visible row
    int32_t lastFirst = 0;
    int32_t thumbPos = 0, thumbSize = 0;
    int32_t visibleRows = 1;
    int32_t upX, upY, downX, downY;  // arrow corners: x2 - 14, y2 - 14 and x2 - 14, y1 + 2
    int32_t dragMouseX = 0, dragMouseY = 0, dragThumbPos = 0;
    int32_t selected = 0;
    StrList* items = nullptr;           // its own copy
    int32_t* closedOut = nullptr;       // set to 1 when the list closes
    int32_t* resultOut = nullptr;       // the chosen index, -1 when cancelled, kDropNoAnswer
    Callback<void(FlyListBox* list, int index)> onChoose;

    FlyListBox(int x, int y, int width, int height, Desktop* handler, StrList* items);
    ~FlyListBox() override;

    void Draw() override;
    void Scan() override;

private:
    int rowHeight_ = 1;
    int lastMouseX_ = 0, lastMouseY_ = 0;
    bool hovered_ = false;  // the mouse position of the last scan is known
    void ComputeScrollBar();
    int32_t Range() const { return upY - 14 - downY; }
    int RowsRight() const { return hasScrollBar ? x2 - 15 : x2 - 3; }
    void Close(int result);  // reports result, then closes every pop-up; this is gone afterwards
};

class ComBox : public Child {
public:
    int32_t shownIndex = -1;
    int32_t canOpen = 1;      // 1 when the drop-down may be opened
    int32_t dropResult = -1;  // written by the drop-down
    int32_t dropClosed = 0;   // written by the drop-down
    int32_t isOpen = 0;
    String* shownText = nullptr;
    int32_t selected = -1;
    StrList* items = nullptr;      // owned copy; the application may change it
    FlyListBox* drop = nullptr;    // valid only while isOpen and not dropClosed
    Callback<void(StrList* items)> onOpen;              // just before the drop-down opens
    Callback<void(String* item, int index)> onSelect;   // (null, -1) for no selection

    // Covers (x, y)-(x + width, y + height), directly in the window. An initial selection
    // outside the items shows an empty field and reports -1.
    ComBox(int x, int y, int width, int height, FrameWindow* window, StrList* items, int selected);
    ~ComBox() override;

    // Re-reads the selection after the application changed items or selected: 1 when what is
    // shown changed (and was redrawn), else 0.
    int Update();
    void Open();
    void Close();  // the next scan then shows and reports no selection

    void SetFocus() override;
    void LoseFocus() override;
    void Draw() override;
    void Scan() override;

private:
    bool pressOnOpen_ = false;  // the current press closed the open drop-down: no reopening
    bool wasPressed_ = false;
    String* SelectedItem();  // null for no selection; a selection past the items becomes -1
};
