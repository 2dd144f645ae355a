// The range widgets with a thumb: the horizontal slider and the stand-alone scroll bars, plus
// the auto-repeat and vertical bar pieces that the list boxes share with them.
#pragma once

#include "gui/callback.h"

#include <cstdint>

#include "devices/timer.h"
#include "gui/child.h"

// Auto-repeat of a held part: one step on the first scan, nothing for half a second, then 15
// steps a second, counted on a frame clock so that a slow frame catches up instead of lagging.
void StartRepeat(FrameClock* clock, int32_t* position, bool* firstStep);
int RepeatSteps(FrameClock* clock, int32_t* position, bool* firstStep);

// Vertical bar of a list: thumb length and position (pixels down from the top arrow) for a
// track of range pixels showing visible of count rows from first on.
int32_t BarThumbSize(int32_t range, int32_t visible, int32_t count);
int32_t BarThumbPos(int32_t range, int32_t thumbSize, int32_t first, int32_t count, int32_t visible);
// A dragged thumb: moves it to wanted, kept on its track, and the first row with it; true when it
// moved. Only a move of the mouse moves the view: a thumb derived from first would not map back
// to the same first.
bool DragBarThumb(int32_t range, int32_t thumbSize, int32_t wanted, int32_t count, int32_t visible, int32_t* first,
                  int32_t* thumbPos);
// The up arrow at (upX, upY), the track, the down arrow at (downX, downY) and the thumb.
void DrawVtBarParts(GuiKit* kit, int upX, int upY, int downX, int downY, int thumbPos, int thumbSize,
                    bool upLit, bool downLit);

class HzSlider : public Child {
public:
    int32_t thumbPos = 0;
    int32_t thumbWidth = 8;
    int32_t lastValue;
    int32_t min;
    int32_t max;
    int32_t value;
    bool dragging = false;
    int32_t leftX, leftY;
    int32_t rightX, rightY;
    int32_t dragMouseX = 0, dragMouseY = 0, dragThumbPos = 0;
    Callback<void(int value)> onChange;

    // Covers (x1, y)-(x2, y + 16) directly in the window. A reversed range is taken the right
    // way round.
    HzSlider(int x1, int x2, int y, FrameWindow* window, int min, int max);

    int GetValue() const { return value; }
    void SetValue(int v);
    void GetRange(int* lo, int* hi) const;
    void SetRange(int lo, int hi);

    void SetFocus() override;
    void LoseFocus() override;
    void Draw() override;
    void Scan() override;

private:
    bool wasPressed = false;
    int32_t Range() const;  // pixels the thumb can travel
    void PlaceThumb();
};

// The two stand-alone bars share everything but their axis.
class ScrollBar : public Child {
public:
    int32_t trackLength;
    int32_t thumbPos = 0;
    int32_t thumbSize = 8;
    int32_t lastValue;
    int32_t min;
    int32_t max;
    int32_t value;
    bool backPressed = false;     // the left or up arrow
    bool forwardPressed = false;  // the right or down arrow
    bool trackPressed = false;
    bool thumbDrag = false;
    bool backLit = false, forwardLit = false;
    int32_t backX, backY;        // corner of the left or up arrow
    int32_t forwardX, forwardY;  // corner of the right or down arrow
    FrameClock clock{};
    int32_t clockPosition = 0;
    bool firstStep = false;
    int32_t dragMouse = 0, dragThumbPos = 0;
    Callback<void(int value)> onChange;

    int GetValue() const { return value; }
    void SetValue(int v);
    void GetRange(int* lo, int* hi) const;
    void SetRange(int lo, int hi);
    void PageBack();
    void PageForward();

    void SetFocus() override;
    void LoseFocus() override;
    void Draw() override;
    void Scan() override;

protected:
    ScrollBar(int x1, int y1, int x2, int y2, FrameWindow* window, int min, int max, bool vertical);

private:
    bool vertical;
    bool wasPressed = false;
    void PlaceThumb();
    void SetSize();
    void Change(int v);
    // Mouse position along the bar, growing from the first arrow towards the second.
    int32_t Along(int mx, int my) const;
    int Paged(int direction) const;  // the value one page back (-1) or forward (1)
};

class HzScrollBar : public ScrollBar {
public:
    // Covers (x1, y)-(x2, y + 16).
    HzScrollBar(int left, int right, int y, FrameWindow* owner, int lo, int hi)
        : ScrollBar(left, y, right, y + 16, owner, lo, hi, false) {}
};

class VtScrollBar : public ScrollBar {
public:
    // Covers (x, y1)-(x + 16, y2).
    VtScrollBar(int x, int bottom, int top, FrameWindow* owner, int lo, int hi)
        : ScrollBar(x, bottom, x + 16, top, owner, lo, hi, true) {}
};
