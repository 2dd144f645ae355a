// Frame windows: construction and destruction, painting into the window's own surface, partial
// redraws, the per-frame scan of the active window with Tab, Enter and Esc, and window states.
#include "gui/desktop.h"

#include "devices/keyboard.h"
#include "gui/surface_keeper.h"
#include "text_images/font.h"

namespace {

bool ChildMeets(const Child* c, int x1, int y1, int x2, int y2) {
    return c->x1 <= x2 && x1 <= c->x2 && c->y1 <= y2 && y1 <= c->y2;
}

}  // namespace

FrameWindow::FrameWindow(int x, int y, int w, int h, const char* text, Desktop* owner)
    : caption(text ? text : ""), handler(owner), kit(owner ? owner->kit : nullptr) {
    children = new ChildList;
    x1 = x;
    y1 = y;
    x2 = x + w;
    y2 = y + h;
    width = w;
    height = h;
    client = View{3, 3, w - 7, h - 11 - CurrentFont.lineHeight, 0, 0};
    if (owner == nullptr) return;
    if (!owner->Usable() || h > MaxSurfaceRows() ||
        !NewSurface(&surface, w, h, static_cast<signed char>(owner->desktop.bitsPerPixel))) {
        surface = Surface{};
        owner->unusable_->Append(this);
        return;
    }
    node = owner->windows->Append(this);
    if (node == nullptr) {
        FreeSurface(&surface);
        owner->unusable_->Append(this);
        return;
    }
    if (owner->activeNode == nullptr) {
        owner->activeNode = node;
        active = true;
        visible = true;
    }
    Paint();
    if (active) owner->RefreshRect(x1, y1, x2, y2);
}

FrameWindow::~FrameWindow() {
    LifeGuard::EndAll(lifeGuards);
    destroying_ = true;
    while (children->first) delete children->first->As<Child>();
    delete children;
    children = nullptr;
    if (handler == nullptr) return;
    if (node == nullptr) {
        handler->unusable_->RemoveItem(this);
        return;
    }
    const bool wasActive = handler->activeNode == node;
    handler->windows->Remove(node);
    node = nullptr;
    if (wasActive) {
        handler->activeNode = nullptr;
        kit->stopScan = 1;
        // A drag of this window cannot go on, and nobody else would give the mouse back.
        if (handler->dragging) {
            handler->dragging = 0;
            kit->mouseFree = 1;
        }
    }
    // Gone from inside its own scan (it need not be the active one any more): the scan must end.
    if (handler->scanning_ == this) {
        kit->stopScan = 1;
        handler->scanning_ = nullptr;
    }
    FreeSurface(&surface);
    if (visible) handler->RefreshRect(x1, y1, x2, y2);
}

void FrameWindow::DrawChildren(bool clipped, int cx1, int cy1, int cx2, int cy2) {
    const Surface start = CurrentSurface;
    DrawChildList(children, FocusedChild(),
                  [&](const Child* c) { return !clipped || ChildMeets(c, cx1, cy1, cx2, cy2); });
    if (menu && menu->visible && (!clipped || ChildMeets(menu, cx1, cy1, cx2, cy2))) {
        CurrentSurface = start;
        menu->Draw();
    }
}

void FrameWindow::Paint() {
    if (!Usable() || destroying_) return;
    SurfaceKeeper keep;
    if (!SelectSurface(&surface)) return;
    kit->clear(kit->face);
    const int minX = CurrentSurface.minX, minY = CurrentSurface.minY;
    const int maxX = CurrentSurface.maxX, maxY = CurrentSurface.maxY;
    DrawRaised(kit, minX, minY, maxX, maxY);
    const int lineHeight = CurrentFont.lineHeight;
    kit->bar(minX + 3, maxY - 5 - lineHeight, maxX - 3, maxY - 3, active ? kit->activeCaption : kit->shadow);
    const View textView{0, 0, maxX - 4, maxY - 4, minX + 4, maxY - 5 - lineHeight};
    SetSurfaceView(&CurrentSurface, &textView);
    SetTextStart();
    SetTextColor(static_cast<unsigned>(active ? kit->white : kit->face));
    kit->drawText(caption.Text());
    SetSurfaceView(&CurrentSurface, &client);
    DrawChildren(false, 0, 0, 0, 0);
}

