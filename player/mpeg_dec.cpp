// The MPEG decoder adapter over libmpeg2. The file is read in blocks, demultiplexed by our own
// code and handed to the decoder with mpeg2_buffer; the decoder never touches the file.
#include "player/mpeg_dec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

extern "C" {
#include <mpeg2dec/mpeg2.h>
}

#include "player/mpeg_demux.h"
#include "player/video_limits.h"
#include "text_images/file_bytes.h"

namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
struct DecoderCloser {
    void operator()(mpeg2dec_t* d) const {
        if (d) mpeg2_close(d);
    }
};

// libmpeg2 leaves parts of its state uninitialised until a header sets them, and a damaged
// stream can make it read them first: the same file then decodes differently from run to run.
// Its blocks come zeroed from here instead. Only ours are freed here; a block it made itself
// (when this one could not) goes back through its own free.
// The list is never destroyed: the adapter's own static destructor closes the decoder at exit,
// which frees through this list, and nothing orders the two destructors.
std::vector<void*>& ZeroedBlocks() {
    static auto* blocks = new std::vector<void*>;
    return *blocks;
}

void* ZeroedDecoderMalloc(unsigned size, mpeg2_alloc_t) {
    constexpr size_t kAlign = 64;  // what the decoder's own allocator gives
    const size_t rounded = (static_cast<size_t>(size) + kAlign - 1) / kAlign * kAlign;
    void* block = std::aligned_alloc(kAlign, rounded == 0 ? kAlign : rounded);
    if (block == nullptr) return nullptr;
    try {
        ZeroedBlocks().push_back(block);
    } catch (const std::bad_alloc&) {
        std::free(block);
        return nullptr;
    }
    std::memset(block, 0, rounded == 0 ? kAlign : rounded);
    return block;
}

int ZeroedDecoderFree(void* block) {
    auto& blocks = ZeroedBlocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i] == block) {
            blocks[i] = blocks.back();
            blocks.pop_back();
            std::free(block);
            return 1;
        }
    }
    return 0;
}

// What one pass of the parser ended on.
enum class Stop { Picture, NoMore };

// Three frame stores of one coded size: two references and the B picture.
struct StoreSet {
    std::unique_ptr<uint8_t[]> memory;
    size_t bytes = 0;
    uint8_t* planes[3][3] = {};
    unsigned int width = 0, height = 0, chromaWidth = 0, chromaHeight = 0;
    int refsSince = 0;  // reference pictures read since the set was retired
    bool Holds(const uint8_t* p) const { return memory && p >= memory.get() && p < memory.get() + bytes; }
};

// The size a picture handed out was decoded at.
struct Geometry {
    unsigned int width = 0, height = 0, chromaWidth = 0, chromaHeight = 0;
};

// Stores of an earlier size kept while the decoder may still hand out or predict from them.
constexpr int kMaxRetired = 2;
// Reference pictures after a size change by which the decoder no longer touches the old stores.
constexpr int kRefsToRelease = 3;

struct Adapter {
    std::unique_ptr<FILE, FileCloser> file;
    std::unique_ptr<mpeg2dec_t, DecoderCloser> decoder;
    const mpeg2_info_t* info = nullptr;
    MpegDemux demux;
    std::vector<uint8_t> block;
    std::vector<uint8_t> stream;  // elementary-stream bytes in the decoder's hands
    bool inputDone = false;       // the end of the file has been handed to the decoder
    uint64_t position = 0;
    // What the decoder is given of the last block: the cut's pieces, handed over one at a time.
    MpegSliceCut cut;
    MpegSliceCut::Piece pieces[MpegSliceCut::MaxPieces] = {};
    int pieceCount = 0;
    int pieceNext = 0;
    const uint8_t* fedBegin = nullptr;  // the piece in the decoder's hands
    const uint8_t* fedEnd = nullptr;

    // The frame stores of the current coded size, and those of earlier sizes still in use.
    StoreSet current;
    StoreSet retired[kMaxRetired];
    bool storesSet = false;
    unsigned int width = 0, height = 0, chromaWidth = 0, chromaHeight = 0;
    // Reference pictures read since the last size change: a picture is decoded only once all it
    // predicts from was decoded at the new size, as the old stores are smaller.
    int refsSinceChange = 2;
    bool unsafePicture = false;  // the picture whose headers were just read is passed over
    // Where the file has been read up to when the last picture header was read: a stretch far
    // longer than any picture is damage or a hole, and ends the stream.
    uint64_t stretchFrom = 0;

