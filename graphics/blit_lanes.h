// The 16-bit lane operations that the vector blit and smoothing kernels are written with, for
// each instruction set the including file is compiled for. Include only from *_sse2/_avx2 files.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace {  // internal to each including file, so no copy built for one level leaks into another

#if defined(__SSE2__)
// Gives kernel templates one vocabulary of static operations on 16-bit lanes, in two
// interchangeable structs passed as a template argument. A kernel loads kLanes pixels, computes on
// them, picks results through a mask and stores them back. The structs hold no state, but both
// must offer the same names and the same result in every lane, because the kernels are written
// once for both.
struct Sse2Lanes {
    using V = __m128i;
    static constexpr int kLanes = 8;
    static V Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static V Set1(uint16_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static V Zero() { return _mm_setzero_si128(); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Add(V a, V b) { return _mm_add_epi16(a, b); }
    static V MulLo(V a, V b) { return _mm_mullo_epi16(a, b); }
    // Keeps the upper half of the unsigned 32-bit product: 0x8000 * 4 = 0x20000 gives 2, where
    // MulLo gives 0.
    static V MulHi(V a, V b) { return _mm_mulhi_epu16(a, b); }
    template <int K> static V Srli(V a) { return _mm_srli_epi16(a, K); }
    template <int K> static V Slli(V a) { return _mm_slli_epi16(a, K); }
    static V CmpEq(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    // mask ? a : b, lane by lane
    static V Select(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
    // Each 0x1B reverses the four words of one half, then 0x4E swaps the halves: 01234567 becomes
    // 32107654, then 76543210.
    static V Reverse(V a) {
        a = _mm_shufflelo_epi16(a, 0x1B);
        a = _mm_shufflehi_epi16(a, 0x1B);
        return _mm_shuffle_epi32(a, 0x4E);
    }
};
#endif

#if defined(__AVX2__)
struct Avx2Lanes {
    using V = __m256i;
    static constexpr int kLanes = 16;
    static V Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void Store(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static V Set1(uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V MulLo(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulHi(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    template <int K> static V Srli(V a) { return _mm256_srli_epi16(a, K); }
    template <int K> static V Slli(V a) { return _mm256_slli_epi16(a, K); }
    static V CmpEq(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    // The blend takes its second operand where a mask byte's top bit is set, hence b before a.
    // Masks must be all ones or all zeros per lane, as CmpEq makes them.
    static V Select(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
    static V Reverse(V a) {
        const V words = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1,
                                         14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
        // The byte shuffle cannot cross 128-bit halves, so it reverses eight words within each,
        // and the permute then swaps the halves.
        return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(a, words), 0x4E);
    }
};
#endif

}  // namespace
