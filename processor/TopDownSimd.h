/*
 * Gives audio code one small set of lane operations, under the same names for SSE2 registers,
 * plain four-float arrays and AVX2 registers. Comparisons return masks in the float type itself,
 * which select, anyLane and the bit operators then consume, while bits and fromBits move values to
 * the integer type for exponent and sign work. The maths text is included twice, with V and VI
 * first meaning four lanes and then eight, so one source serves both widths. Eight-lane code sits
 * in its own namespace and is compiled for AVX2 whatever the rest of the build targets, so a
 * caller has to check the CPU at run time before entering it.
 */
#pragma once

// Four- and eight-lane float arithmetic and the transcendental functions the Top Down core
// evaluates in bulk. Four lanes are SSE2 on x86-64 (every x64 CPU has it), elsewhere a plain
// four-float fallback with the same results; eight lanes are AVX2, for CPUs that have it.
// The functions are accurate to a few ulp of float over the ranges the core uses; the tests
// measure them against double precision.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 // Defined in both branches, as 1 or 0, so test it with #if; #ifdef would be true either way.
 #define LN27_SIMD_SSE2 1
 #include <emmintrin.h>
#else
 #define LN27_SIMD_SSE2 0
#endif

namespace tdsimd
{
#if LN27_SIMD_SSE2
// Wrapping the register in a struct gives F4 and I4 distinct types to overload on. Masks are F4
// values too, so nothing in the type tells a mask from a number.
struct F4 { __m128 v; static constexpr int width = 4; };
struct I4 { __m128i v; };

// The unaligned forms are used here and in store, so p needs no 16-byte alignment, but four floats
// must be readable or writable there.
inline F4 load (const float* p) noexcept              { return { _mm_loadu_ps (p) }; }
inline void store (float* p, F4 a) noexcept           { _mm_storeu_ps (p, a.v); }
inline F4 set1 (float x) noexcept                     { return { _mm_set1_ps (x) }; }
inline F4 operator+ (F4 a, F4 b) noexcept             { return { _mm_add_ps (a.v, b.v) }; }
inline F4 operator- (F4 a, F4 b) noexcept             { return { _mm_sub_ps (a.v, b.v) }; }
inline F4 operator* (F4 a, F4 b) noexcept             { return { _mm_mul_ps (a.v, b.v) }; }
inline F4 operator/ (F4 a, F4 b) noexcept             { return { _mm_div_ps (a.v, b.v) }; }
// When either lane is NaN, or both are zeros, this instruction returns the second operand, so
// swapping the arguments can change the result.
inline F4 min (F4 a, F4 b) noexcept                   { return { _mm_min_ps (a.v, b.v) }; }
inline F4 max (F4 a, F4 b) noexcept                   { return { _mm_max_ps (a.v, b.v) }; }
// -0.0f has just the sign bit set, and andnot inverts its first argument, so this keeps all bits
// except the sign.
inline F4 abs (F4 a) noexcept                         { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
// Leaves +0.0f or -0.0f in each lane, which can be ORed onto a non-negative magnitude to give it
// this sign: abs (a) | signBit (a) restores a.
inline F4 signBit (F4 a) noexcept                     { return { _mm_and_ps (_mm_set1_ps (-0.0f), a.v) }; }
inline F4 operator| (F4 a, F4 b) noexcept             { return { _mm_or_ps (a.v, b.v) }; }
inline F4 operator& (F4 a, F4 b) noexcept             { return { _mm_and_ps (a.v, b.v) }; }
// A lane holding NaN compares false and yields all zeros, here and in the two comparisons below,
// so select then takes its last argument.
inline F4 greater (F4 a, F4 b) noexcept               { return { _mm_cmpgt_ps (a.v, b.v) }; }
inline F4 greaterEqual (F4 a, F4 b) noexcept          { return { _mm_cmpge_ps (a.v, b.v) }; }
inline F4 less (F4 a, F4 b) noexcept                  { return { _mm_cmplt_ps (a.v, b.v) }; }
// mask ? a : b, lane by lane; a mask lane is all ones or all zeros.
inline F4 select (F4 mask, F4 a, F4 b) noexcept       { return { _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)) }; }
// movemask collects the top bit of each lane, so the argument has to be a real comparison mask; a
// plain negative number would count as set.
inline bool anyLane (F4 mask) noexcept                { return _mm_movemask_ps (mask.v) != 0; }
// set_ss clears the upper lanes and unpacklo interleaves the low ones, giving [a, b, 0, 0]. The
// zeros in lanes 2 and 3 mean that sumLanes of a pair is a + b.
inline F4 pair (float a, float b) noexcept            { return { _mm_unpacklo_ps (_mm_set_ss (a), _mm_set_ss (b)) }; }
inline F4 quad (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
inline float lane0 (F4 a) noexcept                    { return _mm_cvtss_f32 (a.v); }
// Shuffle constant 1 brings lane 1 down to lane 0, the one lane cvtss can read; lanes 2 and 3 are
// brought down likewise.
inline float lane1 (F4 a) noexcept                    { return _mm_cvtss_f32 (_mm_shuffle_ps (a.v, a.v, 1)); }
inline float lane2 (F4 a) noexcept                    { return _mm_cvtss_f32 (_mm_movehl_ps (a.v, a.v)); }
inline float lane3 (F4 a) noexcept                    { return _mm_cvtss_f32 (_mm_shuffle_ps (a.v, a.v, 3)); }
// max (lane 0, lane 1), as std::max of the two would give it
inline float maxOfFirstPair (F4 a) noexcept           { return _mm_cvtss_f32 (_mm_max_ss (_mm_shuffle_ps (a.v, a.v, 1), a.v)); }
// [a0, a1, b0, b1] and [a2, a3, b0, b1]
inline F4 lowHalves (F4 a, F4 b) noexcept             { return { _mm_movelh_ps (a.v, b.v) }; }
// _MM_SHUFFLE lists its selectors from the highest lane down, so (1, 0, 3, 2) reads as a2, a3 for
// the low half and b0, b1 for the high half.
inline F4 highLow (F4 a, F4 b) noexcept               { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (1, 0, 3, 2)) }; }
inline F4 laneMask (bool a, bool b, bool c, bool d) noexcept
{
    // -1 is the integer with all 32 bits set, the form select needs; the cast reinterprets the
    // bits without converting them to -1.0f.
    return { _mm_castsi128_ps (_mm_setr_epi32 (a ? -1 : 0, b ? -1 : 0, c ? -1 : 0, d ? -1 : 0)) };
}
// Float addition is not associative, so the grouping (0 + 1) + (2 + 3) is part of the result; the
// fallback uses the same one.
inline float sumLanes (F4 a) noexcept
{
    alignas (16) float t[4];
    _mm_store_ps (t, a.v);
    return (t[0] + t[1]) + (t[2] + t[3]);
}

