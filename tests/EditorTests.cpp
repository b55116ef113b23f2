// The editor's construction, size, scaling, layouts and lifecycle.

#include "EditorFixture.h"
#include "editor/EditorGeometry.h"

#include <thread>

using namespace ln27test;

namespace
{
    // One row of a layout table. The bounds are in the parent's design coordinates, so the same
    // row serves every window width. The component pointer is borrowed from the open editor, so a
    // table must be used before that editor closes.
    struct Expect
    {
        const char* name;
        juce::Component* component;
        juce::Rectangle<int> bounds; // empty: not checked
        bool visible;
    };

    // Visibility is compared for every row, position only for rows that give bounds. The scale is
    // the window width over 760: at 1140 it is 1.5, so the attack knob at x 29, width 66 must land
    // at 43.5 with width 99.
    void checkLayout (LN27AudioProcessorEditor& e, const std::vector<Expect>& table, float scale)
    {
        for (const auto& row : table)
        {
            SCOPED_TRACE (row.name);
            EXPECT_EQ (row.component->isVisible(), row.visible);
            if (! row.bounds.isEmpty())
            {
                // getBounds() ignores the parent's transform, so it stays in design units at any
                // window size. The mapping into the editor's space below is what brings in the
                // scale.
                EXPECT_EQ (row.component->getBounds(), row.bounds);
                // Where it lands in the window: the design bounds scaled by the window's width.
                const auto inWindow = e.getLocalArea (row.component->getParentComponent(), row.bounds.toFloat());
                EXPECT_NEAR (inWindow.getX(), (float) row.bounds.getX() * scale, 0.01f);
                EXPECT_NEAR (inWindow.getWidth(), (float) row.bounds.getWidth() * scale, 0.01f);
            }
        }
    }
}

//==============================================================================
class EditorSize : public EditorTest {};

TEST_F (EditorSize, SavedWidthGivesTheWindowSize)
{
    const struct { int saved, w, h; } rows[] = {
        { 0, 760, 540 }, { -5, 760, 540 }, { 400, 570, 405 }, { 2000, 1520, 1080 },
        { 1000, 1000, 711 }, { 589, 589, 418 }, { 627, 627, 446 }, { 570, 570, 405 }, { 1520, 1520, 1080 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.saved);
        // Stored before opening, because the editor takes its size from this value as it is built.
        // Each row therefore needs an editor of its own.
        processor->editorWidth.store (row.saved);
        auto& e = openEditor();
        EXPECT_EQ (e.getWidth(), row.w);
        EXPECT_EQ (e.getHeight(), row.h);
        // The saved width now follows the window, whatever was stored before.
        EXPECT_EQ (processor->editorWidth.load(), row.w);
        // The content keeps its 760 x 540 design size in every window; only its transform changes.
        EXPECT_EQ (e.content.getBounds(), juce::Rectangle<int> (0, 0, 760, 540));
        // Both axes use the width ratio, so rounding the height cannot distort the picture. At
        // 1000 x 711 the scale is 1000 / 760 = 1.3158 for x and y, not 711 / 540 = 1.3167 for y.
        EXPECT_FLOAT_EQ (e.content.getTransform().mat00, (float) row.w / 760.0f);
        EXPECT_FLOAT_EQ (e.content.getTransform().mat11, (float) row.w / 760.0f);
        closeEditor();
    }
}

TEST_F (EditorSize, ResizedWidthTravelsInTheStateAndReopensAtTheSameSize)
{
    auto& e = openEditor();
    e.setSize (1140, 810);
    EXPECT_EQ (processor->editorWidth.load(), 1140);
    EXPECT_FLOAT_EQ (e.content.getTransform().mat00, 1.5f);

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // Reads the XML text inside the block, leaving out 8 bytes in front and one at the end. That
    // fits the layout of JUCE's copyXmlToBinary: two 4-byte header fields, the text, then a
    // terminating zero.
    EXPECT_TRUE (juce::String::fromUTF8 ((const char*) state.getData() + 8, (int) state.getSize() - 9).contains ("uiWidth=\"1140\""));
    closeEditor();

    // A second processor has only the state block to learn the width from, so 1140 cannot come
    // from anything left in the first one.
    auto fresh = std::make_unique<LN27AudioProcessor>();
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    {
        // The editor refers to the processor it was built on, so this scope ends its life before
        // fresh is reset.
        LN27AudioProcessorEditor reopened (*fresh);
        EXPECT_EQ (reopened.getWidth(), 1140);
        EXPECT_EQ (reopened.getHeight(), 810);
    }
    fresh.reset();
}

