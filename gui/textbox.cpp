// The edit field: drawing, the caret overlay, scrolling to the caret, typing and editing keys.
#include "gui/textbox.h"

#include <cstring>

#include "devices/keyboard.h"
#include "devices/timer.h"
#include "devices/wake.h"
#include "gui/desktop.h"
#include "gui/kit.h"
#include "gui/widget_text.h"

namespace {

// Characters typed with Control or the left Alt held are shortcuts, not text (AltGr is the
// right Alt and types characters).
constexpr uint32_t kShortcutFlags = KeyFlagControl | KeyFlagLeftAlt;

bool IsText(unsigned char c, uint32_t flags) { return c != 0 && (flags & kShortcutFlags) == 0; }

}  // namespace

TextBox::TextBox(int x1_, int y1_, int x2_, int y2_, FrameWindow* w, const char* s, bool limit)
    : Child(x1_, y1_, x2_, y2_, w, nullptr),
      insertLockAtStart(static_cast<int32_t>(KeyFlags & KeyFlagInsert)),
      limitToWidth(limit),
      maxWidth(x2_ - 7 - x1_),
      text(s ? s : "") {
    if (limitToWidth) ApplyWidthLimit();
    text.TakeChanged();
    Redraw();
}

String TextBox::ShownText() const {
    if (!masked) return String(text.Text());
    const int n = text.Length();
    String shown(n + 1);
    if (shown.text) {
        std::memset(shown.text, static_cast<unsigned char>(maskChar), static_cast<size_t>(n));
        shown.text[n] = 0;
    }
    return shown;
}

void TextBox::SetMasked(bool m) {
    masked = m;
    Redraw();
}

// Cuts the text to what fits before the field's right margin. Measured as shown, so a masked
// field keeps as many characters as it has room for mask characters.
void TextBox::ApplyWidthLimit() {
    const String shown = ShownText();
    if (MeasureText(shown.Text()) < maxWidth) return;
    // A field narrower than its margins has room for nothing; the index search would compare the
    // negative width as unsigned and keep all but one character.
    const int n = maxWidth > 0 ? TextIndexAtWidth(shown.Text(), maxWidth) : 0;
    int keep = 0;
    if (n > 0) keep = MeasureTextN(shown.Text(), n) < maxWidth ? n : n - 1;
    if (keep < text.Length()) text = text.Mid(0, keep);
}

void TextBox::ScrollToCaret() {
    const String shown = ShownText();
    const int w = MeasureTextN(shown.Text(), static_cast<int>(caret));
    const int half = maxWidth / 2;
    if (CurrentFont.rightToLeft) {
        if (scroll + x2 - w <= x1 + 7) scroll = (x1 + 8) - x2 + w;
        if (scroll - w >= 0) scroll = w <= half ? 0 : w - half;
    } else {
        if (x1 + scroll + w >= x2 - 7) scroll = (x2 - 8) - x1 - w;
        if (scroll + w < 1) scroll = w <= half ? 0 : half - w;
    }
}

void TextBox::SetFocus() {
    Child::SetFocus();
    enterTookFocus = false;
    caret = static_cast<uint32_t>(text.Length());
    if (!limitToWidth) ScrollToCaret();
    Redraw();
}

void TextBox::LoseFocus() {
    Child::LoseFocus();
    Redraw();
}

void TextBox::Draw() {
    kit->bar(x1, y1, x2, y2, kit->white);
    DrawField(kit, x1, y1, x2, y2);
    const String shown = ShownText();
    // Only the focused, unlimited field scrolls; otherwise the text starts at the line start.
    const int dx = focused && !limitToWidth ? scroll : 0;
    DrawTextInRect(kit, InsetView(x1, y1, x2, y2, 3), shown.Text(), 2, dx, 0);
}

void TextBox::DrawOverlay(Surface* dest) {
    (void)dest;  // the caller made dest current with its own view
    if (!focused) return;
    // Visible on odd tenths of a second; without a timer it stays on.
    const uint32_t phase = TickRate / 10;
    if (phase != 0) RequestWakeAtPhaseFlip(phase);  // the loop wakes for the next blink
    if (phase != 0 && ((TickCount / phase) & 1u) == 0) return;
    const int ox = view->orgX + window->x1;
    const int oy = view->orgY + window->y1;
    View place{ox, oy, x2 - 3, y2 - 3, x1 + 3, y1 + 3};
    View saved;
    GetSurfaceView(&CurrentSurface, &saved);
    // Keep the caret inside the container's client area as well as inside the field.
    View container{ox, oy, view->maxX, view->maxY, view->minX, view->minY};
    ClipSurfaceView(&CurrentSurface, &container);
    ClipSurfaceView(&CurrentSurface, &place);
    const String shown = ShownText();
    int w = MeasureTextN(shown.Text(), static_cast<int>(caret));
    if (w > 0) w += 1;
    const int x = CurrentFont.rightToLeft ? scroll + (x2 - 3) - w - 1 : scroll + (x1 + 3) + w;
    const int b = CentredTextYInView(&place);
    kit->bar(x, b + CurrentFont.bottom, x + 1, b + CurrentFont.top, kit->black);
    SetSurfaceView(&CurrentSurface, &saved);
}