// Sum of squares of float lanes, kept in double precision.
struct SquareSum
{
    // lo accumulates lanes 0 and 1, hi lanes 2 and 3, since a 128-bit register holds two doubles.
    __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
    void add (F4 a) noexcept
    {
        const __m128d l = _mm_cvtps_pd (a.v), h = _mm_cvtps_pd (_mm_movehl_ps (a.v, a.v));
        // Squaring after the widening is exact: two 24-bit significands give at most 48 bits, and
        // a double holds 53. Rounding enters through the additions alone.
        lo = _mm_add_pd (lo, _mm_mul_pd (l, l));
        hi = _mm_add_pd (hi, _mm_mul_pd (h, h));
    }
    double total() const noexcept
    {
        alignas (16) double t[4];
        _mm_store_pd (t, lo);
        _mm_store_pd (t + 2, hi);
        return (t[0] + t[1]) + (t[2] + t[3]);
    }
};

inline float maxLane (F4 a) noexcept
{
    // Folds the upper half onto the lower, then lane 1 onto lane 0. For [1, 5, 3, 2], b starts
    // with [3, 5] and the result is 5; the upper lanes of b are ignored.
    const __m128 b = _mm_max_ps (a.v, _mm_movehl_ps (a.v, a.v));
    return _mm_cvtss_f32 (_mm_max_ss (b, _mm_shuffle_ps (b, b, 1)));
}

// [p0, p0, p1, p1]
inline F4 loadPairsDoubled (const float* p) noexcept
{
    // Loads exactly eight bytes, so nothing past p[1] is read. The double type is just a carrier:
    // no arithmetic is done on it, and both floats arrive bit for bit.
    const __m128 v = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p)));
    return { _mm_unpacklo_ps (v, v) };
}

