// BMP loading and saving. Rows are stored bottom row first, each padded to 4 bytes.
#include "text_images/bmp.h"

#include <cstring>

#include "graphics/byte_reader.h"
#include "graphics/heap_array.h"
#include "text_images/file_bytes.h"

namespace {

// Converts between surfaces and uncompressed bitmap files, with one loader and one writer serving
// both depths through the bits argument: 24 pairs with a 16-bit surface, 8 with an 8-bit surface
// and a palette. The readers detach the surface, obtain the bytes and hand them to LoadBmp.
// FileBytes decides whether a surface can be written and how long the result is; WriteBmp repeats
// that check, and the file writer also uses it to size its buffer.
constexpr int kHeaderBytes = 54;
constexpr int kPaletteBytes = 1024;

// Rounds up to a multiple of 4 by adding 3 and clearing the low two bits: 5 pixels of 3 bytes give
// 15, stored as 16, while 12 stays 12.
int64_t PaddedRow(int64_t rowBytes) { return (rowBytes + 3) & ~int64_t{3}; }

int LoadBmp(Surface* s, ByteReader r, int bits, unsigned char* palette) {
    if (r.U16() != 19778) return 0;
    const uint32_t fileSize = r.U32();
    r.Skip(4);
    const uint32_t dataOffset = r.U32();
    r.Skip(4);
    const int32_t width = r.I32();
    const int32_t height = r.I32();
    r.Skip(2);
    const uint16_t bitsPerPixel = r.U16();
    const uint32_t compression = r.U32();
    if (!r.Skip(20)) return 0;
    if (dataOffset <= 53 || fileSize < dataOffset) return 0;
    if (width == 0 || height == 0 || bitsPerPixel != bits || compression != 0) return 0;
    const uint8_t* fileTable = nullptr;
    if (bits == 8) {
        fileTable = r.Span(kPaletteBytes);
        if (fileTable == nullptr) return 0;
    }
    // Negative heights, which mark top-down files, pass the zero test above and are refused here.
    // The caps also bound the allocation and the row arithmetic below.
    if (!ImageSizeAllowed(width, height) || !NewSurface(s, width, height, static_cast<signed char>(bits == 8 ? 8 : 16)))
        return 0;
    if (fileTable != nullptr && palette != nullptr) std::memcpy(palette, fileTable, kPaletteBytes);

    // Rows are taken while they lie inside the data; the rows a short file lacks stay black.
    const int64_t pixelBytes = static_cast<int64_t>(width) * (bits / 8);
    const int64_t stride = PaddedRow(pixelBytes);
    int row = 0;
    for (; row < height; ++row) {
        const int64_t at = dataOffset + stride * row;
        // Only the pixel bytes must be present, so the last row may lack its padding. The test
        // uses the real data size, not the size the header claims.
        if (at + pixelBytes > static_cast<int64_t>(r.size)) break;
        const uint8_t* src = r.data + at;
        uint8_t* dst = s->buffer + static_cast<size_t>(height - 1 - row) * s->bytesPerLine;
        if (bits == 8) {
            std::memcpy(dst, src, static_cast<size_t>(width));
            continue;
        }
        auto* out = reinterpret_cast<uint16_t*>(dst);
        for (int x = 0; x < width; ++x, src += 3) {
            // Blue, green and red bytes shrink to 5, 6 and 5 bits: 255, 128, 64 become 31, 32, 8
            // and pack to 0x441F.
            out[x] = static_cast<uint16_t>((src[2] >> 3) << 11 | (src[1] >> 2) << 5 | src[0] >> 3);
        }
    }
    // File rows fill the surface from its last row upwards, so the missing ones are at its start:
    // with height 10 and a stop at row 7, surface rows 0 to 2 are cleared.
    if (row < height) std::memset(s->buffer, 0, static_cast<size_t>(height - row) * s->bytesPerLine);
    return 1;
}

// Size of the file the writer makes, or 0 when the surface does not qualify.
int64_t FileBytes(const Surface* s, int bits) {
    if (s->buffer == nullptr || s->width < 1 || s->height < 1) return 0;
    if (s->bitsPerPixel != (bits == 8 ? 8 : 16)) return 0;
    const int64_t size = PaddedRow(static_cast<int64_t>(s->width) * (bits / 8)) * s->height + kHeaderBytes +
                         (bits == 8 ? kPaletteBytes : 0);
    // The limit lets BmpSize16 and BmpSize8 return the size as an int without loss.
    return size > INT32_MAX ? 0 : size;
}

int WriteBmp(const Surface* s, uint8_t* out, int bits, const unsigned char* palette) {
    const int64_t size = FileBytes(s, bits);
    // No buffer length is passed in, so out must have room for FileBytes(s, bits) bytes.
    if (size == 0 || out == nullptr || (bits == 8 && palette == nullptr)) return 0;
    const uint32_t dataOffset = kHeaderBytes + (bits == 8 ? kPaletteBytes : 0);
    std::memset(out, 0, kHeaderBytes);
    PutU16(out + 0, 19778);
    PutU32(out + 2, static_cast<uint32_t>(size));
    PutU32(out + 10, dataOffset);
    PutU32(out + 14, 40);
    PutU32(out + 18, static_cast<uint32_t>(s->width));
    PutU32(out + 22, static_cast<uint32_t>(s->height));
    PutU16(out + 26, 1);
    PutU16(out + 28, static_cast<uint16_t>(bits));
    if (bits == 8) std::memcpy(out + kHeaderBytes, palette, kPaletteBytes);

    const int64_t pixelBytes = static_cast<int64_t>(s->width) * (bits / 8);
    const int64_t stride = PaddedRow(pixelBytes);
    uint8_t* dst = out + dataOffset;
    for (int row = 0; row < s->height; ++row, dst += stride) {
        const uint8_t* src = s->buffer + static_cast<size_t>(s->height - 1 - row) * s->bytesPerLine;
        if (bits == 8) {
            std::memcpy(dst, src, static_cast<size_t>(s->width));
        } else {
            for (int x = 0; x < s->width; ++x) {
                uint16_t p;
                std::memcpy(&p, src + 2 * x, 2);
                // The 5 and 6 bit values return to the top of each byte with zeros below, so a 255
                // that was loaded as 31 is saved as 248.
                dst[3 * x + 0] = static_cast<uint8_t>((p & 0x001F) << 3);
                dst[3 * x + 1] = static_cast<uint8_t>(((p >> 5) & 0x3F) << 2);
                dst[3 * x + 2] = static_cast<uint8_t>((p >> 11) << 3);
            }
        }
        // Up to 3 padding bytes are cleared so that stale buffer contents do not end up in the
        // file.
        std::memset(dst + pixelBytes, 0, static_cast<size_t>(stride - pixelBytes));
    }
    return 1;
}

int WriteBmpToFile(const Surface* s, const char* fileName, int bits, const unsigned char* palette) {
    const int64_t size = FileBytes(s, bits);
    if (size == 0) return 0;
    // A screenshot of a large screen must fail quietly when the memory is not there.
    HeapArray<uint8_t> bytes;
    if (!bytes.Resize(static_cast<size_t>(size))) return 0;
    // An 8-bit write without a palette fails here, before the file is opened, so an existing file
    // keeps its contents.
    if (!WriteBmp(s, bytes.Data(), bits, palette)) return 0;
    return WriteWholeFile(fileName, bytes.Data(), bytes.Size()) ? 1 : 0;
}

int ReadBmpFromFile(Surface* s, const char* fileName, int bits, unsigned char* palette) {
    DetachSurface(s);
    WholeFile bytes;
    if (!ReadWholeFile(fileName, &bytes)) return 0;
    return LoadBmp(s, ByteReader(bytes.data(), bytes.size()), bits, palette);
}

}  // namespace

