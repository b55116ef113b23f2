#pragma once

// Four-lane float arithmetic and the transcendental functions the Top Down core evaluates in
// bulk. SSE2 on x86-64 (every x64 CPU has it); elsewhere a plain four-float fallback with the
// same results. The functions are accurate to a few ulp of float over the ranges the core
// uses; the tests measure them against double precision.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #define LN27_SIMD_SSE2 1
 #include <emmintrin.h>
#else
 #define LN27_SIMD_SSE2 0
#endif

namespace tdsimd
{
#if LN27_SIMD_SSE2
struct F4 { __m128 v; };
struct I4 { __m128i v; };

inline F4 load (const float* p) noexcept              { return { _mm_loadu_ps (p) }; }
inline void store (float* p, F4 a) noexcept           { _mm_storeu_ps (p, a.v); }
inline F4 set1 (float x) noexcept                     { return { _mm_set1_ps (x) }; }
inline F4 operator+ (F4 a, F4 b) noexcept             { return { _mm_add_ps (a.v, b.v) }; }
inline F4 operator- (F4 a, F4 b) noexcept             { return { _mm_sub_ps (a.v, b.v) }; }
inline F4 operator* (F4 a, F4 b) noexcept             { return { _mm_mul_ps (a.v, b.v) }; }
inline F4 operator/ (F4 a, F4 b) noexcept             { return { _mm_div_ps (a.v, b.v) }; }
inline F4 min (F4 a, F4 b) noexcept                   { return { _mm_min_ps (a.v, b.v) }; }
inline F4 max (F4 a, F4 b) noexcept                   { return { _mm_max_ps (a.v, b.v) }; }
inline F4 abs (F4 a) noexcept                         { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
inline F4 signBit (F4 a) noexcept                     { return { _mm_and_ps (_mm_set1_ps (-0.0f), a.v) }; }
inline F4 operator| (F4 a, F4 b) noexcept             { return { _mm_or_ps (a.v, b.v) }; }
inline F4 operator& (F4 a, F4 b) noexcept             { return { _mm_and_ps (a.v, b.v) }; }
inline F4 greater (F4 a, F4 b) noexcept               { return { _mm_cmpgt_ps (a.v, b.v) }; }
inline F4 greaterEqual (F4 a, F4 b) noexcept          { return { _mm_cmpge_ps (a.v, b.v) }; }
inline F4 less (F4 a, F4 b) noexcept                  { return { _mm_cmplt_ps (a.v, b.v) }; }
// mask ? a : b, lane by lane; a mask lane is all ones or all zeros.
inline F4 select (F4 mask, F4 a, F4 b) noexcept       { return { _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)) }; }
inline bool anyLane (F4 mask) noexcept                { return _mm_movemask_ps (mask.v) != 0; }
inline F4 pair (float a, float b) noexcept            { return { _mm_unpacklo_ps (_mm_set_ss (a), _mm_set_ss (b)) }; }
inline F4 quad (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
inline float lane0 (F4 a) noexcept                    { return _mm_cvtss_f32 (a.v); }
inline float lane1 (F4 a) noexcept                    { return _mm_cvtss_f32 (_mm_shuffle_ps (a.v, a.v, 1)); }
inline float lane2 (F4 a) noexcept                    { return _mm_cvtss_f32 (_mm_movehl_ps (a.v, a.v)); }
inline float lane3 (F4 a) noexcept                    { return _mm_cvtss_f32 (_mm_shuffle_ps (a.v, a.v, 3)); }
// max (lane 0, lane 1), as std::max of the two would give it
inline float maxOfFirstPair (F4 a) noexcept           { return _mm_cvtss_f32 (_mm_max_ss (_mm_shuffle_ps (a.v, a.v, 1), a.v)); }
// [a0, a1, b0, b1]
inline F4 lowHalves (F4 a, F4 b) noexcept             { return { _mm_movelh_ps (a.v, b.v) }; }
inline F4 laneMask (bool a, bool b, bool c, bool d) noexcept
{
    return { _mm_castsi128_ps (_mm_setr_epi32 (a ? -1 : 0, b ? -1 : 0, c ? -1 : 0, d ? -1 : 0)) };
}
// a > b ? x : y without a branch
inline float ifGreater (float a, float b, float x, float y) noexcept
{
    const __m128 m = _mm_cmpgt_ss (_mm_set_ss (a), _mm_set_ss (b));
    return _mm_cvtss_f32 (_mm_or_ps (_mm_and_ps (m, _mm_set_ss (x)), _mm_andnot_ps (m, _mm_set_ss (y))));
}
inline float sumLanes (F4 a) noexcept
{
    alignas (16) float t[4];
    _mm_store_ps (t, a.v);
    return (t[0] + t[1]) + (t[2] + t[3]);
}

// Sum of squares of float lanes, kept in double precision.
struct SquareSum
{
    __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
    void add (F4 a) noexcept
    {
        const __m128d l = _mm_cvtps_pd (a.v), h = _mm_cvtps_pd (_mm_movehl_ps (a.v, a.v));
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
    const __m128 b = _mm_max_ps (a.v, _mm_movehl_ps (a.v, a.v));
    return _mm_cvtss_f32 (_mm_max_ss (b, _mm_shuffle_ps (b, b, 1)));
}

// [p0, p0, p1, p1]
inline F4 loadPairsDoubled (const float* p) noexcept
{
    const __m128 v = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p)));
    return { _mm_unpacklo_ps (v, v) };
}

