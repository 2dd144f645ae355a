#!/usr/bin/env python3
"""Stands in for what a desktop tells its windows, on an X server without a window manager:
  fake_desktop.py FRAME [WORKAREA]
FRAME "left,right,top,bottom" (or "none"): every window that maps gets _NET_FRAME_EXTENTS, set
after the map as a window manager would; "...@SECONDS" sets them that much later still. WORKAREA "x,y,w,h": the root's _NET_WORKAREA, the
desktop less its panels. Prints "ready" once both are in place. Xlib through ctypes."""
import ctypes
import sys
import time

xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                 ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
xlib.XFlush.argtypes = [ctypes.c_void_p]

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19
XA_CARDINAL = 6
PROP_MODE_REPLACE = 0

display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("fake_frames: cannot open the display")
root = xlib.XDefaultRootWindow(display)
extents = xlib.XInternAtom(display, b"_NET_FRAME_EXTENTS", 0)
extents_text, _, delay = sys.argv[1].partition("@")
frame = None if extents_text == "none" else (ctypes.c_long * 4)(*[int(v) for v in extents_text.split(",")])
if len(sys.argv) > 2:
    area = (ctypes.c_long * 4)(*[int(v) for v in sys.argv[2].split(",")])
    workarea = xlib.XInternAtom(display, b"_NET_WORKAREA", 0)
    xlib.XChangeProperty(display, root, workarea, XA_CARDINAL, 32, PROP_MODE_REPLACE, area, 4)
xlib.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
xlib.XFlush(display)
print("ready", flush=True)
# XEvent is a union of 24 longs; an XMapEvent's window is its sixth member.
event = (ctypes.c_long * 24)()
while True:
    xlib.XNextEvent(display, event)
    if frame is not None and event[0] & 0xFFFFFFFF == MAP_NOTIFY:
        if delay:
            time.sleep(float(delay))
        xlib.XChangeProperty(display, event[5], extents, XA_CARDINAL, 32, PROP_MODE_REPLACE, frame, 4)
        xlib.XFlush(display)
