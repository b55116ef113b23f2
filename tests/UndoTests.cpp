/*
 * Checks how parameter gestures become undo steps and how undo and redo write values back. Closing
 * a gesture on the message thread posts a commit, and the commit makes a step when the message
 * loop next runs, so the tests alternate gestures with pump() and count steps in between. A small
 * processor whose float parameters start at 0.5 serves where the real parameter set does not
 * matter. Fields such as gestureDepth, commitPending and clearRequested are read or set directly,
 * so a change to when ParamUndo updates them shows up here.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/ParamUndo.h"

#include <juce_events/juce_events.h>

#include <thread>

namespace
{
    // A bare processor with continuous parameters, so that changes far below any parameter
    // interval can be made.
    struct PlainProcessor : juce::AudioProcessor
    {
        // Indices follow the order of these calls: 0 to 2 are the floats, each starting at 0.5,
        // and 3 is the bypass. The tests address them by those numbers through param().
        PlainProcessor()
        {
            for (auto* id : { "a", "b", "c" })
                addParameter (new juce::AudioParameterFloat (juce::ParameterID { id, 1 }, id,
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
            addParameter (bypass = new juce::AudioParameterBool (juce::ParameterID { "bypass", 1 }, "Bypass", false));
        }

        juce::AudioProcessorParameter& param (int i) { return *getParameters()[i]; }

        const juce::String getName() const override { return "plain"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        juce::AudioParameterBool* bypass = nullptr;
    };

    // Runs the message loop for 30 ms so that posted commits are delivered. Until it is called
    // they stay queued, which some tests use on purpose. It has to run on the message thread.
    void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    void gesture (juce::AudioProcessorParameter& p, float normalised)
    {
        p.beginChangeGesture();
        p.setValueNotifyingHost (normalised);
        p.endChangeGesture();
    }

    // JUCE lists one description per stored transaction, named or not, so the length of the list
    // is the number of steps.
    int undoSteps (const vorn::ParamUndo& u) { return u.undoManager.getUndoDescriptions().size(); }
    int redoSteps (const vorn::ParamUndo& u) { return u.undoManager.getRedoDescriptions().size(); }

    float plain (LN27AudioProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }
}

TEST (ParamUndo, WatchesEveryParameterButTheExcludedOne)
{
    LN27AudioProcessor p;
    ASSERT_NE (p.paramUndo, nullptr);
    // The plug-in has 22 parameters, and leaving out the bypass gives 21. A new parameter changes
    // this number and the unit sums of the last test.
    EXPECT_EQ (p.paramUndo->parameters.size(), 21u);
    for (auto* param : p.paramUndo->parameters)
        EXPECT_NE (param, p.bypassParameter);

    PlainProcessor plainProcessor;
    vorn::ParamUndo all (plainProcessor, nullptr);
    EXPECT_EQ (all.parameters.size(), 4u);
}

TEST (ParamUndo, OnlyMovesAboveTheThresholdAreRecorded)
{
    struct Case { float delta; bool recorded; };
    // The cases place the threshold between 8e-7 and 2e-6 in both directions. Floats just above
    // 0.5 lie about 6e-8 apart, so 4e-7 is a real move of about seven float steps: it is the
    // threshold that rejects it, not rounding.
    const Case cases[] = { { 0.0f, false }, { 4.0e-7f, false }, { -8.0e-7f, false },
                           { 2.0e-6f, true }, { -3.0e-6f, true }, { 0.25f, true } };

    for (const auto& c : cases)
    {
        // A new processor for each case, so that every delta counts from 0.5 and not from where
        // the case before ended.
        PlainProcessor processor;
        vorn::ParamUndo undo (processor, processor.bypass);
        gesture (processor.param (0), 0.5f + c.delta);
        pump();
        EXPECT_EQ (undoSteps (undo), c.recorded ? 1 : 0) << "delta " << c.delta;
    }
}

TEST (ParamUndo, KnobReturnedToItsStartRecordsNothing)
{
    PlainProcessor processor;
    vorn::ParamUndo undo (processor, processor.bypass);

    auto& a = processor.param (0);
    a.beginChangeGesture();
    // The values on the way do not count. The gesture starts at 0.5 and ends at 0.5, so the trips
    // to 0.9 and 0.1 leave nothing to undo.
    a.setValueNotifyingHost (0.9f);
    a.setValueNotifyingHost (0.1f);
    a.setValueNotifyingHost (0.5f);
    a.endChangeGesture();
    pump();

    EXPECT_EQ (undoSteps (undo), 0);
    EXPECT_FALSE (undo.undo());
}

TEST (ParamUndo, GesturesOfOneMessageThreadCallBecomeOneStep)
{
    PlainProcessor processor;
    vorn::ParamUndo undo (processor, processor.bypass);

    gesture (processor.param (0), 0.1f);
    gesture (processor.param (1), 0.2f);
    gesture (processor.param (2), 0.5f); // unchanged: not part of the step
    pump();

    ASSERT_EQ (undoSteps (undo), 1);
    // The units show what the step holds: 16 for the step and 12 for each parameter, here 40. Had
    // the unchanged third parameter been stored too, it would be 52.
    EXPECT_EQ (undo.undoManager.getNumberOfUnitsTakenUpByStoredCommands(), 12 * 2 + 16);

    EXPECT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (processor.param (0).getValue(), 0.5f);
    EXPECT_FLOAT_EQ (processor.param (1).getValue(), 0.5f);
    EXPECT_FALSE (undo.undo());

    EXPECT_TRUE (undo.redo());
    EXPECT_FLOAT_EQ (processor.param (0).getValue(), 0.1f);
    EXPECT_FLOAT_EQ (processor.param (1).getValue(), 0.2f);
    EXPECT_FALSE (undo.redo());
}

TEST (ParamUndo, OverlappingGesturesAreOneStep)
{
    PlainProcessor processor;
    vorn::ParamUndo undo (processor, processor.bypass);

    auto& a = processor.param (0);
    auto& b = processor.param (1);
    a.beginChangeGesture();
    b.beginChangeGesture();
    a.setValueNotifyingHost (0.3f);
    a.endChangeGesture();
    pump(); // nothing may be committed while b is still held
    EXPECT_EQ (undoSteps (undo), 0);
    b.setValueNotifyingHost (0.7f);
    b.endChangeGesture();
    pump();

    ASSERT_EQ (undoSteps (undo), 1);
    EXPECT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (a.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (b.getValue(), 0.5f);
}

TEST (ParamUndo, CommitThatMeetsAnOpenGestureLeavesLaterStepsSeparate)
{
    PlainProcessor processor;
    vorn::ParamUndo undo (processor, processor.bypass);

    auto& a = processor.param (0);
    auto& b = processor.param (1);
    auto& c = processor.param (2);

    gesture (a, 0.1f);         // posts a commit
    b.beginChangeGesture();    // joins the queued group
    pump();                    // the commit runs while b is held
    b.setValueNotifyingHost (0.2f);
    b.endChangeGesture();      // must post a fresh commit
    pump();
    // One step, not two: the commit that ran while b was held left the change of a in the group,
    // and the commit after b ended stored both.
    EXPECT_EQ (undoSteps (undo), 1);
    EXPECT_FALSE (undo.commitPending);

    gesture (c, 0.3f);
    pump();
    ASSERT_EQ (undoSteps (undo), 2);

    EXPECT_TRUE (undo.undo()); // only c
    EXPECT_FLOAT_EQ (c.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (b.getValue(), 0.2f);
    EXPECT_FLOAT_EQ (a.getValue(), 0.1f);

    EXPECT_TRUE (undo.undo()); // a and b together
    EXPECT_FLOAT_EQ (b.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (a.getValue(), 0.5f);
    EXPECT_FALSE (undo.undo());
}

TEST (ParamUndo, EndWithoutStartIsIgnored)
{
    PlainProcessor processor;
    vorn::ParamUndo undo (processor, processor.bypass);

    // An end can arrive alone, for instance when the group was dropped in the middle of a drag.
    // Counting it would take the depth to -1 and upset the drag that follows, which is tried next.
    processor.param (0).endChangeGesture();
    EXPECT_EQ (undo.gestureDepth, 0);
    EXPECT_FALSE (undo.commitPending);

    gesture (processor.param (0), 0.9f);
    pump();
    EXPECT_EQ (undoSteps (undo), 1);
}

TEST (ParamUndo, BypassIsNeverRecordedNorUndone)
{
    LN27AudioProcessor p;
    auto& undo = *p.paramUndo;

    p.setParameterWithGesture ("bypass", 1.0f);
    pump();
    EXPECT_EQ (undoSteps (undo), 0);

    // Both gestures fall into the same group, so without the exclusion the bypass would share the
    // step. The 28 units below are those of a single parameter.
    p.setParameterWithGesture ("mix", 50.0f);
    p.setParameterWithGesture ("bypass", 0.0f);
    pump();
    ASSERT_EQ (undoSteps (undo), 1);
    EXPECT_EQ (undo.undoManager.getNumberOfUnitsTakenUpByStoredCommands(), 12 + 16);

    p.setParameterWithGesture ("bypass", 1.0f);
    pump();
    EXPECT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (plain (p, "mix"), 100.0f);
    EXPECT_FLOAT_EQ (plain (p, "bypass"), 1.0f);
}

TEST (ParamUndo, GesturesFromOtherThreadsAreNotRecorded)
{
    PlainProcessor processor;
    vorn::ParamUndo undo (processor, processor.bypass);

    // Plays a host that automates from a thread of its own. The value must still arrive, but no
    // step may come of it.
    std::thread host ([&] { gesture (processor.param (0), 0.8f); });
    host.join();
    pump();

    EXPECT_FLOAT_EQ (processor.param (0).getValue(), 0.8f);
    EXPECT_EQ (undo.gestureDepth, 0);
    EXPECT_EQ (undoSteps (undo), 0);
}

TEST (ParamUndo, UndoBeforeTheCommitRanStillUndoesTheChange)
{
    PlainProcessor processor;
    vorn::ParamUndo undo (processor, processor.bypass);

    gesture (processor.param (0), 0.25f);
    // Nothing has pumped yet, so the change is still waiting for its commit. undo() has to store
    // it as a step first and then take it back, which is why it ends up on the redo side.
    ASSERT_TRUE (undo.commitPending);
    EXPECT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (processor.param (0).getValue(), 0.5f);

    pump(); // the queued commit finds nothing to do
    EXPECT_EQ (undoSteps (undo), 0);
    EXPECT_EQ (redoSteps (undo), 1);
}

TEST (ParamUndo, UndoAndRedoMakeNoStepsOfTheirOwn)
{
    PlainProcessor processor;
    vorn::ParamUndo undo (processor, processor.bypass);

    gesture (processor.param (0), 0.1f);
    pump();
    gesture (processor.param (1), 0.2f);
    pump();
    ASSERT_EQ (undoSteps (undo), 2);

    EXPECT_TRUE (undo.undo());
    // Undo changes parameter values too. Pumping after each call gives a commit posted by mistake
    // the time to run and show up in the counts.
    pump();
    EXPECT_TRUE (undo.undo());
    pump();
    EXPECT_EQ (undoSteps (undo), 0);
    EXPECT_EQ (redoSteps (undo), 2);
    EXPECT_FALSE (undo.commitPending);

    EXPECT_TRUE (undo.redo());
    pump();
    EXPECT_EQ (undoSteps (undo), 1);
    EXPECT_EQ (redoSteps (undo), 1);
    EXPECT_FLOAT_EQ (processor.param (0).getValue(), 0.1f);
    EXPECT_FLOAT_EQ (processor.param (1).getValue(), 0.5f);
}

TEST (ParamUndo, NewChangeAfterUndoDiscardsTheRedo)
{
    PlainProcessor processor;
    vorn::ParamUndo undo (processor, processor.bypass);

    gesture (processor.param (0), 0.1f);
    pump();
    EXPECT_TRUE (undo.undo());
    // JUCE's UndoManager drops undone steps once a new action is performed, so the first gesture
    // can no longer be redone and its parameter stays at 0.5.
    gesture (processor.param (1), 0.9f);
    pump();

    EXPECT_FALSE (undo.redo());
    EXPECT_FLOAT_EQ (processor.param (0).getValue(), 0.5f);
    EXPECT_EQ (undoSteps (undo), 1);
}

TEST (ParamUndo, ClearRequestDropsTheHistoryAtTheNextCommit)
{
    PlainProcessor processor;
    vorn::ParamUndo undo (processor, processor.bypass);

    gesture (processor.param (0), 0.1f);
    pump();
    ASSERT_EQ (undoSteps (undo), 1);

    // The flag is atomic and is all that the other thread touches. The history itself is dropped
    // later, by the commit on the message thread.
    std::thread loader ([&] { undo.clearRequested.exchange (true); });
    loader.join();

    gesture (processor.param (1), 0.2f); // the first drag after the load is not undoable
    pump();
    EXPECT_EQ (undoSteps (undo), 0);
    // The commit has to reset the flag as well, or the next gesture would be lost like this one.
    EXPECT_FALSE (undo.clearRequested.load());
    EXPECT_FALSE (undo.undo());

    gesture (processor.param (2), 0.3f); // and from then on recording goes on
    pump();
    EXPECT_EQ (undoSteps (undo), 1);
}

TEST (ParamUndo, ClearRequestMakesTheNextUndoOrRedoDropTheHistory)
{
    for (const bool useRedo : { false, true })
    {
        PlainProcessor processor;
        vorn::ParamUndo undo (processor, processor.bypass);

        gesture (processor.param (0), 0.1f);
        pump();
        gesture (processor.param (1), 0.2f);
        pump();
        if (useRedo)
        {
            // Leaves one step on each side, so that redo() has a step it could wrongly apply.
            ASSERT_TRUE (undo.undo());
        }

        gesture (processor.param (2), 0.3f); // pending while the load happens
        // Left open, so that the depth is above zero when the history is dropped.
        processor.param (0).beginChangeGesture();
        undo.clearRequested.exchange (true);

        // The call drops the steps, the pending group and the open gesture together instead of
        // applying a step, and reports false.
        EXPECT_FALSE (useRedo ? undo.redo() : undo.undo());
        EXPECT_EQ (undoSteps (undo) + redoSteps (undo), 0);
        EXPECT_EQ (undo.gestureDepth, 0);
        EXPECT_FALSE (undo.commitPending);
        EXPECT_TRUE (undo.before.empty());
        processor.param (0).endChangeGesture(); // its start was forgotten: ignored
        pump();
        EXPECT_EQ (undoSteps (undo), 0);
    }
}

TEST (ParamUndo, CommitQueuedAtDestructionDoesNothing)
{
    PlainProcessor processor;
    auto undo = std::make_unique<vorn::ParamUndo> (processor, processor.bypass);
    const std::weak_ptr<std::atomic<bool>> flag = undo->alive;

    gesture (processor.param (0), 0.1f);
    ASSERT_TRUE (undo->commitPending);
    undo.reset();

    ASSERT_FALSE (flag.expired()); // the queued job holds it
    EXPECT_FALSE (flag.lock()->load());
    // The queued job runs after its owner is gone and finds the flag false. Its copy of the
    // pointer is the last one, so the flag expires along with the job.
    pump();
    EXPECT_TRUE (flag.expired());

    gesture (processor.param (0), 0.2f); // no listener left
    pump();
}

TEST (ParamUndo, ManyStepsAreKept)
{
    PlainProcessor processor;
    vorn::ParamUndo undo (processor, processor.bypass);

    for (int i = 0; i < 260; ++i)
    {
        gesture (processor.param (0), (float) ((i % 2) == 0 ? 0.2 : 0.8));
        // Called directly because one pump per step would take 260 x 30 ms, nearly 8 seconds.
        undo.commit(); // what the queued job does
    }
    pump();

    EXPECT_EQ (undoSteps (undo), 260); // 260 x 28 units stay below the unit limit
    for (int i = 0; i < 260; ++i)
        ASSERT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (processor.param (0).getValue(), 0.5f);
}

TEST (ParamUndo, TheLargestStepsStillKeepTwoHundred)
{
    LN27AudioProcessor p;
    auto& undo = *p.paramUndo;

    // Values alternate between the two ends so that each gesture is a change. A parameter that
    // already starts at 1.0 is missing from the first step, but that one is among the 30 dropped
    // (230 made, 200 kept), so the remaining steps are full.
    for (int i = 0; i < 230; ++i)
    {
        for (auto* param : undo.parameters)
            gesture (*param, (i % 2) == 0 ? 1.0f : 0.0f);
        undo.commit();
    }

    // Each step holds all 21 watched parameters (268 units): past the unit limit the oldest go,
    // but never below 200 steps.
    EXPECT_EQ (undoSteps (undo), 200);
    EXPECT_EQ (undo.undoManager.getNumberOfUnitsTakenUpByStoredCommands(), 200 * (12 * 21 + 16));
}