// The limits are the 760 x 540 design at 0.75 and at 2: 570 x 405 and 1520 x 1080.
TEST_F (EditorSize, LimitsAndAspectFollowTheDesign)
{
    auto& e = openEditor();
    auto* c = e.getConstrainer();
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->getMinimumWidth(), 570);
    EXPECT_EQ (c->getMinimumHeight(), 405);
    EXPECT_EQ (c->getMaximumWidth(), 1520);
    EXPECT_EQ (c->getMaximumHeight(), 1080);
    EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), 760.0 / 540.0);
    EXPECT_TRUE (e.isResizable());
}

// A width of 0 would give a scale of 0, a transform with no inverse. Mapping a point from the
// editor into the content needs that inverse, so the last usable scale, here 1.5, has to stay
// until a real width arrives.
TEST_F (EditorSize, WidthBelowOneKeepsTheLastTransform)
{
    auto& e = openEditor();
    e.setSize (1140, 810);
    const auto before = e.content.getTransform();

    // Past the constrainer, as a host resizing the view by hand can.
    for (int w : { 0, -3 })
    {
        e.juce::Component::setBounds (0, 0, w, 0);
        EXPECT_FALSE (e.content.getTransform().isSingularity());
        EXPECT_FLOAT_EQ (e.content.getTransform().mat00, before.mat00);
        const auto p = e.content.getLocalPoint (&e, juce::Point<float> (10.0f, 10.0f));
        EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));
    }

    // The kept transform must not stick: the next valid width sets the scale afresh, 760 / 760 =
    // 1.
    e.setSize (760, 540);
    EXPECT_FLOAT_EQ (e.content.getTransform().mat00, 1.0f);
}

//==============================================================================
class EditorLayout : public EditorTest {};

// The same design bounds are expected at scale 1 and 1.5, since resizing changes the content's
// transform and not the layout. Hidden controls have empty bounds in the table, so only their
// visibility is checked.
TEST_F (EditorLayout, TopDownAt760And1140)
{
    for (int width : { 760, 1140 })
    {
        SCOPED_TRACE (width);
        processor->editorWidth.store (width);
        auto& e = openShown();
        EXPECT_FALSE (e.bottomUpLayout);

        checkLayout (e, {
            { "attack", &e.attackKnob, { 29, 262, 66, 83 }, true },
            { "release", &e.releaseKnob, { 113, 262, 66, 83 }, true },
            { "threshold", &e.thresholdKnob, { 197, 262, 66, 83 }, true },
            { "mix", &e.mixKnob, { 282, 264, 64, 79 }, true },
            { "sidechain", &e.sidechainKnob, { 414, 264, 64, 79 }, true },
            { "weight", &e.weightKnob, { 494, 258, 72, 91 }, true },
            { "input", &e.inputKnob, { 581, 262, 66, 83 }, true },
            { "output", &e.outputKnob, { 665, 262, 66, 83 }, true },
            { "compress", &e.compressToggle, { 30, 396, 84, 22 }, true },
            { "colour", &e.colourSelector, { 132, 396, 186, 22 }, true },
            { "ratio", &e.ratioSelector, { 336, 396, 230, 22 }, true },
            { "gainMode", &e.gainModeSelector, { 584, 396, 146, 22 }, true },
            { "topDown", &e.topDownKey, { 294, 458, 118, 22 }, true },
            { "bottomUp", &e.bottomUpKey, { 294, 484, 118, 22 }, true },
            { "prev", &e.prevKey, { 430, 470, 28, 24 }, true },
            { "preset", &e.presetWindow, { 464, 470, 232, 24 }, true },
            { "next", &e.nextKey, { 702, 470, 28, 24 }, true },
            { "upThreshold", &e.upThresholdKnob, {}, false },
            { "upFocus", &e.upFocusKnob, {}, false },
            { "upRatioKnob", &e.upRatioKnob, {}, false },
            { "upReleaseKnob", &e.upReleaseKnob, {}, false },
            { "learn", &e.learnKey, {}, false },
            { "ratioKey0", &e.upRatioKeys[0], {}, false },
            { "releaseKey1", &e.upReleaseKeys[1], {}, false },
            { "linkGlyph", &e.linkGlyph, {}, false },
            { "harmonicPrint", &e.harmonicPrint, {}, false },
        }, (float) width / 760.0f);

        // The areas are in design units too, so they don't change with the width. The LED strip is
        // centred between the meters: the left one ends at 360, the strip covers 371 to 389 and
        // the right one starts at 400, leaving 11 on each side.
        EXPECT_EQ (e.leftMeterArea, juce::Rectangle<float> (60, 26, 300, 188));
        EXPECT_EQ (e.rightMeterArea, juce::Rectangle<float> (400, 26, 300, 188));
        EXPECT_EQ (e.ledStripArea, juce::Rectangle<float> (371, 36, 18, 168));
        EXPECT_EQ (e.frameArea, juce::Rectangle<float> (4, 4, 752, 532));
        EXPECT_EQ ((int) e.weightKnob.getProperties()["dia"], 62);
        // "cy" is the dial's centre in the content's coordinates, not the knob's own: 292 is 34
        // below the weight knob's top at 258.
        EXPECT_EQ ((int) e.weightKnob.getProperties()["cy"], 292);
        closeEditor();
    }
}

