// The window's menu bar (Menu) driven by a static tree of MenuItem records, and its pull-down
// and cascading menus (FlyMenu), drawn as pop-ups above every window.
#pragma once

#include <cstdint>

#include "gui/child.h"
#include "gui/desktop.h"

// One record of the application's menu tree, read-only for the toolkit. The root's sub-items
// are the bar entries, theirs the pull-downs; an item with sub-items opens a cascade.
struct MenuItem {
    const char* text;    // an empty text is a separator line in a pull-down
    uint32_t count;      // number of sub-items
    MenuItem* items;     // count sub-items, or null
    int32_t enabled;     // 0: greyed and ignored; the application may change it at any time
    void (*command)();   // called when the leaf is chosen; null for none
};

class Menu : public Child {
public:
    int32_t selected = -1;  // the open bar entry, -1 for none
    MenuItem* def = nullptr;

    // Covers the top of the window's client area and registers itself as its menu bar.
    Menu(FrameWindow* window, MenuItem* root);
    ~Menu() override;

    // The bar never keeps the focus: it passes it on.
    void SetFocus() override;
    void Draw() override;
    void Scan() override;

private:
    int EntryAt(int x, bool inclusive) const;  // first enabled entry under x, or -1
    int EntryLeft(int i) const;
    void Open(int i);
};

class FlyMenu : public FlyObj {
public:
    int32_t background = 0;
    int32_t selected = -1;
    MenuItem* item = nullptr;  // the entry whose sub-items it lists

    // (x, y) is the lower left corner on the desktop.
    FlyMenu(int x, int y, MenuItem* item, Desktop* handler);

    void Draw() override;
    void Scan() override;
};
