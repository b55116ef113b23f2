#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr int upChunkGrid = 64;

    // A request taken here restarts the pass with an empty histogram; an unanalysed earlier
    // pass is dropped.
    void startLearnIfRequested (LN27AudioProcessor& p) noexcept
    {
        if (! p.learnRequest.exchange (false, std::memory_order_acq_rel))
            return;

        std::fill (std::begin (p.bottomUp.histogram), std::end (p.bottomUp.histogram), 0);
        p.learnRemaining = (juce::int64) (p.sampleRate * 6.0);
        p.learnDone.store (false, std::memory_order_release);
        p.learning.store (true, std::memory_order_release);
    }

    // The copy is only tried: while the message thread reads the previous copy, the hand-over
    // waits for the end of a later block instead of the audio thread waiting for the reader.
    void countLearnBlock (LN27AudioProcessor& p, int numSamples) noexcept
    {
        if (! p.learning.load (std::memory_order_acquire))
            return;

        p.learnRemaining -= numSamples;
        if (p.learnRemaining > 0)
            return;

        const juce::SpinLock::ScopedTryLockType lock (p.levelHistogramLock);
        if (! lock.isLocked())
            return;

        std::memcpy (p.levelHistogram, p.bottomUp.histogram, sizeof (p.levelHistogram));
        p.learning.store (false, std::memory_order_release);
        p.learnDone.store (true, std::memory_order_release);
    }

    float inputGainFor (float db) noexcept
    {
        return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }

    // Sum of squares of gain * x in double, over four interleaved partial sums so the adds do
    // not wait on each other, and the peak magnitude (gain is never negative, and rounding is
    // monotonic, so the peak of gain * x is gain times the peak of x).
    void meterChannels (float* const* channels, int numChannels, int numSamples, float gain,
                        double (&squares)[2], float& peak) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* x = channels[ch];
            double partial[4] = { 0.0, 0.0, 0.0, 0.0 };
            int i = 0;
            for (; i + 4 <= numSamples; i += 4)
                for (int k = 0; k < 4; ++k)
                {
                    const double v = (double) (gain * x[i + k]);
                    partial[k] += v * v;
                }
            for (; i < numSamples; ++i)
            {
                const double v = (double) (gain * x[i]);
                partial[0] += v * v;
            }
            squares[ch] = (partial[0] + partial[1]) + (partial[2] + partial[3]);

            const auto range = juce::FloatVectorOperations::findMinAndMax (x, numSamples);
            peak = std::max (peak, gain * std::max (-range.getStart(), range.getEnd()));
        }
        if (numChannels == 1)
            squares[1] = squares[0];
    }
}

void LN27AudioProcessor::processBottomUp (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    numChannels = juce::jlimit (0, juce::jmin (2, buffer.getNumChannels()), numChannels);
    numSamples = juce::jlimit (0, buffer.getNumSamples(), numSamples);
    if (numChannels <= 0 || numSamples <= 0)
        return;

    startLearnIfRequested (*this);

    float* channels[2] = { buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr };

    double inputSquares[2] = { 0.0, 0.0 };
    float maxInput = 0.0f;
    meterChannels (channels, numChannels, numSamples, inputGainFor (inputValue->load()), inputSquares, maxInput);

    const auto snapshot = makeUpSnapshot();
    float maxGain = 0.0f;
    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin (numSamples - done, upChunkGrid - upChunkPhase);
        maxGain = juce::jmax (maxGain, bottomUp.process (channels[0] + done,
                                                         channels[1] != nullptr ? channels[1] + done : nullptr,
                                                         n, snapshot));
        upChunkPhase = (upChunkPhase + n) % upChunkGrid;
        done += n;
    }

    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::clip (channels[ch], channels[ch], -64.0f, 64.0f, numSamples);

    for (int ch = numChannels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    double outputSquares[2] = { 0.0, 0.0 };
    float maxOutput = 0.0f;
    meterChannels (channels, numChannels, numSamples, 1.0f, outputSquares, maxOutput);

    atomicMaxFloat (meterMaxUpwardGainDb, maxGain);
    if (maxInput > 0.0f)
        atomicMaxFloat (meterInputPeakDb, 20.0f * std::log10 (maxInput));
    if (maxOutput > 0.0f)
        atomicMaxFloat (meterOutputPeakDb, 20.0f * std::log10 (maxOutput));
    for (int ch = 0; ch < 2; ++ch)
    {
        atomicAddDouble (meterInputSumSquares[ch], inputSquares[ch]);
        atomicAddDouble (meterOutputSumSquares[ch], outputSquares[ch]);
    }
    meterSampleCount.fetch_add (numSamples);
    meterHarmonicsDb.store (-120.0f);

    countLearnBlock (*this, numSamples);
}