bool TextBox::TypeChar(char c) {
    if (limitToWidth) {
        String trial = ShownText();
        trial.InsertChar(static_cast<int>(caret), masked ? maskChar : c, insertMode);
        if (MeasureText(trial.Text()) >= maxWidth) return false;
    }
    caret = static_cast<uint32_t>(text.InsertChar(static_cast<int>(caret), c, insertMode));
    return true;
}

// Returns true when the text changed.
bool TextBox::EditKey(unsigned char code, uint32_t flags) {
    // The keypad keys edit only while they are not typing digits: Num Lock and Shift both on or
    // both off.
    const bool keypadEdits = ((flags & KeyFlagNumLock) != 0) == ((flags & KeyFlagShift) != 0);
    const bool rtl = CurrentFont.rightToLeft != 0;
    const uint32_t length = static_cast<uint32_t>(text.Length());
    switch (code) {
    case 0x47:
        if (!keypadEdits) break;
        [[fallthrough]];
    case 0xC7:
        caret = 0;
        break;
    case 0x4F:
        if (!keypadEdits) break;
        [[fallthrough]];
    case 0xCF:
        caret = length;
        break;
    case 0x53:
        if (!keypadEdits) break;
        [[fallthrough]];
    case 0xD3: {
        const int before = text.Length();
        text.DeleteAt(static_cast<int>(caret));
        return text.Length() != before;
    }
    case 0x0E: {
        const int before = text.Length();
        caret = static_cast<uint32_t>(text.DeleteBefore(static_cast<int>(caret)));
        return text.Length() != before;
    }
    case 0x52:
    case 0xD2:
        // The handler toggles the lock on these keys when they mean Insert, so the mode follows the
        // lock as it stands now, also when more presses are still queued behind this one.
        insertMode = static_cast<int32_t>(KeyFlags & KeyFlagInsert) == insertLockAtStart;
        break;
    case 0x4B:
    case 0x4D:
    case 0xCB:
    case 0xCD: {
        if ((code == 0x4B || code == 0x4D) && !keypadEdits) break;
        const bool left = (code == 0x4B || code == 0xCB) != rtl;
        if (left) {
            if (caret > 0) --caret;
        } else if (caret < length) {
            ++caret;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void TextBox::Scan() {
    Child::Scan();
    // Read before a click takes the focus back, which starts a new focus and clears the mark.
    const bool byEnter = enterTookFocus;
    enterTookFocus = false;
    if (pressed && !focused) SetFocus();
    if (text.TakeChanged()) {
        if (limitToWidth) ApplyWidthLimit();
        text.TakeChanged();
        const uint32_t length = static_cast<uint32_t>(text.Length());
        if (caret > length) caret = length;
        Redraw();
    }
    if (focusLost && onFocusLost && !byEnter) {
        Fire(onFocusLost, &text);
        return;
    }
    if (!focused) return;

    FrameWindow* w = window;
    if (onChar && IsText(w->lastChar, w->charFlags) &&
        !Survives(this, [&] { Fire(onChar, reinterpret_cast<char*>(&w->lastChar), w->charFlags); }))
        return;
    if (onKey && w->lastKey && !Survives(this, [&] { Fire(onKey, &w->lastKey, w->keyFlags); })) return;

    bool edited = false;
    if (IsText(w->lastChar, w->charFlags)) edited = TypeChar(static_cast<char>(w->lastChar));
    if (w->lastKey) edited = EditKey(w->lastKey, w->keyFlags) || edited;

    if (edited) {
        text.TakeChanged();
        if (caret == lastCaret) Redraw();
    }
    if (caret != lastCaret) {
        if (!limitToWidth) ScrollToCaret();
        Redraw();
        lastCaret = caret;
    }
}

void TextBox::Action() {
    // Enter takes the focus first and then calls this; that loss is reported here, not again
    // through onFocusLost on the next scan.
    if (!focused && wasFocused) enterTookFocus = true;
    Fire(onAction, &text);
}
