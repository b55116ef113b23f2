/*
 * Turns parameter gestures into entries in the undo manager. The constructor listens to the
 * parameters. parameterGestureChanged() counts nested gestures, takes a snapshot when a group
 * opens and posts commit() when it closes. commit() compares the snapshot with the current values
 * and records the differences as a Step, which later writes them back through applyChanges().
 * undo() and redo() first settle whatever is waiting, so they step from an up-to-date history.
 */
#include "support/ParamUndo.h"

#include <cmath>

namespace vorn
{

ParamUndo::ParamUndo (juce::AudioProcessor& p, juce::AudioProcessorParameter* excluded)
    : processor (&p),
      alive (std::make_shared<std::atomic<bool>> (true))
{
    for (auto* parameter : p.getParameters())
    {
        if (parameter == excluded)
            continue;

        parameters.push_back (parameter);
        parameter->addListener (this);
    }
}

ParamUndo::~ParamUndo()
{
    // Queued commits hold their own reference to this flag, so it must read false before anything
    // else goes. The processor has to outlive the recorder, because its parameters are used right
    // below.
    alive->store (false);

    for (auto* parameter : parameters)
        parameter->removeListener (this);

    alive.reset();
}

// Values are read only when a group opens and in commit(), so single changes need no bookkeeping.
void ParamUndo::parameterValueChanged (int, float) {}

void ParamUndo::parameterGestureChanged (int, bool gestureIsStarting)
{
    // Host threads and the audio thread never reach the members below.
    if (! juce::MessageManager::existsAndIsCurrentThread() || applying)
        return;

    if (gestureIsStarting)
    {
        if (gestureDepth++ == 0 && ! commitPending)
        {
            before.clear();
            before.reserve (parameters.size());
            for (auto* parameter : parameters)
                before.push_back (parameter->getValue());
        }
        return;
    }

    // An end without a counted start, for instance after settleBeforeStepping() zeroed the depth
    // mid-gesture, must not drive the count negative.
    if (gestureDepth == 0)
        return;

    if (--gestureDepth == 0 && ! commitPending)
    {
        commitPending = true;
        juce::MessageManager::callAsync ([flag = alive, recorder = this] { deferredCommit (flag, recorder); });
    }
}

void ParamUndo::deferredCommit (const std::shared_ptr<std::atomic<bool>>& aliveFlag, ParamUndo* recorder)
{
    if (aliveFlag != nullptr && aliveFlag->load())
        recorder->commit();
}

void ParamUndo::commit()
{
    if (! commitPending)
        return;

    // A gesture is open again: give the mark up and keep the snapshot, so that gesture's end
    // posts a fresh commit that records the whole group.
    commitPending = false;
    if (gestureDepth > 0)
        return;

    // The exchange consumes the request, so one state load clears the history once.
    if (clearRequested.exchange (false))
    {
        before.clear();
        undoManager.clearUndoHistory();
        return;
    }

    std::vector<Change> changes;
    if (! parameters.empty() && before.size() == parameters.size())
    {
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            const auto now = parameters[i]->getValue();
            if (std::abs (now - before[i]) > 1.0e-6f)
                changes.push_back ({ (int) i, before[i], now });
        }
    }
    before.clear();

    // A click that moved nothing adds no step and leaves the redo history alone.
    if (changes.empty())
        return;

    undoManager.beginNewTransaction();
    // The manager takes ownership and calls perform() at once, which skipFirstPerform turns into a
    // no-op.
    undoManager.perform (new Step (this, std::move (changes)));
}

void ParamUndo::settleBeforeStepping()
{
    if (clearRequested.exchange (false))
    {
        gestureDepth = 0;
        commitPending = false;
        before.clear();
        undoManager.clearUndoHistory();
    }

    // After a clear this returns at once, as does the job still queued, since the mark is gone.
    commit();
}

bool ParamUndo::undo()
{
    settleBeforeStepping();
    return undoManager.undo();
}

bool ParamUndo::redo()
{
    settleBeforeStepping();
    return undoManager.redo();
}

void ParamUndo::applyChanges (const std::vector<Change>& changes, bool useAfter)
{
    const auto wasApplying = applying;
    applying = true;

    for (const auto& change : changes)
    {
        if (change.index < 0 || (size_t) change.index >= parameters.size())
            continue;

        auto* parameter = parameters[(size_t) change.index];
        // Listeners are called synchronously, so applying must already be set here or the undo
        // would record itself as a new step.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (useAfter ? change.after : change.before);
        parameter->endChangeGesture();
    }

    applying = wasApplying;
}

//==============================================================================
ParamUndo::Step::Step (ParamUndo* recorder, std::vector<Change> recorded)
    : owner (recorder), changes (std::move (recorded))
{
}

bool ParamUndo::Step::perform()
{
    if (skipFirstPerform)
    {
        skipFirstPerform = false;
        return true;
    }

    owner->applyChanges (changes, true);
    return true;
}

bool ParamUndo::Step::undo()
{
    owner->applyChanges (changes, false);
    return true;
}

int ParamUndo::Step::getSizeInUnits()
{
    // Three changes cost 12 * 3 + 16 = 52 units of the manager's 30000.
    return 12 * (int) changes.size() + 16;
}

} // namespace vorn