    uint32_t pictures = 0;
    bool morePictures = false;
    bool opened = false;
    bool transport = false;
    bool system = false;
    int32_t streamType = MpegStreamNone;

    // Display order bookkeeping: every picture passed through the decoder is displayed once.
    int32_t displayed = 0;
    int32_t shown = -1;
    const uint8_t* output[3] = {};
    Geometry outputSize;
    // A second picture completed within one step (a sequence end right after a picture).
    bool pendingValid = false;
    int32_t pendingIndex = 0;
    const uint8_t* pending[3] = {};
    Geometry pendingSize;
    bool captured = false;
};

Adapter A;

void ResetAdapter() { A = Adapter{}; }

// Survives the adapter's reset: a setting, not stream state.
bool SliceCutOn = true;
// Whether the last open failed on a frame larger than the player takes.
bool OpenTooLarge = false;

void HandOver(const uint8_t* begin, const uint8_t* end) {
    // The decoder only reads its input.
    mpeg2_buffer(A.decoder.get(), const_cast<uint8_t*>(begin), const_cast<uint8_t*>(end));
    A.fedBegin = begin;
    A.fedEnd = end;
}

bool HandNextPiece() {
    if (A.pieceNext >= A.pieceCount) return false;
    const MpegSliceCut::Piece& piece = A.pieces[A.pieceNext++];
    HandOver(piece.data, piece.data + piece.size);
    return true;
}

void SetPieces(const uint8_t* data, size_t size) {
    A.pieceCount = A.cut.Cut(data, size, A.pieces);
    A.pieceNext = 0;
}

// Hands the decoder its next input: what is left of the last block, else a new block; false once
// the end has been handed over.
bool Refill() {
    if (HandNextPiece()) return true;
    while (!A.inputDone) {
        // Past the stretch bound the file counts as ended: the decoder still finishes what it has.
        const bool stretchOver = A.position - A.stretchFrom > MpegMaxStretch;
        const size_t got = stretchOver ? 0 : std::fread(A.block.data(), 1, A.block.size(), A.file.get());
        A.position += static_cast<uint64_t>(got);
        A.stream.clear();
        if (got == 0) {
            A.demux.Finish(A.stream);
            // A sequence end lets the decoder finish the last picture and give out the last
            // reference, also for files that stop without one.
            static const uint8_t endCode[4] = {0, 0, 1, 0xB7};
            A.stream.insert(A.stream.end(), endCode, endCode + 4);
            A.inputDone = true;
            SetPieces(A.stream.data(), A.stream.size());
        } else if (A.streamType == MpegStreamElementary) {
            SetPieces(A.block.data(), got);  // nothing to take out: no copy
        } else {
            A.demux.Feed(A.block.data(), got, A.stream);
            SetPieces(A.stream.data(), A.stream.size());
        }
        if (HandNextPiece()) return true;
    }
    return false;
}

// Called with the headers of a picture to pass over just read: its slice data need not reach
// the decoder, which would only search through it for the next start code.
void StartSliceCut() {
    if (!SliceCutOn || !A.fedEnd || A.pieceNext < A.pieceCount) return;
    const int left = mpeg2_getpos(A.decoder.get());
    if (left < 0 || left > A.fedEnd - A.fedBegin) return;
    const uint8_t* pos = A.fedEnd - left;
    // The decoder stops on a picture once it has read the first slice's start code.
    const bool inSlice =
        pos - A.fedBegin >= 4 && pos[-4] == 0 && pos[-3] == 0 && pos[-2] == 1 && pos[-1] >= 0x01 && pos[-1] <= 0xAF;
    A.cut.Start(inSlice);
    SetPieces(pos, static_cast<size_t>(left));
    if (!HandNextPiece()) HandOver(A.fedEnd, A.fedEnd);
}

// Each plane starts on a 64-byte boundary, as the decoder's own allocations do.
constexpr size_t Padded(size_t n) { return (n + 63) & ~size_t{63}; }
// The frame stores of every size held at once, at most those of the largest frame taken in 4:4:4
// (about 320 MB, room for two 4:2:0 sizes near the limit): a stream that changes size again and
// again cannot pile up memory.
constexpr size_t kStoreBudget = 3 * 3 * Padded(static_cast<size_t>(kVideoMaxPixels)) + 64;

