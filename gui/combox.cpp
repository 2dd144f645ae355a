// ComBox and its drop-down FlyListBox: open on release or Down, the answer taken on the next
// scan, a click elsewhere closing the list without an answer, onOpen to refill the items.
#include "gui/combox.h"

#include <algorithm>
#include <new>

#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/wake.h"
#include "gui/kit.h"
#include "gui/listbox.h"
#include "gui/slider.h"
#include "gui/widget_text.h"
#include "text_images/font.h"

namespace {

constexpr unsigned char kKeyEnter = 0x1C;
constexpr unsigned char kKeyPadEnter = 0x9C;
constexpr unsigned char kKeyDown = 0xD0;
constexpr unsigned char kKeyPadDown = 0x50;

} // namespace

// ---- FlyListBox ----

FlyListBox::FlyListBox(int x, int y, int w, int h, Desktop* desk, StrList* source)
    : FlyObj(x, y, w, h, desk) {
    items = CopyItems(source);
    // Takes the mark left by filling the list, so the first Scan does not treat it as a change.
    if (items) items->TakeChanged();
    rowHeight_ = CurrentFont.lineHeight + 1;
    // At least one row, even in a very low list, which keeps the page and scroll sums valid.
    visibleRows = std::max(1, ((y2 - 5) - y1) / rowHeight_);
    upX = x2 - 14;
    upY = y2 - 14;
    downX = x2 - 14;
    downY = y1 + 2;
    ComputeScrollBar();
    Refresh();
}

FlyListBox::~FlyListBox() {
    // Gone without an answer: the owner learns that the list closed, and keeps its choice.
    if (closedOut) *closedOut = 1;
    if (resultOut) *resultOut = kDropNoAnswer;
    closedOut = resultOut = nullptr;
    delete items;
    items = nullptr;
}

void FlyListBox::ComputeScrollBar() {
    const int count = items ? items->Count() : 0;
    // Five items in five rows need no bar; a sixth brings it up, provided the list is wide and
    // high enough for the parts.
    hasScrollBar = count > visibleRows && width >= 31 && height > 64;
    thumbSize = BarThumbSize(Range(), visibleRows, count);
    thumbPos = BarThumbPos(Range(), thumbSize, first, count, visibleRows);
}

// The pointers are cleared first, so the destructor cannot overwrite the answer with
// kDropNoAnswer. After onChoose the list may be gone, hence the local desk, and callers must
// return at once. A result of -1 is an answer as well: the combo box ends with nothing selected.
void FlyListBox::Close(int result) {
    int32_t* closed = closedOut;
    int32_t* answer = resultOut;
    closedOut = resultOut = nullptr;
    if (closed) *closed = 1;
    if (answer) *answer = result;
    Desktop* desk = handler;
    Fire(onChoose, this, result);
    PopupLeftGuard = 0;
    PopupRightGuard = 0;
    desk->CloseAllPopups();
}

void FlyListBox::Draw() {
    kit->bar(x1, y1, x2, y2, kit->white);
    kit->rect(x1, y1, x2, y2, kit->black);
    DrawListRows(kit, items, x1, y1, x2, y2, first, visibleRows, selected, true);
    if (hasScrollBar) DrawVtBarParts(kit, upX, upY, downX, downY, thumbPos, thumbSize, upShown, downShown);
}

