// The Theora/Ogg source: stream identification from the beginning-of-stream pages, the header
// loop, the decoder, and the packet loop that feeds the frame conversion.
#include "player/ogg_source.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "player/engine.h"
#include "player/frame_convert.h"
#include "player/video_limits.h"
#include "text_images/file_bytes.h"

namespace {

constexpr int kRefillBytes = 8192;
// Refills in a row without a complete page before the data counts as ended (about 8 MB).
constexpr int kMaxStall = 999;

struct OggSourceState {
    std::FILE* file = nullptr;
    ogg_sync_state sync{};
    bool syncReady = false;
    ogg_page page{};
    ogg_stream_state theora{};
    ogg_packet packet{};
    th_info info{};
    th_comment comment{};
    bool infoReady = false;  // info and comment initialised and not yet cleared
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    int32_t theoraFound = 0;
    int32_t headersLeft = 0;
    int32_t dataStarted = 0;
};

OggSourceState Ogg;

// Reads the next block of the file into the sync layer. Fails at the end of the file and when
// too many blocks went by without a page, so damaged files cannot keep us reading forever.
bool Refill() {
    char* buffer = ogg_sync_buffer(&Ogg.sync, kRefillBytes);
    if (buffer == nullptr) return false;
    const size_t got = std::fread(buffer, 1, kRefillBytes, Ogg.file);
    PlayerState.position += static_cast<uint64_t>(got);
    ogg_sync_wrote(&Ogg.sync, static_cast<long>(got));
    ++PlayerState.stallCount;
    return got > 0 && PlayerState.stallCount <= kMaxStall;
}

bool TakePage() {
    if (ogg_sync_pageout(&Ogg.sync, &Ogg.page) != 1) return false;
    PlayerState.stallCount = 0;
    return true;
}

// Every complete page goes to the video stream; pages of other streams are refused by libogg.
void DrainPages() {
    while (TakePage()) {
        if (Ogg.theoraFound) ogg_stream_pagein(&Ogg.theora, &Ogg.page);
    }
}

// Undoes the open in reverse order; shared by the failure paths and the close.
void Release() {
    if (Ogg.theoraFound) {
        ogg_stream_clear(&Ogg.theora);
        Ogg.theoraFound = 0;
    }
    if (Ogg.decoder != nullptr) {
        th_decode_free(Ogg.decoder);
        Ogg.decoder = nullptr;
    }
    if (Ogg.setup != nullptr) {
        th_setup_free(Ogg.setup);
        Ogg.setup = nullptr;
    }
    if (Ogg.infoReady) {
        th_comment_clear(&Ogg.comment);
        th_info_clear(&Ogg.info);
        Ogg.infoReady = false;
    }
    if (Ogg.syncReady) {
        ogg_sync_clear(&Ogg.sync);
        Ogg.syncReady = false;
    }
    FreeSurface(&VideoSurface);
    VideoSurface = Surface{};
    std::free(ChromaRowCb);
    std::free(ChromaRowCr);
    ChromaRowCb = nullptr;
    ChromaRowCr = nullptr;
    if (Ogg.file != nullptr) {
        std::fclose(Ogg.file);
        Ogg.file = nullptr;
    }
    PlayerState.open = false;
}

int FailOpen(int code) {
    Release();
    return code;
}

// A beginning-of-stream page: the first one whose first packet is a Theora header becomes the
// video stream; every other logical stream is dropped here and its later pages are refused.
void IdentifyStream() {
    ogg_stream_state test;
    if (ogg_stream_init(&test, ogg_page_serialno(&Ogg.page)) != 0) return;
    ogg_stream_pagein(&test, &Ogg.page);
    if (ogg_stream_packetpeek(&test, &Ogg.packet) == 1 && !Ogg.theoraFound) {
        const int result = th_decode_headerin(&Ogg.info, &Ogg.comment, &Ogg.setup, &Ogg.packet);
        if (result >= 0) {
            // The stream's buffers move with the copy; the test stream is not cleared.
            std::memcpy(&Ogg.theora, &test, sizeof test);
            Ogg.theoraFound = 1;
            Ogg.headersLeft = result;
            if (Ogg.headersLeft > 0) ogg_stream_packetout(&Ogg.theora, &Ogg.packet);
            return;
        }
    }
    ogg_stream_clear(&test);
}

// The comment and setup headers, up to the first data packet, which stays in the stream.
int ReadRemainingHeaders() {
    while (Ogg.theoraFound && Ogg.headersLeft > 0) {
        int peeked;
        bool gapReported = false;
        while (Ogg.headersLeft > 0 && (peeked = ogg_stream_packetpeek(&Ogg.theora, &Ogg.packet)) != 0) {
            if (peeked < 0) {
                // A gap: reporting it clears it, so the next peek sees the packet after it. Should
                // it be reported twice, take it out, so that the loop cannot spin on it.
                if (gapReported) ogg_stream_packetout(&Ogg.theora, &Ogg.packet);
                gapReported = true;
                continue;
            }
            gapReported = false;
            Ogg.headersLeft = th_decode_headerin(&Ogg.info, &Ogg.comment, &Ogg.setup, &Ogg.packet);
            if (Ogg.headersLeft < 0) return OggNotOgg;
            if (Ogg.headersLeft > 0) ogg_stream_packetout(&Ogg.theora, &Ogg.packet);
            ++Ogg.theoraFound;
        }
        if (Ogg.headersLeft == 0) break;
        if (TakePage()) {
            ogg_stream_pagein(&Ogg.theora, &Ogg.page);
        } else if (!Refill()) {
            PlayerState.endOfStream = true;
            return OggHeadersCut;
        }
    }
    return OggOpened;
}

// The planes the decoder handed out must cover the frame the conversion will write, at the
// chroma resolution of the format; the 4:4:4 conversion also walks all planes with one stride.
bool PlanesCoverFrame(const th_ycbcr_buffer planes) {
    const th_img_plane& luma = planes[0];
    const int w = luma.width;
    const int h = luma.height;
    if (w <= 0 || h <= 0 || w > VideoSurface.width || h > VideoSurface.height) return false;
    int chromaW = (w + 1) / 2;
    int chromaH = (h + 1) / 2;
    if (Ogg.info.pixel_fmt == TH_PF_422) chromaH = h;
    if (Ogg.info.pixel_fmt == TH_PF_444) {
        chromaW = w;
        chromaH = h;
    }
    for (int p = 0; p < 3; ++p) {
        if (planes[p].data == nullptr) return false;
        if (p > 0 && (planes[p].width < chromaW || planes[p].height < chromaH)) return false;
        if (Ogg.info.pixel_fmt == TH_PF_444 && planes[p].stride != luma.stride) return false;
    }
    return true;
}

void ConvertPicture() {
    th_ycbcr_buffer planes;
    if (th_decode_ycbcr_out(Ogg.decoder, planes) != 0) return;
    if (!PlanesCoverFrame(planes)) return;
    YuvFrame frame;
    frame.y = planes[0].data;
    frame.u = planes[1].data;
    frame.v = planes[2].data;
    frame.yStride = planes[0].stride;
    frame.uStride = planes[1].stride;
    frame.vStride = planes[2].stride;
    frame.width = planes[0].width;
    frame.height = planes[0].height;
    switch (Ogg.info.pixel_fmt) {
    case TH_PF_422:
        ConvFrame422(&frame);
        break;
    case TH_PF_444:
        ConvFrame444(&frame);
        break;
    default:
        ConvFrame420(&frame);
        break;
    }
}

}  // namespace

