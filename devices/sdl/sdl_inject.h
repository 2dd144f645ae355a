// Host events pushed into SDL's queue as if the user made them, for tests and automation of the
// SDL backend; they arrive through the next PumpHostEvents like real ones.
#pragma once

// scancode: a USB HID usage number (SDL's scancodes); altHeld sets the Alt modifier.
int SdlInjectKey(int scancode, int down, int repeat, int altHeld);
// Window coordinates.
int SdlInjectPointer(int x, int y);
// button: 1 left, 2 middle, 3 right (SDL's numbering).
int SdlInjectButton(int button, int down, int x, int y);
// Positive y: away from the user.
int SdlInjectWheel(int y);
// The window's close button.
int SdlInjectClose();
// A file dropped onto the window.
int SdlInjectDrop(const char* path);
