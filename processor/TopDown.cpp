#include "processor/PluginProcessor.h"
#include "processor/TopDownSimd.h"

#include <algorithm>
#include <atomic>
#include <cmath>

// The Top Down core works on pieces of at most 64 samples. Each piece runs as a handful of
// passes: the recursions (smoothers, filters, detector, envelopes, limiter) stay sample by
// sample with their state in registers, independent recursions share a loop so that their
// latencies overlap, and everything between them that costs a logarithm, exponential or tanh
// runs as a four- or eight-lane pass over the whole piece. Both channels share each filter
// pass, one per lane. Every value is computed with the same float operations, in the same
// order, as the sample-by-sample formulas; only the transcendental functions are our own.

namespace
{
    constexpr int pieceCapacity = 64;
    constexpr float ratioTable[5] = { 2.0f, 4.0f, 8.0f, 20.0f, 20.0f };

    using tdsimd::F4;

    // A choice parameter's index: truncated, limited to 0..last; anything not a number is 0.
    int choiceIndex (float value, int last) noexcept
    {
        return value >= 1.0f ? (value < (float) last ? (int) value : last) : 0;
    }

    // Fills out[0..n) with the smoother's next n values; true when they are all the target.
    bool fillSmoothed (LinearSmoothed& s, float* out, int n) noexcept
    {
        if (! s.isSmoothing())
        {
            std::fill (out, out + n, s.getTargetValue());
            return true;
        }
        for (int i = 0; i < n; ++i)
            out[i] = s.getNextValue();
        return false;
    }

    // Copies the last value into the lanes after n up to a multiple of eight, so that the
    // bulk passes read defined data that cannot raise a maximum.
    void padToLanes (float* a, int n) noexcept
    {
        const float last = n > 0 ? a[n - 1] : 0.0f;
        for (int i = n; (i & 7) != 0; ++i)
            a[i] = last;
    }

    // Passes n samples through a ring of `latency` samples whose oldest entry is at pos:
    // out[i] is in[i − latency]. Returns the new position.
    int delayThrough (float* ring, int latency, int pos, const float* in, float* out, int n) noexcept
    {
        if (n < latency)
        {
            for (int i = 0; i < n; ++i)
            {
                out[i] = ring[pos];
                ring[pos] = in[i];
                pos = pos + 1 >= latency ? 0 : pos + 1;
            }
            return pos;
        }

        std::copy (ring + pos, ring + latency, out);
        std::copy (ring, ring + pos, out + (latency - pos));
        std::copy (in, in + (n - latency), out + latency);

        // the ring keeps the last `latency` inputs, oldest at the new position
        const int newPos = (pos + n) % latency;
        const float* last = in + (n - latency);
        std::copy (last, last + (latency - newPos), ring + newPos);
        std::copy (last + (latency - newPos), in + n, ring);
        return newPos;
    }

    // One section on a single signal, its state in registers while a loop runs.
    struct MonoSection
    {
        float b0, b1, b2, a1, a2, z1, z2;

        explicit MonoSection (const Biquad& s) noexcept
            : b0 (s.b0), b1 (s.b1), b2 (s.b2), a1 (s.a1), a2 (s.a2), z1 (s.z1[0]), z2 (s.z2[0]) {}

        float process (float x) noexcept
        {
            const float y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }

        void storeState (Biquad& s) const noexcept
        {
            s.z1[0] = z1;
            s.z2[0] = z2;
        }
    };

    // One section over both channels at once, lane 0 left and lane 1 right; or, with
    // fromPair, two sections of a chain side by side: lanes 0 and 1 run the first on this
    // sample while lanes 2 and 3 run the second on the first one's previous output.
    struct LaneSection
    {
        F4 b0, b1, b2, a1, a2, z1, z2;

        explicit LaneSection (const Biquad& s) noexcept
            : b0 (tdsimd::set1 (s.b0)), b1 (tdsimd::set1 (s.b1)), b2 (tdsimd::set1 (s.b2)),
              a1 (tdsimd::set1 (s.a1)), a2 (tdsimd::set1 (s.a2)),
              z1 (tdsimd::pair (s.z1[0], s.z1[1])), z2 (tdsimd::pair (s.z2[0], s.z2[1])) {}

