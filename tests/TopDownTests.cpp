#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/TopDownSimd.h"
#include "TopDownReference.h"

#include <atomic>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <vector>

//==============================================================================
// Counts allocations made by this thread while armed, to show processBlock makes none.
namespace
{
    thread_local bool countAllocations = false;
    std::atomic<int> allocationCount { 0 };
}

#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic ignored "-Wmismatched-new-delete"   // malloc and free, as a pair of our own
#endif

void* operator new (std::size_t size)
{
    if (countAllocations)
        ++allocationCount;
    if (void* p = std::malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
using Signal = std::vector<float>;
using Stereo = std::vector<Signal>;
constexpr double pi = 3.14159265358979323846;

Signal sine (double rate, double seconds, double hz, float amplitude, double phase = 0.0)
{
    Signal s ((size_t) (rate * seconds));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * (float) std::sin (2.0 * pi * hz * (double) i / rate + phase);
    return s;
}

Signal noise (double rate, double seconds, float amplitude, unsigned seed)
{
    Signal s ((size_t) (rate * seconds));
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    for (auto& x : s)
        x = amplitude * u (rng);
    return s;
}

// Noise bursts over a low sine, with quiet gaps: exercises detector, hold, both envelopes,
// the auto gain and the limiter.
Signal drums (double rate, double seconds, unsigned seed)
{
    Signal s ((size_t) (rate * seconds));
    std::mt19937 rng (seed);
    std::normal_distribution<float> g (0.0f, 1.0f);
    const size_t period = (size_t) (rate * 0.3);
    for (size_t i = 0; i < s.size(); ++i)
    {
        const size_t k = i % period;
        const float env = std::exp (-(float) k / (float) (rate * 0.05));
        const float gate = (i / period) % 4 == 3 ? 0.02f : 1.0f;   // every fourth beat almost silent
        s[i] = gate * (0.4f * env * g (rng) + 0.25f * (float) std::sin (2.0 * pi * 60.0 * (double) i / rate));
    }
    return s;
}

float rms (const Signal& s, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) s[i] * s[i];
    return (float) std::sqrt (sum / (double) (to - from));
}

float peak (const Signal& s, size_t from, size_t to)
{
    float m = 0.0f;
    for (size_t i = from; i < to; ++i)
        m = std::max (m, std::abs (s[i]));
    return m;
}

float db (float x) { return 20.0f * std::log10 (x); }

struct Setting
{
    const char* id;
    float value;
};

struct Rig
{
    std::unique_ptr<LN27AudioProcessor> processor = std::make_unique<LN27AudioProcessor>();
    LN27AudioProcessor& p = *processor;
    double rate;
    int channels;

    Rig (double sampleRate, std::initializer_list<Setting> settings = {}, int numChannels = 2)
        : rate (sampleRate), channels (numChannels)
    {
        if (numChannels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            EXPECT_TRUE (p.setBusesLayout (mono));
        }
        p.setPlayConfigDetails (numChannels, numChannels, sampleRate, 512);
        for (const auto& s : settings)
            set (s.id, s.value);
        p.prepareToPlay (sampleRate, 512);
    }

    void set (const char* id, float plain)
    {
        auto* param = p.parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (p.parameters.getParameterRange (id).convertTo0to1 (plain));
    }

    // Runs the signal through processBlock in host blocks whose sizes cycle through `sizes`.
    Stereo run (const Stereo& in, const std::vector<int>& sizes, int bufferChannels = -1)
    {
        const int chans = bufferChannels > 0 ? bufferChannels : (int) in.size();
        Stereo out (in.size(), Signal (in[0].size()));
        juce::MidiBuffer midi;
        size_t pos = 0, k = 0;
        juce::AudioBuffer<float> buffer (chans, 4096);
        while (pos < in[0].size())
        {
            const int n = (int) std::min ((size_t) sizes[k++ % sizes.size()], in[0].size() - pos);
            buffer.setSize (chans, n, false, false, true);
            for (int ch = 0; ch < chans; ++ch)
                buffer.copyFrom (ch, 0, in[(size_t) std::min (ch, (int) in.size() - 1)].data() + pos, n);
            p.processBlock (buffer, midi);
            for (size_t ch = 0; ch < in.size(); ++ch)
                std::copy (buffer.getReadPointer ((int) ch), buffer.getReadPointer ((int) ch) + n, out[ch].data() + pos);
            pos += (size_t) n;
        }
        return out;
    }

    Stereo run (const Signal& mono, int blockSize = 512) { return run (Stereo { mono, mono }, { blockSize }); }

    // Takes the meters the editor would take at a timer tick.
    float takeReductionDb() { return p.meterMaxReductionDb.exchange (0.0f); }
};

float maxDifference (const Stereo& a, const Stereo& b, size_t from = 0)
{
    float m = 0.0f;
    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = from; i < a[ch].size(); ++i)
            m = std::max (m, std::abs (a[ch][i] - b[ch][i]));
    return m;
}
} // namespace

//==============================================================================
// The bulk maths against double precision.

namespace
{
    float ulpDistance (float a, double exact)
    {
        const float e = (float) exact;
        const float spacing = std::nextafter (std::abs (e), std::numeric_limits<float>::infinity()) - std::abs (e);
        return (float) (std::abs ((double) a - exact) / (double) spacing);
    }

    template <typename Fn>
    float worstUlp (float from, float to, int steps, Fn&& lanes, double (*exact) (double))
    {
        float worst = 0.0f;
        for (int i = 0; i < steps; i += 4)
        {
            alignas (16) float x[4], y[4];
            for (int k = 0; k < 4; ++k)
                x[k] = from + (to - from) * (float) (i + k) / (float) steps;
            tdsimd::store (y, lanes (tdsimd::load (x)));
            for (int k = 0; k < 4; ++k)
                worst = std::max (worst, ulpDistance (y[k], exact ((double) x[k])));
        }
        return worst;
    }
}

