// The widget base (mouse capture, double clicks, focus, redraws of its rectangle) and the
// container box with its own view, focus and arrow-key navigation.
#include "gui/child.h"

#include <algorithm>

#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/timer.h"
#include "devices/wake.h"
#include "gui/desktop.h"
#include "text_images/font.h"

// ---- Child ----

Child::Child(int ax1, int ay1, int ax2, int ay2, FrameWindow* w, ContBox* b)
    : window(w), kit(w->kit), x1(ax1), y1(ay1), x2(ax2), y2(ay2) {
    // A box that belongs to another window, or has no child list, is ignored, and the widget then
    // lies directly in the window.
    if (b && b->window == w && b->children) {
        box = b;
        view = &b->boxView;
        focusSlot = &b->focusNode;
        siblings = b->children;
    } else {
        view = &w->client;
        focusSlot = &w->focusNode;
        siblings = w->children;
    }
    node = siblings->Append(this);
}

// Ends the life guards first, so a Scan still on the stack learns that its widget is gone. The
// node then leaves each slot that may point at it (default, cancel, focus, menu) before it is
// removed from the list.
Child::~Child() {
    LifeGuard::EndAll(lifeGuards);
    // A widget that goes while holding the button must give it back: nobody else would.
    if (pressed) {
        pressed = false;
        kit->mouseFree = 1;
    }
    if (node == nullptr) return;
    FrameWindow* w = window;
    if (w->defaultNode == node) {
        w->defaultLit = false;
        w->defaultNode = nullptr;
    }
    if (w->cancelNode == node) w->cancelNode = nullptr;
    if (w->focusNode == node) {
        // Keys typed for this widget are dropped, so that the next holder of the focus does not
        // receive them.
        ClearKeyChars();
        ClearKeyPresses();
        w->lastChar = 0;
        w->lastKey = 0;
        focused = false;
        w->focusNode = nullptr;
    }
    if (box && box->focusNode == node) box->focusNode = nullptr;
    if (w->menu == this) {
        w->menu = nullptr;
        w->menuDeselect = nullptr;
    }
    // The node must be out of the list before the repaint, or the dying widget would be drawn
    // again.
    siblings->Remove(node);
    node = nullptr;
    Child::Redraw();
}

// The old holder loses the focus before the slot is overwritten, because LoseFocus gives up the
// slot and the capture only while HoldsFocus is still true. It also clears the pending keys, so
// the key that moved the focus does not act on the new holder too.
void Child::SetFocus() {
    if (node == nullptr || *focusSlot == node) return;
    if (ListNode* holder = *focusSlot) holder->As<Child>()->LoseFocus();
    *focusSlot = node;
    focused = true;
}

// The pending keys go even when this widget does not hold the focus. The rest applies to the
// holder alone.
void Child::LoseFocus() {
    ClearKeyChars();
    ClearKeyPresses();
    window->lastChar = 0;
    window->lastKey = 0;
    if (!HoldsFocus()) return;
    focused = false;
    // Only its own capture: another widget may have taken the button while taking the focus.
    if (pressed) {
        pressed = false;
        kit->mouseFree = 1;
    }
    *focusSlot = nullptr;
}

void Child::Draw() {}

void Child::DrawOverlay(Surface*) {}

// For a widget in a box, the rectangle is clipped to the box view and then moved from box to
// window client coordinates. With an unscrolled box at x1 = 10 the shift is 13, so box x 5 becomes
// window x 18.
void Child::Redraw() {
    if (box == nullptr) {
        window->RedrawRect(x1, y1, x2, y2);
        return;
    }
    const View& bv = box->boxView;
    const int cx1 = std::max(x1, bv.minX), cy1 = std::max(y1, bv.minY);
    const int cx2 = std::min(x2, bv.maxX), cy2 = std::min(y2, bv.maxY);
    if (cx1 > cx2 || cy1 > cy2) return;
    const int dx = bv.orgX - window->client.orgX, dy = bv.orgY - window->client.orgY;
    window->RedrawRect(cx1 + dx, cy1 + dy, cx2 + dx, cy2 + dy);
}