int OpenOgg(const char* path) {
    OpenPrologue();

    // Only a regular file: the source seeks, and a FIFO or a device would block or never end.
    Ogg.file = OpenRegularFile(path);
    if (Ogg.file == nullptr) return FailOpen(OggCannotOpen);
    char magic[4];
    if (std::fread(magic, 1, 4, Ogg.file) != 4 || std::memcmp(magic, "OggS", 4) != 0) return FailOpen(OggNotOgg);
    if (std::fseek(Ogg.file, 0, SEEK_END) != 0) return FailOpen(OggCannotOpen);
    const long size = std::ftell(Ogg.file);
    PlayerState.total = size > 0 ? static_cast<uint64_t>(size) : 0;
    PlayerState.position = 0;
    if (std::fseek(Ogg.file, 0, SEEK_SET) != 0) return FailOpen(OggCannotOpen);

    ogg_sync_init(&Ogg.sync);
    Ogg.syncReady = true;
    th_comment_init(&Ogg.comment);
    th_info_init(&Ogg.info);
    Ogg.infoReady = true;
    Ogg.headersLeft = 0;
    Ogg.dataStarted = 0;
    Ogg.theoraFound = 0;

    while (!Ogg.dataStarted) {
        if (!Refill()) {
            PlayerState.endOfStream = true;
            break;
        }
        while (!Ogg.dataStarted && TakePage()) {
            if (!ogg_page_bos(&Ogg.page)) {
                if (Ogg.theoraFound) ogg_stream_pagein(&Ogg.theora, &Ogg.page);
                PlayerState.stallCount = 0;
                Ogg.dataStarted = 1;
            } else {
                IdentifyStream();
            }
        }
    }

    if (const int code = ReadRemainingHeaders(); code != OggOpened) return FailOpen(code);

    // The header's sizes are checked before the decoder is asked for memory: it allocates for
    // whatever frame the header claims, gigabytes for a damaged one. The picture region is
    // worked out wide so that a damaged header cannot overflow.
    const int64_t frameW = Ogg.info.frame_width;
    const int64_t frameH = Ogg.info.frame_height;
    const int64_t picX = Ogg.info.pic_x;
    const int64_t picY = Ogg.info.pic_y;
    const int64_t picW = Ogg.info.pic_width;
    const int64_t picH = Ogg.info.pic_height;
    if (Ogg.info.pixel_fmt != TH_PF_420 && Ogg.info.pixel_fmt != TH_PF_422 && Ogg.info.pixel_fmt != TH_PF_444)
        return FailOpen(OggBadPixelFormat);
    // A frame with no size (no Theora stream at all) or one beyond the player's limit gets no
    // surface; the picture region must lie inside the frame, as the drawing samples it there.
    if (!VideoFrameSizeAllowed(frameW, frameH)) return FailOpen(OggNoSurface);
    if (picW <= 0 || picH <= 0 || picX + picW > frameW || picY + picH > frameH) return FailOpen(OggNoSurface);

    if (Ogg.theoraFound) {
        Ogg.decoder = th_decode_alloc(&Ogg.info, Ogg.setup);
    } else {
        th_info_clear(&Ogg.info);
        th_comment_clear(&Ogg.comment);
        Ogg.infoReady = false;
    }
    th_setup_free(Ogg.setup);
    Ogg.setup = nullptr;

    DrainPages();

    PlayerState.fps = Ogg.info.fps_denominator != 0
                          ? static_cast<float>(static_cast<double>(Ogg.info.fps_numerator) /
                                               static_cast<double>(Ogg.info.fps_denominator))
                          : 25.0f;

    SetFitQuadTexture(static_cast<int>(picX), static_cast<int>(frameH - picY - picH),
                      static_cast<int>(picX + picW - 1), static_cast<int>(frameH - picY - 1));

    if (!NewSurface(&VideoSurface, static_cast<int>(frameW), static_cast<int>(frameH), 16))
        return FailOpen(OggNoSurface);
    // Defined contents even if the first picture never reaches the surface.
    std::memset(VideoSurface.buffer, 0, static_cast<size_t>(VideoSurface.sizeBytes));
    ChromaRowCb = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(frameW)));
    ChromaRowCr = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(frameW)));
    if (ChromaRowCb == nullptr || ChromaRowCr == nullptr) return FailOpen(OggNoSurface);

    PlayerState.open = true;
    if (NextFrameOgg(0) != 1) return FailOpen(OggNoFirstFrame);

    OpenEpilogue(path);
    return OggOpened;
}

int NextFrameOgg(int skip) {
    if (!PlayerState.open || Ogg.decoder == nullptr) return 0;
    ogg_int64_t granule = -1;
    int frameResult = -1;
    while (frameResult < 0) {
        int got;
        while ((got = ogg_stream_packetout(&Ogg.theora, &Ogg.packet)) != 0) {
            if (got < 0) continue;  // a gap in the stream: the next packet follows it
            const int result = th_decode_packetin(Ogg.decoder, &Ogg.packet, &granule);
            if (result < 0) continue;
            if (skip > 0) {
                --skip;  // decoded, since later frames depend on it, but not converted
                continue;
            }
            frameResult = result;
            break;
        }
        if (frameResult >= 0) break;
        if (!Refill()) {
            PlayerState.endOfStream = true;
            return 0;
        }
        DrainPages();
    }
    if (frameResult == TH_DUPFRAME) return 1;  // the previous picture stays
    ConvertPicture();
    return 1;
}

void CloseOgg() {
    if (!PlayerState.open) return;
    Release();
    CloseEpilogue();
}
