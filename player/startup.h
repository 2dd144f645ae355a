// Start-up and shutdown of the player, the command line, the global keys and the screenshot.
#pragma once

#include "graphics/surface.h"
#include "text_images/font.h"

// The player's program: the command line, start-up, then the main loop, which leaves only
// through ExitCommand. Returns 0 for --help (or -h) and --version, 2 for an unknown option.
int PlayerMain(int argc, char** argv);

// The shutdown sequence; ends the program with exit code 0.
[[noreturn]] void ExitCommand();

// Alt+X exits, Alt+S takes a screenshot; a closed host window exits too. Runs after every
// composition with the key press that iteration took.
void HandleGlobalKeys(unsigned char code, unsigned flags);

// The screenshot name: "VORNPLYR.BMP" with R..Z at position 7, the first one for which
// exists() is false; Z when all nine exist. name holds at least 13 bytes.
void ChooseScreenshotName(char* name, bool (*exists)(const char* name));
// Whether the current directory has an entry of that name, of any kind (a directory or a
// dangling link takes the name as much as a file does).
bool ScreenshotFileExists(const char* name);
// Saves page 0 under the first free name, through a temporary file renamed once it is whole; 0
// when it could not be written, with nothing left behind (nobody is told).
int TakeScreenshot();

// The mouse cursor (null buffer when no mouse is present) and the loaded font.
extern Surface CursorSurface;
extern int MousePresent;
extern Font PlayerFont;

// The About box's tables, entry i holding sin and cos of i * 2 pi / 256.
extern float SinTable[256];
extern float CosTable[256];