TEST_F (EditorLayout, BottomUpAt760And1140)
{
    // Set before the editor opens, so the layout is already bottom-up when it is first checked.
    // The mode belongs to the processor and holds for both widths.
    processor->setMode (1);

    for (int width : { 760, 1140 })
    {
        SCOPED_TRACE (width);
        processor->editorWidth.store (width);
        auto& e = openShown();
        EXPECT_TRUE (e.bottomUpLayout);

        // Compared with top-down, the control rows move to the top and the meters below them,
        // while the mode keys and preset window stay put. The upRatioKnob, upReleaseKnob,
        // linkGlyph and harmonicPrint are hidden in both layouts.
        checkLayout (e, {
            { "upThreshold", &e.upThresholdKnob, { 29, 50, 66, 83 }, true },
            { "upFloor", &e.upFloorKnob, { 113, 50, 66, 83 }, true },
            { "upRange", &e.upRangeKnob, { 197, 50, 66, 83 }, true },
            { "upMix", &e.upMixKnob, { 282, 52, 64, 79 }, true },
            { "upHpf", &e.upHpfKnob, { 414, 52, 64, 79 }, true },
            { "upFocus", &e.upFocusKnob, { 494, 46, 72, 91 }, true },
            { "input", &e.inputKnob, { 581, 50, 66, 83 }, true },
            { "output", &e.outputKnob, { 665, 50, 66, 83 }, true },
            { "compress", &e.compressToggle, { 30, 178, 84, 22 }, true },
            { "learn", &e.learnKey, { 118, 178, 84, 22 }, true },
            { "colour", &e.colourSelector, { 216, 178, 162, 22 }, true },
            { "ratioKey0", &e.upRatioKeys[0], { 392, 178, 52, 22 }, true },
            { "ratioKey1", &e.upRatioKeys[1], { 447, 178, 52, 22 }, true },
            { "ratioKey2", &e.upRatioKeys[2], { 502, 178, 52, 22 }, true },
            { "ratioKey3", &e.upRatioKeys[3], { 557, 178, 52, 22 }, true },
            { "fast", &e.upReleaseKeys[0], { 620, 178, 54, 22 }, true },
            { "auto", &e.upReleaseKeys[1], { 676, 178, 54, 22 }, true },
            { "topDown", &e.topDownKey, { 294, 458, 118, 22 }, true },
            { "bottomUp", &e.bottomUpKey, { 294, 484, 118, 22 }, true },
            { "preset", &e.presetWindow, { 464, 470, 232, 24 }, true },
            { "attack", &e.attackKnob, {}, false },
            { "weight", &e.weightKnob, {}, false },
            { "ratio", &e.ratioSelector, {}, false },
            { "gainMode", &e.gainModeSelector, {}, false },
            { "upRatioKnob", &e.upRatioKnob, {}, false },
            { "upReleaseKnob", &e.upReleaseKnob, {}, false },
            { "linkGlyph", &e.linkGlyph, {}, false },
            { "harmonicPrint", &e.harmonicPrint, {}, false },
        }, (float) width / 760.0f);

        // The meters and LED strip sit exactly 200 lower than in the top-down layout, 26 to 226
        // and 36 to 236, with x and size unchanged.
        EXPECT_EQ (e.leftMeterArea, juce::Rectangle<float> (60, 226, 300, 188));
        EXPECT_EQ (e.ledStripArea, juce::Rectangle<float> (371, 236, 18, 168));
        EXPECT_EQ ((int) e.inputKnob.getProperties()["cy"], 80);
        closeEditor();
    }
}

