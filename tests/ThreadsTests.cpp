// The threads a host and the editor bring, all at once: run under ThreadSanitizer to prove the
// processor shares nothing between them without synchronisation.
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <thread>

namespace
{
    // Each meter is read and reset in one atomic exchange; a separate load and store could wipe
    // out a value the audio thread wrote in between. Peaks go back to -120 and the rest to 0,
    // ready for the next maximum or sum.
    void takeMetersLikeTheEditor (LN27AudioProcessor& p)
    {
        p.meterMaxReductionDb.exchange (0.0f);
        p.meterInputPeakDb.exchange (-120.0f);
        p.meterOutputPeakDb.exchange (-120.0f);
        p.meterMaxUpwardGainDb.exchange (0.0f);
        for (int ch = 0; ch < 2; ++ch)
        {
            p.meterInputSumSquares[ch].exchange (0.0);
            p.meterOutputSumSquares[ch].exchange (0.0);
        }
        p.meterSampleCount.exchange (0);
        (void) p.meterHarmonicsDb.load();
        (void) p.learning.load();
        (void) p.modeValue->load();
        (void) p.thresholdValue->load();
    }
}

TEST (Threads, AudioStateModesProgramsAndMetersAtOnce)
{
    LN27AudioProcessor p;
    p.prepareToPlay (48000.0, 512);

    juce::MemoryBlock initialState;
    // Captured before either thread starts, so the host thread can read it later without a lock.
    p.getStateInformation (initialState);

    std::atomic<bool> stop { false };
    std::atomic<int> audioBlocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // Each thread has its own generator, as juce::Random is not safe to share. Fixed seeds
        // repeat the values drawn, not the interleaving.
        juce::Random random (11);
        auto* attack = p.parameters.getParameter ("attack");
        auto* upRange = p.parameters.getParameter ("upRange");
        for (int block = 0; block < 3000 && ! stop.load(); ++block)
        {
            // Host automation arrives on the audio thread, before the block.
            if (block % 7 == 0)
                attack->setValueNotifyingHost (random.nextFloat());
            if (block % 11 == 0)
                upRange->setValueNotifyingHost (random.nextFloat());

            // nextInt (256) gives 0 to 255, so n runs from 1 to 256, within the 512 prepared. The
            // view refers to buffer's memory rather than allocating its own.
            const int n = 1 + random.nextInt (256);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    view.setSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));
            p.processBlock (view, midi);
            ++audioBlocks;
        }
    });

    std::thread host ([&]
    {
        juce::Random random (12);
        for (int i = 0; i < 150 && ! stop.load(); ++i)
        {
            juce::MemoryBlock state;
            p.getStateInformation (state);
            // Passes that meet several conditions stack the calls: i = 30 restores the state just
            // saved, then the initial one, then changes program.
            if (i % 3 == 0)
                p.setStateInformation (state.getData(), (int) state.getSize());
            if (i % 10 == 0)
                p.setStateInformation (initialState.getData(), (int) initialState.getSize());
            if (i % 5 == 0)
                p.setCurrentProgram (random.nextInt (9)); // hosts change programs on their own thread
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // This thread is the message thread: the editor's calls and its meter timer.
    juce::Random random (13);
    for (int i = 0; i < 200; ++i)
    {
        switch (i % 6)
        {
            case 0: p.setMode (random.nextInt (2)); break;
            case 1: p.setCurrentProgram (random.nextInt (9)); break;
            // The argument runs from -1 to 7.
            case 2: p.applyUpPreset (random.nextInt (9) - 1); break;
            case 3: p.learnRequest.exchange (true); break;
            case 4: { float t = 0, f = 0; p.suggestUpSettings (t, f); break; }
            default: p.editorWidth.store (760 + i); break;
        }
        takeMetersLikeTheEditor (p);
        // True at i = 19, 39 and so on to 199, so ten undos at most.
        if (p.paramUndo != nullptr && i % 20 == 19)
            p.paramUndo->undo();
        // Delivers messages queued for this thread while the other two keep running, and paces the
        // loop.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3);
    }

    // The lambdas capture locals by reference, so both threads must end before those go out of
    // scope; destroying a joinable std::thread would also terminate the program.
    stop = true;
    audio.join();
    host.join();
    // Handles whatever the threads posted just before they ended.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

    // Guards against a run where no block was processed and nothing overlapped.
    EXPECT_GT (audioBlocks.load(), 0);
    juce::MemoryBlock finalState;
    p.getStateInformation (finalState);
    EXPECT_GT (finalState.getSize(), 100u);
}
