// MPEG: stream detection, program and transport stream demultiplexing and decoding through the
// decoder adapter, every picture stepped. Byte 0 chooses the skips (SkipFor) and the block size
// of the demultiplexer check; the rest is the file.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "player/mpeg_dec.h"
#include "player/mpeg_demux.h"
#include "player/video_limits.h"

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

// Opens the file and steps through every picture, with a digest of each one shown; false when
// the file does not open.
bool DecodeAll(const char* path, uint8_t pattern, std::vector<uint64_t>* digests) {
    MpegInfo info;
    if (!MpegDecOpen(path, &info)) {
        FUZZ_CHECK(MpegDecPos() == 0);
        return false;
    }
    FUZZ_CHECK(VideoFrameSizeAllowed(info.width, info.height));
    FUZZ_CHECK(info.chroma >= 0 && info.chroma <= 2);
    for (int step = 0; step < 10000; ++step) {
        if (!MpegDecNext(SkipFor(pattern, step))) break;
        // The size of the picture handed out, which a stream may change on the way.
        const MpegInfo out = MpegDecOutputInfo();
        FUZZ_CHECK(VideoFrameSizeAllowed(out.width, out.height));
        FUZZ_CHECK(out.chroma >= 0 && out.chroma <= 2);
        const size_t lumaBytes = static_cast<size_t>(out.width) * out.height;
        const size_t chromaBytes =
            static_cast<size_t>(MpegDecChromaStride()) * (out.chroma == 0 ? out.height / 2 : out.height);
        // Every byte of every plane goes into the digest, so the sanitizer also sees a plane
        // shorter than its stated size.
        uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(MpegDecShown());
        const size_t sizes[3] = {lumaBytes, chromaBytes, chromaBytes};
        for (int p = 0; p < 3; ++p) {
            const uint8_t* plane = MpegDecPlane(p);
            FUZZ_CHECK(plane != nullptr);
            for (size_t k = 0; k < sizes[p]; ++k) h = (h ^ plane[k]) * 1099511628211ull;
        }
        digests->push_back(h);
    }
    MpegDecClose();
    FUZZ_CHECK(MpegDecPos() == 0);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 20) return -1;
    const uint8_t pattern = data[0];
    const uint8_t* file = data + 1;
    const size_t fileBytes = size - 1;

    CheckBlockSplit(file, fileBytes, 1 + (pattern % 13) * 17);

    const std::string path = WriteFuzzFile("clip.mpg", file, fileBytes);
    // Skipped pictures reach the decoder without their slices; handing it every byte must give
    // the same pictures.
    std::vector<uint64_t> withCut;
    if (!DecodeAll(path.c_str(), pattern, &withCut)) return 0;
    if (pattern != 0) {
        std::vector<uint64_t> withoutCut;
        MpegDecSetSliceCut(false);
        FUZZ_CHECK(DecodeAll(path.c_str(), pattern, &withoutCut));
        MpegDecSetSliceCut(true);
        FUZZ_CHECK(withCut == withoutCut);
    }
    return 0;
}
