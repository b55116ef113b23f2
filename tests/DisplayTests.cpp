/*
 * Checks how a level display and its layer switches turn decibel values into positions, colours
 * and texts, and mouse movement back into parameter values. The first group calls the free mapping
 * functions with tables of numbers. The mouse group sends events to a display bound to a real
 * processor and watches both the parameter values and the begin and end of each change gesture.
 * The skin group sets the display's public fields by hand, paints it into an image and probes
 * single pixels, once for each skin. Hit tests depend on the graph area learnt while painting, so
 * a display has to be painted before mouse positions mean anything to it.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "ReviewRender.h"

#include "ui/Display.h"
#include "ui/DrawKit.h"
#include "ui/Fonts.h"
#include "ui/JuceCompat.h"
#include "ui/LayerSelector.h"
#include "ui/Skin.h"

#include <cmath>
#include <limits>

using namespace ln27test;

namespace
{
    // NaN compares false with everything, so a plain range clamp can let it through, while an
    // infinity ends at one of the limits. That is why the tables give NaN a row and an expected
    // value of its own.
    constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();
    constexpr float infValue = std::numeric_limits<float>::infinity();

    // A 400 x 280 Display plots into (40, 10, 350, 250).
    const juce::Rectangle<float> graph (40.0f, 10.0f, 350.0f, 250.0f);

    // Places a level on a 48 dB scale from +6 at the top to -42 at the bottom of the 250 high
    // graph: -30 dB gives 10 + 36 / 48 x 250 = 197.5. It does not clamp, and it is written out
    // here instead of calling levelToY, so the expected positions do not depend on the code under
    // test.
    float yOf (float db) { return 10.0f + (6.0f - db) / 48.0f * 250.0f; }

    // Overwrites the whole ring with one value per trace, which makes every trace a flat line. A
    // pixel probe then gives the same answer at any x, wherever the write index stands.
    void fill (ln27ui::Display& d, float gr, float in, float out)
    {
        for (int i = 0; i < ln27ui::Display::historySize; ++i)
            d.pushHistory (gr, in, out);
    }

    // The skin scope is a member, so the chosen skin is in force before a test body runs and lasts
    // until the fixture is destroyed. GetParam can already be used in the initialiser because the
    // framework sets the parameter before it constructs the fixture.
    struct DisplaySkinTest : ::testing::TestWithParam<bool>
    {
        bool light() const { return GetParam(); }
        ScopedSkin skinScope { GetParam() };
    };

    std::string skinParamName (const ::testing::TestParamInfo<bool>& info) { return skinName (info.param); }

    // A Display bound to a real processor's parameters, in a window, painted once so that it
    // knows its graph.
    struct DisplayRig
    {
        // The two references bind to parameters owned by the processor, which works because the
        // processor is declared before them and is therefore constructed first.
        DisplayRig()
            : input (param (processor, "input")), threshold (param (processor, "threshold"))
        {
            display = std::make_unique<ln27ui::Display>();
            display->inputParameter = &input;
            display->thresholdParameter = &threshold;
            // The display's own field and the parameter are both set to -20, since the tests aim
            // the mouse at yOf (-20) and also compare the parameter with -20.
            display->thresholdDb = -20.0f;
            setPlain (threshold, -20.0f);
            host = std::make_unique<DesktopHost> (*display, 400, 280);
            mouse = std::make_unique<Mouse> (*host);
            snapshot (*display, juce::Colours::black);
        }

        ~DisplayRig()
        {
            // Users go before what they use: the mouse refers to the host and the host to the
            // display. The processor goes last, as a member, so the display's parameter pointers
            // stay valid throughout. A test may already have destroyed the display, in which case
            // its reset does nothing.
            mouse.reset();
            host.reset();
            display.reset();
        }

        LN27AudioProcessor processor;
        juce::RangedAudioParameter& input;
        juce::RangedAudioParameter& threshold;
        std::unique_ptr<ln27ui::Display> display;
        std::unique_ptr<DesktopHost> host;
        std::unique_ptr<Mouse> mouse;
    };

    // Counts the pixels that differ from the background by more than the given colour distance; a
    // pixel exactly at that distance does not count. The threshold here is a colour distance, not
    // a level in decibels.
    int inkIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour bg, int threshold = 20)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += colourDistance (image.getPixelAt (x, y), bg) > threshold ? 1 : 0;
        return n;
    }
}

//==============================================================================
TEST (DisplayMapping, LevelAndReductionScales)
{
    // The level scale spans 48 dB over 250 units, so -12 dB lies 18 dB below the top: 10 + 18 / 48
    // x 250 = 103.75. Values beyond either end, infinities included, stop at the graph's edge.
    const struct { float db, y; } levels[] =
    {
        { 6.0f, 10.0f }, { 0.0f, 41.25f }, { -12.0f, 103.75f }, { -20.0f, 145.4167f }, { -42.0f, 260.0f },
        { 1000.0f, 10.0f }, { -1000.0f, 260.0f }, { infValue, 10.0f }, { -infValue, 260.0f },
        { nanValue, 260.0f },   // unreadable: silence
    };

    for (auto& row : levels)
        EXPECT_NEAR (ln27ui::levelToY (row.db, graph), row.y, 1e-3f) << row.db;

    // Reduction has a scale of its own, 24 dB over the same height, growing downwards from the
    // top: 6 dB gives 10 + 6 / 24 x 250 = 72.5. NaN goes to the top here but to the bottom for
    // levels, so in both cases it reads as nothing happening.
    const struct { float db, y; } reductions[] =
    {
        { 0.0f, 10.0f }, { 6.0f, 72.5f }, { 12.0f, 135.0f }, { 24.0f, 260.0f }, { 100.0f, 260.0f },
        { -5.0f, 10.0f }, { infValue, 260.0f }, { -infValue, 10.0f },
        { nanValue, 10.0f },    // unreadable: no reduction
    };

    for (auto& row : reductions)
        EXPECT_NEAR (ln27ui::gainReductionToY (row.db, graph), row.y, 1e-3f) << row.db;
}

TEST (DisplayMapping, TracesRunOldestFirstAcrossTheGraph)
{
    // The values run from 0 to -35.9 dB, inside the visible range, so none is clamped and each
    // entry has a height of its own. A trace that starts at the wrong entry therefore shows up in
    // the y comparison.
    float ring[360];
    for (int i = 0; i < 360; ++i)
        ring[i] = (float) -i / 10.0f;   // entry i at -i/10 dB

    // The write index names the oldest entry. Indices outside 0 to 359 are included because the
    // builder has to wrap them: 360 acts as 0, 719 and -1 both act as 359.
    for (int writeIndex : { 0, 1, 200, 359, 360, 719, -1 })
    {
        const auto points = ln27ui::buildLevelTrace (ring, writeIndex, graph);
        // This has to be an ASSERT: the lines below read the first, second and last point, which
        // would be undefined on a vector that is too short.
        ASSERT_EQ (points.size(), 360u);

        // The remainder of a negative number is negative in C++, so 360 is added before the second
        // modulo: -1 gives -1, then 359.
        const auto oldest = ((writeIndex % 360) + 360) % 360;
        EXPECT_FLOAT_EQ (points.front().x, 40.0f);
        EXPECT_FLOAT_EQ (points.back().x, 390.0f);
        // 360 points have 359 gaps between them, so the first lies exactly on the left edge and
        // the last exactly on the right edge.
        EXPECT_NEAR (points[1].x - points[0].x, 350.0f / 359.0f, 1e-4f);
        EXPECT_NEAR (points.front().y, ln27ui::levelToY (ring[oldest], graph), 1e-4f) << writeIndex;
        EXPECT_NEAR (points.back().y, ln27ui::levelToY (ring[(oldest + 359) % 360], graph), 1e-4f) << writeIndex;
    }

    const auto reduction = ln27ui::buildReductionTrace (ring, 5, graph);
    ASSERT_EQ (reduction.size(), 360u);
    EXPECT_NEAR (reduction[0].y, 10.0f, 1e-4f);   // negative reductions sit at the top
}

TEST (DisplayMapping, SmoothPathThroughTheMidpoints)
{
    // A curve needs at least two points; with none or one the result is an empty path rather than
    // a lone starting point.
    EXPECT_TRUE (ln27ui::makeSmoothPath ({}).isEmpty());
    EXPECT_TRUE (ln27ui::makeSmoothPath ({ { 1.0f, 2.0f } }).isEmpty());

    const std::vector<juce::Point<float>> points { { 0.0f, 0.0f }, { 10.0f, 0.0f }, { 10.0f, 10.0f } };
    const auto path = ln27ui::makeSmoothPath (points);

    // The path is flattened into short text steps so that the order, the kind and the coordinates
    // of its elements can be compared in one go.
    juce::Path::Iterator it (path);
    std::vector<juce::String> steps;
    while (it.next())
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: steps.push_back ("M " + juce::String (it.x1) + " " + juce::String (it.y1)); break;
            case juce::Path::Iterator::lineTo:          steps.push_back ("L " + juce::String (it.x1) + " " + juce::String (it.y1)); break;
            case juce::Path::Iterator::quadraticTo:     steps.push_back ("Q " + juce::String (it.x1) + " " + juce::String (it.y1) + " "
                                                                         + juce::String (it.x2) + " " + juce::String (it.y2)); break;
            // Neither kind belongs in an open curve made of quadratics, so the placeholder makes
            // the comparison below fail if one appears.
            case juce::Path::Iterator::cubicTo:
            case juce::Path::Iterator::closePath:       steps.push_back ("?"); break;
        }
    }

    // Each point but the last is the control point of a curve that ends halfway to the next one:
    // (10, 0) bends the curve that ends at (10, 5), the middle between it and (10, 10). A straight
    // line then covers the last half, so the path still reaches the final point.
    const std::vector<juce::String> expected { "M 0 0", "Q 0 0 5 0", "Q 10 0 10 5", "L 10 10" };
    EXPECT_EQ (steps, expected);
}

TEST (DisplayMapping, StatusPillTexts)
{
    // The separator dot takes two bytes in UTF-8, so the literal has to be decoded as UTF-8 to
    // become one character. The space after the second escape also ends it; a hex digit there
    // would be read as part of the escape.
    const juce::String out = juce::String::fromUTF8 ("COMPRESSOR OUT  \xc2\xb7  WEIGHT STILL SHAPING");

    // The rows fix the priority: bypass wins over everything, missing audio wins over a compressor
    // that is out, and an empty text means there is nothing to report.
    const struct { bool bypassed, hasAudio, compressorOn; juce::String text; } table[] =
    {
        { true,  false, false, "BYPASSED" },
        { true,  true,  true,  "BYPASSED" },
        { true,  false, true,  "BYPASSED" },
        { false, false, true,  "WAITING FOR AUDIO" },
        { false, false, false, "WAITING FOR AUDIO" },
        { false, true,  false, out },
        { false, true,  true,  {} },
    };

    for (auto& row : table)
        EXPECT_EQ (ln27ui::displayStatusText (row.bypassed, row.hasAudio, row.compressorOn), row.text)
            << row.bypassed << row.hasAudio << row.compressorOn;

    // 14 letters and spaces, 2 spaces, the dot, 2 spaces and 20 more characters make 39, with the
    // dot at index 16. Had the two bytes become two characters, the length would be 40.
    EXPECT_EQ (out.length(), 39);
    EXPECT_EQ (out[16], (juce::juce_wchar) 0x00b7);
}

TEST (DisplayMapping, ThresholdDragInHalfDecibelSteps)
{
    // The position is turned into decibels, rounded to the nearest half and held between -30 and
    // 0. For example 18.25 dB below the top is 6 - 18.25 = -12.25; doubled that is -24.5, which
    // rounds to -25 and gives -12.5.
    const struct { float y; float expected; } table[] =
    {
        { 10.0f,                                0.0f },      // +6 at the top, clamped to 0
        { 41.25f,                               0.0f },
        { 10.0f + 250.0f * 18.25f / 48.0f,     -12.5f },    // -12.25: halves away from zero
        { 10.0f + 250.0f * 18.2f / 48.0f,      -12.0f },    // -12.2
        { 10.0f + 250.0f * 18.3f / 48.0f,      -12.5f },
        { 10.0f + 250.0f * 9.74f / 48.0f,      -3.5f },     // -3.74
        { yOf (-30.0f),                        -30.0f },
        { 260.0f,                              -30.0f },    // below -30: stops there
        { 5000.0f,                             -30.0f },
        { -5000.0f,                             0.0f },
    };

    for (auto& row : table)
        EXPECT_FLOAT_EQ (ln27ui::thresholdForDragY (row.y, graph), row.expected) << row.y;

    // A graph without height counts as one unit high.
    EXPECT_FLOAT_EQ (ln27ui::thresholdForDragY (10.5f, { 40.0f, 10.0f, 100.0f, 0.0f }), -18.0f);
    // An unreadable position ends at 0, the upper limit, so NaN cannot reach the parameter.
    EXPECT_FLOAT_EQ (ln27ui::thresholdForDragY (nanValue, graph), 0.0f);
}

TEST (DisplayMapping, InputDragScale)
{
    // The change is the distance moved upwards as a share of the height, times 48 dB, or 12 dB
    // with Shift, and the sum is held within -24 to +24. From 200 to 75 is 125 of 250 units, half
    // the height, hence +24. An unreadable position leaves the start value as it is.
    const struct { float start, lastY, y; bool shift; juce::Rectangle<float> area; float expected; } table[] =
    {
        { 0.0f,  200.0f, 75.0f,  false, graph, 24.0f },     // half the height: +24
        { 0.0f,  200.0f, -50.0f, false, graph, 24.0f },     // the whole height: +48, clamped
        { 0.0f,  200.0f, -50.0f, true,  graph, 12.0f },     // with Shift, 12 dB per height
        { 6.0f,  100.0f, 162.5f, false, graph, -6.0f },     // down a quarter: -12
        { -20.0f, 0.0f,  250.0f, false, graph, -24.0f },
        { 0.0f,  10.0f,  9.0f,   false, { 40.0f, 10.0f, 100.0f, 0.0f }, 24.0f },   // no height: one unit
        { 3.0f,  10.0f,  10.0f,  true,  graph, 3.0f },
        { 3.0f,  10.0f,  nanValue,    false, graph, 3.0f },
    };

    for (auto& row : table)
        EXPECT_NEAR (ln27ui::inputAfterDrag (row.start, row.lastY, row.y, row.area, row.shift), row.expected, 1e-4f)
            << row.start << " " << row.lastY << " -> " << row.y;
}

TEST (DisplayMapping, InputReadoutTexts)
{
    // Negative values are shown with the typographic minus sign, not the ASCII hyphen, so the
    // expected text is built from its code point.
    const auto minus = juce::String::charToString ((juce::juce_wchar) 0x2212);

    // The flag decides between hint and value: without a drag the number is ignored. Zero carries
    // no sign at all.
    EXPECT_EQ (ln27ui::inputReadoutText (false, 3.0f), "DRAG TO DRIVE INPUT");
    EXPECT_EQ (ln27ui::inputReadoutText (true, 3.5f), "INPUT  +3.5 dB");
    EXPECT_EQ (ln27ui::inputReadoutText (true, -2.0f), "INPUT  " + minus + "2.0 dB");
    EXPECT_EQ (ln27ui::inputReadoutText (true, 0.0f), "INPUT  0.0 dB");
    EXPECT_EQ (ln27ui::inputReadoutText (true, 24.0f), "INPUT  +24.0 dB");
}

//==============================================================================
TEST (DisplayMouse, ThresholdLineDragsInHalfDecibelStepsAsOneGesture)
{
    DisplayRig rig;
    auto& mouse = *rig.mouse;
    GestureCounter gestures { &rig.threshold, &rig.input };

    const auto ty = yOf (-20.0f);
    // The grab zone reaches 9 units above and below the line. Sideways it runs from the
    // component's left edge, past the labels, to the graph's right edge at 390.
    EXPECT_TRUE (rig.display->isNearThresholdLine ({ 200.0f, ty + 9.0f }));
    EXPECT_FALSE (rig.display->isNearThresholdLine ({ 200.0f, ty + 9.5f }));
    EXPECT_TRUE (rig.display->isNearThresholdLine ({ 0.0f, ty }));      // the value pill, left of the graph
    EXPECT_FALSE (rig.display->isNearThresholdLine ({ -5.0f, ty }));
    EXPECT_FALSE (rig.display->isNearThresholdLine ({ 391.0f, ty }));

    mouse.nextClick();
    mouse.move ({ 200.0f, ty + 3.0f });
    EXPECT_TRUE (rig.display->hoverLine);
    // The press is 3 units below the line on purpose. The drags that follow take the mouse's
    // absolute position and do not carry this offset along: yOf (-7.6) gives -7.5, whereas a kept
    // offset of about 0.58 dB would have given -7.
    mouse.down ({ 200.0f, ty + 3.0f });
    EXPECT_TRUE (rig.display->draggingThreshold);
    EXPECT_EQ (gestures.begins, 1);

    const struct { float y, expected; } steps[] =
    {
        { 10.0f + 250.0f * 18.3f / 48.0f, -12.5f },
        { 10.0f + 250.0f * 18.2f / 48.0f, -12.0f },
        { 12.0f,                          0.0f },     // the top of the graph
        { -40.0f,                         0.0f },     // above the component
        { 275.0f,                         -30.0f },   // below the -30 position, and below the component
        { yOf (-7.6f),                    -7.5f },
    };

    for (auto& s : steps)
    {
        mouse.drag ({ 200.0f, s.y });
        EXPECT_NEAR (plainValue (rig.threshold), s.expected, 1e-4f) << s.y;
    }

    mouse.up ({ 200.0f, yOf (-7.6f) });
    EXPECT_FALSE (rig.display->draggingThreshold);
    // However many moves a drag has, the host must see one begin and one end, so that it treats
    // the whole drag as a single change.
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_TRUE (gestures.balanced());
    EXPECT_FLOAT_EQ (plainValue (rig.input), 0.0f);   // the input was not touched
}

TEST (DisplayMouse, DragElsewhereInTheGraphDrivesTheInput)
{
    DisplayRig rig;
    auto& mouse = *rig.mouse;
    GestureCounter gestures { &rig.threshold, &rig.input };

    mouse.nextClick();
    mouse.move ({ 200.0f, 60.0f });
    EXPECT_TRUE (rig.display->hoverGraph);
    EXPECT_FALSE (rig.display->hoverLine);
    mouse.down ({ 200.0f, 60.0f });
    EXPECT_TRUE (rig.display->draggingInput);
    EXPECT_EQ (gestures.begins, 1);

    mouse.drag ({ 200.0f, 60.0f - 62.5f });          // a quarter of the height up: +12
    EXPECT_NEAR (plainValue (rig.input), 12.0f, 0.051f);
    EXPECT_NEAR (rig.display->dragDb, 12.0f, 1e-3f);
    // Every move adds to the value left by the previous one. This move is worth another 36 dB, but
    // the sum of 48 is clamped to 24 and the excess is forgotten; otherwise the next move, 24 dB
    // down, would end at 24 instead of 0.
    mouse.drag ({ 200.0f, 60.0f - 250.0f });         // further up than the range allows
    EXPECT_NEAR (plainValue (rig.input), 24.0f, 1e-4f);
    mouse.drag ({ 200.0f, 60.0f - 125.0f });         // half the height down: -24 from the clamp
    EXPECT_NEAR (plainValue (rig.input), 0.0f, 0.051f);

    // Shift is pressed in the middle of the drag and scales only the movement after it: from 0,
    // the next 125 units up are half the height, worth 6 dB instead of 24.
    mouse.setShift (true);
    mouse.drag ({ 200.0f, 60.0f - 250.0f });         // with Shift: 12 dB per height
    EXPECT_NEAR (plainValue (rig.input), 6.0f, 0.051f);
    mouse.setShift (false);

    mouse.up ({ 200.0f, 60.0f - 250.0f });
    EXPECT_FALSE (rig.display->draggingInput);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_TRUE (gestures.balanced());
    EXPECT_FLOAT_EQ (plainValue (rig.threshold), -20.0f);

    // With the compressor out the line cannot be grabbed: a press on it drives the input.
    rig.display->compressorOn = false;
    gestures.reset();
    mouse.nextClick();
    mouse.move ({ 200.0f, yOf (-20.0f) });
    mouse.down ({ 200.0f, yOf (-20.0f) });
    EXPECT_TRUE (rig.display->draggingInput);
    EXPECT_FALSE (rig.display->draggingThreshold);
    mouse.up ({ 200.0f, yOf (-20.0f) });
    EXPECT_TRUE (gestures.balanced());

    // Outside the graph and away from the line, a press does nothing.
    gestures.reset();
    mouse.click ({ 20.0f, 270.0f });
    EXPECT_EQ (gestures.begins, 0);
}

TEST (DisplayMouse, DoubleClicksResetTheLineOrTheInput)
{
    DisplayRig rig;
    auto& mouse = *rig.mouse;
    setPlain (rig.input, 7.0f);
    GestureCounter gestures { &rig.threshold, &rig.input };

    // A double-click also consists of presses and releases, which may open and close drags of
    // their own. The gesture count has to balance over the whole sequence, and only the control
    // under the mouse may change.
    mouse.doubleClick ({ 200.0f, yOf (-20.0f) });
    EXPECT_FLOAT_EQ (plainValue (rig.threshold), -3.0f);
    EXPECT_FLOAT_EQ (plainValue (rig.input), 7.0f);
    EXPECT_TRUE (gestures.balanced());

    mouse.doubleClick ({ 200.0f, 60.0f });
    EXPECT_FLOAT_EQ (plainValue (rig.input), 0.0f);
    EXPECT_TRUE (gestures.balanced());

    setPlain (rig.input, 7.0f);
    setPlain (rig.threshold, -20.0f);
    // The reset comes after both values are put back, so whatever those calls add to the counts is
    // not taken for the double-click's doing.
    gestures.reset();
    mouse.doubleClick ({ 20.0f, 270.0f });            // outside both
    EXPECT_FLOAT_EQ (plainValue (rig.input), 7.0f);
    EXPECT_FLOAT_EQ (plainValue (rig.threshold), -20.0f);
    EXPECT_EQ (gestures.begins, 0);
}

TEST (DisplayMouse, StrayEventsAndCutShortDragsLeaveNoGestureOpen)
{
    {   // A release and a drag without a press.
        DisplayRig rig;
        GestureCounter gestures { &rig.threshold, &rig.input };
        // The handlers are called directly because the simulated mouse is meant for orderly
        // sequences, while a release or drag without a press is exactly what is wanted here.
        rig.display->mouseUp (eventAt (*rig.display, { 200.0f, 60.0f }));
        rig.display->mouseDrag (eventAt (*rig.display, { 200.0f, 30.0f }));
        EXPECT_EQ (gestures.begins + gestures.ends + gestures.valueChanges, 0);
    }

    {   // A second press while a drag runs does not open a second gesture.
        DisplayRig rig;
        GestureCounter gestures { &rig.threshold, &rig.input };
        rig.display->mouseDown (eventAt (*rig.display, { 200.0f, 60.0f }));
        rig.display->mouseDown (eventAt (*rig.display, { 200.0f, 80.0f }));
        rig.display->mouseDown (eventAt (*rig.display, { 200.0f, yOf (-20.0f) }));
        rig.display->mouseUp (eventAt (*rig.display, { 200.0f, 80.0f }));
        EXPECT_TRUE (gestures.balanced());
        // Three begins that balance after one release mean that a new press first closes the
        // gesture still running. The third press is on the line, so this also holds when the drag
        // changes from the input to the threshold.
        EXPECT_EQ (gestures.begins, 3);
    }

    for (bool onLine : { true, false })
    {   // Destroyed while its button is down, either drag.
        DisplayRig rig;
        GestureCounter gestures { &rig.threshold, &rig.input };
        const juce::Point<float> p (200.0f, onLine ? yOf (-20.0f) : 60.0f);
        rig.mouse->nextClick();
        rig.mouse->move (p);
        rig.mouse->down (p);
        rig.mouse->drag (p - juce::Point<float> (0.0f, 30.0f));
        // Makes sure that the drag is really under way; otherwise the balance check below would
        // pass without having tested anything.
        EXPECT_EQ (gestures.openGestures(), 1);

        // The display is taken out of its holder before it is destroyed, while the host and the
        // mouse live on. The release then arrives with no display to receive it, so the gesture
        // has to be ended by the display's own departure.
        rig.host->holder.removeChildComponent (rig.display.get());
        rig.display.reset();
        rig.mouse->up (p);
        EXPECT_TRUE (gestures.balanced()) << onLine;
    }

    {   // Without parameters, presses and double-clicks in the graph do nothing.
        ln27ui::Display display;
        display.setBounds (0, 0, 400, 280);
        // Painting first gives the display its graph, so the positions count as inside it and the
        // missing parameters are the only reason for the presses to do nothing.
        snapshot (display, juce::Colours::black);
        for (auto p : { juce::Point<float> (200.0f, 60.0f), { 200.0f, yOf (-20.0f) } })
        {
            display.mouseDown (eventAt (display, p));
            display.mouseDrag (eventAt (display, p + juce::Point<float> (0.0f, -20.0f)));
            display.mouseUp (eventAt (display, p));
            display.mouseDoubleClick (eventAt (display, p));
            EXPECT_FALSE (display.draggingInput || display.draggingThreshold);
        }
    }

    {   // Before its first paint no position is inside the graph.
        LN27AudioProcessor processor;
        ln27ui::Display display;
        // The input parameter is set here, so the missing paint is the only thing left that can
        // hold the press back.
        display.inputParameter = &param (processor, "input");
        display.setBounds (0, 0, 400, 280);
        display.mouseDown (eventAt (display, { 200.0f, 60.0f }));
        EXPECT_FALSE (display.draggingInput);
    }
}

TEST (DisplayMouse, HoverStateAndCursor)
{
    DisplayRig rig;
    auto& mouse = *rig.mouse;

    // Near the line both hover flags are set, since the line lies inside the graph; the line then
    // decides the cursor.
    mouse.move ({ 200.0f, yOf (-20.0f) + 5.0f });
    EXPECT_TRUE (rig.display->hoverLine);
    EXPECT_TRUE (rig.display->hoverGraph);
    EXPECT_EQ (rig.display->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    mouse.move ({ 20.0f, 270.0f });
    EXPECT_FALSE (rig.display->hoverLine);
    EXPECT_FALSE (rig.display->hoverGraph);
    EXPECT_EQ (rig.display->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    mouse.move ({ 200.0f, 60.0f });
    EXPECT_TRUE (rig.display->hoverGraph);
    mouse.move ({ 405.0f, 60.0f });                   // into the window's margin: the Display is left
    EXPECT_FALSE (rig.display->hoverGraph);
}

//==============================================================================
TEST_P (DisplaySkinTest, InitialStateDrawsNoTracesAndWaitsForAudio)
{
    ln27ui::Display display;
    display.setBounds (0, 0, 400, 280);
    const auto bg = ln27ui::skin.panelTop;

    // The pill is centred on the graph's centre (215, 135), 26 high, its text's width + 32 wide:
    // probe 5 units inside its left end.
    auto pillProbe = [&]
    {
        // Text and width are worked out anew for each state, because a longer text moves the
        // pill's left end. The extra 32 leaves 16 units on either side of the text, so a probe 5
        // units in meets the pill's fill and no letter.
        const auto text = ln27ui::displayStatusText (display.bypassed, display.hasAudio, display.compressorOn);
        const auto pw = std::ceil (ln27ui::compat::stringWidth (ln27ui::makeFont (12.39f, 2, 0.04f), text)) + 32.0f;
        return snapshot (display, bg).getPixelAt ((int) (215.0f - pw / 2.0f + 5.0f), 135);
    };

    EXPECT_LE (colourDistance (pillProbe(), ln27ui::screenBlack), 12);
    display.compressorOn = false;
    EXPECT_LE (colourDistance (pillProbe(), ln27ui::screenBlack), 12);
    display.hasAudio = true;
    EXPECT_LE (colourDistance (pillProbe(), ln27ui::screenBlack), 12);
    display.bypassed = true;
    display.hasAudio = false;
    EXPECT_LE (colourDistance (pillProbe(), ln27ui::screenBlack), 12);

    // With audio and the compressor in, no pill; and no level trace and no reduction layer
    // anywhere off the grid lines.
    display.bypassed = false;
    display.hasAudio = true;
    display.compressorOn = true;
    const auto quiet = snapshot (display, bg);
    // This strip covers the top 20 units, where a reduction of up to about 1.9 dB would show; the
    // next one lies between the -12 and -24 dB positions. The colour limit of 2 catches even a
    // very faint trace.
    EXPECT_EQ (inkIn (quiet, { 41, 11, 340, 20 }, bg, 2), 0);
    EXPECT_EQ (inkIn (quiet, { 60, 120, 300, 20 }, bg, 2), 0);
}

TEST_P (DisplaySkinTest, GridLabelsGiveWayToTheThresholdPill)
{
    ln27ui::Display display;
    display.setBounds (0, 0, 400, 280);
    display.hasAudio = true;
    const auto bg = ln27ui::skin.panelTop;

    // Counts ink in a window 12 high around a label, left of the graph. The threshold pill reaches
    // 8 units from its centre and 4 dB are 20.8 units, so in the cases below it stays outside the
    // window and any ink found belongs to the label.
    auto labelInk = [&] (float threshold, int level)
    {
        display.thresholdDb = threshold;
        const auto image = snapshot (display, bg);
        const auto y = (int) std::round (yOf ((float) level));
        return inkIn (image, { 4, y - 6, 30, 12 }, bg);
    };

    EXPECT_EQ (labelInk (-20.0f, -24), 0);
    EXPECT_GT (labelInk (-20.0f, -12), 0);
    EXPECT_EQ (labelInk (-16.0f, -12), 0);    // 4 dB away: hidden
    EXPECT_GT (labelInk (-16.5f, -12), 0);    // 4.5 dB away: shown
    EXPECT_EQ (labelInk (-8.0f, -12), 0);     // 4 dB away on the other side
    EXPECT_GT (labelInk (-7.9f, -12), 0);
    EXPECT_GT (labelInk (-30.0f, -24), 0);
    EXPECT_GT (labelInk (-30.0f, -12), 0);
    EXPECT_GT (labelInk (-30.0f, 0), 0);
}

TEST_P (DisplaySkinTest, ThresholdPillAndTraces)
{
    ln27ui::Display display;
    display.setBounds (0, 0, 400, 280);
    display.hasAudio = true;
    display.thresholdDb = -30.0f;
    const auto bg = ln27ui::skin.panelTop;
    const auto ty = (int) yOf (-30.0f);   // 197.5

    // The pill (3, ty - 8, 34, 16) in cream at 0.75, 0.25 with the compressor out.
    EXPECT_NEAR (mixFraction (snapshot (display, bg).getPixelAt (5, ty), bg, ln27ui::creamAccent), 0.75f, 0.03f);
    display.compressorOn = false;
    EXPECT_NEAR (mixFraction (snapshot (display, bg).getPixelAt (5, ty), bg, ln27ui::creamAccent), 0.25f, 0.03f);
    display.hoverLine = true;   // hovering does not brighten a line that cannot be grabbed
    EXPECT_NEAR (mixFraction (snapshot (display, bg).getPixelAt (5, ty), bg, ln27ui::creamAccent), 0.25f, 0.03f);
    // The hover flag is still set from the step before, so now that the line can be grabbed again
    // the pill goes to full strength.
    display.compressorOn = true;
    EXPECT_NEAR (mixFraction (snapshot (display, bg).getPixelAt (5, ty), bg, ln27ui::creamAccent), 1.0f, 0.03f);
    display.hoverLine = false;

    // 6 dB of reduction hangs at y 72.5; the output at -17.904 dB sits at 134.5.
    fill (display, 6.0f, -120.0f, -17.904f);
    auto image = snapshot (display, bg);
    EXPECT_LE (colourDistance (image.getPixelAt (200, 72), ln27ui::meterRed), 40);
    EXPECT_LE (colourDistance (image.getPixelAt (200, 134), ln27ui::traceGreen), 40);

    display.showOutput = false;
    image = snapshot (display, bg);
    EXPECT_GT (colourDistance (image.getPixelAt (200, 134), ln27ui::traceGreen), 40);

    // Less than 0.55 dB of reduction fades the layer: 0.24 dB (line at y 12.5) gives (0.24 - 0.05) x 2
    // = 0.38 of what 1.008 dB (line at 20.5) shows.
    fill (display, 0.24f, -120.0f, -120.0f);
    const auto faint = snapshot (display, bg).getPixelAt (200, 12);
    fill (display, 1.008f, -120.0f, -120.0f);
    const auto full = snapshot (display, bg).getPixelAt (200, 20);
    const auto fFull = mixFraction (full, bg, ln27ui::meterRed);
    // The line has to be nearly solid at full strength, both to show that the probe hits it and
    // because the next check divides by this value. The division cancels the line's own opacity
    // and leaves just the fade.
    EXPECT_GT (fFull, 0.9f);
    EXPECT_NEAR (mixFraction (faint, bg, ln27ui::meterRed) / fFull, 0.38f, 0.05f);

    // The compressor state and the layer switch each hide the reduction on their own, so the first
    // is restored before the second is tried.
    display.compressorOn = false;
    EXPECT_LE (colourDistance (snapshot (display, bg).getPixelAt (200, 20), bg), 2);
    display.compressorOn = true;
    display.showGainReduction = false;
    EXPECT_LE (colourDistance (snapshot (display, bg).getPixelAt (200, 20), bg), 2);
}

TEST_P (DisplaySkinTest, UnreadableLevelsDrawInsideTheGraph)
{
    ln27ui::Display clean, garbage;
    for (auto* d : { &clean, &garbage })
    {
        d->setBounds (0, 0, 400, 280);
        d->hasAudio = true;
    }

    const float values[] = { nanValue, infValue, -infValue, 1.0e30f, -1.0e30f, 0.0f, -10.0f };
    for (int i = 0; i < ln27ui::Display::historySize; ++i)
    {
        const auto v = values[i % 7];
        // Shifted by three places, so the input gets a different value from the other two in every
        // entry, and readable and unreadable values meet in changing combinations.
        const auto w = values[(i + 3) % 7];
        garbage.pushHistory (v, w, v);
    }

    const auto bg = ln27ui::skin.panelTop;
    const auto a = snapshot (clean, bg);
    const auto b = snapshot (garbage, bg);

    // Strokes reach 2.5 units past the graph's edge at most.
    const auto inside = graph.expanded (3.0f).toNearestIntEdges();
    int outside = 0;
    for (int y = 0; y < 280; ++y)
        for (int x = 0; x < 400; ++x)
            if (! inside.contains (x, y) && a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++outside;
    EXPECT_EQ (outside, 0);
    // Guards against passing with a blank graph, for example if bad values made the paint stop
    // early.
    EXPECT_GT (inkIn (b, graph.toNearestInt(), bg), 100);

    // Nothing that the fields hold breaks a paint.
    garbage.thresholdDb = nanValue;
    snapshot (garbage, bg);
    garbage.thresholdDb = infValue;
    // A push has to bring even a negative write index back into the ring's range of 0 to 359; used
    // as it is, it would address memory before the array.
    garbage.writeIndex = -7;
    garbage.pushHistory (1.0f, 1.0f, 1.0f);
    EXPECT_GE (garbage.writeIndex, 0);
    EXPECT_LT (garbage.writeIndex, 360);
    snapshot (garbage, bg);
    // At full size the graph leaves 50 units of width and 30 of height as margins, so at 10 by 5
    // there is less room than the margins alone take up.
    garbage.setBounds (0, 0, 10, 5);
    snapshot (garbage, bg);
    garbage.setBounds (0, 0, 0, 0);
    // With no area there is nothing to take a snapshot of, so paint is called directly on a
    // one-pixel image. The temporary graphics context lives until the end of the full expression,
    // which covers the call.
    garbage.paint (*std::make_unique<juce::Graphics> (juce::Image (juce::Image::ARGB, 1, 1, true)));
}

TEST_P (DisplaySkinTest, InputReadoutWhileHoveringAndDragging)
{
    ln27ui::Display display;
    display.setBounds (0, 0, 400, 280);
    display.hasAudio = true;
    const auto bg = ln27ui::skin.panelTop;

    const auto none = snapshot (display, bg);
    display.hoverGraph = true;
    const auto hover = snapshot (display, bg);
    // The box at (48, 14, w + 22, 20).
    EXPECT_EQ (none.getPixelAt (52, 24), bg);
    EXPECT_LE (colourDistance (hover.getPixelAt (52, 24), ln27ui::screenBlack), 20);

    display.hoverGraph = false;
    display.draggingInput = true;
    display.dragDb = 3.5f;
    display.lastDragY = 150.0f;
    const auto dragging = snapshot (display, bg);   // rides 30 above the mouse: y 120
    // The box is 20 high, so with its top at 120 the probe at 130 is in its middle, 4 units inside
    // the left edge. Hovering is off, which shows that a drag alone brings up the readout.
    EXPECT_LE (colourDistance (dragging.getPixelAt (52, 130), ln27ui::screenBlack), 20);
    EXPECT_EQ (dragging.getPixelAt (52, 24), bg);

    display.lastDragY = 20.0f;                       // near the top: held at the graph's top
    EXPECT_LE (colourDistance (snapshot (display, bg).getPixelAt (52, 20), ln27ui::screenBlack), 20);
    display.lastDragY = 400.0f;                      // far below: held 22 above the bottom
    // 400 - 30 would put the top at 370; it is held at 260 - 22 = 238 instead, so the box covers
    // 238 to 258 and the probe at 250 is inside it.
    EXPECT_LE (colourDistance (snapshot (display, bg).getPixelAt (52, 250), ln27ui::screenBlack), 20);
}

//==============================================================================
TEST (LayerSelector, PressesToggleTheirLayerAndCallOnChangeOnce)
{
    // Three keys share 120 units, 40 each, so x = 60 falls on index 1. A layer switches when the
    // button goes down, and the release must not call the callback a second time.
    ln27ui::LayerSelector layers;
    DesktopHost host (layers, 120, 24);
    Mouse mouse (host);
    int changes = 0;
    layers.onChange = [&] { ++changes; };

    EXPECT_EQ (layers.getTitle(), "Display layers");
    EXPECT_TRUE (layers.layerOn[0] && layers.layerOn[1] && layers.layerOn[2]);

    mouse.nextClick();
    mouse.move ({ 60.0f, 12.0f });
    mouse.down ({ 60.0f, 12.0f });                    // "IN", on the press
    EXPECT_FALSE (layers.layerOn[1]);
    EXPECT_EQ (changes, 1);
    mouse.up ({ 60.0f, 12.0f });
    EXPECT_EQ (changes, 1);

    mouse.click ({ 60.0f, 12.0f });
    EXPECT_TRUE (layers.layerOn[1]);
    EXPECT_EQ (changes, 2);

    mouse.click ({ 119.0f, 12.0f });                  // the last pixel: "OUT"
    EXPECT_FALSE (layers.layerOn[2]);
    mouse.click ({ 0.0f, 12.0f });
    EXPECT_FALSE (layers.layerOn[0]);
    EXPECT_EQ (changes, 4);

    mouse.move ({ 100.0f, 12.0f });
    EXPECT_EQ (layers.hoverIndex, 2);
    mouse.move ({ 10.0f, 12.0f });
    EXPECT_EQ (layers.hoverIndex, 0);
    mouse.move ({ 125.0f, 12.0f });
    EXPECT_EQ (layers.hoverIndex, -1);

    // Without a callback a press still toggles.
    layers.onChange = nullptr;
    // 119.999 is still below the right edge and belongs to the last key. A position outside, as
    // -50 below, is held at the nearest key. Both layers were switched off above, so here they
    // come on again.
    layers.mouseDown (eventAt (layers, { 119.999f, 5.0f }));
    EXPECT_TRUE (layers.layerOn[2]);
    layers.mouseDown (eventAt (layers, { -50.0f, 5.0f }));
    EXPECT_TRUE (layers.layerOn[0]);
}

TEST_P (DisplaySkinTest, LayerSelectorDrivesTheDisplaysTraces)
{
    ln27ui::LayerSelector layers;
    ln27ui::Display display;
    layers.setBounds (0, 0, 120, 24);
    display.setBounds (0, 0, 400, 280);
    display.hasAudio = true;
    // The input at -18 dB lies at 10 + 24 / 48 x 250 = 135, the row probed below. No reduction and
    // an output far below the scale keep the other two traces at the graph's top and bottom, away
    // from the probe.
    fill (display, 0.0f, -18.0f, -120.0f);

    // As the editor wires them.
    layers.onChange = [&]
    {
        display.showGainReduction = layers.layerOn[0];
        display.showInput = layers.layerOn[1];
        display.showOutput = layers.layerOn[2];
        display.repaint();
    };

    const auto bg = ln27ui::skin.panelTop;
    const auto before = snapshot (display, bg).getPixelAt (200, 135);
    // The probe is 30 units into the middle key, which starts at 40. Magenta stands behind the
    // keys as a backdrop.
    const auto keyBefore = snapshot (layers, juce::Colours::magenta).getPixelAt (40 + 30, 4);

    layers.mouseDown (eventAt (layers, { 60.0f, 12.0f }));
    EXPECT_FALSE (display.showInput);
    const auto after = snapshot (display, bg).getPixelAt (200, 135);
    const auto keyAfter = snapshot (layers, juce::Colours::magenta).getPixelAt (40 + 30, 4);

    EXPECT_GT (colourDistance (before, bg), 8);    // the input trace's line and fill
    EXPECT_LE (colourDistance (after, bg), 2);
    EXPECT_GT (lightness (keyBefore), lightness (keyAfter) - 100.0f);
    EXPECT_NE (keyBefore, keyAfter);                // lit keys are drawn pressed in
}

//==============================================================================
TEST_P (DisplaySkinTest, ReviewRenders)
{
    const auto bg = ln27ui::skin.panelTop;

    ln27ui::Display display;
    display.setBounds (0, 0, 400, 280);
    display.hasAudio = true;
    display.thresholdDb = -18.0f;
    for (int i = 0; i < ln27ui::Display::historySize; ++i)
    {
        const auto t = (float) i / 20.0f;
        // Two sine waves of unrelated speed make an uneven signal. Reduction is 0.6 of what
        // exceeds -18 dB, never negative, and the output gets 2 dB back: at the first entry the
        // input is -14, the reduction 2.4 and the output -14.4.
        const auto in = -14.0f + 6.0f * std::sin (t) + 3.0f * std::sin (t * 3.7f);
        const auto gr = juce::jmax (0.0f, in + 18.0f) * 0.6f;
        display.pushHistory (gr, in, in - gr + 2.0f);
    }

    ln27ui::LayerSelector layers;
    layers.setBounds (0, 0, 120, 24);
    layers.layerOn[1] = false;
    layers.hoverIndex = 2;

    const auto sheet = renderImage (1680, 1240, bg, [&] (juce::Graphics& g)
    {
        auto at = [&] (juce::Component& c, int x, int y)
        {
            // setOrigin moves relative to the current origin, so without the saved state every
            // component would be shifted by all the positions before it.
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (x, y);
            c.paintEntireComponent (g, false);
        };

        // Each call paints at once, so one display can be changed between calls and appear in four
        // states. The flags are set by hand because no mouse is involved.
        at (display, 0, 0);

        display.hoverLine = true;
        display.draggingInput = true;
        display.dragDb = -2.0f;
        display.lastDragY = 180.0f;
        at (display, 420, 0);

        display.hoverLine = false;
        display.draggingInput = false;
        display.compressorOn = false;
        display.hoverGraph = true;
        at (display, 0, 300);

        display.compressorOn = true;
        display.hoverGraph = false;
        display.bypassed = true;
        at (display, 420, 300);
        display.bypassed = false;

        at (layers, 10, 588);
    }, 2.0f);

    // The skin's name goes into the file name, so that the second run does not write over the
    // picture of the first.
    EXPECT_TRUE (writeReviewPng (sheet, juce::String ("display-") + skinName (light())));
}

// Runs every test of the fixture twice, with false and with true, and uses the skin's name as the
// suffix, so a failure tells which skin it belongs to.
INSTANTIATE_TEST_SUITE_P (Skins, DisplaySkinTest, ::testing::Bool(), skinParamName);
