// The commands, the menu table and the window's key rules.
#include "player/commands.h"

#include <string>

#include "devices/host.h"
#include "devices/keyboard.h"
#include "gui/desktop.h"
#include "gui/filedialog.h"
#include "gui/msgbox.h"
#include "player/about.h"
#include "player/config.h"
#include "player/engine.h"
#include "player/startup.h"
#include "player/window.h"

namespace {

// Carries out what the menu entries and shortcut keys ask for, both through the same command
// functions. The commands mostly change PlayerState and PlayerConfig and raise redraw where the
// window must be painted again. A file from the dialog or dropped on the window goes through
// OpenHandler, which alone enables the Close entry; CloseCommand disables it again.
void Toggle(bool* setting) { *setting = !*setting; }

// The runs of spaces line the shortcuts up in the pull-downs; they are part of the texts.
MenuItem FileItems[] = {
    {"Open        F3", 0, nullptr, 1, OpenCommand},
    {"Close       F4", 0, nullptr, 0, CloseCommand},
    {"Exit     Alt+X", 0, nullptr, 1, ExitCommand},
};
MenuItem PlayItems[] = {
    {"Play               Alt+P", 0, nullptr, 1, PlayCommand},
    {"Full screen  space+enter", 0, nullptr, 1, FullScreenCommand},
    {"Pause/Continue space+tab", 0, nullptr, 1, PauseCommand},
};
MenuItem OptionItems[] = {
    {"Fit Screen          F11", 0, nullptr, 1, ToggleFitScreenCommand},
    {"Frame dropping      F10", 0, nullptr, 1, ToggleDropFramesCommand},
    {"Loop                F9", 0, nullptr, 1, ToggleLoopCommand},
    {"Vertical Synch      F8", 0, nullptr, 1, ToggleVerticalSynchCommand},
    {"Smooth Full screen  F5", 0, nullptr, 1, ToggleSmoothCommand},
    {"Fps Full screen     F6", 0, nullptr, 1, ToggleFpsCommand},
    {"Time Full screen    F7", 0, nullptr, 1, ToggleTimeCommand},
    {"Interpolate UV      F2", 0, nullptr, 1, ToggleInterpolateCommand},
};
MenuItem HelpItems[] = {
    {"About", 0, nullptr, 1, AboutCommand},
};
// The number after each title is the length of its item array and is kept by hand: adding an entry
// to OptionItems means raising the 8.
MenuItem BarItems[] = {
    {"File", 3, FileItems, 1, nullptr},
    {"Play", 3, PlayItems, 1, nullptr},
    {"Options", 8, OptionItems, 1, nullptr},
    {"?", 1, HelpItems, 1, nullptr},
};

// Names and masks pair up by index, so both arrays need the same order and length, and the 5
// passed to each StrList must follow.
const char* const kFilterNames[] = {"All supported Videos", "MPEG1/2", "Theora/Ogg/Ogv", "YUV4MPEG", "All Files(*.*)"};
const char* const kFilterMasks[] = {
    "*.mpg|*.mpeg|*.m2v|*.m1v|*.mpe|*.mpv|*.dat|*.ogv|*.ogg|*.oga|*.y4m",
    "*.mpg|*.mpeg|*.m2v|*.m1v|*.mpe|*.mpv|*.dat",
    "*.ogv|*.ogg|*.oga",
    "*.y4m",
    "*.*",
};

}  // namespace

MenuItem PlayerMenu = {"", 4, BarItems, 1, nullptr};
// Bound by position: moving Close within FileItems would make the enabling below act on another
// entry.
MenuItem& CloseMenuItem = FileItems[1];
StrList OpenFilterNames(kFilterNames, 5);
StrList OpenFilterMasks(kFilterMasks, 5);

void OpenCommand() {
    if (PlayerWindow.desktop == nullptr) return;
    FileDialog(PlayerWindow.desktop, "Open", "Open", OpenHandler, "Cancel", nullptr, &OpenFilterNames,
               &OpenFilterMasks, PlayerState.filterIndex, true, true);
}

void OpenHandler(String* path, int typeIndex) {
    // The dialog frees its string after this call; OpenVideo keeps its own copy.
    const int code = OpenVideo(path != nullptr ? path->Text() : "");
    // Only a successful open stores the filter for the next dialog. After a failure the filter and
    // the Close entry stay as they were.
    if (code == 0) {
        PlayerState.filterIndex = typeIndex;
        CloseMenuItem.enabled = 1;
        return;
    }
    if (PlayerWindow.desktop == nullptr) return;
    String text;
    text.Format(false, "Error loading video File %i\n", code);
    MsgBox(PlayerWindow.desktop, "Error!", text.Text(), "Ok", nullptr, nullptr, nullptr, nullptr, nullptr);
}

