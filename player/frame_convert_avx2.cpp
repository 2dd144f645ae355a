// The conversion kernels for AVX2: sixteen pixels per register, two registers per step, exact
// to the portable formula.
#include "player/frame_convert.h"
#include "player/frame_convert_kernels.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store32(void* p, __m256i x) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x); }

// Every value below is kept in pixel order: register 0 holds pixels 0..15, register 1 pixels
// 16..31. The in-lane pack and unpack at the end then cancel out, so no lane exchange is needed.

// Luma terms of sixteen pixels. Each luma byte is paired with the byte 16 and one multiply-add
// by (73, -73) gives 73Y - 16 * 73 = 73y in every word.
inline __m256i LumaTerm(const uint8_t* y) {
    const __m256i pairs = _mm256_or_si256(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y))),
                                          _mm256_set1_epi16(16 << 8));
    return _mm256_srai_epi16(_mm256_maddubs_epi16(pairs, _mm256_set1_epi16(static_cast<short>(0xB749))), 6);  // 73, -73
}

// Chroma terms from (c - 128) << 8 in each word; a high multiply by 4k is floor(c * k / 64),
// the formula's own floor: 400 for (v * 100) >> 6, 96 for (u * 24) >> 6, 204 for (v * 51) >> 6,
// and 516 for (u >> 6) + 2u, since 2u is whole and floor(u / 64) + 2u = floor(129u / 64).
struct ChromaTerms {
    __m256i red, green, blue;
};

inline ChromaTerms Terms(__m256i u8, __m256i v8) {
    return {_mm256_mulhi_epi16(v8, _mm256_set1_epi16(400)),
            _mm256_add_epi16(_mm256_mulhi_epi16(u8, _mm256_set1_epi16(96)), _mm256_mulhi_epi16(v8, _mm256_set1_epi16(204))),
            _mm256_mulhi_epi16(u8, _mm256_set1_epi16(516))};
}

// Sixteen chroma bytes, less 128, in both lanes: one shuffle then puts any of them in the high
// byte of any word (index -128 writes a zero low byte).
inline __m256i CentredBytes(const uint8_t* c) {
    return _mm256_xor_si256(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c))),
                            _mm256_set1_epi8(static_cast<char>(0x80)));
}

constexpr char Z = -128;

// 32 pixels from luma and chroma terms. packus clamps to 0..255; the RGB16 words are built
// byte-wise (high byte R & 0xF8 | G >> 5, low byte (G << 3) & 0xE0 | B >> 3, masks cutting the
// bits that word shifts leak between bytes).
inline void Store32Pixels(uint16_t* dst, __m256i l0, __m256i l1, const ChromaTerms& c0, const ChromaTerms& c1) {
    const __m256i r = _mm256_packus_epi16(_mm256_add_epi16(l0, c0.red), _mm256_add_epi16(l1, c1.red));
    const __m256i g = _mm256_packus_epi16(_mm256_sub_epi16(l0, c0.green), _mm256_sub_epi16(l1, c1.green));
    const __m256i b = _mm256_packus_epi16(_mm256_add_epi16(l0, c0.blue), _mm256_add_epi16(l1, c1.blue));
    const __m256i high = _mm256_or_si256(_mm256_and_si256(r, _mm256_set1_epi8(static_cast<char>(0xF8))),
                                         _mm256_and_si256(_mm256_srli_epi16(g, 5), _mm256_set1_epi8(0x07)));
    const __m256i low =
        _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(g, 3), _mm256_set1_epi8(static_cast<char>(0xE0))),
                        _mm256_and_si256(_mm256_srli_epi16(b, 3), _mm256_set1_epi8(0x1F)));
    Store32(dst, _mm256_unpacklo_epi8(low, high));
    Store32(dst + 16, _mm256_unpackhi_epi8(low, high));
}

inline void FullStep(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst) {
    const __m256i spread = _mm256_setr_epi8(Z, 0, Z, 1, Z, 2, Z, 3, Z, 4, Z, 5, Z, 6, Z, 7,  //
                                            Z, 8, Z, 9, Z, 10, Z, 11, Z, 12, Z, 13, Z, 14, Z, 15);
    const __m256i u0 = _mm256_shuffle_epi8(CentredBytes(cb), spread);
    const __m256i u1 = _mm256_shuffle_epi8(CentredBytes(cb + 16), spread);
    const __m256i v0 = _mm256_shuffle_epi8(CentredBytes(cr), spread);
    const __m256i v1 = _mm256_shuffle_epi8(CentredBytes(cr + 16), spread);
    Store32Pixels(dst, LumaTerm(y), LumaTerm(y + 16), Terms(u0, v0), Terms(u1, v1));
}

inline void HalfStep(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst) {
    // Each chroma sample goes to two neighbouring words: samples 0..7 for pixels 0..15, 8..15
    // for pixels 16..31.
    const __m256i first = _mm256_setr_epi8(Z, 0, Z, 0, Z, 1, Z, 1, Z, 2, Z, 2, Z, 3, Z, 3,  //
                                           Z, 4, Z, 4, Z, 5, Z, 5, Z, 6, Z, 6, Z, 7, Z, 7);
    const __m256i second = _mm256_setr_epi8(Z, 8, Z, 8, Z, 9, Z, 9, Z, 10, Z, 10, Z, 11, Z, 11,  //
                                            Z, 12, Z, 12, Z, 13, Z, 13, Z, 14, Z, 14, Z, 15, Z, 15);
    const __m256i u = CentredBytes(cb);
    const __m256i v = CentredBytes(cr);
    Store32Pixels(dst, LumaTerm(y), LumaTerm(y + 16),
                  Terms(_mm256_shuffle_epi8(u, first), _mm256_shuffle_epi8(v, first)),
                  Terms(_mm256_shuffle_epi8(u, second), _mm256_shuffle_epi8(v, second)));
}

