// Menu bar and pull-downs: a press on an entry opens its pull-down, hovering switches entries,
// and a command fires on the left button's release over an enabled leaf.
#include "gui/menu.h"

#include <algorithm>

#include "devices/mouse.h"
#include "gui/kit.h"
#include "text_images/font.h"

namespace {

const char* TextOf(const MenuItem& m) { return m.text ? m.text : ""; }

// A null text counts as empty, so either one makes the item a separator, whatever its other fields
// hold.
bool IsSeparator(const MenuItem& m) { return TextOf(m)[0] == '\0'; }

// Text in the shadow colour with a light copy one pixel right and one down: a greyed item.
void DrawEmbossed(const GuiKit* kit, int x, int y, const char* text) {
    // The light copy is drawn second and leaves the cursor one pixel further right than plain text
    // would. Menu::Draw allows for that.
    SetTextColor(static_cast<unsigned>(kit->shadow));
    SetTextCursor(x, y);
    kit->drawText(text);
    SetTextColor(static_cast<unsigned>(kit->light));
    SetTextCursor(x + 1, y - 1);
    kit->drawText(text);
}

// The 30 leaves room for the left margin and for the cascade arrow at the right edge. It is also
// the whole width when there are no items.
int PullDownWidth(const MenuItem* item) {
    if (!item || item->count == 0 || !item->items) return 30;
    int widest = 0;
    for (uint32_t i = 0; i < item->count; ++i) widest = std::max(widest, MeasureText(TextOf(item->items[i])));
    return widest + 30;
}

// One step per item plus 4 pixels above and below: 5 items at a line height of 12 give 13 * 5 + 8
// = 73. FlyMenu's drawing and hit test use the same step and margin.
int PullDownHeight(const MenuItem* item) {
    const int count = item && item->items ? static_cast<int>(item->count) : 0;
    return (CurrentFont.lineHeight + 1) * count + 8;
}

} // namespace

// ---- Menu ----

Menu::Menu(FrameWindow* owner, MenuItem* root)
    : Child(owner->client.minX, owner->client.maxY - 6 - CurrentFont.lineHeight, owner->client.maxX,
            owner->client.maxY, owner, nullptr),
      def(root) {
    // The window keeps a pointer to this menu and a callback that captures it, so the destructor
    // has to clear both.
    window->menu = this;
    window->menuDeselect = [this] { selected = -1; };
    Redraw();
}

Menu::~Menu() {
    // Another menu may have taken this one's place in the window, and its registration must stay.
    if (window && window->menu == this) {
        window->menu = nullptr;
        window->menuDeselect = nullptr;
        // An open bar may hold the button, and only its own scan would give it back. Its
        // pull-downs stay until the next click outside them, which needs the mouse free.
        if (window->menuOpen) {
            window->menuOpen = false;
            kit->mouseFree = 1;
        }
    }
}

// The bar does not keep the focus but hands it to the next widget. If the search comes back to the
// bar, it drops the focus.
void Menu::SetFocus() {
    Child::SetFocus();
    window->FocusNext();
    if (HoldsFocus()) LoseFocus();
}

// An entry is as wide as its text plus 13. With texts of 40 and 30 pixels and x1 = 0, entry 2
// starts at 53 + 43 = 96. i must not exceed the number of entries.
int Menu::EntryLeft(int i) const {
    int left = x1;
    for (int k = 0; k < i; ++k) left += MeasureText(TextOf(def->items[k])) + 13;
    return left;
}

// Neighbours share a border pixel, and inclusive decides who gets it. With x1 = 0 and a first text
// of 40 pixels, x = 53 is entry 0 when inclusive and entry 1 otherwise. Disabled entries are
// passed over, so a point inside one gives -1.
int Menu::EntryAt(int x, bool inclusive) const {
    if (!def || !def->items) return -1;
    int left = x1;
    for (uint32_t i = 0; i < def->count; ++i) {
        const MenuItem& e = def->items[i];
        const int right = left + MeasureText(TextOf(e)) + 13;
        const bool inside = left <= x && (inclusive ? x <= right : x < right);
        if (inside && e.enabled) return static_cast<int>(i);
        left = right;
    }
    return -1;
}

// Pull-downs are placed in screen coordinates, hence the window and view origins. The y passed is
// the lower edge: with 5 items and a step of 13 it lies 6 + 65 pixels below the bar's bottom line,
// so the pull-down hangs from the bar. No pointer is kept, as closing goes through the handler.
void Menu::Open(int i) {
    MenuItem* entry = &def->items[i];
    const int count = entry->items ? static_cast<int>(entry->count) : 0;
    const int originX = window->x1 + view->orgX;
    const int originY = window->y1 + view->orgY;
    new FlyMenu(originX + EntryLeft(i), (originY + y1 - 6) - (CurrentFont.lineHeight + 1) * count, entry,
                window->handler);
}

