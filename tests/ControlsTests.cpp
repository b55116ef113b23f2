/*
 * Drives the knob, choice selector, key, link glyph and harmonic print as a user or host would,
 * and checks the parameter values, gestures and pixels that result. Interaction tests bind a
 * control to a real parameter, put it in a desktop window and send mouse events through that
 * window, while a counter on the parameter shows whether each gesture that opens also closes.
 * Drawing tests render a control into an image and probe chosen pixels, once per skin. The level
 * and segment arithmetic is checked apart from any window, with tables that include NaN and
 * infinite input. Because controls, windows, attachments and parameters refer to one another, the
 * order in which they are torn down matters throughout.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "ReviewRender.h"

#include "ui/ChoiceSelector.h"
#include "ui/HarmonicPrint.h"
#include "ui/Key.h"
#include "ui/Knob.h"
#include "ui/LinkGlyph.h"
#include "ui/Look.h"
#include "ui/Skin.h"

#include <cmath>
#include <limits>

using namespace ln27test;

namespace
{
    // Used as input in the tables, never as an expected result: NaN compares unequal even to
    // itself, so an equality check against it could not pass.
    constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();
    constexpr float infValue = std::numeric_limits<float>::infinity();

    // A JUCE slider keeps its editable value text in a child Label. This returns the first such
    // child, or null when the slider has none, so callers assert on the result before using it.
    juce::Label* valueBoxOf (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    }

    // Hands each character straight to the editor's key handler, so the window needs no keyboard
    // focus from the system. An empty text sends nothing, which leaves the field as it was.
    void type (juce::TextEditor& editor, const juce::String& text)
    {
        for (auto c : text)
            editor.keyPressed (juce::KeyPress ((int) c, {}, c));
    }

    // A knob bound to a real parameter, in a window of its own, with the product's look.
    struct KnobRig
    {
        // The attachment comes before the window because it gives the knob its range, its text
        // conversion and its double-click value from the parameter. The processor is held by
        // reference through the parameter, so it must outlive the rig.
        KnobRig (LN27AudioProcessor& processor, const char* id)
            : parameter (param (processor, id))
        {
            knob = std::make_unique<ln27ui::Knob> ("tip");
            knob->setLookAndFeel (&look);
            knob->getProperties().set ("dia", 54);
            attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, *knob, nullptr);
            host = std::make_unique<DesktopHost> (*knob, 90, 100);
            mouse = std::make_unique<Mouse> (*host);
        }

        // The order matters. The mouse goes first and clears the global modifier state; endDrag
        // runs while the attachment still listens, so a drag left open is reported to the
        // parameter as ended; the attachment then lets go of a knob that still exists. The null
        // checks are there because a test may already have destroyed the knob itself; resetting an
        // empty attachment or window does nothing.
        ~KnobRig()
        {
            mouse.reset();
            if (knob != nullptr)
                knob->endDrag();
            attachment.reset();
            host.reset();
            if (knob != nullptr)
                knob->setLookAndFeel (nullptr);
        }

        /** Clicks the value text, types into the field it opens and presses return. */
        void typeValue (const juce::String& text)
        {
            auto* box = valueBoxOf (*knob);
            // A failed ASSERT here leaves typeValue only, and the calling test runs on, so its
            // later expectations may fail as well.
            ASSERT_NE (box, nullptr);
            // The click goes through the window like a user's, with a second since the last one,
            // so that entering several values in a row is not taken for double-clicks.
            mouse->click (box->getBounds().getCentre().toFloat());
            ASSERT_TRUE (box->isBeingEdited());
            auto* editor = box->getCurrentTextEditor();
            ASSERT_NE (editor, nullptr);
            editor->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));   // the whole text is selected
            type (*editor, text);
            editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            // The field hands its return key on through a posted message.
            for (int i = 0; i < 100 && box->isBeingEdited(); ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            // The loop above gives the field up to 100 turns of 10 ms, about a second, to close.
            // If it is still open then, the value may not have been passed on, and this reports
            // it.
            EXPECT_FALSE (box->isBeingEdited());
        }

        // Declared before the knob so that it is destroyed after it: a component holds its look
        // and feel without owning it.
        ln27ui::Look look;
        juce::RangedAudioParameter& parameter;
        std::unique_ptr<ln27ui::Knob> knob;
        std::unique_ptr<juce::SliderParameterAttachment> attachment;
        std::unique_ptr<DesktopHost> host;
        std::unique_ptr<Mouse> mouse;
    };

    // Runs a test body under one skin, true for light. The scope is a member, so the skin is
    // selected before the body starts and the dark one is back once the fixture is destroyed, even
    // if the body returns early on a failed assertion.
    struct SkinTest : ::testing::TestWithParam<bool>
    {
        bool light() const { return GetParam(); }
        ScopedSkin skinScope { GetParam() };
    };

    // Ends each test name in "light" or "dark" instead of an index, so a failure shows which skin
    // it belongs to.
    std::string skinParamName (const ::testing::TestParamInfo<bool>& info) { return skinName (info.param); }
}

