// Loads the built VST3 bundle through JUCE's VST3 hosting, the way a DAW does.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <thread>

namespace
{
    // Scans the bundle afresh on each call. Any count but one is recorded as a failure without
    // stopping: an empty bundle yields a blank description, and several plug-ins yield the first,
    // so the caller still gets something to go on with.
    juce::PluginDescription describeBundle()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, LN27_VST3_BUNDLE);
        if (types.size() != 1)
            ADD_FAILURE() << "expected one plug-in in " << LN27_VST3_BUNDLE << ", found " << types.size();
        return types.isEmpty() ? juce::PluginDescription() : *types[0];
    }

    // Returns null when the plug-in can't be created, after recording why; a function with a
    // return value can't use ASSERT, so the tests check the pointer themselves. The rate and block
    // size are only what the instance is created with, and tests that run audio still call
    // prepareToPlay.
    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (describeBundle(), rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // Lets queued messages and timers run for about this long. Messages posted in between wait for
    // the next call, which is what lets a test decide whether blocks or messages come first.
    void pumpMessages (int ms = 40) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& name)
    {
        for (auto* param : p.getParameters())
            if (param->getName (100) == name)
                return param;
        return nullptr;
    }

    // What the host itself shows for every parameter: its cached value and the text for it.
    struct HostView
    {
        juce::StringArray names, texts;
        juce::Array<float> values;

        juce::String textOf (const juce::String& name) const
        {
            const auto i = names.indexOf (name);
            // A marker instead of an empty text, so that a lost parameter shows up as a mismatch
            // under its own name.
            return i >= 0 ? texts[i] : juce::String ("<missing " + name + ">");
        }
    };

    HostView readHostView (juce::AudioPluginInstance& p)
    {
        HostView view;
        for (auto* param : p.getParameters())
        {
            view.names.add (param->getName (100));
            view.values.add (param->getValue());
            view.texts.add (param->getText (param->getValue(), 64));
        }
        return view;
    }

    // Every difference between two views, one line each; empty when they agree.
    juce::String differences (const HostView& a, const HostView& b)
    {
        juce::String out;
        if (a.names != b.names)
            return "the parameter lists differ";
        for (int i = 0; i < a.names.size(); ++i)
            if (a.texts[i] != b.texts[i] || std::abs (a.values[i] - b.values[i]) > 1.0e-6f)
                out << a.names[i] << ": \"" << a.texts[i] << "\" (" << a.values[i] << ") against \""
                    << b.texts[i] << "\" (" << b.values[i] << ")\n";
        return out;
    }

    // The texts a program gives the nine parameters it sets; the rest keep their defaults.
    struct ProgramTexts
    {
        const char* name;
        const char* attack;
        const char* release;
        const char* ratio;
        const char* sidechain;
        const char* mix;
        const char* weight;
        const char* character;
        const char* compressor;
        const char* threshold;
    };

    // Indexed by program number, in the order the plug-in lists its programs. The strings are
    // compared exactly with what the host displays, so a change to a program or to how a value is
    // formatted has to be made here too.
    const ProgramTexts programTexts[9] = {
        { "Default",        "25 ms",  "160 ms", "2:1",  "80 Hz",  "100 %", "40 %", "Neutral", "On",  "-3.0 dB" },
        { "Drum Bus",       "3.0 ms", "120 ms", "4:1",  "90 Hz",  "70 %",  "55 %", "Warm",    "On",  "-20.0 dB" },
        { "Snare",          "1.2 ms", "80 ms",  "8:1",  "60 Hz",  "100 %", "60 %", "Bite",    "On",  "-20.0 dB" },
        { "Guitars",        "1.5 ms", "150 ms", "4:1",  "70 Hz",  "100 %", "50 %", "Warm",    "On",  "-20.0 dB" },
        { "Bass",           "4.0 ms", "200 ms", "4:1",  "Off",    "100 %", "65 %", "Warm",    "On",  "-20.0 dB" },
        { "Vocal",          "1.0 ms", "90 ms",  "4:1",  "100 Hz", "100 %", "35 %", "Neutral", "On",  "-20.0 dB" },
        { "Mix Bus",        "25 ms",  "250 ms", "2:1",  "120 Hz", "100 %", "25 %", "Neutral", "On",  "-3.0 dB" },
        { "Parallel Smash", "0.5 ms", "60 ms",  "Slam", "60 Hz",  "35 %",  "80 %", "Bite",    "On",  "-20.0 dB" },
        { "Weight Only",    "25 ms",  "160 ms", "2:1",  "80 Hz",  "100 %", "64 %", "Neutral", "Off", "-20.0 dB" },
    };

    // A default view with the program's nine texts in place: what the host must show.
    juce::String mismatchWithProgram (const HostView& view, const HostView& defaults, int program)
    {
        const auto& t = programTexts[program];
        // Maps the host's display names to the texts of this program. The tenth pair is the host's
        // own view of the program choice, a parameter whose text is the program's name.
        const std::pair<const char*, const char*> set[] = {
            { "Attack", t.attack }, { "Release", t.release }, { "Ratio", t.ratio }, { "SC HPF", t.sidechain },
            { "Mix", t.mix }, { "Weight", t.weight }, { "Character", t.character }, { "Compressor", t.compressor },
            { "Threshold", t.threshold }, { "Program", t.name } };

        juce::String out;
        for (int i = 0; i < defaults.names.size(); ++i)
        {
            const auto& name = defaults.names[i];
            // Every parameter starts out expected at its default and is replaced only when its
            // name is in the list. For Vocal, SC HPF goes from 80 Hz to 100 Hz, while Input stays
            // at 0.0 dB, so a program that touches a parameter outside its set is caught as well.
            // The whole name is compared, so Mix does not catch Up Mix.
            juce::String expected = defaults.texts[i];
            for (const auto& s : set)
                if (name == s.first)
                    expected = s.second;
            const auto actual = view.textOf (name);
            if (actual != expected)
                out << name << ": \"" << actual << "\", the program has \"" << expected << "\"\n";
        }
        return out;
    }

    // Pumps the message loop in short turns until the host shows the program, at most maxTurns.
    juce::String waitForProgramView (juce::AudioPluginInstance& p, const HostView& defaults, int program, int maxTurns = 100)
    {
        juce::String mismatch;
        // The view is read before each turn, so a change already visible costs no pumping at all.
        // The default limit comes to about a second: 100 turns of 10 ms. On running out, the last
        // mismatch is returned, and as callers expect an empty string it becomes the failure
        // message.
        for (int turn = 0; turn < maxTurns; ++turn)
        {
            mismatch = mismatchWithProgram (readHostView (p), defaults, program);
            if (mismatch.isEmpty())
                return {};
            pumpMessages (10);
        }
        return mismatch;
    }

    // Runs blocks of a 1 kHz sine at -6 dBFS; returns the output RMS of the last block.
    double runSine (juce::AudioPluginInstance& p, int blocks, int blockSize = 512, bool* allFinite = nullptr)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double rms = 0.0;
        // The phase lives on between calls and even between instances, so the sine has no jump
        // where one call ends and the next begins. The formula divides by 48000, so the tone is 1
        // kHz only at that rate.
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
                    // The flag is only ever cleared, so the caller must set it to true first. It
                    // covers all blocks of the call, while the RMS is that of the last block
                    // alone.
                    if (allFinite != nullptr && ! std::isfinite (x))
                        *allFinite = false;
                    sum += (double) x * x;
                }
            // The sum runs over both channels, hence the factor of two. The untouched input would
            // give 0.5 / sqrt(2), about 0.354.
            rms = std::sqrt (sum / (2.0 * blockSize));
        }
        return rms;
    }
    // The processor's own state, unwrapped from the host's state and the client's trailer.
    std::unique_ptr<juce::XmlElement> pluginState (juce::AudioPluginInstance& p)
    {
        juce::MemoryBlock hostState;
        p.getStateInformation (hostState);
        auto host = juce::AudioPluginInstance::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
            return {};
        juce::MemoryBlock component;
        component.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText());
        // The blob's header gives the length of its text, so the client's trailer behind it is not
        // parsed.
        return juce::AudioPluginInstance::getXmlFromBinary (component.getData(), (int) component.getSize());
    }

    // Both a missing parameter and a missing value give -1000, far from the weights the tests
    // expect, so either one fails the comparison.
    double savedValue (const juce::XmlElement& state, const juce::String& id)
    {
        for (auto* child : state.getChildWithTagNameIterator ("PARAM"))
            if (child->getStringAttribute ("id") == id)
                return child->getDoubleAttribute ("value", -1000.0);
        return -1000.0;
    }

    // What runs between a program change and the moment the host is looked at. A failing test
    // prints the number, counted from 0 in this order.
    enum class Delivery
    {
        blocksFirst,      // the engine runs right after the change, before the message loop turns
        messagesOnly,     // no block runs until the host shows the program
        fromOtherThread   // the host changes programs on another thread: the processor's parameter
                          // queue gets the program first, the edit controller at the host's next flush
    };

    void changeProgram (juce::AudioPluginInstance& p, int program, Delivery delivery)
    {
        // Joined at once, so nothing runs side by side with the test. What matters is that the
        // call is made off the message thread, which is blocked here and handles nothing until the
        // next pump.
        if (delivery == Delivery::fromOtherThread)
            std::thread ([&p, program] { p.setCurrentProgram (program); }).join();
        else
            p.setCurrentProgram (program);

        if (delivery != Delivery::messagesOnly)
            runSine (p, 2);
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

    // JUCE's VST3 client adds a bypass parameter of its own when the processor doesn't offer one,
    // so a processor with a bypass that it fails to announce would show two.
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
    // A fresh instance stands at its defaults, so its current values can be used here. A name that
    // isn't found is skipped, as the loop above has already reported it.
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
    // Wide bounds around the input's RMS of about 0.354: they allow roughly 17 dB down and 12.5 dB
    // up, enough to catch silence or a runaway gain without fixing the sound.
    EXPECT_GT (rms, 0.05);
    EXPECT_LT (rms, 1.5);
    EXPECT_EQ (p->getLatencySamples(), 6);

    auto* mode = findParameter (*p, "Mode");
    ASSERT_NE (mode, nullptr);
    mode->setValueNotifyingHost (1.0f);
    // A block takes the new mode to the processor, and the message loop takes its latency back to
    // the host. Two rounds leave room for a step that only starts after the first pump.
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

    // Every value is moved well away from the saved one, so the checks below can't pass unless the
    // load really sets them.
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

// A host that picks a program sees the program's values in its own parameter list within a
// few message-loop turns, for every program and whichever way the change is delivered, and
// they stay when the engine runs on.
TEST (HostView, EveryProgramReachesTheHostsParameters)
{
    for (auto delivery : { Delivery::blocksFirst, Delivery::messagesOnly, Delivery::fromOtherThread })
    {
        SCOPED_TRACE ("delivery " + juce::String ((int) delivery).toStdString());
        auto p = load();
        ASSERT_NE (p, nullptr);
        p->setPlayConfigDetails (2, 2, 48000.0, 512);
        p->prepareToPlay (48000.0, 512);
        // Must be read before the first program change, as every later view is measured against
        // it.
        const auto defaults = readHostView (*p);
        ASSERT_EQ (defaults.textOf ("Program"), "Default");

        // Program 0 comes last because a fresh instance is already on it; after 8 it is a real
        // change and has to bring the defaults back.
        for (int program : { 1, 2, 3, 4, 5, 6, 7, 8, 0 })
        {
            changeProgram (*p, program, delivery);
            EXPECT_EQ (waitForProgramView (*p, defaults, program), "") << "program " << program;

            runSine (*p, 2);
            pumpMessages (20);
            EXPECT_EQ (mismatchWithProgram (readHostView (*p), defaults, program), "") << "program " << program << " after more blocks";
            EXPECT_EQ (p->getCurrentProgram(), program);

            // The host's view and the processor are separate copies, so the program is also
            // checked in what the processor saves.
            const auto state = pluginState (*p);
            ASSERT_NE (state, nullptr);
            EXPECT_EQ (state->getIntAttribute ("program", -1), program);
        }
        p->releaseResources();
    }
}

// Two programs in a row with no block between them: the host's copy of the first, still on its
// way to the processor, must not undo the second.
TEST (HostView, AQuickSecondProgramIsNotUndoneByTheFirst)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 512);
    const auto defaults = readHostView (*p);

    // Each later pair starts on the program the last one ended on. The wait for the first program
    // pumps messages alone, so when the second is chosen no block has run since the first was, and
    // its values have not yet been carried back to the processor.
    for (auto [first, second] : { std::pair { 7, 2 }, std::pair { 2, 8 }, std::pair { 8, 0 } })
    {
        p->setCurrentProgram (first);
        ASSERT_EQ (waitForProgramView (*p, defaults, first), "");
        p->setCurrentProgram (second);
        runSine (*p, 1);
        EXPECT_EQ (waitForProgramView (*p, defaults, second), "") << first << " then " << second;
        runSine (*p, 2);
        pumpMessages (20);
        EXPECT_EQ (mismatchWithProgram (readHostView (*p), defaults, second), "") << first << " then " << second;

        const auto state = pluginState (*p);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->getIntAttribute ("program", -1), second);
        EXPECT_NEAR (savedValue (*state, "weight"), second == 2 ? 60.0 : second == 8 ? 64.0 : 40.0, 1e-4);
    }
}

