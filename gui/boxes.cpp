// Labels, check boxes, option buttons and graphics boxes: drawing, scanning and focus.
#include "gui/boxes.h"

#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "gui/desktop.h"
#include "gui/kit.h"
#include "gui/widget_text.h"
#include "graphics/polygon.h"

namespace {

// The label whose SetFocus started the current hand-over. A window whose only visible children
// are labels would otherwise pass the focus round in a circle for ever.
Label* handoffStart = nullptr;

// Create it before narrowing the clip: ClipSurfaceView can only shrink, so the wider view must be
// saved first and put back with SetSurfaceView. The destructor acts on whatever surface is current
// at that moment.
struct ViewGuard {
    View saved;
    ViewGuard() { GetSurfaceView(&CurrentSurface, &saved); }
    ~ViewGuard() { SetSurfaceView(&CurrentSurface, &saved); }
};

}  // namespace

// --- Label ---------------------------------------------------------------------------------

Label::Label(int x1_, int y1_, int x2_, int y2_, FrameWindow* w, const char* s, int align)
    : Child(x1_, y1_, x2_, y2_, w, nullptr), text(s ? s : ""), alignment(align) {
    text.TakeChanged();
    Redraw();
}

void Label::SetFocus() {
    if (handoffStart == this) return;  // the walk came back round: nothing else takes the focus
    const bool first = handoffStart == nullptr;
    // Only the outermost call sets and clears the mark. With two labels A and B, A marks itself,
    // FocusNext may reach B, B passes the focus on to A, and A returns at once; a nested call that
    // cleared the mark would let the circle go on.
    if (first) handoffStart = this;
    Child::SetFocus();
    window->FocusNext();
    // If the window's focus node is still this label, nothing else took the focus, so the label
    // gives it up itself.
    if (window->focusNode == node) LoseFocus();
    if (first) handoffStart = nullptr;
}

void Label::LoseFocus() { Child::LoseFocus(); }

void Label::Draw() {
    kit->bar(x1, y1, x2, y2, kit->face);
    DrawTextInRect(kit, InsetView(x1, y1, x2, y2, 3), text.Text(), alignment);
}

void Label::Scan() {
    // Child::Scan is not called here: a label's scan does nothing but watch for changed text.
    if (text.TakeChanged()) Redraw();
}

// --- CocheBox ------------------------------------------------------------------------------

CocheBox::CocheBox(int x1_, int y1_, int x2_, int y2_, FrameWindow* w, ContBox* b, const char* s, bool st)
    : CocheBox(x1_, y1_, x2_, y2_, w, b, s, st, true) {}

// While this constructor runs the object is not yet an OptionButt, so a virtual call from here
// could not reach OptionButt::Draw. OptionButt therefore passes false and redraws from its own
// constructor.
CocheBox::CocheBox(int x1_, int y1_, int x2_, int y2_, FrameWindow* w, ContBox* b, const char* s, bool st,
                   bool redraw)
    : Child(x1_, y1_, x2_, y2_, w, b), caption(s ? s : ""), state(st) {
    caption.TakeChanged();
    if (redraw) Redraw();
}

void CocheBox::SetState(bool s) {
    // Setting the same state again fires nothing, which also ends the recursion when onChange sets
    // the state it was just given.
    if (s == state) return;
    state = s;
    Redraw();
    Fire(onChange, state);
}

void CocheBox::SetFocus() {
    // Once focused is set, this also stops a call that comes back through box->SetFocus below.
    if (focused) return;
    Child::SetFocus();  // in a box this makes it the box's focused child
    if (box && !box->focused) box->SetFocus();
    Redraw();
}

void CocheBox::LoseFocus() {
    if (!focused) return;
    // A press cut short by losing the focus must not leave the square drawn as held down.
    boxLit = true;
    if (box) {
        // The box keeps this as its focused child, to give it back when it gets the focus again.
        ClearKeyChars();
        ClearKeyPresses();
        // Keys not yet handled are dropped, so that a space meant for this box does not also
        // toggle the one that gets the focus next.
        window->lastChar = 0;
        window->lastKey = 0;
        focused = false;
        // A held button must not stay captured by a box that is no longer scanned.
        if (pressed) {
            pressed = false;
            kit->mouseFree = 1;
        }
    } else {
        Child::LoseFocus();
    }
    Redraw();
}

