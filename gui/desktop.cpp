// The window handler: the per-frame pump, composition of the desktop from the windows' pictures,
// rendering to the screen, and the pop-up base with the desktop's closing operations.
#include "gui/desktop.h"

#include <algorithm>

#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "gui/surface_keeper.h"
#include "text_images/font.h"

int32_t PopupLeftGuard = 0;
int32_t PopupRightGuard = 0;

namespace {

bool Meets(int ax1, int ay1, int ax2, int ay2, int bx1, int by1, int bx2, int by2) {
    return ax1 <= bx2 && bx1 <= ax2 && ay1 <= by2 && by1 <= ay2;
}

bool MouseIn(const FlyObj* p) { return PointInRect(p->x1, p->y1, p->x2, p->y2, MouseX, MouseY); }

}  // namespace

// ---- Desktop ----

Desktop::Desktop(int width, int height, signed char bitsPerPixel, int32_t colour, const uint8_t* palette)
    : deskColour(colour) {
    kit = new GuiKit(bitsPerPixel, palette);
    windows = new ObjList;
    popups = new ObjList;
    unusable_ = new ObjList;
    if (!kit->CanDraw()) return;
    // A surface SelectSurface would refuse could never be drawn into.
    if (height > MaxSurfaceRows() || !NewSurface(&desktop, width, height, bitsPerPixel)) {
        desktop = Surface{};
        return;
    }
    Clear();
}

Desktop::~Desktop() {
    tearingDown_ = true;
    while (windows->first) delete windows->first->As<FrameWindow>();
    while (unusable_->first) delete unusable_->first->As<FrameWindow>();
    CloseAllPopups();
    // Pop-ups opened by the last onClose callbacks close without calling theirs, or a callback
    // that always opens another would keep the desktop from ever going.
    while (popups->first) {
        FlyObj* p = popups->first->As<FlyObj>();
        p->onClose = nullptr;
        delete p;
    }
    FreeSurface(&desktop);
    delete unusable_;
    delete popups;
    delete windows;
    delete kit;
}

void Desktop::Clear() {
    if (!Usable()) return;
    SurfaceKeeper keep;
    SelectSurface(&desktop);
    kit->clear(deskColour);
}

void Desktop::Scan() {
    SurfaceKeeper keep;
    unsigned char ch = 0, code = 0;
    unsigned chFlags = 0, codeFlags = 0;
    NextKeyChar(&ch, &chFlags);
    NextKeyPress(&code, &codeFlags);
    lastChar = ch;
    charFlags = static_cast<int32_t>(chFlags);
    lastKey = code;
    keyFlags = static_cast<int32_t>(codeFlags);
    if (!Usable()) return;

    // Pop-ups. Their scans may close any of them and open others, so the one under the mouse is
    // remembered by its serial, never by its address.
    bool popupUnderMouse = false;
    if (!popups->IsEmpty()) {
        FlyObj* under = nullptr;
        for (ListNode* n = popups->first; n; n = n->next) {
            if (MouseIn(n->As<FlyObj>())) under = n->As<FlyObj>();
        }
        popupUnderMouse = under != nullptr;
        const uint32_t underSerial = under ? under->serial : 0;
        if (under) {
            under->Scan();
        } else if (FrameWindow* w = ActiveWindow(); w && w->menuOpen && w->menu) {
            w->menu->Scan();
        }
        if (popups->last) {
            FlyObj* newest = popups->last->As<FlyObj>();
            if (newest->serial != underSerial) newest->Scan();
        }
        if ((MouseButtons & 3) != 0 && !popupUnderMouse && kit->mouseFree == 1 && PopupLeftGuard == 0 &&
            PopupRightGuard == 0) {
            CloseAllPopups();
        }
    }
    // The menu is closed as soon as its last pull-down went, whichever way it went.
    if (popups->IsEmpty()) {
        FrameWindow* w = ActiveWindow();
        if (w && w->menuOpen && kit->mouseFree == 1) w->CloseMenuBar();
    }

    FrameWindow* w = ActiveWindow();
    if (w == nullptr) return;

    // Caption dragging.
    if (!w->menuOpen) {
        const bool left = (MouseButtons & 1) != 0;
        const int lineHeight = CurrentFont.lineHeight;
        if (left && dragging) {
            const int nx = MouseX + dragDX, ny = MouseY + dragDY;
            if (nx != w->x1 || ny != w->y1) w->MoveTo(nx, ny);
        } else if (!left && dragging) {
            dragging = 0;
            kit->mouseFree = 1;
        } else if (left && !dragging && kit->mouseFree == 1 &&
                   PointInRect(w->x1 + 3, w->y2 - 5 - lineHeight, w->x2 - 3, w->y2 - 3, MouseX, MouseY)) {
            dragDX = w->x1 - MouseX;
            dragDY = w->y1 - MouseY;
            dragging = 1;
            kit->mouseFree = 0;
        }
    }

    if (!popupUnderMouse) {
        w = ActiveWindow();
        if (w == nullptr) return;
        // A stop asked for outside any window scan is stale by now.
        kit->stopScan = 0;
        scanning_ = w;
        w->Scan();
        scanning_ = nullptr;
        kit->stopScan = 0;
    }
}

