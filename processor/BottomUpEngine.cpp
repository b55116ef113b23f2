/*
 * Raises quiet passages by adding a filtered, gain-dependent copy of the delayed signal to that
 * signal. process cuts a block into chunks; for each, the detector reads the undelayed input, a
 * static law turns its level into a wanted lift, followLift smooths that lift over time, and
 * renderChunk mixes the result. The stages hand their arrays on through the scratch members, so
 * their order is fixed. Envelopes, glides and filter memories are kept in members between chunks,
 * and a block boundary restarts none of them. prepare has to run first, because it sizes the
 * lookahead rings.
 */
#include "processor/BottomUpEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define LN27_BOTTOM_UP_SSE 1
#else
 #define LN27_BOTTOM_UP_SSE 0
#endif

namespace
{
    // Above this the rings would need absurd amounts of memory; such a rate is treated as this.
    constexpr double maximumSampleRate = 1536000.0;

    // NaN passes through unchanged, as both comparisons fail, so finiteOr has to be applied before
    // this.
    inline float clampf (float x, float lo, float hi) noexcept { return x < lo ? lo : (x > hi ? hi : x); }

    float finiteOr (float x, float fallback) noexcept { return std::isfinite (x) ? x : fallback; }

    // Keeps every later formula finite whatever a caller hands in.
    BottomUpSnapshot sanitised (const BottomUpSnapshot& in) noexcept
    {
        // A default-constructed snapshot supplies the replacement for a value that is NaN or
        // infinite.
        const BottomUpSnapshot d;
        BottomUpSnapshot s = in;
        s.inputDb = clampf (finiteOr (in.inputDb, d.inputDb), -100.0f, 100.0f);
        s.outputDb = clampf (finiteOr (in.outputDb, d.outputDb), -100.0f, 100.0f);
        s.thresholdDb = clampf (finiteOr (in.thresholdDb, d.thresholdDb), -200.0f, 200.0f);
        s.floorDb = clampf (finiteOr (in.floorDb, d.floorDb), -200.0f, 200.0f);
        s.rangeDb = clampf (finiteOr (in.rangeDb, d.rangeDb), -100.0f, 100.0f);
        // These bounds only keep the arithmetic finite; the narrower limits sit where the values
        // are used, such as a ratio of at least 1 in processChunk.
        s.upwardRatio = clampf (finiteOr (in.upwardRatio, d.upwardRatio), -1000.0f, 1000.0f);
        s.focus = clampf (finiteOr (in.focus, d.focus), -100.0f, 100.0f);
        s.releaseMs = clampf (finiteOr (in.releaseMs, d.releaseMs), -1.0e6f, 1.0e6f);
        s.hpfHz = clampf (finiteOr (in.hpfHz, d.hpfHz), -1.0f, 1.0e7f);
        s.wetMix = clampf (finiteOr (in.wetMix, d.wetMix), 0.0f, 1.0f);
        s.colourIndex = in.colourIndex < 0 ? 0 : (in.colourIndex > 2 ? 2 : in.colourIndex);
        return s;
    }

    // A glide whose next step no longer changes its value stays where it is for good.
    inline bool isSettled (float value, float target, float smoothing) noexcept
    {
        // Uses the same expression as the glides in renderChunk, so skipping a settled glide gives
        // the value that running it would. A glide may settle a rounding step away from its
        // target, which a plain comparison with the target would miss.
        return value + (target - value) * smoothing == value;
    }

    float onePole (double seconds, double rate) noexcept
    {
        // The share of a distance that is left after one sample; after the given time about 37 %
        // remains. 25 ms at 48 kHz gives exp (-1/1200), about 0.99917.
        return (float) std::exp (-1.0 / (seconds * rate));
    }
}

//==============================================================================
// The passes over a chunk that carry no state between samples, written as plain selects over
// whole groups of eight so that they vectorise. (GCC needs -fno-trapping-math, set for this
// file, to evaluate both sides of a select; it changes no result.)
namespace
{
    inline float minOf (float a, float b) noexcept { return b < a ? b : a; }
    inline float maxOf (float a, float b) noexcept { return a < b ? b : a; }
    inline float clampOf (float x, float lo, float hi) noexcept { return minOf (maxOf (x, lo), hi); }

    inline float floatFromBits (std::uint32_t b) noexcept { float f; std::memcpy (&f, &b, sizeof f); return f; }
    inline std::uint32_t bitsFromFloat (float f) noexcept { std::uint32_t b; std::memcpy (&b, &f, sizeof b); return b; }

