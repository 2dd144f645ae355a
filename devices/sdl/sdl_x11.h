// What the SDL backend does about an X display that goes away under it: Xlib's own handlers
// end the program from inside the library, so the backend puts its own in their place.
#pragma once

// Replaces Xlib's error and I/O error handlers, which exit on their own, with ones that hand the
// reason to ReportDisplayLost (devices/host.h). Call before SDL opens the display, so that SDL's
// own handler passes errors on to ours. Does nothing without X11 support.
void InstallX11DisplayLostHandlers();
