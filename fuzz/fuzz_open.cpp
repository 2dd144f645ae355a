// The open dispatcher: the bytes as a file, offered to every source in the player's order, then
// stepped to the end through the source that took it and closed. A source that refuses a file
// must leave nothing open behind for the next one.
#include "fuzz/fuzz_source.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzClock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return -1;
    const std::string path = WriteFuzzFile("clip", data, size);
    if (OpenVideo(path.c_str()) != 0) {
        FUZZ_CHECK(!PlayerState.open && VideoSurface.buffer == nullptr);
        FUZZ_CHECK(ChromaRowCb == nullptr && ChromaRowCr == nullptr);
        return 0;
    }
    FUZZ_CHECK(PlayerState.open && VideoSurface.buffer != nullptr);
    const VideoSource& source = VideoSources[PlayerState.kind];
    for (int step = 0; step < 100000; ++step) {
        if (!source.nextFrame(step % 4 == 3 ? 2 : 0)) break;
    }
    CloseVideo();
    FUZZ_CHECK(!PlayerState.open && VideoSurface.buffer == nullptr);
    return 0;
}
