#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cstring>

namespace
{
    constexpr int bins = BottomUpEngine::histogramBins;
    constexpr int lastBin = bins - 1;

    juce::int64 binSum (const int (&h)[bins], int from, int to) noexcept
    {
        juce::int64 sum = 0;
        for (int i = std::max (from, 0); i <= std::min (to, lastBin); ++i)
            sum += h[i];
        return sum;
    }

    // First bin at which the running count reaches P percent of the total.
    int percentileBin (const int (&h)[bins], juce::int64 total, int percent) noexcept
    {
        juce::int64 running = 0;
        for (int i = 0; i < bins; ++i)
        {
            running += h[i];
            if (running * 100 >= (juce::int64) percent * total)
                return i;
        }
        return lastBin;
    }

    int levelOf (int bin) noexcept { return bin - 96; }
}

bool LN27AudioProcessor::suggestUpSettings (float& threshold, float& floor)
{
    int h[bins];
    {
        // The audio thread only tries this lock, so holding it briefly never stalls audio.
        const juce::SpinLock::ScopedLockType lock (levelHistogramLock);
        if (! learnDone.exchange (false, std::memory_order_acq_rel))
            return false;
        std::memcpy (h, levelHistogram, sizeof (h));
    }

    juce::int64 total = 0;
    for (const int count : h)
        total += std::max (count, 0);
    if (total < 200)
        return false;

    const int p2 = percentileBin (h, total, 2);
    const int p50 = percentileBin (h, total, 50);
    const int p90 = percentileBin (h, total, 90);

    // Material with a wide upper spread is measured from 6 dB under its 90th percentile.
    int body = p90 - p50 > 12 ? levelOf (p90) - 6 : levelOf (p50);
    body = std::max (std::min (body, -12), -54);

    const juce::int64 near = binSum (h, p2 - 1, p2 + 2);
    const int a = p2 + 6;
    const int b = std::max (a, p90);
    const double density = 4.0 * (double) binSum (h, a, b) / (double) (b - a + 1);

    int candidate;
    if ((double) near > 2.5 * density)
    {
        // The quiet end is a cluster of its own (a noise floor, a steady background):
        // sit 6 dB over its top.
        int i = p2;
        while (i < lastBin && (double) h[i + 1] > density / 2.0)
            ++i;
        candidate = levelOf (i) + 6;
    }
    else
    {
        candidate = std::max (body - 44, levelOf (p2) - 8);
    }

    const int floorDb = std::max (std::min ({ body - 12, candidate, -20 }), -72);
    floor = (float) floorDb;
    threshold = (float) std::max (floorDb + 12, body);
    return true;
}