inline I4 roundToInt (F4 a) noexcept                  { return { _mm_cvtps_epi32 (a.v) }; }   // nearest, ties to even
inline F4 toFloat (I4 a) noexcept                     { return { _mm_cvtepi32_ps (a.v) }; }
inline I4 operator+ (I4 a, I4 b) noexcept             { return { _mm_add_epi32 (a.v, b.v) }; }
inline I4 operator- (I4 a, I4 b) noexcept             { return { _mm_sub_epi32 (a.v, b.v) }; }
inline I4 operator& (I4 a, I4 b) noexcept             { return { _mm_and_si128 (a.v, b.v) }; }
inline I4 operator| (I4 a, I4 b) noexcept             { return { _mm_or_si128 (a.v, b.v) }; }
inline I4 set1i (int32_t x) noexcept                  { return { _mm_set1_epi32 (x) }; }
template <int n> inline I4 shiftLeft (I4 a) noexcept  { return { _mm_slli_epi32 (a.v, n) }; }
template <int n> inline I4 shiftRight (I4 a) noexcept { return { _mm_srli_epi32 (a.v, n) }; }
inline I4 bits (F4 a) noexcept                        { return { _mm_castps_si128 (a.v) }; }
inline F4 fromBits (I4 a) noexcept                    { return { _mm_castsi128_ps (a.v) }; }
#else
struct F4 { float v[4]; };
struct I4 { int32_t v[4]; };

template <typename Op> inline F4 map (F4 a, F4 b, Op op) noexcept
{
    F4 r;
    for (int k = 0; k < 4; ++k) r.v[k] = op (a.v[k], b.v[k]);
    return r;
}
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
inline F4 laneMask (bool a, bool b, bool c, bool d) noexcept
{
    return { { maskValue (a), maskValue (b), maskValue (c), maskValue (d) } };
}
inline float ifGreater (float a, float b, float x, float y) noexcept { return a > b ? x : y; }

