/*
 * The audio path is run as a detector and gain computer, then an oversampled saturator, then tone
 * filters with auto gain and a boost limiter. processBlock scrubs the input, sets the smoother
 * targets and cuts the host block at 64-sample control boundaries, calling processTopDown for each
 * piece. The first loop there leaves per-sample gain, weight, loudness and reduction in the
 * processor's scratch buffers, which the later loops read. Character filters are redesigned just
 * at the start of a control block. Smoothers, filters and envelopes live in the processor and
 * carry over between calls, so each must advance once per sample, in order.
 */
#pragma once

// A plain, sample-by-sample model of the Top Down core written straight from its formulas,
// with no restructuring; the few transcendental functions come from a policy. It runs on the state of a real processor (every Top
// Down member is public), so a test can drive two prepared processors side by side: one
// through processBlock, one through this model, and compare what they produce.

#include "processor/PluginProcessor.h"
#include "processor/TopDownSimd.h"

#include <algorithm>
#include <cmath>

namespace topdownref
{
// The functions the core evaluates, from the standard library in float...
struct StdMaths
{
    static float decibels (float x)      { return 20.0f * std::log10 (x); }
    static float gainFromDb (float db)   { return std::pow (10.0f, db / 20.0f); }
    static float weightPower (float w)   { return std::pow (w, 1.3f); }
    static float tanh (float x)          { return std::tanh (x); }
};

// ...correctly rounded from double precision...
struct DoubleMaths
{
    static float decibels (float x)      { return (float) (20.0 * std::log10 ((double) x)); }
    static float gainFromDb (float db)   { return (float) std::pow (10.0, (double) db / 20.0); }
    // The exponent is 1.3f widened to double, not 1.3, so a comparison with the float versions
    // shows the error of the function and not a different exponent.
    static float weightPower (float w)   { return (float) std::pow ((double) w, (double) 1.3f); }
    static float tanh (float x)          { return (float) std::tanh ((double) x); }
};

// ...or the four-lane versions the processor uses, one lane at a time.
struct LaneMaths
{
    // Copies x into four lanes, applies fn and returns the first. The array is 16-byte aligned for
    // the four-float store.
    template <typename Fn> static float lane (float x, Fn&& fn)
    {
        alignas (16) float r[4];
        tdsimd::store (r, fn (tdsimd::set1 (x)));
        return r[0];
    }
    static float decibels (float x)      { return lane (x, [] (tdsimd::F4 v) { return tdsimd::decibels (v); }); }
    static float gainFromDb (float db)   { return lane (db, [] (tdsimd::F4 v) { return tdsimd::gainFromDecibels (v); }); }
    static float weightPower (float w)   { return lane (w, [] (tdsimd::F4 v) { return tdsimd::power (v, 1.3f); }); }
    static float tanh (float x)          { return lane (x, [] (tdsimd::F4 v) { return tdsimd::tanh (v); }); }
};

// Redesigns the tone filters from the current smoothed values. Unless forced, it returns early
// when all six values lie within 1e-4 of those used for the last design.
inline void updateCharacterFilters (LN27AudioProcessor& p, bool force)
{
    const float values[6] = { p.weightSmoothed.getCurrentValue(),
                              p.characterSmoothed[0].getCurrentValue(),
                              p.characterSmoothed[2].getCurrentValue(),
                              p.characterSmoothed[3].getCurrentValue(),
                              p.characterSmoothed[4].getCurrentValue(),
                              p.characterSmoothed[5].getCurrentValue() };
    if (! force)
    {
        bool moved = false;
        for (int k = 0; k < 6; ++k)
            moved = moved || std::abs (values[k] - p.characterFilterCache[k]) > 1.0e-4f;
        if (! moved)
            return;
    }

    // The cache changes only on a redesign, so slow drift adds up against the last designed values
    // and crosses the threshold in the end.
    for (int k = 0; k < 6; ++k)
        p.characterFilterCache[k] = values[k];

    const double fs = p.sampleRate;
    const float w = values[0];
    // The two emphasis shelves share a corner and have opposite gains, so they cancel around a
    // resting saturator. The four filters after them scale their gain by weight and become flat at
    // weight 0.
    designHighShelf (p.preEmphasis, fs, 2400.0, -values[1]);
    designHighShelf (p.deEmphasis, fs, 2400.0, values[1]);
    designLowShelf (p.weightLowShelf, fs, 95.0, values[2] * w);
    designPeak (p.weightLowMid, fs, 320.0, 0.9, values[3] * w);
    designPeak (p.weightPresence, fs, 3400.0, 0.8, values[4] * w);
    designHighShelf (p.weightAir, fs, 11000.0, values[5] * w);
}

// Processes one piece in place. The piece must not cross a 64-sample control boundary, because
// character values are read once and held for all of it.
template <typename Maths = StdMaths>
inline void processTopDown (LN27AudioProcessor& p, juce::AudioBuffer<float>& buffer, int startSample,
                            int numSamples, int numChannels)
{
    static const float ratioTable[5] = { 2.0f, 4.0f, 8.0f, 20.0f, 20.0f };
    const double fs = p.sampleRate;

    // The parameter is truncated and clamped to 0..4. Index 4 shares the 20:1 slope with index 3
    // but also turns on the slam curve, with its shorter attack and narrower knee.
    const int ratioIndex = juce::jlimit (0, 4, (int) p.ratioValue->load());
    const bool slamCurve = ratioIndex == 4;
    double attackMs = p.attackValue->load();
    if (slamCurve)
        attackMs = std::max (0.6 * attackMs, 0.3);
    const double releaseMs = p.releaseValue->load();
    // One-pole coefficient: after attackMs the envelope has covered 1 - 1/e, about 63 %, of a
    // step. The three below follow the same form.
    const float attackCoef = (float) std::exp (-1.0 / (attackMs * 0.001 * fs));
    const float releaseCoef = (float) std::exp (-1.0 / (releaseMs * 0.001 * fs));
    const float slowAttackCoef = (float) std::exp (-1.0 / (0.09 * fs));
    // The slow release is 2.5 times the release, capped at 2500 ms: 200 ms gives 500 ms, while
    // 1200 ms would give 3000 and is held to 2500.
    const float slowReleaseCoef = (float) std::exp (-1.0 / (std::min (2500.0, 2.5 * releaseMs) * 0.001 * fs));

    const float f = p.sidechainValue->load();
    if (std::abs (f - p.sidechainHpfHz) > 0.5f)
    {
        // Stored even when f is below 1 Hz, since sidechainIn is decided from this value. The
        // filters then keep their old coefficients and are bypassed.
        p.sidechainHpfHz = f;
        if (f >= 1.0f)
        {
            designHighPass (p.sidechainHpf[0], fs, f, 0.7071);
            designHighPass (p.sidechainHpf[1], fs, f, 0.7071);
        }
    }
    const bool sidechainIn = p.sidechainHpfHz >= 1.0f;
    const bool autoMode = p.gainModeValue->load() > 1.5f;

    if (p.controlPhase == 0)
    {
        setSmoothedTarget (p.slamSmoothed, slamCurve ? 1.0f : 0.0f);
        // Skipping a whole control block at once gives this block the value the ramp reaches at
        // its end. It must come before the filter update, which reads these values.
        for (auto& c : p.characterSmoothed)
            c.skip (64);
        p.slamSmoothed.skip (64);
        updateCharacterFilters (p, false);
    }

    auto* in0 = buffer.getWritePointer (0, startSample);
    auto* in1 = numChannels > 1 ? buffer.getWritePointer (1, startSample) : in0;
    auto* wet0 = p.wetBuffer.getWritePointer (0);
    auto* wet1 = p.wetBuffer.getWritePointer (1);
    auto* dry0 = p.dryBuffer.getWritePointer (0);
    auto* dry1 = p.dryBuffer.getWritePointer (1);

    float maxReduction = 0.0f, maxInput = 0.0f, maxOutput = 0.0f;
    double inputSquares[2] = { 0.0, 0.0 }, outputSquares[2] = { 0.0, 0.0 };

    const float slope = 1.0f - 1.0f / ratioTable[ratioIndex];
    const float knee = slamCurve ? 2.0f : 8.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float L = in0[i];
        const float R = numChannels > 1 ? in1[i] : L;
        const float g = p.inputGainSmoothed.getNextValue();

        // The ring is read before it is written, so a sample comes out exactly topDownLatency
        // samples later, in step with the oversampled wet path. The input gain is delayed too, so
        // that link compensation divides by the gain that sample really received.
        if (p.topDownLatency > 0)
        {
            const int pos = p.dryDelayPos;
            dry0[i] = p.dryDelayLeft[(size_t) pos];
            p.dryDelayLeft[(size_t) pos] = L;
            dry1[i] = p.dryDelayRight[(size_t) pos];
            p.dryDelayRight[(size_t) pos] = R;
            p.delayedGainScratch[(size_t) i] = p.gainDelay[(size_t) pos];
            p.gainDelay[(size_t) pos] = g;
            p.dryDelayPos = pos + 1 >= p.topDownLatency ? 0 : pos + 1;
        }
        else
        {
            dry0[i] = L;
            dry1[i] = R;
            p.delayedGainScratch[(size_t) i] = g;
        }

        const float xL = g * L, xR = g * R;

        const float k = p.inputKHighPass.process (p.inputKShelf.process ((xL + xR) / 2.0f, 0), 0);
        p.inputLoudness = (1.0f - p.loudnessCoef) * k * k + p.loudnessCoef * p.inputLoudness;
        p.inputLoudnessScratch[(size_t) i] = p.inputLoudness;

        float dL = xL, dR = xR;
        if (sidechainIn)
        {
            dL = p.sidechainHpf[0].process (xL, 0);
            dR = p.sidechainHpf[1].process (xR, 0);
        }
        const float peak = std::max (std::abs (dL), std::abs (dR));

        // An equal or higher peak restarts the hold. Once the count runs out, the held value drops
        // straight to the current peak and follows it down, leaving the smoothing to the
        // envelopes.
        if (peak >= p.detectorHold)
        {
            p.detectorHold = peak;
            p.detectorHoldCount = p.detectorHoldSamples;
        }
        else if (p.detectorHoldCount <= 0)
            p.detectorHold = peak;
        else
            --p.detectorHoldCount;

        // The floor of 1e-6 is -120 dB and keeps the logarithm finite on silence.
        const float over = Maths::decibels (std::max (p.detectorHold, 1.0e-6f)) - p.thresholdValue->load();

        float gr = 0.0f;
        // The quadratic knee meets the straight line at both ends. At 4:1 with an 8 dB knee, 2 dB
        // over gives 0.75 * 6 * 6 / 16 = 1.6875 dB, and 4 dB over gives 3 dB by either formula.
        if (2.0f * over >= knee)
            gr = slope * over;
        else if (2.0f * over > -knee)
            gr = slope * (over + knee / 2.0f) * (over + knee / 2.0f) / (2.0f * knee);
        // Above 4 dB over, reduction grows by 1.3 dB per dB, so the output falls as the input
        // rises: 14 dB over gives 13.3 + 3.5 = 16.8 dB.
        if (slamCurve && over > 4.0f)
            gr += 0.35f * (over - 4.0f);

        const float fastCoef = gr > p.fastReductionDb ? attackCoef : releaseCoef;
        p.fastReductionDb = gr + (p.fastReductionDb - gr) * fastCoef;
        // The slow envelope aims at 55 % of the reduction, so the fast one leads in steady
        // compression and the slow one takes over as the tail of a release.
        const float t = 0.55f * gr;
        const float slowCoef = t > p.slowReductionDb ? slowAttackCoef : slowReleaseCoef;
        p.slowReductionDb = t + (p.slowReductionDb - t) * slowCoef;

        // The switch scales the result after the envelopes, so they keep tracking while the
        // compressor is out.
        const float reductionDb = std::max (p.slowReductionDb, p.fastReductionDb) * p.compressSmoothed.getNextValue();

        const float H = Maths::gainFromDb (-reductionDb);
        const float mix = p.mixSmoothed.getNextValue();
        wet0[i] = xL + (H * xL - xL) * mix;
        wet1[i] = xR + (H * xR - xR) * mix;
        // Stores the reduction left after the mix: H = 0.5 at mix 0.5 gives a gain of 0.75, or 2.5
        // dB. The meter maximum below uses the value before the mix.
        p.reductionScratch[(size_t) i] = -Maths::decibels (std::max (1.0f + (H - 1.0f) * mix, 1.0e-4f));
        p.weightScratch[(size_t) i] = p.weightSmoothed.getNextValue();

        maxReduction = std::max (maxReduction, reductionDb);
        maxInput = std::max ({ maxInput, std::abs (xL), std::abs (xR) });
        inputSquares[0] += (double) xL * xL;
        inputSquares[1] += (double) xR * xR;
    }