// Relies on the default rounding mode of the SSE control register: 2.5 gives 2 and 3.5 gives 4.
// NaN and values outside the int32 range come back as 0x80000000.
inline I4 roundToInt (F4 a) noexcept                  { return { _mm_cvtps_epi32 (a.v) }; }   // nearest, ties to even
inline F4 toFloat (I4 a) noexcept                     { return { _mm_cvtepi32_ps (a.v) }; }
inline I4 operator+ (I4 a, I4 b) noexcept             { return { _mm_add_epi32 (a.v, b.v) }; }
inline I4 operator- (I4 a, I4 b) noexcept             { return { _mm_sub_epi32 (a.v, b.v) }; }
inline I4 operator& (I4 a, I4 b) noexcept             { return { _mm_and_si128 (a.v, b.v) }; }
inline I4 operator| (I4 a, I4 b) noexcept             { return { _mm_or_si128 (a.v, b.v) }; }
inline I4 set1i (int32_t x) noexcept                  { return { _mm_set1_epi32 (x) }; }
template <int n> inline I4 shiftLeft (I4 a) noexcept  { return { _mm_slli_epi32 (a.v, n) }; }
// A logical shift: zeros enter from the left even for negative lanes, so -1 shifted by 23 gives
// 511, not -1. The count is a template argument because it is fixed at compile time.
template <int n> inline I4 shiftRight (I4 a) noexcept { return { _mm_srli_epi32 (a.v, n) }; }
// Reinterprets rather than converts: 1.0f becomes 0x3f800000, where roundToInt would give 1.
// fromBits is the exact inverse.
inline I4 bits (F4 a) noexcept                        { return { _mm_castps_si128 (a.v) }; }
inline F4 fromBits (I4 a) noexcept                    { return { _mm_castsi128_ps (a.v) }; }
#else
struct F4 { float v[4]; static constexpr int width = 4; };
struct I4 { int32_t v[4]; };

// Applies op to matching lanes of a and b; the arithmetic, comparison and bit operators below are
// built on it.
template <typename Op> inline F4 map (F4 a, F4 b, Op op) noexcept
{
    F4 r;
    for (int k = 0; k < 4; ++k) r.v[k] = op (a.v[k], b.v[k]);
    return r;
}
// All ones read as a float is a NaN, so a mask is fit for bit operations and select, not for
// arithmetic or comparison. memcpy reinterprets the bits without breaking the aliasing rules.
inline float maskValue (bool b) noexcept { uint32_t u = b ? 0xffffffffu : 0u; float f; std::memcpy (&f, &u, 4); return f; }
inline uint32_t u32 (float f) noexcept { uint32_t u; std::memcpy (&u, &f, 4); return u; }
inline float f32 (uint32_t u) noexcept { float f; std::memcpy (&f, &u, 4); return f; }

