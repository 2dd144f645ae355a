// The run the file-source targets share: open the bytes as a file, check that a refused file
// leaves nothing behind, step to the end with a mix of plain steps and skips (so that both the
// decode and the skip paths run), close, and check that nothing is left.
#pragma once

#include <string>

#include "devices/timer.h"
#include "fuzz/fuzz_util.h"
#include "player/engine.h"
#include "player/frame_convert.h"

inline void StartFuzzClock() {
    SetTickSource(TickSourceKind::Virtual);
    StartTimer(300);
}

// codes: the open results the source may give besides 0 are 1 .. lastCode.
inline void FuzzSourceRun(const std::string& path, int (*open)(const char*), int (*next)(int), void (*close)(),
                          int lastCode) {
    const int code = open(path.c_str());
    FUZZ_CHECK(code >= 0 && code <= lastCode);
    if (code != 0) {
        FUZZ_CHECK(!PlayerState.open && VideoSurface.buffer == nullptr);
        FUZZ_CHECK(ChromaRowCb == nullptr && ChromaRowCr == nullptr);
        return;
    }
    FUZZ_CHECK(PlayerState.open && VideoSurface.buffer != nullptr);
    static const int kSkips[] = {0, 0, 1, 0, 3, 0};
    for (int step = 0; step < 100000; ++step) {
        if (!next(kSkips[step % 6])) break;
    }
    close();
    FUZZ_CHECK(!PlayerState.open && VideoSurface.buffer == nullptr);
    PlayerState.kind = SourceNone;
}
