// The player's commands behind the menu, the buttons and the keys, the menu table they hang
// from, the open dialog's file types, and the window's key rules.
#pragma once

#include "gui/menu.h"
#include "gui/string.h"
#include "gui/strlist.h"

// The menu bar's root record: "File", "Play", "Options" and "?", each with its pull-down.
extern MenuItem PlayerMenu;
// "Close       F4": greyed until a file opens, and again after every close.
extern MenuItem& CloseMenuItem;

// The open dialog's five file types: names and '|'-separated masks, by index.
extern StrList OpenFilterNames;
extern StrList OpenFilterMasks;

// Open shows the file dialog; its confirmation comes to OpenHandler with the chosen path and
// file type. A failed open shows "Error!" with the sources' code.
void OpenCommand();
void OpenHandler(String* path, int typeIndex);
void CloseCommand();
// Files dropped onto the host window, each opened as if chosen in the open dialog with the type
// shown there now. A failure in full screen brings the window back, where its message box is.
void OpenDroppedFiles();
// Restarts the current file from its beginning; with no file it does nothing at all.
void PlayCommand();
// Only with a file open: window <-> full screen.
void FullScreenCommand();
void PauseCommand();
void AboutCommand();
// The About box's "Ok": hides it and gives the main window back the input.
void AboutOkCommand();

void ToggleFitScreenCommand();
void ToggleDropFramesCommand();
void ToggleLoopCommand();
void ToggleVerticalSynchCommand();
void ToggleSmoothCommand();
void ToggleFpsCommand();
void ToggleTimeCommand();
void ToggleInterpolateCommand();

// The window's keys after the desktop's scan, from the key press it took: Space+Enter,
// Space+Tab and Alt+P always; the F-keys only while the main window is the active one.
void WindowKeys(unsigned char code, unsigned flags, bool mainWindowActive);
