// The window handler (Desktop) with its per-frame Scan and Render, the top-level windows
// (FrameWindow) that keep their pictures in surfaces of their own, and the pop-up base FlyObj.
#pragma once

#include <cstdint>
#include <functional>

#include "graphics/surface.h"
#include "gui/child.h"
#include "gui/kit.h"
#include "gui/lifeguard.h"
#include "gui/objlist.h"
#include "gui/string.h"

class Desktop;
class FrameWindow;

// Set while the left or right button went down inside a pop-up: the desktop then does not
// close the pop-ups on that click. Closing all pop-ups and FrameWindow::FocusNext clear both.
extern int32_t PopupLeftGuard;
extern int32_t PopupRightGuard;

// Pop-ups: drawn straight into the desktop surface above every window, owned by the Desktop.
// Created with new (the constructor registers it as the newest pop-up); destroyed with delete
// or by the desktop's closing operations. A derived constructor ends with Refresh().
class FlyObj {
public:
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // desktop coordinates; x2 = x1 + width
    int32_t width = 0, height = 0;
    ListNode* node = nullptr;   // in list
    ObjList* list = nullptr;    // the handler's popups
    Desktop* handler = nullptr;
    GuiKit* kit = nullptr;
    std::function<void()> onClose;  // called first thing when the pop-up is destroyed
    uint32_t serial = 0;            // opening order, unique for the handler's lifetime

    LifeGuard* lifeGuards = nullptr;

    // Takes the focus away from the active window's focused widget.
    FlyObj(int x, int y, int width, int height, Desktop* handler);
    FlyObj(const FlyObj&) = delete;
    FlyObj& operator=(const FlyObj&) = delete;
    virtual ~FlyObj();  // onClose, leaves the list, recomposes its rectangle

    // Slot order.
    virtual void Draw();                 // the desktop surface is current
    virtual void Refresh();              // RefreshRect of the rectangle
    virtual void Scan();                 // base: the guard step (button down inside sets a guard)
    virtual void MoveTo(int x, int y);
};

// A top-level window. Created with new; the handler owns it. x2 = x1 + width, y2 = y1 + height.
class FrameWindow {
public:
    String caption;
    Child* menu = nullptr;  // the menu bar (a Menu), registered by it; also one of children
    Desktop* handler = nullptr;
    GuiKit* kit = nullptr;
    ListNode* focusNode = nullptr;
    ListNode* defaultNode = nullptr;
    ListNode* cancelNode = nullptr;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t width = 0, height = 0;
    Surface surface{};
    View client{};  // {3, 3, width-7, height-11-lineHeight, 0, 0}
    int32_t charFlags = 0, keyFlags = 0;
    uint8_t lastChar = 0, lastKey = 0;
    bool defaultLit = true;
    bool visible = false;
    bool active = false;
    bool pendingDefault = false;
    bool menuOpen = false;  // set and cleared by the menu bar; the frame clears it on close
    ChildList* children = nullptr;
    ListNode* node = nullptr;  // in the handler's windows; null for an unusable window

    // Set by the menu bar when it registers: makes the bar forget its selected entry (selected
    // := -1). The frame calls it wherever it closes the menu (the pop-ups all closed, Activate of
    // another window, Deactivate) and then redraws the bar itself. Cleared when the bar goes.
    std::function<void()> menuDeselect;

    LifeGuard* lifeGuards = nullptr;

    // Unusable (in no list, never drawn or scanned, children allowed but never shown) when height
    // exceeds MaxSurfaceRows, the surface cannot be made, or the handler cannot draw.
    FrameWindow(int x, int y, int width, int height, const char* caption, Desktop* handler);
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;
    virtual ~FrameWindow();

    bool Usable() const { return node != nullptr; }

    void Paint();
    void Refresh();
    void RedrawRect(int x1, int y1, int x2, int y2);  // client coordinates
    // Whether a visible opaque child of the client area holds the whole view (client coordinates).
    bool InsideOpaqueChild(const View& v) const;
    void FocusNext();
    void Scan();  // the handler calls it for the active window only
    void Activate();
    void Deactivate();
    void Show();
    void Hide();
    void MoveTo(int x, int y);

    Child* FocusedChild() const { return focusNode ? focusNode->As<Child>() : nullptr; }
    Child* DefaultButton() const { return defaultNode ? defaultNode->As<Child>() : nullptr; }
    Child* CancelButton() const { return cancelNode ? cancelNode->As<Child>() : nullptr; }

private:
    void DrawChildren(bool clipped, int cx1, int cy1, int cx2, int cy2);
    void CloseMenuBar();
    void ZeroKeyCopies();
    bool destroying_ = false;
    int focusNextDepth_ = 0;
    friend class Desktop;
    friend class Child;
};

// The window handler: one per program, sized to the screen.
class Desktop {
public:
    Surface desktop{};
    GuiKit* kit = nullptr;
    ObjList* windows = nullptr;
    ObjList* popups = nullptr;
    ListNode* activeNode = nullptr;
    int32_t deskColour = 0;
    int32_t charFlags = 0;
    int32_t keyFlags = 0;
    uint8_t lastChar = 0;
    uint8_t lastKey = 0;
    int32_t dragDX = 0, dragDY = 0;
    int32_t dragging = 0;

    // Depths 8 and 16 only; with another depth (or no memory for the surface) the desktop is
    // unusable: it draws nothing and its windows are unusable.
    Desktop(int width, int height, signed char bitsPerPixel, int32_t deskColour, const uint8_t* palette);
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    ~Desktop();  // every window (first to last), every pop-up, the surface, the kit

    bool Usable() const { return kit != nullptr && kit->CanDraw() && desktop.buffer != nullptr; }

    // Once per application frame: keys, pop-ups, caption drags, the active window.
    void Scan();
    // The composed desktop into dest, then the active window's overlays (the caret).
    void Render(Surface* dest);
    // Recomposes a rectangle of the desktop (desktop coordinates) from the windows' pictures.
    void RefreshRect(int x1, int y1, int x2, int y2);
    // Fills the whole desktop with deskColour; nothing is recomposed.
    void Clear();

    FrameWindow* ActiveWindow() const { return activeNode ? activeNode->As<FrameWindow>() : nullptr; }

    // Destroys every pop-up (first to last; those opened meanwhile by an onClose stay) and
    // clears both guards.
    void CloseAllPopups();
    // Destroys the pop-ups opened after `popup` (it stays).
    void ClosePopupsNewerThan(FlyObj* popup);

private:
    ObjList* unusable_ = nullptr;  // unusable windows: never drawn or scanned, freed with the desktop
    uint32_t nextSerial_ = 1;
    FrameWindow* scanning_ = nullptr;  // window whose Scan is running
    bool tearingDown_ = false;
    friend class FrameWindow;
    friend class FlyObj;
};
