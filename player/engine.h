// The playback engine: the one open video, its clock, frame stepping, pause, end of file and
// loop, and the main loop. The three sources share its open and close sequences.
#pragma once

#include <cstdint>

#include "devices/timer.h"
#include "gui/string.h"

enum SourceKind : int32_t { SourceNone = 0, SourceMpeg = 1, SourceTheora = 2, SourceY4m = 3 };

struct PlayerStateRecord {
    bool open = false;
    bool paused = false;
    bool endOfStream = false;
    bool frameShown = false;
    SourceKind kind = SourceNone;
    float fps = 0.0f;
    // 64-bit: a raw 1080p file passes 4 GiB within a minute and a half of video.
    uint64_t total = 0;
    uint64_t position = 0;
    int32_t due = 0;
    int32_t lastDue = 0;
    int32_t offset = 0;
    String fileName;  // exactly as passed to OpenVideo; empty when nothing is open
    int32_t stallCount = 0;
    int32_t windowed = 0;
    int32_t redraw = 1;
    int32_t filterIndex = 0;
};

extern PlayerStateRecord PlayerState;

// The playback clock, at the open file's frame rate, with PlayerState.due as its position.
extern FrameClock PlaybackClock;
// The loop's average period in seconds as the clock measured it in this iteration (0 until it
// has measured one); the full-screen rate overlay shows its inverse.
extern long double LoopAveragePeriod;
// The elapsed time as UpdateTimeDisplay last wrote it ("00:00:00" with nothing open).
extern String TimeText;

// The parts of the player window the engine writes to or reads, and step 5 of the loop. The
// window installs its own; with none installed nothing is shown and the loop box is unticked.
class PlayerView {
public:
    virtual ~PlayerView() = default;
    // False until start-up has built the main window: a caption set before then is dropped.
    virtual bool MainWindowExists() { return false; }
    // Sets the main window's caption and repaints the window.
    virtual void SetCaption(const char* /*text*/) {}
    // The enabled flag of the Close menu item.
    virtual void SetCloseEnabled(bool /*enabled*/) {}
    // The progress slider's value, 0..100.
    virtual void SetProgress(int /*percent*/) {}
    // The time label's text.
    virtual void SetTimeText(const char* /*text*/) {}
    // Whether the window's loop box is ticked; read at the moment the loop needs it.
    virtual bool LoopTicked() { return false; }
    // Step 2 of the loop: makes the back buffer the current surface.
    virtual void SelectBackBuffer() {}
    // Input and composition while windowed is 1, or while it is 0; each ends with the finished
    // image on the screen. A toggle inside one of them may hand the iteration to the other.
    virtual void ComposeWindow() {}
    virtual void ComposeFullScreen() {}
    // Alt+X and Alt+S, after either composition.
    virtual void GlobalKeys() {}
};

// Installs the view (null puts back the one that shows nothing); the caller keeps ownership.
void SetPlayerView(PlayerView* view);
PlayerView* GetPlayerView();

// One source's three operations. Entries are indexed by SourceKind; OpenVideo tries kinds 3, 1
// and 2 in that order. Tests put stand-ins here.
struct VideoSource {
    int (*open)(const char* path);  // 0 on success, else a small positive code
    int (*nextFrame)(int skip);     // 1 when a frame was converted, 0 at the end or when closed
    void (*close)();
};
extern VideoSource VideoSources[4];

// First step of every source's open: closes the file that is playing.
void OpenPrologue();
// Last step of a successful open, after the source has set fps, total and position.
void OpenEpilogue(const char* path);
// Last step of every source's close.
void CloseEpilogue();

// 0 on success, else the code of the last source tried. A failed open leaves no file open.
int OpenVideo(const char* path);
// What each source answered in the last OpenVideo, indexed by SourceKind; -1 for one not tried.
// Tells the reason behind a refused file.
extern int OpenVideoCodes[4];
void CloseVideo();
void UpdateTimeDisplay();

// Play and the loop restart: OpenVideo(fileName), whose code nobody reports. When it fails in
// full screen the file is gone and Space+Enter needs an open file, so the window comes back.
int ReopenVideo();

// A source replaced the video surface with one of another size mid-stream: the caption shows
// the new size and the picture is drawn anew (centred or fitted by its new size).
void VideoSizeChanged();

// The caption for the open file: the base title, "<" name and extension ">", then the video
// surface's size and the frame rate; the base title alone when nothing is open.
void BuildCaption(String* caption);

// The loop, split so that it can be driven one iteration at a time: StartPlayerLoop runs the
// steps before the first iteration, PlayerLoopStep one whole iteration. RunPlayer repeats the
// iterations until PlayerExitRequested is set (the Exit command ends the program before that).
void StartPlayerLoop();
void PlayerLoopStep();
extern bool PlayerExitRequested;
void RunPlayer();
// Between two iterations: sleeps until something can change what is shown, the next frame due
// by the playback clock, host input, or a tick asked for with RequestWakeAt; at once with the
// virtual clock. iterationStart is TickCount when the iteration that just ended began.
void WaitForNextChange(uint32_t iterationStart);