struct SquareSum
{
    double t[4] = {};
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
    for (int k = 0; k < 4; ++k) r.v[k] = (int32_t) std::nearbyint (a.v[k]);
    return r;
}
inline F4 toFloat (I4 a) noexcept                     { F4 r; for (int k = 0; k < 4; ++k) r.v[k] = (float) a.v[k]; return r; }
inline I4 operator+ (I4 a, I4 b) noexcept             { I4 r; for (int k = 0; k < 4; ++k) r.v[k] = (int32_t) ((uint32_t) a.v[k] + (uint32_t) b.v[k]); return r; }
inline I4 operator- (I4 a, I4 b) noexcept             { I4 r; for (int k = 0; k < 4; ++k) r.v[k] = (int32_t) ((uint32_t) a.v[k] - (uint32_t) b.v[k]); return r; }
inline I4 operator& (I4 a, I4 b) noexcept             { I4 r; for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] & b.v[k]; return r; }
inline I4 operator| (I4 a, I4 b) noexcept             { I4 r; for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] | b.v[k]; return r; }
inline I4 set1i (int32_t x) noexcept                  { return { { x, x, x, x } }; }
template <int n> inline I4 shiftLeft (I4 a) noexcept  { I4 r; for (int k = 0; k < 4; ++k) r.v[k] = (int32_t) ((uint32_t) a.v[k] << n); return r; }
template <int n> inline I4 shiftRight (I4 a) noexcept { I4 r; for (int k = 0; k < 4; ++k) r.v[k] = (int32_t) ((uint32_t) a.v[k] >> n); return r; }
inline I4 bits (F4 a) noexcept                        { I4 r; std::memcpy (r.v, a.v, 16); return r; }
inline F4 fromBits (I4 a) noexcept                    { F4 r; std::memcpy (r.v, a.v, 16); return r; }
#endif

//==============================================================================
// x = 2^e · (1 + t), with 1 + t in [√½, √2). Positive normal x only.
struct Split { F4 e; F4 t; };

inline Split splitExponent (F4 x) noexcept
{
    const I4 b = bits (x);
    const I4 e = shiftRight<23> (b) - set1i (126);                                   // x = 2^e · m, m in [½, 1)
    F4 m = fromBits ((b & set1i (0x007fffff)) | set1i (0x3f000000));
    const F4 low = less (m, set1 (0.707106781186547524f));
    const F4 ef = toFloat (e) - (low & set1 (1.0f));
    m = m + (low & m);                                                              // doubles m where it is below √½
    return { ef, m - set1 (1.0f) };
}

// ln (1 + t) for t in [√½ − 1, √2 − 1).
inline F4 log1pSmall (F4 t) noexcept
{
    const F4 z = t * t;
    F4 y = set1 (7.0376836292e-2f);
    y = y * t + set1 (-1.1514610310e-1f);
    y = y * t + set1 (1.1676998740e-1f);
    y = y * t + set1 (-1.2420140846e-1f);
    y = y * t + set1 (1.4249322787e-1f);
    y = y * t + set1 (-1.6668057665e-1f);
    y = y * t + set1 (2.0000714765e-1f);
    y = y * t + set1 (-2.4999993993e-1f);
    y = y * t + set1 (3.3333331174e-1f);
    y = y * t * z;
    y = y - set1 (0.5f) * z;
    return t + y;
}

// scale · log_b (x) for positive normal x, where scale/ln b is given as perNat and
// scale · log_b 2 as perOctave.
inline F4 scaledLog (F4 x, float perOctave, float perNat) noexcept
{
    const Split s = splitExponent (x);
    return s.e * set1 (perOctave) + log1pSmall (s.t) * set1 (perNat);
}

// 20 · log10 (x), x positive and normal.
inline F4 decibels (F4 x) noexcept
{
    return scaledLog (x, 6.0205999132796239f, 8.6858896380650366f);
}

// 2^n · p for integer n in [−125, 127].
inline F4 scaleByPowerOfTwo (F4 p, I4 n) noexcept
{
    return fromBits (bits (p) + shiftLeft<23> (n));
}

// 2^r for r in [−½, ½].
inline F4 exp2Small (F4 r) noexcept
{
    F4 y = set1 (1.535336188319500e-4f);
    y = y * r + set1 (1.339887440266574e-3f);
    y = y * r + set1 (9.618437357674640e-3f);
    y = y * r + set1 (5.550332471162809e-2f);
    y = y * r + set1 (2.402264791363012e-1f);
    y = y * r + set1 (6.931472028550421e-1f);
    return y * r + set1 (1.0f);
}

