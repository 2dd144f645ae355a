// The playback engine: opening through the three sources, the shared open and close sequences,
// the time display, and the main loop one iteration at a time.
#include "player/engine.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "devices/backend.h"
#include "devices/wake.h"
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
int OpenVideoCodes[4] = {-1, -1, -1, -1};

VideoSource VideoSources[4] = {
    {nullptr, nullptr, nullptr},
    {OpenMpeg, NextFrameMpeg, CloseMpeg},
    {OpenOgg, NextFrameOgg, CloseOgg},
    {OpenY4m, NextFrameY4m, CloseY4m},
};

namespace {

PlayerView defaultView;
PlayerView* view = &defaultView;

// The unit of the frame that this iteration's StepFrame put up, -1 when none, and when the
// iteration began.
int32_t shownUnit = -1;
std::chrono::steady_clock::time_point iterationBegan;

// VORN_FRAME_LOG names a file that gets one line per frame put up: its unit, the steady clock
// after the present, how long after the frame's due instant the iteration began and how long
// after it the present was done, all in ns (bench/idle_bench.py reads it).
void LogShownFrame() {
    static FILE* log = [] {
        const char* path = std::getenv("VORN_FRAME_LOG");
        return path != nullptr && path[0] != '\0' ? std::fopen(path, "w") : nullptr;
    }();
    if (log == nullptr || shownUnit < 0) return;
    uint32_t tick = 0;
    if (!FrameClockDueTick(&PlaybackClock, shownUnit, &tick)) return;
    const int64_t late = NanosecondsSinceTick(tick);
    const auto now = std::chrono::steady_clock::now();
    const auto ns = [](auto d) { return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()); };
    std::fprintf(log, "%d %lld %lld %lld\n", static_cast<int>(shownUnit), ns(now.time_since_epoch()),
                 static_cast<long long>(late) - ns(now - iterationBegan), static_cast<long long>(late));
    std::fflush(log);
}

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
        if (!backwards) shownUnit = skip > 0 ? due : PlayerState.lastDue + 1;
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
    for (int& c : OpenVideoCodes) c = -1;
    for (SourceKind kind : kOrder) {
        const VideoSource* source = SourceOf(kind);
        if (source == nullptr || source->open == nullptr) continue;
        code = source->open(name.Text());
        OpenVideoCodes[kind] = code;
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
    iterationBegan = std::chrono::steady_clock::now();
    AdvanceFrameClock(&PlaybackClock, &PlayerState.due);
    LoopAveragePeriod = FrameClockAverage(&PlaybackClock);
    (void)FrameClockLast(&PlaybackClock);

    view->SelectBackBuffer();

    shownUnit = -1;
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
    LogShownFrame();
    view->GlobalKeys();
}

void WaitForNextChange(uint32_t iterationStart) {
    uint32_t asked = 0;
    const bool hasAsked = TakeWakeRequest(&asked) != 0;
    // The virtual clock moves only when images are presented: waiting would stop it.
    if (!HostTicksInstalled()) return;
    // The end of the file is handled at the start of the next iteration.
    if (PlayerState.endOfStream && PlayerState.open) return;

    uint32_t frameTick = 0;
    const bool hasFrame = PlayerState.open && !PlayerState.paused &&
                          FrameClockDueTick(&PlaybackClock, PlayerState.due + 1, &frameTick) != 0;

    // Input and timers wake the loop no sooner than one display refresh after the last
    // iteration began, so a busy pointer cannot make it compose faster than anyone can see;
    // a frame is shown at its own time.
    const HostBackend* backend = ActiveHostBackend();
    const int reported = backend != nullptr && backend->refreshRate != nullptr ? backend->refreshRate() : 0;
    const int hz = reported > 0 ? reported : 60;
    const uint32_t floorTick = iterationStart + (TickRate + static_cast<uint32_t>(hz) - 1) / hz;
    const auto before = [](uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; };

    if (NanosecondsUntilTick(floorTick) > 0) {
        if (hasFrame && before(frameTick, floorTick)) {
            SleepUntilTick(frameTick);
            return;
        }
        SleepUntilTick(floorTick);
    }
    uint32_t deadline = 0;
    bool hasDeadline = false;
    if (hasAsked) {
        deadline = before(asked, floorTick) ? floorTick : asked;
        hasDeadline = true;
    }
    if (hasFrame && (!hasDeadline || before(frameTick, deadline))) {
        deadline = frameTick;
        hasDeadline = true;
    }
    WaitForHostInput(hasDeadline ? 1 : 0, deadline);
}

void RunPlayer() {
    StartPlayerLoop();
    while (!PlayerExitRequested) {
        const uint32_t start = TickCount;
        PlayerLoopStep();
        if (!PlayerExitRequested) WaitForNextChange(start);
    }
}
