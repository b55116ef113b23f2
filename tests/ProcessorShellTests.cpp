/*
 * Checks a complete LN27AudioProcessor from the outside, the way a host drives it: prepare, change
 * parameters, process blocks, then read the processor's public members. Tests build their own
 * processor, so nothing carries over between them. The order of calls matters for a mode change
 * while running: setPlain sets the parameter, processOnce makes the audio side notice it, and
 * pumpMessages lets the new latency reach getLatencySamples. Control-block splitting and the
 * atomic meter helpers are also tested directly, without a processor.
 */
#include <gtest/gtest.h>

#include "processor/ControlGrid.h"
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

namespace
{
    // Appends to a string held jointly with the test, because the trace owns the stream and
    // destroys it along with the processor; the text must outlive both.
    struct SharedTextStream : juce::OutputStream
    {
        explicit SharedTextStream (std::shared_ptr<juce::String> t) : text (std::move (t)) {}
        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return text->length(); }
        bool write (const void* data, size_t n) override
        {
            *text += juce::String::fromUTF8 ((const char*) data, (int) n);
            return true;
        }
        std::shared_ptr<juce::String> text;
    };

    // Takes the value in the parameter's own units and converts it, since the host-side setter
    // expects 0 to 1. No gesture is opened, so this acts like host automation.
    void setPlain (LN27AudioProcessor& p, const char* id, float plain)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    void processOnce (LN27AudioProcessor& p, int channels = 2, int samples = 256)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }

    // Runs the message loop on the calling thread for 80 ms, which delivers updates that
    // processBlock has left for the message thread.
    void pumpMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (80); }

    std::vector<int> pieces (int phase, int n)
    {
        std::vector<int> lengths;
        forEachControlPiece (phase, n, 64, [&] (int, int length)
        {
            lengths.push_back (length);
            phase = (phase + length) % 64;
        });
        lengths.push_back (-phase); // the phase the next block starts at, negated
        return lengths;
    }
}

TEST (ControlGrid, PiecesEndOnControlBlockBoundaries)
{
    // 24 samples finish the block begun at phase 40; the remaining 76 split into a full 64 and an
    // unfinished 12.
    EXPECT_EQ (pieces (40, 100), (std::vector<int> { 24, 64, 12, -12 }));
    EXPECT_EQ (pieces (0, 200), (std::vector<int> { 64, 64, 64, 8, -8 }));
    EXPECT_EQ (pieces (0, 1), (std::vector<int> { 1, -1 }));
    EXPECT_EQ (pieces (63, 1), (std::vector<int> { 1, 0 }));
    // No samples means no piece, and the phase stays where it was.
    EXPECT_EQ (pieces (5, 0), (std::vector<int> { -5 }));
}

TEST (ControlGrid, SingleSampleBlocksCompleteOneControlBlock)
{
    LN27AudioProcessor p;
    p.prepareToPlay (48000, 1);
    for (int i = 0; i < 63; ++i)
    {
        processOnce (p, 2, 1);
        EXPECT_EQ (p.controlPhase, i + 1);
    }
    processOnce (p, 2, 1);
    EXPECT_EQ (p.controlPhase, 0);
    // From phase 0, 100 samples complete one block of 64 and leave 36.
    processOnce (p, 2, 100);
    EXPECT_EQ (p.controlPhase, 36);
}

TEST (ProcessorShell, Identity)
{
    LN27AudioProcessor p;
    EXPECT_EQ (p.getName(), "VORN Compressor");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    ASSERT_NE (p.getBypassParameter(), nullptr);
    EXPECT_EQ (p.getBypassParameter(), p.parameters.getParameter ("bypass"));
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getNumPrograms(), 9);
}

TEST (ProcessorShell, Layouts)
{
    LN27AudioProcessor p;
    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    // Input and output must match and be mono or stereo. Equal channel counts alone are not
    // enough, as the disabled, LCR and quadraphonic pairs show.
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::disabled(), Set::disabled())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::createLCR(), Set::createLCR())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::quadraphonic(), Set::quadraphonic())));
}

