// The conversion kernels for SSE2: sixteen pixels per step, exact to the portable formula.
#include "player/frame_convert.h"
#include "player/frame_convert_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// Luma term (y * 73) >> 6 of eight pixels given as zero-extended words.
inline __m128i LumaTerm(__m128i luma) {
    return _mm_srai_epi16(_mm_sub_epi16(_mm_mullo_epi16(luma, _mm_set1_epi16(73)), _mm_set1_epi16(16 * 73)), 6);
}

// Chroma terms from (c - 128) << 8 in each word. A high multiply of c << 8 by 4k is
// floor(c * k / 64), the same floor the formula takes, so each term costs one multiply:
// 400 = (v * 100) >> 6, 96 = (u * 24) >> 6, 204 = (v * 51) >> 6, and 516 = (u >> 6) + 2u
// (2u is whole, so floor(u / 64) + 2u = floor(129u / 64)).
struct ChromaTerms {
    __m128i red, green, blue;
};

inline ChromaTerms Terms(__m128i u8, __m128i v8) {
    return {_mm_mulhi_epi16(v8, _mm_set1_epi16(400)),
            _mm_add_epi16(_mm_mulhi_epi16(u8, _mm_set1_epi16(96)), _mm_mulhi_epi16(v8, _mm_set1_epi16(204))),
            _mm_mulhi_epi16(u8, _mm_set1_epi16(516))};
}

// (c - 128) << 8 for the low / high eight bytes of c.
inline __m128i CenteredLow(__m128i c) {
    return _mm_unpacklo_epi8(_mm_setzero_si128(), _mm_xor_si128(c, _mm_set1_epi8(static_cast<char>(0x80))));
}
inline __m128i CenteredHigh(__m128i c) {
    return _mm_unpackhi_epi8(_mm_setzero_si128(), _mm_xor_si128(c, _mm_set1_epi8(static_cast<char>(0x80))));
}

// Sixteen clamped R, G, B bytes to sixteen RGB16 words, built byte-wise: the high byte is
// R & 0xF8 | G >> 5, the low byte (G << 3) & 0xE0 | B >> 3. Word shifts leak bits between
// neighbouring bytes; the masks cut them off.
inline void StoreRgb16(uint16_t* dst, __m128i r, __m128i g, __m128i b) {
    const __m128i high = _mm_or_si128(_mm_and_si128(r, _mm_set1_epi8(static_cast<char>(0xF8))),
                                      _mm_and_si128(_mm_srli_epi16(g, 5), _mm_set1_epi8(0x07)));
    const __m128i low = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(g, 3), _mm_set1_epi8(static_cast<char>(0xE0))),
                                     _mm_and_si128(_mm_srli_epi16(b, 3), _mm_set1_epi8(0x1F)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(low, high));
}

// Sixteen pixels from luma terms and per-pixel chroma terms; packus does the clamp to 0..255.
inline void Store16(uint16_t* dst, __m128i l0, __m128i l1, const ChromaTerms& c0, const ChromaTerms& c1) {
    const __m128i r = _mm_packus_epi16(_mm_add_epi16(l0, c0.red), _mm_add_epi16(l1, c1.red));
    const __m128i g = _mm_packus_epi16(_mm_sub_epi16(l0, c0.green), _mm_sub_epi16(l1, c1.green));
    const __m128i b = _mm_packus_epi16(_mm_add_epi16(l0, c0.blue), _mm_add_epi16(l1, c1.blue));
    StoreRgb16(dst, r, g, b);
}

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline void FullStep(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst) {
    const __m128i luma = Load16(y);
    const __m128i u = Load16(cb);
    const __m128i v = Load16(cr);
    const __m128i zero = _mm_setzero_si128();
    const __m128i l0 = LumaTerm(_mm_unpacklo_epi8(luma, zero));
    const __m128i l1 = LumaTerm(_mm_unpackhi_epi8(luma, zero));
    Store16(dst, l0, l1, Terms(CenteredLow(u), CenteredLow(v)), Terms(CenteredHigh(u), CenteredHigh(v)));
}

inline void HalfStep(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst) {
    const __m128i luma = Load16(y);
    const __m128i zero = _mm_setzero_si128();
    const __m128i l0 = LumaTerm(_mm_unpacklo_epi8(luma, zero));
    const __m128i l1 = LumaTerm(_mm_unpackhi_epi8(luma, zero));
    const ChromaTerms t = Terms(CenteredLow(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb))),
                                CenteredLow(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr))));
    // Each chroma term serves two neighbouring pixels.
    const ChromaTerms t0 = {_mm_unpacklo_epi16(t.red, t.red), _mm_unpacklo_epi16(t.green, t.green),
                            _mm_unpacklo_epi16(t.blue, t.blue)};
    const ChromaTerms t1 = {_mm_unpackhi_epi16(t.red, t.red), _mm_unpackhi_epi16(t.green, t.green),
                            _mm_unpackhi_epi16(t.blue, t.blue)};
    Store16(dst, l0, l1, t0, t1);
}