    // 20 log10 x for a positive normal x: the natural logarithm from the exponent and the
    // Cephes logf polynomial on a mantissa in [sqrt 1/2, sqrt 2), within a few ulps of the
    // library's, with no calls or branches.
    inline float decibelsOfPositive (float x) noexcept
    {
        // The offset makes the exponent field roll over at sqrt 1/2 times a power of two and not
        // at the power itself, which keeps m small on both sides of 1. For x = 1.5 this gives e =
        // 1 and m = -0.25; for x = 0.5, e = -1 and m = 0.
        const std::uint32_t shifted = bitsFromFloat (x) + (0x3f800000u - 0x3f3504f3u);
        const float e = (float) ((int) (shifted >> 23) - 127);
        const float m = floatFromBits ((shifted & 0x007fffffu) + 0x3f3504f3u) - 1.0f;
        const float z = m * m;

        float y = 7.0376836292e-2f;
        y = y * m - 1.1514610310e-1f;
        y = y * m + 1.1676998740e-1f;
        y = y * m - 1.2420140846e-1f;
        y = y * m + 1.4249322787e-1f;
        y = y * m - 1.6668057665e-1f;
        y = y * m + 2.0000714765e-1f;
        y = y * m - 2.4999993993e-1f;
        y = y * m + 3.3333331174e-1f;
        y = y * m * z;
        // ln 2 is applied in two parts: the large one below has so few bits that its product with
        // e is exact, and this small remainder goes in first, while the sum is still small.
        y += -2.12194440e-4f * e;
        y += -0.5f * z;

        float ln = m + y;
        ln += 0.693359375f * e;
        return ln * 8.68588963806503655f;   // 20 / ln 10
    }

    // 10^(dB/20) for dB >= 0 (up to about 760): 2^k times the Cephes exp2f polynomial on the
    // fraction in [-1/2, 1/2].
    inline float gainOfNonNegativeDecibels (float db) noexcept
    {
        const float y = db * 0.166096404744368118f;   // log2(10) / 20
        // The cast truncates towards zero, which rounds to nearest only for y >= 0; that is why
        // negative decibels are not allowed. For 6 dB, y is about 0.9966, so k = 1 and f =
        // -0.0034, and the result is 0.9976 * 2, about 1.995.
        const float k = (float) (int) (y + 0.5f);
        const float f = y - k;

        float p = 1.535336188319500e-4f;
        p = p * f + 1.339887440266574e-3f;
        p = p * f + 9.618437357674640e-3f;
        p = p * f + 5.550332471162809e-2f;
        p = p * f + 2.402264791363012e-1f;
        p = p * f + 6.931472028550421e-1f;
        const float mantissa = 1.0f + f * p;
        // Adding k to the exponent field multiplies by 2^k without a call.
        return floatFromBits (bitsFromFloat (mantissa) + ((std::uint32_t) (int) k << 23));
    }

    // Level in dB and transient indicator from the envelopes of a chunk, in whole groups of 8.
    void levelsOf (const float* __restrict envelope, const float* __restrict slow, float* __restrict levelDb,
                   float* __restrict transient, int groups) noexcept
    {
        for (int group = 0; group < groups; ++group)
            for (int k = 0; k < 8; ++k)
            {
                const int i = group * 8 + k;
                const float env = envelope[i];
                // The floor of 1e-6, or -120 dB, keeps the logarithm's argument positive and
                // normal even in digital silence.
                const float envDb = decibelsOfPositive (maxOf (env, 1.0e-6f));
                const float slowDb = decibelsOfPositive (maxOf (slow[i], 1.0e-6f));
                levelDb[i] = env > 1.0e-6f ? envDb : -120.0f;
                // Counts how far the fast envelope stands above the slow one: nothing up to 2 dB,
                // full at 8 dB, and 0.5 at 5 dB.
                const float t = clampOf ((envDb - slowDb - 2.0f) / 6.0f, 0.0f, 1.0f);
                // At or below -100 dB a rise counts as noise floor and not as a transient.
                transient[i] = env <= 1.0e-5f ? 0.0f : t;
            }
    }

    // The lift the gain law asks for at each level, before the gate and the focus: the 6 dB soft
    // knee, the soft range limit and the fade-in over the 8 dB above the gate level.
    void staticLiftOf (const float* __restrict levelDb, float* __restrict lift, int groups, float threshold,
                       float slope, float range, float gateLevel) noexcept
    {
        // The limit is rounded over 3 dB centred on the range.
        const float cornerLow = range - 1.5f, cornerHigh = range + 1.5f;
        for (int group = 0; group < groups; ++group)
            for (int k = 0; k < 8; ++k)
            {
                const int i = group * 8 + k;
                const float level = levelDb[i];

                const float under = threshold - level;
                const float knee = under + 3.0f;
                // This parabola meets the straight line at both ends of the knee: 0 at 3 dB above
                // the threshold, and slope * 3 at 3 dB below it. With ratio 3, slope is 2/3 and
                // the lift exactly at the threshold is 0.5 dB.
                const float soft = slope * knee * knee / 12.0f;
                float up = under >= 3.0f ? slope * under : soft;
                up = under > -3.0f ? up : 0.0f;

                const float over = up - cornerLow;
                // At the lower corner nothing is taken off, and at the upper one 1.5 dB is, which
                // lands on range with a flat tangent. With range 10, a wanted 10 dB becomes 9.625
                // dB.
                const float rounded = up - over * over / 6.0f;
                float limited = up > cornerLow ? rounded : up;
                limited = up > cornerHigh ? range : limited;
                // For a range under 1.5 dB the rounding turns a wanted lift of 0 slightly
                // negative, so the result is held at 0 from below.
                up = maxOf (minOf (limited, range), 0.0f);

                // A smoothstep: no lift at the gate level, half of it 4 dB above and the full
                // amount from 8 dB, so the lift fades out towards the noise floor without a
                // corner.
                const float f = clampOf ((level - gateLevel) * 0.125f, 0.0f, 1.0f);
                lift[i] = up * (f * f * (3.0f - 2.0f * f));
            }
    }