    // Kept because the last loop places its 16-sample updates from the phase before this advance.
    const int phaseAtEntry = p.controlPhase;
    p.controlPhase = (p.controlPhase + numSamples) % 64;

    const float bias = p.characterSmoothed[1].getCurrentValue();
    const float slam = p.slamSmoothed.getCurrentValue();
    const float D = (1.0f + 0.5f * slam) * p.characterSmoothed[6].getCurrentValue();
    const float E = 0.07f + 0.05f * slam;
    bool saturatorRuns = false;
    for (int i = 0; i < numSamples; ++i)
    {
        const float w = p.weightScratch[(size_t) i];
        if (w < 0.002f)
        {
            // Zero drive marks the sample as unsaturated. Offset and norm keep old values here,
            // which is harmless because the saturator reads them only when the drive is positive.
            p.driveScratch[(size_t) i] = 0.0f;
            continue;
        }
        saturatorRuns = true;
        const float F = Maths::weightPower (w) * 1.1f * D * (1.0f + E * p.reductionScratch[(size_t) i]);
        // G is the curve's output at zero input. Subtracting it maps silence to silence, and
        // dividing by the slope there, (1 - G * G) * F, gives small signals unity gain. With F = 2
        // and bias 0.08, G is about 0.159 and the norm about 0.513.
        const float G = Maths::tanh (F * bias);
        p.driveScratch[(size_t) i] = F;
        p.driveOffsetScratch[(size_t) i] = G;
        p.driveNormScratch[(size_t) i] = 1.0f / ((1.0f - G * G) * F);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        wet0[i] = p.preEmphasis.process (wet0[i], 0);
        wet1[i] = p.preEmphasis.process (wet1[i], 1);
    }