bool SetUpStores(const mpeg2_sequence_t* seq) {
    if (!VideoFrameSizeAllowed(seq->width, seq->height)) {
        OpenTooLarge = !A.opened;
        return false;
    }
    if (seq->chroma_width == 0 || seq->chroma_height == 0 || seq->chroma_width > seq->width ||
        seq->chroma_height > seq->height)
        return false;
    StoreSet set;
    set.width = seq->width;
    set.height = seq->height;
    set.chromaWidth = seq->chroma_width;
    set.chromaHeight = seq->chroma_height;
    const size_t luma = size_t{set.width} * set.height;
    const size_t chroma = size_t{set.chromaWidth} * set.chromaHeight;
    const size_t one = Padded(luma) + 2 * Padded(chroma);
    set.bytes = 3 * one + 64;
    // With the stores of earlier sizes still held, all of them stay within the budget.
    size_t held = set.bytes;
    for (const StoreSet& old : A.retired) held += old.bytes;
    if (held > kStoreBudget) return false;
    set.memory.reset(new (std::nothrow) uint8_t[set.bytes]);
    if (!set.memory) return false;
    uint8_t* base = set.memory.get();
    base += (64 - reinterpret_cast<uintptr_t>(base) % 64) % 64;
    for (int i = 0; i < 3; ++i) {
        uint8_t* st = base + i * one;
        set.planes[i][0] = st;
        set.planes[i][1] = st + Padded(luma);
        set.planes[i][2] = st + Padded(luma) + Padded(chroma);
        // Black, so a picture shown before anything was decoded into its store is defined.
        std::memset(set.planes[i][0], 16, luma);
        std::memset(set.planes[i][1], 128, chroma);
        std::memset(set.planes[i][2], 128, chroma);
    }
    A.current = std::move(set);
    for (auto& store : A.current.planes) mpeg2_set_buf(A.decoder.get(), store, nullptr);
    A.width = A.current.width;
    A.height = A.current.height;
    A.chromaWidth = A.current.chromaWidth;
    A.chromaHeight = A.current.chromaHeight;
    A.storesSet = true;
    return true;
}

bool HeldByOutput(const StoreSet& set) {
    return (A.captured && set.Holds(A.output[0])) || (A.pendingValid && set.Holds(A.pending[0]));
}

// Frees the stores of earlier sizes that nothing refers to any more.
void ReleaseRetired(bool outputConsumed) {
    for (StoreSet& set : A.retired) {
        if (!set.memory || set.refsSince < kRefsToRelease) continue;
        if (!outputConsumed && HeldByOutput(set)) continue;
        if (A.pendingValid && set.Holds(A.pending[0])) continue;
        set = StoreSet{};
    }
}

// A sequence of another size: its pictures get stores of their own, and the old ones are kept
// until the decoder is done with them. False when too many sizes are still in use.
bool ChangeSize(const mpeg2_sequence_t* seq) {
    ReleaseRetired(false);
    StoreSet* slot = nullptr;
    for (StoreSet& set : A.retired) {
        if (!set.memory) slot = &set;
    }
    if (slot == nullptr) return false;
    *slot = std::move(A.current);
    slot->refsSince = 0;
    A.current = StoreSet{};
    if (!SetUpStores(seq)) return false;
    A.refsSinceChange = 0;
    return true;
}

// Reads the picture type of the headers just read: whether the picture may be decoded, and,
// for a reference picture, one step further from the last size change.
void NotePicture() {
    const mpeg2_picture_t* picture = A.info->current_picture;
    const unsigned type = picture ? (picture->flags & PIC_MASK_CODING_TYPE) : 0;
    const bool intra = type == PIC_FLAG_CODING_TYPE_I || type == PIC_FLAG_CODING_TYPE_D;
    const bool predicted = type == PIC_FLAG_CODING_TYPE_P;
    A.unsafePicture = !(intra || (predicted && A.refsSinceChange >= 1) || A.refsSinceChange >= 2);
    if (intra || predicted) {
        if (A.refsSinceChange < 2) ++A.refsSinceChange;
        for (StoreSet& set : A.retired) {
            if (set.memory && set.refsSince < kRefsToRelease) ++set.refsSince;
        }
    }
    A.stretchFrom = A.position;
}

void DisplayEvent() {
    const mpeg2_fbuf_t* fbuf = A.info->display_fbuf;
    if (!fbuf) return;
    // The size of the stores the picture lies in: after a size change, pictures of the old size
    // may still come out.
    const StoreSet* set = A.current.Holds(fbuf->buf[0]) ? &A.current : nullptr;
    for (const StoreSet& old : A.retired) {
        if (set == nullptr && old.Holds(fbuf->buf[0])) set = &old;
    }
    if (set == nullptr) return;
    const Geometry size{set->width, set->height, set->chromaWidth, set->chromaHeight};
    const int32_t index = A.displayed++;
    if (!A.captured) {
        for (int p = 0; p < 3; ++p) A.output[p] = fbuf->buf[p];
        A.outputSize = size;
        A.shown = index;
        A.captured = true;
    } else {
        for (int p = 0; p < 3; ++p) A.pending[p] = fbuf->buf[p];
        A.pendingSize = size;
        A.pendingIndex = index;
        A.pendingValid = true;
    }
}