    // The per-sample terms of the audio path that need no state: the raw (un-gained) delayed
    // signal, the link's inverse input gain, and the lift signal (G - 1) times the delayed
    // signal, laid out as left, right, left, right for the four colour lanes.
    void delayedTerms (const float* __restrict delayedL, const float* __restrict delayedR,
                       const float* __restrict inputGain, const float* __restrict liftFactor,
                       float* __restrict rawL, float* __restrict rawR, float* __restrict inverseGain,
                       float* __restrict liftLanes, int groups) noexcept
    {
        for (int group = 0; group < groups; ++group)
            for (int k = 0; k < 8; ++k)
            {
                const int i = group * 8 + k;
                // The input gain can go down to -100 dB; the floor of -80 dB bounds the divisions
                // below.
                const float gainFloor = maxOf (inputGain[i], 1.0e-4f);
                rawL[i] = delayedL[i] / gainFloor;
                rawR[i] = delayedR[i] / gainFloor;
                inverseGain[i] = 1.0f / gainFloor;
                // The delayed signal plus this term equals G times the signal, so filtering or
                // scaling the term alone leaves the direct sound untouched.
                const float eL = liftFactor[i] * delayedL[i], eR = liftFactor[i] * delayedR[i];
                liftLanes[4 * i] = eL;
                liftLanes[4 * i + 1] = eR;
                liftLanes[4 * i + 2] = eL;
                liftLanes[4 * i + 3] = eR;
            }
    }

    // Four sections side by side, each lane computing exactly what Biquad::process does.
    struct ToneLanes
    {
        float b0[4], b1[4], b2[4], a1[4], a2[4], z1[4], z2[4];

        void load (const Biquad& lanes01, const Biquad& lanes23) noexcept
        {
            for (int k = 0; k < 4; ++k)
            {
                const Biquad& q = k < 2 ? lanes01 : lanes23;
                b0[k] = q.b0; b1[k] = q.b1; b2[k] = q.b2; a1[k] = q.a1; a2[k] = q.a2;
                // The low bit of the lane is the channel: lanes 0 and 2 take the left memory, 1
                // and 3 the right.
                z1[k] = q.z1[k & 1];
                z2[k] = q.z2[k & 1];
            }
        }

        void store (Biquad& lanes01, Biquad& lanes23) const noexcept
        {
            // Only the memories go back, since running the lanes does not change the coefficients.
            for (int k = 0; k < 4; ++k)
            {
                Biquad& q = k < 2 ? lanes01 : lanes23;
                q.z1[k & 1] = z1[k];
                q.z2[k & 1] = z2[k];
            }
        }
    };