void FrameWindow::Refresh() {
    if (!Usable()) return;
    Paint();
    if (visible) handler->RefreshRect(x1, y1, x2, y2);
}

void FrameWindow::RedrawRect(int rx1, int ry1, int rx2, int ry2) {
    if (!Usable() || destroying_) return;
    if (rx1 > client.maxX || rx2 < client.minX || ry1 > client.maxY || ry2 < client.minY) return;
    View v;
    {
        SurfaceKeeper keep;
        if (!SelectSurface(&surface)) return;
        SetSurfaceView(&CurrentSurface, &client);
        const View r{client.orgX, client.orgY, rx2, ry2, rx1, ry1};
        ClipSurfaceView(&CurrentSurface, &r);
        GetSurfaceView(&CurrentSurface, &v);
        if (v.minX > v.maxX || v.minY > v.maxY) return;
        if (!InsideOpaqueChild(v)) kit->clearView(kit->face);
        DrawChildren(true, rx1, ry1, rx2, ry2);
    }
    // A hidden window's picture is kept up to date; only the desktop need not be.
    if (visible) {
        const int ox = x1 + client.orgX, oy = y1 + client.orgY;
        handler->RefreshRect(ox + v.minX, oy + v.minY, ox + v.maxX, oy + v.maxY);
    }
}

bool FrameWindow::InsideOpaqueChild(const View& v) const {
    for (ListNode* n = children->first; n; n = n->next) {
        const Child* c = n->As<Child>();
        if (c->visible && c->opaque && c->view == &client && c->x1 <= v.minX && v.maxX <= c->x2 && c->y1 <= v.minY &&
            v.maxY <= c->y2) {
            return true;
        }
    }
    return false;
}

void FrameWindow::FocusNext() {
    if (!Usable()) return;
    // Widgets that pass the focus on (labels, empty boxes) call back into here; a window made
    // only of them would otherwise recurse without end.
    int count = 0;
    for (ListNode* n = children->first; n; n = n->next) ++count;
    if (focusNextDepth_ <= count) {
        // The focus may be passed on into a nested FocusNext whose closing of the pop-ups runs
        // onClose callbacks, and those may destroy this window.
        LifeGuard alive(lifeGuards);
        ++focusNextDepth_;
        Child* focus = FocusedChild();
        if (focus == nullptr) {
            for (ListNode* n = children->first; n; n = n->next) {
                if (n->As<Child>()->visible) {
                    n->As<Child>()->SetFocus();
                    break;
                }
            }
        } else {
            ListNode* start = focus->node;
            for (ListNode* n = start->next ? start->next : children->first; n != start;
                 n = n->next ? n->next : children->first) {
                if (n->As<Child>()->visible) {
                    n->As<Child>()->SetFocus();
                    break;
                }
            }
        }
        if (!alive.Alive()) return;
        --focusNextDepth_;
    }
    handler->CloseAllPopups();
}

void FrameWindow::ZeroKeyCopies() {
    charFlags = keyFlags = 0;
    lastChar = lastKey = 0;
}

void FrameWindow::CloseMenuBar() {
    menuOpen = false;
    if (menuDeselect) menuDeselect();
    if (menu) menu->Redraw();
}