        LaneSection (const Biquad& first, const Biquad& second) noexcept
            : b0 (tdsimd::quad (first.b0, first.b0, second.b0, second.b0)),
              b1 (tdsimd::quad (first.b1, first.b1, second.b1, second.b1)),
              b2 (tdsimd::quad (first.b2, first.b2, second.b2, second.b2)),
              a1 (tdsimd::quad (first.a1, first.a1, second.a1, second.a1)),
              a2 (tdsimd::quad (first.a2, first.a2, second.a2, second.a2)),
              z1 (tdsimd::quad (first.z1[0], first.z1[1], second.z1[0], second.z1[1])),
              z2 (tdsimd::quad (first.z2[0], first.z2[1], second.z2[0], second.z2[1])) {}

        // Two single-signal sections (each with its state in channel 0) as lanes 0 and 1.
        static LaneSection channelZeroOf (const Biquad& left, const Biquad& right) noexcept
        {
            using namespace tdsimd;
            LaneSection s (left);
            s.b0 = pair (left.b0, right.b0); s.b1 = pair (left.b1, right.b1); s.b2 = pair (left.b2, right.b2);
            s.a1 = pair (left.a1, right.a1); s.a2 = pair (left.a2, right.a2);
            s.z1 = pair (left.z1[0], right.z1[0]); s.z2 = pair (left.z2[0], right.z2[0]);
            return s;
        }

        F4 process (F4 x) noexcept
        {
            const F4 y = b0 * x + z1;
            z1 = (b1 * x - a1 * y) + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }

        // Advances only the lanes in keep (the others hold their state): the first and last
        // step of a chained pair, where one of its two sections has no sample yet.
        F4 processMasked (F4 x, F4 keep) noexcept
        {
            const F4 y = b0 * x + z1;
            z1 = tdsimd::select (keep, (b1 * x - a1 * y) + z2, z1);
            z2 = tdsimd::select (keep, b2 * x - a2 * y, z2);
            return y;
        }

        void storeState (Biquad& s) const noexcept
        {
            s.z1[0] = tdsimd::lane0 (z1); s.z1[1] = tdsimd::lane1 (z1);
            s.z2[0] = tdsimd::lane0 (z2); s.z2[1] = tdsimd::lane1 (z2);
        }

        void storeState (Biquad& first, Biquad& second) const noexcept
        {
            storeState (first);
            second.z1[0] = tdsimd::lane2 (z1); second.z1[1] = tdsimd::lane3 (z1);
            second.z2[0] = tdsimd::lane2 (z2); second.z2[1] = tdsimd::lane3 (z2);
        }
    };

    // De-emphasis, DC blocker and the four Weight EQ sections over both channels, as one
    // three-stage pipeline so that the six recursions overlap: at step i the de-emphasis, the
    // DC blocker and the low shelf take sample i, the low-mid and presence sections sample
    // i − 1 and the air shelf sample i − 2. The first two and last two steps leave the
    // sections without a sample untouched.
    struct WeightChain
    {
        LaneSection de, lowPair, highPair;   // lowPair: low shelf | low-mid, highPair: presence | air
        F4 dcX, dcY, dcCoef;
        F4 lowOut = tdsimd::set1 (0.0f), highOut = tdsimd::set1 (0.0f);

        WeightChain (const Biquad& deEmphasis, const float* x1, const float* y1, float coef, const Biquad& lowShelf,
                     const Biquad& lowMid, const Biquad& presence, const Biquad& air) noexcept
            : de (deEmphasis), lowPair (lowShelf, lowMid), highPair (presence, air),
              dcX (tdsimd::pair (x1[0], x1[1])), dcY (tdsimd::pair (y1[0], y1[1])), dcCoef (tdsimd::set1 (coef)) {}

        F4 front (float left, float right) noexcept
        {
            const F4 x = de.process (tdsimd::pair (left, right));
            dcY = (x - dcX) + dcCoef * dcY;
            dcX = x;
            return dcY;
        }

