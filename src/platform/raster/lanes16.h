// The raster's 16-bit lane operations of one register width (see raster_internal.h for the
// two builds), for loops written once for both widths.
#pragma once
#include "platform/raster/raster_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(OT2_RASTER_AVX2_BUILD)
#include <immintrin.h>
#endif

namespace platform::raster_detail {
inline namespace OT2_RASTER_ISA {

// A register of eight 16-bit lanes (Lanes16x8) or of sixteen (Lanes16x16, the AVX2 build). The
// wider one's unpacks work within each half, so its channel registers come out in the order
// pixels 0-3, 8-11, 4-7, 12-15; `in_order` puts them back in the row's.
struct Lanes16x8 {
    using V = __m128i;
    static constexpr int N = 8;
    static V load(const void* p) { return _mm_loadu_si128(static_cast<const V*>(p)); }
    static void store(void* p, V v) { _mm_storeu_si128(static_cast<V*>(p), v); }
    static V set1(int v) { return _mm_set1_epi16(int16_t(v)); }
    static V set4(const int16_t* b) { return _mm_setr_epi16(b[0], b[1], b[2], b[3], b[0], b[1], b[2], b[3]); }
    static V set1_32(uint32_t v) { return _mm_set1_epi32(int(v)); }
    static V index() { return _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7); }
    static V add(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm_sub_epi16(a, b); }
    static V subs_u(V a, V b) { return _mm_subs_epu16(a, b); }
    static V mul(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V min(V a, V b) { return _mm_min_epi16(a, b); }
    static V srli(V a, int k) { return _mm_srli_epi16(a, k); }
    static V slli(V a, int k) { return _mm_slli_epi16(a, k); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V or_(V a, V b) { return _mm_or_si128(a, b); }
    static V andnot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V xor_(V a, V b) { return _mm_xor_si128(a, b); }
    static V eq(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V eq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V gt(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    static V packs32(V a, V b) { return _mm_packs_epi32(a, b); }
    static V lo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V hi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V lo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V hi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V lo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
    static V hi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
    static V in_order(V a) { return a; }
    // Eight 32-bit values at p as two registers whose packs32 is in the row's order.
    static void split32(const void* p, V& a, V& b) { a = load(p), b = load(static_cast<const char*>(p) + 16); }
    static bool none(V a) { return _mm_movemask_epi8(a) == 0; }
    // packs32 of 32-bit lanes holding 0..65535 (a signed pack once moved down by 32768).
    static V narrow_u16(V a, V b)
    {
        const V half = _mm_set1_epi32(32768);
        return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(a, half), _mm_sub_epi32(b, half)), set1(-32768));
    }
};
#if defined(OT2_RASTER_AVX2_BUILD)
struct Lanes16x16 {
    using V = __m256i;
    static constexpr int N = 16;
    static V load(const void* p) { return _mm256_loadu_si256(static_cast<const V*>(p)); }
    static void store(void* p, V v) { _mm256_storeu_si256(static_cast<V*>(p), v); }
    static V set1(int v) { return _mm256_set1_epi16(int16_t(v)); }
    static V set4(const int16_t* b)
    {
        return _mm256_setr_epi16(b[0], b[1], b[2], b[3], b[0], b[1], b[2], b[3], b[0], b[1], b[2], b[3], b[0], b[1],
                                 b[2], b[3]);
    }
    static V set1_32(uint32_t v) { return _mm256_set1_epi32(int(v)); }
    static V index() { return _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
    static V add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V subs_u(V a, V b) { return _mm256_subs_epu16(a, b); }
    static V mul(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V min(V a, V b) { return _mm256_min_epi16(a, b); }
    static V srli(V a, int k) { return _mm256_srli_epi16(a, k); }
    static V slli(V a, int k) { return _mm256_slli_epi16(a, k); }
    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    static V andnot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
    static V eq(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V eq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V gt(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    static V packs32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V lo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V hi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V lo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V hi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V lo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
    static V hi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
    static V in_order(V a) { return _mm256_permute4x64_epi64(a, 0xD8); }
    // Sixteen 32-bit values at p as two registers whose packs32 is in the row's order: values
    // 0-3 and 8-11, then 4-7 and 12-15 (a pack takes each half's from both).
    static void split32(const void* p, V& a, V& b)
    {
        const V lo = load(p), hi = load(static_cast<const char*>(p) + 32);
        a = _mm256_permute2x128_si256(lo, hi, 0x20), b = _mm256_permute2x128_si256(lo, hi, 0x31);
    }
    static bool none(V a) { return _mm256_movemask_epi8(a) == 0; }
    static V narrow_u16(V a, V b) { return _mm256_packus_epi32(a, b); }
};
#endif

} // namespace OT2_RASTER_ISA
} // namespace platform::raster_detail
#endif
