#include "processor/BottomUpEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Above this the rings would need absurd amounts of memory; such a rate is treated as this.
    constexpr double maximumSampleRate = 1536000.0;

    constexpr float levelFloor = 1.0e-6f;   // -120 dB

    inline float clampf (float x, float lo, float hi) noexcept { return x < lo ? lo : (x > hi ? hi : x); }

    float finiteOr (float x, float fallback) noexcept { return std::isfinite (x) ? x : fallback; }

    // Keeps every later formula finite whatever a caller hands in.
    BottomUpSnapshot sanitised (const BottomUpSnapshot& in) noexcept
    {
        const BottomUpSnapshot d;
        BottomUpSnapshot s = in;
        s.inputDb = clampf (finiteOr (in.inputDb, d.inputDb), -100.0f, 100.0f);
        s.outputDb = clampf (finiteOr (in.outputDb, d.outputDb), -100.0f, 100.0f);
        s.thresholdDb = clampf (finiteOr (in.thresholdDb, d.thresholdDb), -200.0f, 200.0f);
        s.floorDb = clampf (finiteOr (in.floorDb, d.floorDb), -200.0f, 200.0f);
        s.rangeDb = clampf (finiteOr (in.rangeDb, d.rangeDb), -100.0f, 100.0f);
        s.upwardRatio = clampf (finiteOr (in.upwardRatio, d.upwardRatio), -1000.0f, 1000.0f);
        s.focus = clampf (finiteOr (in.focus, d.focus), -100.0f, 100.0f);
        s.releaseMs = clampf (finiteOr (in.releaseMs, d.releaseMs), -1.0e6f, 1.0e6f);
        s.hpfHz = clampf (finiteOr (in.hpfHz, d.hpfHz), -1.0f, 1.0e7f);
        s.wetMix = clampf (finiteOr (in.wetMix, d.wetMix), 0.0f, 1.0f);
        s.colourIndex = in.colourIndex < 0 ? 0 : (in.colourIndex > 2 ? 2 : in.colourIndex);
        return s;
    }

    float onePole (double seconds, double rate) noexcept
    {
        return (float) std::exp (-1.0 / (seconds * rate));
    }

    inline float bitsToFloat (std::uint32_t b) noexcept { float f; std::memcpy (&f, &b, sizeof f); return f; }
    inline std::uint32_t floatToBits (float f) noexcept { std::uint32_t b; std::memcpy (&b, &f, sizeof b); return b; }
}

//==============================================================================
// Natural logarithm from the exponent and a polynomial on the mantissa (Cephes logf); within
// a couple of ulps of the library's, but free of calls and branches so a loop over it vectorises.
float BottomUpEngine::decibelsOf (float magnitude) noexcept
{
    const std::uint32_t bits = floatToBits (magnitude);
    const int exponent = (int) (bits >> 23) - 126;
    const float mantissa = bitsToFloat ((bits & 0x007fffffu) | 0x3f000000u);   // 0.5 .. 1

    const bool lower = mantissa < 0.70710678118654752f;
    const float e = (float) (lower ? exponent - 1 : exponent);
    const float x = lower ? (mantissa + mantissa) - 1.0f : mantissa - 1.0f;
    const float z = x * x;

    float y = 7.0376836292e-2f;
    y = y * x - 1.1514610310e-1f;
    y = y * x + 1.1676998740e-1f;
    y = y * x - 1.2420140846e-1f;
    y = y * x + 1.4249322787e-1f;
    y = y * x - 1.6668057665e-1f;
    y = y * x + 2.0000714765e-1f;
    y = y * x - 2.4999993993e-1f;
    y = y * x + 3.3333331174e-1f;
    y = y * x * z;
    y += -2.12194440e-4f * e;
    y += -0.5f * z;

    float ln = x + y;
    ln += 0.693359375f * e;
    return ln * 8.68588963806503655f;   // 20 / ln 10
}