TEST (TopDownMath, TanhIsWithinAFewUlp)
{
    auto lanes = [] (tdsimd::F4 x) { return tdsimd::tanh (x); };
    auto exact = [] (double x) { return std::tanh (x); };
    EXPECT_LE (worstUlp (-0.7f, 0.7f, 200000, lanes, exact), 3.0f);
    EXPECT_LE (worstUlp (-12.0f, 12.0f, 200000, lanes, exact), 3.0f);
    EXPECT_LE (worstUlp (1.0e-6f, 1.0e-3f, 20000, lanes, exact), 2.0f);
}

TEST (TopDownMath, ExpPowerAndDecibelsAreWithinAFewUlp)
{
    EXPECT_LE (worstUlp (-80.0f, 80.0f, 200000, [] (tdsimd::F4 x) { return tdsimd::exp (x); },
                         [] (double x) { return std::exp (x); }), 3.0f);
    EXPECT_LE (worstUlp (-200.0f, 0.0f, 200000, [] (tdsimd::F4 x) { return tdsimd::gainFromDecibels (x); },
                         [] (double x) { return std::pow (10.0, x / 20.0); }), 4.0f);
    EXPECT_LE (worstUlp (0.002f, 1.0f, 200000, [] (tdsimd::F4 x) { return tdsimd::power (x, 1.3f); },
                         [] (double x) { return std::pow (x, (double) 1.3f); }), 3.0f);

    // Decibels near 0 dB are small numbers, so judge them by absolute error.
    float worst = 0.0f;
    for (int i = 1; i < 400000; i += 4)
    {
        alignas (16) float x[4], y[4];
        for (int k = 0; k < 4; ++k)
            x[k] = std::pow (10.0f, -7.0f + 8.0f * (float) (i + k) / 400000.0f);
        tdsimd::store (y, tdsimd::decibels (tdsimd::load (x)));
        for (int k = 0; k < 4; ++k)
            worst = std::max (worst, (float) std::abs ((double) y[k] - 20.0 * std::log10 ((double) x[k])));
    }
    EXPECT_LT (worst, 2.0e-5f);   // against 140 dB of range
}

#if LN27_SIMD_AVX2
 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
 #elif defined(__GNUC__)
  #pragma GCC push_options
  #pragma GCC target ("avx2")
 #endif
namespace
{
    // Each function over whole groups of eight, called through plain pointers.
    void eightLanes (int which, const float* in, float* out, int n)
    {
        namespace w = tdsimd::avx2;
        for (int i = 0; i < n; i += 8)
        {
            const w::F8 x = w::load (in + i);
            w::F8 y = x;
            switch (which)
            {
                case 0:  y = w::tanh (x); break;
                case 1:  y = w::exp (x); break;
                case 2:  y = w::gainFromDecibels (x); break;
                case 3:  y = w::power (x, 1.3f); break;
                default: y = w::decibels (x); break;
            }
            w::store (out + i, y);
        }
    }
}
 #if defined(__clang__)
  #pragma clang attribute pop
 #elif defined(__GNUC__)
  #pragma GCC pop_options
 #endif