void OpenDroppedFiles() {
    std::string path;
    while (TakeHostDroppedFile(&path)) {
        String name(path.c_str());
        OpenHandler(&name, PlayerState.filterIndex);
        // With no video open FullScreenCommand does nothing, so the keys could not leave full
        // screen after a failed drop; the switch back is made here.
        if (!PlayerState.open && PlayerState.windowed == 0) {
            PlayerState.windowed = 1;
            PlayerState.redraw = 1;
        }
    }
}

void CloseCommand() {
    CloseVideo();
    CloseMenuItem.enabled = 0;
    RedrawVideoBox();
}

void PlayCommand() {
    // The caption would turn to the base title for a file that is not there.
    if (PlayerState.fileName.Length() == 0) return;
    ReopenVideo();
}

void FullScreenCommand() {
    if (!PlayerState.open) return;
    // Swaps 0 and 1, the two values the field may hold. Only the return to the window asks for a
    // redraw.
    PlayerState.windowed = 1 - PlayerState.windowed;
    if (PlayerState.windowed == 1) PlayerState.redraw = 1;
}

void PauseCommand() { PlayerState.paused = !PlayerState.paused; }

void AboutCommand() {
    if (PlayerWindow.about == nullptr) return;
    StartAboutClock();
    PlayerWindow.about->Show();
    PlayerWindow.about->Activate();
}

void AboutOkCommand() {
    // Hiding the active box leaves no window active, so the main window is activated next.
    if (PlayerWindow.about != nullptr) PlayerWindow.about->Hide();
    if (PlayerWindow.main != nullptr) PlayerWindow.main->Activate();
}

void ToggleFitScreenCommand() {
    Toggle(&PlayerConfig.FitScreen);
    PlayerState.redraw = 1;
}
void ToggleDropFramesCommand() { Toggle(&PlayerConfig.DropFrames); }
// The loop box itself holds the state read here, so the change goes through it instead of flipping
// a flag.
void ToggleLoopCommand() { SetLoopBox(!LoopBoxTicked()); }
void ToggleVerticalSynchCommand() { Toggle(&PlayerConfig.VerticalSynch); }
void ToggleSmoothCommand() { Toggle(&PlayerConfig.FullScrSmooth); }
void ToggleFpsCommand() { Toggle(&PlayerConfig.FullScrShowFps); }
void ToggleTimeCommand() { Toggle(&PlayerConfig.FullScrShowTime); }
void ToggleInterpolateCommand() { Toggle(&PlayerConfig.InterpolateUV); }

// Nothing is remembered between calls: every call with a pair of flags set toggles again, so the
// caller decides how often held keys act. The pairs and Alt+P work whichever window is active; the
// function keys need the main window.
void WindowKeys(unsigned char code, unsigned flags, bool mainWindowActive) {
    constexpr unsigned kSpaceEnter = KeyFlagSpace | KeyFlagEnter;
    constexpr unsigned kSpaceTab = KeyFlagSpace | KeyFlagTab;
    // Comparing with the whole mask demands both keys; a plain non-zero test would fire on space
    // alone.
    if ((flags & kSpaceEnter) == kSpaceEnter && PlayerState.open) FullScreenCommand();
    if ((flags & kSpaceTab) == kSpaceTab) PauseCommand();
    if (code == 0x19 && (flags & KeyFlagAlt)) PlayCommand();
    if (!mainWindowActive) return;
    // Scan codes, to be kept in step with the shortcuts in the menu texts: F2 to F10 run from 0x3C
    // to 0x44, but F11 is 0x57.
    switch (code) {
        case 0x3C: ToggleInterpolateCommand(); break;
        case 0x3D: OpenCommand(); break;
        case 0x3E: CloseCommand(); break;
        case 0x3F: ToggleSmoothCommand(); break;
        case 0x40: ToggleFpsCommand(); break;
        case 0x41: ToggleTimeCommand(); break;
        case 0x42: ToggleVerticalSynchCommand(); break;
        case 0x43: ToggleLoopCommand(); break;
        case 0x44: ToggleDropFramesCommand(); break;
        case 0x57: ToggleFitScreenCommand(); break;
        default: break;
    }
}