// The focus frame leaves two pixels at either end of the text. With x1 = 10 and a caption 40 wide,
// the text begins at 30 and the frame runs from 28 to 72; right-to-left fonts measure the same
// distances from x2.
void CocheBox::DrawCaption() {
    const Font& f = CurrentFont;
    const int w = MeasureText(caption.Text());
    const bool rtl = f.rightToLeft != 0;
    if (focused) {
        const int top = y2 + f.bottom + 2;
        const int low = y2 + f.bottom - f.lineHeight - 2;
        if (rtl)
            DrawFocusFrame(kit, x2 - 22 - w, top, x2 - 18, low);
        else
            DrawFocusFrame(kit, x1 + 18, top, x1 + 22 + w, low);
    }
    // These fields belong to the shared CurrentFont and keep their new values after the call.
    CurrentFont.textX = rtl ? x2 - 20 : x1 + 20;
    CurrentFont.textY = y2 - f.lineHeight;
    CurrentFont.textColor = kit->black;
    kit->drawText(caption.Text());
}

void CocheBox::Draw() {
    ViewGuard guard;
    View own = InsetView(x1, y1, x2, y2, 0);
    // Cuts a long caption at the edge of the box; the guard above undoes it on return.
    ClipSurfaceView(&CurrentSurface, &own);
    kit->bar(x1, y1, x2, y2, kit->face);
    const bool rtl = CurrentFont.rightToLeft != 0;
    const int left = rtl ? x2 - 13 : x1 + 1;
    // When not lit, the square keeps the face colour just painted, which is how a held button
    // shows.
    if (boxLit) kit->bar(left, y2 - 16, left + 12, y2 - 4, kit->white);
    if (state) DrawCheck(kit, rtl ? x2 - 10 : x1 + 4, y2 - 13);
    DrawField(kit, left, y2 - 16, left + 12, y2 - 4);
    DrawCaption();
}

// Returns true when a click is complete but leaves the state to the caller, since a check box
// toggles and an option only selects. A press takes the focus; the click counts on release over
// the box, or when a space is typed while focused. Releasing elsewhere does nothing. changed asks
// for a redraw.
bool CocheBox::ScanPress(bool* changed) {
    Child::Scan();
    *changed = caption.TakeChanged();
    if (pressed && !focused) {
        SetFocus();
        *changed = true;
    }
    // Dragging off the box while holding the button lights the square again, and dragging back
    // darkens it.
    const bool lit = !(pressed && mouseOver);
    if (lit != boxLit) {
        boxLit = lit;
        *changed = true;
    }
    return focused && ((released && mouseOver) || window->lastChar == ' ');
}

void CocheBox::Scan() {
    bool changed = false;
    if (ScanPress(&changed)) {
        state = !state;
        Redraw();
        Fire(onChange, state);
        return;  // the callback may have destroyed the box
    }
    if (changed) Redraw();
}

// --- OptionButt ----------------------------------------------------------------------------

OptionButt::OptionButt(int x1_, int y1_, int x2_, int y2_, FrameWindow* w, ContBox* b, const char* s,
                       bool selected)
    : CocheBox(x1_, y1_, x2_, y2_, w, b, s, selected, false) {
    isOption = true;
    Redraw();
}

// Switches off each other visible option in the same list that is selected; hidden ones keep their
// state. Returns false when a callback destroyed this button, and then the caller must not touch
// any member.
bool OptionButt::ClearOthers() {
    // Walk a: the window's or the box's scan may be walking this list with walk b right now.
    ChildList* list = siblings;
    for (list->BeginA(); list->a.cursor; list->AdvanceA()) {
        Child* c = list->a.cursor->As<Child>();
        // The isOption test protects the cast below, as plain check boxes can share the list.
        if (c == this || !c->visible || !c->isOption) continue;
        auto* o = static_cast<OptionButt*>(c);
        if (!o->state) continue;
        // Cleared before the callback, so that onChange already sees the option as off.
        o->state = false;
        o->Redraw();
        if (o->onChange && !Survives(this, [o] { Fire(o->onChange, 0); })) return false;
    }
    return true;
}

