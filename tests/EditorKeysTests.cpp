// Mode keys, upward keys, keyboard undo, click focus and the preset bar, driven through the
// editor's own handlers and through real mouse and key events in a window.

#include "EditorFixture.h"

using namespace ln27test;

namespace
{
    // Both chords go straight into the editor's keyPressed, so the tests that use them need
    // neither keyboard focus nor a real key event.
    const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::ctrlModifier, 0);
    const juce::KeyPress ctrlShiftZ ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0);

    // Gives the index of the lit key only when exactly one of the four is lit. Otherwise it gives
    // -1 minus the count, so none lit reads -1 and two lit read -3. A failed comparison therefore
    // shows how many keys were lit, and two lit keys can never pass for a valid index.
    int litRatioKey (LN27AudioProcessorEditor& e)
    {
        int lit = -1, count = 0;
        for (int i = 0; i < 4; ++i)
            if (e.upRatioKeys[i].isLit())
            {
                lit = i;
                ++count;
            }
        return count == 1 ? lit : -1 - count;
    }
}

class EditorKeys : public EditorTest {};

TEST_F (EditorKeys, UndoAndRedoKeysAfterAKnobDrag)
{
    auto& e = openShown();
    putOnDesktop();
    const float before = rawValue (*processor, "release");

    // The press lands 10 units above the knob's centre and the drag goes 60 units further up,
    // which has to raise the release value.
    const auto start = centreOf (e.releaseKnob) - juce::Point<float> (0.0f, 10.0f);
    mouseDownAt (start);
    mouseDragTo (start - juce::Point<float> (0.0f, 60.0f));
    mouseUpAt (start - juce::Point<float> (0.0f, 60.0f));
    pumpMessages();
    const float dragged = rawValue (*processor, "release");
    ASSERT_GT (dragged, before);

    // The capture starts after the drag, so the lines counted below come from the three key
    // presses alone.
    TraceCapture trace (*processor);
    EXPECT_TRUE (e.keyPressed (ctrlZ));
    // One press has to bring back the value from before the mouse went down, so the whole drag
    // must have been recorded as a single undo step.
    EXPECT_FLOAT_EQ (rawValue (*processor, "release"), before);
    EXPECT_TRUE (e.keyPressed (ctrlShiftZ));
    EXPECT_FLOAT_EQ (rawValue (*processor, "release"), dragged);
    EXPECT_TRUE (e.keyPressed (ctrlShiftZ)); // nothing left to redo, still consumed
    EXPECT_FLOAT_EQ (rawValue (*processor, "release"), dragged);

    const auto lines = trace.lines();
    ASSERT_EQ (lines.size(), 3);
    // Just the end of each line is compared, because the number of milliseconds before it differs
    // from run to run.
    EXPECT_TRUE (lines[0].endsWith (" ms  undo"));
    EXPECT_TRUE (lines[1].endsWith (" ms  redo"));
    EXPECT_TRUE (lines[2].endsWith (" ms  redo (nothing to redo)"));
}

TEST_F (EditorKeys, KeysThatPassOn)
{
    auto& e = openShown();
    TraceCapture trace (*processor);
    // Near misses of the undo and redo chords: no ctrl, alt added, another letter, shift alone,
    // and an unrelated key. A false return lets JUCE offer the key to the next component, so none
    // of these may be swallowed.
    const juce::KeyPress passed[] = {
        juce::KeyPress ('z', 0, 'z'),
        juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0),
        juce::KeyPress ('y', juce::ModifierKeys::ctrlModifier, 0),
        juce::KeyPress ('z', juce::ModifierKeys::shiftModifier, 'Z'),
        juce::KeyPress (juce::KeyPress::spaceKey),
    };
    for (const auto& k : passed)
    {
        SCOPED_TRACE (k.getTextDescription());
        EXPECT_FALSE (e.keyPressed (k));
    }
    // Checked before the press below, which does write a line of its own.
    EXPECT_TRUE (trace.lines().isEmpty());

    // Upper-case key codes count as well; an empty history still consumes the key.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (trace.text().endsWith ("undo (nothing to undo)\n"));
}