inline F4 load (const float* p) noexcept              { F4 r; std::memcpy (r.v, p, 16); return r; }
inline void store (float* p, F4 a) noexcept           { std::memcpy (p, a.v, 16); }
inline F4 set1 (float x) noexcept                     { return { { x, x, x, x } }; }
inline F4 operator+ (F4 a, F4 b) noexcept             { return map (a, b, [] (float x, float y) { return x + y; }); }
inline F4 operator- (F4 a, F4 b) noexcept             { return map (a, b, [] (float x, float y) { return x - y; }); }
inline F4 operator* (F4 a, F4 b) noexcept             { return map (a, b, [] (float x, float y) { return x * y; }); }
inline F4 operator/ (F4 a, F4 b) noexcept             { return map (a, b, [] (float x, float y) { return x / y; }); }
inline F4 min (F4 a, F4 b) noexcept                   { return map (a, b, [] (float x, float y) { return y < x ? y : x; }); }
inline F4 max (F4 a, F4 b) noexcept                   { return map (a, b, [] (float x, float y) { return y > x ? y : x; }); }
inline F4 operator| (F4 a, F4 b) noexcept             { return map (a, b, [] (float x, float y) { return f32 (u32 (x) | u32 (y)); }); }
inline F4 operator& (F4 a, F4 b) noexcept             { return map (a, b, [] (float x, float y) { return f32 (u32 (x) & u32 (y)); }); }
inline F4 abs (F4 a) noexcept                         { return a & set1 (f32 (0x7fffffffu)); }
inline F4 signBit (F4 a) noexcept                     { return a & set1 (f32 (0x80000000u)); }
inline F4 greater (F4 a, F4 b) noexcept               { return map (a, b, [] (float x, float y) { return maskValue (x > y); }); }
inline F4 greaterEqual (F4 a, F4 b) noexcept          { return map (a, b, [] (float x, float y) { return maskValue (x >= y); }); }
inline F4 less (F4 a, F4 b) noexcept                  { return map (a, b, [] (float x, float y) { return maskValue (x < y); }); }
inline F4 select (F4 mask, F4 a, F4 b) noexcept
{
    F4 r;
    // Tests the whole mask lane and takes a or b entire, whereas the SSE2 version mixes them bit
    // by bit. The two agree because mask lanes are all ones or all zeros.
    for (int k = 0; k < 4; ++k) r.v[k] = u32 (mask.v[k]) != 0 ? a.v[k] : b.v[k];
    return r;
}
inline bool anyLane (F4 mask) noexcept
{
    return (u32 (mask.v[0]) | u32 (mask.v[1]) | u32 (mask.v[2]) | u32 (mask.v[3])) != 0;
}
inline float sumLanes (F4 a) noexcept                 { return (a.v[0] + a.v[1]) + (a.v[2] + a.v[3]); }
inline F4 pair (float a, float b) noexcept            { return { { a, b, 0.0f, 0.0f } }; }
inline F4 quad (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
inline float lane0 (F4 a) noexcept                    { return a.v[0]; }
inline float lane1 (F4 a) noexcept                    { return a.v[1]; }
inline float lane2 (F4 a) noexcept                    { return a.v[2]; }
inline float lane3 (F4 a) noexcept                    { return a.v[3]; }
inline float maxOfFirstPair (F4 a) noexcept           { return std::max (a.v[0], a.v[1]); }
inline F4 lowHalves (F4 a, F4 b) noexcept             { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
inline F4 highLow (F4 a, F4 b) noexcept               { return { { a.v[2], a.v[3], b.v[0], b.v[1] } }; }
inline F4 laneMask (bool a, bool b, bool c, bool d) noexcept
{
    return { { maskValue (a), maskValue (b), maskValue (c), maskValue (d) } };
}

struct SquareSum
{
    double t[4] = {};
    // The cast on the first factor makes the whole product double; without it the square would be
    // rounded to float before being added.
    void add (F4 a) noexcept { for (int k = 0; k < 4; ++k) t[k] += (double) a.v[k] * a.v[k]; }
    double total() const noexcept { return (t[0] + t[2]) + (t[1] + t[3]); }
};

inline float maxLane (F4 a) noexcept
{
    return std::max (std::max (a.v[0], a.v[1]), std::max (a.v[2], a.v[3]));
}

inline F4 loadPairsDoubled (const float* p) noexcept  { return { { p[0], p[0], p[1], p[1] } }; }

inline I4 roundToInt (F4 a) noexcept
{
    I4 r;
    // nearbyint follows the current rounding mode, by default nearest with ties to even. The cast
    // to int32_t is undefined for NaN or out-of-range values, so callers must keep lanes within
    // range.
    for (int k = 0; k < 4; ++k) r.v[k] = (int32_t) std::nearbyint (a.v[k]);
    return r;
}
inline F4 toFloat (I4 a) noexcept                     { F4 r; for (int k = 0; k < 4; ++k) r.v[k] = (float) a.v[k]; return r; }
// Adding as unsigned makes overflow wrap, as the SSE2 instruction does; signed overflow would be
// undefined. Subtraction below does the same.
inline I4 operator+ (I4 a, I4 b) noexcept             { I4 r; for (int k = 0; k < 4; ++k) r.v[k] = (int32_t) ((uint32_t) a.v[k] + (uint32_t) b.v[k]); return r; }
inline I4 operator- (I4 a, I4 b) noexcept             { I4 r; for (int k = 0; k < 4; ++k) r.v[k] = (int32_t) ((uint32_t) a.v[k] - (uint32_t) b.v[k]); return r; }
inline I4 operator& (I4 a, I4 b) noexcept             { I4 r; for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] & b.v[k]; return r; }
inline I4 operator| (I4 a, I4 b) noexcept             { I4 r; for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] | b.v[k]; return r; }
inline I4 set1i (int32_t x) noexcept                  { return { { x, x, x, x } }; }
// Shifts as unsigned so that negative lanes and bits moved into the sign position are well
// defined. For example, 127 shifted left by 23 gives 0x3f800000, the bits of 1.0f.
template <int n> inline I4 shiftLeft (I4 a) noexcept  { I4 r; for (int k = 0; k < 4; ++k) r.v[k] = (int32_t) ((uint32_t) a.v[k] << n); return r; }
// The unsigned cast brings in zeros from the left; shifting the signed value would copy the sign
// bit instead.
template <int n> inline I4 shiftRight (I4 a) noexcept { I4 r; for (int k = 0; k < 4; ++k) r.v[k] = (int32_t) ((uint32_t) a.v[k] >> n); return r; }
inline I4 bits (F4 a) noexcept                        { I4 r; std::memcpy (r.v, a.v, 16); return r; }
inline F4 fromBits (I4 a) noexcept                    { F4 r; std::memcpy (r.v, a.v, 16); return r; }
#endif