TEST (TopDownMath, EightLanesComputeWhatFourLanesCompute)
{
    if (! tdsimd::cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 here";
    struct Range { float from, to; };
    const Range ranges[5] = { { -12.0f, 12.0f }, { -80.0f, 80.0f }, { -200.0f, 20.0f }, { 0.002f, 1.0f }, { 1.0e-6f, 10.0f } };
    const int n = 1 << 16;
    std::vector<float> in ((size_t) n), wide ((size_t) n), narrow ((size_t) n);
    for (int which = 0; which < 5; ++which)
    {
        for (int i = 0; i < n; ++i)
            in[(size_t) i] = ranges[which].from + (ranges[which].to - ranges[which].from) * (float) i / (float) n;
        eightLanes (which, in.data(), wide.data(), n);
        for (int i = 0; i < n; i += 4)
        {
            const tdsimd::F4 x = tdsimd::load (in.data() + i);
            tdsimd::F4 y = x;
            switch (which)
            {
                case 0:  y = tdsimd::tanh (x); break;
                case 1:  y = tdsimd::exp (x); break;
                case 2:  y = tdsimd::gainFromDecibels (x); break;
                case 3:  y = tdsimd::power (x, 1.3f); break;
                default: y = tdsimd::decibels (x); break;
            }
            tdsimd::store (narrow.data() + i, y);
        }
        EXPECT_EQ (std::memcmp (wide.data(), narrow.data(), sizeof (float) * (size_t) n), 0) << "function " << which;
    }
}
#endif

//==============================================================================
// The core against a plain sample-by-sample model of the same formulas.

namespace
{
    struct Scenario
    {
        const char* name;
        double rate;
        int channels;
        std::vector<Setting> settings;
        std::vector<int> blocks;
        std::vector<std::pair<double, Setting>> automation;   // at that second, set this
    };

    struct Spread
    {
        float samples = 0.0f, reductionMeter = 0.0f, peakMeter = 0.0f, harmonicsMeter = 0.0f;

        void add (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, LN27AudioProcessor& p, LN27AudioProcessor& q)
        {
            for (int ch = 0; ch < a.getNumChannels(); ++ch)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    samples = std::max (samples, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
            reductionMeter = std::max (reductionMeter, std::abs (p.meterMaxReductionDb.load() - q.meterMaxReductionDb.load()));
            peakMeter = std::max (peakMeter, std::abs (p.meterOutputPeakDb.load() - q.meterOutputPeakDb.load()));
            harmonicsMeter = std::max (harmonicsMeter, std::abs (p.meterHarmonicsDb.load() - q.meterHarmonicsDb.load()));
        }
    };

    // Runs the processor and three models side by side: the model with the processor's own
    // four-lane functions (which the restructured core must match), with float std:: maths,
    // and with correctly rounded maths.
    void compareWithModel (const Scenario& sc)
    {
        SCOPED_TRACE (sc.name);
        std::vector<std::unique_ptr<Rig>> rigs;
        for (int k = 0; k < 4; ++k)
        {
            rigs.push_back (std::make_unique<Rig> (sc.rate, std::initializer_list<Setting> {}, sc.channels));
            for (const auto& s : sc.settings)
                rigs.back()->set (s.id, s.value);
            rigs.back()->p.prepareToPlay (sc.rate, 512);
        }
        auto& real = *rigs[0];

        const double seconds = 3.0;
        Stereo in { drums (sc.rate, seconds, 3), drums (sc.rate, seconds, 4) };
        in.resize ((size_t) sc.channels);

        std::vector<juce::AudioBuffer<float>> buffers (4, juce::AudioBuffer<float> (sc.channels, 4096));
        juce::MidiBuffer midi;
        Spread realVsLanes, lanesVsExact, floatVsExact;
        size_t pos = 0, k = 0, nextChange = 0;
        while (pos < in[0].size())
        {
            for (; nextChange < sc.automation.size() && (double) pos >= sc.automation[nextChange].first * sc.rate; ++nextChange)
                for (auto& r : rigs)
                    r->set (sc.automation[nextChange].second.id, sc.automation[nextChange].second.value);

            const int n = (int) std::min ((size_t) sc.blocks[k++ % sc.blocks.size()], in[0].size() - pos);
            for (auto& b : buffers)
            {
                b.setSize (sc.channels, n, false, false, true);
                for (int ch = 0; ch < sc.channels; ++ch)
                    b.copyFrom (ch, 0, in[(size_t) ch].data() + pos, n);
            }
            real.p.processBlock (buffers[0], midi);
            topdownref::processBlock<topdownref::LaneMaths> (rigs[1]->p, buffers[1]);
            topdownref::processBlock<topdownref::StdMaths> (rigs[2]->p, buffers[2]);
            topdownref::processBlock<topdownref::DoubleMaths> (rigs[3]->p, buffers[3]);

            realVsLanes.add (buffers[0], buffers[1], real.p, rigs[1]->p);
            lanesVsExact.add (buffers[1], buffers[3], rigs[1]->p, rigs[3]->p);
            floatVsExact.add (buffers[2], buffers[3], rigs[2]->p, rigs[3]->p);
            for (auto& r : rigs)
            {
                r->p.meterMaxReductionDb.exchange (0.0f);
                r->p.meterOutputPeakDb.exchange (-120.0f);
            }
            pos += (size_t) n;
        }

        // The restructured core computes what the plain formulas compute with the same functions.
        EXPECT_LT (realVsLanes.samples, 1.0e-6f);
        EXPECT_LT (realVsLanes.reductionMeter, 1.0e-5f);
        EXPECT_LT (realVsLanes.peakMeter, 1.0e-5f);
        EXPECT_LT (realVsLanes.harmonicsMeter, 0.01f);
        for (int ch = 0; ch < 2; ++ch)
        {
            const double y = rigs[1]->p.meterOutputSumSquares[ch].load();
            EXPECT_NEAR (real.p.meterOutputSumSquares[ch].load(), y, 1.0e-9 * std::max (1.0, y));
            EXPECT_NEAR (real.p.meterInputSumSquares[ch].load(), rigs[1]->p.meterInputSumSquares[ch].load(), 1.0e-9 * std::max (1.0, y));
        }
        EXPECT_EQ (real.p.meterSampleCount.load(), rigs[1]->p.meterSampleCount.load());
        EXPECT_EQ (real.p.controlPhase, rigs[1]->p.controlPhase);

        // And its functions move the result no further from correctly rounded maths than
        // float's own library does. (Float envelopes with time constants of thousands of
        // samples turn one ulp of detector level into 1e-4 dB and more, so neither is tiny.)
        std::printf ("  %-40s lanes %.3g (%.3g dB)  float %.3g (%.3g dB)\n", sc.name, lanesVsExact.samples,
                     lanesVsExact.reductionMeter, floatVsExact.samples, floatVsExact.reductionMeter);
        EXPECT_LE (lanesVsExact.samples, std::max (2.0f * floatVsExact.samples, 2.0e-5f));
        EXPECT_LE (lanesVsExact.reductionMeter, std::max (2.0f * floatVsExact.reductionMeter, 1.0e-4f));
    }
}

TEST (TopDownCore, MatchesThePlainModelAcrossSettings)
{
    const std::vector<Scenario> scenarios = {
        { "defaults 48 kHz", 48000.0, 2, {}, { 512 }, {} },
        { "defaults 44.1 kHz, odd blocks", 44100.0, 2, {}, { 1, 17, 100, 333, 64 }, {} },
        { "Parallel Smash 48 kHz", 48000.0, 2,
          { { "attack", 0.5f }, { "release", 60.0f }, { "ratio", 4.0f }, { "sidechain", 60.0f }, { "mix", 35.0f },
            { "weight", 80.0f }, { "colour", 2.0f }, { "threshold", -20.0f } }, { 256 }, {} },
        { "96 kHz at 2x, odd pieces", 96000.0, 2, { { "weight", 100.0f }, { "colour", 0.0f }, { "threshold", -18.0f } },
          { 7, 63, 130, 1 }, {} },
        { "mono, Link", 48000.0, 1, { { "gainMode", 1.0f }, { "input", 6.0f }, { "ratio", 2.0f } }, { 480 }, {} },
        { "gain mode Off, 20:1, sidechain off", 48000.0, 2,
          { { "gainMode", 0.0f }, { "ratio", 3.0f }, { "sidechain", 0.0f }, { "threshold", -24.0f } }, { 128 }, {} },
        { "automation of every Top Down control", 48000.0, 2, {}, { 200, 37 },
          { { 0.3, { "input", 9.0f } }, { 0.5, { "weight", 0.1f } }, { 0.8, { "weight", 70.0f } },
            { 1.0, { "colour", 0.0f } }, { 1.2, { "ratio", 4.0f } }, { 1.4, { "mix", 40.0f } },
            { 1.6, { "compress", 0.0f } }, { 1.8, { "gainMode", 0.0f } }, { 2.0, { "bypass", 1.0f } },
            { 2.2, { "bypass", 0.0f } }, { 2.3, { "sidechain", 200.0f } }, { 2.4, { "output", -6.0f } },
            { 2.5, { "threshold", -25.0f } }, { 2.6, { "attack", 2.0f } }, { 2.7, { "release", 1200.0f } },
            { 2.8, { "compress", 1.0f } } } },
    };
    for (const auto& s : scenarios)
        compareWithModel (s);
}

TEST (TopDownCore, FourAndEightLanesGiveTheSameOutput)
{
    if (! tdsimd::cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 here";
    const std::initializer_list<Setting> settings = { { "ratio", 4.0f }, { "weight", 80.0f }, { "threshold", -18.0f } };
    for (const double rate : { 48000.0, 96000.0 })
    {
        const Stereo in { drums (rate, 1.0, 5), drums (rate, 1.0, 6) };
        const std::vector<int> blocks { 7, 64, 333, 1, 100 };
        Rig wide (rate, settings), narrow (rate, settings);
        ASSERT_TRUE (tdsimd::wideLanesInUse());
        const auto a = wide.run (in, blocks);
        tdsimd::allowWideLanes (false);
        const auto b = narrow.run (in, blocks);
        tdsimd::allowWideLanes (true);
        EXPECT_EQ (maxDifference (a, b), 0.0f) << rate;
        EXPECT_NEAR (wide.p.meterHarmonicsDb.load(), narrow.p.meterHarmonicsDb.load(), 1.0e-3f);
    }
}

//==============================================================================
// Block-size invariance: with constant settings the output does not depend on how the host
// cuts the signal. Host blocks that give the same 64-sample pieces give the same output to
// the bit. Other cuts change only where the oversampler is called, and it snaps its tiny
// filter states to zero once per call; the float envelopes and the auto gain carry such a
// nudge on, so those cuts differ by a few 1e-5, and never by more than the plain model
// differs from itself under the same cut.

namespace
{
    std::vector<int> randomBlockSizes (unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_int_distribution<int> size (1, 700);
        std::vector<int> sizes (300);
        for (auto& s : sizes)
            s = size (rng);
        return sizes;
    }

    Stereo runModel (double rate, std::initializer_list<Setting> settings, const Stereo& in, int blockSize)
    {
        Rig r (rate, settings);
        Stereo out = in;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (size_t pos = 0; pos < in[0].size(); pos += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, in[0].size() - pos);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, in[(size_t) ch].data() + pos, n);
            topdownref::processBlock (r.p, buffer);
            for (int ch = 0; ch < 2; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, out[(size_t) ch].data() + pos);
        }
        return out;
    }
}

TEST (TopDownCore, OutputDoesNotDependOnHostBlockSizes)
{
    struct Case { double rate; float gainMode; };
    for (const auto& c : { Case { 48000.0, 2.0f }, Case { 44100.0, 0.0f }, Case { 96000.0, 1.0f } })
    {
        SCOPED_TRACE (c.rate);
        const std::initializer_list<Setting> settings = { { "ratio", 4.0f }, { "weight", 80.0f }, { "threshold", -18.0f },
                                                          { "attack", 1.0f }, { "release", 80.0f }, { "gainMode", c.gainMode } };
        const Stereo in { drums (c.rate, 4.0, 11), drums (c.rate, 4.0, 12) };

        Rig reference (c.rate, settings);
        const auto expected = reference.run (in, { 4096 });
        ASSERT_GT (peak (expected[0], 0, expected[0].size()), 0.1f);

        for (const auto& part : std::vector<std::vector<int>> { { 64 }, { 512 }, { 128, 64, 320, 1024, 192 } })
        {
            Rig r (c.rate, settings);
            EXPECT_EQ (maxDifference (r.run (in, part), expected), 0.0f) << "first block size " << part[0];
        }

        for (const auto& part : std::vector<std::vector<int>> { { 1 }, { 17 }, { 100 }, randomBlockSizes (7) })
        {
            Rig r (c.rate, settings);
            const float d = maxDifference (r.run (in, part), expected);
            std::printf ("  %g Hz, blocks of %d%s: %.3g\n", c.rate, part[0], part.size() > 1 ? " and so on" : "", d);
            EXPECT_LT (d, 1.0e-4f) << "first block size " << part[0];
        }
    }
}

TEST (TopDownCore, BlockSizeSpreadIsThatOfThePlainModel)
{
    // At 96 kHz in Auto the auto gain carries the oversampler's nudges furthest: one-sample
    // blocks differ from 4096-sample blocks by about 2e-4 here, as the plain model does.
    const std::initializer_list<Setting> settings = { { "ratio", 4.0f }, { "weight", 80.0f }, { "threshold", -18.0f },
                                                      { "attack", 1.0f }, { "release", 80.0f } };
    const Stereo in { drums (96000.0, 4.0, 11), drums (96000.0, 4.0, 12) };
    const float modelSpread = maxDifference (runModel (96000.0, settings, in, 1), runModel (96000.0, settings, in, 4096));

    Rig whole (96000.0, settings), single (96000.0, settings);
    const float spread = maxDifference (single.run (in, { 1 }), whole.run (in, { 4096 }));
    std::printf ("  one-sample blocks against 4096: processor %.3g, plain model %.3g\n", spread, modelSpread);
    EXPECT_GT (modelSpread, 0.0f);
    EXPECT_LT (spread, 2.0f * modelSpread);
    EXPECT_LT (spread, 5.0e-4f);
}

//==============================================================================
// Static curve, measured at steady state with a sine whose sampled peak is exact (750 Hz at
// 48 kHz: 64 samples a cycle; the side-chain filter is off so that it cannot shift the peak
// between samples). With Weight 0, compressor in and gain mode Off, the output level falls
// by the static reduction.

namespace
{
    struct SteadyState
    {
        float reductionDb;   // reduction meter over the last blocks
        float gainDb;        // output RMS over input RMS
    };

    SteadyState measureCurve (int ratio, float overDb)
    {
        const float threshold = -20.0f;
        Rig r (48000.0, { { "ratio", (float) ratio }, { "threshold", threshold }, { "weight", 0.0f }, { "sidechain", 0.0f },
                          { "gainMode", 0.0f }, { "attack", 5.0f }, { "release", 100.0f } });
        const float amplitude = std::pow (10.0f, (threshold + overDb) / 20.0f);
        const auto in = sine (48000.0, 2.0, 750.0, amplitude, pi / 2.0);
        const auto out = r.run (in, 480);

        // the meter of the last 0.1 s
        r.takeReductionDb();
        r.run (sine (48000.0, 0.1, 750.0, amplitude, pi / 2.0 + 2.0 * pi * 750.0 * 2.0), 480);
        const float reduction = r.takeReductionDb();
        const size_t from = in.size() - 9600;
        return { reduction, db (rms (out[0], from, in.size()) / rms (in, from, in.size())) };
    }
}

TEST (TopDownCurve, FourToOneKnee)
{
    struct Point { float over, reduction; };
    for (const auto& pt : { Point { -6.0f, 0.0f }, Point { -4.0f, 0.0f }, Point { 2.0f, 1.6875f },
                            Point { 4.0f, 3.0f }, Point { 10.0f, 7.5f } })
    {
        SCOPED_TRACE (pt.over);
        const auto s = measureCurve (1, pt.over);
        EXPECT_NEAR (s.reductionDb, pt.reduction, 0.01f);
        EXPECT_NEAR (s.gainDb, -pt.reduction, 0.03f);
    }
}

TEST (TopDownCurve, OtherRatiosAboveTheKnee)
{
    struct Point { int ratio; float over, reduction; };
    for (const auto& pt : { Point { 0, 8.0f, 4.0f }, Point { 2, 8.0f, 7.0f }, Point { 3, 10.0f, 9.5f } })
    {
        SCOPED_TRACE (pt.ratio);
        EXPECT_NEAR (measureCurve (pt.ratio, pt.over).reductionDb, pt.reduction, 0.01f);
    }
}

TEST (TopDownCurve, SlamOverCompresses)
{
    // 0.95 · 10 + 0.35 · 6 = 11.6 dB at 10 dB over
    const auto at10 = measureCurve (4, 10.0f);
    EXPECT_NEAR (at10.reductionDb, 11.6f, 0.01f);
    EXPECT_NEAR (at10.gainDb, -11.6f, 0.03f);

    // its knee is 2 dB wide: 1 dB over is already on the straight part
    EXPECT_NEAR (measureCurve (4, 1.0f).reductionDb, 0.95f, 0.01f);
    EXPECT_NEAR (measureCurve (4, -1.0f).reductionDb, 0.0f, 1.0e-6f);

    // above 4 dB over, more input gives less output
    const auto at14 = measureCurve (4, 14.0f);
    EXPECT_LT (14.0f + at14.gainDb, 10.0f + at10.gainDb);
}

TEST (TopDownCurve, SlamAttackIsSixtyPercentOfAttackButAtLeastPointThreeMs)
{
    // With attack 10 ms, "Slam" reaches 63 % of a step's reduction after 6 ms; with 0.5 ms
    // it uses 0.3 ms. Measured on the fast envelope, which leads the slow one after a step.
    for (const auto& c : { std::pair<float, double> { 10.0f, 6.0 }, std::pair<float, double> { 0.5f, 0.3 } })
    {
        Rig r (48000.0, { { "ratio", 4.0f }, { "threshold", -20.0f }, { "attack", c.first }, { "sidechain", 0.0f } });
        r.run (Signal (4800, 0.0f), 480);
        const float target = 0.95f * 10.0f + 0.35f * 6.0f;
        // a DC step 10 dB over the threshold; the fast envelope is the larger one early on
        Signal step ((size_t) (0.05 * 48000), std::pow (10.0f, -10.0f / 20.0f));
        const int tau = (int) std::lround (c.second * 48.0);
        r.run (Signal (step.begin(), step.begin() + tau), 1);
        EXPECT_NEAR (r.p.fastReductionDb / target, 1.0f - std::exp (-1.0f), 0.02f) << c.first;
    }
}

//==============================================================================

TEST (TopDownEnvelope, SlowEnvelopeReleasesWithTwoAndAHalfTimesReleaseCappedAt2500Ms)
{
    // After a long compressed passage the signal drops below the threshold; once the fast
    // envelope has gone, the reduction meter follows the slow one.
    struct Case { float releaseMs; double slowSeconds; };
    for (const auto& c : { Case { 1200.0f, 2.5 }, Case { 200.0f, 0.5 } })
    {
        SCOPED_TRACE (c.releaseMs);
        Rig r (48000.0, { { "ratio", 3.0f }, { "threshold", -30.0f }, { "release", c.releaseMs }, { "weight", 0.0f } });
        r.run (sine (48000.0, 3.0, 750.0, 0.5f), 480);

        const double t1 = 6.0 * c.releaseMs * 0.001;   // the fast envelope is long gone by then
        const auto silence = Signal ((size_t) (48000.0 * t1), 0.0f);
        r.run (silence, 480);
        r.takeReductionDb();
        r.run (Signal (480, 0.0f), 480);
        const float at1 = r.takeReductionDb();
        r.run (Signal ((size_t) (48000.0 * c.slowSeconds) - 480, 0.0f), 480);
        r.takeReductionDb();
        r.run (Signal (480, 0.0f), 480);
        const float at2 = r.takeReductionDb();

        ASSERT_GT (at1, 0.01f);
        EXPECT_NEAR (at2 / at1, std::exp (-1.0), 0.01);   // one time constant apart
        EXPECT_NEAR (r.p.slowReductionDb, at2 * (float) std::exp (-480.0 / (48000.0 * c.slowSeconds)), 1.0e-3f * at2);
    }
}

//==============================================================================

TEST (TopDownSidechain, RedesignsOnlyWhenMovedByMoreThanHalfAHertz)
{
    Rig r (48000.0, { { "sidechain", 80.0f } });
    const auto tone = sine (48000.0, 0.05, 440.0, 0.3f);
    r.run (tone);
    ASSERT_FLOAT_EQ (r.p.sidechainHpfHz, 80.0f);
    const float b0At80 = r.p.sidechainHpf[0].b0, a1At80 = r.p.sidechainHpf[0].a1;

    // the parameter steps in whole hertz, so the raw value stands in for a finer host
    r.p.sidechainValue->store (80.4f);
    r.run (tone);
    EXPECT_FLOAT_EQ (r.p.sidechainHpfHz, 80.0f);
    EXPECT_EQ (r.p.sidechainHpf[0].b0, b0At80);
    EXPECT_EQ (r.p.sidechainHpf[1].a1, a1At80);

    r.p.sidechainValue->store (80.6f);
    r.run (tone);
    EXPECT_FLOAT_EQ (r.p.sidechainHpfHz, 80.6f);
    EXPECT_NE (r.p.sidechainHpf[0].a1, a1At80);
    EXPECT_EQ (r.p.sidechainHpf[0].a1, r.p.sidechainHpf[1].a1);
}

TEST (TopDownSidechain, HighPassKeepsLowNotesOutOfTheDetector)
{
    // A 60 Hz tone 10 dB over the threshold: unfiltered it is compressed at full depth, with
    // the side-chain at 200 Hz it no longer reaches the threshold.
    auto reductionFor = [] (float sidechain)
    {
        Rig r (48000.0, { { "sidechain", sidechain }, { "threshold", -20.0f }, { "ratio", 1.0f }, { "weight", 0.0f } });
        r.run (sine (48000.0, 2.0, 60.0, std::pow (10.0f, -10.0f / 20.0f)), 480);
        r.takeReductionDb();
        r.run (sine (48000.0, 0.2, 60.0, std::pow (10.0f, -10.0f / 20.0f)), 480);
        return r.takeReductionDb();
    };
    EXPECT_NEAR (reductionFor (0.0f), 7.5f, 0.02f);   // "Off": 4:1 at 10 dB over
    EXPECT_NEAR (reductionFor (0.5f), 7.5f, 0.02f);   // below 1 Hz is still off
    EXPECT_EQ (reductionFor (200.0f), 0.0f);
}

//==============================================================================

TEST (TopDownChannels, MonoProcessesOneChannelAndRepeatsItsMeterSum)
{
    const auto in = drums (48000.0, 1.0, 5);
    Rig mono (48000.0, {}, 1), stereo (48000.0);
    const auto m = mono.run (Stereo { in }, { 256 });
    const auto s = stereo.run (Stereo { in, in }, { 256 });

    // the right signal of mono is the left one, so mono equals stereo fed twice
    EXPECT_LT (maxDifference (m, Stereo { s[0] }), 1.0e-7f);
    EXPECT_EQ (mono.p.meterOutputSumSquares[0].load(), mono.p.meterOutputSumSquares[1].load());
    EXPECT_EQ (mono.p.meterInputSumSquares[0].load(), mono.p.meterInputSumSquares[1].load());
    EXPECT_GT (mono.p.meterOutputSumSquares[0].load(), 0.0);
}

TEST (TopDownChannels, MonoProcessorClearsASecondBufferChannel)
{
    Rig mono (48000.0, {}, 1);
    const auto in = noise (48000.0, 0.1, 0.5f, 9);
    const auto out = mono.run (Stereo { in, in }, { 128 }, 2);
    EXPECT_EQ (peak (out[1], 0, out[1].size()), 0.0f);
    EXPECT_GT (peak (out[0], 0, out[0].size()), 0.1f);
}

//==============================================================================

TEST (TopDownWeight, BelowPointTwoPercentTheSaturatorRestsButTheChainStillRuns)
{
    const auto in = sine (48000.0, 1.0, 200.0, 0.5f);
    Rig off (48000.0, { { "weight", 0.1f }, { "compress", 0.0f }, { "gainMode", 0.0f } });
    const auto out = off.run (in);
    EXPECT_EQ (off.p.harmonicEnergy, 0.0f);
    EXPECT_EQ (off.p.meterHarmonicsDb.load(), -120.0f);

    // the oversampler still runs: the output is the input, late by the latency
    const int latency = off.p.topDownLatency;
    ASSERT_GT (latency, 0);
    float worst = 0.0f;
    for (size_t i = 4800; i < in.size(); ++i)
        worst = std::max (worst, std::abs (out[0][i] - in[i - (size_t) latency]));
    EXPECT_LT (worst, 0.02f);

    Rig on (48000.0, { { "weight", 40.0f }, { "compress", 0.0f }, { "gainMode", 0.0f } });
    on.run (in);
    EXPECT_GT (on.p.meterHarmonicsDb.load(), -90.0f);
    EXPECT_LT (on.p.meterHarmonicsDb.load(), -10.0f);
}

TEST (TopDownWeight, MoreWeightGivesMoreHarmonics)
{
    float last = -200.0f;
    for (const float w : { 10.0f, 40.0f, 100.0f })
    {
        Rig r (48000.0, { { "weight", w }, { "compress", 0.0f }, { "gainMode", 0.0f } });
        r.run (sine (48000.0, 0.5, 200.0, 0.5f));
        const float h = r.p.meterHarmonicsDb.load();
        EXPECT_GT (h, last + 3.0f) << w;
        last = h;
    }
}

//==============================================================================

TEST (TopDownCompressor, SwitchedOutFadesTheReductionToZeroIn25Ms)
{
    Rig r (48000.0, { { "threshold", -30.0f }, { "weight", 0.0f }, { "gainMode", 0.0f }, { "ratio", 2.0f },
                      { "sidechain", 0.0f } });
    const auto tone = sine (48000.0, 2.0, 750.0, 0.5f, pi / 2.0);
    size_t pos = 0;
    auto next = [&] (size_t n)
    {
        const Signal slice (tone.begin() + (long) pos, tone.begin() + (long) (pos + n));
        pos += n;
        return r.run (slice, 480);
    };
    next (48000);
    r.takeReductionDb();
    next (480);
    const float full = r.takeReductionDb();
    // 8:1 at 24 dB over; a float envelope settles within ulp / (1 − coefficient) of its target
    EXPECT_NEAR (full, 0.875f * (db (0.5f) + 30.0f), 0.005f);

    // blocks of 10 ms: the switch ramps linearly from 1 to 0 over 25 ms, and a block's
    // meter holds its first (largest) sample
    r.set ("compress", 0.0f);
    float perBlock[4];
    for (auto& m : perBlock)
    {
        next (480);
        m = r.takeReductionDb();
    }
    EXPECT_NEAR (perBlock[1], full * (1.0f - 481.0f / 1200.0f), 1.0e-3f * full);
    EXPECT_NEAR (perBlock[2], full * (1.0f - 961.0f / 1200.0f), 1.0e-3f * full);
    EXPECT_EQ (perBlock[3], 0.0f);

    const auto out = next (24000);
    EXPECT_NEAR (db (rms (out[0], 4800, 24000) / 0.5f * std::sqrt (2.0f)), 0.0f, 0.02f);
}

TEST (TopDownCompressor, SaturatorKeepsRunningWhenTheCompressorIsOut)
{
    Rig r (48000.0, { { "compress", 0.0f }, { "weight", 60.0f } });
    r.run (sine (48000.0, 0.5, 200.0, 0.5f));
    EXPECT_GT (r.p.meterHarmonicsDb.load(), -90.0f);
    EXPECT_EQ (r.p.meterMaxReductionDb.load(), 0.0f);
}

//==============================================================================
// Gain modes.

TEST (TopDownGainMode, OffFollowsInputLinkDoesNot)
{
    const auto in = sine (48000.0, 0.5, 500.0, 0.1f);
    auto outputDb = [&] (float mode, float inputDb)
    {
        Rig r (48000.0, { { "gainMode", mode }, { "input", inputDb }, { "compress", 0.0f }, { "weight", 0.0f } });
        const auto out = r.run (in);
        return db (rms (out[0], 12000, in.size()));
    };
    EXPECT_NEAR (outputDb (0.0f, 6.0f) - outputDb (0.0f, 0.0f), 6.0f, 0.02f);
    EXPECT_NEAR (outputDb (1.0f, 6.0f) - outputDb (1.0f, 0.0f), 0.0f, 0.02f);
    EXPECT_NEAR (outputDb (1.0f, -12.0f) - outputDb (1.0f, 0.0f), 0.0f, 0.02f);
}

TEST (TopDownGainMode, AutoMatchesTheInputLoudnessAfterHeavyCompression)
{
    Rig r (48000.0, { { "gainMode", 2.0f }, { "threshold", -30.0f }, { "ratio", 2.0f }, { "weight", 0.0f } });
    const auto in = sine (48000.0, 5.0, 500.0, 0.3f);
    const auto out = r.run (in);
    EXPECT_GT (r.p.autoGainDb, 15.0f);
    EXPECT_NEAR (db (rms (out[0], in.size() - 24000, in.size()) / rms (in, in.size() - 24000, in.size())), 0.0f, 0.3f);
    EXPECT_EQ (r.p.boostLimiterGain, 1.0f);   // a sine keeps its crest factor: nothing to limit
}

TEST (TopDownGainMode, AutoHoldsOnSilenceAndOffGlidesBackIn16SampleSteps)
{
    Rig r (48000.0, { { "gainMode", 2.0f }, { "threshold", -30.0f }, { "ratio", 2.0f }, { "weight", 0.0f } });
    r.run (sine (48000.0, 3.0, 500.0, 0.3f));
    const float held = r.p.autoGainDb;
    ASSERT_GT (held, 10.0f);

    // silence: the input loudness decays below 1e-7 and the auto gain holds
    r.run (Signal (48000 * 32, 0.0f), 4096);
    EXPECT_LT (r.p.inputLoudness, 1.0e-7f);
    const float afterSilence = r.p.autoGainDb;
    r.run (Signal (48000, 0.0f), 4096);
    EXPECT_EQ (r.p.autoGainDb, afterSilence);
    EXPECT_GT (afterSilence, 0.0f);

    // Off: back to 0 dB with 0.3 s smoothing, the linear gain ramping in 16-sample steps
    r.set ("gainMode", 0.0f);
    ASSERT_EQ (r.p.controlPhase % 16, 0);
    r.run (Signal (16, 0.0f), 16);
    r.run (Signal (1, 0.0f), 1);   // an update of the auto gain, and its first step
    const float g1 = r.p.autoGain, step = r.p.autoGainStep;
    EXPECT_LT (step, 0.0f);
    r.run (Signal (8, 0.0f), 8);
    EXPECT_NEAR (r.p.autoGain, g1 + 8.0f * step, 1.0e-6f);
    r.run (Signal ((size_t) (48000 * 0.3) - 25, 0.0f), 512);
    EXPECT_NEAR (r.p.autoGainDb / afterSilence, std::exp (-1.0f), 0.01f);
    r.run (Signal (48000 * 4, 0.0f), 4096);
    EXPECT_NEAR (r.p.autoGain, 1.0f, 1.0e-4f);
}

//==============================================================================
// Boost limiter.

TEST (TopDownBoostLimiter, NeverActsWithoutABoost)
{
    Rig r (48000.0, { { "gainMode", 0.0f }, { "input", 12.0f }, { "compress", 0.0f }, { "weight", 0.0f } });
    const auto out = r.run (sine (48000.0, 0.5, 500.0, 0.9f));
    EXPECT_EQ (r.p.boostLimiterGain, 1.0f);
    EXPECT_NEAR (peak (out[0], 4800, out[0].size()), 0.9f * 3.981f, 0.02f);   // +12 dB, far above the ceiling
}

TEST (TopDownBoostLimiter, PullsABoostedWetPeakBackTo106PercentOfTheDryPeak)
{
    // A +12 dB auto gain on a wet signal whose peak equals the dry peak (compressor out, no
    // Weight). The gain is set into the state and frozen (a smoothing coefficient of 1) so
    // that it stays put while the limiter is measured: the output peak is held at 1.06
    // times the dry peak, or at 0.5 for quiet material.
    for (const float amplitude : { 0.6f, 0.2f })
    {
        SCOPED_TRACE (amplitude);
        Rig r (48000.0, { { "gainMode", 0.0f }, { "compress", 0.0f }, { "weight", 0.0f } });
        r.p.autoGainDb = 12.0f;
        r.p.autoGain = std::pow (10.0f, 12.0f / 20.0f);
        r.p.autoGainCoef = 1.0f;
        const auto out = r.run (sine (48000.0, 0.2, 500.0, amplitude));
        EXPECT_EQ (r.p.autoGainDb, 12.0f);
        const float ceiling = std::max (0.5f, 1.06f * amplitude);
        EXPECT_NEAR (peak (out[0], 480, out[0].size()), ceiling, 1.0e-3f * ceiling);
        EXPECT_NEAR (r.p.boostLimiterGain, ceiling / (r.p.autoGain * amplitude), 0.01f);
    }
}

//==============================================================================

TEST (TopDownBypass, OutputIsTheRawInputDelayedByTheLatency)
{
    Rig r (48000.0, { { "input", 12.0f }, { "gainMode", 0.0f }, { "weight", 0.0f }, { "compress", 0.0f } });
    const auto in = drums (48000.0, 0.5, 21);
    r.run (in);
    r.set ("bypass", 1.0f);
    r.run (in);   // the 25 ms crossfade, and more

    r.p.meterOutputPeakDb.exchange (-120.0f);
    const auto out = r.run (in);
    const int latency = r.p.topDownLatency;
    ASSERT_EQ (latency, 6);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        float worst = 0.0f;
        for (size_t i = (size_t) latency; i < in.size(); ++i)
            worst = std::max (worst, std::abs (out[ch][i] - in[i - (size_t) latency]));
        EXPECT_LT (worst, 1.0e-6f);
        // the first samples are the end of the previous pass, still in the delay line
        for (int i = 0; i < latency; ++i)
            EXPECT_NEAR (out[ch][(size_t) i], in[in.size() - (size_t) latency + (size_t) i], 1.0e-6f);
    }

    // the output meter still shows the processed signal, with its 12 dB of input gain
    EXPECT_NEAR (r.p.meterOutputPeakDb.load(), db (peak (in, 0, in.size())) + 12.0f, 1.0f);
}

