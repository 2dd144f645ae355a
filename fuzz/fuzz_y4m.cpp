// YUV4MPEG2: the bytes as a file, opened by the source and stepped to the end, with a mix of
// plain steps and skips so that both the read and the seek paths run.
#include "fuzz/fuzz_source.h"
#include "player/y4m.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzClock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return -1;
    FuzzSourceRun(WriteFuzzFile("clip.y4m", data, size), OpenY4m, NextFrameY4m, CloseY4m, Y4mUnsupportedLayout);
    return 0;
}
