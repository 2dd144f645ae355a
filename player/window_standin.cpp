// The window stand-in: until the toolkit's player window exists, windowed mode shows the bare
// desktop colour with the mouse cursor and keeps the window's keys working.
#include "player/window_standin.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "devices/backend.h"
#include "devices/host.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/timer.h"
#include "graphics/blit.h"
#include "player/config.h"
#include "player/fullscreen.h"
#include "player/startup.h"

StandInWindowRecord StandInWindow;

namespace {

StandInView standInView;
int32_t lastSeenDue = 0;

void Toggle(bool* setting) { *setting = !*setting; }

// On a desktop a loop that never waits keeps one core busy; when no frame fell due in this
// iteration, wait for the next clock tick instead (at most a few ms). Only the SDL backend with
// VerticalSynch off does so: with it on the present already waits, and headless runs never wait.
void WaitForNextTickWhenIdle() {
    const int32_t due = PlayerState.due;
    const bool frameDue = due != lastSeenDue;
    lastSeenDue = due;
    if (frameDue || PlayerConfig.VerticalSynch) return;
    const HostBackend* backend = ActiveHostBackend();
    if (backend == nullptr || std::strcmp(backend->name, "sdl") != 0) return;
    const uint32_t start = TickCount;
    for (int i = 0; i < 8 && TickCount == start; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

}  // namespace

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

void WindowStandInCompose() {
    SelectSurface(&BackBuffer);
    FillSurface16(kDesktopColour);
    if (MousePresent) BlitKeyed16(&CursorSurface, MouseX, MouseY, 0);
    ShowFinishedImage(&BackBuffer);
}

bool StandInView::MainWindowExists() { return StandInWindow.mainWindowExists; }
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
    FullScreenInput(&StandInWindow.loopTicked);
    if (PlayerState.windowed) {
        WindowStandInCompose();
    } else {
        FullScreenCompose(LoopAveragePeriod, TimeText.Text());
    }
}

void StandInView::GlobalKeys() {
    HandleGlobalKeys(LoopKeyCode, LoopKeyFlags);
    WaitForNextTickWhenIdle();
}

void InstallStandInView() { SetPlayerView(&standInView); }

void BuildStandInWindow() {
    StandInWindow.caption.clear();
    StandInWindow.mainWindowExists = true;
}