    juce::dsp::AudioBlock<float> wetBlock (p.wetBuffer);
    auto block = wetBlock.getSubBlock (0, (size_t) numSamples);
    // Runs even when the saturator rests, so the wet delay stays constant and matches the dry
    // ring.
    auto up = p.oversampler->processSamplesUp (block);

    if (saturatorRuns)
    {
        const int order = p.oversamplingOrder;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            auto* s = up.getChannelPointer (ch);
            for (size_t k = 0; k < up.getNumSamples(); ++k)
            {
                // Maps an oversampled index to its base-rate sample: at order 2, samples 4 to 7
                // all use drive 1.
                const auto j = k >> order;
                const float F = p.driveScratch[j];
                if (F > 0.0f)
                {
                    const float x = s[k];
                    const float y = (Maths::tanh ((x + bias) * F) - p.driveOffsetScratch[j]) * p.driveNormScratch[j];
                    p.harmonicDiffEnergy += (y - x) * (y - x);
                    p.harmonicEnergy += y * y;
                    s[k] = y;
                }
            }
        }
    }

    p.oversampler->processSamplesDown (block);

    for (int i = 0; i < numSamples; ++i)
    {
        float o[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            float x = p.deEmphasis.process (ch == 0 ? wet0[i] : wet1[i], ch);
            // DC blocker: the biased curve is asymmetric and can add an offset, removed here
            // before the weight filters.
            const float y = x - p.dcBlockerX1[ch] + p.dcBlockerCoef * p.dcBlockerY1[ch];
            p.dcBlockerX1[ch] = x;
            p.dcBlockerY1[ch] = y;
            x = p.weightLowShelf.process (y, ch);
            x = p.weightLowMid.process (x, ch);
            x = p.weightPresence.process (x, ch);
            o[ch] = p.weightAir.process (x, ch);
        }
        const float oL = o[0], oR = o[1];

        const float k = p.outputKHighPass.process (p.outputKShelf.process ((oL + oR) / 2.0f, 0), 0);
        p.outputLoudness = (1.0f - p.loudnessCoef) * k * k + p.loudnessCoef * p.outputLoudness;

        // Counting from the entry phase keeps updates on the same 16-sample grid however the host
        // cuts the signal.
        if ((phaseAtEntry + i) % 16 == 0)
        {
            float target = 0.0f;
            if (autoMode)
            {
                // Using the current gain as its own target holds it when either loudness is too
                // low to compare. Outside auto mode the target is 0 dB. Loudness is a mean square,
                // hence 10 * log10: a ratio of 4 asks for about 6 dB.
                target = p.autoGainDb;
                const float inL = p.inputLoudnessScratch[(size_t) i];
                if (inL > 1.0e-7f && p.outputLoudness > 1.0e-9f)
                    target = juce::jlimit (-24.0f, 24.0f, 10.0f * std::log10 (inL / p.outputLoudness));
            }
            p.autoGainDb = target + (p.autoGainDb - target) * p.autoGainCoef;
            p.autoGainStep = (std::pow (10.0f, p.autoGainDb / 20.0f) - p.autoGain) / 16.0f;
        }
        p.autoGain += p.autoGainStep;

        // Blends from 1 to the inverse input gain: a gain of 2 gives 0.5 fully linked and 0.75
        // halfway. The floor prevents division by zero when the input gain is 0.
        const float U = 1.0f + (1.0f / std::max (p.delayedGainScratch[(size_t) i], 1.0e-4f) - 1.0f)
                                   * p.linkSmoothed.getNextValue();

        const float dp = std::max (std::abs (dry0[i]), std::abs (dry1[i]));
        p.dryPeakHold = dp > p.dryPeakHold ? dp : p.dryPeakHold * p.dryPeakDecay;

        const float peakOut = std::max (std::abs (oL), std::abs (oR));
        float h = 1.0f;
        if (p.autoGain > 1.0f)
        {
            const float ceiling = std::max (0.5f, 1.06f * p.dryPeakHold);
            const float P = peakOut * U;
            // The limiter can take back the auto gain's boost but no more, as h is never below 1 /
            // autoGain. With autoGain 4 and wet and dry peaks of 0.6, the ceiling is 0.636 and h
            // is 0.265.
            if (p.autoGain * P > ceiling && P > 1.0e-9f)
                h = std::max (1.0f / p.autoGain, ceiling / (p.autoGain * P));
        }
        // Gain drops at once and recovers gradually.
        p.boostLimiterGain = h < p.boostLimiterGain ? h : h + (p.boostLimiterGain - h) * p.boostLimiterRelease;

        const float gTotal = p.outputGainSmoothed.getNextValue() * U * p.autoGain * p.boostLimiterGain;
        const float d = p.drySmoothed.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float dry = ch == 0 ? dry0[i] : dry1[i];
            const float wet = ch == 0 ? oL : oR;
            // d = 0 gives the processed signal and d = 1 the delayed raw input, without input or
            // output gain.
            buffer.getWritePointer (ch, startSample)[i] = (dry - gTotal * wet) * d + gTotal * wet;
        }

        outputSquares[0] += (double) (gTotal * oL) * (gTotal * oL);
        outputSquares[1] += numChannels == 1 ? (double) (gTotal * oL) * (gTotal * oL)
                                             : (double) (gTotal * oR) * (gTotal * oR);
        maxOutput = std::max (maxOutput, gTotal * peakOut);
    }

    atomicMaxFloat (p.meterMaxReductionDb, maxReduction);
    if (maxInput > 0.0f)
        atomicMaxFloat (p.meterInputPeakDb, 20.0f * std::log10 (maxInput));
    if (maxOutput > 0.0f)
        atomicMaxFloat (p.meterOutputPeakDb, 20.0f * std::log10 (maxOutput));
    for (int ch = 0; ch < 2; ++ch)
    {
        atomicAddDouble (p.meterInputSumSquares[ch], inputSquares[ch]);
        atomicAddDouble (p.meterOutputSumSquares[ch], outputSquares[ch]);
    }
    p.meterSampleCount.fetch_add (numSamples);
}