    // The two stages of the colour network over a chunk, four lanes at a time. With SSE the
    // lanes are one register each; the portable loop does the same arithmetic lane by lane.
    void runToneLanes (ToneLanes& __restrict first, ToneLanes& __restrict second,
                       const float* __restrict in, float* __restrict out, int n) noexcept
    {
       #if LN27_BOTTOM_UP_SSE
        const __m128 b0a = _mm_loadu_ps (first.b0), b1a = _mm_loadu_ps (first.b1), b2a = _mm_loadu_ps (first.b2);
        const __m128 a1a = _mm_loadu_ps (first.a1), a2a = _mm_loadu_ps (first.a2);
        const __m128 b0b = _mm_loadu_ps (second.b0), b1b = _mm_loadu_ps (second.b1), b2b = _mm_loadu_ps (second.b2);
        const __m128 a1b = _mm_loadu_ps (second.a1), a2b = _mm_loadu_ps (second.a2);
        __m128 z1a = _mm_loadu_ps (first.z1), z2a = _mm_loadu_ps (first.z2);
        __m128 z1b = _mm_loadu_ps (second.z1), z2b = _mm_loadu_ps (second.z2);

        for (int i = 0; i < n; ++i)
        {
            // The aligned load, and the aligned store below, need in and out on 16-byte
            // boundaries; the lane structs are read unaligned and have no such requirement.
            const __m128 x = _mm_load_ps (in + 4 * i);
            const __m128 mid = _mm_add_ps (_mm_mul_ps (b0a, x), z1a);
            // z1 has to be updated before z2, because it takes in the z2 of the previous sample.
            z1a = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1a, x), _mm_mul_ps (a1a, mid)), z2a);
            z2a = _mm_sub_ps (_mm_mul_ps (b2a, x), _mm_mul_ps (a2a, mid));

            const __m128 y = _mm_add_ps (_mm_mul_ps (b0b, mid), z1b);
            z1b = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1b, mid), _mm_mul_ps (a1b, y)), z2b);
            z2b = _mm_sub_ps (_mm_mul_ps (b2b, mid), _mm_mul_ps (a2b, y));
            _mm_store_ps (out + 4 * i, y);
        }

        _mm_storeu_ps (first.z1, z1a);
        _mm_storeu_ps (first.z2, z2a);
        _mm_storeu_ps (second.z1, z1b);
        _mm_storeu_ps (second.z2, z2b);
       #else
        for (int i = 0; i < n; ++i)
        {
            // The first stage's output for all four lanes, which the second loop reads as its
            // input.
            float mid[4];
            for (int k = 0; k < 4; ++k)
            {
                const float x = in[4 * i + k];
                mid[k] = first.b0[k] * x + first.z1[k];
                first.z1[k] = first.b1[k] * x - first.a1[k] * mid[k] + first.z2[k];
                first.z2[k] = first.b2[k] * x - first.a2[k] * mid[k];
            }
            for (int k = 0; k < 4; ++k)
            {
                const float x = mid[k];
                const float y = second.b0[k] * x + second.z1[k];
                second.z1[k] = second.b1[k] * x - second.a1[k] * y + second.z2[k];
                second.z2[k] = second.b2[k] * x - second.a2[k] * y;
                out[4 * i + k] = y;
            }
        }
       #endif
    }

    // G - 1 for each upward gain in dB.
    void liftFactorsOf (const float* __restrict gainDb, float* __restrict factor, int groups) noexcept
    {
        for (int group = 0; group < groups; ++group)
            for (int k = 0; k < 8; ++k)
            {
                const int i = group * 8 + k;
                // A gain of 0 dB comes out as exactly 1, so the factor is exactly 0 and nothing is
                // added to the signal.
                factor[i] = gainOfNonNegativeDecibels (gainDb[i]) - 1.0f;
            }
    }
}

// No floor is applied, so the argument must be positive and normal; zero would return about -765
// and not minus infinity.
float BottomUpEngine::decibelsOf (float magnitude) noexcept
{
    return decibelsOfPositive (magnitude);
}

// Raises negative values to 0 dB first, as the approximation needs, so attenuation cannot be
// expressed here.
float BottomUpEngine::gainOfDecibels (float db) noexcept
{
    return gainOfNonNegativeDecibels (maxOf (db, 0.0f));
}

//==============================================================================
void BottomUpEngine::prepare (double newSampleRate, const BottomUpSnapshot& snapshot)
{
    // A rate that is not finite or not positive leaves the previous one in force.
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = std::min (newSampleRate, maximumSampleRate);

    const double fs = sampleRate;
    // 1.5 ms, which is 72 samples at 48 kHz, and at least one sample at very low rates.
    lookahead = std::max (1, (int) std::lround (fs * 0.0015));
    // With one slot more than the delay, the slot after the one just written holds the sample from
    // lookahead samples ago.
    ringSize = lookahead + 1;

    // Growing is the only allocation; within the capacity resize keeps the storage.
    if (ringLeft.capacity() < (size_t) ringSize)
    {
        ringLeft.reserve ((size_t) ringSize);
        ringRight.reserve ((size_t) ringSize);
    }
    ringLeft.resize ((size_t) ringSize);
    ringRight.resize ((size_t) ringSize);
    std::fill (ringLeft.begin(), ringLeft.end(), 0.0f);
    std::fill (ringRight.begin(), ringRight.end(), 0.0f);
    writePos = 0;

    envelopeRelease = onePole (0.025, fs);
    peakHoldSamples = (int) (fs * 0.008);
    slowAttack = onePole (0.02, fs);
    crestPeakRelease = onePole (0.25, fs);
    crestAverage = onePole (0.3, fs);
    // Unlike the coefficients above, this is the share of the distance covered per sample, about
    // 0.0007 at 48 kHz for a 30 ms glide.
    smoothing = (float) (1.0 - std::exp (-1.0 / (0.03 * fs)));

    peakHold = 0.0f;
    peakHoldCount = 0;
    envelope = 0.0f;
    slowEnvelope = 0.0f;
    transientHold = 0.0f;
    gateOpen = false;
    gainDb = 0.0f;
    crestPeak = crestMeanSquare = 0.0f;
    releaseRate = 40.0f;
    sampleCounter = 0;
    // Differs from any usable cutoff, so the first process call designs the detector filter when
    // one is asked for.
    detectorHpfHz = -1.0f;

    for (auto* section : { &detectorHpf, &toneLowPass, &toneLowShelf, &toneHighPass, &tonePeak })
        section->reset();

    // The cap keeps the corner below Nyquist at low rates, where the design would otherwise fall
    // back to the identity: at 8 kHz the low-pass sits at 3600 Hz.
    designLowPass (toneLowPass, fs, std::min (0.45 * fs, 4200.0), 0.7071);
    designLowShelf (toneLowShelf, fs, 220.0, 2.5);
    designHighPass (toneHighPass, fs, 350.0, 0.7071);
    designPeak (tonePeak, fs, std::min (0.4 * fs, 2800.0), 0.9, 4.0);

    ballistics.valid = false;
    gainTargets.valid = false;
    // The glides jump to their targets here, so playback does not begin with a fade from old
    // settings.
    updateParameters (snapshot, true);

    std::fill (std::begin (histogram), std::end (histogram), 0);
}

