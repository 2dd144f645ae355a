// MPEG: stream detection, program and transport stream demultiplexing and decoding through the
// decoder adapter, every picture stepped. Byte 0 chooses the skips (SkipFor) and the block size
// of the demultiplexer check; the rest is the file.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "player/mpeg_dec.h"
#include "player/mpeg_demux.h"

namespace {

int SkipFor(uint8_t pattern, int step) {
    if (pattern == 0 || ((pattern >> (step % 7)) & 1) == 0) return 0;
    return 1 + (pattern >> 7) * 2;
}

// The demultiplexer promises the same output whatever the block sizes: all at once against
// blocks of a few bytes.
void CheckBlockSplit(const uint8_t* file, size_t size, size_t block) {
    const MpegDetection found = DetectMpegStream(file, size);
    if (found.type == MpegStreamNone) return;
    FUZZ_CHECK(found.start <= size);
    std::vector<uint8_t> whole;
    MpegDemux a;
    a.Reset(found.type);
    a.Feed(file + found.start, size - found.start, whole);
    a.Finish(whole);

    std::vector<uint8_t> pieces;
    MpegDemux b;
    b.Reset(found.type);
    for (size_t at = found.start; at < size; at += block) b.Feed(file + at, std::min(block, size - at), pieces);
    b.Finish(pieces);
    FUZZ_CHECK(whole == pieces);
    FUZZ_CHECK(a.VideoPid() == b.VideoPid() && a.VideoStreamId() == b.VideoStreamId());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 20) return -1;
    const uint8_t pattern = data[0];
    const uint8_t* file = data + 1;
    const size_t fileBytes = size - 1;

    CheckBlockSplit(file, fileBytes, 1 + (pattern % 13) * 17);

    const std::string path = WriteFuzzFile("clip.mpg", file, fileBytes);
    MpegInfo info;
    if (!MpegDecOpen(path.c_str(), &info)) {
        FUZZ_CHECK(MpegDecPos() == 0);
        return 0;
    }
    FUZZ_CHECK(info.width > 0 && info.height > 0);
    FUZZ_CHECK(info.width <= MpegMaxWidth && info.height <= MpegMaxHeight);
    FUZZ_CHECK(info.chroma >= 0 && info.chroma <= 2);
    const int32_t chromaStride = MpegDecChromaStride();
    const int32_t chromaRows = info.chroma == 0 ? info.height / 2 : info.height;
    for (int step = 0; step < 10000; ++step) {
        if (!MpegDecNext(SkipFor(pattern, step))) break;
        // Touch the last byte of each plane: the sanitizer then sees a plane shorter than its
        // stated size.
        const uint8_t* y = MpegDecPlane(0);
        const uint8_t* cb = MpegDecPlane(1);
        const uint8_t* cr = MpegDecPlane(2);
        FUZZ_CHECK(y != nullptr && cb != nullptr && cr != nullptr);
        volatile uint8_t sink = y[static_cast<size_t>(info.width) * info.height - 1];
        sink = cb[static_cast<size_t>(chromaStride) * chromaRows - 1];
        sink = cr[static_cast<size_t>(chromaStride) * chromaRows - 1];
        (void)sink;
    }
    MpegDecClose();
    FUZZ_CHECK(MpegDecPos() == 0);
    return 0;
}
