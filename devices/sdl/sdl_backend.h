// The SDL2 backend: a resizable window showing the visible page through an RGB565 texture,
// host keys as set-1 scan codes, host pointer motion as mouse driver counts.
#pragma once

#include <cstdint>

#include "devices/backend.h"

extern const HostBackend SdlBackend;

// The set-1 bytes for an SDL scancode (a USB HID usage number): a make, or a break when make is
// 0. Extended keys carry E0; Print Screen is E0 2A E0 37 / E0 B7 E0 AA; Pause is the six-byte
// E1 sequence on the make and nothing on the break. Returns the byte count, 0 for keys that
// have no set-1 code. out must hold 6 bytes.
int Set1FromSdlScancode(int scancode, int make, uint8_t* out);

// Where the mode's picture sits in the window (black bars around it), in window pixels.
struct SdlPictureRect {
    int x, y, w, h;
};
SdlPictureRect SdlPicture();
// The first window size for a mode, given the room the desktop leaves for the window's inside
// (its decorations taken off): the largest whole multiple that fits, or, when even 1x does not,
// the largest size of the mode's aspect that does.
void FitWindowSize(int modeW, int modeH, int availW, int availH, int* w, int* h);
// Where a mode's picture sits in an output of outW x outH pixels: centred, as large as the
// aspect allows, or (integerScale) at the largest whole multiple that fits, when one does.
SdlPictureRect FitPicture(int modeW, int modeH, int outW, int outH, int integerScale);
// 1 when pages reach the window through SDL's renderer, 0 through the window surface.
int SdlUsesRenderer();
// 1 while the window is in desktop full screen (Alt+Enter toggles it).
int SdlFullScreen();
// The vsync state of the last present (1: it waited for the display's vertical sync).
int SdlLastPresentSynced();
// The window's last presented image as RGB565, w x h output pixels (w and h from
// SdlWindowSize); 0 when no window is open or the renderer cannot read back.
int SdlWindowSize(int* w, int* h);
int SdlReadWindowPixels(uint16_t* out, int w, int h);
