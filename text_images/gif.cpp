// GIF container walk and the LZW decoder.
#include "text_images/gif.h"

#include <cstring>

#include "graphics/byte_reader.h"
#include "graphics/heap_array.h"
#include "text_images/file_bytes.h"

namespace {

constexpr int kClear = 256;
constexpr int kEnd = 257;
constexpr int kFirstFree = 258;
constexpr int kTableSize = 4096;

// One decoder instance, kept out of the stack frame like the original fixed tables.
struct LzwState {
    uint16_t prefix[kTableSize];
    uint8_t suffix[kTableSize];
    uint8_t stack[kTableSize + 1];
} lzw;

// Codes least significant bit first. Reads past the last byte report the end of the stream.
struct BitReader {
    const uint8_t* data;
    size_t bytes;
    uint64_t bitPos = 0;

    bool Read(int size, int* code) {
        if (bitPos + size > static_cast<uint64_t>(bytes) * 8) return false;
        const size_t byte = bitPos >> 3;
        uint32_t window = 0;
        for (size_t i = 0; i < 3 && byte + i < bytes; ++i) window |= static_cast<uint32_t>(data[byte + i]) << (8 * i);
        *code = static_cast<int>((window >> (bitPos & 7)) & ((1u << size) - 1));
        bitPos += size;
        return true;
    }
};

void EmptySurface(Surface* s) {
    s->buffer = nullptr;
    s->origin = nullptr;
    s->ownsBuffer = 0;
}

void TableToPalette(const uint8_t* table, unsigned char* palette) {
    for (int i = 0; i < 256; ++i) {
        palette[i * 4 + 0] = table[i * 3 + 2];
        palette[i * 4 + 1] = table[i * 3 + 1];
        palette[i * 4 + 2] = table[i * 3 + 0];
    }
}

int LoadGif(Surface* s, ByteReader r, unsigned char* palette, bool memoryRules) {
    const uint8_t* header = r.Span(13);
    if (header == nullptr || std::memcmp(header, "GIF8", 4) != 0) return 0;
    const uint8_t screenFlags = header[10];
    if ((screenFlags & 7) != 7) return 0;
    if (memoryRules && r.size <= 780) return 0;
    const uint8_t* table = nullptr;
    if (screenFlags & 0x80) {
        table = r.Span(768);
        if (table == nullptr) return 0;
    }
    // Extensions are skipped whatever their label: transparency and comments do not matter here.
    for (;;) {
        const size_t start = r.pos;
        const uint8_t* intro = r.Span(3);
        if (intro == nullptr) return 0;
        if (intro[0] != 0x21) {
            r.Seek(start);
            break;
        }
        r.Seek(start + 2);
        for (uint8_t n = r.U8(); n != 0 && !r.failed; n = r.U8()) r.Skip(n);
        if (r.failed) return 0;
    }
    const uint8_t* descriptor = r.Span(10);
    if (descriptor == nullptr || descriptor[0] != 0x2C) return 0;
    const auto width = static_cast<int16_t>(descriptor[5] | descriptor[6] << 8);
    const auto height = static_cast<int16_t>(descriptor[7] | descriptor[8] << 8);
    const uint8_t imageFlags = descriptor[9];
    if (imageFlags & 0x80) {
        // A smaller local table would be read as 768 bytes and shift everything after it.
        if ((imageFlags & 7) != 7) return 0;
        table = r.Span(768);
        if (table == nullptr) return 0;
    }
    if (table != nullptr) TableToPalette(table, palette);
    if (!ImageSizeAllowed(width, height) || !NewSurface(s, width, height, 8)) return 0;
    std::memset(s->buffer, 0, static_cast<size_t>(s->sizeBytes));

    // Join the data sub-blocks into one stream; a block cut short by the end of the data ends it.
    r.Skip(1);  // LZW minimum code size: 8 is assumed
    HeapArray<uint8_t> stream;
    if (!stream.Reserve(r.Remaining())) {
        FreeSurface(s);
        return 0;
    }
    while (!r.failed) {
        const uint8_t n = r.U8();
        if (r.failed || n == 0) break;
        const size_t take = n <= r.Remaining() ? n : r.Remaining();
        const uint8_t* block = r.Span(take);
        stream.Append(block, take);  // within the room reserved above
        if (take < n) break;
    }
    DecodeGifLzw(stream.Data(), stream.Size(), s->buffer, static_cast<size_t>(s->sizeBytes));
    return 1;
}

}  // namespace

size_t DecodeGifLzw(const uint8_t* stream, size_t streamBytes, uint8_t* out, size_t outBytes) {
    BitReader bits{stream, streamBytes};
    size_t written = 0;
    int size = 9;
    int mask = 0x1FF;
    int next = kFirstFree;
    int code = 0;
    // The stream should open with a Clear; a stream that does not keeps its first pixel.
    if (!bits.Read(9, &code)) return 0;
    bool haveCode = code != kClear;
    for (;;) {
        size = 9;
        mask = 0x1FF;
        next = kFirstFree;
        if (!haveCode && !bits.Read(size, &code)) return written;
        haveCode = false;
        if (code == kClear) continue;
        if (code >= kClear) return written;  // End, or a first code that is not a pixel
        if (written == outBytes) return written;
        out[written++] = static_cast<uint8_t>(code);
        int previous = code;
        int first = code;
        for (;;) {
            if (written == outBytes || !bits.Read(size, &code)) return written;
            if (code == kClear) break;
            if (code == kEnd || code > next) return written;
            int depth = 0;
            int c = code;
            if (code == next) {
                lzw.stack[depth++] = static_cast<uint8_t>(first);
                c = previous;
            }
            while (c >= kFirstFree) {
                lzw.stack[depth++] = lzw.suffix[c];
                c = lzw.prefix[c];
            }
            lzw.stack[depth++] = static_cast<uint8_t>(c);
            first = c;
            while (depth > 0 && written < outBytes) out[written++] = lzw.stack[--depth];
            if (next < kTableSize) {
                lzw.prefix[next] = static_cast<uint16_t>(previous);
                lzw.suffix[next] = static_cast<uint8_t>(first);
                ++next;
                if (next > mask && size < 12) {
                    ++size;
                    mask = (1 << size) - 1;
                }
            }
            previous = code;
        }
    }
}

int ReadGifFile(Surface* s, const char* fileName, unsigned char* palette) {
    EmptySurface(s);
    WholeFile bytes;
    if (!ReadWholeFile(fileName, &bytes)) return 0;
    return LoadGif(s, ByteReader(bytes.data(), bytes.size()), palette, false);
}

int ReadGifMemory(Surface* s, const void* data, unsigned char* palette, int size) {
    EmptySurface(s);
    if (data == nullptr || size <= 12) return 0;
    return LoadGif(s, ByteReader(data, static_cast<size_t>(size)), palette, true);
}
