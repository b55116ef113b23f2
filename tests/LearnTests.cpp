#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    constexpr int passSamples = 6 * 48000;

    void setPlain (LN27AudioProcessor& p, const juce::String& id, float plain)
    {
        auto* param = p.parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    std::unique_ptr<LN27AudioProcessor> makeProcessor (bool bottomUp = true)
    {
        auto p = std::make_unique<LN27AudioProcessor>();
        setPlain (*p, "mode", bottomUp ? 1.0f : 0.0f);
        p->setPlayConfigDetails (2, 2, fs, block);
        p->prepareToPlay (fs, block);
        return p;
    }

    // Feeds blocks of a 1 kHz sine at the given peak level (continuous phase across calls).
    struct ToneSource
    {
        double levelDb;
        long long position = 0;

        void run (LN27AudioProcessor& p, int numSamples)
        {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            const double a = std::pow (10.0, levelDb / 20.0);
            for (int done = 0; done < numSamples;)
            {
                const int n = std::min (block, numSamples - done);
                buffer.setSize (2, n, false, false, true);
                for (int i = 0; i < n; ++i)
                {
                    const float x = (float) (a * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0
                                                           * (double) (position + i) / fs));
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, x);
                }
                p.processBlock (buffer, midi);
                position += n;
                done += n;
            }
        }
    };

    struct Suggestion { float threshold, floor; };

    std::optional<Suggestion> suggest (LN27AudioProcessor& p)
    {
        float threshold = 1.0e9f, floor = 1.0e9f;
        if (! p.suggestUpSettings (threshold, floor))
        {
            EXPECT_EQ (threshold, 1.0e9f);   // nothing written without a suggestion
            EXPECT_EQ (floor, 1.0e9f);
            return std::nullopt;
        }
        return Suggestion { threshold, floor };
    }

    // Hands a made-up finished pass to the analysis.
    std::optional<Suggestion> suggestFor (LN27AudioProcessor& p, const std::vector<std::pair<int, int>>& binCounts)
    {
        std::fill (std::begin (p.levelHistogram), std::end (p.levelHistogram), 0);
        for (const auto& [bin, count] : binCounts)
            p.levelHistogram[bin] += count;
        p.learnDone = true;
        auto result = suggest (p);
        EXPECT_FALSE (p.learnDone.load());   // consumed either way
        return result;
    }

    std::vector<std::pair<int, int>> flat (int firstBin, int lastBin, int count)
    {
        std::vector<std::pair<int, int>> bins;
        for (int b = firstBin; b <= lastBin; ++b)
            bins.push_back ({ b, count });
        return bins;
    }
}

//==============================================================================
TEST (LearnAnalysis, SuggestionsFromLevelDistributions)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> bins;
        float threshold, floor;
    };
    const std::vector<Case> cases = {
        // A steady tone at -30 dBFS: body at the median; the cluster walk offers -24 dB, but the
        // floor keeps 12 dB under the body.
        { "steady tone", { { 66, 9000 } }, -30.0f, -42.0f },
        // Wide upper spread (p90 - p50 = 16 dB): body 6 dB under the 90th percentile; no distinct
        // quiet cluster, so the floor comes from max(body - 44, p2 - 8).
        { "flat -60..-21 dB", flat (36, 75, 100), -31.0f, -68.0f },
        // A noise floor at -66..-64 dB under programme material from -46 to -17 dB: the floor sits
        // 6 dB over the top of the noise cluster.
        { "noise floor cluster", [] { auto b = flat (50, 79, 20); b.push_back ({ 30, 100 }); b.push_back ({ 31, 100 }); b.push_back ({ 32, 100 }); return b; }(), -27.0f, -58.0f },
        // Very quiet material: body raised to -54 dB, floor limited to -72 dB.
        { "at -95 dB", { { 1, 500 } }, -54.0f, -72.0f },
        { "at -76 dB", { { 20, 500 } }, -54.0f, -70.0f },
        // Very loud material: body lowered to -12 dB, floor at most -20 dB (here body - 12).
        { "at -1 dB", { { 95, 500 } }, -12.0f, -24.0f },
        { "exactly 200 counts", { { 66, 200 } }, -30.0f, -42.0f },
    };
    LN27AudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto s = suggestFor (p, c.bins);
        ASSERT_TRUE (s.has_value());
        EXPECT_EQ (s->threshold, c.threshold);
        EXPECT_EQ (s->floor, c.floor);
    }
}

