// Static and selectable boxes: the label, the check box, the option button of a group and the
// owner-drawn graphics box (the player's video box) with its mouse and keyboard callbacks.
#pragma once

#include "gui/callback.h"

#include "gui/child.h"
#include "gui/string.h"

class Label : public Child {
public:
    String text;
    int32_t alignment = 0;  // a text alignment mode (0 cursor, 1 centred, 2 start, 3 end, 4, 5)

    Label(int x1, int y1, int x2, int y2, FrameWindow* window, const char* text, int alignment);

    void SetFocus() override;  // passes the focus on; a label never keeps it
    void LoseFocus() override;
    void Draw() override;
    void Scan() override;
};

class CocheBox : public Child {
public:
    bool boxLit = true;  // white square; false only while the button is held over the box
    String caption;
    bool state = false;  // ticked (for an option button: selected)
    Callback<void(int state)> onChange;

    CocheBox(int x1, int y1, int x2, int y2, FrameWindow* window, ContBox* box, const char* caption,
             bool state);

    void SetState(bool s);

    void SetFocus() override;
    void LoseFocus() override;
    void Draw() override;
    void Scan() override;

protected:
    // For derived boxes, which draw themselves once their own constructor is done.
    CocheBox(int x1, int y1, int x2, int y2, FrameWindow* window, ContBox* box, const char* caption, bool state,
             bool redraw);
    void DrawCaption();  // the focus frame and the caption beside the mark
    // The press look, then the toggle on a release over the box or on Space. Returns true when
    // the box was toggled (the caller decides what toggling means).
    bool ScanPress(bool* changed);
};

class OptionButt : public CocheBox {
public:
    OptionButt(int x1, int y1, int x2, int y2, FrameWindow* window, ContBox* box, const char* caption,
               bool selected);

    void SetSelected(bool s);
    void SetState(bool s) { SetSelected(s); }

    void Draw() override;
    void Scan() override;

private:
    bool ClearOthers();  // false when a callback destroyed this option
};

class GraphBox : public Child {
public:
    uint32_t frameColour = 0;
    View inner{};  // inside the one-pixel frame; its origin moves with the scroll offsets
    bool wasOver = false;
    int32_t mouseX = 0;  // mouse position relative to inner's origin, updated every scan
    int32_t mouseY = 0;
    bool showFocus = false;
    Callback<void(GraphBox* box)> onScan;
    Callback<void(int x, int y, int buttons)> onEnter;
    Callback<void(int x, int y, int buttons)> onLeave;
    Callback<void()> onDraw;
    Callback<void(char* c, int flags)> onChar;
    Callback<void(unsigned char* code, int flags)> onKey;

    GraphBox(int x1, int y1, int x2, int y2, FrameWindow* window, uint32_t frameColour);

    void SetScroll(int dx, int dy);
    void GetScroll(int* dx, int* dy) const;
    // Makes the window surface current, clipped to the inside of the box, so the application can
    // draw into it outside the box's callbacks. The caller restores its own surface afterwards.
    void BeginDraw();

    void SetFocus() override;
    void LoseFocus() override;
    void Draw() override;
    void Scan() override;

private:
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    void UpdateInner();
    void SelectInner();
    void RunScan();
};