void OptionButt::SetSelected(bool s) {
    if (s == state) return;
    // Set before ClearOthers, so that callbacks of the other options find the new choice in place.
    // Deselecting touches no other option and can leave none selected.
    state = s;
    if (s && !ClearOthers()) return;
    Redraw();
    Fire(onChange, state);
}

void OptionButt::Draw() {
    ViewGuard guard;
    View own = InsetView(x1, y1, x2, y2, 0);
    ClipSurfaceView(&CurrentSurface, &own);
    kit->bar(x1, y1, x2, y2, kit->face);
    // Offsets from the left edge; a right-to-left font mirrors them onto the right edge.
    static constexpr int outerX[8] = {5, 9, 13, 13, 9, 5, 1, 1};
    static constexpr int outerY[8] = {16, 16, 12, 8, 4, 4, 8, 12};
    static constexpr int innerX[8] = {5, 9, 12, 12, 9, 5, 2, 2};
    static constexpr int innerY[8] = {15, 15, 12, 8, 5, 5, 8, 12};
    const bool rtl = CurrentFont.rightToLeft != 0;
    // The offsets are shifted, not reversed: 1 to 13 land on x1 + 1 to x1 + 13, or on x2 - 13 to
    // x2 - 1. The order of the corners and the light side are the same for both directions.
    auto px = [&](int dx) { return rtl ? x2 - 14 + dx : x1 + dx; };
    Point outer[8], in[8];
    for (int i = 0; i < 8; ++i) {
        outer[i] = Point{px(outerX[i]), y2 - outerY[i]};
        in[i] = Point{px(innerX[i]), y2 - innerY[i]};
    }
    if (boxLit) {
        PolygonVertex v[8];
        PolygonList list{8, {}};
        for (int i = 0; i < 8; ++i) {
            v[i] = PolygonVertex{outer[i].x, outer[i].y, 0, 0, 0, 0};
            list.vertex[i] = &v[i];
        }
        // Mode 0 lacks TwoSided, so the order of the corners matters here, unlike in the filled
        // bars. With y counted upward they run anticlockwise.
        kit->poly(&list, nullptr, 0, kit->white);
    }
    // Edges 0 to 3 are the bottom and the right side, edges 4 to 7 the top and the left. The
    // modulo joins corner 7 back to corner 0.
    for (int i = 0; i < 4; ++i) kit->linePoints(&outer[i], &outer[i + 1], kit->light);
    for (int i = 4; i < 8; ++i) kit->linePoints(&outer[i], &outer[(i + 1) % 8], kit->shadow);
    for (int i = 0; i < 4; ++i) kit->linePoints(&in[i], &in[i + 1], kit->face);
    for (int i = 4; i < 8; ++i) kit->linePoints(&in[i], &in[(i + 1) % 8], kit->black);
    if (state) {
        // A bar 3 wide and 5 high crossed by one 5 wide and 3 high makes a dot of 5 x 5 without
        // its corner pixels.
        kit->bar(px(6), y2 - 12, px(8), y2 - 8, kit->black);
        kit->bar(px(5), y2 - 11, px(9), y2 - 9, kit->black);
    }
    DrawCaption();
}

void OptionButt::Scan() {
    bool changed = false;
    if (ScanPress(&changed)) {
        // Selecting is the only thing a click does: a selected option stays selected.
        const bool was = state;
        state = true;
        if (!ClearOthers()) return;
        // Clicking an option that is already selected fires no onChange of its own, but may still
        // need the redraw below for its focus or light.
        if (!was) {
            Redraw();
            Fire(onChange, 1);
            return;
        }
    }
    if (changed) Redraw();
}

// --- GraphBox ------------------------------------------------------------------------------