TEST (LearnAnalysis, ResultsStayInsideTheParameterRanges)
{
    // Single clusters anywhere, and pairs of clusters of every spacing.
    LN27AudioProcessor p;
    for (int a = 1; a < 96; a += 3)
        for (int b = a; b < 96; b += 7)
        {
            const auto s = suggestFor (p, { { a, 300 }, { b, 700 } });
            ASSERT_TRUE (s.has_value());
            EXPECT_GE (s->floor, -72.0f);
            EXPECT_LE (s->floor, -20.0f);
            EXPECT_GE (s->threshold, -54.0f);
            EXPECT_LE (s->threshold, -8.0f);
            EXPECT_GE (s->threshold - s->floor, 12.0f);
        }
}

TEST (LearnAnalysis, TooFewCountsGiveNothingAndAreConsumed)
{
    auto p = std::make_unique<LN27AudioProcessor>();
    EXPECT_FALSE (suggestFor (*p, { { 66, 199 } }).has_value());
    EXPECT_FALSE (suggestFor (*p, {}).has_value());

    p->levelHistogram[66] = 199;
    p->learnDone = true;
    EXPECT_FALSE (suggest (*p).has_value());
    p->levelHistogram[66] = 5000;   // a later tick does not retry the consumed pass
    EXPECT_FALSE (suggest (*p).has_value());
}

TEST (LearnAnalysis, NothingWaitingGivesNothing)
{
    auto p = std::make_unique<LN27AudioProcessor>();
    p->levelHistogram[66] = 9000;
    EXPECT_FALSE (suggest (*p).has_value());
}

//==============================================================================
TEST (LearnPass, SixSecondsOfAToneSuggestItsLevel)
{
    auto p = makeProcessor();
    ToneSource tone { -29.5 };   // detector level inside the -30 dB bin
    p->learnRequest = true;

    tone.run (*p, block);
    EXPECT_FALSE (p->learnRequest.load());
    EXPECT_TRUE (p->learning.load());

    // The pass ends in the block that reaches six seconds of Bottom Up audio.
    const int blocksNeeded = (passSamples + block - 1) / block;
    tone.run (*p, (blocksNeeded - 2) * block);
    EXPECT_TRUE (p->learning.load());
    EXPECT_FALSE (p->learnDone.load());
    tone.run (*p, block);
    EXPECT_FALSE (p->learning.load());
    EXPECT_TRUE (p->learnDone.load());

    // One count per 32 samples of the pass, all at the tone's level.
    long long total = 0;
    for (int count : p->levelHistogram)
        total += count;
    EXPECT_NEAR ((double) total, blocksNeeded * block / 32.0, 1.0);
    EXPECT_GT (p->levelHistogram[66], total * 99 / 100);

    const auto s = suggest (*p);
    ASSERT_TRUE (s.has_value());
    EXPECT_EQ (s->threshold, -30.0f);
    EXPECT_EQ (s->floor, -42.0f);
    EXPECT_FALSE (p->learnDone.load());
    EXPECT_FALSE (suggest (*p).has_value());
}

TEST (LearnPass, NearSilenceGivesNoSuggestion)
{
    auto p = makeProcessor();
    ToneSource quiet { -100.0 };
    p->learnRequest = true;
    quiet.run (*p, passSamples + block);
    ASSERT_TRUE (p->learnDone.load());
    EXPECT_FALSE (suggest (*p).has_value());
    EXPECT_FALSE (p->learnDone.load());
}

