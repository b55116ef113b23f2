#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vorn
{

// Turns the parameter gestures made on the message thread into undoable steps.
//
// The first gesture of a group snapshots every watched value; when the last one ends a commit
// is posted, and every watched parameter that moved by more than 1e-6 (normalised) becomes part
// of one step. Gestures that begin while that commit is still queued join the group, so a run of
// gestures made in one message-thread call is one step. Undo and redo apply values through
// ordinary gestures, which the recorder itself ignores.
class ParamUndo : public juce::AudioProcessorParameter::Listener
{
public:
    // Watches every parameter of the processor but the excluded one (which may be null).
    ParamUndo (juce::AudioProcessor& processor, juce::AudioProcessorParameter* excluded);
    ~ParamUndo() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    // Records the pending group as one step (message thread).
    void commit();

    // The job a finished group posts: commits only while the recorder still lives.
    static void deferredCommit (const std::shared_ptr<std::atomic<bool>>& aliveFlag, ParamUndo* recorder);

    // Message thread only; false when there was nothing to undo or redo.
    bool undo();
    bool redo();

    struct Change
    {
        int index;    // into parameters
        float before; // normalised, from the snapshot
        float after;  // normalised, read at commit
    };

    void applyChanges (const std::vector<Change>& changes, bool useAfter);

    struct Step : public juce::UndoableAction
    {
        Step (ParamUndo* recorder, std::vector<Change> recorded);

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override;

        ParamUndo* owner;
        std::vector<Change> changes;
        bool skipFirstPerform = true; // the values are already in place when the step is recorded
    };

    juce::AudioProcessor* processor;
    std::vector<juce::AudioProcessorParameter*> parameters;
    std::vector<float> before;
    int gestureDepth = 0;
    bool commitPending = false;
    bool applying = false;
    juce::UndoManager undoManager { 30000, 200 };

    // Set by a state load on any thread: the next commit, undo or redo drops the history instead.
    std::atomic<bool> clearRequested { false };

    // Shared with every posted commit, so a commit that outlives the recorder does nothing.
    std::shared_ptr<std::atomic<bool>> alive;

private:
    // Honours a pending clear, then records any step still waiting.
    void settleBeforeStepping();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamUndo)
};

} // namespace vorn