TEST_F (EditorKeys, ModeKeysSwitchAsOneStepAndIgnoreTheCurrentMode)
{
    auto& e = openShown();
    pumpMessages();
    // This edit is here to survive: the undo further down must take back the mode switch alone and
    // leave attack at 40.
    setPlain (*processor, "attack", 40.0f);
    pumpMessages();

    // The key of the mode in force changes nothing and records nothing.
    TraceCapture trace (*processor);
    // triggerClick only posts a message, so the click takes effect during the pump that follows
    // and not on this line.
    e.topDownKey.triggerClick();
    pumpMessages();
    EXPECT_FLOAT_EQ (rawValue (*processor, "attack"), 40.0f);
    EXPECT_TRUE (e.topDownKey.isLit());
    EXPECT_FALSE (e.bottomUpKey.isLit());

    // Called directly with no pump or tick after it, so the five checks below hold only if
    // selectMode updates the layout, the knob and the keys itself.
    e.selectMode (1);
    EXPECT_TRUE (e.bottomUpLayout); // at once, not at the next tick
    EXPECT_TRUE (e.upFocusKnob.isVisible());
    EXPECT_TRUE (e.bottomUpKey.isLit());
    EXPECT_EQ (e.lastShownProgram, -1);
    pumpMessages();

    // Undo and redo move the parameter at once, but the layout is checked only after a
    // timerCallback, since that is where it catches up with a mode changed from outside
    // selectMode.
    EXPECT_TRUE (e.keyPressed (ctrlZ));
    EXPECT_FLOAT_EQ (rawValue (*processor, "mode"), 0.0f);
    EXPECT_FLOAT_EQ (rawValue (*processor, "attack"), 40.0f);
    e.timerCallback();
    EXPECT_FALSE (e.bottomUpLayout);

    EXPECT_TRUE (e.keyPressed (ctrlShiftZ));
    EXPECT_FLOAT_EQ (rawValue (*processor, "mode"), 1.0f);
    e.timerCallback();
    EXPECT_TRUE (e.bottomUpLayout);
}

TEST_F (EditorKeys, NearestRatioKeyIsTheOneLit)
{
    processor->setMode (1);
    auto& e = openShown();
    // The lit key changes at the geometric midpoints of 1.5, 2, 3 and 4, not the arithmetic ones.
    // Between 1.5 and 2 that is the square root of 3, about 1.732, so 1.73 lights key 0 and 1.74
    // lights key 1, although 1.74 is still below the plain average of 1.75. The other changes fall
    // at about 2.449 and 3.464.
    const struct { float ratio; int lit; } rows[] = {
        { 1.2f, 0 }, { 1.73f, 0 }, { 1.74f, 1 }, { 2.0f, 1 }, { 2.44f, 1 }, { 2.45f, 2 },
        { 3.46f, 2 }, { 3.47f, 3 }, { 4.0f, 3 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.ratio);
        setPlain (*processor, "upRatio", row.ratio);
        // Nothing is pumped between setting the parameter and this check, so the keys have to
        // follow the value immediately.
        EXPECT_EQ (litRatioKey (e), row.lit);
    }

    pumpMessages();
    // The table ended at 4.0. Starting from 2.0 gives the undo below a known value to return to,
    // with a different key lit than the one clicked.
    setPlain (*processor, "upRatio", 2.0f);
    pumpMessages();
    e.upRatioKeys[2].triggerClick();
    pumpMessages();
    EXPECT_FLOAT_EQ (rawValue (*processor, "upRatio"), 3.0f);
    EXPECT_EQ (litRatioKey (e), 2);
    EXPECT_TRUE (e.keyPressed (ctrlZ));
    EXPECT_FLOAT_EQ (rawValue (*processor, "upRatio"), 2.0f);
    EXPECT_EQ (litRatioKey (e), 1);
}