// 10^(dB/20) as 2^k times a polynomial for 2^f, |f| <= 1/2 (Cephes exp2f).
float BottomUpEngine::gainOfDecibels (float db) noexcept
{
    const float y = clampf (db * 0.166096404744368118f, -126.0f, 126.0f);   // log2(10) / 20
    const float shifted = y + 0.5f;
    int k = (int) shifted;
    k = (float) k > shifted ? k - 1 : k;   // floor for negative arguments
    const float f = y - (float) k;

    float p = 1.535336188319500e-4f;
    p = p * f + 1.339887440266574e-3f;
    p = p * f + 9.618437357674640e-3f;
    p = p * f + 5.550332471162809e-2f;
    p = p * f + 2.402264791363012e-1f;
    p = p * f + 6.931472028550421e-1f;
    const float mantissa = 1.0f + f * p;

    return bitsToFloat (floatToBits (mantissa) + ((std::uint32_t) k << 23));
}

//==============================================================================
void BottomUpEngine::prepare (double newSampleRate, const BottomUpSnapshot& snapshot)
{
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = std::min (newSampleRate, maximumSampleRate);

    const double fs = sampleRate;
    lookahead = std::max (1, (int) std::lround (fs * 0.0015));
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
    detectorHpfHz = -1.0f;

    for (auto* section : { &detectorHpf, &toneLowPass, &toneLowShelf, &toneHighPass, &tonePeak })
        section->reset();

    designLowPass (toneLowPass, fs, std::min (0.45 * fs, 4200.0), 0.7071);
    designLowShelf (toneLowShelf, fs, 220.0, 2.5);
    designHighPass (toneHighPass, fs, 350.0, 0.7071);
    designPeak (tonePeak, fs, std::min (0.4 * fs, 2800.0), 0.9, 4.0);

    ballistics.valid = false;
    gainTargets.valid = false;
    updateParameters (snapshot, true);

    std::fill (std::begin (histogram), std::end (histogram), 0);
}

void BottomUpEngine::updateParameters (const BottomUpSnapshot& snapshot, bool init) noexcept
{
    const auto s = sanitised (snapshot);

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

const BottomUpEngine::Ballistics& BottomUpEngine::ballisticsFor (float focus, float releaseMs) noexcept
{
    auto& b = ballistics;
    if (b.valid && b.focus == focus && b.releaseMs == releaseMs && b.sampleRate == sampleRate)
        return b;

    const double fs = sampleRate;
    b.focus = focus;
    b.releaseMs = releaseMs;
    b.sampleRate = fs;
    b.attackFocus = std::max (-focus, 0.0f) / 100.0f;
    b.sustainFocus = std::max (focus, 0.0f) / 100.0f;
    b.fallFast = (float) std::exp (-1.0 / ((0.3 + 6.0 * b.attackFocus) * 0.001 * fs));
    b.fallSlow = onePole (0.035, fs);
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
        maxGain = std::max (maxGain, processChunk (left + done, right != nullptr ? right + done : nullptr, n, s));
        done += n;
    }
    return maxGain;
}

