/*
 * Measures the time processBlock needs on stereo material with "mode" at 1, once with the other
 * parameters untouched and once with a set of "up" values. A run sets its parameters before
 * prepareToPlay, then copies successive stretches of one shared signal into a buffer that is
 * processed in place. Results are scaled by the number of frames handled, so runs with different
 * block sizes compare directly.
 */
#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    constexpr double benchRate = 48000.0;

    void setPlain (LN27AudioProcessor& p, const char* id, float plain)
    {
        // An id the processor does not know is skipped without a message, and the run then
        // measures that parameter's default.
        if (auto* param = p.parameters.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    // Two seconds of drum-like stereo material: decaying noise hits over a quiet tone, so the
    // gate, the transient detector and the lift all move.
    struct Material
    {
        Material()
        {
            std::mt19937 rng (1234);
            std::normal_distribution<float> noise (0.0f, 1.0f);
            for (int ch = 0; ch < 2; ++ch)
            {
                auto& x = channels[(size_t) ch];
                x.resize (length);
                for (int i = 0; i < length; ++i)
                {
                    // A hit starts every 11000 samples, about 229 ms at 48 kHz; the right
                    // channel's hits come 700 samples earlier than the left's.
                    const int sinceHit = (i + ch * 700) % 11000;
                    const float hit = 0.4f * std::exp (-(float) sinceHit / 1800.0f) * noise (rng);
                    x[(size_t) i] = hit + 0.003f * (float) std::sin (0.0289 * i + ch);
                }
            }
        }

        static constexpr int length = 96000;
        std::vector<float> channels[2];
    };

    void bottomUpProcessBlock (benchmark::State& state)
    {
        const int blockSize = (int) state.range (0);
        const bool drumBusParallel = state.range (1) != 0;

        LN27AudioProcessor processor;
        setPlain (processor, "mode", 1.0f);
        if (drumBusParallel)
        {
            setPlain (processor, "upRange", 10.0f);
            setPlain (processor, "upRatio", 3.0f);
            setPlain (processor, "upFocus", 40.0f);
            setPlain (processor, "upRelease", 1000.0f);
            setPlain (processor, "upHpf", 100.0f);
            setPlain (processor, "upMix", 45.0f);
            setPlain (processor, "colour", 0.0f);
        }
        processor.setPlayConfigDetails (2, 2, benchRate, blockSize);
        processor.prepareToPlay (benchRate, blockSize);

        static const Material material;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int position = 0;

        for (auto _ : state)
        {
            // The signal restarts when a whole block no longer fits: at 512 samples, 187 blocks
            // are used and the last 256 samples are left out.
            if (position + blockSize > Material::length)
                position = 0;
            // processBlock overwrites the buffer, so the input has to be copied afresh; this copy
            // is part of the measured time.
            for (int ch = 0; ch < 2; ++ch)
                std::memcpy (buffer.getWritePointer (ch), material.channels[ch].data() + position,
                             (size_t) blockSize * sizeof (float));
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            position += blockSize;
        }

        const double samples = (double) state.iterations() * blockSize;
        state.counters["RTF"] = benchmark::Counter (samples / benchRate, benchmark::Counter::kIsRate);
        // The inverted rate is time divided by (frames * 1e-9), which is nanoseconds per stereo
        // frame.
        state.counters["ns/stereo sample"] = benchmark::Counter (samples * 1.0e-9,
                                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.SetLabel (drumBusParallel ? "Drum Bus Parallel" : "default");
    }
}

BENCHMARK (bottomUpProcessBlock)
    ->ArgNames ({ "block", "drumBus" })
    ->Args ({ 32, 0 })->Args ({ 512, 0 })->Args ({ 32, 1 })->Args ({ 512, 1 })
    ->Unit (benchmark::kMicrosecond);
