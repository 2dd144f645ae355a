// What the SDL backend does about an X display that goes away under it: Xlib's own handlers
// end the program from inside the library, so the backend puts its own in their place.
#pragma once

struct SDL_Window;

// Replaces Xlib's error and I/O error handlers, which exit on their own, with ones that hand the
// reason to ReportDisplayLost (devices/host.h). Call before SDL opens the display, so that SDL's
// own handler passes errors on to ours. Does nothing without X11 support.
void InstallX11DisplayLostHandlers();

// Whether a window manager runs on the X display of the window (the root's
// _NET_SUPPORTING_WM_CHECK window). 1 on other hosts, where SDL's full screen works.
int X11WindowManagerPresent(SDL_Window* window);