float BottomUpEngine::processChunk (float* left, float* right, int n, const BottomUpSnapshot& s) noexcept
{
    const auto& b = ballisticsFor (s.focus, s.releaseMs);
    const float* inRight = right != nullptr ? right : left;
    const int groups = (n + 7) / 8;

    //==========================================================================
    // Gained input into the lookahead rings, and the detector on the undelayed signal.
    {
        float g = inputGain;
        int pos = writePos;
        float hold = peakHold;
        int holdCount = peakHoldCount;
        float env = envelope;
        float slow = slowEnvelope;
        const bool filtered = detectorHpfHz >= 1.0f;

        for (int i = 0; i < n; ++i)
        {
            g += (inputGainTarget - g) * smoothing;

            const float xL = g * left[i];
            const float xR = g * inRight[i];
            ringLeft[(size_t) pos] = xL;
            ringRight[(size_t) pos] = xR;
            pos = pos + 1 == ringSize ? 0 : pos + 1;   // also the read position: ringSize is lookahead + 1
            scratchDelayedL[i] = ringLeft[(size_t) pos];
            scratchDelayedR[i] = ringRight[(size_t) pos];
            scratchGain[i] = g;

            float hL = xL, hR = xR;
            if (filtered)
            {
                hL = detectorHpf.process (xL, 0);
                hR = detectorHpf.process (xR, 1);
            }
            const float peak = std::max (std::abs (hL), std::abs (hR));

            if (peak >= hold)
            {
                hold = peak;
                holdCount = peakHoldSamples;
            }
            else if (holdCount <= 0)
            {
                hold = peak;
            }
            else
            {
                --holdCount;
            }

            env = hold > env ? hold : hold + (env - hold) * envelopeRelease;
            slow = env > slow ? env + (slow - env) * slowAttack : env;

            scratchPeak[i] = peak;
            scratchEnvelope[i] = env;
            scratchSlow[i] = slow;
        }

        inputGain = g;
        writePos = pos;
        peakHold = hold;
        peakHoldCount = holdCount;
        envelope = env;
        slowEnvelope = slow;
    }

    //==========================================================================
    // Levels, transient indicator and the static upward law: no state, whole groups of eight.
    const float gateLevel = std::min (s.thresholdDb - 6.0f, s.floorDb);
    {
        const float threshold = s.thresholdDb;
        const float slope = 1.0f - 1.0f / std::max (s.upwardRatio, 1.0f);
        const float range = std::max (s.rangeDb, 0.0f);
        const float cornerLow = range - 1.5f, cornerHigh = range + 1.5f;

        for (int group = 0; group < groups; ++group)
        {
            for (int k = 0; k < 8; ++k)
            {
                const int i = group * 8 + k;
                const float env = scratchEnvelope[i];
                const float envelopeDb = decibelsOf (std::max (env, levelFloor));
                const float slowDb = decibelsOf (std::max (scratchSlow[i], levelFloor));
                const float levelDb = env > levelFloor ? envelopeDb : -120.0f;
                scratchLevelDb[i] = levelDb;
                scratchTransient[i] = env <= 1.0e-5f ? 0.0f : clampf ((envelopeDb - slowDb - 2.0f) / 6.0f, 0.0f, 1.0f);

                const float under = threshold - levelDb;
                const float knee = under + 3.0f;
                float up = under >= 3.0f ? slope * under : (under > -3.0f ? slope * knee * knee / 12.0f : 0.0f);

                const float over = up - cornerLow;
                up = up > cornerHigh ? range : (up > cornerLow ? up - over * over / 6.0f : up);
                up = std::max (std::min (up, range), 0.0f);

                const float f = clampf ((levelDb - gateLevel) * 0.125f, 0.0f, 1.0f);
                scratchStaticLift[i] = up * (f * f * (3.0f - 2.0f * f));
            }
        }
    }

    //==========================================================================
    // Gate, focus, ballistics, auto-release speed and the level histogram.
    float maxGain = 0.0f;
    {
        const float gateOpenAbove = gateLevel + 2.0f, gateCloseBelow = gateLevel - 2.0f;
        const float attackFocus = b.attackFocus, sustainFocus = b.sustainFocus;
        const bool autoRelease = s.releaseMs >= 999.5f;
        const float crestAverageComplement = 1.0f - crestAverage;

        float hold = transientHold;
        bool open = gateOpen;
        float gain = gainDb;
        float cPeak = crestPeak, cMeanSquare = crestMeanSquare;
        float rate = releaseRate;
        std::uint32_t counter = sampleCounter, histogramPhase = histogramCounter;

        for (int i = 0; i < n; ++i)
        {
            hold = std::max (hold * b.holdDecay, scratchTransient[i]);

            const float levelDb = scratchLevelDb[i];
            if (levelDb > gateOpenAbove)
                open = true;
            else if (levelDb < gateCloseBelow)
                open = false;

            float lift = open ? scratchStaticLift[i] : 0.0f;
            lift = lift * (1.0f - 0.9f * attackFocus * (1.0f - hold)) * (1.0f - sustainFocus * hold);

            if (gain > lift)
            {
                const float c = b.fallSlow + hold * (b.fallFast - b.fallSlow);
                gain = lift + (gain - lift) * c;
            }
            else
            {
                const float w = hold * attackFocus;
                if (autoRelease)
                {
                    const float linear = std::min (gain + (float) ((double) rate / sampleRate), lift);
                    const float quick = lift + (gain - lift) * b.riseFast;
                    gain = linear + (std::max (linear, quick) - linear) * w;
                }
                else
                {
                    const float c = b.riseManual + w * (b.riseFast - b.riseManual);
                    gain = lift + (gain - lift) * c;
                }
            }
            if (gain < 1.0e-5f)
                gain = 0.0f;

            const float peak = scratchPeak[i];
            cPeak = peak > cPeak ? peak : peak + (cPeak - peak) * crestPeakRelease;
            cMeanSquare = crestAverageComplement * peak * peak + crestAverage * cMeanSquare;
            if ((counter & 15u) == 0)
            {
                const float rms = std::sqrt (cMeanSquare);
                const float crestDb = rms > 1.0e-5f ? 20.0f * std::log10 (std::max (cPeak / rms, 1.0e-6f)) : 12.0f;
                const float target = 20.0f + 100.0f * clampf ((crestDb - 6.0f) / 12.0f, 0.0f, 1.0f);
                rate += 0.02f * (target - rate);
            }

            maxGain = std::max (maxGain, gain);

            ++histogramPhase;
            if ((histogramPhase & 31u) == 0 && levelDb > -95.0f)
                ++histogram[std::min (std::max ((int) (levelDb + 96.0f), 0), histogramBins - 1)];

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
    }

    //==========================================================================
    // The lift as a linear factor on the delayed signal.
    for (int group = 0; group < groups; ++group)
        for (int k = 0; k < 8; ++k)
        {
            const int i = group * 8 + k;
            scratchLift[i] = gainOfDecibels (scratchGainDb[i]) - 1.0f;
        }

    //==========================================================================
    // Colour network, parallel mix, output gain and the dry crossfade.
    {
        float og = outputGain, wm = wetMix, dr = dry, wa = warm, ne = neutral, bi = bite;
        const float sm = smoothing;
        const bool linked = link > 0.5f;

        for (int i = 0; i < n; ++i)
        {
            og += (outputGainTarget - og) * sm;
            wm += (wetMixTarget - wm) * sm;
            dr += (dryTarget - dr) * sm;
            wa += (warmTarget - wa) * sm;
            ne += (neutralTarget - ne) * sm;
            bi += (biteTarget - bi) * sm;

            const float dL = scratchDelayedL[i], dR = scratchDelayedR[i];
            const float gainFloor = std::max (scratchGain[i], 1.0e-4f);
            const float rawL = dL / gainFloor, rawR = dR / gainFloor;

            const float eL = scratchLift[i] * dL, eR = scratchLift[i] * dR;
            const float liftedL = wa * toneLowShelf.process (toneLowPass.process (eL, 0), 0) + ne * eL
                                + bi * tonePeak.process (toneHighPass.process (eL, 0), 0);
            const float liftedR = wa * toneLowShelf.process (toneLowPass.process (eR, 1), 1) + ne * eR
                                + bi * tonePeak.process (toneHighPass.process (eR, 1), 1);

            const float wetL = dL + wm * liftedL, wetR = dR + wm * liftedR;
            const float gOut = og * (linked ? 1.0f / gainFloor : 1.0f);

            left[i] = (rawL - gOut * wetL) * dr + gOut * wetL;
            if (right != nullptr)
                right[i] = (rawR - gOut * wetR) * dr + gOut * wetR;
        }

        outputGain = og;
        wetMix = wm;
        dry = dr;
        warm = wa;
        neutral = ne;
        bite = bi;
    }

    return maxGain;
}
