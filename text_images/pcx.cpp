// PCX loading and saving: a 128-byte header, runs of pixels, a marker and a 768-byte palette.
#include "text_images/pcx.h"

#include <cstring>

#include "graphics/byte_reader.h"
#include "graphics/heap_array.h"
#include "text_images/file_bytes.h"

namespace {

// Decodes run-length coded 8-bit images into surfaces and encodes them again. LoadPcx checks the
// header, takes the palette from the end of the data and expands the runs straight into the
// surface. Writing to a file encodes the pixels twice with the same EncodeRow: FileBytes runs it
// without output to learn the size, then WritePcx runs it into a buffer of that size. Palettes in
// memory have blue, green, red entries of 4 bytes, those in the file red, green, blue entries of
// 3.
constexpr int kHeaderBytes = 128;
constexpr int kTableBytes = 768;
constexpr int kTrailerBytes = 1 + kTableBytes;  // marker and palette
// The count shares its byte with the two set bits of 0xC0, which leaves six bits and a maximum of
// 63.
constexpr int kMaxRun = 63;

int LoadPcx(Surface* s, const uint8_t* data, size_t size, unsigned char* palette) {
    // Anything shorter cannot hold the header and the palette that ends the file.
    if (size < static_cast<size_t>(kHeaderBytes + kTrailerBytes)) return 0;
    ByteReader r(data, size);
    const uint8_t manufacturer = r.U8();
    const uint8_t version = r.U8();
    const uint8_t encoding = r.U8();
    const uint8_t bitsPerPixel = r.U8();
    const int xmin = r.U16();
    const int ymin = r.U16();
    const int xmax = r.U16();
    const int ymax = r.U16();
    if (manufacturer != 10 || version <= 4 || bitsPerPixel != 8) return 0;
    // Rows are decoded as width bytes of one plane; other layouts would come out sheared.
    const uint8_t planes = data[65];
    const int bytesPerLine = data[66] | data[67] << 8;
    // Bytes per line must equal the width exactly, so a row padded to an even length is refused.
    // The maximum is inclusive: 0 to 639 is 640 pixels.
    if (planes > 1 || bytesPerLine != xmax - xmin + 1) return 0;
    if (palette != nullptr) {
        // Found from the end because the length of the runs is not stored. The palette is filled
        // before the later checks, so a failed load may already have changed it; the fourth byte
        // of each entry is left alone.
        const uint8_t* table = data + size - kTableBytes;
        for (int i = 0; i < 256; ++i) {
            palette[i * 4 + 0] = table[i * 3 + 2];
            palette[i * 4 + 1] = table[i * 3 + 1];
            palette[i * 4 + 2] = table[i * 3 + 0];
        }
    }
    if (!ImageSizeAllowed(xmax - xmin + 1, ymax - ymin + 1) || !NewSurface(s, xmax - xmin + 1, ymax - ymin + 1, 8))
        return 0;
    if (encoding != 1) {
        // The surface already exists at this point, so refusing the file must give it back.
        FreeSurface(s);
        return 0;
    }
    // One stream of runs up to the end of the file; a stream that ends early leaves black.
    uint8_t* out = s->buffer;
    const size_t total = static_cast<size_t>(s->sizeBytes);
    size_t written = 0;
    for (size_t at = kHeaderBytes; at < size && written < total;) {
        const uint8_t b = data[at++];
        if (b < 0xC0) {
            out[written++] = b;
            continue;
        }
        if (at == size) break;
        const uint8_t value = data[at++];
        size_t count = b & 0x3F;
        // Cuts a run that passes the end of the surface: with 2 bytes left, a count of 5 writes 2.
        // The loop condition keeps the subtraction above zero.
        if (count > total - written) count = total - written;
        std::memset(out + written, value, count);
        written += count;
    }
    std::memset(out + written, 0, total - written);
    return 1;
}

// Bytes of one encoded row; with out non-null, the row is also written there.
size_t EncodeRow(const uint8_t* row, int width, uint8_t* out) {
    size_t n = 0;
    for (int x = 0; x < width;) {
        const uint8_t v = row[x];
        int run = 1;
        while (x + run < width && run < kMaxRun && row[x + run] == v) ++run;
        // A byte of 0xC0 or more would be read as a count, so even a single one is written as a
        // run of 1: the pixels 7 7 7 200 5 become C3 07 C1 C8 05.
        if (run == 1 && v < 0xC0) {
            if (out) out[n] = v;
            n += 1;
        } else {
            if (out) {
                out[n] = static_cast<uint8_t>(0xC0 | run);
                out[n + 1] = v;
            }
            n += 2;
        }
        x += run;
    }
    return n;
}

bool Qualifies(const Surface* s) {
    // The header keeps the extents in 16 bits.
    return s->buffer != nullptr && s->bitsPerPixel == 8 && s->width >= 1 && s->height >= 1 && s->width <= 65535 &&
           s->height <= 65535;
}

int64_t FileBytes(const Surface* s) {
    if (!Qualifies(s)) return 0;
    int64_t rle = 0;
    for (int y = 0; y < s->height; ++y) {
        // Each row is coded by itself, so no run crosses a row end here or in WritePcx, and both
        // arrive at the same length.
        rle += static_cast<int64_t>(EncodeRow(s->buffer + static_cast<size_t>(y) * s->bytesPerLine, s->width, nullptr));
    }
    const int64_t size = rle + kHeaderBytes + kTrailerBytes;
    return size > INT32_MAX ? 0 : size;
}

int WritePcx(const Surface* s, uint8_t* out, const unsigned char* palette) {
    // There is no length argument, so out must have room for PcxSize(s) bytes.
    if (!Qualifies(s) || out == nullptr || palette == nullptr) return 0;
    const auto w = static_cast<uint16_t>(s->width);
    const auto h = static_cast<uint16_t>(s->height);
    std::memset(out, 0, kHeaderBytes);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    PutU16(out + 8, static_cast<uint16_t>(w - 1));
    PutU16(out + 10, static_cast<uint16_t>(h - 1));
    PutU16(out + 12, w);
    PutU16(out + 14, h);
    for (int i = 0; i < 16; ++i) {
        out[16 + i * 3 + 0] = palette[i * 4 + 2];
        out[16 + i * 3 + 1] = palette[i * 4 + 1];
        out[16 + i * 3 + 2] = palette[i * 4 + 0];
    }
    out[65] = 1;
    PutU16(out + 66, w);
    PutU16(out + 68, 1);
    PutU16(out + 70, w);
    PutU16(out + 72, h);
    size_t n = kHeaderBytes;
    for (int y = 0; y < s->height; ++y) {
        n += EncodeRow(s->buffer + static_cast<size_t>(y) * s->bytesPerLine, s->width, out + n);
    }
    // The marker goes right before the palette, which has to be the last 768 bytes for LoadPcx to
    // find it.
    out[n++] = 0x0C;
    for (int i = 0; i < 256; ++i, n += 3) {
        out[n + 0] = palette[i * 4 + 2];
        out[n + 1] = palette[i * 4 + 1];
        out[n + 2] = palette[i * 4 + 0];
    }
    return 1;
}

}  // namespace

