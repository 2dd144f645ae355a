// The MPEG decoder adapter over libmpeg2. The file is read in blocks, demultiplexed by our own
// code and handed to the decoder with mpeg2_buffer; the decoder never touches the file.
#include "player/mpeg_dec.h"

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

    // Three frame stores of the coded size: two references and the B picture.
    std::unique_ptr<uint8_t[]> storeMemory;
    uint8_t* stores[3][3] = {};
    bool storesSet = false;
    unsigned int width = 0, height = 0, chromaWidth = 0, chromaHeight = 0;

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
    // A second picture completed within one step (a sequence end right after a picture).
    bool pendingValid = false;
    int32_t pendingIndex = 0;
    const uint8_t* pending[3] = {};
    bool captured = false;
};

Adapter A;

void ResetAdapter() { A = Adapter{}; }

// Survives the adapter's reset: a setting, not stream state.
bool SliceCutOn = true;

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
        const size_t got = std::fread(A.block.data(), 1, A.block.size(), A.file.get());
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

bool SetUpStores(const mpeg2_sequence_t* seq) {
    if (seq->width == 0 || seq->height == 0 || seq->width > static_cast<unsigned>(MpegMaxWidth) ||
        seq->height > static_cast<unsigned>(MpegMaxHeight) || seq->chroma_width == 0 || seq->chroma_height == 0 ||
        seq->chroma_width > seq->width || seq->chroma_height > seq->height)
        return false;
    A.width = seq->width;
    A.height = seq->height;
    A.chromaWidth = seq->chroma_width;
    A.chromaHeight = seq->chroma_height;
    const size_t luma = size_t{A.width} * A.height;
    const size_t chroma = size_t{A.chromaWidth} * A.chromaHeight;
    // Each plane starts on a 64-byte boundary, as the decoder's own allocations do.
    auto padded = [](size_t n) { return (n + 63) & ~size_t{63}; };
    const size_t one = padded(luma) + 2 * padded(chroma);
    A.storeMemory.reset(new (std::nothrow) uint8_t[3 * one + 64]);
    if (!A.storeMemory) return false;
    uint8_t* base = A.storeMemory.get();
    base += (64 - reinterpret_cast<uintptr_t>(base) % 64) % 64;
    for (int i = 0; i < 3; ++i) {
        uint8_t* s = base + i * one;
        A.stores[i][0] = s;
        A.stores[i][1] = s + padded(luma);
        A.stores[i][2] = s + padded(luma) + padded(chroma);
        // Black, so a picture shown before anything was decoded into its store is defined.
        std::memset(A.stores[i][0], 16, luma);
        std::memset(A.stores[i][1], 128, chroma);
        std::memset(A.stores[i][2], 128, chroma);
        mpeg2_set_buf(A.decoder.get(), A.stores[i], nullptr);
    }
    A.storesSet = true;
    return true;
}

void DisplayEvent() {
    const mpeg2_fbuf_t* fbuf = A.info->display_fbuf;
    if (!fbuf) return;
    const int32_t index = A.displayed++;
    if (!A.captured) {
        for (int p = 0; p < 3; ++p) A.output[p] = fbuf->buf[p];
        A.shown = index;
        A.captured = true;
    } else {
        for (int p = 0; p < 3; ++p) A.pending[p] = fbuf->buf[p];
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
                // A new sequence of another size or chroma layout cannot be shown in the
                // surface made at open: the stream ends here.
                const mpeg2_sequence_t* seq = A.info->sequence;
                if (seq->width != A.width || seq->height != A.height || seq->chroma_width != A.chromaWidth ||
                    seq->chroma_height != A.chromaHeight)
                    return Stop::NoMore;
                for (auto& store : A.stores) mpeg2_set_buf(A.decoder.get(), store, nullptr);
            }
            break;
        case STATE_PICTURE:
            // The decoder lays a field picture out over the frame stores as if the sequence
            // were interlaced; in a progressive sequence it then writes past them. Such a
            // picture is damaged, and the stream ends before it.
            if (A.info->sequence && A.info->current_picture && A.info->current_picture->nb_fields == 1 &&
                (A.info->sequence->flags & SEQ_FLAG_PROGRESSIVE_SEQUENCE))
                return Stop::NoMore;
            if (A.storesSet) return Stop::Picture;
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

bool MpegDecOpen(const char* path, MpegInfo* info) {
    MpegDecClose();
    ResetAdapter();
    if (!path || !info) return false;
    A.file.reset(std::fopen(path, "rb"));
    if (!A.file) return false;
    A.block.resize(MpegReadBlock);

    const size_t got = std::fread(A.block.data(), 1, A.block.size(), A.file.get());
    const MpegDetection found = DetectMpegStream(A.block.data(), got);
    if (found.type == MpegStreamNone || std::fseek(A.file.get(), static_cast<long>(found.start), SEEK_SET) != 0) {
        ResetAdapter();
        return false;
    }
    A.streamType = found.type;
    A.transport = found.type == MpegStreamTransport;
    A.system = found.type == MpegStreamProgram;
    A.position = static_cast<uint64_t>(found.start);
    A.demux.Reset(found.type);

    mpeg2_accel(MPEG2_ACCEL_DETECT);
    mpeg2_malloc_hooks(ZeroedDecoderMalloc, ZeroedDecoderFree);
    A.decoder.reset(mpeg2_init());
    if (!A.decoder) {
        ResetAdapter();
        return false;
    }
    A.info = mpeg2_info(A.decoder.get());
    if (ReadToPicture() != Stop::Picture) {
        ResetAdapter();
        return false;
    }

    const mpeg2_sequence_t* seq = A.info->sequence;
    info->fps = seq->frame_period ? static_cast<float>(27000000.0 / seq->frame_period) : 0.0f;
    info->chroma = A.chromaWidth == A.width ? 2 : A.chromaHeight == A.height ? 1 : 0;
    info->width = static_cast<int32_t>(A.width);
    info->height = static_cast<int32_t>(A.height);
    A.morePictures = true;
    A.opened = true;
    A.pictures = 0;
    return true;
}

bool MpegDecNext(int skip) {
    if (!A.opened) return false;
    A.captured = false;
    if (A.pendingValid) {
        A.pendingValid = false;
        if (skip <= 0) {
            for (int p = 0; p < 3; ++p) A.output[p] = A.pending[p];
            A.shown = A.pendingIndex;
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
    mpeg2_skip(A.decoder.get(), 0);
    while (A.morePictures && !A.captured) {
        ++A.pictures;
        A.morePictures = ReadToPicture() == Stop::Picture;
    }
    return A.captured;
}

uint64_t MpegDecPos() { return A.opened ? A.position : 0; }

void MpegDecClose() {
    if (!A.opened) return;
    ResetAdapter();
}

const uint8_t* MpegDecPlane(int index) { return A.opened && index >= 0 && index < 3 ? A.output[index] : nullptr; }

int32_t MpegDecChromaStride() { return A.opened ? static_cast<int32_t>(A.chromaWidth) : 0; }

int32_t MpegDecShown() { return A.opened ? A.shown : -1; }

uint32_t MpegDecPictures() { return A.pictures; }

void MpegDecSetSliceCut(bool on) { SliceCutOn = on; }

int32_t MpegDecStreamType() { return A.opened ? A.streamType : MpegStreamNone; }