// Sets the targets that the audio loops glide towards; with init it also moves the current values
// there. link has no glide and takes effect with the next chunk.
void BottomUpEngine::updateParameters (const BottomUpSnapshot& snapshot, bool init) noexcept
{
    const auto s = sanitised (snapshot);

    // The powers are computed only when a decibel value changes, since this runs for every block.
    // The valid flag forces the first computation even if the stored decibels happen to match.
    if (! gainTargets.valid || s.inputDb != gainTargets.inputDb || s.outputDb != gainTargets.outputDb)
    {
        gainTargets.inputDb = s.inputDb;
        gainTargets.outputDb = s.outputDb;
        gainTargets.inputGain = (float) std::pow (10.0, s.inputDb / 20.0);
        gainTargets.outputGain = (float) std::pow (10.0, s.outputDb / 20.0);
        gainTargets.valid = true;
    }

    inputGainTarget = gainTargets.inputGain;
    outputGainTarget = gainTargets.outputGain;
    wetMixTarget = s.wetMix;
    dryTarget = s.dry ? 1.0f : 0.0f;
    link = s.link ? 1.0f : 0.0f;
    // One of the three targets is 1 and the others are 0. As the weights share one smoothing
    // factor, their sum stays at 1, apart from rounding, while a colour change crossfades.
    warmTarget = s.colourIndex == 0 ? 1.0f : 0.0f;
    neutralTarget = s.colourIndex == 1 ? 1.0f : 0.0f;
    biteTarget = s.colourIndex == 2 ? 1.0f : 0.0f;

    if (init)
    {
        inputGain = inputGainTarget;
        outputGain = outputGainTarget;
        wetMix = wetMixTarget;
        dry = dryTarget;
        warm = warmTarget;
        neutral = neutralTarget;
        bite = biteTarget;
    }
}

// Returns the stored coefficients while focus, release and sample rate are unchanged, which spares
// the exponentials; a new time constant that depends on another input would have to extend this
// key.
const BottomUpEngine::Ballistics& BottomUpEngine::ballisticsFor (float focus, float releaseMs) noexcept
{
    auto& b = ballistics;
    if (b.valid && b.focus == focus && b.releaseMs == releaseMs && b.sampleRate == sampleRate)
        return b;

    const double fs = sampleRate;
    b.focus = focus;
    b.releaseMs = releaseMs;
    b.sampleRate = fs;
    // The sign of focus chooses the side, so at least one of the two is zero: -40 gives
    // attackFocus 0.4, and +40 gives sustainFocus 0.4.
    b.attackFocus = std::max (-focus, 0.0f) / 100.0f;
    b.sustainFocus = std::max (focus, 0.0f) / 100.0f;
    // The time constant runs from 0.3 ms to 6.3 ms at full attack focus, so that lift does not
    // vanish at once when a hit is being favoured.
    b.fallFast = (float) std::exp (-1.0 / ((0.3 + 6.0 * b.attackFocus) * 0.001 * fs));
    b.fallSlow = onePole (0.035, fs);
    // A transient is remembered for 6 ms without focus and up to 30 ms at either extreme.
    b.holdDecay = (float) std::exp (-1.0 / ((6.0 + 24.0 * std::max (b.attackFocus, b.sustainFocus)) * 0.001 * fs));
    b.riseFast = onePole (0.0008, fs);
    b.riseManual = (float) std::exp (-1.0 / (std::max ((double) releaseMs, 5.0) * 0.001 * fs));
    b.valid = true;
    return b;
}