void FlyListBox::Scan() {
    if (!items) return;
    const bool left = (MouseButtons & 1) != 0;
    const bool newest = list && list->last && list->last->item == this;
    // With a newer pop-up on top this list takes no input, except that a press begun in its rows
    // ends as a cancel when the button comes up.
    if (!newest) {
        if (listPressed && !left) {
            Close(-1);
            return;
        }
        if (!left) PopupLeftGuard = 0;
        return;
    }
    FlyObj::Scan();
    const int mx = MouseX;
    const int my = MouseY;
    const int count = items->Count();
    // The top edge of the thumb. Since y runs upward, a larger thumbPos means lower: with upY =
    // 100, thumbPos = 20 and thumbSize = 10 the thumb covers y 69 to 79.
    const int s = upY - 1 - thumbPos;
    const bool overRows = PointInRect(x1 + 3, y1 + 3, RowsRight(), y2 - 3, mx, my);
    const bool anyPart = upArrow || downArrow || thumbDrag || listPressed;

    // A press picks one part and keeps it until the button is released, even if the mouse slides
    // onto another.
    if (PopupLeftGuard && left && !anyPart) {
        if (hasScrollBar && PointInRect(downX, downY, downX + 12, downY + 12, mx, my)) downArrow = true;
        else if (hasScrollBar && PointInRect(upX, upY, upX + 12, upY + 12, mx, my)) upArrow = true;
        else if (hasScrollBar && PointInRect(upX, s - thumbSize, upX + 12, s, mx, my)) thumbDrag = true;
        else if (overRows) listPressed = true;
        if (thumbDrag) {
            dragMouseX = mx;
            dragMouseY = my;
            dragThumbPos = thumbPos;
        }
        repeatPhase = SquareWavePhase(listPressed ? 8 : 16, repeatPhase);
        repeatFirst = true;
    }

    bool refresh = false;
    if (items->TakeChanged()) {
        // Pulls the list back when items have gone: with 10 items, 5 rows and first = 8, first
        // becomes 5.
        if (first + visibleRows - 1 >= count) first = std::max(0, count - visibleRows);
        ComputeScrollBar();
        refresh = true;
    }

    const int lastVisible = std::min(count - 1, first + visibleRows - 1);
    // Must come before the branch that clears listPressed once the button is up, or the release
    // would be missed.
    if (listPressed && !left) {
        // A release over the rows after pressing in them chooses; elsewhere it cancels.
        Close(overRows && selected >= 0 && selected < count ? selected : -1);
        return;
    }
    // Hovering follows the mouse only when it moves, so the keys can move the selection too.
    const bool moved = !hovered_ || mx != lastMouseX_ || my != lastMouseY_;
    lastMouseX_ = mx;
    lastMouseY_ = my;
    hovered_ = true;
    if (overRows && !anyPart && moved && count > 0) {
        // Rows count down from the top edge. With y2 = 200, my = 170, rows 13 high and first = 4,
        // this is 27 / 13 + 4 = 6. The blank space under the last item counts as that item.
        const int row = (y2 - my - 3) / rowHeight_ + first;
        selected = std::min(row, lastVisible);
    }

    const unsigned char key = handler->lastKey;
    if (key && count > 0) {
        // A page here is a whole list of rows, not the list box's one row less.
        const int to = ListKeyTarget(key, selected, count, std::max(0, selected - visibleRows),
                                     std::min(count - 1, selected + visibleRows));
        // A negative target means the key does not move the selection; it then stays in lastKey.
        if (to >= 0) {
            handler->lastKey = 0;
            selected = to;
            ScrollRowIntoView(&first, visibleRows, selected);
        }
    }

    if (left) {
        // The parts are pressed one at a time.
        if (thumbDrag) {
            // Works from the position at the press, not from the last scan, so rounding does not
            // add up. A thumb pressed at 20 with the mouse at y 80 is asked to go to 30 when the
            // mouse reaches y 70.
            DragBarThumb(Range(), thumbSize, dragThumbPos + dragMouseY - my, count, visibleRows, &first, &thumbPos);
        } else if (listPressed && count > 0) {
            FollowRowsPress(my, y1, y2, rowHeight_, count, visibleRows, std::max(first, lastVisible), &first, &selected,
                            &repeatPhase);
        } else if (upArrow || downArrow) {
            const bool over = upArrow ? PointInRect(upX, upY, upX + 12, upY + 12, mx, my)
                                      : PointInRect(downX, downY, downX + 12, downY + 12, mx, my);
            bool step = false;
            // The first step comes at once, later ones at each flip of the square wave. The phase
            // is followed even with the mouse off the arrow, so coming back does not release a
            // saved-up step.
            if (repeatFirst) {
                repeatFirst = false;
                step = true;
            } else {
                const bool phase = SquareWavePhase(16, repeatPhase);
                if (phase != repeatPhase) {
                    repeatPhase = phase;
                    step = true;
                }
            }
            if (step && over) {
                // With 8 items in 5 rows, first stops at 3, where the last item is in the last
                // row.
                if (downArrow && first + visibleRows < count) ++first;
                if (upArrow && first > 0) --first;
            }
            bool& shown = upArrow ? upShown : downShown;
            if (shown != over) {
                shown = over;
                refresh = true;
            }
        }
    } else {
        // Checked before the flags are cleared, so that a sunken arrow is drawn raised again.
        if (upShown || downShown) refresh = true;
        upArrow = downArrow = thumbDrag = listPressed = false;
        upShown = downShown = false;
    }

    // Enter can arrive as a key code and as a character. Both are cleared, or the one left over
    // could act again elsewhere.
    if (key == kKeyEnter || key == kKeyPadEnter || handler->lastChar == 13) {
        handler->lastKey = 0;
        handler->lastChar = 0;
        Close(selected >= 0 && selected < count ? selected : -1);
        return;
    }

    // Comparing with the values of the last scan catches a change from the keys, the mouse or a
    // shorter list in one place.
    if (first != lastFirst) {
        lastFirst = first;
        thumbPos = BarThumbPos(Range(), thumbSize, first, count, visibleRows);
        refresh = true;
    }
    if (selected != lastSelected) {
        lastSelected = selected;
        refresh = true;
    }
    if (!left) PopupLeftGuard = 0;
    if (refresh) Refresh();
}