TEST (ProcessorShell, OversamplingAndLatencyPerRateAndMode)
{
    struct Case { double rate; int order; int topDown; int bottomUp; };
    // The Top Down latency goes with the oversampling order, 6 samples at order 2 and 4 at order
    // 1, with the change somewhere between 60000 and 88200 Hz. The Bottom Up latency is 1.5 ms in
    // whole samples: 44100 * 0.0015 = 66.15 gives 66.
    const Case cases[] = { { 8000, 2, 6, 12 }, { 44100, 2, 6, 66 }, { 48000, 2, 6, 72 }, { 60000, 2, 6, 90 },
                           { 88200, 1, 4, 132 }, { 96000, 1, 4, 144 }, { 192000, 1, 4, 288 } };
    for (const auto& c : cases)
    {
        LN27AudioProcessor p;
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.oversamplingOrder, c.order) << c.rate;
        EXPECT_EQ (p.topDownLatency, c.topDown) << c.rate;
        EXPECT_EQ (p.getLatencySamples(), c.topDown) << c.rate;
        EXPECT_EQ (p.dryDelayLeft.size(), (size_t) c.topDown);

        setPlain (p, "mode", 1.0f);
        // Preparing reads the mode itself and sets the latency at once, so no message loop is
        // needed here.
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.getLatencySamples(), c.bottomUp) << c.rate;
        EXPECT_EQ (p.bottomUp.lookahead, c.bottomUp) << c.rate;
    }
}

TEST (ProcessorShell, AutomatedModeChangeReachesTheHostOneMessageTurnLater)
{
    LN27AudioProcessor p;
    p.prepareToPlay (48000, 256);
    EXPECT_EQ (p.getLatencySamples(), 6);

    setPlain (p, "mode", 1.0f);
    processOnce (p);
    EXPECT_EQ (p.lastMode, 1);
    // The audio side already runs in the new mode, but the latency is reported from the message
    // thread, so the old 6 still stands.
    EXPECT_EQ (p.getLatencySamples(), 6);
    pumpMessages();
    EXPECT_EQ (p.getLatencySamples(), 72);

    // Several switches before the message thread runs: one update with the mode of that moment.
    setPlain (p, "mode", 0.0f);
    processOnce (p);
    setPlain (p, "mode", 1.0f);
    processOnce (p);
    setPlain (p, "mode", 0.0f);
    processOnce (p);
    EXPECT_EQ (p.getLatencySamples(), 72);
    pumpMessages();
    EXPECT_EQ (p.getLatencySamples(), 6);
}

TEST (ProcessorShell, EnteringTopDownClearsTheDryDelayLines)
{
    LN27AudioProcessor p;
    p.prepareToPlay (48000, 256);
    std::fill (p.dryDelayLeft.begin(), p.dryDelayLeft.end(), 0.5f);
    std::fill (p.dryDelayRight.begin(), p.dryDelayRight.end(), 0.5f);
    std::fill (p.gainDelay.begin(), p.gainDelay.end(), 0.25f);
    setPlain (p, "mode", 1.0f);
    processOnce (p);
    setPlain (p, "mode", 0.0f);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi); // an empty block never looks at the mode
    EXPECT_EQ (p.lastMode, 1);
    EXPECT_EQ (p.dryDelayLeft[0], 0.5f);
    // One sample is enough to notice the mode and too little to overwrite the six-entry lines with
    // silence, so the zeros at index 3 come from the clear.
    processOnce (p, 2, 1);
    EXPECT_EQ (p.lastMode, 0);
    EXPECT_EQ (p.dryDelayLeft[3], 0.0f);
    EXPECT_EQ (p.dryDelayRight[3], 0.0f);
    EXPECT_EQ (p.gainDelay[3], 0.25f); // the input-gain line keeps its contents
    pumpMessages();
}

