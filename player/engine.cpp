// The playback engine: opening through the three sources, the shared open and close sequences,
// the time display, and the main loop one iteration at a time.
#include "player/engine.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "player/config.h"
#include "player/frame_convert.h"
#include "player/mpeg_source.h"
#include "player/ogg_source.h"
#include "player/version.h"
#include "player/y4m.h"

PlayerStateRecord PlayerState;
FrameClock PlaybackClock;
long double LoopAveragePeriod = 0;
String TimeText("00:00:00");
bool PlayerExitRequested = false;

VideoSource VideoSources[4] = {
    {nullptr, nullptr, nullptr},
    {OpenMpeg, NextFrameMpeg, CloseMpeg},
    {OpenOgg, NextFrameOgg, CloseOgg},
    {OpenY4m, NextFrameY4m, CloseY4m},
};

namespace {

PlayerView defaultView;
PlayerView* view = &defaultView;

const VideoSource* SourceOf(SourceKind kind) {
    if (kind < SourceMpeg || kind > SourceY4m) return nullptr;
    return &VideoSources[kind];
}

void ShowCaption(const char* text) {
    if (view->MainWindowExists()) view->SetCaption(text);
}

// Closes the current source and forgets its kind; shared by the open prologue and CloseVideo.
void CloseCurrent() {
    if (!PlayerState.open || PlayerState.kind == SourceNone) return;
    ShowCaption(kBaseTitle);
    const VideoSource* source = SourceOf(PlayerState.kind);
    if (source != nullptr && source->close != nullptr) {
        source->close();
    } else {
        CloseEpilogue();
    }
    PlayerState.kind = SourceNone;
}

int32_t ClampToInt32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Step 3 of the loop.
void StepFrame() {
    if (!PlayerState.open) return;
    const int32_t due = PlayerState.due;
    if (PlayerState.paused) {
        if (due != PlayerState.lastDue) {
            PlayerState.offset = ClampToInt32(int64_t{PlayerState.offset} + due - PlayerState.lastDue);
            PlayerState.lastDue = due;
        }
        return;
    }
    if (due == PlayerState.lastDue) return;

    // A count below lastDue means the clock was restarted: show the next frame, and move offset
    // with the clock so that the elapsed time does not jump.
    const bool backwards = due < PlayerState.lastDue;
    const int64_t overdue = int64_t{due} - 1 - PlayerState.lastDue;
    const bool drop = PlayerConfig.DropFrames;
    const int skip = (drop && !backwards) ? ClampToInt32(overdue) : 0;

    const VideoSource* source = SourceOf(PlayerState.kind);
    const int got = (source != nullptr && source->nextFrame != nullptr) ? source->nextFrame(skip) : 0;
    if (backwards) {
        PlayerState.offset = ClampToInt32(int64_t{PlayerState.offset} + due - PlayerState.lastDue);
    }
    if (got) {
        if (!drop && !backwards) PlayerState.offset = ClampToInt32(PlayerState.offset + overdue);
        PlayerState.redraw = 1;
        PlayerState.frameShown = true;
    } else {
        PlayerState.paused = true;
        if (PlayerState.windowed == 0 && !view->LoopTicked() && PlayerState.open) {
            PlayerState.windowed = 1;
            PlayerState.redraw = 1;
        }
    }
    PlayerState.lastDue = due;
    UpdateTimeDisplay();
}

}  // namespace

void SetPlayerView(PlayerView* v) { view = v != nullptr ? v : &defaultView; }
PlayerView* GetPlayerView() { return view; }

void OpenPrologue() { CloseCurrent(); }

void OpenEpilogue(const char* path) {
    PlayerState.lastDue = 0;
    PlayerState.stallCount = 0;
    PlayerState.due = 0;
    StartFrameClock(&PlaybackClock, &PlayerState.due, PlayerState.fps);
    PlayerState.open = true;
    PlayerState.paused = false;
    PlayerState.endOfStream = false;
    PlayerState.offset = 0;
    PlayerState.frameShown = false;
    if (path != PlayerState.fileName.Text()) PlayerState.fileName = path != nullptr ? path : "";
    view->SetCloseEnabled(true);
}