        // One full step; returns the air shelf's output in lanes 2 and 3.
        F4 step (float left, float right) noexcept
        {
            lowOut = lowPair.process (tdsimd::lowHalves (front (left, right), lowOut));
            highOut = highPair.process (tdsimd::highLow (lowOut, highOut));
            return highOut;
        }

        F4 partialStep (const float* left, const float* right, bool first, bool middle, bool last) noexcept
        {
            using namespace tdsimd;
            const F4 in = first ? front (*left, *right) : set1 (0.0f);
            lowOut = lowPair.processMasked (lowHalves (in, lowOut), laneMask (first, first, middle, middle));
            highOut = highPair.processMasked (highLow (lowOut, highOut), laneMask (middle, middle, last, last));
            return highOut;
        }
    };

    void runWeightChain (WeightChain& c, const float* in0, const float* in1, float* out0, float* out1, int n) noexcept
    {
        const auto edge = [&] (int i)
        {
            const bool last = i >= 2 && i <= n + 1;
            const F4 y = c.partialStep (in0 + i, in1 + i, i < n, i >= 1 && i <= n, last);
            if (last)
            {
                out0[i - 2] = tdsimd::lane2 (y);
                out1[i - 2] = tdsimd::lane3 (y);
            }
        };

        edge (0);
        edge (1);
        for (int i = 2; i < n; ++i)
        {
            const F4 y = c.step (in0[i], in1[i]);
            out0[i - 2] = tdsimd::lane2 (y);
            out1[i - 2] = tdsimd::lane3 (y);
        }
        for (int i = std::max (2, n); i <= n + 1; ++i)
            edge (i);
    }
}

// The bulk passes, at four lanes everywhere and at eight where the CPU runs AVX2.
namespace lanes4
{
    using namespace tdsimd;
    using V = F4;
    #include "processor/TopDownPasses.inc"
}

#if LN27_SIMD_AVX2
 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
 #elif defined(__GNUC__)
  #pragma GCC push_options
  #pragma GCC target ("avx2")
 #endif
namespace lanes8
{
    using namespace tdsimd::avx2;
    using V = F8;
    #include "processor/TopDownPasses.inc"
}
 #if defined(__clang__)
  #pragma clang attribute pop
 #elif defined(__GNUC__)
  #pragma GCC pop_options
 #endif
#endif

#if LN27_SIMD_AVX2
namespace wideLanes = lanes8;
#else
namespace wideLanes = lanes4;
#endif

#if LN27_SIMD_AVX2 && defined(_MSC_VER) && ! defined(__clang__)
 #include <intrin.h>
#endif

bool tdsimd::cpuHasAvx2() noexcept
{
   #if ! LN27_SIMD_AVX2
    return false;
   #elif defined(_MSC_VER) && ! defined(__clang__)
    int info[4];
    __cpuid (info, 0);
    if (info[0] < 7)
        return false;
    __cpuid (info, 1);
    if ((info[2] & (1 << 27)) == 0 || (info[2] & (1 << 28)) == 0 || (_xgetbv (0) & 6) != 6)
        return false;
    __cpuidex (info, 7, 0);
    return (info[1] & (1 << 5)) != 0;
   #else
    return __builtin_cpu_supports ("avx2");
   #endif
}

namespace
{
    std::atomic<bool>& wideLanesAllowed()
    {
        static std::atomic<bool> allowed { true };
        return allowed;
    }

    bool useWideLanes() noexcept
    {
        static const bool available = tdsimd::cpuHasAvx2();
        return available && wideLanesAllowed().load (std::memory_order_relaxed);
    }
}

void tdsimd::allowWideLanes (bool allowed) noexcept
{
    wideLanesAllowed().store (allowed);
}

bool tdsimd::wideLanesInUse() noexcept
{
    return useWideLanes();
}