TEST (ProcessorShell, UnpreparedOrEmptyBlocksAreLeftUntouched)
{
    LN27AudioProcessor p;
    // Three channels on a stereo layout, and no prepareToPlay before: the call must leave even the
    // NaN and the surplus channel as they were.
    juce::AudioBuffer<float> buffer (3, 16);
    buffer.clear();
    buffer.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (2, 5, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_TRUE (std::isnan (buffer.getSample (0, 3)));
    EXPECT_EQ (buffer.getSample (2, 5), 0.5f);
    EXPECT_EQ (p.trace->blocks.load(), 1); // the block timer still ran
}

TEST (ProcessorShell, BadSampleRatesKeepThePreviousPreparation)
{
    LN27AudioProcessor p;
    p.prepareToPlay (44100, 512);
    // Zero, negative and non-finite rates are refused as a whole: rate, oversampler and latency
    // stay those of 44100 Hz, and a block can still be processed afterwards.
    for (double bad : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        p.prepareToPlay (bad, 512);
        EXPECT_EQ (p.sampleRate, 44100.0);
        EXPECT_NE (p.oversampler, nullptr);
        EXPECT_EQ (p.getLatencySamples(), 6);
    }
    processOnce (p);
}

TEST (ProcessorShell, NonFiniteAndUnreachableSamplesBecomeSilence)
{
    auto run = [] (float injected)
    {
        LN27AudioProcessor p;
        p.prepareToPlay (48000, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        std::vector<float> out;
        for (int block = 0; block < 8; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (block * 512 + i) + (float) ch));
            // Only the third block is touched, in samples 100 to 139: even ones on channel 0, odd
            // ones on channel 1. The five blocks after it reveal anything left behind in the
            // processor's state.
            if (block == 2)
                for (int i = 100; i < 140; ++i)
                    buffer.setSample (i % 2, i, injected);
            p.processBlock (buffer, midi);
            for (int i = 0; i < 512; ++i)
                out.push_back (buffer.getSample (0, i)), out.push_back (buffer.getSample (1, i));
        }
        return out;
    };

    // The reference has plain zeros in the same places, so exact equality means a bad sample acts
    // just like silence, with no after-effect. The finite 1.0e19 and -3.0e7 count as bad too.
    const auto reference = run (0.0f);
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), 1.0e19f, -3.0e7f })
    {
        const auto out = run (bad);
        ASSERT_EQ (out.size(), reference.size());
        for (size_t i = 0; i < out.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out[i])) << bad << " at " << i;
            ASSERT_EQ (out[i], reference[i]) << bad << " at " << i;
        }
    }
}

TEST (ProcessorShell, MonoProcessesOneChannelAndClearsTheRest)
{
    LN27AudioProcessor p;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (mono));
    p.prepareToPlay (48000, 64);

    for (int mode : { 0, 1 })
    {
        setPlain (p, "mode", (float) mode);
        // The buffer has one channel more than the mono layout uses. Channel 1 must come back as
        // zeros in both modes, including the spot that held NaN.
        juce::AudioBuffer<float> buffer (2, 64);
        for (int i = 0; i < 64; ++i)
            buffer.setSample (0, i, 0.25f), buffer.setSample (1, i, 0.75f);
        buffer.setSample (1, 7, std::numeric_limits<float>::quiet_NaN());
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (1, i), 0.0f) << "mode " << mode;
        pumpMessages();
    }
}