// Parses on to the next picture header, noting the pictures completed on the way.
Stop ReadToPicture() {
    for (;;) {
        const mpeg2_state_t state = mpeg2_parse(A.decoder.get());
        switch (state) {
        case STATE_BUFFER:
            if (!Refill()) return Stop::NoMore;
            break;
        case STATE_SEQUENCE:
            if (!A.storesSet) {
                if (!SetUpStores(A.info->sequence)) return Stop::NoMore;
            } else {
                // A new sequence of another size or chroma layout plays on at its own size.
                const mpeg2_sequence_t* seq = A.info->sequence;
                if (seq->width != A.width || seq->height != A.height || seq->chroma_width != A.chromaWidth ||
                    seq->chroma_height != A.chromaHeight) {
                    if (!ChangeSize(seq)) return Stop::NoMore;
                } else {
                    for (auto& store : A.current.planes) mpeg2_set_buf(A.decoder.get(), store, nullptr);
                }
            }
            break;
        case STATE_PICTURE:
            // The decoder lays a field picture out over the frame stores as if the sequence
            // were interlaced; in a progressive sequence it then writes past them. Such a
            // picture is damaged, and the stream ends before it.
            if (A.info->sequence && A.info->current_picture && A.info->current_picture->nb_fields == 1 &&
                (A.info->sequence->flags & SEQ_FLAG_PROGRESSIVE_SEQUENCE))
                return Stop::NoMore;
            if (A.storesSet) {
                NotePicture();
                return Stop::Picture;
            }
            break;
        case STATE_SLICE:
        case STATE_END:
        case STATE_INVALID_END:
            if (A.storesSet) DisplayEvent();
            break;
        default:
            break;
        }
    }
}

}  // namespace

namespace {

// Finds the kind of stream and where reading starts. A transport stream is known by its sync
// bytes at the start; otherwise the first start code decides, wherever it lies within the
// stretch bound (a stream may follow a long run of junk or zeros).
bool Detect(bool transportAllowed, MpegDetection* found) {
    uint8_t* buf = A.block.data();
    const size_t capacity = A.block.size();
    size_t have = std::fread(buf, 1, capacity, A.file.get());
    bool atEnd = have < capacity;
    if (transportAllowed) {
        const size_t sync = FindTransportSync(buf, have);
        if (sync < have) {
            found->type = MpegStreamTransport;
            found->start = sync;
            return true;
        }
    }
    uint64_t base = 0;  // file offset of buf[0]
    for (;;) {
        const size_t i = FindStartCode(buf, have);
        // The code and the PES length after it, or whatever the file still holds of them.
        if (i + 6 <= have || (atEnd && i < have)) {
            *found = DetectByStartCode(buf + i, have - i);
            found->start = base == 0 ? 0 : static_cast<size_t>(base + i);
            return found->type != MpegStreamNone;
        }
        if (atEnd || base + have > MpegMaxStretch) return false;
        // Keep what may be the start of a code cut by the end of the block.
        const size_t keep = i < have ? have - i : std::min<size_t>(2, have);
        std::memmove(buf, buf + have - keep, keep);
        base += have - keep;
        const size_t got = std::fread(buf + keep, 1, capacity - keep, A.file.get());
        have = keep + got;
        atEnd = got < capacity - keep;
    }
}

enum class Tried { Opened, Failed, TransportWithoutVideo };

Tried TryOpen(const char* path, MpegInfo* info, bool transportAllowed) {
    ResetAdapter();
    // Only a regular file: the adapter seeks, and a FIFO or a device would block or never end.
    A.file.reset(OpenRegularFile(path));
    if (!A.file) return Tried::Failed;
    A.block.resize(MpegReadBlock);

    MpegDetection found;
    if (!Detect(transportAllowed, &found) ||
        fseeko(A.file.get(), static_cast<off_t>(found.start), SEEK_SET) != 0) {
        ResetAdapter();
        return Tried::Failed;
    }
    A.streamType = found.type;
    A.transport = found.type == MpegStreamTransport;
    A.system = found.type == MpegStreamProgram;
    A.position = static_cast<uint64_t>(found.start);
    A.stretchFrom = A.position;
    A.demux.Reset(found.type);

    mpeg2_accel(MPEG2_ACCEL_DETECT);
    mpeg2_malloc_hooks(ZeroedDecoderMalloc, ZeroedDecoderFree);
    A.decoder.reset(mpeg2_init());
    if (!A.decoder) {
        ResetAdapter();
        return Tried::Failed;
    }
    A.info = mpeg2_info(A.decoder.get());
    if (ReadToPicture() != Stop::Picture) {
        // Sync bytes that carried no video PES were not a transport stream after all.
        const bool noVideo = A.transport && A.demux.VideoPid() < 0 && !OpenTooLarge;
        ResetAdapter();
        return noVideo ? Tried::TransportWithoutVideo : Tried::Failed;
    }

    const mpeg2_sequence_t* seq = A.info->sequence;
    info->fps = seq->frame_period ? static_cast<float>(27000000.0 / seq->frame_period) : 0.0f;
    info->chroma = A.chromaWidth == A.width ? 2 : A.chromaHeight == A.height ? 1 : 0;
    info->width = static_cast<int32_t>(A.width);
    info->height = static_cast<int32_t>(A.height);
    A.morePictures = true;
    A.opened = true;
    A.pictures = 0;
    return Tried::Opened;
}

}  // namespace