void Menu::Draw() {
    kit->bar(x1, y1, x2, y2, kit->face);
    if (def && def->items && def->count > 0) {
        const int top = CurrentFont.top;
        const int bottom = CurrentFont.bottom;
        int textX = x1 + 6;
        const int textY = y2 - 3 - top;
        for (uint32_t i = 0; i < def->count; ++i) {
            const MenuItem& e = def->items[i];
            const char* text = TextOf(e);
            const int w = MeasureText(text);
            if (!e.enabled) {
                DrawEmbossed(kit, textX, textY, text);
                // One less than for an enabled entry, because the embossed text's second copy
                // ended one pixel further right.
                textX = CurrentFont.textX + 11;
                continue;
            }
            if (static_cast<int>(i) == selected) {
                // Reaches 6 pixels past the text on both sides. Since this covers the ground
                // behind the letters, it is drawn before them.
                kit->bar(textX - 6, textY - 1 + bottom, textX + 6 + w, textY + 1 + top, kit->selection);
                SetTextColor(static_cast<unsigned>(kit->white));
            } else {
                SetTextColor(static_cast<unsigned>(kit->black));
            }
            SetTextCursor(textX, textY);
            kit->drawText(text);
            textX = CurrentFont.textX + 12;
        }
    }
    // The two lines that close the bar at the bottom come last, on top of the face colour.
    kit->line(x1, y1 + 1, x2, y1 + 1, kit->shadow);
    kit->line(x1, y1, x2, y1, kit->black);
}

void Menu::Scan() {
    if (!def || !def->items || def->count == 0 || !window) return;
    const int mx = MouseX - window->x1 - view->orgX;
    const int my = MouseY - window->y1 - view->orgY;
    // Starts two pixels above y1, so the shadow and black lines at the bottom do not react to the
    // mouse.
    const bool inBand = PointInRect(x1, y2 - 4 - CurrentFont.lineHeight, x2, y2 - 2, mx, my);
    const bool left = (MouseButtons & 1) != 0;

    // A closed bar opens only for a left press on an enabled entry while nobody holds the mouse. A
    // button held by another widget and dragged across the bar is ignored.
    if (!window->menuOpen) {
        if (!inBand || kit->mouseFree != 1 || !left) return;
        const int i = EntryAt(mx, false);
        if (i < 0) return;
        // The focused widget goes first: its LoseFocus frees the mouse, which the bar then takes.
        if (Child* f = window->FocusedChild()) f->LoseFocus();
        kit->mouseFree = 0;
        window->menuOpen = true;
        selected = i;
        Redraw();
        Open(i);
        return;
    }

    // Releasing the button gives the mouse back but leaves the bar open, so entries can still be
    // switched by hovering.
    if (!left) kit->mouseFree = 1;
    if (!inBand) return;
    // While the bar is open the border pixel belongs to the left entry. A gap or a disabled entry
    // gives -1 and keeps the present pull-down.
    const int i = EntryAt(mx, true);
    if (i < 0 || i == selected) return;
    selected = i;
    Redraw();
    // Has to come before Open, or the new pull-down would be closed along with the old one.
    window->handler->CloseAllPopups();
    Open(i);
}

// ---- FlyMenu ----

FlyMenu::FlyMenu(int x, int y, MenuItem* entry, Desktop* desk)
    : FlyObj(x, y, PullDownWidth(entry), PullDownHeight(entry), desk), item(entry) {
    // Set before the refresh, since Draw fills the pull-down with it.
    background = kit->face;
    Refresh();
}