// Rows of sixteen or more pixels end with one step that overlaps the previous one, rewriting a
// few pixels with the same values instead of falling back to the slow path for the remainder.
void RowFull(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count) {
    const int end = (count / 4) * 4;
    if (end < 16) {
        YuvRowFullRef(y, cb, cr, dst, count);
        return;
    }
    for (int x = 0; x < end - 16; x += 16) FullStep(y + x, cb + x, cr + x, dst + x);
    FullStep(y + end - 16, cb + end - 16, cr + end - 16, dst + end - 16);
}

void RowHalf(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count) {
    const int end = (count / 4) * 4;
    if (end < 16) {
        YuvRowHalfRef(y, cb, cr, dst, count);
        return;
    }
    // end - 16 is a multiple of 4, so the last step still starts on a chroma pair.
    for (int x = 0; x < end - 16; x += 16) HalfStep(y + x, cb + x / 2, cr + x / 2, dst + x);
    HalfStep(y + end - 16, cb + (end - 16) / 2, cr + (end - 16) / 2, dst + end - 16);
}

// Floor of the byte mean: pavgb rounds up, so take back the odd bit.
inline __m128i FloorMean(__m128i a, __m128i b) {
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

// Sixteen chroma samples to 32 columns per step. A step at k reads q[k .. k+16], so the last
// one starts at samples - 17 (overlapping the one before); that also keeps the steps short of
// the last column's own rule, which the scalar span finishes.
inline void SpreadStep(const uint8_t* q, uint8_t* out) {
    const __m128i a = Load16(q);
    const __m128i m = FloorMean(a, Load16(q + 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(a, m));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(a, m));
}

inline void BlendStep(const uint8_t* e, const uint8_t* n, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i e0 = Load16(e), e1 = Load16(e + 1);
    const __m128i n0 = Load16(n), n1 = Load16(n + 1);
    // Vertical sums in words (at most 510), then the horizontal pair (at most 1020).
    const __m128i s0 = _mm_add_epi16(_mm_unpacklo_epi8(e0, zero), _mm_unpacklo_epi8(n0, zero));
    const __m128i s1 = _mm_add_epi16(_mm_unpackhi_epi8(e0, zero), _mm_unpackhi_epi8(n0, zero));
    const __m128i t0 = _mm_add_epi16(_mm_unpacklo_epi8(e1, zero), _mm_unpacklo_epi8(n1, zero));
    const __m128i t1 = _mm_add_epi16(_mm_unpackhi_epi8(e1, zero), _mm_unpackhi_epi8(n1, zero));
    const __m128i even = _mm_packus_epi16(_mm_srli_epi16(s0, 1), _mm_srli_epi16(s1, 1));
    const __m128i odd =
        _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(s0, t0), 2), _mm_srli_epi16(_mm_add_epi16(s1, t1), 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(even, odd));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(even, odd));
}

void SpreadRow(const uint8_t* q, uint8_t* out, int width) {
    const int samples = (width + 1) / 2;
    const int last = samples - 17;
    if (last < 0) {
        SpreadChromaSpan(q, out, 0, width);
        return;
    }
    for (int k = 0; k < last; k += 16) SpreadStep(q + k, out + 2 * k);
    SpreadStep(q + last, out + 2 * last);
    SpreadChromaSpan(q, out, 2 * (samples - 1), width);
}

void BlendRows(const uint8_t* e, const uint8_t* n, uint8_t* out, int width) {
    const int samples = (width + 1) / 2;
    const int last = samples - 17;
    if (last < 0) {
        BlendChromaSpan(e, n, out, 0, width);
        return;
    }
    for (int k = 0; k < last; k += 16) BlendStep(e + k, n + k, out + 2 * k);
    BlendStep(e + last, n + last, out + 2 * last);
    BlendChromaSpan(e, n, out, 2 * (samples - 1), width);
}

}  // namespace

const YuvKernels* Sse2YuvKernels() {
    static const YuvKernels table = {RowFull, RowHalf, SpreadRow, BlendRows};
    return &table;
}
#else
const YuvKernels* Sse2YuvKernels() { return nullptr; }
#endif