// The per-input-sample values of 4 >> order input samples, each repeated 2^order times
// (one per oversampled sample).
template <int order> inline F4 spread (const float* p) noexcept
{
    // Order 2 reads one float and fills four lanes with it; the other branch reads two and gives
    // [p0, p0, p1, p1], which is right for order 1. So order has to be 1 or 2.
    if constexpr (order == 2)
        return set1 (p[0]);
    else
        return loadPairsDoubled (p);
}

//==============================================================================
using V = F4;
using VI = I4;
#include "processor/TopDownSimdMaths.inc"
} // namespace tdsimd

//==============================================================================
// Eight lanes for the bulk passes on CPUs with AVX2, chosen at run time. Only plain AVX2
// arithmetic (no fused multiply-add), so every lane computes exactly what a four-lane or a
// scalar evaluation computes.
#if LN27_SIMD_SSE2 && (defined(__GNUC__) || defined(__clang__) || defined(_MSC_VER))
 #define LN27_SIMD_AVX2 1
 #include <immintrin.h>
 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
 #elif defined(__GNUC__)
  #pragma GCC push_options
  #pragma GCC target ("avx2")
 #endif

namespace tdsimd::avx2
{
// Functions here may run only after cpuHasAvx2() has returned true, as other CPUs fault on the
// instructions. Inside this namespace the names hide the four-lane ones, which is how load and
// set1, whose arguments are the same at both widths, resolve to F8.
struct F8 { __m256 v; static constexpr int width = 8; };
struct I8 { __m256i v; };

inline F8 load (const float* p) noexcept              { return { _mm256_loadu_ps (p) }; }
inline void store (float* p, F8 a) noexcept           { _mm256_storeu_ps (p, a.v); }
inline F8 set1 (float x) noexcept                     { return { _mm256_set1_ps (x) }; }
inline F8 operator+ (F8 a, F8 b) noexcept             { return { _mm256_add_ps (a.v, b.v) }; }
inline F8 operator- (F8 a, F8 b) noexcept             { return { _mm256_sub_ps (a.v, b.v) }; }
inline F8 operator* (F8 a, F8 b) noexcept             { return { _mm256_mul_ps (a.v, b.v) }; }
inline F8 operator/ (F8 a, F8 b) noexcept             { return { _mm256_div_ps (a.v, b.v) }; }
inline F8 min (F8 a, F8 b) noexcept                   { return { _mm256_min_ps (a.v, b.v) }; }
inline F8 max (F8 a, F8 b) noexcept                   { return { _mm256_max_ps (a.v, b.v) }; }
inline F8 abs (F8 a) noexcept                         { return { _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a.v) }; }
inline F8 signBit (F8 a) noexcept                     { return { _mm256_and_ps (_mm256_set1_ps (-0.0f), a.v) }; }
inline F8 operator| (F8 a, F8 b) noexcept             { return { _mm256_or_ps (a.v, b.v) }; }
inline F8 operator& (F8 a, F8 b) noexcept             { return { _mm256_and_ps (a.v, b.v) }; }
// The OQ predicates are ordered: a lane with NaN on either side gives all zeros, matching the
// scalar operators.
inline F8 greater (F8 a, F8 b) noexcept               { return { _mm256_cmp_ps (a.v, b.v, _CMP_GT_OQ) }; }
inline F8 greaterEqual (F8 a, F8 b) noexcept          { return { _mm256_cmp_ps (a.v, b.v, _CMP_GE_OQ) }; }
inline F8 less (F8 a, F8 b) noexcept                  { return { _mm256_cmp_ps (a.v, b.v, _CMP_LT_OQ) }; }
// blendv takes its second argument where the mask is set, hence b before a. It looks at just the
// top bit of each mask lane, which is enough for comparison masks.
inline F8 select (F8 mask, F8 a, F8 b) noexcept       { return { _mm256_blendv_ps (b.v, a.v, mask.v) }; }
inline bool anyLane (F8 mask) noexcept                { return _mm256_movemask_ps (mask.v) != 0; }
inline float sumLanes (F8 a) noexcept
{
    // _mm256_store_ps faults on an address that is not a multiple of 32, so the alignment is
    // required.
    alignas (32) float t[8];
    _mm256_store_ps (t, a.v);
    // Grouped as the four-lane sum of the low half plus that of the high half, so it equals adding
    // the two F4 sumLanes results.
    return ((t[0] + t[1]) + (t[2] + t[3])) + ((t[4] + t[5]) + (t[6] + t[7]));
}
inline float maxLane (F8 a) noexcept
{
    // Halves the candidates each time, eight to four to two to one. For [1, 9, 2, 3, 4, 5, 6, 7],
    // b is [4, 9, 6, 7], c starts with [6, 9], and the result is 9.
    const __m128 b = _mm_max_ps (_mm256_castps256_ps128 (a.v), _mm256_extractf128_ps (a.v, 1));
    const __m128 c = _mm_max_ps (b, _mm_movehl_ps (b, b));
    return _mm_cvtss_f32 (_mm_max_ss (c, _mm_shuffle_ps (c, c, 1)));
}

