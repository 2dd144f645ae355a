// The YUV4MPEG2 source: header parsing, frame lines, skipping by seeking, and conversion of each
// frame's planes into the video surface.
#include "player/y4m.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "player/engine.h"
#include "player/frame_convert.h"
#include "player/video_limits.h"
#include "text_images/file_bytes.h"

namespace {

constexpr size_t kHeaderLimit = 1023;  // header line, line feed included
constexpr size_t kFrameLineLimit = 1022;
// A frame line is a few bytes; one step that reads this much without finding one has met
// damage or a hole in the file, not a frame, and ends the stream there instead of reading on.
constexpr uint64_t kFrameSearchLimit = 1u << 20;

struct Y4mSource {
    FILE* stream = nullptr;
    uint8_t* frameBuffer = nullptr;
    int32_t frameBytes = 0;
    int32_t chroma = 420;
    int32_t width = -1;
    int32_t height = -1;
    YuvFrame frame{};
    bool ownsSurface = false;  // VideoSurface and the chroma row buffers are ours to release
    bool ownsRows = false;
};

Y4mSource source;

// Reads bytes up to and including the first line feed, at most limit of them, into buf.
// Returns the count; *lineFeed tells whether the last byte read was the line feed.
size_t ReadLine(FILE* f, char* buf, size_t limit, bool* lineFeed) {
    size_t n = 0;
    *lineFeed = false;
    while (n < limit) {
        const int c = getc_unlocked(f);
        if (c == EOF) break;
        buf[n++] = static_cast<char>(c);
        if (c == '\n') {
            *lineFeed = true;
            break;
        }
    }
    return n;
}

// Consumes the rest of a line that did not fit the buffer, at most limit bytes; returns the
// bytes consumed.
uint64_t DiscardRestOfLine(FILE* f, uint64_t limit) {
    uint64_t n = 0;
    while (n < limit) {
        const int c = getc_unlocked(f);
        if (c == EOF) break;
        ++n;
        if (c == '\n') break;
    }
    return n;
}

std::string_view StripLineEnd(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// An optional sign and the leading decimal digits; anything else reads as 0. Saturates at the
// 32-bit limits so that a long run of digits cannot wrap into a plausible size.
int32_t ReadInt(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > std::numeric_limits<int32_t>::max()) v = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Calls f for every space-separated token that is not empty.
template <typename F>
void ForEachToken(std::string_view s, F f) {
    while (!s.empty()) {
        const size_t space = s.find(' ');
        const std::string_view token = s.substr(0, space);
        if (!token.empty()) f(token);
        if (space == std::string_view::npos) break;
        s.remove_prefix(space + 1);
    }
}

// The F tag: n:d, exactly two parts, both above 0.
void ApplyRate(std::string_view value, float* fps) {
    const size_t colon = value.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view den = value.substr(colon + 1);
    if (den.find(':') != std::string_view::npos) return;
    const int32_t n = ReadInt(value.substr(0, colon));
    const int32_t d = ReadInt(den);
    if (n > 0 && d > 0) *fps = static_cast<float>(static_cast<double>(n) / static_cast<double>(d));
}

// What follows the digits of a chroma value: the chroma sitings (420jpeg, 420paldv, 420mpeg2)
// keep the 8-bit planes, whereas a sample size (420p10, 444p16) or an alpha plane (444alpha)
// changes the frame's bytes, which would then be shown as garbage.
bool EightBitThreePlanes(std::string_view value) {
    size_t i = 0;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
    const std::string_view suffix = value.substr(i);
    if (suffix.find("alpha") != std::string_view::npos) return false;
    return !(suffix.size() >= 2 && suffix[0] == 'p' && suffix[1] >= '0' && suffix[1] <= '9');
}

struct Header {
    float fps = 25.0f;
    int32_t width = -1;
    int32_t height = -1;
    int32_t chroma = 420;
};

// 0 when the line is a usable stream header, else the open's error code.
int ParseHeader(std::string_view line, Header* h) {
    int tokens = 0;
    bool magic = false;
    ForEachToken(line, [&](std::string_view t) {
        if (tokens == 0) magic = t == "YUV4MPEG2";
        ++tokens;
    });
    if (tokens < 3 || !magic) return 1;

    bool badChroma = false;
    int code = 0;
    bool first = true;
    ForEachToken(line, [&](std::string_view t) {
        if (first || badChroma) {
            first = false;
            return;
        }
        if (t.size() <= 2) return;
        const std::string_view value = t.substr(1);
        switch (t[0]) {
        case 'W': h->width = ReadInt(value); break;
        case 'H': h->height = ReadInt(value); break;
        case 'C':
            h->chroma = ReadInt(value);
            if (h->chroma != 420 && h->chroma != 422 && h->chroma != 444) {
                badChroma = true;
                code = 1;
            } else if (!EightBitThreePlanes(value)) {
                badChroma = true;
                code = Y4mUnsupportedLayout;
            }
            break;
        case 'F': ApplyRate(value, &h->fps); break;
        default: break;
        }
    });
    if (badChroma) return code;
    if (h->width <= 0 || h->height <= 0) return 1;
    if (!VideoFrameSizeAllowed(h->width, h->height)) return 2;
    return 0;
}

// Plane layout inside the frame buffer. Chroma planes of odd-sized frames keep the last half
// column and row (their sizes round up), as the files are written.
int64_t LayOutFrame(int32_t chroma, int32_t w, int32_t h, YuvFrame* frame, uint8_t* buffer) {
    const int64_t luma = int64_t{w} * h;
    const int32_t halfW = (w + 1) / 2;
    const int32_t halfH = (h + 1) / 2;
    int64_t cbSize = 0;
    int32_t stride = 0;
    switch (chroma) {
    case 420: cbSize = int64_t{halfW} * halfH; stride = halfW; break;
    case 422: cbSize = int64_t{halfW} * h; stride = halfW; break;
    default: cbSize = luma; stride = w; break;
    }
    if (frame != nullptr) {
        frame->y = buffer;
        frame->u = buffer + luma;
        frame->v = buffer + luma + cbSize;
        frame->yStride = w;
        frame->uStride = stride;
        frame->vStride = stride;
        frame->width = w;
        frame->height = h;
    }
    return luma + 2 * cbSize;
}

// Releases only what this source obtained: the shared records are left alone otherwise.
void ReleaseAll() {
    if (source.ownsRows) {
        std::free(ChromaRowCb);
        std::free(ChromaRowCr);
        ChromaRowCb = nullptr;
        ChromaRowCr = nullptr;
    }
    if (source.ownsSurface) {
        FreeSurface(&VideoSurface);
        VideoSurface = Surface{};
    }
    std::free(source.frameBuffer);
    if (source.stream != nullptr) std::fclose(source.stream);
    source = Y4mSource{};
}

}  // namespace

int OpenY4m(const char* path) {
    OpenPrologue();
    // A caller that opened this source directly, without the engine's kind, closes it here.
    if (source.stream != nullptr) {
        ReleaseAll();
        if (PlayerState.open) CloseEpilogue();
    }

    // Only a regular file: the source seeks, and a FIFO or a device would block or never end.
    FILE* f = OpenRegularFile(path);
    if (f == nullptr) return 1;
    if (fseeko(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return 1;
    }
    const off_t size = ftello(f);
    if (size < 0 || fseeko(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 1;
    }

    char line[1024];
    bool lineFeed = false;
    const size_t n = ReadLine(f, line, kHeaderLimit, &lineFeed);
    Header header;
    // A header without its line feed within the limit is not a header this reader can place.
    const int code = (n == 0 || !lineFeed) ? 1 : ParseHeader(StripLineEnd(std::string_view(line, n)), &header);
    if (code != 0) {
        std::fclose(f);
        return code;
    }

    // From here on every failure is the source's own to release.
    source.stream = f;
    source.width = header.width;
    source.height = header.height;
    source.chroma = header.chroma;
    const int64_t bytes = LayOutFrame(header.chroma, header.width, header.height, nullptr, nullptr);
    source.frameBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
    if (source.frameBuffer == nullptr) {
        ReleaseAll();
        return 2;
    }
    source.frameBytes = static_cast<int32_t>(bytes);
    LayOutFrame(header.chroma, header.width, header.height, &source.frame, source.frameBuffer);

    SetFitQuadTexture(0, 0, header.width - 1, header.height - 1);

    if (!NewSurface(&VideoSurface, header.width, header.height, 16)) {
        ReleaseAll();
        return 2;
    }
    source.ownsSurface = true;
    source.ownsRows = true;
    ChromaRowCb = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(header.width)));
    ChromaRowCr = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(header.width)));
    if (ChromaRowCb == nullptr || ChromaRowCr == nullptr) {
        ReleaseAll();
        return 2;
    }

    PlayerState.fps = header.fps;
    PlayerState.total = static_cast<uint64_t>(size);
    PlayerState.position = static_cast<uint64_t>(n);
    // The first picture is in the video surface before the clock starts, as with the other
    // sources: otherwise every frame of this kind of file would show one period late.
    if (NextFrameY4m(0) != 1) {
        ReleaseAll();
        PlayerState.endOfStream = false;
        return 1;
    }
    OpenEpilogue(path);
    return 0;
}