// The comparison is strictly greater than 0.5. From the second row on, each row needs the opposite
// layout to the one before, so a layoutForMode() that left things as they were would fail.
TEST_F (EditorLayout, ModeExactlyHalfIsTopDownAndAnyMoreIsBottomUp)
{
    auto& e = openShown();
    const struct { float mode; bool bottomUp; } rows[] = { { 0.5f, false }, { 0.5001f, true }, { 0.0f, false }, { 1.0f, true } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.mode);
        processor->modeValue->store (row.mode);
        e.layoutForMode();
        EXPECT_EQ (e.bottomUpLayout, row.bottomUp);
        EXPECT_EQ (e.attackKnob.isVisible(), ! row.bottomUp);
        EXPECT_EQ (e.upFocusKnob.isVisible(), row.bottomUp);
    }
}

TEST_F (EditorLayout, TimerRelayoutsWhenTheModeChangesElsewhere)
{
    auto& e = openShown();
    EXPECT_EQ (e.compressToggle.getY(), 396);

    // As automation or a state load would: the raw value changes, the editor catches up.
    processor->setMode (1);
    // Changing the mode does not lay out the editor by itself; the timer tick compares and catches
    // up. Until that tick the old layout must still stand.
    EXPECT_FALSE (e.bottomUpLayout);
    e.timerCallback();
    EXPECT_TRUE (e.bottomUpLayout);
    EXPECT_EQ (e.compressToggle.getY(), 178);
    EXPECT_EQ (e.colourSelector.getBounds(), juce::Rectangle<int> (216, 178, 162, 22));
    EXPECT_TRUE (e.inputKnob.isVisible());
    EXPECT_EQ ((int) e.inputKnob.getProperties()["cy"], 80);
}

//==============================================================================
class EditorConstruction : public EditorTest {};