// Rows end with one step overlapping the previous one (same values rewritten); rows too short
// for a step go to the SSE2 kernels, which handle any count.
void RowFull(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count) {
    const int end = (count / 4) * 4;
    if (end < 32) {
        Sse2YuvKernels()->full(y, cb, cr, dst, count);
        return;
    }
    for (int x = 0; x < end - 32; x += 32) FullStep(y + x, cb + x, cr + x, dst + x);
    FullStep(y + end - 32, cb + end - 32, cr + end - 32, dst + end - 32);
}

void RowHalf(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count) {
    const int end = (count / 4) * 4;
    if (end < 32) {
        Sse2YuvKernels()->half(y, cb, cr, dst, count);
        return;
    }
    // end - 32 is a multiple of 4, so the last step still starts on a chroma pair.
    for (int x = 0; x < end - 32; x += 32) {
        // Frames come from memory, not cache; fetching a little ahead keeps the loads in
        // flight while the arithmetic runs (prefetches past the planes' end never fault).
        _mm_prefetch(reinterpret_cast<const char*>(y + x + 1024), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(cb + x / 2 + 512), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(cr + x / 2 + 512), _MM_HINT_T0);
        HalfStep(y + x, cb + x / 2, cr + x / 2, dst + x);
    }
    HalfStep(y + end - 32, cb + (end - 32) / 2, cr + (end - 32) / 2, dst + end - 32);
}

// Floor of the byte mean: pavgb rounds up, so take back the odd bit.
inline __m256i FloorMean(__m256i a, __m256i b) {
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1)));
}

// Interleaves 32 even-column and 32 odd-column bytes into 64 columns.
inline void StoreColumns(uint8_t* out, __m256i even, __m256i odd) {
    const __m256i c0 = _mm256_unpacklo_epi8(even, odd);  // samples 0..7 | 16..23
    const __m256i c1 = _mm256_unpackhi_epi8(even, odd);  // samples 8..15 | 24..31
    Store32(out, _mm256_permute2x128_si256(c0, c1, 0x20));
    Store32(out + 32, _mm256_permute2x128_si256(c0, c1, 0x31));
}

inline void SpreadStep(const uint8_t* q, uint8_t* out) {
    const __m256i a = Load32(q);
    StoreColumns(out, a, FloorMean(a, Load32(q + 1)));
}

inline void BlendStep(const uint8_t* e, const uint8_t* n, uint8_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i e0 = Load32(e), e1 = Load32(e + 1);
    const __m256i n0 = Load32(n), n1 = Load32(n + 1);
    // Vertical sums in words (at most 510), then the horizontal pair (at most 1020); the
    // unpack/pack pair keeps sample order.
    const __m256i s0 = _mm256_add_epi16(_mm256_unpacklo_epi8(e0, zero), _mm256_unpacklo_epi8(n0, zero));
    const __m256i s1 = _mm256_add_epi16(_mm256_unpackhi_epi8(e0, zero), _mm256_unpackhi_epi8(n0, zero));
    const __m256i t0 = _mm256_add_epi16(_mm256_unpacklo_epi8(e1, zero), _mm256_unpacklo_epi8(n1, zero));
    const __m256i t1 = _mm256_add_epi16(_mm256_unpackhi_epi8(e1, zero), _mm256_unpackhi_epi8(n1, zero));
    const __m256i even = _mm256_packus_epi16(_mm256_srli_epi16(s0, 1), _mm256_srli_epi16(s1, 1));
    const __m256i odd = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(s0, t0), 2),
                                            _mm256_srli_epi16(_mm256_add_epi16(s1, t1), 2));
    StoreColumns(out, even, odd);
}

// A step at k reads samples k .. k+32, so the last one starts at samples - 33, overlapping the
// one before; the scalar span finishes the last column or two with their own rule.
void SpreadRow(const uint8_t* q, uint8_t* out, int width) {
    const int samples = (width + 1) / 2;
    const int last = samples - 33;
    if (last < 0) {
        Sse2YuvKernels()->spread(q, out, width);
        return;
    }
    for (int k = 0; k < last; k += 32) SpreadStep(q + k, out + 2 * k);
    SpreadStep(q + last, out + 2 * last);
    SpreadChromaSpan(q, out, 2 * (samples - 1), width);
}

void BlendRows(const uint8_t* e, const uint8_t* n, uint8_t* out, int width) {
    const int samples = (width + 1) / 2;
    const int last = samples - 33;
    if (last < 0) {
        Sse2YuvKernels()->blend(e, n, out, width);
        return;
    }
    for (int k = 0; k < last; k += 32) BlendStep(e + k, n + k, out + 2 * k);
    BlendStep(e + last, n + last, out + 2 * last);
    BlendChromaSpan(e, n, out, 2 * (samples - 1), width);
}

}  // namespace

const YuvKernels* Avx2YuvKernels() {
    static const YuvKernels table = {RowFull, RowHalf, SpreadRow, BlendRows};
    return &table;
}
#else
const YuvKernels* Avx2YuvKernels() { return nullptr; }
#endif
