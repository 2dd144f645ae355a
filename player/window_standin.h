// Stands in for the player window until the toolkit exists: a plain desktop with the mouse
// cursor, the window's keys, and the window state the engine writes (caption, loop box, ...).
#pragma once

#include <string>

#include "player/engine.h"

// What the real window will own, kept here meanwhile.
struct StandInWindowRecord {
    bool mainWindowExists = false;
    bool loopTicked = false;
    bool closeEnabled = false;
    int progress = 0;
    std::string caption;
};
extern StandInWindowRecord StandInWindow;

// The colour of the window's desktop.
inline constexpr int kDesktopColour = 0x03EF;

// The window's input: at most one key press (Space+Enter, Space+Tab, Alt+P, the F-keys).
void WindowStandInInput();
// The window's composition: the desktop colour and the cursor into the back buffer, then the
// copy to the screen.
void WindowStandInCompose();

// The engine's view while the stand-in is the window: step 5 of the loop for both modes, the
// global keys, and the window state above.
class StandInView : public PlayerView {
public:
    bool MainWindowExists() override;
    void SetCaption(const char* text) override;
    void SetCloseEnabled(bool enabled) override;
    void SetProgress(int percent) override;
    bool LoopTicked() override;
    void SelectBackBuffer() override;
    void ComposeWindow() override;
    void ComposeFullScreen() override;
    void GlobalKeys() override;
};

// Installs the stand-in as the engine's view; start-up does it before the file is opened.
void InstallStandInView();
// Start-up's building of the window, after the command-line open: the caption starts empty and
// every later open or close sets it.
void BuildStandInWindow();
