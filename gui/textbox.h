// The one-line edit field: insert and overwrite, a blinking caret drawn over the finished screen,
// horizontal scrolling or a width limit, masked input, and callbacks that may filter keys.
#pragma once

#include "gui/callback.h"

#include "gui/child.h"
#include "gui/string.h"

class TextBox : public Child {
public:
    uint32_t caret = 0;              // character index
    int32_t insertLockAtStart = 0;   // the Insert lock bit of KeyFlags when the box was built
    uint32_t lastCaret = 0;
    int32_t scroll = 0;              // pixels
    bool insertMode = true;
    bool masked = false;
    bool limitToWidth = false;
    char maskChar = '*';
    int32_t maxWidth = 0;            // x2 - 7 - x1
    String text;
    Callback<void(char* c, int flags)> onChar;          // may replace *c, or set it to 0
    Callback<void(unsigned char* code, int flags)> onKey;  // likewise for the key code
    Callback<void(String* text)> onAction;              // Enter
    Callback<void(String* text)> onFocusLost;           // any other loss of the focus

    TextBox(int x1, int y1, int x2, int y2, FrameWindow* window, const char* text, bool limitToWidth);

    void SetMasked(bool m);
    bool GetMasked() const { return masked; }

    void SetFocus() override;
    void LoseFocus() override;
    void Draw() override;
    void DrawOverlay(Surface* dest) override;
    void Scan() override;
    void Action() override;

private:
    bool enterTookFocus = false;  // the focus went with Enter, which reports through onAction

    String ShownText() const;
    void ApplyWidthLimit();
    void ScrollToCaret();
    bool TypeChar(char c);
    bool EditKey(unsigned char code, uint32_t flags);
};