//==============================================================================
float BottomUpEngine::process (float* left, float* right, int numSamples, const BottomUpSnapshot& snapshot) noexcept
{
    // Not prepared yet: the rings have no room, so the audio passes untouched.
    if (left == nullptr || numSamples <= 0 || ringLeft.size() < (size_t) ringSize || ringRight.size() < (size_t) ringSize)
        return 0.0f;

    const auto s = sanitised (snapshot);
    updateParameters (s, false);

    // Compares with the cutoff of the last accepted change, so tiny movements cost no redesign
    // while a slow sweep still gets through once it has added up to more than 0.5 Hz.
    if (std::abs (s.hpfHz - detectorHpfHz) > 0.5f)
    {
        detectorHpfHz = s.hpfHz;
        if (s.hpfHz >= 1.0f)
            designHighPass (detectorHpf, sampleRate, s.hpfHz, 0.7071);
    }

    float maxGain = 0.0f;
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (numSamples - done, chunkLength);
        // A null right pointer means mono and is passed on as null for every chunk.
        maxGain = std::max (maxGain, processChunk (left + done, right != nullptr ? right + done : nullptr, n, s));
        done += n;
    }
    return maxGain;
}

float BottomUpEngine::processChunk (float* left, float* right, int n, const BottomUpSnapshot& s) noexcept
{
    // The stateless passes work on whole groups: n = 20 gives 3 groups and touches 24 slots, so
    // the scratch arrays need room up to the next multiple of eight. The four extra results are
    // not read.
    const int groups = (n + 7) / 8;
    // The gate lies at the floor, but at least 6 dB under the threshold: threshold -30 with floor
    // -20 gives -36, and with floor -50 it gives -50.
    const float gateLevel = std::min (s.thresholdDb - 6.0f, s.floorDb);

    // In mono the left channel stands in for both, so the detector and the rings need no separate
    // path.
    detectChunk (left, right != nullptr ? right : left, n);
    levelsOf (scratchEnvelope, scratchSlow, scratchLevelDb, scratchTransient, groups);
    // The slope is the lift per dB below the threshold: ratio 3 gives 2/3, and a ratio of 1 or
    // less gives no lift. A negative range counts as 0.
    staticLiftOf (scratchLevelDb, scratchStaticLift, groups, s.thresholdDb,
                  1.0f - 1.0f / std::max (s.upwardRatio, 1.0f), std::max (s.rangeDb, 0.0f), gateLevel);
    const float maxGain = followLift (n, s, gateLevel);
    liftFactorsOf (scratchGainDb, scratchLift, groups);
    renderChunk (left, right, n);
    return maxGain;
}

// Gained input into the lookahead rings, and the detector on the undelayed signal. Everything
// the loop carries lives in locals, so no store to the rings or the scratch can force the
// recurrences through memory.
void BottomUpEngine::detectChunk (const float* left, const float* right, int n) noexcept
{
    const float target = inputGainTarget, sm = smoothing;
    const float release = envelopeRelease, attack = slowAttack;
    const int holdSamples = peakHoldSamples, size = ringSize;
    float* const ringL = ringLeft.data();
    float* const ringR = ringRight.data();
    Biquad hpf = detectorHpf;
    const bool filtered = detectorHpfHz >= 1.0f;

    float g = inputGain;
    int pos = writePos;
    float hold = peakHold;
    int holdCount = peakHoldCount;
    float env = envelope;
    float slow = slowEnvelope;

    for (int i = 0; i < n; ++i)
    {
        // The gain is applied ahead of the ring, so the detector and the delayed audio see the
        // same gained signal.
        g += (target - g) * sm;

        const float xL = g * left[i];
        const float xR = g * right[i];
        ringL[pos] = xL;
        ringR[pos] = xR;
        pos = pos + 1 == size ? 0 : pos + 1;   // also the read position: ringSize is lookahead + 1
        // After the step, pos points at the oldest sample, which is read before the next turn
        // overwrites it.
        scratchDelayedL[i] = ringL[pos];
        scratchDelayedR[i] = ringR[pos];
        scratchGain[i] = g;

        float hL = xL, hR = xR;
        if (filtered)
        {
            hL = hpf.process (xL, 0);
            hR = hpf.process (xR, 1);
        }
        const float peak = std::max (std::abs (hL), std::abs (hR));

        // A new peak restarts the hold; when the hold has run out the detector follows the
        // signal. Written as selects: on noise these decisions would defeat branch prediction.
        const bool rearm = peak >= hold;
        // Once expired, the hold drops to the present peak; the next sample that reaches or
        // exceeds it starts a full hold of 8 ms again.
        const bool expired = holdCount <= 0;
        hold = rearm || expired ? peak : hold;
        holdCount = rearm ? holdSamples : (expired ? holdCount : holdCount - 1);

        const float released = hold + (env - hold) * release;
        // Rises at once and falls towards the held peak with 25 ms.
        env = hold > env ? hold : released;
        const float attacked = env + (slow - env) * attack;
        // The mirror image of env: it climbs with 20 ms and drops at once. It therefore does not
        // exceed env, and the gap between them, which levelsOf reads as a transient, opens only
        // when the level rises.
        slow = env > slow ? attacked : env;

        scratchPeak[i] = peak;
        scratchEnvelope[i] = env;
        scratchSlow[i] = slow;
    }

    detectorHpf = hpf;
    inputGain = g;
    writePos = pos;
    peakHold = hold;
    peakHoldCount = holdCount;
    envelope = env;
    slowEnvelope = slow;
}