int ReadPcxFile(Surface* s, const char* fileName, unsigned char* palette) {
    DetachSurface(s);
    WholeFile bytes;
    if (!ReadWholeFile(fileName, &bytes)) return 0;
    return LoadPcx(s, bytes.data(), bytes.size(), palette);
}

int ReadPcxMemory(Surface* s, const void* data, unsigned char* palette, unsigned size) {
    DetachSurface(s);
    if (data == nullptr) return 0;
    return LoadPcx(s, static_cast<const uint8_t*>(data), size, palette);
}

int WritePcxFile(const Surface* s, const char* fileName, const unsigned char* palette) {
    const int64_t size = FileBytes(s);
    // Refused before the file is opened, so an existing file keeps its contents.
    if (size == 0 || palette == nullptr) return 0;
    // A screenshot of a large screen must fail quietly when the memory is not there.
    HeapArray<uint8_t> bytes;
    if (!bytes.Resize(static_cast<size_t>(size))) return 0;
    if (!WritePcx(s, bytes.Data(), palette)) return 0;
    return WriteWholeFile(fileName, bytes.Data(), bytes.Size()) ? 1 : 0;
}

int WritePcxMemory(const Surface* s, void* buffer, const unsigned char* palette) {
    return WritePcx(s, static_cast<uint8_t*>(buffer), palette);
}

int PcxSize(const Surface* s) { return static_cast<int>(FileBytes(s)); }
