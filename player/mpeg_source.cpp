// The MPEG source: connects the decoder adapter to the engine's open and close sequences and to
// the frame conversion.
#include "player/mpeg_source.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "player/engine.h"
#include "player/frame_convert.h"
#include "player/mpeg_dec.h"
#include "text_images/file_bytes.h"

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

// The stream changed its picture size: a new video surface, chroma rows and fit quad for it.
bool Resize(const MpegInfo& out) {
    Surface surface;
    if (!NewSurface(&surface, out.width, out.height, 16)) return false;
    auto* cb = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(out.width)));
    auto* cr = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(out.width)));
    if (cb == nullptr || cr == nullptr) {
        std::free(cb);
        std::free(cr);
        FreeSurface(&surface);
        return false;
    }
    std::free(ChromaRowCb);
    std::free(ChromaRowCr);
    ChromaRowCb = cb;
    ChromaRowCr = cr;
    FreeSurface(&VideoSurface);
    VideoSurface = surface;
    SetFitQuadTexture(0, 0, out.width - 1, out.height - 1);
    source.info.width = out.width;
    source.info.height = out.height;
    source.info.chroma = out.chroma;
    VideoSizeChanged();
    return true;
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

    // The size only, for the progress display. Only a regular file: the adapter seeks, and a
    // FIFO or a device would block or never end.
    uint64_t size = 0;
    FILE* f = OpenRegularFile(path, &size);
    if (f == nullptr) return 1;
    std::fclose(f);
    PlayerState.total = size;
    PlayerState.position = 0;

    MpegInfo info;
    if (!MpegDecOpen(path, &info)) return MpegDecFrameTooLarge() ? 2 : 1;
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
    const MpegInfo out = MpegDecOutputInfo();
    if (out.width != source.info.width || out.height != source.info.height || out.chroma != source.info.chroma) {
        if (!Resize(out)) {
            PlayerState.endOfStream = true;
            return 0;
        }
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