// The offsets turn container coordinates into desktop ones, in which the mouse is given. The
// second rectangle test keeps a part scrolled out of the container's view from reacting.
void Child::Scan() {
    const int offX = view->orgX + window->x1, offY = view->orgY + window->y1;
    const int mx = MouseX, my = MouseY;
    mouseOver = PointInRect(x1 + offX, y1 + offY, x2 + offX, y2 + offY, mx, my) &&
                PointInRect(view->minX + offX, view->minY + offY, view->maxX + offX, view->maxY + offY, mx, my);
    released = false;
    // doubleClick and released are one-frame pulses, even when the next press follows at once.
    doubleClick = false;
    // A pulse: never left standing while the widget holds the focus again.
    focusLost = focused ? false : wasFocused;
    // Must follow the focusLost test, which compares the focus now with the focus at the previous
    // scan.
    wasFocused = focused;
    const bool left = (MouseButtons & 1) != 0;
    // A callback earlier in this scan may have made another window the active one; a widget of a
    // window that no longer takes input must not capture the mouse, since no scan of it would
    // ever give it back.
    if (kit->mouseFree == 1 && left && mouseOver && window->active) {
        // While mouseFree is 0 no other widget's Scan starts a press. The button's level is
        // tested, not its edge, so a button already held when the mouse arrives can also start
        // one.
        kit->mouseFree = 0;
        if (!pressed) {
            pressX = mx;
            pressY = my;
        }
        pressed = true;
    }
    if (kit->mouseFree == 0 && !left && pressed) {
        const uint32_t now = TickCount;
        // Double clicks are timed from release to release. With a TickRate of 60, a second release
        // fewer than 20 ticks after the first is a double click; one after 25 ticks is not, but
        // still ends the pair, so a third release starts a new one.
        if (!awaitSecond) {
            awaitSecond = true;
            pressTime = now;
        } else if (TickRate != 0) {
            awaitSecond = false;
            doubleClick = now - pressTime < TickRate / 3;
        }
        released = true;
        kit->mouseFree = 1;
        pressed = false;
    }
    // Without a second release in half a second the wait ends. The unsigned difference stays right
    // when the tick count wraps.
    if (awaitSecond && TickRate != 0 && static_cast<uint32_t>(TickCount) - pressTime >= TickRate / 2) {
        awaitSecond = false;
    }
    if (awaitSecond && TickRate != 0) RequestWakeAt(pressTime + TickRate / 2);
    // Someone else has freed the mouse, so the press ends without a released pulse and does not
    // count as a click.
    if (kit->mouseFree == 1 && pressed) pressed = false;
}

void Child::Action() {}

void Child::Show() {
    if (visible) return;
    visible = true;
    Redraw();
}

// The press is dropped without a released pulse. The focus is left alone here; a containing box
// takes it from a hidden child in its own Scan or DrawOverlay.
void Child::Hide() {
    if (!visible) return;
    visible = false;
    // A hidden widget is never scanned again until shown, so it cannot keep the button.
    if (pressed) {
        pressed = false;
        kit->mouseFree = 1;
    }
    Redraw();
}

// ---- ContBox ----

ContBox::ContBox(int bx1, int by1, int bx2, int by2, FrameWindow* w, const char* text)
    : Child(bx1, by1, bx2, by2, w, nullptr), caption(text ? text : "") {
    children = new ChildList;
    lineHeight_ = CurrentFont.lineHeight;
    // The view has to be set before the first Redraw and before a child is added, since children
    // keep a pointer to boxView.
    UpdateBoxView();
    Redraw();
}

ContBox::~ContBox() {
    // Gone from inside its own scan: the walks over its children must end.
    if (scanning_) kit->stopScan = 1;
    while (children->first) delete children->first->As<Child>();
    // The list can go only now: each child's destructor takes its own node out of it, which is
    // also what ends the loop above.
    delete children;
    children = nullptr;
}

