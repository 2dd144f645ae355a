// The player's own window: the desktop, the main window with the video box, the controls and the
// menu bar, the hidden About window, and the windowed input and composition step of the loop.
#pragma once

class Button;
class CocheBox;
class Desktop;
class FrameWindow;
class GraphBox;
class HzSlider;
class ImgButton;
class Label;
class Menu;

// Everything start-up builds; null until then. The desktop owns the windows, the windows their
// widgets; all of them live until the program ends.
struct PlayerWindowRecord {
    Desktop* desktop = nullptr;
    FrameWindow* main = nullptr;
    GraphBox* videoBox = nullptr;
    ImgButton* playButton = nullptr;
    ImgButton* pauseButton = nullptr;
    CocheBox* loopBox = nullptr;
    HzSlider* slider = nullptr;
    Label* timeLabel = nullptr;
    ImgButton* exitButton = nullptr;
    Menu* menuBar = nullptr;
    FrameWindow* about = nullptr;
    GraphBox* aboutBox = nullptr;
    Button* aboutOk = nullptr;
};
extern PlayerWindowRecord PlayerWindow;

// The desktop's colour, seen wherever no window is.
inline constexpr int kDesktopColour = 0x03EF;

// Installs the window as the engine's view; start-up does it before the command-line open, so
// that the open enables the Close item.
void InstallPlayerView();
// Start-up step 17, for a screen of width by height: the desktop, the main window and its
// widgets at their places for that size, the menu bar, and the hidden About window.
void BuildPlayerWindow(int width, int height);

// The loop box: read by the end-of-file rule, toggled by F9 and the menu.
bool LoopBoxTicked();
void SetLoopBox(bool ticked);
// Repaints the video box now (the Close command).
void RedrawVideoBox();

// The two halves of the loop's step 5 while windowed is 1: the desktop's scan with the keys
// that follow it, then (if still windowed) the desktop rendered into the back buffer with the
// cursor on top, copied to the screen.
void WindowInput();
void WindowCompose();
