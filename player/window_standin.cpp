// The window stand-in: until the toolkit's player window exists, windowed mode shows the bare
// desktop colour with the mouse cursor and keeps the window's keys working.
#include "player/window_standin.h"

#include "devices/host.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "graphics/blit.h"
#include "player/config.h"
#include "player/fullscreen.h"
#include "player/startup.h"

// Serves windowed mode with a bare desktop. The engine calls it through the view installed by
// InstallStandInView. Both compose methods pump the host's events, take input, then choose the
// picture by PlayerState.windowed as the input left it. StandInWindow is the shared state: the
// engine's calls write it, the key handler and the full-screen input change it, and LoopTicked
// reads it back.
StandInWindowRecord StandInWindow;

namespace {

StandInView standInView;

void Toggle(bool* setting) { *setting = !*setting; }

}  // namespace

// Takes one key per call and acts on its scan code; 0x43, for example, is F9 and flips the loop
// flag. A code of 0 or one without a case changes nothing here.
void WindowStandInInput() {
    unsigned char code = 0;
    unsigned flags = 0;
    TakeLoopKey(&code, &flags);
    switch (code) {
        case 0x3C: Toggle(&PlayerConfig.InterpolateUV); break;
        case 0x3E:  // Close
            CloseVideo();
            StandInWindow.closeEnabled = false;
            PlayerState.redraw = 1;
            break;
        case 0x3F: Toggle(&PlayerConfig.FullScrSmooth); break;
        case 0x40: Toggle(&PlayerConfig.FullScrShowFps); break;
        case 0x41: Toggle(&PlayerConfig.FullScrShowTime); break;
        case 0x42: Toggle(&PlayerConfig.VerticalSynch); break;
        case 0x43: Toggle(&StandInWindow.loopTicked); break;
        case 0x44: Toggle(&PlayerConfig.DropFrames); break;
        case 0x57:
            Toggle(&PlayerConfig.FitScreen);
            PlayerState.redraw = 1;
            break;
        default: break;  // F3 (Open) needs the file dialog
    }
}

// The fill and the cursor blit name no target, so the back buffer must be selected first. The
// cursor goes on after the fill, which would otherwise cover it, and the image is shown last.
void WindowStandInCompose() {
    SelectSurface(&BackBuffer);
    FillSurface16(kDesktopColour);
    if (MousePresent) BlitKeyed16(&CursorSurface, MouseX, MouseY, 0);
    ShowFinishedImage(&BackBuffer);
}

bool StandInView::MainWindowExists() { return StandInWindow.mainWindowExists; }
// A std::string must not be assigned a null pointer, so null becomes an empty caption.
void StandInView::SetCaption(const char* text) { StandInWindow.caption = text != nullptr ? text : ""; }
void StandInView::SetCloseEnabled(bool enabled) { StandInWindow.closeEnabled = enabled; }
void StandInView::SetProgress(int percent) { StandInWindow.progress = percent; }
bool StandInView::LoopTicked() { return StandInWindow.loopTicked; }
void StandInView::SelectBackBuffer() { SelectSurface(&BackBuffer); }

// Either input step may switch the mode; the other composition then shows this iteration.
void StandInView::ComposeWindow() {
    PumpHostEvents();
    WindowStandInInput();
    if (PlayerState.windowed) {
        WindowStandInCompose();
    } else {
        FullScreenCompose(LoopAveragePeriod, TimeText.Text());
    }
}

void StandInView::ComposeFullScreen() {
    PumpHostEvents();
    // Passing the flag's address lets the full-screen keys change the same loop state that
    // LoopTicked reports.
    FullScreenInput(&StandInWindow.loopTicked);
    if (PlayerState.windowed) {
        WindowStandInCompose();
    } else {
        FullScreenCompose(LoopAveragePeriod, TimeText.Text());
    }
}

void StandInView::GlobalKeys() {
    HandleGlobalKeys(LoopKeyCode, LoopKeyFlags);
}

void InstallStandInView() { SetPlayerView(&standInView); }

// MainWindowExists answers false until this has run.
void BuildStandInWindow() {
    StandInWindow.caption.clear();
    StandInWindow.mainWindowExists = true;
}