// Scrolling moves the origin and shifts the limits the other way, so the visible area stays put.
// For x1 = 10 and x2 = 110, box x runs from 0 to 94 with the origin at 13; with scrollX = -20 it
// runs from 20 to 114 with the origin at -7. Both cover window client x 13 to 107.
void ContBox::UpdateBoxView() {
    boxView.orgX = x1 + window->client.orgX + 3 + scrollX;
    boxView.orgY = y1 + window->client.orgY + 3 + scrollY;
    boxView.maxX = x2 - 6 - x1 - scrollX;
    boxView.maxY = y2 - 4 - y1 - lineHeight_ - scrollY;
    boxView.minX = -scrollX;
    boxView.minY = -scrollY;
}

void ContBox::SetScroll(int dx, int dy) {
    if (dx == scrollX && dy == scrollY) return;
    scrollX = dx;
    scrollY = dy;
    UpdateBoxView();
    Redraw();
}

void ContBox::GetScroll(int* dx, int* dy) const {
    if (dx) *dx = scrollX;
    if (dy) *dy = scrollY;
}

void ContBox::RedrawRect(int rx1, int ry1, int rx2, int ry2) {
    const int cx1 = std::max(rx1, boxView.minX), cy1 = std::max(ry1, boxView.minY);
    const int cx2 = std::min(rx2, boxView.maxX), cy2 = std::min(ry2, boxView.maxY);
    if (cx1 > cx2 || cy1 > cy2) return;
    const int dx = boxView.orgX - window->client.orgX, dy = boxView.orgY - window->client.orgY;
    window->RedrawRect(cx1 + dx, cy1 + dy, cx2 + dx, cy2 + dy);
}

// Two slots are involved: the box takes the window's focus first, then the child takes the box's.
void ContBox::GiveFocusTo(Child* c) {
    Child::SetFocus();
    c->SetFocus();
    c->Redraw();
}

// A child that took the box's slot during its own scan, by a click for instance, keeps it here.
// Otherwise the first visible child is chosen.
void ContBox::SetFocus() {
    Child* fc = FocusedChild();
    if (fc && fc->visible) {
        GiveFocusTo(fc);
        return;
    }
    if (fc) {
        fc->LoseFocus();
        focusNode = nullptr;
    }
    for (ListNode* n = children->first; n; n = n->next) {
        if (n->As<Child>()->visible) {
            GiveFocusTo(n->As<Child>());
            return;
        }
    }
    // Nothing in it can hold the focus: pass it on.
    Child* before = window->FocusedChild();
    Child::SetFocus();
    if (before && before != this) before->Redraw();
    LifeGuard alive(lifeGuards);
    window->FocusNext();  // closes the pop-ups: an onClose may destroy this box
    // If the window found no other taker, the box lets go rather than hold the focus with nothing
    // in it to use it. The guard is asked first because HoldsFocus reads fields of the box.
    if (alive.Alive() && HoldsFocus()) LoseFocus();
}

void ContBox::LoseFocus() {
    // Read before the box lets go, so that the child can be told as well. Child::LoseFocus empties
    // focusNode, and a later SetFocus then starts from the first visible child.
    Child* fc = FocusedChild();
    Child::LoseFocus();
    if (fc) {
        fc->LoseFocus();
        fc->Redraw();
    }
}

void ContBox::DrawOverlay(Surface* dest) {
    if (!HoldsFocus()) return;
    Child* fc = FocusedChild();
    if (fc == nullptr) return;
    if (!fc->visible) fc->LoseFocus();
    else fc->DrawOverlay(dest);
}