TEST (TopDownBypass, LatencyIsFourSamplesAt96kHz)
{
    Rig r (96000.0, { { "bypass", 1.0f } });
    const auto in = noise (96000.0, 0.1, 0.5f, 3);
    const auto out = r.run (in, 100);
    ASSERT_EQ (r.p.topDownLatency, 4);
    float worst = 0.0f;
    for (size_t i = 4; i < in.size(); ++i)
        worst = std::max (worst, std::abs (out[0][i] - in[i - 4]));
    EXPECT_LT (worst, 1.0e-6f);
}

//==============================================================================
// Pieces and the control grid.

TEST (TopDownPieces, HundredSamplesFromPhase60AreCut4_64_32)
{
    Rig r (48000.0, { { "ratio", 0.0f } });
    r.run (Signal (60, 0.1f), 60);
    ASSERT_EQ (r.p.controlPhase, 60);
    EXPECT_EQ (r.p.slamSmoothed.getTargetValue(), 0.0f);

    // "Slam" and a new Character arrive with a 100-sample block; their control-block starts
    // come at the second and third pieces, so each has moved on by 2 × 64 samples.
    r.set ("ratio", 4.0f);
    r.set ("colour", 2.0f);
    const float biasBefore = r.p.characterSmoothed[1].getCurrentValue();
    r.run (Signal (100, 0.1f), 100);
    EXPECT_EQ (r.p.controlPhase, 32);
    EXPECT_EQ (r.p.slamSmoothed.getTargetValue(), 1.0f);
    const float ramp = std::floor (48000.0f * 0.06f);
    EXPECT_NEAR (r.p.slamSmoothed.getCurrentValue(), 128.0f / ramp, 1.0e-5f);
    EXPECT_NEAR (r.p.characterSmoothed[1].getCurrentValue(), biasBefore + (0.08f - biasBefore) * 128.0f / ramp, 1.0e-5f);
    EXPECT_EQ (r.p.meterSampleCount.load(), 160);
}

