// The host backend interface (display, input events, mouse source) and the choice of backend,
// made once by the environment variable VORN_BACKEND: "sdl" (the default) or "headless".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/video_mode.h"

// One table of operations per backend. Every pointer is set; the device layers call them and
// never see the host itself.
struct HostBackend {
    const char* name;
    // Called once per run, before anything else (environment, script, tick source). 0 and an
    // error line when the configuration is unusable.
    int (*init)(std::string* error);
    // The modes the host offers. videoMemBytes may be set to fix the size of video memory (0: the
    // layer reserves several pages of the largest mode); switchableDac says whether 8-bit modes
    // get an 8-bit DAC.
    int (*probeModes)(std::vector<VideoModeInfo>* modes, uint32_t* videoMemBytes, int* switchableDac);
    // Opens (or resizes) the display for a mode of the table.
    int (*openDisplay)(int width, int height, int bitsPerPixel);
    // Puts a page on the host display; 8-bit pages go through palette565. Only the rows
    // firstRow..lastRow (buffer rows, 0 at the top) differ from the page as last presented;
    // firstRow > lastRow when none does, and then there is nothing new to show (the headless
    // clock still counts the present).
    void (*present)(const Surface* page, int pageIndex, const uint16_t* palette565, int waitRetrace,
                    int firstRow, int lastRow);
    // Back to the text console: the window goes away.
    void (*closeDisplay)();
    // The end of the video layer: releases what probeModes took.
    void (*releaseDisplay)();
    // Takes pending host input without blocking and feeds it to the device logic, in order.
    void (*pumpEvents)();
    // Scroll, Num and Caps Lock in KeyFlags bits 4, 5 and 6.
    uint32_t (*lockFlags)();
    // 1 when a pointer is available; *hasWheel tells whether wheel steps may arrive.
    int (*startMouse)(int* hasWheel);
    void (*stopMouse)();
    // Blocks until host input is pending or timeoutNs nanoseconds have passed (below 0: no
    // limit); returns at once when input is already pending, including input the backend holds
    // back for later (such as keys kept while the keyboard queue is full). Takes nothing out of
    // the queue: the next pumpEvents delivers it. Returning early is always allowed.
    void (*waitEvents)(int64_t timeoutNs);
    // The display's refresh rate in Hz (60 when the host does not say).
    int (*refreshRate)();
};

// Chooses the backend from VORN_BACKEND and runs its init. The player calls it first thing
// (before StartTimer: the headless backend may select the virtual tick source) and prints the
// error line when it returns 0. Later calls return the first result.
int InitHostBackend(std::string* error);

// The chosen backend, or nullptr before InitHostBackend succeeded.
const HostBackend* ActiveHostBackend();

// The backend of that name, or nullptr.
const HostBackend* FindHostBackend(const char* name);

// Tests: make `backend` the active one without looking at the environment and without running
// its init; nullptr forgets the choice so that InitHostBackend chooses again.
void UseHostBackend(const HostBackend* backend);
