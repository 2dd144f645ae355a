// Push buttons: drawing, the press/release state machine and the default-button handover.
#include "gui/buttons.h"

#include "gui/desktop.h"
#include "gui/kit.h"
#include "gui/widget_text.h"

namespace {

// Registers a new push button as the window's default and/or cancel button.
void RegisterPushButton(Child* b, bool isDefault, bool isCancel) {
    FrameWindow* w = b->window;
    b->isPushButton = true;
    if (isDefault) {
        Child* previous = w->DefaultButton();
        w->defaultNode = b->node;
        w->defaultLit = true;
        b->isDefault = true;
        if (previous && previous != b) {
            previous->isDefault = false;
            previous->Redraw();
        }
    }
    if (isCancel) w->cancelNode = b->node;
}

// The heavy black frame of the button Enter would press: the window's default button while no
// other push button holds the focus, or the focused push button itself.
bool LooksDefault(const Child* b) {
    const FrameWindow* w = b->window;
    return (b->isDefault && w->defaultLit) || (b->focused && w->focusNode == b->node);
}

// Only the focused push button looks default, so the default button gives up its frame.
template <class B>
void PushSetFocus(B* b) {
    b->Child::SetFocus();
    FrameWindow* w = b->window;
    if (w->defaultLit) {
        w->defaultLit = false;
        if (Child* d = w->DefaultButton()) d->Redraw();
    }
    b->Redraw();
}

template <class B>
void PushLoseFocus(B* b) {
    if (!b->focused) return;
    b->Child::LoseFocus();
    b->pressedLook = false;
    b->Redraw();
    FrameWindow* w = b->window;
    if (Child* d = w->DefaultButton()) {
        w->defaultLit = true;
        d->Redraw();
    }
}

// Sunken while held with the mouse over it; the click is a release inside, after which the
// button gives the focus back. Returns true when the look changed.
template <class B>
bool PushScan(B* b) {
    b->Child::Scan();
    if (b->pressed && !b->focused) b->SetFocus();
    const bool look = b->pressed && b->mouseOver && b->focused;
    const bool changed = look != b->pressedLook;
    b->pressedLook = look;
    return changed;
}

template <class B>
void PushClick(B* b) {
    if (!(b->released && b->mouseOver)) return;
    b->LoseFocus();
    b->Redraw();
    b->Action();
}

}  // namespace

Button::Button(int x1_, int y1_, int x2_, int y2_, FrameWindow* w, const char* text, bool isDefault_,
               bool isCancel)
    : Child(x1_, y1_, x2_, y2_, w, nullptr), caption(text ? text : "") {
    RegisterPushButton(this, isDefault_, isCancel);
    caption.TakeChanged();
    Redraw();
}

void Button::SetFocus() { PushSetFocus(this); }
void Button::LoseFocus() { PushLoseFocus(this); }

void Button::Draw() {
    kit->bar(x1, y1, x2, y2, kit->face);
    if (pressedLook)
        DrawSunken(kit, x1, y1, x2, y2);
    else
        DrawRaised(kit, x1, y1, x2, y2);
    if (focused) DrawFocusFrame(kit, x1 + 3, y1 + 3, x2 - 3, y2 - 3);
    if (LooksDefault(this)) kit->rect(x1, y1 + 1, x2 - 1, y2, kit->black);
    const int shift = pressedLook ? 1 : 0;
    DrawTextInRect(kit, InsetView(x1, y1, x2, y2, 3), caption.Text(), 1, shift, -shift);
}

void Button::Scan() {
    const bool lookChanged = PushScan(this);
    if (caption.TakeChanged() || lookChanged) Redraw();
    PushClick(this);
}

void Button::Action() {
    Fire(onAction);
}

ImgButton::ImgButton(int x1_, int y1_, int x2_, int y2_, FrameWindow* w, Surface* img, int flags,
                     bool isDefault_, bool isCancel)
    : Child(x1_, y1_, x2_, y2_, w, nullptr), imageFlags(flags) {
    // An image of another depth than the screen cannot be blitted into the window.
    if (img && w->handler && img->bitsPerPixel == w->handler->desktop.bitsPerPixel) {
        SetSurfaceOrigin(img, 0, 0);
        image = img;
    }
    RegisterPushButton(this, isDefault_, isCancel);
    Redraw();
}

void ImgButton::SetFocus() { PushSetFocus(this); }
void ImgButton::LoseFocus() { PushLoseFocus(this); }

void ImgButton::Draw() {
    kit->bar(x1, y1, x2, y2, kit->face);
    if (image && (imageFlags & kShowImage)) {
        const int shift = pressedLook ? 1 : 0;
        const int x = (x1 + x2) / 2 - image->width / 2 + shift;
        const int y = (y1 + y2) / 2 - image->height / 2 - shift;
        if (imageFlags & kOpaque)
            kit->blitSurface(image, x, y, 0);
        else
            kit->blitSurfaceKeyed(image, x, y, 0);
    }
    if (pressedLook)
        DrawSunken(kit, x1, y1, x2, y2);
    else
        DrawRaised(kit, x1, y1, x2, y2);
    if (focused && showFocus) DrawFocusFrame(kit, x1 + 3, y1 + 3, x2 - 3, y2 - 3);
    if (LooksDefault(this)) kit->rect(x1, y1 + 1, x2 - 1, y2, kit->black);
}

void ImgButton::Scan() {
    if (PushScan(this)) Redraw();
    PushClick(this);
}

void ImgButton::Action() {
    Fire(onAction);
}