TEST_F (EditorKeys, ReleaseKeysAndLearn)
{
    processor->setMode (1);
    auto& e = openShown();

    // Key 1 lights at 1000 but not yet at 999, while key 0 stands for every other row, not just
    // for the 150 that it sets when clicked.
    const struct { float release; bool autoLit; } rows[] = { { 600.0f, false }, { 150.0f, false }, { 999.0f, false }, { 1000.0f, true } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.release);
        setPlain (*processor, "upRelease", row.release);
        EXPECT_EQ (e.upReleaseKeys[1].isLit(), row.autoLit);
        // Together with the line above, this makes the two keys opposites: exactly one is lit in
        // each row.
        EXPECT_NE (e.upReleaseKeys[0].isLit(), row.autoLit);
    }

    e.upReleaseKeys[0].triggerClick();
    pumpMessages();
    EXPECT_FLOAT_EQ (rawValue (*processor, "upRelease"), 150.0f);
    e.upReleaseKeys[1].triggerClick();
    pumpMessages();
    EXPECT_GE (rawValue (*processor, "upRelease"), 999.5f);

    EXPECT_FALSE (e.learnKey.isLit());
    e.learnKey.triggerClick();
    pumpMessages();
    EXPECT_TRUE (processor->learnRequest.load());
    EXPECT_TRUE (e.learnKey.isLit());

    // Switching to Top Down before a Bottom Up block took the request keeps it lit.
    e.selectMode (0);
    EXPECT_TRUE (e.learnKeyLit());
}

TEST_F (EditorKeys, ClickFocusWithRealMouseEvents)
{
    // openEditor is used here instead of openShown because the first part of the test needs the
    // editor as it is before its content is shown. The timerCallback further down then brings the
    // content up.
    auto& e = openEditor();
    putOnDesktop();

    // Other programs on a shared test display can take the X input focus for a moment, and JUCE
    // moves its own focus only while its window has it: a click is tried again a few times. Only
    // the click-focus listener ever gives the editor the focus, so a pass still means it did.
    auto clickUntil = [&] (juce::Component& target, const std::function<bool()>& done)
    {
        // The condition is tested before each click, so one that already holds causes no click at
        // all. The waits grow from 20 to 110 ms, about 650 ms in total if all ten attempts are
        // needed.
        for (int attempt = 0; attempt < 10 && ! done(); ++attempt)
        {
            clickAt (centreOf (target));
            pumpMessages (20 + 10 * attempt);
        }
        return done();
    };

    // Before the first show a click does not move the focus.
    clickAt (centreOf (e.topDownKey));
    EXPECT_NE (juce::Component::getCurrentlyFocusedComponent(), &e);

    e.timerCallback();
    ASSERT_TRUE (e.contentShown);
    pumpMessages (50);

    for (juce::Component* target : std::initializer_list<juce::Component*> { &e.attackKnob, &e.colourSelector, &e.presetWindow, &e.compressToggle })
    {
        SCOPED_TRACE (target->getName());
        // The focus is dropped before each target. Otherwise the editor would still hold it from
        // the target before, and clickUntil would succeed without clicking.
        e.unfocusAllComponents();
        EXPECT_TRUE (clickUntil (*target, [&] {
            // A click on some of these targets can open a popup menu, so menus are closed before
            // the focus is read.
            juce::PopupMenu::dismissAllActiveMenus();
            return juce::Component::getCurrentlyFocusedComponent() == &e;
        }));
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
    }

    // A knob's value box opens a text field that keeps the focus while it is clicked.
    auto* box = [&]() -> juce::Label* {
        // A JUCE slider keeps its value box as a Label among its children, so it is found by type.
        for (auto* c : e.mixKnob.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (c))
                return l;
        return nullptr;
    }();
    ASSERT_NE (box, nullptr);
    // An open field is not enough: it must also hold the focus, or the click is repeated.
    ASSERT_TRUE (clickUntil (*box, [&] {
        auto* f = box->getCurrentTextEditor();
        return f != nullptr && juce::Component::getCurrentlyFocusedComponent() == f;
    }));
    auto* field = box->getCurrentTextEditor();
    clickAt (centreOf (*field));
    // If the click-focus listener treated the field like the other targets, this click would move
    // the focus to the editor and typing would stop.
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), field);
    // Passing true discards the text, so closing the field does not write a value.
    box->hideEditor (true);
}