int ReadBmpFile16(Surface* s, const char* fileName) { return ReadBmpFromFile(s, fileName, 24, nullptr); }

int ReadBmpMemory16(Surface* s, const void* data, unsigned size) {
    DetachSurface(s);
    if (data == nullptr || size <= kHeaderBytes) return 0;
    return LoadBmp(s, ByteReader(data, size), 24, nullptr);
}

int WriteBmpFile16(const Surface* s, const char* fileName) { return WriteBmpToFile(s, fileName, 24, nullptr); }
int WriteBmpMemory16(const Surface* s, void* buffer) { return WriteBmp(s, static_cast<uint8_t*>(buffer), 24, nullptr); }
int BmpSize16(const Surface* s) { return static_cast<int>(FileBytes(s, 24)); }

int ReadBmpFile8(Surface* s, const char* fileName, unsigned char* palette) {
    return ReadBmpFromFile(s, fileName, 8, palette);
}

int ReadBmpMemory8(Surface* s, const void* data, unsigned char* palette, unsigned size) {
    DetachSurface(s);
    // At least one byte must follow the header and palette, so 1078 bytes or fewer are refused.
    if (data == nullptr || size <= kHeaderBytes + kPaletteBytes) return 0;
    return LoadBmp(s, ByteReader(data, size), 8, palette);
}

int WriteBmpFile8(const Surface* s, const char* fileName, const unsigned char* palette) {
    return WriteBmpToFile(s, fileName, 8, palette);
}
int WriteBmpMemory8(const Surface* s, void* buffer, const unsigned char* palette) {
    return WriteBmp(s, static_cast<uint8_t*>(buffer), 8, palette);
}
int BmpSize8(const Surface* s) { return static_cast<int>(FileBytes(s, 8)); }