// e^x. Results below 2^−125 come out as 2^−125 · something tiny or 0; above 2^127 they saturate.
inline F4 exp (F4 x) noexcept
{
    x = min (max (x, set1 (-86.0f)), set1 (88.0f));
    const I4 n = roundToInt (x * set1 (1.44269504088896341f));
    const F4 nf = toFloat (n);
    // ln 2 in two parts, so that n · 0.693359375 is exact.
    const F4 r = (x - nf * set1 (0.693359375f)) - nf * set1 (-2.12194440e-4f);
    const F4 z = r * r;
    F4 y = set1 (1.9875691500e-4f);
    y = y * r + set1 (1.3981999507e-3f);
    y = y * r + set1 (8.3334519073e-3f);
    y = y * r + set1 (4.1665795894e-2f);
    y = y * r + set1 (1.6666665459e-1f);
    y = y * r + set1 (5.0000001201e-1f);
    y = y * z + r + set1 (1.0f);
    return scaleByPowerOfTwo (y, n);
}

// 10^(dB / 20) = 2^(dB · log2 (10) / 20). The product is formed in two parts (the constant's
// first 12 bits times the first 12 bits of dB are exact), so the range reduction loses nothing
// and the result stays within about two ulp for any dB down to −750.
inline F4 gainFromDecibels (F4 db) noexcept
{
    constexpr float c = 0.16609640474436813f;
    constexpr float cHigh = 2721.0f / 16384.0f;
    constexpr float cLow = (float) (0.16609640474436813 - 2721.0 / 16384.0);
    db = min (max (db, set1 (-750.0f)), set1 (760.0f));
    const F4 split = db * set1 (4097.0f);
    const F4 high = split - (split - db);
    const F4 low = db - high;
    const F4 a = high * set1 (cHigh);
    const F4 b = high * set1 (cLow) + low * set1 (c);
    const I4 n = roundToInt (a + b);
    const F4 r = (a - toFloat (n)) + b;
    return scaleByPowerOfTwo (exp2Small (r), n);
}

// x^p for positive normal x and |p · log2 x| < 125. p is split so that the integer part of
// the exponent is taken exactly, keeping the result within about two ulp.
inline F4 power (F4 x, float p) noexcept
{
    const float pHigh = (float) (int32_t) (p * 4096.0f) / 4096.0f;   // 12 bits: pHigh · e is exact
    const float pLow = p - pHigh;
    const Split s = splitExponent (x);
    const F4 a = s.e * set1 (pHigh);
    const F4 b = s.e * set1 (pLow) + log1pSmall (s.t) * set1 (p * 1.44269504088896341f);
    const I4 n = roundToInt (a + b);
    const F4 r = (a - toFloat (n)) + b;
    return scaleByPowerOfTwo (exp2Small (r), n);
}

// tanh (x) for any finite x.
inline F4 tanh (F4 x) noexcept
{
    const F4 z = abs (x);
    const F4 s = x * x;
    F4 p = set1 (-5.70498872745e-3f);
    p = p * s + set1 (2.06390887954e-2f);
    p = p * s + set1 (-5.37397155531e-2f);
    p = p * s + set1 (1.33314422036e-1f);
    p = p * s + set1 (-3.33332819422e-1f);
    p = p * s * x + x;

    const F4 large = greaterEqual (z, set1 (0.625f));
    if (! anyLane (large))
        return p;

    // 1 − 2 / (e^2|x| + 1), carrying the sign of x; beyond 9 the result rounds to ±1.
    const F4 e = exp (min (z, set1 (9.0f)) * set1 (2.0f));
    const F4 q = set1 (1.0f) - set1 (2.0f) / (e + set1 (1.0f));
    return select (large, q | signBit (x), p);
}
} // namespace tdsimd