//==============================================================================
class EditorPresets : public EditorTest {};

TEST_F (EditorPresets, StepsWrapAroundInTopDown)
{
    auto& e = openShown();
    // The nine programs, 0 to 8, form a ring: one step back from 0 gives 8, and one step on from 8
    // gives 0.
    const struct { int from, d, to; } rows[] = { { 0, -1, 8 }, { 8, 1, 0 }, { 3, 1, 4 }, { 4, -1, 3 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.from) + " " + juce::String (row.d));
        processor->setCurrentProgram (row.from);
        (row.d < 0 ? e.prevKey : e.nextKey).triggerClick();
        pumpMessages (5);
        EXPECT_EQ (processor->getCurrentProgram(), row.to);
        // The name is already right while lastShownProgram is still -1, so presetNameText does not
        // depend on that field. The timer ticks below bring it up to date.
        EXPECT_EQ (e.lastShownProgram, -1);
        EXPECT_EQ (processor->upPresetIndex.load(), -1); // never the upward presets
        EXPECT_EQ (e.presetNameText(), processor->getProgramName (row.to));
        e.timerCallback();
        e.timerCallback();
        EXPECT_EQ (e.lastShownProgram, row.to);
    }
}

TEST_F (EditorPresets, StepsWrapAroundInBottomUp)
{
    processor->setMode (1);
    auto& e = openShown();
    // The upward ring also has nine places, but it runs from -1 for Default to 7. A step on from 7
    // therefore gives -1, and a step back from -1 gives 7.
    const struct { int from, d, to; const char* name; } rows[] = {
        { -1, 1, 0, "Snare Body" }, { -1, -1, 7, "Drum Bus Parallel" }, { 7, 1, -1, "Default" }, { 0, -1, -1, "Default" }, { 4, 1, 5, "Brass & Strings" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.from) + " " + juce::String (row.d));
        processor->applyUpPreset (row.from);
        (row.d < 0 ? e.prevKey : e.nextKey).triggerClick();
        pumpMessages (5);
        EXPECT_EQ (processor->upPresetIndex.load(), row.to);
        EXPECT_EQ (processor->getCurrentProgram(), 0); // never the programs
        EXPECT_EQ (e.presetNameText(), juce::String (row.name));
    }
}