namespace
{
    // The oversampled saturator over both channels, with the lane width and the plain or the
    // masked curve chosen for this piece.
    void runSaturator (float* s0, float* s1, int n, bool fourTimes, bool wide, float* drive, const float* offset,
                       const float* norm, float bias, float& diffEnergy, float& energy) noexcept
    {
        const int perGroup = (wide ? 8 : 4) >> (fourTimes ? 2 : 1);
        const int padded = (n + perGroup - 1) / perGroup * perGroup;
        bool allDriven = padded == n;
        for (int j = 0; j < n && allDriven; ++j)
            allDriven = drive[j] > 0.0f;
        std::fill (drive + n, drive + padded, 0.0f);   // the unused end of the last group

        const auto run = [&] (auto plain, auto masked)
        {
            if (allDriven)
                plain (s0, s1, n, drive, offset, norm, bias, diffEnergy, energy);
            else
                masked (s0, s1, n, drive, offset, norm, bias, diffEnergy, energy);
        };
        if (wide && fourTimes)   run (wideLanes::saturate<false, 2>, wideLanes::saturate<true, 2>);
        else if (wide)           run (wideLanes::saturate<false, 1>, wideLanes::saturate<true, 1>);
        else if (fourTimes)      run (lanes4::saturate<false, 2>, lanes4::saturate<true, 2>);
        else                     run (lanes4::saturate<false, 1>, lanes4::saturate<true, 1>);
    }
}

void LN27AudioProcessor::updateCharacterFilters (bool force)
{
    const float values[6] = { weightSmoothed.getCurrentValue(),
                              characterSmoothed[0].getCurrentValue(),
                              characterSmoothed[2].getCurrentValue(),
                              characterSmoothed[3].getCurrentValue(),
                              characterSmoothed[4].getCurrentValue(),
                              characterSmoothed[5].getCurrentValue() };
    if (! force)
    {
        bool moved = false;
        for (int k = 0; k < 6; ++k)
            moved = moved || std::abs (values[k] - characterFilterCache[k]) > 1.0e-4f;
        if (! moved)
            return;
    }

    std::copy (values, values + 6, characterFilterCache);

    const float w = values[0];
    designHighShelf (preEmphasis, sampleRate, 2400.0, -values[1]);
    designHighShelf (deEmphasis, sampleRate, 2400.0, values[1]);
    designLowShelf (weightLowShelf, sampleRate, 95.0, values[2] * w);
    designPeak (weightLowMid, sampleRate, 320.0, 0.9, values[3] * w);
    designPeak (weightPresence, sampleRate, 3400.0, 0.8, values[4] * w);
    designHighShelf (weightAir, sampleRate, 11000.0, values[5] * w);
}