// ---- ComBox ----

ComBox::ComBox(int x, int y, int width, int height, FrameWindow* owner, StrList* source, int initial)
    : Child(x, y, x + width, y + height, owner, nullptr) {
    items = CopyItems(source);
    shownText = new (std::nothrow) String;
    const int count = items ? items->Count() : 0;
    // An initial index outside the list is ignored. The shown index and text record what the box
    // displays, for Scan and Update to compare against.
    if (initial >= 0 && initial < count) {
        selected = shownIndex = initial;
        if (shownText) *shownText = items->Get(initial)->Text();
    }
    Redraw();
}

ComBox::~ComBox() {
    // Once dropClosed is set the list has reported its end, and drop may point to a deleted object
    // until the next Scan clears it.
    if (isOpen && !dropClosed && drop) {
        // The list must not write into this box once it is gone.
        drop->closedOut = nullptr;
        drop->resultOut = nullptr;
        delete drop;
    }
    drop = nullptr;
    delete items;
    delete shownText;
}

// Needs items to be non-null. An index left behind by a shrunken list becomes -1, so callers can
// rely on selected afterwards.
String* ComBox::SelectedItem() {
    if (selected < -1 || selected >= items->Count()) selected = -1;
    return selected >= 0 ? items->Get(selected) : nullptr;
}

// Shows a choice set by the application without firing onSelect. Because it records what is shown,
// the next Scan finds no difference to report unless the list itself is marked changed.
int ComBox::Update() {
    if (!items || !shownText) return 0;
    String* item = SelectedItem();
    const char* text = item ? item->Text() : "";
    if (selected == shownIndex && *shownText == text) return 0;
    *shownText = text;
    shownIndex = selected;
    Redraw();
    return 1;
}

void ComBox::Open() {
    if (!canOpen || !items) return;
    // Room for five rows of lineHeight + 1: with a line height of 12, five rows take 65 of the 71
    // pixels.
    const int height = 5 * CurrentFont.lineHeight + 11;
    // onOpen runs before the list copies the items, so what it fills in is shown. It may also
    // destroy this box, and then nothing here may be touched.
    if (!Survives(this, [&] { Fire(onOpen, items); })) return;
    const int x = window->x1 + view->orgX + x1;
    // The list hangs below the box: y is its lower edge, in desktop coordinates.
    const int y = (window->y1 - 1 + view->orgY + y1) - height;
    drop = new (std::nothrow) FlyListBox(x, y, x2 - x1, height, window->handler, items);
    // On a failed allocation canOpen is still set, so a later click can try again.
    if (!drop) return;
    drop->closedOut = &dropClosed;
    drop->resultOut = &dropResult;
    dropResult = kDropNoAnswer;
    isOpen = 1;
    dropClosed = 0;
    canOpen = 0;
    SetFocus();
}

// Deleting the list makes its destructor write dropClosed and kDropNoAnswer into this box, so the
// -1 must be stored afterwards. dropClosed is left set on purpose: the next Scan takes the result
// through it. If the list had already closed, its waiting answer is kept.
void ComBox::Close() {
    if (isOpen && !dropClosed && drop) {
        delete drop;
        // Closed by the application, not by the user looking elsewhere: the choice goes too, and
        // the next scan shows and reports none.
        dropResult = -1;
    }
    drop = nullptr;
    isOpen = 0;
    canOpen = 1;
}