TEST (ProcessorShell, TraceLinesOfPreparationAndTeardown)
{
    auto text = std::make_shared<juce::String>();
    {
        LN27AudioProcessor p;
        p.trace->attachStream (std::make_unique<SharedTextStream> (text));
        p.prepareToPlay (48000, 512);
        p.prepareToPlay (44100.5, 33);
        p.prepareToPlay (0, 64);
    }
    auto lines = juce::StringArray::fromLines (text->trimEnd());
    // Cuts the varying time stamp up to the first " ms" that two spaces follow; the " ms" that
    // ends the font line has none after it and stays.
    for (auto& l : lines)
        l = l.fromFirstOccurrenceOf (" ms  ", false, false);

    // Three prepare calls with two lines each, the refused rate 0 included, plus four closing
    // lines. ASSERT stops here if the count is off, before the indexing below.
    ASSERT_EQ (lines.size(), 10);
    EXPECT_EQ (lines[0], "prepareToPlay 48000 Hz, block 512");
    EXPECT_EQ (lines[1], "prepareToPlay done");
    EXPECT_EQ (lines[2], "prepareToPlay 44100.5 Hz, block 33");
    EXPECT_EQ (lines[3], "prepareToPlay done");
    EXPECT_EQ (lines[4], "prepareToPlay 0 Hz, block 64");
    EXPECT_EQ (lines[5], "prepareToPlay done");
    EXPECT_EQ (lines[6], "closing: processor destructor starts");
    EXPECT_TRUE (lines[7].startsWith ("closing: font warm-up wait ")) << lines[7];
    EXPECT_TRUE (lines[7].endsWith (" ms"));
    EXPECT_EQ (lines[8], "closing: destructor body done (members go next; 'trace end' is the last line)");
    EXPECT_TRUE (lines[9].startsWith ("trace end (plug-in closed; trace thread took "));
}

TEST (ProcessorShell, BlockStatisticsFeedTheTrace)
{
    LN27AudioProcessor p;
    p.prepareToPlay (48000, 512);
    processOnce (p, 2, 512);
    EXPECT_EQ (p.trace->blocks.load(), 1);
    // A gap needs two calls, so the first block leaves it at 0.
    EXPECT_EQ (p.trace->maxGapMicros.load(), 0.0f);
    // 512 / 48000 s = 10.66667 ms.
    EXPECT_NEAR (p.trace->lastBlockMs.load(), 10.66667f, 1e-4f);
    EXPECT_GT (p.trace->lastCallbackMs.load(), 0.0);
    EXPECT_NE (p.lastCallbackQpc, 0);
    processOnce (p, 2, 512);
    EXPECT_EQ (p.trace->blocks.load(), 2);
}

TEST (ProcessorShell, PrepareStopsARunningLearnPass)
{
    LN27AudioProcessor p;
    p.prepareToPlay (48000, 512);
    p.learning = true;
    p.learnRemaining = 1000;
    p.learnRequest = true;
    p.prepareToPlay (48000, 512);
    EXPECT_FALSE (p.learning.load());
    EXPECT_EQ (p.learnRemaining, 0);
    // A waiting request survives the prepare call, and the interrupted pass is not reported as
    // done.
    EXPECT_TRUE (p.learnRequest.load());
    EXPECT_FALSE (p.learnDone.load());
}

TEST (Meters, PublicationHelpers)
{
    std::atomic<float> peak { -120.0f };
    atomicMaxFloat (peak, -20.0f);
    atomicMaxFloat (peak, -30.0f);
    EXPECT_EQ (peak.load(), -20.0f);

    std::atomic<double> sum { 0.0 };
    std::vector<std::thread> threads;
    // 4 threads * 10000 * 0.5 = 20000. Since 0.5 adds up without rounding, the exact comparison
    // fails on a single lost update.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&sum] { for (int i = 0; i < 10000; ++i) atomicAddDouble (sum, 0.5); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (sum.load(), 20000.0);

    std::atomic<float> raced { 0.0f };
    threads.clear();
    // The threads offer interleaved values, the largest being 9999 * 4 + 3 = 39999, which a float
    // holds exactly.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&raced, t] { for (int i = 0; i < 10000; ++i) atomicMaxFloat (raced, (float) (i * 4 + t)); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (raced.load(), 39999.0f);
}
