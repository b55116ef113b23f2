/*
 * Checks the programs, the upward presets and the mode switch by comparing the values of 22
 * parameters before and after a call. A typical test moves the parameters off their defaults,
 * takes a snapshot, makes the call and lets expectOnlyChanged compare; that way a parameter set by
 * mistake shows as well as one left out. Undo steps are counted after pump has run the message
 * loop. The program and preset indices live outside the parameters, so undo leaves them alone.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <map>

namespace
{
    void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    const char* const allIds[] = { "input", "threshold", "weight", "output", "attack", "release", "ratio", "mix",
                                   "sidechain", "compress", "colour", "gainMode", "bypass", "mode", "upThreshold",
                                   "upFloor", "upRange", "upRatio", "upFocus", "upRelease", "upHpf", "upMix" };

    using Values = std::map<juce::String, float>;

    // getRawParameterValue yields null for an unknown id, so the id must exist.
    float plain (LN27AudioProcessor& p, const juce::String& id) { return p.parameters.getRawParameterValue (id)->load(); }

    Values snapshot (LN27AudioProcessor& p)
    {
        Values v;
        for (auto* id : allIds)
            v[id] = plain (p, id);
        return v;
    }

    float defaultOf (LN27AudioProcessor& p, const juce::String& id)
    {
        auto* param = p.parameters.getParameter (id);
        return param->convertFrom0to1 (param->getDefaultValue());
    }

    // Moves every parameter but "mode" away from its default, without gestures.
    void perturbAll (LN27AudioProcessor& p)
    {
        for (auto* id : allIds)
        {
            // "mode" stays put because setCurrentProgram does nothing in Bottom Up.
            if (juce::String (id) == "mode")
                continue;
            auto* param = p.parameters.getParameter (id);
            const auto d = param->getDefaultValue();
            // Works on the 0 to 1 scale and steps towards the middle, so the result stays in
            // range: 0.2 becomes 0.57, 1.0 becomes 0.63.
            param->setValueNotifyingHost (d > 0.5f ? d - 0.37f : d + 0.37f);
        }
        // A two-state parameter at 0 would only get 0.37, still nearer to its old state, so these
        // are thrown fully to the other side.
        for (auto* id : { "bypass", "compress" })
        {
            auto* param = p.parameters.getParameter (id);
            param->setValueNotifyingHost (param->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
        }
    }

    int undoSteps (LN27AudioProcessor& p) { return p.paramUndo->undoManager.getUndoDescriptions().size(); }

    // Expects exactly the listed parameters to differ from before, with those values.
    void expectOnlyChanged (const Values& before, const Values& after, const Values& expected)
    {
        for (const auto& [id, value] : after)
        {
            const auto e = expected.find (id);
            // Listed values have been through the 0 to 1 conversion and may be off by rounding;
            // the others must be exactly equal, as nothing should have written them.
            if (e != expected.end())
                EXPECT_NEAR (value, e->second, 1.0e-4f) << id;
            else
                EXPECT_EQ (value, before.at (id)) << id << " must not change";
        }
    }
}

TEST (Programs, NamesAndCount)
{
    LN27AudioProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 9);

    // A negative index is read as 0, and one above 8 has an empty name.
    const std::pair<int, const char*> names[] = { { -5, "Default" }, { 0, "Default" }, { 1, "Drum Bus" }, { 2, "Snare" },
                                                  { 3, "Guitars" }, { 4, "Bass" }, { 5, "Vocal" }, { 6, "Mix Bus" },
                                                  { 7, "Parallel Smash" }, { 8, "Weight Only" }, { 9, "" }, { 1000, "" } };
    for (const auto& [index, name] : names)
        EXPECT_EQ (p.getProgramName (index), juce::String (name)) << index;

    p.changeProgramName (1, "Renamed");
    EXPECT_EQ (p.getProgramName (1), "Drum Bus");

    const auto* table = getProgramTable();
    // Index 0 is the default program and not in the table, so table row 0 is program 1.
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ (p.getProgramName (row + 1), juce::String (table[row].name));
}

TEST (Programs, EachProgramSetsExactlyItsParameters)
{
    struct Row { int program; Values expected; };
    // The nine parameters are the same in each row; those not listed, such as "input", must keep
    // their moved values. Program 0 writes the defaults.
    const Row rows[] = {
        { 1, { { "attack", 3 }, { "release", 120 }, { "ratio", 1 }, { "sidechain", 90 }, { "mix", 70 }, { "weight", 55 }, { "colour", 0 }, { "compress", 1 }, { "threshold", -20 } } },
        { 2, { { "attack", 1.2f }, { "release", 80 }, { "ratio", 2 }, { "sidechain", 60 }, { "mix", 100 }, { "weight", 60 }, { "colour", 2 }, { "compress", 1 }, { "threshold", -20 } } },
        { 3, { { "attack", 1.5f }, { "release", 150 }, { "ratio", 1 }, { "sidechain", 70 }, { "mix", 100 }, { "weight", 50 }, { "colour", 0 }, { "compress", 1 }, { "threshold", -20 } } },
        { 4, { { "attack", 4 }, { "release", 200 }, { "ratio", 1 }, { "sidechain", 0 }, { "mix", 100 }, { "weight", 65 }, { "colour", 0 }, { "compress", 1 }, { "threshold", -20 } } },
        { 5, { { "attack", 1 }, { "release", 90 }, { "ratio", 1 }, { "sidechain", 100 }, { "mix", 100 }, { "weight", 35 }, { "colour", 1 }, { "compress", 1 }, { "threshold", -20 } } },
        { 6, { { "attack", 25 }, { "release", 250 }, { "ratio", 0 }, { "sidechain", 120 }, { "mix", 100 }, { "weight", 25 }, { "colour", 1 }, { "compress", 1 }, { "threshold", -3 } } },
        { 7, { { "attack", 0.5f }, { "release", 60 }, { "ratio", 4 }, { "sidechain", 60 }, { "mix", 35 }, { "weight", 80 }, { "colour", 2 }, { "compress", 1 }, { "threshold", -20 } } },
        { 8, { { "attack", 25 }, { "release", 160 }, { "ratio", 0 }, { "sidechain", 80 }, { "mix", 100 }, { "weight", 64 }, { "colour", 1 }, { "compress", 0 }, { "threshold", -20 } } },
        { 0, { { "attack", 25 }, { "release", 160 }, { "ratio", 0 }, { "sidechain", 80 }, { "mix", 100 }, { "weight", 40 }, { "colour", 1 }, { "compress", 1 }, { "threshold", -3 } } },
    };

    for (const auto& row : rows)
    {
        LN27AudioProcessor p;
        // Choosing the current program is ignored, so the start index has to differ from the one
        // tested: 4 for program 0, otherwise 0.
        p.currentProgram.store (row.program == 0 ? 4 : 0);
        perturbAll (p);
        pump();

        const auto before = snapshot (p);
        p.setCurrentProgram (row.program);
        EXPECT_EQ (p.getCurrentProgram(), row.program);
        expectOnlyChanged (before, snapshot (p), row.expected);

        // All of it is one undo step, and one undo brings every value back but not the index.
        pump();
        // The count of 1 also shows that perturbAll, which opens no gestures, recorded nothing.
        EXPECT_EQ (undoSteps (p), 1) << row.program;
        EXPECT_TRUE (p.paramUndo->undo());
        expectOnlyChanged (before, snapshot (p), {});
        EXPECT_EQ (p.getCurrentProgram(), row.program);
    }
}

TEST (Programs, IgnoredIndices)
{
    LN27AudioProcessor p;
    p.setCurrentProgram (3);
    pump();
    p.setParameterWithGesture ("attack", 10.0f); // a knob moved after choosing the program
    pump();
    const auto before = snapshot (p);
    const auto steps = undoSteps (p);

    // 3 is the current program: choosing it again must not throw away the knob change. The last
    // entry is the smallest int, spelled as a difference because 2147483648 does not fit an int.
    for (const int index : { 3, -1, 9, 100, -2147483647 - 1 })
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 3) << index;
        expectOnlyChanged (before, snapshot (p), {});
    }
    pump();
    EXPECT_EQ (undoSteps (p), steps);
}

TEST (Programs, IgnoredInBottomUp)
{
    LN27AudioProcessor p;
    p.setMode (1);
    pump();
    const auto before = snapshot (p);

    // The index has to stay 0 as well, or the host would show a program whose values were not
    // applied.
    for (const int index : { 0, 1, 5, 8 })
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 0);
        expectOnlyChanged (before, snapshot (p), {});
    }
}

TEST (UpPresets, TableAndNames)
{
    const auto* table = getUpPresetTable();
    const char* names[] = { "Snare Body", "Toms", "Ghost Notes", "Clean Guitar", "Vocal", "Brass & Strings", "Bass", "Drum Bus Parallel" };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_STREQ (table[i].name, names[i]);
        EXPECT_LE (table[i].upRelease, 1000.0f);
    }
}

TEST (UpPresets, EachPresetSetsExactlyItsParameters)
{
    struct Row { int index; Values expected; };
    // Index -1 restores the defaults. "upThreshold" and "upFloor" are in no row, so a preset must
    // leave both as they were, and "colour" is the one parameter shared with the programs.
    const Row rows[] = {
        { 0, { { "upRange", 9 }, { "upRatio", 2 }, { "upFocus", 60 }, { "upRelease", 1000 }, { "upHpf", 120 }, { "upMix", 100 }, { "colour", 0 } } },
        { 1, { { "upRange", 10 }, { "upRatio", 2 }, { "upFocus", 70 }, { "upRelease", 1000 }, { "upHpf", 70 }, { "upMix", 100 }, { "colour", 0 } } },
        { 2, { { "upRange", 8 }, { "upRatio", 2.5f }, { "upFocus", -60 }, { "upRelease", 150 }, { "upHpf", 120 }, { "upMix", 100 }, { "colour", 2 } } },
        { 3, { { "upRange", 8 }, { "upRatio", 2 }, { "upFocus", 40 }, { "upRelease", 1000 }, { "upHpf", 90 }, { "upMix", 100 }, { "colour", 1 } } },
        { 4, { { "upRange", 6 }, { "upRatio", 1.6f }, { "upFocus", 0 }, { "upRelease", 1000 }, { "upHpf", 100 }, { "upMix", 100 }, { "colour", 1 } } },
        { 5, { { "upRange", 6 }, { "upRatio", 1.8f }, { "upFocus", 20 }, { "upRelease", 1000 }, { "upHpf", 80 }, { "upMix", 100 }, { "colour", 1 } } },
        { 6, { { "upRange", 8 }, { "upRatio", 2 }, { "upFocus", 50 }, { "upRelease", 1000 }, { "upHpf", 0 }, { "upMix", 100 }, { "colour", 0 } } },
        { 7, { { "upRange", 10 }, { "upRatio", 3 }, { "upFocus", 40 }, { "upRelease", 1000 }, { "upHpf", 100 }, { "upMix", 45 }, { "colour", 0 } } },
        { -1, { { "upRange", 8 }, { "upRatio", 2 }, { "upFocus", 30 }, { "upRelease", 1000 }, { "upHpf", 90 }, { "upMix", 100 }, { "colour", 1 } } },
    };

    for (const bool bottomUp : { false, true })
    {
        for (const auto& row : rows)
        {
            LN27AudioProcessor p;
            // Unlike programs, these presets apply in both modes; perturbAll keeps the mode chosen
            // here.
            if (bottomUp)
                p.setMode (1);
            perturbAll (p);
            pump();

            const auto before = snapshot (p);
            p.applyUpPreset (row.index);
            EXPECT_EQ (p.upPresetIndex.load(), row.index);
            expectOnlyChanged (before, snapshot (p), row.expected);

            pump();
            EXPECT_TRUE (p.paramUndo->undo());
            expectOnlyChanged (before, snapshot (p), {});
        }
    }
}

TEST (UpPresets, IndexAboveTheTableIsStoredAndSetsNothing)
{
    LN27AudioProcessor p;
    perturbAll (p);
    const auto before = snapshot (p);
    // The last preset is 7, so 8 finds no row, yet the index is kept as given.
    p.applyUpPreset (8);
    EXPECT_EQ (p.upPresetIndex.load(), 8);
    expectOnlyChanged (before, snapshot (p), {});

    p.applyUpPreset (-7); // any negative index resets
    EXPECT_EQ (p.upPresetIndex.load(), -7);
    // perturbAll moved these two off 1 and 8, so the values come from the reset.
    EXPECT_EQ (plain (p, "colour"), 1.0f);
    EXPECT_EQ (plain (p, "upRange"), 8.0f);
}

TEST (ModeSwitch, ResetsEverythingButBypassAndIsOneUndoStep)
{
    LN27AudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.setCurrentProgram (2);
    p.applyUpPreset (3);
    perturbAll (p);
    pump();
    // The program and the preset have already left steps behind, so the test counts from here.
    const auto stepsBefore = undoSteps (p);
    const auto before = snapshot (p);
    const auto topDownLatency = p.getLatencySamples();

    p.setMode (1);

    Values expected;
    // Starts with the defaults of all parameters, then corrects two: "mode" is the new one, and
    // leaving out "bypass" makes expectOnlyChanged demand its old value.
    for (auto* id : allIds)
        expected[id] = defaultOf (p, id);
    expected["mode"] = 1.0f;
    expected.erase ("bypass");
    expectOnlyChanged (before, snapshot (p), expected);
    // Fixed numbers beside defaultOf catch a default that was changed by accident.
    EXPECT_EQ (plain (p, "threshold"), -3.0f);
    EXPECT_EQ (plain (p, "gainMode"), 2.0f);
    EXPECT_EQ (plain (p, "compress"), 1.0f);
    EXPECT_EQ (plain (p, "upRelease"), 1000.0f);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.upPresetIndex.load(), -1);
    // setMode reports the latency itself, without a block or a message loop in between, unlike a
    // mode change by automation.
    EXPECT_EQ (p.getLatencySamples(), 72); // 1.5 ms at 48 kHz
    EXPECT_NE (topDownLatency, 72);

    pump();
    EXPECT_EQ (undoSteps (p), stepsBefore + 1);
    // Undo restores the mode too, so the processor is in Top Down again, but not the program and
    // preset indices, which stay reset.
    EXPECT_TRUE (p.paramUndo->undo());
    expectOnlyChanged (before, snapshot (p), {});
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.upPresetIndex.load(), -1);

    // And back: the other direction reports the Top Down latency.
    p.setMode (1);
    p.setMode (0);
    EXPECT_EQ (plain (p, "mode"), 0.0f);
    EXPECT_EQ (p.getLatencySamples(), topDownLatency);
}

TEST (ModeSwitch, SameModeChangesNothing)
{
    struct Case { int start; int request; };
    // A request of 2 or -1 means Top Down, so from Top Down it is no change at all.
    const Case cases[] = { { 0, 0 }, { 0, 2 }, { 0, -1 }, { 1, 1 } };

    for (const auto& c : cases)
    {
        LN27AudioProcessor p;
        p.prepareToPlay (48000.0, 512);
        if (c.start == 1)
            p.setMode (1);
        // Non-default indices and moved parameters would show a reset that should not have run.
        p.currentProgram.store (4);
        p.upPresetIndex.store (2);
        perturbAll (p);
        pump();
        const auto steps = undoSteps (p);
        const auto before = snapshot (p);
        const auto latency = p.getLatencySamples();

        p.setMode (c.request);
        pump();
        expectOnlyChanged (before, snapshot (p), {});
        EXPECT_EQ (p.getCurrentProgram(), 4);
        EXPECT_EQ (p.upPresetIndex.load(), 2);
        EXPECT_EQ (p.getLatencySamples(), latency);
        EXPECT_EQ (undoSteps (p), steps);
    }
}

TEST (ModeSwitch, AnyOtherValueMeansTopDown)
{
    LN27AudioProcessor p;
    p.setMode (1);
    EXPECT_EQ (plain (p, "mode"), 1.0f);
    // Here 7 does cause a switch, because the processor is in Bottom Up.
    p.setMode (7);
    EXPECT_EQ (plain (p, "mode"), 0.0f);
}

TEST (ModeSwitch, BeforePrepareReportsTheDefaultLookahead)
{
    LN27AudioProcessor p;
    p.setMode (1);
    // prepareToPlay has not run, so the figure rests on a default: 72 samples are 1.5 ms at 48
    // kHz.
    EXPECT_EQ (p.getLatencySamples(), 72);
}