void CloseEpilogue() {
    PlayerState.total = 0;
    PlayerState.position = 0;
    PlayerState.open = false;
    PlayerState.endOfStream = false;
    view->SetCloseEnabled(false);
    PlayerState.lastDue = 0;
    PlayerState.offset = 0;
    PlayerState.stallCount = 0;
    view->SetProgress(0);
    UpdateTimeDisplay();
    PlayerState.fileName = "";
}

void BuildCaption(String* caption) {
    *caption = kBaseTitle;
    if (!PlayerState.open || PlayerState.kind == SourceNone) return;
    const char* name = PlayerState.fileName.Text();
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    caption->Format(true, "<%s>%ix%i %3.1ffps", name, VideoSurface.width, VideoSurface.height,
                    static_cast<double>(PlayerState.fps));
}

int OpenVideo(const char* path) {
    // The argument may be fileName itself, which the first source's prologue empties.
    const String name(path != nullptr ? path : "");
    static constexpr SourceKind kOrder[] = {SourceY4m, SourceMpeg, SourceTheora};
    int code = 1;
    for (SourceKind kind : kOrder) {
        const VideoSource* source = SourceOf(kind);
        if (source == nullptr || source->open == nullptr) continue;
        code = source->open(name.Text());
        if (code == 0) {
            PlayerState.kind = kind;
            break;
        }
    }
    String caption;
    BuildCaption(&caption);
    ShowCaption(caption.Text());
    return code;
}

void CloseVideo() { CloseCurrent(); }

void VideoSizeChanged() {
    PlayerState.redraw = 1;
    if (!PlayerState.open || PlayerState.kind == SourceNone) return;
    String caption;
    BuildCaption(&caption);
    ShowCaption(caption.Text());
}

int ReopenVideo() {
    const int code = OpenVideo(PlayerState.fileName.Text());
    if (code != 0 && PlayerState.windowed == 0) {
        PlayerState.windowed = 1;
        PlayerState.redraw = 1;
    }
    return code;
}

void UpdateTimeDisplay() {
    unsigned seconds = 0;
    int progress = 0;
    if (PlayerState.open) {
        const float fps = PlayerState.fps;
        if (fps > 0.0f) {
            // Taken wide: offset goes negative when the clock restarts, and the difference of two
            // int32 counts can then leave the int32 range.
            const int64_t played = int64_t{PlayerState.lastDue} - PlayerState.offset;
            const float t = static_cast<float>(played) / fps;
            // Negative (a clock that ran backwards) and out-of-range values must not reach the
            // unsigned conversion.
            if (t >= 4294967296.0f) {
                seconds = std::numeric_limits<unsigned>::max();
            } else if (t > 0.0f) {
                seconds = static_cast<unsigned>(t);
            }
        }
        if (PlayerState.total != 0) {
            const double p = PlayerState.position * 100.0 / PlayerState.total;
            progress = p >= 100.0 ? 100 : static_cast<int>(p);
        }
    }
    TimeText.Format(false, "%02u:%02u:%02u", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    view->SetProgress(progress);
    view->SetTimeText(TimeText.Text());
}

void StartPlayerLoop() {
    PlayerState.due = 0;
    StartFrameClock(&PlaybackClock, &PlayerState.due, PlayerState.fps);
    UpdateTimeDisplay();
}

void PlayerLoopStep() {
    AdvanceFrameClock(&PlaybackClock, &PlayerState.due);
    LoopAveragePeriod = FrameClockAverage(&PlaybackClock);
    (void)FrameClockLast(&PlaybackClock);

    view->SelectBackBuffer();

    StepFrame();

    if (PlayerState.endOfStream && PlayerState.open) {
        if (view->LoopTicked()) {
            ReopenVideo();
        } else {
            CloseVideo();
        }
    }

    if (PlayerState.windowed) {
        view->ComposeWindow();
    } else {
        view->ComposeFullScreen();
    }
    view->GlobalKeys();
}

void RunPlayer() {
    StartPlayerLoop();
    while (!PlayerExitRequested) PlayerLoopStep();
}