inline float gainFromDb (float db) { return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f; }

// The Top Down block of processBlock: scrub, targets, control-block pieces, other channels
// cleared, harmonics level published. The processor must be prepared and in Top Down.
template <typename Maths = StdMaths>
inline void processBlock (LN27AudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;
    const int c = std::min ({ p.getTotalNumInputChannels(), buffer.getNumChannels(), 2 });
    const int n = buffer.getNumSamples();
    if (c <= 0 || n <= 0 || p.oversampler == nullptr)
        return;

    for (int ch = 0; ch < c; ++ch)
    {
        auto* s = buffer.getWritePointer (ch);
        // The negated comparison also catches NaN, for which every ordered comparison is false.
        for (int i = 0; i < n; ++i)
            if (! (std::abs (s[i]) <= 1.0e6f))
                s[i] = 0.0f;
    }

    setSmoothedTarget (p.inputGainSmoothed, gainFromDb (p.inputValue->load()));
    setSmoothedTarget (p.outputGainSmoothed, gainFromDb (p.outputValue->load()));
    setSmoothedTarget (p.mixSmoothed, p.mixValue->load() * 0.01f);
    setSmoothedTarget (p.compressSmoothed, p.compressValue->load() > 0.5f ? 1.0f : 0.0f);
    setSmoothedTarget (p.linkSmoothed, p.gainModeValue->load() > 0.5f ? 1.0f : 0.0f);
    setSmoothedTarget (p.drySmoothed, p.bypassValue->load() > 0.5f ? 1.0f : 0.0f);
    setSmoothedTarget (p.weightSmoothed, p.weightValue->load() * 0.01f);
    const auto& v = characterVoicingFor (p.colourValue->load());
    // The order must match the indices in processTopDown and updateCharacterFilters: 1 is bias, 6
    // is drive, the others are filter gains.
    const float columns[7] = { v.emphasisDb, v.bias, v.lowShelfDb, v.lowMidDb, v.presenceDb, v.airDb, v.drive };
    for (size_t k = 0; k < 7; ++k)
        setSmoothedTarget (p.characterSmoothed[k], columns[k]);

    for (int s = 0; s < n;)
    {
        // From phase 8, 200 samples are cut into 56, 64, 64 and 16.
        const int piece = std::min (n - s, 64 - p.controlPhase);
        processTopDown<Maths> (p, buffer, s, piece, c);
        s += piece;
    }

    for (int ch = c; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    const float e = p.harmonicEnergy, d = p.harmonicDiffEnergy;
    if (e > 1.0e-9f)
    {
        const float a = std::sqrt (d / e);
        const float level = a > 0.0f ? std::max (-120.0f, 20.0f * std::log10 (a)) : -120.0f;
        // The first reading after rest is taken whole; later ones move a tenth of the way per host
        // block. Without saturator energy the level is held, unless weight is also at rest.
        p.harmonicLevelDb = p.harmonicLevelDb < -100.0f ? level : p.harmonicLevelDb + (level - p.harmonicLevelDb) * 0.1f;
    }
    else if (p.weightSmoothed.getCurrentValue() < 0.002f)
        p.harmonicLevelDb = -120.0f;
    p.meterHarmonicsDb.exchange (p.harmonicLevelDb);
    p.harmonicDiffEnergy = p.harmonicEnergy = 0.0f;
}
} // namespace topdownref
