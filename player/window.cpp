// The player window: start-up's building of it, the video box's callbacks, the About box's
// callbacks, the engine's view and the windowed composition.
#include "player/window.h"

#include <algorithm>

#include "devices/host.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/timer.h"
#include "devices/wake.h"
#include "graphics/blit.h"
#include "gui/boxes.h"
#include "gui/buttons.h"
#include "gui/desktop.h"
#include "gui/menu.h"
#include "gui/slider.h"
#include "player/about.h"
#include "player/commands.h"
#include "player/config.h"
#include "player/engine.h"
#include "player/frame_convert.h"
#include "player/fullscreen.h"
#include "player/startup.h"
#include "player/video_draw.h"

PlayerWindowRecord PlayerWindow;

namespace {

// The video box: the toolkit's shadow colour, and the picture once a frame has been shown. The
// box is redrawn every frame, so only what the picture leaves uncovered is cleared: nothing
// when it is stretched over the box, the border round it when it is centred.
// The box was drawn since the last composition: most rows of the screen change.
bool videoBoxDrawn = false;

void VideoBoxDraw() {
    GraphBox* box = PlayerWindow.videoBox;
    if (box == nullptr) return;
    videoBoxDrawn = true;
    GuiKit* kit = box->kit;
    const int shadow = kit->shadow;
    if (!PlayerState.open || !PlayerState.frameShown || PlayerState.endOfStream || VideoSurface.buffer == nullptr) {
        kit->clearView(shadow);
        return;
    }
    // The box's own limits, not the view of this redraw, which may be a part of the box.
    const int minX = box->inner.minX, minY = box->inner.minY, maxX = box->inner.maxX, maxY = box->inner.maxY;
    if (PlayerConfig.FitScreen) {
        DrawVideo(minX, minY, maxX, maxY, 1);
        return;
    }
    const int x = (minX + maxX - VideoSurface.width) / 2, y = (minY + maxY - VideoSurface.height) / 2;
    const int px1 = std::max(minX, x), px2 = std::min(maxX, x + VideoSurface.width - 1);
    const int py1 = std::max(minY, y), py2 = std::min(maxY, y + VideoSurface.height - 1);
    if (px1 > px2 || py1 > py2) {
        kit->clearView(shadow);
    } else {
        if (py2 < maxY) kit->bar(minX, py2 + 1, maxX, maxY, shadow);
        if (py1 > minY) kit->bar(minX, minY, maxX, py1 - 1, shadow);
        if (px1 > minX) kit->bar(minX, py1, px1 - 1, py2, shadow);
        if (px2 < maxX) kit->bar(px2 + 1, py1, maxX, py2, shadow);
    }
    DrawVideo(minX, minY, maxX, maxY, 0);
}

void VideoBoxScan(GraphBox* box) {
    if (!PlayerState.redraw) return;
    if (PlayerState.open) box->Redraw();
    PlayerState.redraw = 0;
}

void AboutBoxDraw() {
    GraphBox* box = PlayerWindow.aboutBox;
    if (box == nullptr) return;
    DrawAboutBox(box->x1, box->x2, &LicenseImage, box->kit->black, box->kit->white);
}

void AboutBoxScan(GraphBox* box) {
    AdvanceAboutClock();
    box->Redraw();
    // The licence image moves with time alone: the loop must come back for the next count.
    RequestWakeAt(TickCount + 1);
}

// A click on the loop box leaves it without the focus, so Space and Enter go on reaching the
// player's own rules.
void LoopBoxChanged(int /*state*/) {
    if (PlayerWindow.loopBox != nullptr) PlayerWindow.loopBox->LoseFocus();
}

class PlayerWindowView : public PlayerView {
public:
    bool MainWindowExists() override { return PlayerWindow.main != nullptr; }
    void SetCaption(const char* text) override {
        if (PlayerWindow.main == nullptr) return;
        PlayerWindow.main->caption = text != nullptr ? text : "";
        PlayerWindow.main->Refresh();
    }
    void SetCloseEnabled(bool enabled) override { CloseMenuItem.enabled = enabled ? 1 : 0; }
    void SetProgress(int percent) override {
        if (PlayerWindow.slider != nullptr) PlayerWindow.slider->SetValue(percent);
    }
    void SetTimeText(const char* text) override {
        // Assigning marks the label changed; the same text need not repaint it every frame.
        Label* label = PlayerWindow.timeLabel;
        if (label != nullptr && label->text != text) label->text = text;
    }
    bool LoopTicked() override { return LoopBoxTicked(); }
    void SelectBackBuffer() override { SelectSurface(&BackBuffer); }