void ContBox::Draw() {
    kit->bar(x1, y1, x2, y2, kit->face);
    kit->rect(x1 + 1, y1, x2, y2 - 5, kit->light);
    kit->rect(x1, y1 + 1, x2 - 1, y2 - 4, kit->shadow);
    const int w = MeasureText(caption.Text());
    const int lineHeight = CurrentFont.lineHeight;
    // The bar wipes the part of the frame behind the caption, so it must come after both
    // rectangles and before the text.
    if (!CurrentFont.rightToLeft) {
        kit->bar(x1 + 4, y2 - lineHeight, x1 + 7 + w, y2, kit->face);
        CurrentFont.textX = x1 + 6;
    } else {
        kit->bar(x2 + 7 - w, y2 - lineHeight, x2 - 4, y2, kit->face);
        CurrentFont.textX = x2 - 6;
    }
    CurrentFont.textY = y2 - CurrentFont.top;
    SetTextColor(static_cast<unsigned>(kit->black));
    kit->drawText(caption.Text());

    // Clipping waits until here because the caption lies above the box view and would be cut off.
    ClipSurfaceView(&CurrentSurface, &boxView);
    DrawChildList(children, FocusedChild(), [](const Child*) { return true; });
}

void ContBox::Scan() {
    LifeGuard alive(lifeGuards);
    GuiKit* const k = kit;
    // Compared after the children's scans, to find out whether one of them captured the mouse.
    const int32_t freeBefore = k->mouseFree;
    if (caption.TakeChanged()) Redraw();
    scanning_ = true;
    // Used after each child's scan. The guard is asked before scanning_ is written, because a
    // callback may have destroyed the box.
    auto stopped = [&]() {
        if (!alive.Alive()) return true;
        if (k->stopScan) {
            scanning_ = false;
            return true;
        }
        return false;
    };
    Child* fc = FocusedChild();
    if (fc) {
        if (fc->visible) {
            fc->Scan();
            if (stopped()) return;
        } else {
            fc->LoseFocus();
        }
    }
    for (children->BeginB(); children->b.cursor; children->AdvanceB()) {
        Child* c = children->b.cursor->As<Child>();
        if (!c->visible || c->node == focusNode) continue;
        c->Scan();
        if (stopped()) return;
    }
    scanning_ = false;
    // The box scans itself after its children, so a child under the mouse gets the capture before
    // the box can.
    if (!children->IsEmpty()) Child::Scan();
    if ((pressed && !focused) || (freeBefore == 1 && k->mouseFree == 0)) {
        SetFocus();  // may pass the focus on through the window, closing the pop-ups
        if (!alive.Alive()) return;
    }
    // The arrows are read last, so a child that used the key and set lastKey to 0 keeps the focus
    // where it is.
    if (HoldsFocus()) {
        const uint8_t key = window->lastKey;
        if (key == 0xCB || key == 0xC8) FocusPrev();
        else if (key == 0xCD || key == 0xD0) FocusNext();
    }
}

// Walks round the list from the child after the focused one and stops on returning to it. If the
// second of three is focused and the third is hidden, the walk wraps to the first. With no focused
// child it makes one pass and ends at null.
void ContBox::FocusNext() {
    if (children->IsEmpty()) return;
    Child* fc = FocusedChild();
    ListNode* start = fc ? fc->node : nullptr;
    ListNode* n = start ? (start->next ? start->next : children->first) : children->first;
    while (n && n != start) {
        if (n->As<Child>()->visible) {
            n->As<Child>()->SetFocus();
            return;
        }
        n = n->next ? n->next : (start ? children->first : nullptr);
    }
}

// The mirror of FocusNext: backwards, wrapping from the first child to the last.
void ContBox::FocusPrev() {
    if (children->IsEmpty()) return;
    Child* fc = FocusedChild();
    ListNode* start = fc ? fc->node : nullptr;
    ListNode* n = start ? (start->previous ? start->previous : children->last) : children->last;
    while (n && n != start) {
        if (n->As<Child>()->visible) {
            n->As<Child>()->SetFocus();
            return;
        }
        n = n->previous ? n->previous : (start ? children->last : nullptr);
    }
}
