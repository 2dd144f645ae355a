// YUV4MPEG2: the bytes as a file, opened by the source and stepped to the end, with a mix of
// plain steps and skips so that both the read and the seek paths run.
#include "devices/timer.h"
#include "fuzz/fuzz_util.h"
#include "player/engine.h"
#include "player/frame_convert.h"
#include "player/y4m.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetTickSource(TickSourceKind::Virtual);
    StartTimer(300);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return -1;
    const std::string path = WriteFuzzFile("clip.y4m", data, size);
    const int code = OpenY4m(path.c_str());
    FUZZ_CHECK(code == 0 || code == 1 || code == 2);
    if (code != 0) {
        FUZZ_CHECK(!PlayerState.open && VideoSurface.buffer == nullptr);
        FUZZ_CHECK(ChromaRowCb == nullptr && ChromaRowCr == nullptr);
        return 0;
    }
    FUZZ_CHECK(PlayerState.open && VideoSurface.buffer != nullptr);
    static const int kSkips[] = {0, 0, 1, 0, 3, 0};
    for (int step = 0; step < 100000; ++step) {
        if (!NextFrameY4m(kSkips[step % 6])) break;
    }
    CloseY4m();
    FUZZ_CHECK(!PlayerState.open && VideoSurface.buffer == nullptr);
    PlayerState.kind = SourceNone;
    return 0;
}