TEST (TopDownPieces, OneSampleBlocksAdvanceTheGridOneByOne)
{
    Rig r (48000.0);
    r.set ("colour", 0.0f);
    const float before = r.p.characterSmoothed[1].getCurrentValue();
    r.run (Signal (1, 0.0f), 1);   // the first block starts a control block
    const float afterFirst = r.p.characterSmoothed[1].getCurrentValue();
    EXPECT_NE (afterFirst, before);
    r.run (Signal (63, 0.0f), 1);
    EXPECT_EQ (r.p.controlPhase, 0);
    EXPECT_EQ (r.p.characterSmoothed[1].getCurrentValue(), afterFirst);   // no other start in between
    r.run (Signal (1, 0.0f), 1);
    EXPECT_NE (r.p.characterSmoothed[1].getCurrentValue(), afterFirst);
    EXPECT_EQ (r.p.controlPhase, 1);
}

TEST (TopDownPieces, TwoHundredSamplesFromPhaseZeroLeavePhaseEight)
{
    Rig r (48000.0);
    r.run (Signal (200, 0.0f), 200);
    EXPECT_EQ (r.p.controlPhase, 8);
}

//==============================================================================

TEST (TopDownRobustness, NonFiniteSamplesActLikeZeros)
{
    auto in = drums (48000.0, 0.3, 8);
    auto clean = in;
    in[1000] = std::numeric_limits<float>::quiet_NaN();
    in[5000] = std::numeric_limits<float>::infinity();
    in[9000] = -std::numeric_limits<float>::infinity();
    in[12000] = 3.0e7f;
    clean[1000] = clean[5000] = clean[9000] = clean[12000] = 0.0f;
    Rig a (48000.0), b (48000.0);
    const auto x = a.run (in), y = b.run (clean);
    EXPECT_EQ (maxDifference (x, y), 0.0f);
    for (float v : x[0])
        ASSERT_TRUE (std::isfinite (v));
}

TEST (TopDownRobustness, ProcessBlockAllocatesNothing)
{
    Rig r (48000.0, { { "weight", 80.0f }, { "ratio", 4.0f } });
    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    const auto in = drums (48000.0, 0.1, 2);
    for (int round = 0; round < 5; ++round)
    {
        buffer.copyFrom (0, 0, in.data(), 1024);
        buffer.copyFrom (1, 0, in.data() + 100, 1024);
        countAllocations = true;
        r.p.processBlock (buffer, midi);
        countAllocations = false;
        r.set ("weight", 20.0f * (float) round);   // between blocks, like a host
    }
    EXPECT_EQ (allocationCount.load(), 0);
}
