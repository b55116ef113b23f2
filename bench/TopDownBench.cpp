// Top Down through processBlock: stereo, host blocks of 32 and 512 samples, at 44.1, 48 and
// 96 kHz, with the default settings and with "Parallel Smash"-like settings ("Slam", Weight
// 80 %). RTF is seconds of audio per second of CPU on one core (printed as a rate, "…/s");
// ns/sample is CPU time per stereo sample frame (printed with the unit "s"). "Plain" runs the
// straight sample-by-sample model of the same core and "oversamplerOnly" JUCE's oversampler
// alone, as yardsticks measured in the same run: on a shared machine the absolute figures
// drift by a third from minute to minute, their ratios much less.

#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"
#include "tests/TopDownReference.h"

#include <memory>
#include <random>
#include <vector>

namespace
{
    enum class Settings { defaults, parallelSmash };

    void setPlain (LN27AudioProcessor& p, const char* id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (p.parameters.getParameterRange (id).convertTo0to1 (value));
    }

    // A drum-like test signal: noise bursts with decaying envelopes and a low sine, so the
    // detector, the envelopes and the saturator all work.
    std::vector<float> makeSignal (double rate, int length, unsigned seed)
    {
        std::vector<float> s ((size_t) length);
        std::mt19937 rng (seed);
        std::normal_distribution<float> noise (0.0f, 1.0f);
        const int period = (int) (rate * 0.25);
        for (int i = 0; i < length; ++i)
        {
            const float env = std::exp (-(float) (i % period) / (float) (rate * 0.06));
            const float sine = std::sin (2.0f * 3.14159265f * 55.0f * (float) i / (float) rate);
            s[(size_t) i] = 0.35f * env * noise (rng) + 0.2f * sine;
        }
        return s;
    }

    struct Rig
    {
        std::unique_ptr<LN27AudioProcessor> processor = std::make_unique<LN27AudioProcessor>();
        std::vector<float> left, right;
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midi;
        int position = 0;

        Rig (double rate, int blockSize, Settings settings)
        {
            auto& p = *processor;
            p.setPlayConfigDetails (2, 2, rate, blockSize);
            if (settings == Settings::parallelSmash)
            {
                setPlain (p, "attack", 0.5f);
                setPlain (p, "release", 60.0f);
                setPlain (p, "ratio", 4.0f);
                setPlain (p, "sidechain", 60.0f);
                setPlain (p, "mix", 35.0f);
                setPlain (p, "weight", 80.0f);
                setPlain (p, "colour", 2.0f);
                setPlain (p, "threshold", -20.0f);
            }
            p.prepareToPlay (rate, blockSize);

            const int length = (int) rate * 2;
            left = makeSignal (rate, length, 1);
            right = makeSignal (rate, length, 2);
            block.setSize (2, blockSize);
        }

        void fill()
        {
            const int n = block.getNumSamples();
            if (position + n > (int) left.size())
                position = 0;
            block.copyFrom (0, 0, left.data() + position, n);
            block.copyFrom (1, 0, right.data() + position, n);
            position += n;
        }
    };

    void report (benchmark::State& state, double rate, int blockSize)
    {
        const auto frames = (double) state.iterations() * blockSize;
        state.counters["RTF"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
        state.counters["ns/sample"] = benchmark::Counter (frames * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void topDownBlock (benchmark::State& state, double rate, int blockSize, Settings settings)
    {
        Rig rig (rate, blockSize, settings);
        for (int i = 0; i < 50; ++i)   // past the first envelopes
        {
            rig.fill();
            rig.processor->processBlock (rig.block, rig.midi);
        }

        for (auto _ : state)
        {
            rig.fill();
            rig.processor->processBlock (rig.block, rig.midi);
            benchmark::DoNotOptimize (rig.block.getReadPointer (0));
            benchmark::ClobberMemory();
        }
        report (state, rate, blockSize);
    }

    void plainTopDownBlock (benchmark::State& state, double rate, int blockSize, Settings settings)
    {
        Rig rig (rate, blockSize, settings);
        for (auto _ : state)
        {
            rig.fill();
            topdownref::processBlock (*rig.processor, rig.block);
            benchmark::DoNotOptimize (rig.block.getReadPointer (0));
            benchmark::ClobberMemory();
        }
        report (state, rate, blockSize);
    }
}

#define LN27_TOP_DOWN_BENCH(rate, block, settings, label)                                           \
    BENCHMARK_CAPTURE (topDownBlock, label##_##rate##Hz_block##block, rate, block, Settings::settings) \
        ->Unit (benchmark::kMicrosecond)

LN27_TOP_DOWN_BENCH (44100, 32, defaults, Default);
LN27_TOP_DOWN_BENCH (44100, 512, defaults, Default);
LN27_TOP_DOWN_BENCH (48000, 32, defaults, Default);
LN27_TOP_DOWN_BENCH (48000, 512, defaults, Default);
LN27_TOP_DOWN_BENCH (96000, 32, defaults, Default);
LN27_TOP_DOWN_BENCH (96000, 512, defaults, Default);
LN27_TOP_DOWN_BENCH (44100, 32, parallelSmash, ParallelSmash);
LN27_TOP_DOWN_BENCH (44100, 512, parallelSmash, ParallelSmash);
LN27_TOP_DOWN_BENCH (48000, 32, parallelSmash, ParallelSmash);
LN27_TOP_DOWN_BENCH (48000, 512, parallelSmash, ParallelSmash);
LN27_TOP_DOWN_BENCH (96000, 32, parallelSmash, ParallelSmash);
LN27_TOP_DOWN_BENCH (96000, 512, parallelSmash, ParallelSmash);

BENCHMARK_CAPTURE (plainTopDownBlock, Plain_Default_48000Hz_block512, 48000.0, 512, Settings::defaults)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (plainTopDownBlock, Plain_ParallelSmash_48000Hz_block512, 48000.0, 512, Settings::parallelSmash)
    ->Unit (benchmark::kMicrosecond);

// For scale: JUCE's oversampler alone, as the core calls it (2 channels, 64-sample pieces,
// up and down, no saturator).
static void oversamplerOnly (benchmark::State& state, int order)
{
    juce::dsp::Oversampling<float> os (2, (size_t) order, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    os.initProcessing (64);
    os.reset();
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, 0.5f * std::sin (0.1f * (float) i));
        buffer.setSample (1, i, 0.5f * std::cos (0.1f * (float) i));
    }
    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = os.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        os.processSamplesDown (block);
        benchmark::ClobberMemory();
    }
    state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * 64 * 1.0e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE (oversamplerOnly, Oversampler_4x, 2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (oversamplerOnly, Oversampler_2x, 1)->Unit (benchmark::kMicrosecond);