TEST_F (EditorConstruction, HiddenUntilTheFirstTickAndTracedInOrder)
{
    // Declared outside the inner block so that it outlives the editor and also records the lines
    // written during its destruction.
    TraceCapture trace (*processor);
    {
        std::unique_ptr<juce::AudioProcessorEditor> created (processor->createEditor());
        auto* e = dynamic_cast<LN27AudioProcessorEditor*> (created.get());
        ASSERT_NE (e, nullptr);
        // With the timer stopped no tick can show the content while the checks for the hidden
        // state run.
        e->stopTimer();
        EXPECT_FALSE (e->content.isVisible());
        EXPECT_TRUE (e->getWantsKeyboardFocus());

        // Only the editor's fill shows while the content is hidden.
        const auto image = e->createComponentSnapshot (e->getLocalBounds(), true, 1.0f);
        // In the top-down design the first point lies on the LED strip and the second on the
        // attack knob.
        for (auto p : { juce::Point<int> (380, 120), juce::Point<int> (60, 300), juce::Point<int> (700, 480) })
            EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xff222428u);

        // Clicking a control must not take the keyboard focus from the editor, which handles key
        // presses such as undo itself.
        EXPECT_FALSE (e->attackKnob.getMouseClickGrabsKeyboardFocus());
        EXPECT_FALSE (e->content.getMouseClickGrabsKeyboardFocus());

        // Knobs return to the parameter's default on a double-click, and carry its name.
        EXPECT_TRUE (e->attackKnob.isDoubleClickReturnEnabled());
        auto* attack = processor->parameters.getParameter ("attack");
        // The parameter keeps its default as a 0..1 value while the knob works in plain units, so
        // the default is converted before comparing.
        EXPECT_NEAR (e->attackKnob.getDoubleClickReturnValue(), attack->convertFrom0to1 (attack->getDefaultValue()), 1e-6);
        EXPECT_EQ (e->attackKnob.getTitle(), attack->getName (32));
        EXPECT_EQ (e->attackKnob.getTextBoxWidth(), 66);
        EXPECT_FALSE (e->attackKnob.isTextBoxEditable() == false);

        // Built and fed but never on screen.
        EXPECT_EQ (e->outKey.getParentComponent(), nullptr);
        EXPECT_EQ (e->inKey.getParentComponent(), nullptr);
        EXPECT_EQ (e->display.getParentComponent(), nullptr);
        EXPECT_EQ (e->layerSelector.getParentComponent(), nullptr);
        EXPECT_TRUE (e->outKey.isLit());
        EXPECT_FALSE (e->inKey.isLit());
    }

    // Read only after the block above has destroyed the editor, or the closing lines would not be
    // there yet.
    const auto lines = trace.lines();
    juce::StringArray texts;
    for (auto& l : lines)
        texts.add (l.fromFirstOccurrenceOf (" ms  ", false, false));
    const auto pos = [&] (const char* s) { return texts.indexOf (s); };
    // indexOf() gives -1 for a missing line. As the first position must be at least 0 and each
    // later one greater than the last, this chain also proves that every line in it was written.
    EXPECT_GE (pos ("editor: creating"), 0);
    EXPECT_LT (pos ("editor: creating"), pos ("editor: constructor body starts"));
    EXPECT_LT (pos ("editor: constructor body starts"), pos ("editor: constructor done"));
    EXPECT_LT (pos ("editor: constructor done"), pos ("editor: created"));
    EXPECT_LT (pos ("editor: created"), pos ("editor: closed"));
    EXPECT_EQ (pos ("editor: fully destroyed"), texts.size() - 1);
}

TEST_F (EditorConstruction, FirstShowAtTheFirstTickWhenWarm)
{
    TraceCapture trace (*processor);
    auto& e = openEditor();
    EXPECT_FALSE (e.content.isVisible());
    e.timerCallback();
    EXPECT_TRUE (e.contentShown);
    EXPECT_TRUE (e.content.isVisible());
    EXPECT_TRUE (trace.contains ("editor: fonts warm after 0 ms waiting; showing the window"));
    EXPECT_TRUE (trace.contains ("editor: first timer tick"));
    EXPECT_FALSE (trace.contains ("still warming"));
    // Only the tick made by hand is counted; a timer running on its own would upset this.
    EXPECT_EQ (e.tickCount, 1);
}

//==============================================================================
class EditorLifecycle : public EditorTest {};

// No mouse-up reaches a knob that is destroyed mid-drag, so closing the editor has to end the
// gesture. Otherwise the host would see the parameter as still being held.
TEST_F (EditorLifecycle, ClosedMidDragLeavesNoGestureOpen)
{
    GestureCounter gestures (*processor);
    auto& e = openShown();
    putOnDesktop();

    // The dial sits above the middle of a knob: inputKnob's centre is 30 below its top, while half
    // its 83 height is 41.5. Pressing 10 higher aims at the dial instead of the text below it.
    const auto start = centreOf (e.attackKnob) - juce::Point<float> (0.0f, 10.0f);
    mouseDownAt (start);
    mouseDragTo (start - juce::Point<float> (0.0f, 30.0f));
    // JUCE returns -1 here when nothing is being dragged, so this confirms that the simulated drag
    // really began before the editor is closed.
    EXPECT_GE (e.attackKnob.getThumbBeingDragged(), 0);
    EXPECT_EQ (gestures.open(), 1);

    closeEditor();
    EXPECT_EQ (gestures.open(), 0);

    // The recorder hears gestures again: a new change becomes a step that undo takes back.
    pumpMessages();
    auto* mix = processor->parameters.getParameter ("mix");
    const auto before = mix->getValue();
    mix->beginChangeGesture();
    mix->setValueNotifyingHost (0.1f);
    mix->endChangeGesture();
    pumpMessages();
    EXPECT_TRUE (processor->paramUndo->undo());
    EXPECT_NEAR (mix->getValue(), before, 1e-6);
}