void Desktop::Render(Surface* dest) {
    if (!Usable() || dest == nullptr || dest->bitsPerPixel != desktop.bitsPerPixel) return;
    SurfaceKeeper keep;
    if (!SelectSurface(dest)) return;
    const Surface start = CurrentSurface;
    kit->blitSurface(&desktop, 0, 0, 0);
    FrameWindow* w = ActiveWindow();
    if (w == nullptr || w->children == nullptr) return;
    for (ListNode* n = w->children->last; n;) {
        ListNode* previous = n->previous;
        Child* c = n->As<Child>();
        if (c->visible) {
            CurrentSurface = start;
            c->DrawOverlay(dest);
        }
        n = previous;
    }
}

void Desktop::RefreshRect(int rx1, int ry1, int rx2, int ry2) {
    if (!Usable() || tearingDown_) return;
    if (rx1 > desktop.maxX || rx2 < desktop.minX || ry1 > desktop.maxY || ry2 < desktop.minY) return;
    SurfaceKeeper keep;
    SelectSurface(&desktop);
    const View r{0, 0, rx2, ry2, rx1, ry1};
    ClipSurfaceView(&CurrentSurface, &r);
    FrameWindow* active = ActiveWindow();
    // Under a window that covers the whole rectangle the desktop's colour would be painted over.
    bool covered = false;
    const int cx1 = std::max(rx1, desktop.minX), cy1 = std::max(ry1, desktop.minY);
    const int cx2 = std::min(rx2, desktop.maxX), cy2 = std::min(ry2, desktop.maxY);
    for (ListNode* n = windows->first; n && !covered; n = n->next) {
        const FrameWindow* w = n->As<FrameWindow>();
        covered = w->visible && w->surface.buffer != nullptr && w->x1 <= cx1 && cx2 <= w->x1 + w->surface.width - 1 &&
                  w->y1 <= cy1 && cy2 <= w->y1 + w->surface.height - 1;
    }
    if (!covered) kit->bar(rx1, ry1, rx2, ry2, deskColour);
    for (ListNode* n = windows->first; n; n = n->next) {
        FrameWindow* w = n->As<FrameWindow>();
        if (w == active || !w->visible) continue;
        if (Meets(w->x1, w->y1, w->x2, w->y2, rx1, ry1, rx2, ry2)) kit->blitSurface(&w->surface, w->x1, w->y1, 0);
    }
    if (active && active->visible && Meets(active->x1, active->y1, active->x2, active->y2, rx1, ry1, rx2, ry2)) {
        kit->blitSurface(&active->surface, active->x1, active->y1, 0);
    }
    const Surface clipped = CurrentSurface;
    for (ListNode* n = popups->first; n; n = n->next) {
        FlyObj* p = n->As<FlyObj>();
        if (!Meets(p->x1, p->y1, p->x2, p->y2, rx1, ry1, rx2, ry2)) continue;
        CurrentSurface = clipped;
        p->Draw();
    }
}

void Desktop::CloseAllPopups() {
    // An onClose may close others or open new ones: each round takes the oldest pop-up that was
    // open when the call began, until none is left; newer ones stay open.
    const uint32_t limit = nextSerial_;
    for (;;) {
        FlyObj* victim = nullptr;
        for (ListNode* n = popups->first; n; n = n->next) {
            if (n->As<FlyObj>()->serial < limit) {
                victim = n->As<FlyObj>();
                break;
            }
        }
        if (victim == nullptr) break;
        delete victim;
    }
    PopupLeftGuard = 0;
    PopupRightGuard = 0;
}

void Desktop::ClosePopupsNewerThan(FlyObj* popup) {
    if (popup == nullptr) return;
    const uint32_t from = popup->serial, limit = nextSerial_;
    for (;;) {
        FlyObj* victim = nullptr;
        for (ListNode* n = popups->first; n; n = n->next) {
            const uint32_t s = n->As<FlyObj>()->serial;
            if (s > from && s < limit) {
                victim = n->As<FlyObj>();
                break;
            }
        }
        if (victim == nullptr) break;
        delete victim;
    }
}

// ---- FlyObj ----

FlyObj::FlyObj(int x, int y, int w, int h, Desktop* owner)
    : x1(x), y1(y), x2(x + w), y2(y + h), width(w), height(h), handler(owner), kit(owner->kit) {
    list = owner->popups;
    serial = owner->nextSerial_++;
    node = list->Append(this);
    if (FrameWindow* active = owner->ActiveWindow()) {
        if (Child* f = active->FocusedChild()) f->LoseFocus();
    }
}

FlyObj::~FlyObj() {
    LifeGuard::EndAll(lifeGuards);
    if (onClose) {
        // Moved out first, so a callback that clears or replaces onClose runs safely.
        std::function<void()> callback = std::move(onClose);
        callback();
    }
    if (node) list->Remove(node);
    node = nullptr;
    handler->RefreshRect(x1, y1, x2, y2);
}

void FlyObj::Draw() {}

void FlyObj::Refresh() { handler->RefreshRect(x1, y1, x2, y2); }

void FlyObj::Scan() {
    if (!MouseIn(this)) return;
    if (MouseButtons & 1) PopupLeftGuard = 1;
    if (MouseButtons & 2) PopupRightGuard = 1;
}

void FlyObj::MoveTo(int x, int y) {
    if (x == x1 && y == y1) return;
    const int ox1 = x1, oy1 = y1, ox2 = x2, oy2 = y2;
    x1 = x;
    y1 = y;
    x2 = x + width;
    y2 = y + height;
    handler->RefreshRect(ox1, oy1, ox2, oy2);
    handler->RefreshRect(x1, y1, x2, y2);
}
