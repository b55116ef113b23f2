#pragma once

#include "processor/Biquad.h"

#include <cstdint>
#include <vector>

// The parameter values of one host block for the upward engine.
struct BottomUpSnapshot
{
    float inputDb = 0.0f;
    float outputDb = 0.0f;
    bool link = true;
    float thresholdDb = -26.0f;
    float floorDb = -50.0f;
    float rangeDb = 8.0f;
    float upwardRatio = 2.0f;
    float focus = 30.0f;        // -100 leans the lift towards attacks, +100 towards sustains
    float releaseMs = 1000.0f;  // 999.5 and above: release speed follows the crest factor
    float hpfHz = 90.0f;        // below 1: detector unfiltered
    float wetMix = 1.0f;
    int colourIndex = 1;        // 0 Warm, 1 Neutral, 2 Bite
    bool dry = false;
};

// Upward compressor: lifts material under the threshold by at most the range, with a 1.5 ms
// lookahead so the lift can be in place before an attack arrives.
//
// The per-sample work runs in passes over chunks of at most 64 samples: the serial level
// detector, the level-to-dB conversion and static gain law (vectorisable), the serial gate and
// ballistics, the dB-to-gain conversion (vectorisable), the colour network (its four sections as
// one four-lane pass) and the serial mix. Every sample goes through the same arithmetic wherever
// its chunk starts, so any split of the signal into calls gives bit-identical output.
struct BottomUpEngine
{
    static constexpr int histogramBins = 96;

    // Sizes the rings for the rate and resets everything but the histogram's 32-sample grid.
    // Allocates only when the rings need more room than an earlier prepare gave them, so a
    // repeat at the same rate (the mode switch on the audio thread) never allocates.
    void prepare (double newSampleRate, const BottomUpSnapshot& snapshot);
    void updateParameters (const BottomUpSnapshot& snapshot, bool init) noexcept;

    // Processes in place; right may be null for a mono signal. Returns the largest upward gain
    // in dB reached during the call.
    float process (float* left, float* right, int numSamples, const BottomUpSnapshot& snapshot) noexcept;

    // The conversions the vectorisable passes use, exposed so their accuracy can be checked:
    // 20 log10 of a positive normal magnitude (levels are floored at 1e-6 first), and
    // 10^(dB/20) for upward gains (0 dB and above; below 0 counts as 0).
    static float decibelsOf (float magnitude) noexcept;
    static float gainOfDecibels (float db) noexcept;

    //==============================================================================
    double sampleRate = 48000.0;
    int lookahead = 72;
    int ringSize = 73;
    int writePos = 0;
    std::vector<float> ringLeft, ringRight;

    float inputGain = 1.0f, outputGain = 1.0f, wetMix = 1.0f, dry = 0.0f;
    float warm = 0.0f, neutral = 1.0f, bite = 0.0f;
    float inputGainTarget = 1.0f, outputGainTarget = 1.0f, wetMixTarget = 1.0f, dryTarget = 0.0f;
    float warmTarget = 0.0f, neutralTarget = 1.0f, biteTarget = 0.0f;
    float link = 1.0f;
    float smoothing = 0.0f;

    Biquad detectorHpf;
    float detectorHpfHz = -1.0f;

    float peakHold = 0.0f;
    int peakHoldCount = 0;
    int peakHoldSamples = 384;
    float envelope = 0.0f;
    float envelopeRelease = 0.0f;
    float slowEnvelope = 0.0f;
    float slowAttack = 0.0f;
    float transientHold = 0.0f;
    bool gateOpen = false;
    float gainDb = 0.0f;

    float crestPeak = 0.0f, crestMeanSquare = 0.0f;
    float crestPeakRelease = 0.0f, crestAverage = 0.0f;
    float releaseRate = 40.0f;

    // Unsigned so that hours of audio wrap instead of overflowing; 2^32 is a multiple of the
    // 16- and 32-sample grids they drive, so the wrap changes nothing audible.
    std::uint32_t sampleCounter = 0;

    Biquad toneLowPass, toneLowShelf, toneHighPass, tonePeak;

    int histogram[histogramBins] = {};
    std::uint32_t histogramCounter = 0;   // kept across prepare

private:
    static constexpr int chunkLength = 64;

    // Per-call coefficients, recomputed only when what they depend on moved.
    struct Ballistics
    {
        float focus = 0.0f, releaseMs = 0.0f;
        double sampleRate = 0.0;
        float attackFocus = 0.0f, sustainFocus = 0.0f;
        float fallFast = 0.0f, fallSlow = 0.0f, holdDecay = 0.0f, riseFast = 0.0f, riseManual = 0.0f;
        bool valid = false;
    };

    struct GainTargets
    {
        float inputDb = 0.0f, outputDb = 0.0f, inputGain = 1.0f, outputGain = 1.0f;
        bool valid = false;
    };

    const Ballistics& ballisticsFor (float focus, float releaseMs) noexcept;
    float processChunk (float* left, float* right, int n, const BottomUpSnapshot& s) noexcept;
    void detectChunk (const float* left, const float* right, int n) noexcept;
    float followLift (int n, const BottomUpSnapshot& s, float gateLevel) noexcept;
    void renderChunk (float* left, float* right, int n) noexcept;

    Ballistics ballistics;
    GainTargets gainTargets;

    // Chunk scratch; the tails beyond a short chunk hold stale but finite values, so the
    // vectorisable passes can always run whole groups of eight.
    float scratchGain[chunkLength] = {};
    float scratchDelayedL[chunkLength] = {};
    float scratchDelayedR[chunkLength] = {};
    float scratchPeak[chunkLength] = {};
    float scratchEnvelope[chunkLength] = {};
    float scratchSlow[chunkLength] = {};
    float scratchLevelDb[chunkLength] = {};
    float scratchTransient[chunkLength] = {};
    float scratchStaticLift[chunkLength] = {};
    float scratchGainDb[chunkLength] = {};
    float scratchLift[chunkLength] = {};
    float scratchRawL[chunkLength] = {};
    float scratchRawR[chunkLength] = {};
    float scratchInverseGain[chunkLength] = {};
    alignas (16) float scratchLiftLanes[4 * chunkLength] = {};
    alignas (16) float scratchToneLanes[4 * chunkLength] = {};
};
