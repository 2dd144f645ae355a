// Child, the base of every widget (mouse capture, focus, double clicks, redraws of its own
// rectangle), and ContBox, the container widget with its own view, focus and children.
#pragma once

#include <cstdint>

#include "graphics/surface.h"
#include "gui/kit.h"
#include "gui/lifeguard.h"
#include "gui/objlist.h"
#include "gui/string.h"

class FrameWindow;
class ContBox;

// Widgets are created with new and destroyed with delete; the window (or box) owns them and
// destroys the ones left when it goes. Coordinates are the container's client coordinates,
// inclusive, y upward. A widget constructor calls the Child constructor first and ends with
// Redraw(); the Child constructor itself draws nothing.
//
// Scan rules for widgets: a callback run from Scan may destroy this widget, its window, or
// other widgets. After calling out, a widget either returns at once or checks a LifeGuard on
// its lifeGuards before touching its own fields again.
class Child {
public:
    FrameWindow* window = nullptr;
    GuiKit* kit = nullptr;
    ContBox* box = nullptr;             // the box it lies in, or null when directly in the window
    ListNode* node = nullptr;           // its node in siblings
    ListNode** focusSlot = nullptr;     // the container's focusNode field (window's or box's)
    ChildList* siblings = nullptr;      // the container's children
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t pressX = 0, pressY = 0;     // mouse position (desktop) when the current press began
    bool focused = false;
    bool pressed = false;               // holds the left-button capture
    bool isDefault = false;             // push buttons: the window's default button
    bool isPushButton = false;          // Button, ImgButton: Enter acts on the widget itself
    bool mouseOver = false;             // this frame: inside the widget and its container's view
    bool visible = true;
    // Set by the application when the child's Draw paints every pixel of its rectangle (a graphic
    // box whose picture fills it): a redraw inside it then skips clearing the window first.
    bool opaque = false;
    bool isOption = false;              // OptionButt
    bool doubleClick = false;           // one frame: this release completed a double click
    bool focusLost = false;             // one frame: the first scan after the focus went
    bool released = false;              // one frame: the captured press ended
    uint32_t pressTime = 0;             // TickCount of the first click of a possible double click
    bool wasFocused = false;
    bool awaitSecond = false;
    View* view = nullptr;               // the container's client view (window client or box view)

    LifeGuard* lifeGuards = nullptr;

    // Belongs to box when box is not null and lies in the same window, else to the window.
    Child(int x1, int y1, int x2, int y2, FrameWindow* window, ContBox* box = nullptr);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    virtual ~Child();

    // The nine operations, in slot order.
    virtual void SetFocus();
    virtual void LoseFocus();
    virtual void Draw();                      // into the current surface, container view set
    virtual void DrawOverlay(Surface* dest);  // transient marks, on the screen after Render
    virtual void Redraw();                    // repaint the widget's rectangle now
    virtual void Scan();                      // base mouse state machine
    virtual void Action();
    virtual void Show();
    virtual void Hide();

    // The focus of the container is this widget.
    bool HoldsFocus() const { return focusSlot != nullptr && node != nullptr && *focusSlot == node; }
};

// Draws the visible children of a container, last to first and the focused one after the
// others, each from the current surface as it is on entry (the container's view set); `wanted`
// picks among them.
template <typename Wanted>
void DrawChildList(const ChildList* children, Child* focus, Wanted wanted) {
    const Surface start = CurrentSurface;
    for (ListNode* n = children->last; n; n = n->previous) {
        Child* c = n->As<Child>();
        if (!c->visible || c == focus || !wanted(c)) continue;
        CurrentSurface = start;
        c->Draw();
    }
    if (focus && focus->visible && wanted(focus)) {
        CurrentSurface = start;
        focus->Draw();
    }
}

class ContBox : public Child {
public:
    String caption;
    ListNode* focusNode = nullptr;
    View boxView{};                // in window-surface coordinates, as the window's client view
    ChildList* children = nullptr;
    int32_t scrollX = 0, scrollY = 0;

    // A box always lies directly in the window.
    ContBox(int x1, int y1, int x2, int y2, FrameWindow* window, const char* caption);
    ~ContBox() override;  // destroys the widgets in it, first to last

    void SetFocus() override;
    void LoseFocus() override;
    void Draw() override;
    void DrawOverlay(Surface* dest) override;
    void Scan() override;

    void SetScroll(int dx, int dy);
    void GetScroll(int* dx, int* dy) const;
    // Box coordinates: clipped to the box view, then redrawn as part of the window.
    void RedrawRect(int x1, int y1, int x2, int y2);
    void FocusNext();
    void FocusPrev();
    Child* FocusedChild() const { return focusNode ? focusNode->As<Child>() : nullptr; }

private:
    void UpdateBoxView();
    void GiveFocusTo(Child* c);
    int lineHeight_ = 0;  // the font's, when the box was made: its view keeps that caption height
    bool scanning_ = false;
    friend class Child;
};
