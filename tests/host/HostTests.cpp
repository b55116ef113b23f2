// Loads the built VST3 bundle through JUCE's VST3 hosting, the way a DAW does.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
    juce::PluginDescription describeBundle()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, LN27_VST3_BUNDLE);
        if (types.size() != 1)
            ADD_FAILURE() << "expected one plug-in in " << LN27_VST3_BUNDLE << ", found " << types.size();
        return types.isEmpty() ? juce::PluginDescription() : *types[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (describeBundle(), rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    void pumpMessages (int ms = 40) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& name)
    {
        for (auto* param : p.getParameters())
            if (param->getName (100) == name)
                return param;
        return nullptr;
    }

    // Runs blocks of a 1 kHz sine at -6 dBFS; returns the output RMS of the last block.
    double runSine (juce::AudioPluginInstance& p, int blocks, int blockSize = 512, bool* allFinite = nullptr)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double rms = 0.0;
        static int phase = 0;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i, ++phase)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * phase / 48000.0));
            p.processBlock (buffer, midi);
            double sum = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto x = buffer.getSample (ch, i);
                    if (allFinite != nullptr && ! std::isfinite (x))
                        *allFinite = false;
                    sum += (double) x * x;
                }
            rms = std::sqrt (sum / (2.0 * blockSize));
        }
        return rms;
    }
}

TEST (Host, DescriptionOfTheBundle)
{
    const auto d = describeBundle();
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "VORN Compressor");
    EXPECT_EQ (d.manufacturerName, "VORN Audio");
    EXPECT_EQ (d.version, "2.4.3");
    EXPECT_EQ (d.category, "Fx|Dynamics");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (Host, ParametersNamesAndValueTexts)
{
    auto p = load();
    ASSERT_NE (p, nullptr);

    const char* names[] = { "Input", "Threshold", "Weight", "Output", "Attack", "Release", "Ratio", "Mix", "SC HPF",
                            "Compressor", "Character", "Gain Mode", "Bypass", "Mode", "Up Threshold", "Up Floor",
                            "Up Range", "Up Ratio", "Up Focus", "Up Release", "Up Det. HPF", "Up Mix" };
    for (auto* name : names)
        EXPECT_NE (findParameter (*p, name), nullptr) << name;

    int bypassCount = 0;
    for (auto* param : p->getParameters())
        if (param->getName (100).containsIgnoreCase ("bypass"))
            ++bypassCount;
    EXPECT_EQ (bypassCount, 1);
    ASSERT_NE (p->getBypassParameter(), nullptr);
    EXPECT_EQ (p->getBypassParameter()->getName (100), "Bypass");

    struct Text { const char* name; const char* text; };
    const Text defaults[] = { { "Input", "0.0 dB" }, { "Threshold", "-3.0 dB" }, { "Weight", "40 %" },
                              { "Attack", "25 ms" }, { "Release", "160 ms" }, { "Ratio", "2:1" },
                              { "SC HPF", "80 Hz" }, { "Compressor", "On" }, { "Character", "Neutral" },
                              { "Gain Mode", "Auto" }, { "Mode", "Top Down" }, { "Up Threshold", "-26.0 dB" },
                              { "Up Ratio", "1:2.0" }, { "Up Focus", "Sustain 30" }, { "Up Release", "Auto" },
                              { "Up Det. HPF", "90 Hz" }, { "Up Mix", "100 %" } };
    for (const auto& t : defaults)
    {
        if (auto* param = findParameter (*p, t.name))
        {
            EXPECT_EQ (param->getText (param->getValue(), 64), t.text) << t.name;
        }
    }

    auto* sidechain = findParameter (*p, "SC HPF");
    ASSERT_NE (sidechain, nullptr);
    EXPECT_EQ (sidechain->getText (0.0f, 64), "Off");

    EXPECT_EQ (p->getNumPrograms(), 9);
    EXPECT_EQ (p->getProgramName (0), "Default");
    EXPECT_EQ (p->getProgramName (7), "Parallel Smash");
}

TEST (Host, LatencyPerModeAndAudioPassesThrough)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    p->setPlayConfigDetails (2, 2, 48000.0, 512);
    p->prepareToPlay (48000.0, 512);
    pumpMessages(); // the latency change reaches the host through the component handler
    bool finite = true;
    const auto rms = runSine (*p, 20, 512, &finite);
    EXPECT_TRUE (finite);
    EXPECT_GT (rms, 0.05);
    EXPECT_LT (rms, 1.5);
    EXPECT_EQ (p->getLatencySamples(), 6);

    auto* mode = findParameter (*p, "Mode");
    ASSERT_NE (mode, nullptr);
    mode->setValueNotifyingHost (1.0f);
    runSine (*p, 2);
    pumpMessages();
    runSine (*p, 2);
    pumpMessages();
    EXPECT_EQ (p->getLatencySamples(), 72);

    mode->setValueNotifyingHost (0.0f);
    runSine (*p, 2);
    pumpMessages();
    runSine (*p, 2);
    pumpMessages();
    EXPECT_EQ (p->getLatencySamples(), 6);
    p->releaseResources();
}

TEST (Host, StateRoundTrip)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 512);

    auto* threshold = findParameter (*p, "Threshold");
    auto* ratio = findParameter (*p, "Ratio");
    auto* upFloor = findParameter (*p, "Up Floor");
    ASSERT_TRUE (threshold != nullptr && ratio != nullptr && upFloor != nullptr);
    threshold->setValueNotifyingHost (0.25f);
    ratio->setValueNotifyingHost (1.0f);
    upFloor->setValueNotifyingHost (0.75f);
    runSine (*p, 1);
    pumpMessages();

    juce::MemoryBlock state;
    p->getStateInformation (state);
    EXPECT_GT (state.getSize(), 100u);

    threshold->setValueNotifyingHost (1.0f);
    ratio->setValueNotifyingHost (0.0f);
    upFloor->setValueNotifyingHost (0.0f);
    runSine (*p, 1);

    p->setStateInformation (state.getData(), (int) state.getSize());
    runSine (*p, 1);
    pumpMessages();
    EXPECT_NEAR (threshold->getValue(), 0.25f, 1e-3f);
    EXPECT_NEAR (ratio->getValue(), 1.0f, 1e-3f);
    EXPECT_NEAR (upFloor->getValue(), 0.75f, 2e-3f);

    // A fresh instance takes the same state.
    auto q = load();
    ASSERT_NE (q, nullptr);
    q->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages();
    EXPECT_NEAR (findParameter (*q, "Threshold")->getValue(), 0.25f, 1e-3f);
    EXPECT_EQ (findParameter (*q, "Ratio")->getText (findParameter (*q, "Ratio")->getValue(), 64), "Slam");
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