// Opens and closes editors on this thread while another runs processBlock(). The remainders of the
// cycle number mix the cases: unshown, ticked, mode changed, menu open and knob held.
TEST_F (EditorLifecycle, FiftyCyclesWhileAudioRunsWithMenusAndDrags)
{
    processor->prepareToPlay (48000.0, 256);
    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // The fixed seed makes the noise the same on each run. The samples lie between -0.25 and
        // 0.25, peaks of about -12 dBFS.
        juce::Random r (7);
        while (! stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, r.nextFloat() * 0.5f - 0.25f);
            processor->processBlock (buffer, midi);
        }
    });

    GestureCounter gestures (*processor);
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        SCOPED_TRACE (cycle);
        auto& e = openEditor();
        if (cycle % 2 == 1)
            e.timerCallback(); // every other one is closed without ever being shown
        // Adds 0 to 4 ticks, so editors close at different ages: cycle 20 gets none at all, cycle
        // 9 gets one above and four here.
        for (int i = 0; i < cycle % 5; ++i)
            e.timerCallback();
        if (cycle % 10 == 5)
        {
            // The mode outlives the editor. Cycles 5, 25 and 45 switch to bottom-up, 15 and 35
            // back, so cycles 5 to 14 run bottom-up and 15 to 24 top-down.
            processor->setMode (cycle % 20 == 5 ? 1 : 0);
            e.timerCallback();
        }
        if (cycle % 7 == 3)
        {
            // Closed with its preset menu up.
            putOnDesktop();
            e.timerCallback();
            e.showPresetMenu();
            pumpMessages (20);
        }
        if (cycle % 9 == 4 && cycle % 7 != 3) // (a click with the menu up would only close the menu)
        {
            // Closed while a knob is held mid-drag.
            putOnDesktop();
            e.timerCallback();
            // The knob must be one that the current layout shows. Both get their turn: cycles 4,
            // 22 and 40 drag mixKnob, 13 and 49 upRangeKnob.
            auto& knob = e.bottomUpLayout ? e.upRangeKnob : e.mixKnob;
            const auto p = centreOf (knob) - juce::Point<float> (0.0f, 10.0f);
            mouseDownAt (p);
            mouseDragTo (p - juce::Point<float> (0.0f, 20.0f));
            EXPECT_EQ (gestures.open(), 1);
        }
        closeEditor();
        // Dismissed after the editor is gone, and the messages are pumped next, so a menu's result
        // arrives when there is no editor left to take it.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (1);
        EXPECT_EQ (gestures.open(), 0);
    }

    stop.store (true);
    // The thread uses the processor and this function's locals, so it must finish before they go.
    // Destroying a std::thread that is still joinable would also terminate the program, so nothing
    // above may return early.
    audio.join();
    EXPECT_EQ (gestures.open(), 0);
}

TEST_F (EditorLifecycle, MenuResultAfterTheEditorWentDoesNothing)
{
    auto& e = openShown();
    putOnDesktop();

    // Close the editor while its menu is up.
    e.showPresetMenu();
    // Gives the menu time to open before the editor closes under it.
    pumpMessages (50);
    const int programBefore = processor->getCurrentProgram();
    closeEditor();
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (100);
    EXPECT_EQ (processor->getCurrentProgram(), programBefore);
    EXPECT_EQ (processor->upPresetIndex.load(), -1);
}

// Calls the completion function directly, without a real menu. The live call proves that it works,
// item 3 selecting program 2 because items count from 1; after closing, item 5 must leave the
// program at 2.
TEST_F (EditorLifecycle, MenuCompletionAfterTheEditorWentIsDropped)
{
    auto& e = openShown();
    auto live = e.presetMenuCallback (false);
    live (3);
    EXPECT_EQ (processor->getCurrentProgram(), 2);

    auto late = e.presetMenuCallback (false);
    // Made while the editor is alive but called after it has gone, so the callback must notice
    // that for itself. The bottom-up variant is checked through upPresetIndex, which stays at -1.
    auto lateUp = e.presetMenuCallback (true);
    closeEditor();
    late (5);
    lateUp (4);
    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_EQ (processor->upPresetIndex.load(), -1);
}
