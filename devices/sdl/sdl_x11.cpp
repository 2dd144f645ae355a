// The X11 handlers of the SDL backend: a closed connection or a window destroyed from outside
// ends the program through the lost-display sink instead of inside Xlib.
#include "devices/sdl/sdl_x11.h"

#ifdef VORN_HAVE_X11

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

#include "devices/host.h"

namespace {

// Only requests that nobody guarded reach here (SDL puts its own handler around the ones that
// may fail); Xlib would have ended the program for them too.
int OnXError(Display* display, XErrorEvent* event) {
    char text[160] = "unknown error";
    XGetErrorText(display, event->error_code, text, sizeof text);
    char reason[320];
    if (event->error_code == BadWindow || event->error_code == BadDrawable) {
        std::snprintf(reason, sizeof reason, "the window was destroyed from outside (X error: %s)", text);
    } else {
        std::snprintf(reason, sizeof reason, "the X server refused a request (X error: %s, request %u.%u)", text,
                      static_cast<unsigned>(event->request_code), static_cast<unsigned>(event->minor_code));
    }
    ReportDisplayLost(reason);
}

// Xlib calls this once the connection is gone; it must not return.
int OnXIOError(Display*) { ReportDisplayLost("the connection to the X server was lost"); }

}  // namespace

void InstallX11DisplayLostHandlers() {
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
}

int X11WindowManagerPresent(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 1;
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data);
    const int present = status == Success && type == XA_WINDOW && count == 1 ? 1 : 0;
    if (data != nullptr) XFree(data);
    return present;
#else
    (void)window;
    return 1;
#endif
}

#else

void InstallX11DisplayLostHandlers() {}

int X11WindowManagerPresent(SDL_Window*) { return 1; }

#endif