// A state loaded through the host shows at once, also over a program that was just chosen.
TEST (HostView, AStateLoadReachesTheHostsParameters)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 512);
    const auto defaults = readHostView (*p);

    p->setCurrentProgram (7);
    ASSERT_EQ (waitForProgramView (*p, defaults, 7), "");
    juce::MemoryBlock smash;
    p->getStateInformation (smash);

    // First with program 2 fully shown, then with its values still on their way when the state
    // arrives.
    for (bool settledFirst : { true, false })
    {
        p->setCurrentProgram (2);
        if (settledFirst)
        {
            ASSERT_EQ (waitForProgramView (*p, defaults, 2), "");
        }

        p->setStateInformation (smash.getData(), (int) smash.getSize());
        // Nothing is pumped before this check: the load itself must update the host's list.
        EXPECT_EQ (mismatchWithProgram (readHostView (*p), defaults, 7), "") << "at once";
        runSine (*p, 2);
        pumpMessages (100);
        runSine (*p, 2);
        EXPECT_EQ (mismatchWithProgram (readHostView (*p), defaults, 7), "") << "later";
        EXPECT_EQ (p->getCurrentProgram(), 7);
    }
}

// What the host shows before it saves is what a fresh instance shows after loading the save.
TEST (HostView, RoundTripThroughAFreshInstance)
{
    for (int program = 0; program <= 8; ++program)
    {
        auto p = load();
        ASSERT_NE (p, nullptr);
        p->prepareToPlay (48000.0, 512);
        const auto defaults = readHostView (*p);

        // Program 0 is only a change after another program.
        if (program == 0)
        {
            p->setCurrentProgram (6);
            ASSERT_EQ (waitForProgramView (*p, defaults, 6), "");
        }
        p->setCurrentProgram (program);
        runSine (*p, 2);
        ASSERT_EQ (waitForProgramView (*p, defaults, program), "") << program;
        const auto before = readHostView (*p);

        juce::MemoryBlock state;
        p->getStateInformation (state);
        // The first instance is gone before the second is loaded, so all that can carry the
        // settings over is the state.
        p.reset();

        auto q = load();
        ASSERT_NE (q, nullptr);
        q->setStateInformation (state.getData(), (int) state.getSize());
        pumpMessages (20);
        EXPECT_EQ (differences (before, readHostView (*q)), "") << "program " << program;
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Makes this thread the message thread and has to outlive all tests, which pump messages and
    // create plug-ins on it.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
