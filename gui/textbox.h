// The one-line edit field: insert and overwrite, a blinking caret drawn over the finished screen,
// horizontal scrolling or a width limit, masked input, and callbacks that may filter keys.
#pragma once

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
    void (*onChar)(char* c, int flags) = nullptr;          // may replace *c, or set it to 0
    void (*onKey)(unsigned char* code, int flags) = nullptr;  // likewise for the key code
    void (*onAction)(String* text) = nullptr;              // Enter
    void (*onFocusLost)(String* text) = nullptr;           // any other loss of the focus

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