void ComBox::SetFocus() {
    const bool had = focused;
    Child::SetFocus();
    if (focused != had) Redraw();
}

void ComBox::LoseFocus() {
    const bool had = focused;
    Child::LoseFocus();
    if (had) Redraw();
}

void ComBox::Draw() {
    kit->bar(x1, y1, x2, y2, kit->white);
    DrawField(kit, x1, y1, x2, y2);
    View saved;
    GetSurfaceAbsView(&CurrentSurface, &saved);
    View inset{CurrentSurface.orgX, CurrentSurface.orgY, x2 - 3, y2 - 3, x1 + 3, y1 + 3};
    ClipSurfaceView(&CurrentSurface, &inset);
    if (focused) {
        kit->clearView(kit->selection);
        kit->rectPattern(x1 + 3, y1 + 3, x2 - 3, y2 - 3, kit->white, kFocusPattern);
        SetTextColor(static_cast<unsigned>(kit->white));
    } else {
        SetTextColor(static_cast<unsigned>(kit->black));
    }
    if (selected != -1 && shownText) {
        // Placed from the box's own rectangle, so a clipped redraw puts the text where a full
        // one does.
        SetTextCursor(AlignedTextXInView(&inset, shownText->Text(), 2), CentredTextYInView(&inset));
        kit->drawText(shownText->Text());
    }
    // The full view is needed again for the arrow button, which lies partly outside the inset and
    // covers text that runs under it.
    SetSurfaceAbsView(&CurrentSurface, &saved);
    kit->bar(x2 - 14, y1 + 2, x2 - 2, y2 - 2, kit->face);
    DrawArrowDown(kit, x2 - 10, y2 - 10, kit->black);
    DrawRaised(kit, x2 - 14, y1 + 2, x2 - 2, y2 - 2);
}

void ComBox::Scan() {
    Child::Scan();
    // A press on the box while its list is open closes the list (the desktop does that); its
    // release must not open it again at once.
    if (pressed && !wasPressed_) pressOnOpen_ = isOpen != 0;
    wasPressed_ = pressed;
    // Taken before the answer is handled, so a press gives the box the focus whether or not a list
    // was open.
    if (pressed && !focused) SetFocus();
    if (!items || !shownText) return;

    // isOpen stays set until here even after the list has closed. That lets the press test above
    // recognise a press that closed the list itself.
    if (dropClosed) {
        if (dropResult != kDropNoAnswer) selected = dropResult;
        drop = nullptr;
        dropClosed = 0;
        isOpen = 0;
        canOpen = 1;
    }

    if (released) {
        // Taken and cleared on a release anywhere, so the mark cannot spoil the next click.
        const bool reopen = pressOnOpen_;
        pressOnOpen_ = false;
        if (mouseOver && canOpen && !reopen) {
            Open();
            return;
        }
    }

    const bool changed = items->TakeChanged();
    String* item = SelectedItem();
    const char* text = item ? item->Text() : "";
    // Reports a new index, a changed text under the same index, or an edited list. The new state
    // is stored before onSelect runs, and the return follows because the callback may destroy the
    // box. With nothing selected it gets null and -1.
    if (changed || selected != shownIndex || *shownText != text) {
        *shownText = text;
        shownIndex = selected;
        Redraw();
        Fire(onSelect, item, selected);
        return;
    }

    if (focused && canOpen && window->lastKey) {
        const unsigned char key = window->lastKey;
        const uint32_t flags = static_cast<uint32_t>(window->keyFlags);
        const bool numLock = (flags & KeyFlagNumLock) != 0;
        const bool shift = (flags & KeyFlagShift) != 0;
        // The keypad key is an arrow when NumLock and Shift agree: both off, or both on. With
        // NumLock on and no Shift it is a digit and does not open the list.
        if (key == kKeyDown || (key == kKeyPadDown && numLock == shift)) {
            // Cleared before Open, because onOpen may destroy the box, and so that the same key
            // does nothing further in the window.
            window->lastKey = 0;
            Open();
        }
    }
}