// Gate, focus, ballistics, auto-release speed and the level histogram.
float BottomUpEngine::followLift (int n, const BottomUpSnapshot& s, float gateLevel) noexcept
{
    const auto& b = ballisticsFor (s.focus, s.releaseMs);
    // Two decibels either side stop the gate from chattering: around -50 it opens above -48 and
    // closes below -52, and between those it keeps its state.
    const float gateOpenAbove = gateLevel + 2.0f, gateCloseBelow = gateLevel - 2.0f;
    const float attackFocus = b.attackFocus, sustainFocus = b.sustainFocus;
    // The top of the release control selects the automatic rate; below it, releaseMs is a time
    // constant.
    const bool autoRelease = s.releaseMs >= 999.5f;
    const float crestAverageComplement = 1.0f - crestAverage;

    float hold = transientHold;
    bool open = gateOpen;
    float gain = gainDb;
    float cPeak = crestPeak, cMeanSquare = crestMeanSquare;
    float rate = releaseRate;
    float releaseStep = (float) ((double) rate / sampleRate);   // dB per sample, follows rate
    std::uint32_t counter = sampleCounter, histogramPhase = histogramCounter;
    float maxGain = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        // Jumps up with a new transient and otherwise decays, so hold stays between 0 and 1.
        hold = std::max (hold * b.holdDecay, scratchTransient[i]);

        const float levelDb = scratchLevelDb[i];
        if (levelDb > gateOpenAbove)
            open = true;
        else if (levelDb < gateCloseBelow)
            open = false;

        // A closed gate only sets the goal to zero; the gain still falls smoothly through the
        // branch below.
        float lift = open ? scratchStaticLift[i] : 0.0f;
        // Attack focus takes lift away between hits, down to a tenth at -100, and sustain focus
        // takes it away during hits: +40 with hold at 1 leaves 0.6 of it.
        lift = lift * (1.0f - 0.9f * attackFocus * (1.0f - hold)) * (1.0f - sustainFocus * hold);

        if (gain > lift)
        {
            // The fall takes 35 ms in steady material and shortens towards fallFast as hold
            // approaches 1, so a hit is not met by lift left over from the quiet before it.
            const float c = b.fallSlow + hold * (b.fallFast - b.fallSlow);
            gain = lift + (gain - lift) * c;
        }
        else
        {
            const float w = hold * attackFocus;
            if (autoRelease)
            {
                // A straight ramp in dB, stopped at the goal so that it cannot overshoot. At 40 dB
                // per second and 48 kHz a step is about 0.0008 dB.
                const float linear = std::min (gain + releaseStep, lift);
                const float quick = lift + (gain - lift) * b.riseFast;
                // Attack focus blends in the 0.8 ms rise during a transient; the max keeps the
                // blend from being slower than the ramp.
                gain = linear + (std::max (linear, quick) - linear) * w;
            }
            else
            {
                const float c = b.riseManual + w * (b.riseFast - b.riseManual);
                gain = lift + (gain - lift) * c;
            }
        }
        // An exponential fall would creep towards zero without arriving; ending it here makes the
        // lift factor exactly 0.
        if (gain < 1.0e-5f)
            gain = 0.0f;

        const float peak = scratchPeak[i];
        cPeak = peak > cPeak ? peak : peak + (cPeak - peak) * crestPeakRelease;
        cMeanSquare = crestAverageComplement * peak * peak + crestAverage * cMeanSquare;
        // The square root and the logarithm run on one sample in 16, as the release speed changes
        // slowly.
        if ((counter & 15u) == 0)
        {
            const float rms = std::sqrt (cMeanSquare);
            // Near silence the ratio means nothing, so a crest of 12 dB is assumed, which leads to
            // the middle rate of 70 dB per second.
            const float crestDb = rms > 1.0e-5f ? decibelsOfPositive (std::max (cPeak / rms, 1.0e-6f)) : 12.0f;
            // Steady sound with a crest of 6 dB or less rises at 20 dB per second, and percussive
            // sound of 18 dB or more at 120.
            const float target = 20.0f + 100.0f * clampf ((crestDb - 6.0f) / 12.0f, 0.0f, 1.0f);
            rate += 0.02f * (target - rate);
            releaseStep = (float) ((double) rate / sampleRate);
        }

        maxGain = std::max (maxGain, gain);

        ++histogramPhase;
        // One sample in 32 is counted, and levels at or below -95 dB are left out so that pauses
        // do not fill the histogram.
        if ((histogramPhase & 31u) == 0 && levelDb > -95.0f)
        {
            // Only a learn pass or a prepare empties the bins; weeks of one level must not overflow.
            int& bin = histogram[std::min (std::max ((int) (levelDb + 96.0f), 0), histogramBins - 1)];
            bin += bin < std::numeric_limits<int>::max() ? 1 : 0;
        }

        ++counter;
        scratchGainDb[i] = gain;
    }

    transientHold = hold;
    gateOpen = open;
    gainDb = gain;
    crestPeak = cPeak;
    crestMeanSquare = cMeanSquare;
    releaseRate = rate;
    sampleCounter = counter;
    histogramCounter = histogramPhase;
    return maxGain;
}

