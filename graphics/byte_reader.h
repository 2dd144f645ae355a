// A bounded reader over a byte span: every read is checked, and a failed read sets a sticky
// flag instead of touching memory outside the span. All file parsers read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct ByteReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool failed = false;

    ByteReader() = default;
    ByteReader(const void* bytes, size_t length) : data(static_cast<const uint8_t*>(bytes)), size(length) {}

    size_t Remaining() const { return pos <= size ? size - pos : 0; }
    bool Has(size_t n) const { return !failed && n <= Remaining(); }

    // Moves to an absolute offset; an offset past the end fails.
    bool Seek(size_t offset) {
        if (failed || offset > size) return Fail();
        pos = offset;
        return true;
    }
    bool Skip(size_t n) {
        if (!Has(n)) return Fail();
        pos += n;
        return true;
    }
    uint8_t U8() {
        if (!Has(1)) return Fail(), 0;
        return data[pos++];
    }
    uint16_t U16() {
        if (!Has(2)) return Fail(), 0;
        const uint16_t v = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return v;
    }
    uint32_t U32() {
        if (!Has(4)) return Fail(), 0;
        const uint32_t v = static_cast<uint32_t>(data[pos]) | (static_cast<uint32_t>(data[pos + 1]) << 8) |
                           (static_cast<uint32_t>(data[pos + 2]) << 16) | (static_cast<uint32_t>(data[pos + 3]) << 24);
        pos += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint16_t U16BE() {
        if (!Has(2)) return Fail(), 0;
        const uint16_t v = static_cast<uint16_t>((data[pos] << 8) | data[pos + 1]);
        pos += 2;
        return v;
    }
    uint32_t U32BE() {
        if (!Has(4)) return Fail(), 0;
        const uint32_t v = (static_cast<uint32_t>(data[pos]) << 24) | (static_cast<uint32_t>(data[pos + 1]) << 16) |
                           (static_cast<uint32_t>(data[pos + 2]) << 8) | static_cast<uint32_t>(data[pos + 3]);
        pos += 4;
        return v;
    }
    bool Bytes(void* out, size_t n) {
        if (!Has(n)) return Fail();
        if (n != 0) std::memcpy(out, data + pos, n);
        pos += n;
        return true;
    }
    // Pointer to the next n bytes without copying, or null (and failed) when they are not there.
    const uint8_t* Span(size_t n) {
        if (!Has(n)) return Fail(), nullptr;
        const uint8_t* p = data + pos;
        pos += n;
        return p;
    }

  private:
    bool Fail() {
        failed = true;
        return false;
    }
};

// Little-endian stores for writers.
inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