bool MpegDecOpen(const char* path, MpegInfo* info) {
    MpegDecClose();
    ResetAdapter();
    OpenTooLarge = false;
    if (!path || !info) return false;
    Tried tried = TryOpen(path, info, true);
    if (tried == Tried::TransportWithoutVideo) tried = TryOpen(path, info, false);
    return tried == Tried::Opened;
}

bool MpegDecFrameTooLarge() { return OpenTooLarge; }

bool MpegDecNext(int skip) {
    if (!A.opened) return false;
    A.captured = false;
    ReleaseRetired(true);
    if (A.pendingValid) {
        A.pendingValid = false;
        if (skip <= 0) {
            for (int p = 0; p < 3; ++p) A.output[p] = A.pending[p];
            A.outputSize = A.pendingSize;
            A.shown = A.pendingIndex;
            A.captured = true;
            return true;
        }
        --skip;
    }
    while (skip > 0 && A.morePictures) {
        // Only the headers: the picture's slices are passed over by the start code search.
        mpeg2_skip(A.decoder.get(), 1);
        StartSliceCut();
        ++A.pictures;
        --skip;
        A.morePictures = ReadToPicture() == Stop::Picture;
        A.pendingValid = false;
    }
    A.captured = false;
    // The cut ends at the next picture's start code; only a stream that ended can leave it on.
    A.cut.Stop();
    // A picture that predicts from stores of an earlier size is passed over like a skipped one.
    mpeg2_skip(A.decoder.get(), A.unsafePicture ? 1 : 0);
    while (A.morePictures && !A.captured) {
        ++A.pictures;
        A.morePictures = ReadToPicture() == Stop::Picture;
        mpeg2_skip(A.decoder.get(), A.unsafePicture ? 1 : 0);
    }
    return A.captured;
}

uint64_t MpegDecPos() { return A.opened ? A.position : 0; }

void MpegDecClose() {
    if (!A.opened) return;
    ResetAdapter();
}

const uint8_t* MpegDecPlane(int index) { return A.opened && index >= 0 && index < 3 ? A.output[index] : nullptr; }

int32_t MpegDecChromaStride() {
    if (!A.opened) return 0;
    return static_cast<int32_t>(A.outputSize.width != 0 ? A.outputSize.chromaWidth : A.chromaWidth);
}

MpegInfo MpegDecOutputInfo() {
    MpegInfo out;
    if (!A.opened || A.outputSize.width == 0) return out;
    const Geometry& g = A.outputSize;
    out.fps = A.info && A.info->sequence && A.info->sequence->frame_period
                  ? static_cast<float>(27000000.0 / A.info->sequence->frame_period)
                  : 0.0f;
    out.chroma = g.chromaWidth == g.width ? 2 : g.chromaHeight == g.height ? 1 : 0;
    out.width = static_cast<int32_t>(g.width);
    out.height = static_cast<int32_t>(g.height);
    return out;
}

int32_t MpegDecShown() { return A.opened ? A.shown : -1; }

uint32_t MpegDecPictures() { return A.pictures; }

void MpegDecSetSliceCut(bool on) { SliceCutOn = on; }

int32_t MpegDecStreamType() { return A.opened ? A.streamType : MpegStreamNone; }