TEST_F (EditorPresets, MenuStructureInBothModes)
{
    auto& e = openShown();
    processor->setCurrentProgram (6);

    struct Row { int id; juce::String text; bool header, ticked; };
    auto rowsOf = [] (const juce::PopupMenu& menu)
    {
        std::vector<Row> rows;
        // Collects the items in menu order, section headers included, so the comparison covers the
        // grouping as well as the entries.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            rows.push_back ({ item.itemID, item.text, item.isSectionHeader, item.isTicked });
            EXPECT_TRUE (item.isEnabled);
        }
        return rows;
    };

    const auto topDown = rowsOf (e.buildPresetMenu (false));
    // Item ids are the program index plus one, because a popup menu returns 0 when nothing was
    // chosen. Program 6 is therefore id 7, the ticked row, and headers carry id 0.
    const std::vector<Row> expectedTopDown = {
        { 1, "DEFAULT", false, false }, { 0, "SOURCES", true, false },
        { 2, "DRUM BUS", false, false }, { 3, "SNARE", false, false }, { 4, "GUITARS", false, false },
        { 5, "BASS", false, false }, { 6, "VOCAL", false, false }, { 0, "BUSES", true, false },
        { 7, "MIX BUS", false, true }, { 8, "PARALLEL SMASH", false, false }, { 0, "NO COMPRESSION", true, false },
        { 9, "WEIGHT ONLY", false, false },
    };
    // This has to stop the test on a mismatch, since the loop below indexes both lists with the
    // same counter.
    ASSERT_EQ (topDown.size(), expectedTopDown.size());
    for (size_t i = 0; i < topDown.size(); ++i)
    {
        SCOPED_TRACE (expectedTopDown[i].text);
        EXPECT_EQ (topDown[i].id, expectedTopDown[i].id);
        EXPECT_EQ (topDown[i].text, expectedTopDown[i].text);
        EXPECT_EQ (topDown[i].header, expectedTopDown[i].header);
        EXPECT_EQ (topDown[i].ticked, expectedTopDown[i].ticked);
    }

    // Upward ids are the preset index plus two, because Default has index -1 and id 1. Preset 5 is
    // thus id 7, at position 6 behind Default. The menu shows names in capitals, whereas the
    // preset bar shows them as they are stored.
    processor->applyUpPreset (5);
    const auto bottomUp = rowsOf (e.buildPresetMenu (true));
    ASSERT_EQ (bottomUp.size(), 9u);
    EXPECT_EQ (bottomUp[0].id, 1);
    EXPECT_EQ (bottomUp[0].text, "DEFAULT");
    EXPECT_FALSE (bottomUp[0].ticked);
    EXPECT_EQ (bottomUp[6].id, 7);
    EXPECT_EQ (bottomUp[6].text, "BRASS & STRINGS");
    EXPECT_TRUE (bottomUp[6].ticked);
    for (const auto& r : bottomUp)
        EXPECT_FALSE (r.header);

    const auto options = e.presetMenuOptions();
    EXPECT_EQ (options.getTargetComponent(), &e.presetWindow);
    EXPECT_EQ (options.getMinimumWidth(), 232);
}

TEST_F (EditorPresets, MenuResultsAndDismissal)
{
    auto& e = openShown();
    e.onProgramMenuResult (0);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    // The handler undoes the menu's offset: id 9 selects program 8.
    e.onProgramMenuResult (9);
    EXPECT_EQ (processor->getCurrentProgram(), 8);
    EXPECT_EQ (e.lastShownProgram, -1);

    e.onUpPresetMenuResult (0);
    EXPECT_EQ (processor->upPresetIndex.load(), -1);
    // The offset is two here, so id 4 selects preset 2, and id 1 below leads back to Default at
    // -1.
    e.onUpPresetMenuResult (4);
    EXPECT_EQ (processor->upPresetIndex.load(), 2);
    e.onUpPresetMenuResult (1);
    EXPECT_EQ (processor->upPresetIndex.load(), -1);
}

TEST_F (EditorPresets, ClickOpensTheMenuButADragDoesNot)
{
    auto& e = openShown();
    putOnDesktop();
    const auto p = centreOf (e.presetWindow);

    // The menu opens inside the release, so it is looked for at once: JUCE closes open menus when
    // another program on a shared test display takes the focus.
    mouseDownAt (p);
    mouseDragTo (p + juce::Point<float> (30.0f, 0.0f));
    mouseUpAt (p + juce::Point<float> (30.0f, 0.0f));
    // dismissAllActiveMenus returns whether a menu was open, so it serves as the check and clears
    // up in the same call. The 30-unit drag must leave nothing for it to close.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    pumpMessages (20);

    bool opened = false;
    for (int attempt = 0; attempt < 3 && ! opened; ++attempt) // (a click can land on another program's window)
    {
        clickAt (p);
        opened = juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
    }
    EXPECT_TRUE (opened);
    pumpMessages (50);
}
