// Ogg/Theora: the bytes as a file, opened by the source and stepped to the end, with a mix of
// plain steps and skips.
#include "fuzz/fuzz_source.h"
#include "player/ogg_source.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzClock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return -1;
    static_assert(OggOpened == 0);
    FuzzSourceRun(WriteFuzzFile("clip.ogv", data, size), OpenOgg, NextFrameOgg, CloseOgg, OggNoFirstFrame);
    return 0;
}