inline I8 roundToInt (F8 a) noexcept                  { return { _mm256_cvtps_epi32 (a.v) }; }
inline F8 toFloat (I8 a) noexcept                     { return { _mm256_cvtepi32_ps (a.v) }; }
inline I8 operator+ (I8 a, I8 b) noexcept             { return { _mm256_add_epi32 (a.v, b.v) }; }
inline I8 operator- (I8 a, I8 b) noexcept             { return { _mm256_sub_epi32 (a.v, b.v) }; }
inline I8 operator& (I8 a, I8 b) noexcept             { return { _mm256_and_si256 (a.v, b.v) }; }
inline I8 operator| (I8 a, I8 b) noexcept             { return { _mm256_or_si256 (a.v, b.v) }; }
inline I8 set1i (int32_t x) noexcept                  { return { _mm256_set1_epi32 (x) }; }
template <int n> inline I8 shiftLeft (I8 a) noexcept  { return { _mm256_slli_epi32 (a.v, n) }; }
// Logical like the four-lane version, so the sign bit is not extended.
template <int n> inline I8 shiftRight (I8 a) noexcept { return { _mm256_srli_epi32 (a.v, n) }; }
inline I8 bits (F8 a) noexcept                        { return { _mm256_castps_si256 (a.v) }; }
inline F8 fromBits (I8 a) noexcept                    { return { _mm256_castsi256_ps (a.v) }; }

// The per-input-sample values of 8 >> order input samples, each repeated 2^order times.
template <int order> inline F8 spread (const float* p) noexcept
{
    if constexpr (order == 2)
    {
        // Reads just p[0] and p[1]. The widening cast leaves the upper 128 bits undefined, which
        // is harmless because the permutation below picks indices 0 and 1 alone.
        const __m256 pair = _mm256_castps128_ps256 (_mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p))));
        // This permutation can move a float across the two 128-bit halves, which the ordinary
        // shuffles cannot; p[1] has to reach lanes 4 to 7.
        return { _mm256_permutevar8x32_ps (pair, _mm256_setr_epi32 (0, 0, 0, 0, 1, 1, 1, 1)) };
    }
    else
    {
        // Reads four floats, each doubled below, so this branch suits order 1. Indices 0 to 3
        // again stay clear of the undefined upper half.
        const __m256 four = _mm256_castps128_ps256 (_mm_loadu_ps (p));
        return { _mm256_permutevar8x32_ps (four, _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3)) };
    }
}

using V = F8;
using VI = I8;
#include "processor/TopDownSimdMaths.inc"
} // namespace tdsimd::avx2

 #if defined(__clang__)
  #pragma clang attribute pop
 #elif defined(__GNUC__)
  #pragma GCC pop_options
 #endif
#else
 // With 0 the namespace tdsimd::avx2 does not exist, so any code naming it must sit under #if
 // LN27_SIMD_AVX2; a run-time check alone would not compile.
 #define LN27_SIMD_AVX2 0
#endif

namespace tdsimd
{
// True when this CPU (and its operating system) runs AVX2 code.
bool cpuHasAvx2() noexcept;

// The Top Down core's bulk passes run eight lanes wide when the CPU allows it and this is
// not switched off (for comparisons); either width gives the same results to the bit.
void allowWideLanes (bool allowed) noexcept;
// Differs from cpuHasAvx2() in that it also respects allowWideLanes, so it can be false on a CPU
// that has AVX2.
bool wideLanesInUse() noexcept;
}
