// What a plug-in host learns of the values the processor sets by itself. JUCE's VST3 client
// passes a change on to the host (its edit controller and, through performEdit, the host's own
// parameter list) only when the processor's listeners hear it on the message thread; the
// listener here keeps the same view.
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <thread>

namespace
{
    struct HostModel : public juce::AudioProcessorListener
    {
        explicit HostModel (LN27AudioProcessor& p) : processor (p)
        {
            for (auto* param : p.getParameters())
                values.push_back (param->getValue());
            p.addListener (this);
        }
        ~HostModel() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (! juce::MessageManager::existsAndIsCurrentThread())
                return;
            values[(size_t) index] = value;
            if (openGestures[(size_t) index] == 0)
                ++changesOutsideGestures;
        }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            if (juce::MessageManager::existsAndIsCurrentThread())
                ++openGestures[(size_t) index];
        }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            if (juce::MessageManager::existsAndIsCurrentThread())
                --openGestures[(size_t) index];
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        // Parameters whose host value is not the processor's, by ID; empty when the host is right.
        juce::String stale() const
        {
            juce::String out;
            const auto& all = processor.getParameters();
            for (int i = 0; i < all.size(); ++i)
                if (std::abs (values[(size_t) i] - all[i]->getValue()) > 1.0e-6f)
                    out << dynamic_cast<juce::RangedAudioParameter*> (all[i])->paramID << " ";
            return out;
        }

        LN27AudioProcessor& processor;
        std::vector<float> values;
        std::array<int, 64> openGestures {};
        int changesOutsideGestures = 0;
    };

    void pump (int ms = 40) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    std::vector<float> valuesOf (LN27AudioProcessor& p)
    {
        std::vector<float> v;
        for (auto* param : p.getParameters())
            v.push_back (param->getValue());
        return v;
    }

    void onOtherThread (std::function<void()> call) { std::thread (std::move (call)).join(); }

    struct Call
    {
        const char* name;
        std::function<void (LN27AudioProcessor&)> prepare, call;
    };

    // Every way the processor sets many parameters by itself.
    const std::vector<Call>& calls()
    {
        static const std::vector<Call> list = {
            { "program 2", [] (auto&) {}, [] (auto& p) { p.setCurrentProgram (2); } },
            { "program 8", [] (auto&) {}, [] (auto& p) { p.setCurrentProgram (8); } },
            { "program 0", [] (auto& p) { p.setCurrentProgram (7); }, [] (auto& p) { p.setCurrentProgram (0); } },
            { "mode Bottom Up", [] (auto& p) { p.setCurrentProgram (7); }, [] (auto& p) { p.setMode (1); } },
            { "mode Top Down", [] (auto& p) { p.setMode (1); p.applyUpPreset (2); }, [] (auto& p) { p.setMode (0); } },
            { "upward preset 2", [] (auto& p) { p.setMode (1); }, [] (auto& p) { p.applyUpPreset (2); } },
            { "upward reset", [] (auto& p) { p.setMode (1); p.applyUpPreset (7); }, [] (auto& p) { p.applyUpPreset (-1); } },
            { "learned settings", [] (auto& p) { p.setMode (1); },
              [] (auto& p) { p.setParameterWithGesture ("upThreshold", -31.0f); p.setParameterWithGesture ("upFloor", -47.0f); } },
        };
        return list;
    }
}

// Made on the message thread (the editor's calls), every change reaches the host at once, each
// inside its gesture, and the call is one undo step.
TEST (HostView, CallsOnTheMessageThreadReachTheHostAtOnce)
{
    for (const auto& c : calls())
    {
        LN27AudioProcessor p;
        c.prepare (p);
        pump();
        p.paramUndo->undoManager.clearUndoHistory();
        HostModel host (p);
        const auto before = valuesOf (p);

        c.call (p);
        EXPECT_EQ (host.stale(), "") << c.name;
        EXPECT_EQ (host.changesOutsideGestures, 0) << c.name;
        EXPECT_NE (valuesOf (p), before) << c.name;

        pump();
        ASSERT_TRUE (p.paramUndo->undo()) << c.name;
        const auto& all = p.getParameters();
        for (int i = 0; i < all.size(); ++i)
        {
            if (all[i] != p.getBypassParameter())
            {
                EXPECT_NEAR (all[i]->getValue(), before[(size_t) i], 1e-6f) << c.name << ", parameter " << i;
            }
        }
        EXPECT_EQ (host.stale(), "") << c.name << " after undo";
    }
}

// Made on any other thread (a host's own thread), the changes reach the host from the message
// thread within a few turns, with gestures, as the same values, and make no undo step.
TEST (HostView, CallsOnAnotherThreadReachTheHostWithinAFewTurns)
{
    for (const auto& c : calls())
    {
        LN27AudioProcessor p;
        c.prepare (p);
        pump();
        p.paramUndo->undoManager.clearUndoHistory();
        HostModel host (p);

        onOtherThread ([&] { c.call (p); });
        const auto after = valuesOf (p);
        EXPECT_NE (host.stale(), "") << c.name << ": nothing reached the host yet";

        int turns = 0;
        while (host.stale().isNotEmpty() && turns < 50)
        {
            pump (10);
            ++turns;
        }
        EXPECT_EQ (host.stale(), "") << c.name;
        EXPECT_LE (turns, 50) << c.name;
        EXPECT_EQ (host.changesOutsideGestures, 0) << c.name;
        EXPECT_EQ (valuesOf (p), after) << c.name << ": announcing moved a value";

        pump();
        EXPECT_FALSE (p.paramUndo->undo()) << c.name;
    }
}

// A value that came back from the host before the announcement (its copy of an earlier one)
// is replaced by the value the call set.
TEST (HostView, TheAnnouncementRestoresTheValueTheCallSet)
{
    LN27AudioProcessor p;
    HostModel host (p);
    onOtherThread ([&] { p.setCurrentProgram (2); });
    const auto program = valuesOf (p);

    auto* weight = p.parameters.getParameter ("weight");
    onOtherThread ([&] { weight->setValueNotifyingHost (0.4f); });
    pump (40);
    EXPECT_EQ (valuesOf (p), program);
    EXPECT_EQ (host.stale(), "");
}

// A message-thread call after one from elsewhere wins; so does a loaded state.
TEST (HostView, LaterChangesAreNotUndoneByTheAnnouncement)
{
    {
        LN27AudioProcessor p;
        onOtherThread ([&] { p.setCurrentProgram (2); });
        p.setCurrentProgram (5);
        const auto expected = valuesOf (p);
        pump (60);
        EXPECT_EQ (valuesOf (p), expected);
    }
    {
        LN27AudioProcessor saved;
        saved.setCurrentProgram (7);
        juce::MemoryBlock state;
        saved.getStateInformation (state);

        LN27AudioProcessor p;
        onOtherThread ([&] { p.setCurrentProgram (2); });
        p.setStateInformation (state.getData(), (int) state.getSize());
        pump (60);
        EXPECT_EQ (valuesOf (p), valuesOf (saved));
        EXPECT_EQ (p.getCurrentProgram(), 7);
    }
}
