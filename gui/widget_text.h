// Text and frame helpers the leaf widgets share: placing a line of text in an inset rectangle
// of the widget, and the dotted focus frame.
#pragma once

#include "gui/child.h"
#include "gui/kit.h"
#include "gui/lifeguard.h"
#include "text_images/font.h"
#include "text_images/text.h"

// The rectangle x1+inset .. x2-inset, y1+inset .. y2-inset around the current origin.
inline View InsetView(int x1, int y1, int x2, int y2, int inset) {
    return View{CurrentSurface.orgX, CurrentSurface.orgY, x2 - inset, y2 - inset, x1 + inset, y1 + inset};
}

// Draws s aligned by mode (the text alignment modes) in the given rectangle, clipped to it and to
// the current view. The placement comes from the whole rectangle, not from its visible part, so a
// widget redrawn through a narrower view (a neighbour's redraw, a clipping container) puts its
// text exactly where a full redraw does. dx, dy shift the text (pressed buttons). An unknown mode
// draws nothing, as the kit's in-view text does.
inline void DrawTextInRect(const GuiKit* kit, const View& place, const char* s, int mode, int dx = 0,
                           int dy = 0) {
    if (static_cast<unsigned>(mode) > 5) return;
    View saved;
    GetSurfaceView(&CurrentSurface, &saved);
    CurrentFont.textY = CentredTextYInView(&place) + dy;
    CurrentFont.textX = AlignedTextXInView(&place, s, mode) + dx;
    CurrentFont.textColor = kit->black;
    ClipSurfaceView(&CurrentSurface, &place);
    kit->drawText(s);
    SetSurfaceView(&CurrentSurface, &saved);
}

inline void DrawFocusFrame(const GuiKit* kit, int x1, int y1, int x2, int y2) {
    kit->rectPattern(x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1, kit->black,
                     kFocusPattern);
}

// Runs a call out to the application and tells whether the widget still exists afterwards.
template <class Call>
bool Survives(Child* c, Call&& call) {
    LifeGuard guard(c->lifeGuards);
    call();
    return guard.Alive();
}