void LN27AudioProcessor::processTopDown (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int numChannels)
{
    using namespace tdsimd;

    const int n = juce::jlimit (0, pieceCapacity, numSamples);
    if (n == 0 || numChannels < 1 || oversampler == nullptr)
        return;
    const int lanes = (n + 7) & ~7;   // whole groups of eight lanes
    const bool wide = useWideLanes();

    //==========================================================================
    // Per call: ratio, envelope times, side-chain filter, gain mode, control-block start.
    const int ratioIndex = choiceIndex (ratioValue->load(), 4);
    const bool slamCurve = ratioIndex == 4;
    const float attackParam = attackValue->load();
    const float releaseParam = releaseValue->load();

    auto& ec = envelopeCoefficients;
    if (ec.rate != sampleRate || ec.attackMs != attackParam || ec.releaseMs != releaseParam || ec.slam != slamCurve)
    {
        const double fs = sampleRate;
        const double attackMs = slamCurve ? std::max (0.6 * attackParam, 0.3) : (double) attackParam;
        ec.rate = sampleRate;
        ec.attackMs = attackParam;
        ec.releaseMs = releaseParam;
        ec.slam = slamCurve;
        ec.attack = (float) std::exp (-1.0 / (attackMs * 0.001 * fs));
        ec.release = (float) std::exp (-1.0 / ((double) releaseParam * 0.001 * fs));
        ec.slowAttack = (float) std::exp (-1.0 / (0.09 * fs));
        ec.slowRelease = (float) std::exp (-1.0 / (std::min (2500.0, 2.5 * releaseParam) * 0.001 * fs));
    }

    const float sidechainHz = sidechainValue->load();
    if (std::abs (sidechainHz - sidechainHpfHz) > 0.5f)
    {
        sidechainHpfHz = sidechainHz;
        if (sidechainHz >= 1.0f)
        {
            designHighPass (sidechainHpf[0], sampleRate, sidechainHz, 0.7071);
            designHighPass (sidechainHpf[1], sampleRate, sidechainHz, 0.7071);
        }
    }
    const bool sidechainIn = sidechainHpfHz >= 1.0f;
    const bool autoMode = gainModeValue->load() > 1.5f;

    if (controlPhase == 0)
    {
        setSmoothedTarget (slamSmoothed, slamCurve ? 1.0f : 0.0f);
        for (auto& c : characterSmoothed)
            c.skip (controlBlockSize);
        slamSmoothed.skip (controlBlockSize);
        updateCharacterFilters (false);
    }

    float* const out0 = buffer.getWritePointer (0, startSample);
    float* const out1 = numChannels > 1 ? buffer.getWritePointer (1, startSample) : out0;   // mono: R is L
    float* const wet0 = wetBuffer.getWritePointer (0);
    float* const wet1 = wetBuffer.getWritePointer (1);
    float* const dry0 = dryBuffer.getWritePointer (0);
    float* const dry1 = dryBuffer.getWritePointer (1);
    float* const delayedGain = delayedGainScratch.data();
    float* const inLoudness = inputLoudnessScratch.data();
    float* const reduction = reductionScratch.data();
    float* const weight = weightScratch.data();
    float* const drive = driveScratch.data();
    float* const driveOffset = driveOffsetScratch.data();
    float* const driveNorm = driveNormScratch.data();

    alignas (16) float gain[pieceCapacity], x0[pieceCapacity], x1[pieceCapacity], mono[pieceCapacity];
    alignas (16) float hold[pieceCapacity], threshold[pieceCapacity], envelope[pieceCapacity];
    alignas (16) float reductionDb[pieceCapacity], mix[pieceCapacity];

    //==========================================================================
    // Input gain and latency alignment of the raw input and of the gain.
    fillSmoothed (inputGainSmoothed, gain, n);
    if (topDownLatency > 0)
    {
        delayThrough (dryDelayLeft.data(), topDownLatency, dryDelayPos, out0, dry0, n);
        delayThrough (dryDelayRight.data(), topDownLatency, dryDelayPos, out1, dry1, n);
        dryDelayPos = delayThrough (gainDelay.data(), topDownLatency, dryDelayPos, gain, delayedGain, n);
    }
    else
    {
        std::copy (out0, out0 + n, dry0);
        std::copy (out1, out1 + n, dry1);
        std::copy (gain, gain + n, delayedGain);
    }

    // Gained input, its mono sum for the loudness, and the input meters.
    float maxInput = 0.0f;
    double inputSquares[2] = { 0.0, 0.0 };
    {
        SquareSum sum0, sum1;
        F4 peak = set1 (0.0f);
        const F4 half = set1 (0.5f);
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const F4 g = load (gain + i);
            const F4 a = g * load (out0 + i), b = g * load (out1 + i);
            store (x0 + i, a);
            store (x1 + i, b);
            store (mono + i, (a + b) * half);
            peak = max (peak, max (abs (a), abs (b)));
            sum0.add (a);
            sum1.add (b);
        }
        maxInput = maxLane (peak);
        double tail0 = 0.0, tail1 = 0.0;
        for (; i < n; ++i)
        {
            const float a = gain[i] * out0[i], b = gain[i] * out1[i];
            x0[i] = a;
            x1[i] = b;
            mono[i] = (a + b) / 2.0f;
            maxInput = std::max (maxInput, std::max (std::abs (a), std::abs (b)));
            tail0 += (double) a * a;
            tail1 += (double) b * b;
        }
        inputSquares[0] = sum0.total() + tail0;
        inputSquares[1] = sum1.total() + tail1;
    }

    //==========================================================================
    // Recursions of the detector: side-chain filter and peak hold.
    {
        auto sidechain = LaneSection::channelZeroOf (sidechainHpf[0], sidechainHpf[1]);
        float held = detectorHold;
        int holdCount = detectorHoldCount;
        const int holdSamples = detectorHoldSamples;

        for (int i = 0; i < n; ++i)
        {
            float peak;
            if (sidechainIn)
                peak = maxOfFirstPair (abs (sidechain.process (pair (x0[i], x1[i]))));
            else
                peak = std::max (std::abs (x0[i]), std::abs (x1[i]));

            if (peak >= held)
            {
                held = peak;
                holdCount = holdSamples;
            }
            else if (holdCount <= 0)
                held = peak;
            else
                --holdCount;
            hold[i] = held;
            threshold[i] = thresholdValue->load (std::memory_order_relaxed);
        }

        if (sidechainIn)
        {
            sidechainHpf[0].z1[0] = lane0 (sidechain.z1); sidechainHpf[0].z2[0] = lane0 (sidechain.z2);
            sidechainHpf[1].z1[0] = lane1 (sidechain.z1); sidechainHpf[1].z2[0] = lane1 (sidechain.z2);
        }
        detectorHold = held;
        detectorHoldCount = holdCount;
    }

    //==========================================================================
    // Gain computer in lanes: level over the threshold, knee, "Slam" curve.
    alignas (32) float gr[pieceCapacity];
    padToLanes (hold, n);
    padToLanes (threshold, n);
    {
        const float slope = 1.0f - 1.0f / ratioTable[ratioIndex];
        const float knee = slamCurve ? 2.0f : 8.0f;
        if (wide)
            wideLanes::gainComputer (hold, threshold, gr, lanes, slope, knee, slamCurve);
        else
            lanes4::gainComputer (hold, threshold, gr, lanes, slope, knee, slamCurve);
    }

    //==========================================================================
    // Fast (lane 0) and slow (lane 1) envelopes, the same recursion with their own targets
    // and times; alongside, the decaying peak of the aligned dry signal for the limiter.
    alignas (16) float heldDryPeak[pieceCapacity];
    {
        F4 env = pair (fastReductionDb, slowReductionDb);
        const F4 attackCoef = pair (ec.attack, ec.slowAttack), releaseCoef = pair (ec.release, ec.slowRelease);
        float held = dryPeakHold;
        const float decay = dryPeakDecay;
        for (int i = 0; i < n; ++i)
        {
            const F4 t = pair (gr[i], 0.55f * gr[i]);
            env = t + (env - t) * select (greater (t, env), attackCoef, releaseCoef);
            envelope[i] = maxOfFirstPair (env);

            const float p = std::max (std::abs (dry0[i]), std::abs (dry1[i]));
            held = p > held ? p : held * decay;
            heldDryPeak[i] = held;
        }
        fastReductionDb = lane0 (env);
        slowReductionDb = lane1 (env);
        dryPeakHold = held;
    }

    //==========================================================================
    // Compressor switch, the parallel mix as one gain, the reduction left after mixing.
    fillSmoothed (compressSmoothed, reductionDb, n);
    fillSmoothed (mixSmoothed, mix, n);
    padToLanes (envelope, n);
    padToLanes (reductionDb, n);
    padToLanes (mix, n);
    padToLanes (x0, n);
    padToLanes (x1, n);
    float maxReduction = 0.0f;
    if (wide)
        maxReduction = wideLanes::mixReduction (envelope, reductionDb, mix, x0, x1, wet0, wet1, reduction, lanes);
    else
        maxReduction = lanes4::mixReduction (envelope, reductionDb, mix, x0, x1, wet0, wet1, reduction, lanes);

    //==========================================================================
    const int phaseAtEntry = controlPhase;
    controlPhase = (controlPhase + n) % controlBlockSize;

    // Saturator drive per sample.
    const float bias = characterSmoothed[1].getCurrentValue();
    const float slam = slamSmoothed.getCurrentValue();
    const float driveFactor = (1.0f + 0.5f * slam) * characterSmoothed[6].getCurrentValue();
    const float reductionDrive = 0.07f + 0.05f * slam;

    const bool weightSteady = fillSmoothed (weightSmoothed, weight, n);
    padToLanes (weight, n);
    bool saturatorRuns = false;
    if (weightSteady && weight[0] < 0.002f)
        std::fill (drive, drive + lanes, 0.0f);
    else if (wide)
        saturatorRuns = wideLanes::saturatorDrive (weight, reduction, drive, driveOffset, driveNorm, lanes, weightSteady, bias, driveFactor, reductionDrive);
    else
        saturatorRuns = lanes4::saturatorDrive (weight, reduction, drive, driveOffset, driveNorm, lanes, weightSteady, bias, driveFactor, reductionDrive);

    //==========================================================================
    // Pre-emphasis; alongside it, so that the two recursions overlap, the input loudness.
    {
        LaneSection pre (preEmphasis);
        MonoSection kShelf (inputKShelf), kHighPass (inputKHighPass);
        const float lc = loudnessCoef, lcRest = 1.0f - loudnessCoef;
        float loudness = inputLoudness;
        for (int i = 0; i < n; ++i)
        {
            const F4 y = pre.process (pair (wet0[i], wet1[i]));
            wet0[i] = lane0 (y);
            wet1[i] = lane1 (y);

            const float k = kHighPass.process (kShelf.process (mono[i]));
            loudness = lcRest * k * k + lc * loudness;
            inLoudness[i] = loudness;
        }
        pre.storeState (preEmphasis);
        kShelf.storeState (inputKShelf);
        kHighPass.storeState (inputKHighPass);
        inputLoudness = loudness;
    }

    // The oversampled saturator.

    juce::dsp::AudioBlock<float> wetBlock (wetBuffer);
    auto pieceBlock = wetBlock.getSubBlock (0, (size_t) n);
    auto up = oversampler->processSamplesUp (pieceBlock);

    if (saturatorRuns)
        runSaturator (up.getChannelPointer (0), up.getChannelPointer (1), n, oversamplingOrder == 2, wide,
                      drive, driveOffset, driveNorm, bias, harmonicDiffEnergy, harmonicEnergy);

    oversampler->processSamplesDown (pieceBlock);

    //==========================================================================
    // Second pass: de-emphasis, DC blocker and Weight EQ on both channels together.
    {
        WeightChain chain (deEmphasis, dcBlockerX1, dcBlockerY1, dcBlockerCoef, weightLowShelf, weightLowMid,
                           weightPresence, weightAir);
        runWeightChain (chain, wet0, wet1, x0, x1, n);

        chain.de.storeState (deEmphasis);
        chain.lowPair.storeState (weightLowShelf, weightLowMid);
        chain.highPair.storeState (weightPresence, weightAir);
        dcBlockerX1[0] = lane0 (chain.dcX); dcBlockerX1[1] = lane1 (chain.dcX);
        dcBlockerY1[0] = lane0 (chain.dcY); dcBlockerY1[1] = lane1 (chain.dcY);
    }

    //==========================================================================
    // What the output recursions need, in lanes: the mono sum for the loudness,
    // the wet peak and the link compensation.
    alignas (16) float link[pieceCapacity], outGain[pieceCapacity], dryMix[pieceCapacity];
    alignas (16) float wetPeak[pieceCapacity], compensation[pieceCapacity];
    fillSmoothed (linkSmoothed, link, n);
    fillSmoothed (outputGainSmoothed, outGain, n);
    fillSmoothed (drySmoothed, dryMix, n);
    padToLanes (x0, n);
    padToLanes (x1, n);
    padToLanes (delayedGain, n);
    padToLanes (link, n);
    {
        const F4 half = set1 (0.5f), one = set1 (1.0f), gainFloor = set1 (1.0e-4f);
        for (int i = 0; i < lanes; i += 4)
        {
            const F4 oL = load (x0 + i), oR = load (x1 + i);
            store (mono + i, (oL + oR) * half);
            store (wetPeak + i, max (abs (oL), abs (oR)));
            store (compensation + i, one + (one / max (load (delayedGain + i), gainFloor) - one) * load (link + i));
        }
    }

    //==========================================================================
    // Output loudness, auto gain on its 16-sample grid, boost limiter: the total wet gain.
    alignas (16) float totalGain[pieceCapacity];
    {
        MonoSection kShelf (outputKShelf), kHighPass (outputKHighPass);
        const float lc = loudnessCoef, lcRest = 1.0f - loudnessCoef;
        float loudness = outputLoudness;
        float agDb = autoGainDb, ag = autoGain, agStep = autoGainStep;
        const float agCoef = autoGainCoef;
        float limiter = boostLimiterGain;
        const float limiterRelease = boostLimiterRelease;

        const auto loudnessStep = [&] (int i)
        {
            const float k = kHighPass.process (kShelf.process (mono[i]));
            loudness = lcRest * k * k + lc * loudness;
        };

        const auto gainStep = [&] (int i)
        {
            ag += agStep;
            const float U = compensation[i];

            float h = 1.0f;
            if (ag > 1.0f)
            {
                const float ceiling = std::max (0.5f, 1.06f * heldDryPeak[i]);
                const float P = wetPeak[i] * U;
                if (ag * P > ceiling && P > 1.0e-9f)
                    h = std::max (1.0f / ag, ceiling / (ag * P));
            }
            limiter = h < limiter ? h : h + (limiter - h) * limiterRelease;

            totalGain[i] = outGain[i] * U * ag * limiter;
        };

        // Runs of samples between grid points, so that the library calls of an update stay
        // out of the inner loop and its state can live in registers.
        for (int i = 0; i < n;)
        {
            const int runEnd = std::min (n, i + 16 - ((phaseAtEntry + i) & 15));
            loudnessStep (i);
            if (((phaseAtEntry + i) & 15) == 0)
            {
                float target = 0.0f;
                if (autoMode)
                {
                    target = agDb;
                    if (inLoudness[i] > 1.0e-7f && loudness > 1.0e-9f)
                        target = juce::jlimit (-24.0f, 24.0f, 10.0f * std::log10 (inLoudness[i] / loudness));
                }
                agDb = target + (agDb - target) * agCoef;
                agStep = (std::pow (10.0f, agDb / 20.0f) - ag) / 16.0f;
            }
            gainStep (i);

            for (++i; i < runEnd; ++i)
            {
                loudnessStep (i);
                gainStep (i);
            }
        }

        kShelf.storeState (outputKShelf);
        kHighPass.storeState (outputKHighPass);
        outputLoudness = loudness;
        autoGainDb = agDb;
        autoGain = ag;
        autoGainStep = agStep;
        boostLimiterGain = limiter;
    }

    //==========================================================================
    // Bypass crossfade with the aligned dry signal, and the output meters.
    float maxOutput = 0.0f;
    double outputSquares[2] = { 0.0, 0.0 };
    {
        SquareSum sum0, sum1;
        F4 peak = set1 (0.0f);
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const F4 g = load (totalGain + i), d = load (dryMix + i);
            const F4 wL = g * load (x0 + i), wR = g * load (x1 + i);
            store (out0 + i, (load (dry0 + i) - wL) * d + wL);
            if (numChannels > 1)
                store (out1 + i, (load (dry1 + i) - wR) * d + wR);
            sum0.add (wL);
            sum1.add (wR);
            peak = max (peak, g * load (wetPeak + i));
        }
        maxOutput = maxLane (peak);
        double tail0 = 0.0, tail1 = 0.0;
        for (; i < n; ++i)
        {
            const float g = totalGain[i], d = dryMix[i];
            const float wL = g * x0[i], wR = g * x1[i];
            out0[i] = (dry0[i] - wL) * d + wL;
            if (numChannels > 1)
                out1[i] = (dry1[i] - wR) * d + wR;
            tail0 += (double) wL * wL;
            tail1 += (double) wR * wR;
            maxOutput = std::max (maxOutput, g * wetPeak[i]);
        }
        outputSquares[0] = sum0.total() + tail0;
        outputSquares[1] = numChannels > 1 ? sum1.total() + tail1 : outputSquares[0];
    }

    //==========================================================================
    atomicMaxFloat (meterMaxReductionDb, maxReduction);
    if (maxInput > 0.0f)
        atomicMaxFloat (meterInputPeakDb, 20.0f * std::log10 (maxInput));
    if (maxOutput > 0.0f)
        atomicMaxFloat (meterOutputPeakDb, 20.0f * std::log10 (maxOutput));
    atomicAddDouble (meterInputSumSquares[0], inputSquares[0]);
    atomicAddDouble (meterInputSumSquares[1], inputSquares[1]);
    atomicAddDouble (meterOutputSumSquares[0], outputSquares[0]);
    atomicAddDouble (meterOutputSumSquares[1], outputSquares[1]);
    meterSampleCount.fetch_add (n);
}