void FlyMenu::Draw() {
    kit->bar(x1, y1, x2, y2, background);
    DrawRaised(kit, x1, y1, x2, y2);
    if (!item || !item->items) return;
    const int lineHeight = CurrentFont.lineHeight;
    const int top = CurrentFont.top;
    const int bottom = CurrentFont.bottom;
    for (uint32_t i = 0; i < item->count; ++i) {
        const MenuItem& sub = item->items[i];
        const char* text = TextOf(sub);
        // Item 0 is at the top, and each further one is a step lower. Scan turns the mouse
        // position into an index with the same step and margin, so the two must change together.
        const int textY = (y2 - 4 - top) - static_cast<int>(i) * (lineHeight + 1);
        const int textX = x1 + 5;
        // Both a count and an array are needed. With only one of them the item is drawn, and later
        // handled, as a plain command.
        const bool cascades = sub.count > 0 && sub.items;
        if (IsSeparator(sub)) {
            DrawEtchedH(kit, x1 + 5, x2 - 4, textY + lineHeight / 2 + bottom);
        } else if (static_cast<int>(i) == selected) {
            kit->bar(x1 + 4, textY - 1 + bottom, x2 - 3, textY + top, kit->selection);
            SetTextColor(static_cast<unsigned>(kit->white));
            SetTextCursor(textX, textY);
            kit->drawText(text);
            if (cascades) DrawArrowRight(kit, x2 - 10, textY, kit->white);
        } else {
            if (cascades) {
                if (sub.enabled) {
                    DrawArrowRight(kit, x2 - 10, textY, kit->black);
                } else {
                    DrawArrowRight(kit, x2 - 10, textY, kit->shadow);
                    // The light copy, one pixel right and one down, gives the arrow the same
                    // greyed look as DrawEmbossed gives the text.
                    DrawArrowRight(kit, x2 - 9, textY - 1, kit->light);
                }
            }
            if (sub.enabled) {
                SetTextColor(static_cast<unsigned>(kit->black));
                SetTextCursor(textX, textY);
                kit->drawText(text);
            } else {
                DrawEmbossed(kit, textX, textY, text);
            }
        }
    }
}

void FlyMenu::Scan() {
    if (!item || !item->items || item->count == 0) return;
    FlyObj::Scan();
    const int mx = MouseX;
    const int my = MouseY;
    const int step = CurrentFont.lineHeight + 1;
    const int count = static_cast<int>(item->count);

    // The hit test only notes what should happen. The acts follow in a fixed order: close newer
    // pop-ups, redraw the selection, then open the cascade, which would otherwise be closed at
    // once.
    int wanted = selected;
    bool closeNewer = false;
    MenuItem* cascade = nullptr;
    int index = -1;
    if (PointInRect(x1, y1 + 4, x2, y2 - 4, mx, my)) {
        // With y2 = 200, a step of 13 and the mouse at 170, (196 - 170) / 13 = 2 is the third
        // item.
        index = ((y2 - 4) - my) / step;
        if (index >= count || index < 0) {
            wanted = -1;
        } else {
            MenuItem& sub = item->items[index];
            const bool usable = sub.enabled && !IsSeparator(sub);
            // A greyed item or separator closes an open cascade. Staying on the selected item
            // changes nothing, so its cascade is not opened again on each scan.
            if (!usable) {
                wanted = -1;
                closeNewer = true;
            } else if (index != selected) {
                wanted = index;
                closeNewer = true;
                if (sub.count > 0 && sub.items) cascade = &sub;
            }
        }
    } else {
        // Leaving the pull-down drops the highlight but closes nothing, so the mouse can move on
        // into a cascade.
        wanted = -1;
    }
    if (closeNewer) handler->ClosePopupsNewerThan(this);
    if (wanted != selected) {
        selected = wanted;
        Refresh();
    }
    if (cascade) {
        const int subCount = static_cast<int>(cascade->count);
        // Overlaps this menu by a few pixels and has its first item level with the one that opened
        // it. With y2 = 200, a step of 13, index 2 and 3 sub-items, the lower edge is 200 - 13 -
        // 26 - 39 = 122.
        new FlyMenu(x2 - 3, (y2 - 13 - step * index) - step * subCount, cascade, handler);
    }

    const bool left = (MouseButtons & 1) != 0;
    if (PopupLeftGuard) {
        // The command runs on release, and only for a selected leaf. Letting go over an item with
        // a cascade runs nothing, even if that item has a command.
        if (!left && selected >= 0 && selected < count) {
            const MenuItem& sub = item->items[selected];
            const bool leaf = sub.count == 0 || !sub.items;
            if (leaf && sub.enabled && !IsSeparator(sub)) {
                // Closing destroys this menu: everything needed afterwards is copied first.
                void (*command)() = sub.command;
                GuiKit* k = kit;
                Desktop* desk = handler;
                // The guards are cleared, the pop-ups closed and the mouse freed before the
                // command runs. It may then open pop-ups or windows of its own without having them
                // closed here.
                PopupLeftGuard = 0;
                PopupRightGuard = 0;
                desk->CloseAllPopups();
                k->mouseFree = 1;
                // A leaf without a command still closes the menus.
                if (command) command();
                return;
            }
        }
        // A release that chose nothing ends the guard too, so a later scan does not take it for a
        // choice.
        if (!left) PopupLeftGuard = 0;
    }
    if (PopupRightGuard && !(MouseButtons & 2)) PopupRightGuard = 0;
}
