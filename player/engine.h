// The playback engine: the one open video, its clock, frame stepping, pause, end of file and
// loop, and the main loop. The three sources share its open and close sequences.
#pragma once

#include <cstdint>
#include <string>

#include "devices/timer.h"

enum SourceKind : int32_t { SourceNone = 0, SourceMpeg = 1, SourceTheora = 2, SourceY4m = 3 };

struct PlayerStateRecord {
    bool open = false;
    bool paused = false;
    bool endOfStream = false;
    bool frameShown = false;
    SourceKind kind = SourceNone;
    float fps = 0.0f;
    uint32_t total = 0;
    uint32_t position = 0;
    int32_t due = 0;
    int32_t lastDue = 0;
    int32_t offset = 0;
    std::string fileName;
    int32_t stallCount = 0;
    int32_t windowed = 0;
    int32_t redraw = 1;
    int32_t filterIndex = 0;
};

extern PlayerStateRecord PlayerState;

// First step of every source's open: closes the file that is playing.
void OpenPrologue();
// Last step of a successful open, after the source has set fps, total and position.
void OpenEpilogue(const char* path);
// Last step of every source's close.
void CloseEpilogue();

int OpenVideo(const char* path);
void CloseVideo();
void UpdateTimeDisplay();
void RunPlayer();