int NextFrameY4m(int skip) {
    if (source.stream == nullptr) return 0;
    FILE* f = source.stream;
    char line[1024];
    uint64_t searched = 0;  // line bytes read in this step, the frames passed over not counted
    for (;;) {
        bool lineFeed = false;
        const size_t n = ReadLine(f, line, kFrameLineLimit, &lineFeed);
        if (n == 0 || searched + n > kFrameSearchLimit) {
            PlayerState.endOfStream = true;
            return 0;
        }
        PlayerState.position += static_cast<uint64_t>(n);
        searched += n;
        // Only the start of an over-long line is looked at; the planes begin after its end.
        if (!lineFeed && n == kFrameLineLimit) {
            const uint64_t rest = DiscardRestOfLine(f, kFrameSearchLimit - searched + 1);
            PlayerState.position += rest;
            searched += rest;
            if (searched > kFrameSearchLimit) {
                PlayerState.endOfStream = true;
                return 0;
            }
        }

        const std::string_view text = StripLineEnd(std::string_view(line, n));
        const size_t start = text.find('F');
        if (start == std::string_view::npos) continue;
        bool isFrame = false;
        ForEachToken(text.substr(start), [&](std::string_view t) { isFrame = isFrame || t == "FRAME"; });
        if (!isFrame) continue;

        if (skip > 0) {
            if (fseeko(f, source.frameBytes, SEEK_CUR) != 0) {
                PlayerState.endOfStream = true;
                return 0;
            }
            --skip;
            PlayerState.position += static_cast<uint64_t>(source.frameBytes);
            continue;
        }
        if (std::fread(source.frameBuffer, 1, static_cast<size_t>(source.frameBytes), f) !=
            static_cast<size_t>(source.frameBytes)) {
            PlayerState.endOfStream = true;
            return 0;
        }
        PlayerState.position += static_cast<uint64_t>(source.frameBytes);
        break;
    }
    switch (source.chroma) {
    case 422: ConvFrame422(&source.frame); break;
    case 444: ConvFrame444(&source.frame); break;
    default: ConvFrame420(&source.frame); break;
    }
    return 1;
}

void CloseY4m() {
    if (!PlayerState.open || source.stream == nullptr) return;
    ReleaseAll();
    CloseEpilogue();
}