GraphBox::GraphBox(int x1_, int y1_, int x2_, int y2_, FrameWindow* w, uint32_t colour)
    : Child(x1_, y1_, x2_, y2_, w, nullptr), frameColour(colour) {
    UpdateInner();
    Redraw();
}

// Recomputed from the container view at each use, so a scrolled container moves the box too.
void GraphBox::UpdateInner() {
    // Leaves one pixel for the frame. With x1 = 10, x2 = 110 and view->orgX = 5 the frame is at 15
    // and 115 and the inside covers 16 to 114. A scrollX of -20 gives orgX = -4, minX = 20 and
    // maxX = 118, which is again 16 to 114: only the origin moves.
    inner.orgX = x1 + view->orgX + 1 + scrollX;
    inner.orgY = y1 + view->orgY + 1 + scrollY;
    inner.maxX = x2 - 2 - x1 - scrollX;
    inner.maxY = y2 - 2 - y1 - scrollY;
    inner.minX = -scrollX;
    inner.minY = -scrollY;
}

// Starts from a fresh copy of the window's surface. The container view has to be set before
// clipping to inner, or the result would not be cut to the container.
void GraphBox::SelectInner() {
    SelectSurface(&window->surface);
    SetSurfaceView(&CurrentSurface, view);
    UpdateInner();
    ClipSurfaceView(&CurrentSurface, &inner);
}

void GraphBox::SetScroll(int dx, int dy) {
    if (dx == scrollX && dy == scrollY) return;
    scrollX = dx;
    scrollY = dy;
    UpdateInner();
    Redraw();
}

void GraphBox::GetScroll(int* dx, int* dy) const {
    if (dx) *dx = scrollX;
    if (dy) *dy = scrollY;
}

// The former surface is not saved; a caller that needs it must keep it, as Scan does.
void GraphBox::BeginDraw() { SelectInner(); }

void GraphBox::SetFocus() {
    Child::SetFocus();
    Redraw();
}

void GraphBox::LoseFocus() {
    Child::LoseFocus();
    Redraw();
}

void GraphBox::Draw() {
    kit->rect(x1, y1, x2, y2, frameColour);
    // Drawn before the clip is narrowed to inner, which then keeps onDraw from painting over the
    // frame.
    if (focused && showFocus) DrawFocusFrame(kit, x1, y1, x2, y2);
    if (!onDraw) return;
    ViewGuard guard;
    UpdateInner();
    ClipSurfaceView(&CurrentSurface, &inner);
    Fire(onDraw);
}

// The saved surface is a local, so it can be put back even when a callback destroyed the box.
void GraphBox::Scan() {
    Surface saved;
    GetSelectedSurface(&saved);
    RunScan();
    SelectSurface(&saved);
}

// Returns at once when a callback destroyed the box.
void GraphBox::RunScan() {
    Child::Scan();
    if (pressed && !focused) SetFocus();
    UpdateInner();
    mouseX = MouseX - window->x1 - inner.orgX;
    mouseY = MouseY - window->y1 - inner.orgY;
    const int buttons = static_cast<int>(MouseButtons);
    const bool entered = mouseOver && !wasOver;
    const bool left = !mouseOver && wasOver;
    // Updated before the callbacks, so each crossing is reported once and no member has to be
    // written after a callback that may destroy the box.
    wasOver = mouseOver;
    const int x = mouseX, y = mouseY;
    if (entered && onEnter && !Survives(this, [&] { Fire(onEnter, x, y, buttons); })) return;
    if (left && onLeave && !Survives(this, [&] { Fire(onLeave, x, y, buttons); })) return;
    FrameWindow* w = window;
    if (focused && w->lastChar && onChar &&
        !Survives(this, [&] { Fire(onChar, reinterpret_cast<char*>(&w->lastChar), w->charFlags); }))
        return;
    if (focused && w->lastKey && onKey && !Survives(this, [&] { Fire(onKey, &w->lastKey, w->keyFlags); })) return;
    // Fired last, so no survival check is needed. The inner view is selected first because earlier
    // callbacks may have left another surface current.
    if (onScan) {
        SelectInner();
        Fire(onScan, this);
    }
}