    // Either input step may switch the mode; the other composition then shows this iteration.
    void ComposeWindow() override {
        PumpHostEvents();
        OpenDroppedFiles();
        WindowInput();
        if (PlayerState.windowed) {
            WindowCompose();
        } else {
            FullScreenCompose(LoopAveragePeriod, TimeText.Text());
        }
    }
    void ComposeFullScreen() override {
        PumpHostEvents();
        OpenDroppedFiles();
        bool loop = LoopBoxTicked();
        FullScreenInput(&loop);
        if (loop != LoopBoxTicked()) SetLoopBox(loop);
        if (PlayerState.windowed) {
            WindowCompose();
        } else {
            FullScreenCompose(LoopAveragePeriod, TimeText.Text());
        }
    }
    void GlobalKeys() override { HandleGlobalKeys(LoopKeyCode, LoopKeyFlags); }
};

PlayerWindowView playerView;

ImgButton* ImageButton(int x1, int y1, int x2, int y2, Surface* image, void (*action)()) {
    auto* button = new ImgButton(x1, y1, x2, y2, PlayerWindow.main, image, 9, false, false);  // shown, masked
    button->onAction = action;
    return button;
}

}  // namespace

void InstallPlayerView() { SetPlayerView(&playerView); }

void BuildPlayerWindow(int w, int h) {
    PlayerWindowRecord& pw = PlayerWindow;
    pw.desktop = new Desktop(w, h, 16, kDesktopColour, nullptr);
    // The first window is created active and visible, with an empty caption.
    pw.main = new FrameWindow(0, 0, w, h, "", pw.desktop);
    pw.videoBox = new GraphBox(2, 30, w - 10, h - 50, pw.main, static_cast<uint32_t>(pw.desktop->kit->face));
    pw.videoBox->onScan = VideoBoxScan;
    pw.videoBox->onDraw = VideoBoxDraw;
    pw.videoBox->opaque = true;  // its frame and its picture or shadow cover it
    pw.videoBox->Redraw();
    pw.playButton = ImageButton(2, 3, 29, 27, &PlayImage, PlayCommand);
    pw.pauseButton = ImageButton(34, 3, 59, 27, &PauseImage, PauseCommand);
    pw.loopBox = new CocheBox(63, 5, 118, 25, pw.main, nullptr, "loop", false);
    pw.loopBox->onChange = LoopBoxChanged;
    pw.slider = new HzSlider(120, w - 123, 7, pw.main, 0, 100);
    pw.timeLabel = new Label(w - 118, 5, w - 43, 25, pw.main, "00:00:00", 4);
    pw.exitButton = ImageButton(w - 36, 3, w - 10, 27, &ShutImage, ExitCommand);
    pw.menuBar = new Menu(pw.main, &PlayerMenu);
    // Not the first window: created hidden.
    pw.about = new FrameWindow(w / 2 - 200, h / 2 - 130, 400, 270, "About", pw.desktop);
    pw.aboutBox = new GraphBox(5, 30, 390, 240, pw.about, static_cast<uint32_t>(pw.desktop->kit->face));
    pw.aboutBox->onDraw = AboutBoxDraw;
    pw.aboutBox->onScan = AboutBoxScan;
    pw.aboutBox->Redraw();
    pw.aboutOk = new Button(115, 3, 275, 25, pw.about, "Ok", true, false);
    pw.aboutOk->onAction = AboutOkCommand;
}

bool LoopBoxTicked() { return PlayerWindow.loopBox != nullptr && PlayerWindow.loopBox->state; }

void SetLoopBox(bool ticked) {
    if (PlayerWindow.loopBox != nullptr) PlayerWindow.loopBox->SetState(ticked);
}

void RedrawVideoBox() {
    if (PlayerWindow.videoBox != nullptr) PlayerWindow.videoBox->Redraw();
}

void WindowInput() {
    PlayerWindowRecord& pw = PlayerWindow;
    LoopKeyCode = 0;
    LoopKeyFlags = 0;
    if (pw.desktop == nullptr) return;
    // While the menu is open or another window is active the toolkit does not scan the video
    // box, and the picture has to go on moving.
    if (PlayerState.open && !PlayerState.endOfStream &&
        (pw.main->menuOpen || pw.desktop->ActiveWindow() != pw.main)) {
        PlayerState.redraw = 1;
        RedrawVideoBox();
    }
    pw.desktop->Scan();
    const unsigned char code = pw.desktop->lastKey;
    const unsigned flags = static_cast<unsigned>(pw.desktop->keyFlags);
    // Remembered whatever the keys do, so that the global keys never see an old press.
    LoopKeyCode = code;
    LoopKeyFlags = flags;
    WindowKeys(code, flags, pw.desktop->ActiveWindow() == pw.main);
    // The desktop takes one key a scan: the loop must not sleep on the ones still queued.
    if (KeyPressCount() > 0) RequestRedraw();
}

void WindowCompose() {
    Surface* image = WindowImageSurface(videoBoxDrawn);
    videoBoxDrawn = false;
    SelectSurface(image);
    if (PlayerWindow.desktop != nullptr) {
        PlayerWindow.desktop->Render(image);
    } else {
        FillSurface16(kDesktopColour);
    }
    SelectSurface(image);
    if (MousePresent) BlitKeyed16(&CursorSurface, MouseX, MouseY, 0);
    ShowWindowImage(image);
}