//==============================================================================
TEST (Knob, ConstructedAsTheProductsRotaryKnob)
{
    ln27ui::Knob knob ("Drive");

    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    const auto rotary = knob.getRotaryParameters();
    // JUCE measures these angles clockwise from twelve o'clock: 1.25 pi is 225 degrees, at the
    // lower left, and 2.75 pi is 495, at the lower right. The sweep between them is 270 degrees.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 1.25f * juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 2.75f * juce::MathConstants<float>::pi);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (knob.isTextBoxEditable());
    EXPECT_EQ (knob.getTextBoxWidth(), 86);
    EXPECT_EQ (knob.getTextBoxHeight(), 24);
    EXPECT_EQ (knob.getTooltip(), "Drive");
}

TEST (Knob, DragOf110PixelsFromTheMinimumReachesTheMiddleAsOneGesture)
{
    LN27AudioProcessor processor;
    KnobRig rig (processor, "input");
    // Set before the counter is created, so that this change and its notifications stay out of the
    // counts.
    setPlain (rig.parameter, -24.0f);
    GestureCounter gestures { &rig.parameter };

    auto& mouse = *rig.mouse;
    mouse.nextClick();
    mouse.move ({ 45.0f, 30.0f });
    mouse.down ({ 45.0f, 30.0f });
    // The press alone opens the gesture, before any value has moved, so a host sees the begin
    // ahead of the first change.
    EXPECT_EQ (gestures.begins, 1);
    for (int i = 1; i <= 10; ++i)                       // leaves the knob's top edge on the way
        mouse.drag ({ 45.0f, 30.0f - 11.0f * (float) i });
    // The drag has left the knob's bounds by now, and the gesture must still be open: it ends with
    // the button, not with the edge.
    EXPECT_EQ (gestures.ends, 0);
    mouse.up ({ 45.0f, -80.0f });

    // Ten steps of 11 pixels go from y 30 to y -80. Those 110 pixels cover half of the 48 between
    // -24 and 24, so the value lands at 0 and the full range takes 220 pixels.
    EXPECT_NEAR (plainValue (rig.parameter), 0.0f, 0.051f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_TRUE (gestures.balanced());
}

TEST (Knob, ShiftDragUsesTheVelocityMode)
{
    LN27AudioProcessor processor;
    KnobRig rig (processor, "input");
    setPlain (rig.parameter, -24.0f);
    GestureCounter gestures { &rig.parameter };

    auto& mouse = *rig.mouse;
    mouse.nextClick();
    mouse.move ({ 45.0f, 30.0f });
    // Shift goes down before the press, so that the drag has the modifier from its first event.
    mouse.setShift (true);
    mouse.down ({ 45.0f, 30.0f });
    // The whole distance is sent as one event because the velocity mode scales a move by its size;
    // ten small steps would give another result. The expected value is -24 + 0.12 * 48 = -18.24,
    // far from the 0 that an absolute drag of the same length reaches.
    mouse.drag ({ 45.0f, -80.0f });
    mouse.up ({ 45.0f, -80.0f });
    // Also clears the global modifier state, which would otherwise stay set for whatever reads it
    // next.
    mouse.setShift (false);

    // The velocity mode warps the real pointer; park it where no test window lies.
    juce::Desktop::setMousePosition ({ 1, 1 });

    // One 110-pixel step at sensitivity 0.6, threshold 1, offset 0.08 moves 0.12 of the range,
    // not the half an absolute drag gives.
    EXPECT_NEAR (plainValue (rig.parameter), -24.0f + 0.12f * 48.0f, 0.2f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_TRUE (gestures.balanced());
}

TEST (Knob, TypedValueGoesThroughTheParametersParserAsOneGesture)
{
    LN27AudioProcessor processor;
    KnobRig rig (processor, "threshold");
    GestureCounter gestures { &rig.parameter };

    rig.typeValue ("-12.5");
    EXPECT_FLOAT_EQ (plainValue (rig.parameter), -12.5f);
    // The count includes the click that opened the field, so that click must not begin a gesture
    // of its own.
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_TRUE (gestures.balanced());

    gestures.reset();
    // The unit is typed along with the number, and the parser has to read past it.
    rig.typeValue ("-7 dB");
    EXPECT_NEAR (plainValue (rig.parameter), -7.0f, 1e-4f);
    EXPECT_EQ (gestures.begins, 1);

    gestures.reset();
    rig.typeValue ("-7");                 // the value it already has: nothing to do
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_TRUE (gestures.balanced());
}

// Each row types a text into the field and checks where the parameter ends up. What matters is
// that neither odd text nor a huge number can put NaN, infinity or an out-of-range value into the
// parameter.
TEST (Knob, UnreadableTypedTextLeavesTheParameterFiniteAndInRange)
{
    LN27AudioProcessor processor;
    KnobRig rig (processor, "input");
    GestureCounter gestures { &rig.parameter };

    const struct { const char* text; float expected; } table[] =
    {
        { "abc",   0.0f },     // no digits read as 0
        { "",      0.0f },
        { "nan",   0.0f },
        { "inf",   0.0f },
        { "1e999", 24.0f },    // the parser keeps the digits: 1999, clamped by the range
        { "-1e999", -24.0f },
        { "99999999999999999999999999999999999999999999999", 24.0f },   // beyond float: infinity, clamped
        { "-5000", -24.0f },
        { "--+", 0.0f },
    };

    for (auto& row : table)
    {
        // Starts each row from 5, which is none of the expected results, so an entry that was
        // silently ignored would show up as a wrong value.
        setPlain (rig.parameter, 5.0f);
        gestures.reset();
        rig.typeValue (row.text);

        const auto v = plainValue (rig.parameter);
        EXPECT_TRUE (std::isfinite (v)) << row.text;
        EXPECT_GE (v, -24.0f) << row.text;
        EXPECT_LE (v, 24.0f) << row.text;
        EXPECT_NEAR (v, row.expected, 1e-4f) << row.text;
        // At most one gesture rather than exactly one: the number of begins is not fixed here, but
        // whatever opens has to close.
        EXPECT_LE (gestures.begins, 1) << row.text;
        EXPECT_TRUE (gestures.balanced()) << row.text;
        EXPECT_FALSE (rig.knob->isMouseButtonDown());
    }
}

// Uses a bare knob without an attachment, so the test can supply its own text function, which
// turns "inf" into infinity and anything else into NaN. With no parameter present, the drag
// callbacks show whether a gesture would have started.
TEST (Knob, ATextThatParsesToNonFiniteKeepsTheValueWithoutAGesture)
{
    ln27ui::Knob knob ("tip");
    knob.setRange (-24.0, 24.0, 0.1);
    // The starting value is not 0, so a knob that fell back to 0 could not be mistaken for one
    // that kept its value.
    knob.setValue (3.0, juce::dontSendNotification);
    knob.valueFromTextFunction = [] (const juce::String& t) { return t == "inf" ? (double) infValue : (double) nanValue; };

    int starts = 0, ends = 0;
    knob.onDragStart = [&] { ++starts; };
    knob.onDragEnd = [&] { ++ends; };

    for (auto* text : { "x", "inf" })
    {
        EXPECT_EQ (knob.getValueFromText (text), 3.0);
        auto* box = valueBoxOf (knob);
        ASSERT_NE (box, nullptr);
        // Setting the label's text with a synchronous notification takes the route of a finished
        // edit, with no window or message loop needed.
        box->setText (text, juce::sendNotificationSync);
        EXPECT_EQ (knob.getValue(), 3.0) << text;
    }

    EXPECT_EQ (starts, 0);
    EXPECT_EQ (ends, 0);
}

TEST (Knob, DoubleClickResetsToTheDefault)
{
    LN27AudioProcessor processor;
    KnobRig rig (processor, "threshold");
    setPlain (rig.parameter, -20.0f);
    GestureCounter gestures { &rig.parameter };

    rig.mouse->doubleClick ({ 45.0f, 30.0f });

    // -3 is the threshold's default, which the attachment gave the knob as its double-click value.
    EXPECT_FLOAT_EQ (plainValue (rig.parameter), -3.0f);
    // A double-click has two presses and a reset, so more than one gesture may be made. The test
    // fixes just that there is at least one and that none is nested or left open.
    EXPECT_GE (gestures.begins, 1);
    EXPECT_TRUE (gestures.balanced());
}

TEST (Knob, StrayReleasesAndCutShortDragsLeaveNoGestureOpen)
{
    LN27AudioProcessor processor;

    {   // A release that never had its press.
        KnobRig rig (processor, "input");
        GestureCounter gestures { &rig.parameter };
        rig.knob->mouseUp (eventAt (*rig.knob, { 45.0f, 30.0f }));
        // Ending a drag that never began must stay silent too, since an end without a begin would
        // leave the host's gesture count wrong.
        rig.knob->endDrag();
        EXPECT_EQ (gestures.begins, 0);
        EXPECT_EQ (gestures.ends, 0);
    }

    {   // The owner ends the drag before the attachment and the knob go, mouse still down.
        KnobRig rig (processor, "input");
        GestureCounter gestures { &rig.parameter };
        rig.mouse->nextClick();
        rig.mouse->move ({ 45.0f, 30.0f });
        rig.mouse->down ({ 45.0f, 30.0f });
        rig.mouse->drag ({ 45.0f, 10.0f });
        EXPECT_EQ (gestures.openGestures(), 1);

        // endDrag has to come first, while the attachment can still pass the end on to the
        // parameter. After that the attachment, mouse and window go before the knob they refer to,
        // and the rig's destructor finds the knob null and skips it.
        rig.knob->endDrag();
        rig.attachment.reset();
        rig.mouse.reset();
        rig.host.reset();
        rig.knob->setLookAndFeel (nullptr);
        rig.knob.reset();
        EXPECT_TRUE (gestures.balanced());
    }

    {   // A knob destroyed while its button is down tells its listeners the drag is over.
        auto knob = std::make_unique<ln27ui::Knob> ("tip");
        knob->setRange (0.0, 1.0);
        int starts = 0, ends = 0;
        knob->onDragStart = [&] { ++starts; };
        knob->onDragEnd = [&] { ++ends; };

        DesktopHost host (*knob, 90, 100);
        Mouse mouse (host);
        mouse.nextClick();
        mouse.move ({ 45.0f, 30.0f });
        mouse.down ({ 45.0f, 30.0f });
        mouse.drag ({ 45.0f, 20.0f });
        EXPECT_EQ (starts, 1);
        EXPECT_EQ (ends, 0);

        // The knob is taken out of the window and destroyed with the button still down, so its own
        // destruction is the one chance to report the end.
        host.holder.removeChildComponent (knob.get());
        knob.reset();
        // The late release reaches a window that no longer holds the knob. The count has to stay
        // at 1: a second end would be as wrong as none.
        mouse.up ({ 45.0f, 20.0f });
        EXPECT_EQ (ends, 1);
    }
}

//==============================================================================
TEST (ChoiceSelector, SegmentUnderTheMouse)
{
    // The width is split evenly, so 150 over 5 gives segments of 30: x 75 is 2.5 segments in and
    // falls in segment 2, and 119.99 still falls in 3. Positions beyond either side go to the
    // nearest end. NaN, a width that is not positive and a count of 0 all give 0, so a caller with
    // no segments must not use the result as an index.
    const struct { float x, width; int count, expected; } table[] =
    {
        { -10.0f,   150.0f, 5, 0 },
        { -0.1f,    150.0f, 5, 0 },
        { 0.0f,     150.0f, 5, 0 },
        { 29.9f,    150.0f, 5, 0 },
        { 30.0f,    150.0f, 5, 1 },
        { 75.0f,    150.0f, 5, 2 },
        { 119.99f,  150.0f, 5, 3 },
        { 149.9f,   150.0f, 5, 4 },
        { 150.0f,   150.0f, 5, 4 },    // the right edge is the last segment
        { 1.0e9f,   150.0f, 5, 4 },
        { infValue,      150.0f, 5, 4 },
        { -infValue,     150.0f, 5, 0 },
        { nanValue,      150.0f, 5, 0 },
        { 60.0f,    90.0f,  3, 2 },
        { 44.9f,    90.0f,  3, 1 },
        { 10.0f,    0.0f,   5, 0 },    // no width
        { 10.0f,    -20.0f, 5, 0 },
        { 10.0f,    150.0f, 0, 0 },    // no segments
        { 10.0f,    nanValue,    5, 0 },
    };

    for (auto& row : table)
        EXPECT_EQ (ln27ui::segmentIndexAt (row.x, row.width, row.count), row.expected)
            << row.x << " in " << row.width << " / " << row.count;
}

// The selector acts on the press, not the release, and its gesture is already closed while the
// button is still down. The releases and the repeat press that follow must therefore add nothing
// to the count.
TEST (ChoiceSelector, PressSelectsAtOnceAsOneGestureAndARepeatPressMakesNone)
{
    LN27AudioProcessor processor;
    auto& ratio = param (processor, "ratio");
    ln27ui::ChoiceSelector selector (ratio, { "2:1", "4:1", "8:1", "20:1", "SLAM" }, "Ratio");
    DesktopHost host (selector, 150, 24);
    Mouse mouse (host);
    GestureCounter gestures { &ratio };

    EXPECT_EQ (selector.index, 0);
    EXPECT_EQ (selector.getTitle(), "Ratio");

    mouse.nextClick();
    mouse.move ({ 75.0f, 12.0f });
    mouse.down ({ 75.0f, 12.0f });
    EXPECT_EQ (juce::roundToInt (plainValue (ratio)), 2);   // 8:1, before the release
    EXPECT_EQ (selector.index, 2);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_TRUE (gestures.balanced());
    mouse.up ({ 75.0f, 12.0f });
    EXPECT_EQ (gestures.begins, 1);

    // x 80 is 2.67 segments in, still segment 2, so the parameter already has this value.
    mouse.click ({ 80.0f, 12.0f });                            // same segment again
    EXPECT_EQ (gestures.begins, 1);

    mouse.click ({ 149.0f, 23.0f });                           // the last one, at its last pixel
    EXPECT_EQ (selector.hoverIndex, 4);
    EXPECT_EQ (juce::roundToInt (plainValue (ratio)), 4);
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_TRUE (gestures.balanced());

    // A change made elsewhere reaches the index.
    setPlain (ratio, 1.0f);
    // No message loop runs between the change and this check, so a change made on this thread has
    // to reach the index within the call itself.
    EXPECT_EQ (selector.index, 1);
}

TEST (ChoiceSelector, HoverFollowsTheMouseAndClearsOnExit)
{
    LN27AudioProcessor processor;
    ln27ui::ChoiceSelector selector (param (processor, "colour"), { "WARM", "NEUTRAL", "BITE" }, "Character");
    DesktopHost host (selector, 90, 24);
    Mouse mouse (host);

    // -1 means that no segment is under the mouse.
    EXPECT_EQ (selector.hoverIndex, -1);
    EXPECT_EQ (selector.index, 1);   // Neutral

    for (auto [x, expected] : { std::pair { 5.0f, 0 }, { 40.0f, 1 }, { 85.0f, 2 }, { 35.0f, 1 } })
    {
        mouse.move ({ x, 12.0f });
        EXPECT_EQ (selector.hoverIndex, expected) << x;
    }

    // The selector is 90 wide and the window 110, with the selector starting at 10. So 95 is past
    // the selector's edge but still inside the window, which lets JUCE send a real exit.
    mouse.move ({ 95.0f, 12.0f });   // into the window's margin: the selector is left
    EXPECT_EQ (selector.hoverIndex, -1);
}

TEST (ChoiceSelector, DestroyedWithTheButtonDownLeavesNoGestureOpen)
{
    LN27AudioProcessor processor;
    auto& mode = param (processor, "gainMode");
    GestureCounter gestures { &mode };

    {
        auto selector = std::make_unique<ln27ui::ChoiceSelector> (mode, juce::StringArray { "OFF", "LINK", "AUTO" }, "Gain");
        DesktopHost host (*selector, 90, 24);
        Mouse mouse (host);
        mouse.nextClick();
        mouse.move ({ 10.0f, 12.0f });
        mouse.down ({ 10.0f, 12.0f });
        // Dragging far to the right must not select anything: only the press at x 10 counts, and
        // it chose OFF.
        mouse.drag ({ 200.0f, 12.0f });
        // The selector goes while JUCE still regards it as being pressed, and the release then
        // comes to a window without it. Since the gesture was closed within the press, nothing is
        // left to end.
        host.holder.removeChildComponent (selector.get());
        selector.reset();
        mouse.up ({ 200.0f, 12.0f });
    }

    EXPECT_EQ (juce::roundToInt (plainValue (mode)), 0);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_TRUE (gestures.balanced());
}

TEST_P (SkinTest, SelectorSegmentLitAndDimmed)
{
    LN27AudioProcessor processor;
    auto& ratio = param (processor, "ratio");
    setPlain (ratio, 2.0f);
    ln27ui::ChoiceSelector selector (ratio, { "2:1", "4:1", "8:1", "20:1", "SLAM" }, "Ratio");
    selector.setBounds (0, 0, 150, 24);

    // Against a ground of the other brightness, so the dimming shows in every channel.
    const auto bg = light() ? juce::Colours::black : juce::Colours::white;
    // Both images show the same selector over the same ground, so the dimming is the one
    // difference between them and can be measured pixel by pixel.
    const auto plain = snapshot (selector, bg);
    selector.setDimmed (true);
    const auto dimmed = snapshot (selector, bg);

    // Keys 26 wide with gaps of 5: key i starts at 31 i. Probe the body right of LED and label.
    const auto unlit = plain.getPixelAt (23, 4);

    for (int i = 0; i < 5; ++i)
    {
        const auto p = plain.getPixelAt (31 * i + 23, 4);

        // The ratio was set to 2, so key 2 is the lit one. The others must match the first key's
        // pixel almost exactly, which also shows that the probe hits the same spot on every key.
        if (i == 2)
            EXPECT_LT (lightness (p), lightness (unlit) - 5.0f) << "the lit key is pressed in and darker";
        else
            EXPECT_LE (colourDistance (p, unlit), 2) << i;

        // Dimming draws the selector at 0.45 opacity, so each pixel lies 45 % of the way from the
        // ground to its undimmed colour: over black, a channel of 200 would come out as 90.
        EXPECT_NEAR (mixFraction (dimmed.getPixelAt (31 * i + 23, 4), bg, p), 0.45f, 0.03f) << i;
    }
}

//==============================================================================
TEST_P (SkinTest, KeyLitPredicateOverridesTheToggleState)
{
    // While no predicate is set, the LED follows the toggle state. Once isLit is set, its answer
    // wins in both directions, which the steps below check with the toggle on and then off.
    ux::Key key ("LEARN", true, 0);
    key.setBounds (0, 0, 70, 24);
    const auto bg = ln27ui::skin.panelTop;

    EXPECT_EQ (key.fontSize, 9.5f);
    EXPECT_EQ (key.ledColour, ln27ui::ledRed);
    EXPECT_EQ (key.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // LED centre (13.5, 11.25), diameter 5.5.
    auto led = [&] { return snapshot (key, bg).getPixelAt (14, 12); };
    const juce::Colour off (0xff3a2a28);

    // The probed pixel's centre, (14.5, 12.5), is about 1.6 from the LED's centre and so well
    // inside its radius of 2.75. Each call renders the key afresh, so a changed state shows
    // without a repaint.
    EXPECT_LE (colourDistance (led(), off), 12);
    key.setToggleState (true, juce::dontSendNotification);
    EXPECT_LE (colourDistance (led(), ln27ui::ledRed), 12);

    key.isLit = [] { return false; };
    EXPECT_LE (colourDistance (led(), off), 12);
    key.setToggleState (false, juce::dontSendNotification);
    key.isLit = [] { return true; };
    EXPECT_LE (colourDistance (led(), ln27ui::ledRed), 12);

    key.ledColour = juce::Colours::lime;
    EXPECT_LE (colourDistance (led(), juce::Colours::lime), 12);
}

TEST_P (SkinTest, ArrowKeysDrawATriangleAndNoLabel)
{
    const auto bg = ln27ui::skin.panelTop;
    // The light skin takes the arrow's colour from its own text colour, while the dark one expects
    // a fixed shade.
    const auto labelColour = light() ? ln27ui::skin.textNormal : juce::Colour (0xffdfe4ea);

    // The last argument picks the face: -1 draws a left arrow, 1 a right arrow and 0 the text.
    ux::Key left ("PREV", false, -1), leftOther ("SOMETHING ELSE", false, -1), right ("NEXT", false, 1), labelled ("PREV", false, 0);
    for (auto* k : { &left, &leftOther, &right, &labelled })
        k->setBounds (0, 0, 70, 24);

    const auto l = snapshot (left, bg), lo = snapshot (leftOther, bg), r = snapshot (right, bg), t = snapshot (labelled, bg);

    // Centre (35, 11.25); the left triangle's tip at x 30, its base at x 38.5 from y 6.25 to 16.25.
    EXPECT_LE (colourDistance (l.getPixelAt (36, 11), labelColour), 4);
    EXPECT_GT (colourDistance (l.getPixelAt (40, 11), labelColour), 10);
    EXPECT_LE (colourDistance (r.getPixelAt (33, 11), labelColour), 4);
    // The right arrow is the left one mirrored about x 35, so its probes are mirrored as well:
    // pixel 36 becomes 33 inside the triangle, and 40 becomes 29 outside it.
    EXPECT_GT (colourDistance (r.getPixelAt (29, 11), labelColour), 10);

    // Two left arrows with different texts must match in every pixel. The comparison with a
    // labelled key proves that a label would have shown, so the first result cannot come from text
    // that never draws.
    int differing = 0, differingFromLabel = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 70; ++x)
        {
            differing += l.getPixelAt (x, y) != lo.getPixelAt (x, y) ? 1 : 0;
            differingFromLabel += l.getPixelAt (x, y) != t.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_EQ (differing, 0);               // whatever its text
    EXPECT_GT (differingFromLabel, 20);
}

//==============================================================================
TEST (LinkGlyph, ClicksCycleOffAndLinkAndNeverSelectAuto)
{
    LN27AudioProcessor processor;
    auto& gainMode = param (processor, "gainMode");
    ln27ui::LinkGlyph glyph (gainMode);
    DesktopHost host (glyph, 40, 34);
    Mouse mouse (host);
    GestureCounter gestures { &gainMode };

    EXPECT_EQ (glyph.modeIndex, 2);   // the parameter's default, Auto
    EXPECT_EQ (glyph.getTitle(), "Link Input and Output");

    // A click on either LINK or AUTO goes to OFF, and a click on OFF goes to LINK. AUTO can
    // therefore be left by clicking but not reached.
    const int expected[] = { 0, 1, 0, 1 };   // AUTO -> OFF -> LINK -> OFF -> LINK
    for (int i = 0; i < 4; ++i)
    {
        mouse.click ({ 20.0f, 17.0f });
        EXPECT_EQ (juce::roundToInt (plainValue (gainMode)), expected[i]) << i;
        EXPECT_EQ (glyph.modeIndex, expected[i]) << i;
        EXPECT_EQ (gestures.begins, i + 1);
        EXPECT_TRUE (gestures.balanced());
    }

    // Pressed inside, released outside: nothing changes.
    mouse.nextClick();
    mouse.move ({ 20.0f, 17.0f });
    mouse.down ({ 20.0f, 17.0f });
    mouse.drag ({ 40.0f, 17.0f });          // x 40 is the first column outside
    mouse.up ({ 40.0f, 17.0f });
    EXPECT_EQ (juce::roundToInt (plainValue (gainMode)), 1);
    EXPECT_EQ (gestures.begins, 4);

    // The same again across the top edge. LINK is still selected, so a release that wrongly
    // counted would show as 0.
    mouse.nextClick();
    mouse.down ({ 20.0f, 17.0f });
    mouse.drag ({ 20.0f, -3.0f });
    mouse.up ({ 20.0f, -3.0f });
    EXPECT_EQ (juce::roundToInt (plainValue (gainMode)), 1);

    // A release without a press still makes only a complete gesture.
    glyph.mouseUp (eventAt (glyph, { 5.0f, 5.0f }));
    EXPECT_EQ (juce::roundToInt (plainValue (gainMode)), 0);
    EXPECT_TRUE (gestures.balanced());

    // Host automation to Auto shows as Auto.
    setPlain (gainMode, 2.0f);
    EXPECT_EQ (glyph.modeIndex, 2);
}

TEST_P (SkinTest, LinkGlyphStates)
{
    LN27AudioProcessor processor;
    auto& gainMode = param (processor, "gainMode");
    ln27ui::LinkGlyph glyph (gainMode);
    glyph.setBounds (0, 0, 40, 34);
    const auto bg = ln27ui::skin.panelTop;

    // One glyph serves all three images: setting the parameter updates its mode before it is
    // drawn.
    auto renderIn = [&] (float mode) { setPlain (gainMode, mode); return snapshot (glyph, bg); };
    const auto off = renderIn (0.0f), link = renderIn (1.0f), autoMode = renderIn (2.0f);

    // cx 20, cy 17. The first link's top edge runs at y 13.5 (x 12.5 .. 18.5 when linked,
    // 9.5 .. 15.5 apart): pixel (13, 13) is on it in both states.
    EXPECT_LE (colourDistance (link.getPixelAt (13, 13), ln27ui::creamAccent), 40);
    EXPECT_LE (colourDistance (off.getPixelAt (13, 13), ln27ui::resizerGrey), 40);

    // The faint pill (5 .. 35, 8 .. 26) shows only when linked.
    const auto pillPixel = link.getPixelAt (7, 24);
    // The pill is the accent colour at 41/255 opacity, so its pixel lies about 0.16 of the way
    // from the ground to the accent.
    EXPECT_NEAR (mixFraction (pillPixel, bg, ln27ui::creamAccent), 41.0f / 255.0f, 0.03f);
    EXPECT_EQ (off.getPixelAt (7, 24), bg);

    // Linked, the first link's top right corner passes x 20 at y 13.8; apart, nothing is there.
    EXPECT_GT (colourDistance (link.getPixelAt (20, 13), bg), 30);
    EXPECT_LE (colourDistance (off.getPixelAt (20, 13), bg), 3);

    // AUTO writes its word below the links (from y cy + 7 = 24); LINK does not.
    auto inkBelow = [&] (const juce::Image& image)
    {
        int n = 0;
        // Starts at row 27 because the linked pill reaches down to y 26 and would otherwise be
        // counted as ink in the LINK image.
        for (int y = 27; y < 34; ++y)
            for (int x = 0; x < 40; ++x)
                n += colourDistance (image.getPixelAt (x, y), bg) > 8 ? 1 : 0;
        return n;
    };
    EXPECT_GT (inkBelow (autoMode), 10);
    EXPECT_EQ (inkBelow (link), 0);
}

//==============================================================================
TEST (HarmonicPrint, EasingTable)
{
    // Each call moves the shown level part of the way to its target: 0.4 of the distance when
    // rising, 0.08 when falling. From -120 towards -20 that is 0.4 * 100 = 40, giving -80; from
    // -20 towards -60 it is 0.08 * 40 = 3.2, giving -23.2. An inactive print heads for -120
    // whatever level it is given.
    const struct { float shown, level; bool active; float expected; } table[] =
    {
        { -120.0f, -20.0f,  true,  -80.0f },    // 0.4 of the way up
        { -80.0f,  -20.0f,  false, -83.2f },    // inactive: 0.08 of the way down to -120
        { -80.0f,  -80.0f,  true,  -80.0f },
        { -20.0f,  -60.0f,  true,  -23.2f },    // falling, 0.08
        { -120.0f, nanValue,     true,  -120.0f },   // unreadable levels count as silence
        { -120.0f, infValue,     true,  -120.0f },
        { -50.0f,  -infValue,    true,  -55.6f },
        { nanValue,     -20.0f,  true,  -80.0f },
        { -120.0f, 500.0f,  true,  128.0f },    // stored as eased, not clamped
    };

    for (auto& row : table)
        EXPECT_NEAR (ln27ui::easeHarmonicLevel (row.shown, row.level, row.active), row.expected, 1e-3f)
            << row.shown << " -> " << row.level << (row.active ? " active" : " inactive");

    ln27ui::HarmonicPrint print;
    EXPECT_EQ (print.levelDb, -120.0f);
    print.setLevel (-20.0f, true);
    EXPECT_NEAR (print.levelDb, -80.0f, 1e-4f);
    // The level of 0 is ignored because the print is inactive: it falls 0.08 of the 40 between -80
    // and -120.
    print.setLevel (0.0f, false);
    EXPECT_NEAR (print.levelDb, -83.2f, 1e-4f);
    // A single NaN that got into the stored level would spoil each later step, since every step
    // starts from the last one.
    for (int i = 0; i < 1000; ++i)
        print.setLevel (nanValue, true);
    EXPECT_TRUE (std::isfinite (print.levelDb));
}

TEST (HarmonicPrint, LitCountTable)
{
    // The rows fit twelve segments spread over -60 to -15 and rounded to the nearest: -35 gives 25
    // / 45 * 12 = 6.67 and lights 7, while -36 gives 6.4 and lights 6. Beyond those ends the count
    // stays at 0 or 12, and NaN lights none.
    const struct { float level; int lit; } table[] =
    {
        { -120.0f, 0 }, { -60.0f, 0 }, { -59.0f, 0 }, { -56.0f, 1 }, { -37.5f, 6 }, { -36.0f, 6 },
        { -35.0f, 7 }, { -15.0f, 12 }, { -16.0f, 12 }, { 0.0f, 12 }, { 200.0f, 12 },
        { infValue, 12 }, { -infValue, 0 }, { nanValue, 0 },
    };

    for (auto& row : table)
        EXPECT_EQ (ln27ui::harmonicLitCount (row.level), row.lit) << row.level;
}

TEST (HarmonicPrint, RepaintsOnlyWhenTheShownLevelMovesMoreThanTheStep)
{
    ln27ui::HarmonicPrint print;
    print.setBounds (0, 0, 166, 20);
    // Needed for the spy to see anything: JUCE drops a repaint of an invisible component before it
    // asks the cached image.
    print.setVisible (true);
    // The component owns the spy, so the reference is good for as long as the print lives and must
    // not be deleted here.
    auto& spy = RepaintSpy::installOn (print);

    // The rows bracket the step from both sides: a move of 0.04 must not repaint and one of 0.08
    // must. Rising by 0.4 of 0.1 gives the 0.04, and falling by 0.08 of 1 gives the 0.08.
    const struct { float start, level; bool active; bool repaints; } table[] =
    {
        { -120.0f, -120.0f, false, false },   // already there
        { -120.0f, -20.0f,  true,  true },
        { -60.0f,  -59.9f,  true,  false },   // moves 0.04
        { -60.0f,  -59.8f,  true,  true },    // moves 0.08
        { -60.0f,  -60.5f,  true,  false },   // down 0.04
        { -60.0f,  -61.0f,  true,  true },    // down 0.08
        { -60.0f,  -61.0f,  false, true },    // inactive: 0.08 of 60
    };

    for (auto& row : table)
    {
        // Writes the level directly, past the easing, so that each row starts exactly where its
        // arithmetic assumes.
        print.levelDb = row.start;
        spy.requests = 0;
        print.setLevel (row.level, row.active);
        EXPECT_EQ (spy.requests > 0, row.repaints) << row.start << " -> " << row.level;
    }
}

TEST_P (SkinTest, HarmonicPrintLightsItsSegments)
{
    ln27ui::HarmonicPrint print;
    print.setBounds (0, 0, 166, 20);   // segments 12 wide at x = 14 i, y 7.5 .. 12.5
    const auto bg = ln27ui::skin.panelTop;

    for (auto [level, expected] : { std::pair { -37.5f, 6 }, { -120.0f, 0 }, { -10.0f, 12 }, { -35.0f, 7 } })
    {
        print.levelDb = level;
        const auto image = snapshot (print, bg);

        int lit = 0;
        for (int i = 0; i < 12; ++i)
        {
            // Probes the middle of each segment. A lit one is almost the full accent colour, while
            // an unlit one shows it at 26/255, about 0.1, so 0.9 separates the two clearly.
            const auto f = mixFraction (image.getPixelAt (14 * i + 6, 10), bg, ln27ui::creamAccent);
            if (f > 0.9f)
                ++lit;
            else
                EXPECT_NEAR (f, 26.0f / 255.0f, 0.03f) << i;
        }
        EXPECT_EQ (lit, expected) << level;
    }

    // Twelve segments need eleven gaps of 2, which is 22 pixels, so a width of 10 leaves nothing
    // for the segments.
    print.setBounds (0, 0, 10, 4);   // narrower than its gaps: draws nothing
    EXPECT_EQ (snapshot (print, bg).getPixelAt (2, 2), bg);
}

//==============================================================================
TEST_P (SkinTest, ReviewSheet)
{
    LN27AudioProcessor processor;
    ln27ui::Look look;
    const auto bg = ln27ui::skin.panelTop;

    setPlain (param (processor, "ratio"), 2.0f);
    ln27ui::ChoiceSelector ratio (param (processor, "ratio"), { "2:1", "4:1", "8:1", "20:1", "SLAM" }, "Ratio");
    ln27ui::ChoiceSelector ratioDim (param (processor, "ratio"), { "2:1", "4:1", "8:1", "20:1", "SLAM" }, "Ratio");
    ln27ui::ChoiceSelector colour (param (processor, "colour"), { "WARM", "NEUTRAL", "BITE" }, "Character");
    ratio.setBounds (0, 0, 200, 24);
    // Set by hand, since there is no window or mouse here to cause a hover.
    ratio.hoverIndex = 3;
    ratioDim.setBounds (0, 0, 200, 24);
    ratioDim.setDimmed (true);
    colour.setBounds (0, 0, 150, 24);

    ux::Key learn ("LEARN", true, 0), learnLit ("LEARN", true, 0), prev ("PREV", false, -1), next ("NEXT", false, 1),
            plain ("FAST", false, 0), disabled ("AUTO", true, 0);
    learnLit.isLit = [] { return true; };
    disabled.setEnabled (false);
    for (auto* k : { &learn, &learnLit, &prev, &next, &plain, &disabled })
        k->setBounds (0, 0, 70, 24);

    ln27ui::LinkGlyph linkOff (param (processor, "gainMode")), linkOn (param (processor, "gainMode")), linkAuto (param (processor, "gainMode"));
    // The three glyphs share one parameter, so setting that would put them all in the same mode.
    // Writing modeIndex directly lets each show its own.
    linkOff.modeIndex = 0;
    linkOn.modeIndex = 1;
    linkAuto.modeIndex = 2;
    for (auto* l : { &linkOff, &linkOn, &linkAuto })
        l->setBounds (0, 0, 40, 34);

    ln27ui::HarmonicPrint printLow, printMid, printFull;
    // Chosen to show nearly empty, half lit and full: by the count checked above, these levels
    // light 1, 6 and 12 segments.
    printLow.levelDb = -55.0f;
    printMid.levelDb = -37.5f;
    printFull.levelDb = -12.0f;
    for (auto* p : { &printLow, &printMid, &printFull })
        p->setBounds (0, 0, 166, 20);

    setPlain (param (processor, "threshold"), -12.0f);
    ln27ui::Knob knob ("Threshold");
    knob.setLookAndFeel (&look);
    knob.getProperties().set ("dia", 54);
    // Declared after the knob, so it is destroyed first and can still take its listener off the
    // knob.
    juce::SliderParameterAttachment attachment (param (processor, "threshold"), knob, nullptr);
    knob.setBounds (0, 0, 90, 100);

    const auto sheet = renderImage (960, 560, bg, [&] (juce::Graphics& g)
    {
        auto at = [&] (juce::Component& c, int x, int y)
        {
            // Restores the origin when the lambda returns, so each position is measured from the
            // sheet's corner and not from the control drawn before.
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (x, y);
            c.paintEntireComponent (g, false);
        };

        at (ratio, 10, 10);
        at (ratioDim, 10, 44);
        at (colour, 230, 10);
        at (learn, 10, 90);
        at (learnLit, 90, 90);
        at (prev, 170, 90);
        at (next, 250, 90);
        at (plain, 330, 90);
        at (disabled, 410, 90);
        at (linkOff, 10, 130);
        at (linkOn, 60, 130);
        at (linkAuto, 110, 130);
        at (printLow, 170, 140);
        at (printMid, 170, 164);
        at (printFull, 170, 188);
        at (knob, 380, 130);
    }, 2.0f);

    // The skin is part of the name, so the light and dark runs don't overwrite each other's sheet.
    // The check covers the writing of the image, not what it looks like.
    EXPECT_TRUE (writeReviewPng (sheet, juce::String ("controls-") + skinName (light())));
    knob.setLookAndFeel (nullptr);
}

// Bool() supplies false and true, so each SkinTest body runs once with the dark skin and once with
// the light one.
INSTANTIATE_TEST_SUITE_P (Skins, SkinTest, ::testing::Bool(), skinParamName);
