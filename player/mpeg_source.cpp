// The MPEG source: connects the decoder adapter to the engine's open and close sequences and to
// the frame conversion.
#include "player/mpeg_source.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "player/engine.h"
#include "player/frame_convert.h"
#include "player/mpeg_dec.h"

namespace {

struct MpegSource {
    bool open = false;
    bool ownsSurface = false;  // VideoSurface and the chroma row buffers are ours to release
    MpegInfo info;
};

MpegSource source;

void ReleaseAll() {
    MpegDecClose();
    if (source.ownsSurface) {
        std::free(ChromaRowCb);
        std::free(ChromaRowCr);
        ChromaRowCb = nullptr;
        ChromaRowCr = nullptr;
        FreeSurface(&VideoSurface);
        VideoSurface = Surface{};
    }
    source = MpegSource{};
}

}  // namespace

int OpenMpeg(const char* path) {
    OpenPrologue();
    // A caller that opened this source directly, without the engine's kind, closes it here.
    if (source.open) {
        ReleaseAll();
        if (PlayerState.open) CloseEpilogue();
    }
    if (path == nullptr) return 1;

    // The size only, for the progress display.
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return 1;
    struct stat st {};
    const bool sized = fstat(fileno(f), &st) == 0;
    std::fclose(f);
    if (!sized) return 1;
    PlayerState.total = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    PlayerState.position = 0;

    MpegInfo info;
    if (!MpegDecOpen(path, &info)) return 1;
    PlayerState.fps = info.fps != 0.0f ? info.fps : 25.0f;
    SetFitQuadTexture(0, 0, info.width - 1, info.height - 1);

    source.info = info;
    if (!NewSurface(&VideoSurface, info.width, info.height, 16)) {
        VideoSurface = Surface{};
        ReleaseAll();
        return 2;
    }
    source.ownsSurface = true;
    ChromaRowCb = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(info.width)));
    ChromaRowCr = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(info.width)));
    if (ChromaRowCb == nullptr || ChromaRowCr == nullptr) {
        ReleaseAll();
        return 2;
    }

    source.open = true;
    if (NextFrameMpeg(0) != 1) {
        ReleaseAll();
        PlayerState.endOfStream = false;
        return 3;
    }
    OpenEpilogue(path);
    return 0;
}

int NextFrameMpeg(int skip) {
    if (!source.open) return 0;
    if (!MpegDecNext(skip < 0 ? 0 : skip)) {
        PlayerState.endOfStream = true;
        return 0;
    }
    YuvFrame frame;
    frame.y = MpegDecPlane(0);
    frame.u = MpegDecPlane(1);
    frame.v = MpegDecPlane(2);
    frame.yStride = source.info.width;
    frame.uStride = MpegDecChromaStride();
    frame.vStride = frame.uStride;
    frame.width = source.info.width;
    frame.height = source.info.height;
    switch (source.info.chroma) {
    case 1: ConvFrame422(&frame); break;
    case 2: ConvFrame444(&frame); break;
    default: ConvFrame420(&frame); break;
    }
    PlayerState.position = MpegDecPos();
    return 1;
}

void CloseMpeg() {
    if (!source.open) return;
    ReleaseAll();
    CloseEpilogue();
}