TEST (LearnPass, ARequestInTopDownWaitsForBottomUp)
{
    auto p = makeProcessor (false);
    ToneSource tone { -29.5 };
    p->learnRequest = true;
    tone.run (*p, 7 * 48000);
    EXPECT_TRUE (p->learnRequest.load());
    EXPECT_FALSE (p->learning.load());

    setPlain (*p, "mode", 1.0f);
    tone.run (*p, block);
    EXPECT_FALSE (p->learnRequest.load());
    EXPECT_TRUE (p->learning.load());

    // Six seconds of Bottom Up audio from here, not counting the Top Down time before.
    tone.run (*p, passSamples - 2 * block);
    EXPECT_TRUE (p->learning.load());
    tone.run (*p, 2 * block);
    EXPECT_TRUE (p->learnDone.load());
}

TEST (LearnPass, ASecondRequestRestartsWithAnEmptyHistogram)
{
    auto p = makeProcessor();
    ToneSource loud { -20.5 }, quiet { -40.5 };
    p->learnRequest = true;
    loud.run (*p, 3 * 48000);

    p->learnRequest = true;   // restart: the loud part must not count
    quiet.position = loud.position;
    quiet.run (*p, passSamples - block);
    EXPECT_TRUE (p->learning.load());
    quiet.run (*p, block);
    ASSERT_TRUE (p->learnDone.load());

    // Only the restarted six seconds count; of the loud level just the detector's hold and
    // release at the switch remain.
    long long total = 0;
    for (int count : p->levelHistogram)
        total += count;
    EXPECT_NEAR ((double) total, passSamples / 32.0, 20.0);
    EXPECT_LT (p->levelHistogram[75], 20);
    const auto s = suggest (*p);
    ASSERT_TRUE (s.has_value());
    EXPECT_EQ (s->threshold, -41.0f);
}

TEST (LearnPass, AnUnanalysedPassIsDroppedWhenANewOneStarts)
{
    auto p = makeProcessor();
    ToneSource tone { -29.5 };
    p->learnRequest = true;
    tone.run (*p, passSamples + block);
    ASSERT_TRUE (p->learnDone.load());

    p->learnRequest = true;
    tone.run (*p, block);
    EXPECT_FALSE (p->learnDone.load());
    EXPECT_TRUE (p->learning.load());
    EXPECT_FALSE (suggest (*p).has_value());
}

TEST (LearnPass, PrepareToPlayCancelsARunningPassButKeepsRequestsAndResults)
{
    auto p = makeProcessor();
    ToneSource tone { -29.5 };
    p->learnRequest = true;
    tone.run (*p, 2 * 48000);
    ASSERT_TRUE (p->learning.load());

    p->prepareToPlay (fs, block);
    EXPECT_FALSE (p->learning.load());
    EXPECT_EQ (p->learnRemaining, 0);
    tone.run (*p, passSamples + block);
    EXPECT_FALSE (p->learnDone.load());   // the cancelled pass never finishes

    // A waiting request and a finished pass both survive.
    p->learnRequest = true;
    p->learnDone = true;
    p->prepareToPlay (fs, block);
    EXPECT_TRUE (p->learnRequest.load());
    EXPECT_TRUE (p->learnDone.load());
}

TEST (LearnPass, HandOverWaitsWhileTheAnalysisHoldsTheCopy)
{
    auto p = makeProcessor();
    ToneSource tone { -29.5 };
    p->learnRequest = true;
    tone.run (*p, passSamples - block);
    {
        // The audio thread only tries the lock: the copy and the finished flag move to a later
        // block instead of waiting.
        const juce::SpinLock::ScopedLockType reading (p->levelHistogramLock);
        tone.run (*p, 2 * block);
        EXPECT_TRUE (p->learning.load());
        EXPECT_FALSE (p->learnDone.load());
    }
    tone.run (*p, block);
    EXPECT_FALSE (p->learning.load());
    EXPECT_TRUE (p->learnDone.load());
    EXPECT_TRUE (suggest (*p).has_value());
}
