// Push buttons: the caption button and the image button. Both fire on a release inside, give
// the focus back after a click, and can be the window's default (Enter) or cancel (Esc) button.
#pragma once

#include "gui/callback.h"

#include "gui/child.h"
#include "gui/string.h"

class Button : public Child {
public:
    String caption;
    bool pressedLook = false;  // drawn sunken
    Callback<void()> onAction;

    Button(int x1, int y1, int x2, int y2, FrameWindow* window, const char* caption, bool isDefault,
           bool isCancel);

    void SetFocus() override;
    void LoseFocus() override;
    void Draw() override;
    void Scan() override;
    void Action() override;
};

class ImgButton : public Child {
public:
    static constexpr int kShowImage = 1 << 0;
    static constexpr int kOpaque = 1 << 2;  // blit without the colour key

    Surface* image = nullptr;  // null unless it has the desktop's depth
    int32_t imageFlags = 0;
    bool pressedLook = false;
    bool showFocus = false;  // a focused image button shows the dotted frame only when set
    Callback<void()> onAction;

    ImgButton(int x1, int y1, int x2, int y2, FrameWindow* window, Surface* image, int imageFlags,
              bool isDefault, bool isCancel);

    void SetFocus() override;
    void LoseFocus() override;
    void Draw() override;
    void Scan() override;
    void Action() override;
};