// Colour network, parallel mix, output gain and the dry crossfade.
void BottomUpEngine::renderChunk (float* left, float* right, int n) noexcept
{
    delayedTerms (scratchDelayedL, scratchDelayedR, scratchGain, scratchLift, scratchRawL, scratchRawR,
                  scratchInverseGain, scratchLiftLanes, (n + 7) / 8);

    // Lanes 0 and 1 run Warm's low-pass and low shelf on left and right, lanes 2 and 3 Bite's
    // high-pass and presence peak.
    ToneLanes first, second;
    first.load (toneLowPass, toneHighPass);
    second.load (toneLowShelf, tonePeak);
    // Both colours are filtered whatever the selection, so a colour that fades in starts with
    // filter memories that already follow the signal.
    runToneLanes (first, second, scratchLiftLanes, scratchToneLanes, n);
    first.store (toneLowPass, toneHighPass);
    second.store (toneLowShelf, tonePeak);

    const float ogTarget = outputGainTarget, wmTarget = wetMixTarget, drTarget = dryTarget;
    const float waTarget = warmTarget, neTarget = neutralTarget, biTarget = biteTarget;
    const float sm = smoothing;
    // With link on, the output is divided by the input gain, so driving the input harder changes
    // the lift but not the loudness of the direct sound.
    const bool linked = link > 0.5f;
    float og = outputGain, wm = wetMix, dr = dry, wa = warm, ne = neutral, bi = bite;

    // Compiled twice from one body: with the glides, and without them for chunks in which no
    // parameter moves.
    auto mix = [&] (auto gliding)
    {
        for (int i = 0; i < n; ++i)
        {
            if constexpr (decltype (gliding)::value)
            {
                og += (ogTarget - og) * sm;
                wm += (wmTarget - wm) * sm;
                dr += (drTarget - dr) * sm;
                wa += (waTarget - wa) * sm;
                ne += (neTarget - ne) * sm;
                bi += (biTarget - bi) * sm;
            }

            const float* tone = scratchToneLanes + 4 * i;
            const float eL = scratchLiftLanes[4 * i], eR = scratchLiftLanes[4 * i + 1];
            // Neutral takes the lift signal unfiltered, while Warm and Bite take their filtered
            // lanes.
            const float liftedL = wa * tone[0] + ne * eL + bi * tone[2];
            const float liftedR = wa * tone[1] + ne * eR + bi * tone[3];

            const float dL = scratchDelayedL[i], dR = scratchDelayedR[i];
            // The mix scales only the added part: a 6 dB lift in Neutral at 0.45 gives 1 + 0.45 *
            // 0.995, or about 3.2 dB.
            const float wetL = dL + wm * liftedL, wetR = dR + wm * liftedR;
            const float gOut = og * (linked ? scratchInverseGain[i] : 1.0f);

            // With dr at 1 the output is the input with its gain removed and without output gain.
            // It comes from the same delayed samples as the wet path, so the two stay aligned
            // during the crossfade.
            left[i] = (scratchRawL[i] - gOut * wetL) * dr + gOut * wetL;
            if (right != nullptr)
                right[i] = (scratchRawR[i] - gOut * wetR) * dr + gOut * wetR;
        }
    };

    // One moving glide is enough to choose the gliding version; the settled ones then repeat their
    // value.
    if (isSettled (og, ogTarget, sm) && isSettled (wm, wmTarget, sm) && isSettled (dr, drTarget, sm)
        && isSettled (wa, waTarget, sm) && isSettled (ne, neTarget, sm) && isSettled (bi, biTarget, sm))
        mix (std::false_type());
    else
        mix (std::true_type());

    outputGain = og;
    wetMix = wm;
    dry = dr;
    warm = wa;
    neutral = ne;
    bite = bi;
}