void FrameWindow::Scan() {
    if (!Usable()) return;
    // Any callback below may destroy this window: the guard says whether it still exists, and
    // the kit (the desktop's) outlives it.
    LifeGuard alive(lifeGuards);
    GuiKit* const k = kit;
    auto stopped = [&]() {
        if (!alive.Alive()) {
            k->stopScan = 0;
            return true;
        }
        if (k->stopScan) {
            k->stopScan = 0;
            return true;
        }
        return false;
    };

    lastChar = handler->lastChar;
    charFlags = handler->charFlags;
    lastKey = handler->lastKey;
    keyFlags = handler->keyFlags;

    if (menu) {
        menu->Scan();
        if (stopped() || menuOpen) return;
    }

    if ((lastKey == 0x0F || lastChar == 9) && k->mouseFree == 1) {
        FocusNext();  // closes the pop-ups: an onClose may destroy this window
        if (!alive.Alive()) return;
    }

    Child* focus = FocusedChild();
    if (focus && !focus->isPushButton && !defaultLit && defaultNode) {
        defaultLit = true;
        DefaultButton()->Redraw();
    }

    // The default button fires on the frame after an Enter in another widget, and only then.
    if (pendingDefault) {
        pendingDefault = false;
        Child* def = DefaultButton();
        if (defaultLit && def && def->visible) {
            def->Action();
            return;
        }
    }

    if (lastKey == 0x1C || lastKey == 0x9C || lastChar == 13) {
        focus = FocusedChild();
        if (focus) {
            if (!focus->isPushButton) pendingDefault = true;
            focus->LoseFocus();
            focus->Action();
            return;
        }
        Child* def = DefaultButton();
        if (defaultLit && def && def->visible) {
            def->Action();
            return;
        }
    }

    if (lastKey == 0x01 || lastChar == 27) {
        Child* cancel = CancelButton();
        if (cancel && cancel->visible) {
            cancel->Action();
            return;
        }
    }

    focus = FocusedChild();
    if (focus) {
        if (!focus->visible) {
            focus->LoseFocus();
        } else {
            focus->Scan();
        }
        if (stopped()) return;
    }

    for (children->BeginB(); children->b.cursor; children->AdvanceB()) {
        Child* c = children->b.cursor->As<Child>();
        if (!c->visible || c->node == focusNode) continue;
        c->Scan();
        if (stopped()) return;
    }
}

void FrameWindow::Activate() {
    if (!Usable()) return;
    LifeGuard alive(lifeGuards);
    handler->dragging = 0;
    pendingDefault = false;
    handler->CloseAllPopups();  // onClose callbacks run here
    if (!alive.Alive()) return;
    // Taking over from the window whose scan is running (a callback of its own) ends that scan:
    // its later widgets could otherwise take the mouse, and are not scanned again to return it.
    bool endScan = false;
    if (!active) {
        ClearKeyChars();
        ClearKeyPresses();
        FrameWindow* other = handler->ActiveWindow();
        endScan = other != nullptr && other == handler->scanning_;
        if (other && other != this) {
            if (Child* f = other->FocusedChild()) f->LoseFocus();
            if (other->menuOpen) other->CloseMenuBar();
            other->active = false;
            other->ZeroKeyCopies();
            handler->activeNode = nullptr;
            other->Paint();
            if (other->visible) handler->RefreshRect(other->x1, other->y1, other->x2, other->y2);
        }
        handler->activeNode = node;
        active = true;
        visible = true;
        Paint();
        handler->RefreshRect(x1, y1, x2, y2);
    }
    kit->mouseFree = 1;
    kit->stopScan = endScan ? 1 : 0;
}

void FrameWindow::Deactivate() {
    if (!Usable() || !active) return;
    pendingDefault = false;
    handler->dragging = 0;
    kit->stopScan = 1;
    active = false;
    ClearKeyChars();
    ClearKeyPresses();
    ZeroKeyCopies();
    defaultLit = true;
    kit->mouseFree = 1;
    if (Child* f = FocusedChild()) f->LoseFocus();
    if (menuOpen) CloseMenuBar();
    handler->activeNode = nullptr;
    Paint();
    if (visible) handler->RefreshRect(x1, y1, x2, y2);
}

void FrameWindow::Hide() {
    if (!Usable()) return;
    if (active) Deactivate();
    if (visible) {
        visible = false;
        handler->RefreshRect(x1, y1, x2, y2);
    }
}

void FrameWindow::Show() {
    if (!Usable() || visible) return;
    visible = true;
    handler->RefreshRect(x1, y1, x2, y2);
}

void FrameWindow::MoveTo(int x, int y) {
    if (x == x1 && y == y1) return;
    const int ox1 = x1, oy1 = y1, ox2 = x2, oy2 = y2;
    x1 = x;
    y1 = y;
    x2 = x + width;
    y2 = y + height;
    if (!Usable() || !visible) return;
    handler->RefreshRect(ox1, oy1, ox2, oy2);
    handler->RefreshRect(x1, y1, x2, y2);
}
