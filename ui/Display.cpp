/*
 * Draws a scrolling history of levels and gain reduction, and turns mouse drags over it into
 * parameter changes. Each push writes one slot in three rings that share a write index; painting
 * unrolls them oldest first, maps decibels to y and strokes smoothed paths. Painting also stores
 * the graph rectangle that hit tests and drags measure against, so that rectangle is empty until
 * the first paint. A drag holds a host gesture open from press to release, and endDrags is the one
 * place that closes it. Dragging the threshold writes its parameter only; thresholdDb, which
 * places the line, is not changed here.
 */
#include "ui/Display.h"

#include "ui/DrawKit.h"
#include "ui/Fonts.h"
#include "ui/JuceCompat.h"
#include "ui/Skin.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ln27ui
{

namespace
{
    constexpr int ringSize = Display::historySize;

    // Maps i = 0 to the oldest entry and i = 359 to the newest: with writeIndex 10, 359 gives slot
    // 9. C++'s % keeps the sign of a negative operand, so the second step brings -1 to 359 rather
    // than outside the array.
    int ringIndex (int i, int writeIndex)
    {
        return ((i + writeIndex) % ringSize + ringSize) % ringSize;
    }

    // The largest entry, NaN entries skipped.
    float ringMax (const float (&ring)[ringSize])
    {
        // A ring holding nothing but NaN returns -infinity, which fails the visibility tests in
        // paint, so its trace is skipped.
        auto m = -std::numeric_limits<float>::infinity();
        for (auto v : ring)
            if (v > m)
                m = v;
        return m;
    }

    template <typename ToY>
    std::vector<juce::Point<float>> buildTrace (const float (&ring)[ringSize], int writeIndex,
                                                juce::Rectangle<float> graph, ToY toY)
    {
        std::vector<juce::Point<float>> points;
        points.reserve ((size_t) ringSize);

        // Dividing by ringSize - 1 puts the first point on the left edge and the last exactly on
        // the right edge, where the fills in paint close their outlines.
        for (int i = 0; i < ringSize; ++i)
            points.emplace_back (graph.getX() + (float) i * graph.getWidth() / (float) (ringSize - 1),
                                 toY (ring[ringIndex (i, writeIndex)], graph));
        return points;
    }

    juce::PathStrokeType roundStroke (float thickness)
    {
        return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    juce::String minusSign() { return juce::String::charToString ((juce::juce_wchar) 0x2212); }
}

//==============================================================================
float levelToY (float db, juce::Rectangle<float> graph)
{
    // NaN is tested first because every comparison with it is false, so jlimit would pass it on
    // into the path. On this scale 0 dB lies 6/48, an eighth of the height, below the top.
    const auto d = std::isnan (db) ? -42.0f : juce::jlimit (-42.0f, 6.0f, db);
    return graph.getY() + (6.0f - d) / 48.0f * graph.getHeight();
}

float gainReductionToY (float db, juce::Rectangle<float> graph)
{
    // Grows downwards, the opposite way to levelToY: 6 dB of reduction lies a quarter of the
    // height below the top.
    const auto d = std::isnan (db) ? 0.0f : juce::jlimit (0.0f, 24.0f, db);
    return graph.getY() + d / 24.0f * graph.getHeight();
}

std::vector<juce::Point<float>> buildLevelTrace (const float (&ring)[360], int writeIndex, juce::Rectangle<float> graph)
{
    return buildTrace (ring, writeIndex, graph, levelToY);
}

std::vector<juce::Point<float>> buildReductionTrace (const float (&ring)[360], int writeIndex, juce::Rectangle<float> graph)
{
    return buildTrace (ring, writeIndex, graph, gainReductionToY);
}

juce::Path makeSmoothPath (const std::vector<juce::Point<float>>& points)
{
    juce::Path p;
    if (points.size() < 2)
        return p;

    p.startNewSubPath (points[0]);
    // Each sample is a control point and the curve meets only the midpoints, so a lone peak is
    // softened: heights 0, 10, 0 have midpoints at 5 and the curve between them tops out at 7.5.
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& a = points[i - 1];
        const auto& b = points[i];
        p.quadraticTo (a, (a + b) * 0.5f);
    }
    p.lineTo (points.back());
    return p;
}

juce::String displayStatusText (bool bypassed, bool hasAudio, bool compressorOn)
{
    if (bypassed)
        return "BYPASSED";
    if (! hasAudio)
        return "WAITING FOR AUDIO";
    if (compressorOn)
        return {};
    return juce::String::fromUTF8 ("COMPRESSOR OUT  \xc2\xb7  WEIGHT STILL SHAPING");
}

float thresholdForDragY (float y, juce::Rectangle<float> graph)
{
    // The inverse of levelToY, with the height kept to at least 1 so an empty graph cannot divide
    // by zero. In a graph 240 high, 33 below the top gives 6 - 6.6 = -0.6, which steps to -0.5.
    const auto v = 6.0f - 48.0f * (y - graph.getY()) / juce::jmax (graph.getHeight(), 1.0f);
    const auto stepped = std::round (v * 2.0f) * 0.5f;   // halves away from zero
    return std::isnan (stepped) ? 0.0f : juce::jlimit (-30.0f, 0.0f, stepped);
}

float inputAfterDrag (float dragDb, float lastY, float y, juce::Rectangle<float> graph, bool shift)
{
    // Works on the movement since the last event, not on the pointer's position, so pressing Shift
    // midway changes the rate without a jump. In a graph 240 high, 10 pixels up adds 2 dB, or 0.5
    // dB with Shift. As the result is limited at each step, turning back after overshooting a
    // limit takes effect at once.
    const auto f = shift ? 0.25f : 1.0f;
    const auto next = dragDb + 48.0f / juce::jmax (graph.getHeight(), 1.0f) * f * (lastY - y);
    return std::isnan (next) ? (std::isnan (dragDb) ? 0.0f : dragDb) : juce::jlimit (-24.0f, 24.0f, next);
}

juce::String inputReadoutText (bool dragging, float dragDb)
{
    if (! dragging)
        return "DRAG TO DRIVE INPUT";

    return withTrueMinus ("INPUT  " + juce::String (dragDb > 0.0f ? "+" : "") + juce::String (dragDb, 1) + " dB");
}

//==============================================================================
Display::Display()
{
    // The arrays have no initialisers of their own, so they must be filled before the first paint.
    // Zero reduction and -120 dB both fall below the visibility tests there, so a new display
    // shows no traces.
    std::fill (std::begin (gainReductionHistory), std::end (gainReductionHistory), 0.0f);
    std::fill (std::begin (inputHistory), std::end (inputHistory), -120.0f);
    std::fill (std::begin (outputHistory), std::end (outputHistory), -120.0f);
}

// While a drag is running this calls the parameter, so the parameters pointed to must outlive the
// component.
Display::~Display()
{
    // A drag cut short by the editor closing would leave the host's gesture open.
    endDrags();
}

void Display::pushHistory (float gainReductionDb, float inputDb, float outputDb)
{
    // The slot at writeIndex holds the oldest entry, which is overwritten; the next slot then
    // becomes the oldest. After slot 359 the index wraps to 0. Nothing is repainted here.
    const auto i = ringIndex (0, writeIndex);
    gainReductionHistory[i] = gainReductionDb;
    inputHistory[i] = inputDb;
    outputHistory[i] = outputDb;
    writeIndex = (i + 1) % historySize;
}

bool Display::insideGraph (juce::Point<float> p) const
{
    // The right and bottom edges are left out, so an empty graphArea contains no point.
    return p.x >= graphArea.getX() && p.y >= graphArea.getY()
        && p.x < graphArea.getRight() && p.y < graphArea.getBottom();
}

bool Display::isNearThresholdLine (juce::Point<float> point) const
{
    // A true result guarantees a non-null thresholdParameter; mouseDown and mouseDoubleClick
    // dereference it on that basis.
    if (thresholdParameter == nullptr || ! compressorOn)
        return false;

    // The grab zone reaches 9 pixels above and below the line, and 44 left of the graph so that
    // the value pill in the margin can be dragged as well.
    const auto ty = levelToY (thresholdDb, graphArea);
    return std::abs (point.y - ty) <= 9.0f
        && point.x >= graphArea.getX() - 44.0f && point.x <= graphArea.getRight();
}

// Does nothing when no drag is running, so it can be called freely. Each flag is cleared before
// its gesture ends, so any code run by that call already sees the drag as over.
void Display::endDrags()
{
    if (draggingThreshold)
    {
        draggingThreshold = false;
        if (thresholdParameter != nullptr)
            thresholdParameter->endChangeGesture();
    }

    if (draggingInput)
    {
        draggingInput = false;
        if (inputParameter != nullptr)
            inputParameter->endChangeGesture();
    }
}

//==============================================================================
void Display::paint (juce::Graphics& g)
{
    const ScopedPaintTimer timer (displayPaintMs);

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    // 1. The plotting area.
    graphArea = { 40.0f, 10.0f, juce::jmax (0.0f, W - 50.0f), juce::jmax (0.0f, H - 30.0f) };
    // The margins leave 40 pixels at the left for level labels and the pill, 20 below for the time
    // marks, and 10 at the top and right.
    const auto ga = graphArea;

    // 2. Level grid; a label near the threshold gives way to the threshold's pill.
    const auto gridFont = makeTypefaceFont (10.5f, false, 0.0f);
    for (const auto L : { 0, -12, -24, -36 })
    {
        const auto y = levelToY ((float) L, ga);
        g.setColour (juce::Colours::white.withAlpha (L == 0 ? 0.07f : 0.035f));
        g.fillRect (juce::Rectangle<float> (ga.getX(), y, ga.getWidth(), 1.0f));

        // At a threshold of -20 the -24 label is exactly 4 dB away and is hidden, while -12 stays.
        if (std::abs ((float) L - thresholdDb) > 4.0f)
            drawText (g, withTrueMinus (juce::String (L)), { 4.0f, y - 7.0f, 30.0f, 14.0f }, gridFont,
                      skin.textDim, juce::Justification::centredRight);
    }

    // 3. Time marks.
    const auto timeFont = makeTypefaceFont (10.0f, false, 0.0f);
    // Mark i sits i sixths of the width in from the right, so the full width stands for six
    // seconds. That holds only if pushHistory is called 60 times a second, filling 360 entries in
    // that time.
    for (int i = 1; i <= 5; ++i)
        drawText (g, minusSign() + juce::String (i) + "s",
                  { ga.getRight() - (float) i * ga.getWidth() / 6.0f - 20.0f, ga.getBottom() + 4.0f, 40.0f, 14.0f },
                  timeFont, skin.textDim, juce::Justification::centred);

    // 4. Input trace with its fill.
    if (showInput && ringMax (inputHistory) > -41.5f)
    {
        // The -41.5 test sits half a decibel above the scale's floor, so a silent ring draws no
        // line along the bottom edge.
        const auto line = makeSmoothPath (buildLevelTrace (inputHistory, writeIndex, ga));
        // The fill needs a closed outline, so it uses a copy; closing the line itself would stroke
        // the graph's sides and bottom too.
        auto area = line;
        area.lineTo (ga.getRight(), ga.getBottom());
        area.lineTo (ga.getX(), ga.getBottom());
        area.closeSubPath();

        g.setGradientFill (juce::ColourGradient (traceGreen.withAlpha (0.12f), 0.0f, ga.getY(),
                                                 traceGreen.withAlpha (0.0f), 0.0f, ga.getBottom(), false));
        g.fillPath (area);
        // The cast selects withAlpha's 0..255 overload; the float one used above takes 0..1.
        g.setColour (traceGreen.withAlpha ((juce::uint8) 0x40));
        g.strokePath (line, juce::PathStrokeType (1.0f));
    }

    // 5. Output trace with its glow.
    if (showOutput && ringMax (outputHistory) > -41.5f)
    {
        // The wide faint stroke goes down first so that the thin bright one stays crisp on top of
        // it.
        const auto line = makeSmoothPath (buildLevelTrace (outputHistory, writeIndex, ga));
        g.setColour (traceGreen.withAlpha ((juce::uint8) 0x2e));
        g.strokePath (line, roundStroke (4.0f));
        g.setColour (traceGreen.withAlpha ((juce::uint8) 0xe6));
        g.strokePath (line, juce::PathStrokeType (1.3f));
    }

    // 6. Threshold line and its value pill.
    {
        const auto ty = levelToY (thresholdDb, ga);
        // Full strength when hovered or dragged, 191 at rest, 64 with the compressor off. The
        // dashed line takes 0.7 of this, so 134 at rest, and the pill takes all of it.
        const int a = compressorOn ? ((hoverLine || draggingThreshold) ? 255 : 191) : 64;

        g.setColour (creamAccent.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) a * 0.7f))));
        const float dashes[] = { 3.0f, 4.0f };
        g.drawDashedLine ({ ga.getX(), ty, ga.getRight(), ty }, dashes, 2, 1.0f);

        const juce::Rectangle<float> pill { 3.0f, ty - 8.0f, 34.0f, 16.0f };
        g.setColour (creamAccent.withAlpha ((juce::uint8) a));
        g.fillRoundedRectangle (pill, 2.0f);

        // NaN and huge values are dealt with before the cast, since converting a float outside
        // int's range is undefined. The cast drops the fraction, so -20.5 reads as -20.
        const auto shown = std::isnan (thresholdDb) ? -42.0f : juce::jlimit (-999.0f, 999.0f, thresholdDb);
        drawText (g, withTrueMinus (juce::String ((int) shown)), pill, makeTypefaceFont (10.5f, true, 0.0f),
                  juce::Colour (0xff050607), juce::Justification::centred);
    }

    // 7. Gain reduction, fading in over its first half decibel.
    {
        // Uses the largest reduction in the whole ring: 0.3 dB gives (0.3 - 0.05) * 2 = 0.5, and
        // 0.55 dB or more gives full strength. The layer therefore stays visible until the last
        // notable reduction has scrolled out.
        const auto layerAlpha = juce::jlimit (0.0f, 1.0f, (ringMax (gainReductionHistory) - 0.05f) * 2.0f);

        if (showGainReduction && compressorOn && layerAlpha > 0.0f)
        {
            // Fill, glow and line are blended together first and then faded as one; fading each by
            // itself would let the lower strokes show through the upper ones.
            g.beginTransparencyLayer (layerAlpha);

            const auto line = makeSmoothPath (buildReductionTrace (gainReductionHistory, writeIndex, ga));
            auto area = line;
            // Closed along the top edge, because reduction is measured downwards from there.
            area.lineTo (ga.getRight(), ga.getY());
            area.lineTo (ga.getX(), ga.getY());
            area.closeSubPath();

            g.setGradientFill (juce::ColourGradient (meterRed.withAlpha (0.18f), 0.0f, ga.getY(),
                                                     meterRed.withAlpha (0.02f), 0.0f, ga.getY() + 0.4f * ga.getHeight(),
                                                     false));
            g.fillPath (area);
            g.setColour (meterRed.withAlpha (0.18f));
            g.strokePath (line, roundStroke (5.0f));
            g.setColour (meterRed);
            g.strokePath (line, roundStroke (1.6f));

            g.endTransparencyLayer();
        }
    }

    // 8. Input readout.
    if (draggingInput || hoverGraph)
    {
        const auto text = inputReadoutText (draggingInput, dragDb);
        const auto font = makeFont (1.18f * (draggingInput ? 10.5f : 9.0f), 2, 0.04f);
        const auto w = std::ceil (compat::stringWidth (font, text));

        auto y = ga.getY() + 4.0f;
        // While dragging, the box starts 30 pixels above the last pointer position. It stops at
        // the graph's top edge, and 22 above the bottom so that its height of 20 still fits.
        if (draggingInput)
            y = lastDragY - 30.0f < ga.getY() ? ga.getY() : juce::jmin (ga.getBottom() - 22.0f, lastDragY - 30.0f);

        const juce::Rectangle<float> box { ga.getX() + 8.0f, y, w + 22.0f, 20.0f };
        g.setColour (screenBlack.withAlpha ((juce::uint8) 0xf0));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (skin.panelBorder);
        g.drawRoundedRectangle (box, 4.0f, 1.0f);
        drawText (g, text, box, font, draggingInput ? traceGreen : skin.textNormal, juce::Justification::centred);
    }

    // 9. Status pill.
    const auto status = displayStatusText (bypassed, hasAudio, compressorOn);
    if (status.isNotEmpty())
    {
        const auto font = makeFont (12.39f, 2, 0.04f);
        const auto pw = std::ceil (compat::stringWidth (font, status)) + 32.0f;
        const juce::Rectangle<float> pill { ga.getX() + ga.getWidth() / 2.0f - pw / 2.0f,
                                            ga.getY() + ga.getHeight() / 2.0f - 13.0f, pw, 26.0f };

        g.setColour (screenBlack.withAlpha ((juce::uint8) 240));
        g.fillRoundedRectangle (pill, 4.0f);
        drawHaloText (g, status, pill, font, traceGreen.withAlpha ((juce::uint8) 217), juce::Justification::centred);
    }
}

//==============================================================================
void Display::mouseMove (const juce::MouseEvent& e)
{
    const auto near = isNearThresholdLine (e.position);
    const auto inside = insideGraph (e.position);

    setMouseCursor (near || inside ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);

    // Repaints only when a hover state changes, because a paint rebuilds the traces from all three
    // rings.
    if (inside != hoverGraph || near != hoverLine)
    {
        hoverGraph = inside;
        hoverLine = near;
        repaint();
    }
}

void Display::mouseExit (const juce::MouseEvent&)
{
    hoverGraph = false;
    repaint();
}

void Display::mouseDown (const juce::MouseEvent& e)
{
    // A second press while a drag runs must not open a second gesture on top of the first.
    endDrags();

    // The threshold is tested first because its line crosses the graph, where the input drag would
    // otherwise take the press.
    if (isNearThresholdLine (e.position))
    {
        draggingThreshold = true;
        thresholdParameter->beginChangeGesture();
    }
    else if (inputParameter != nullptr && insideGraph (e.position))
    {
        draggingInput = true;
        // getValue is normalised to 0..1, so it is converted to the parameter's own units for the
        // decibel steps in mouseDrag. The press alone changes no value.
        dragDb = inputParameter->convertFrom0to1 (inputParameter->getValue());
        lastDragY = e.position.y;
        inputParameter->beginChangeGesture();
        repaint();
    }
}

void Display::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingThreshold && thresholdParameter != nullptr)
    {
        const auto& range = thresholdParameter->getNormalisableRange();
        // The threshold follows the pointer's absolute position, unlike the input, so a line
        // grabbed a few pixels off centre moves to the pointer on the first drag event.
        const auto v = thresholdForDragY (e.position.y, graphArea);
        thresholdParameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (v)));
    }
    else if (draggingInput && inputParameter != nullptr)
    {
        // dragDb keeps the unsnapped sum and only the value sent is snapped, so movements smaller
        // than the parameter's step still add up.
        dragDb = inputAfterDrag (dragDb, lastDragY, e.position.y, graphArea, e.mods.isShiftDown());
        lastDragY = e.position.y;
        const auto& range = inputParameter->getNormalisableRange();
        inputParameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (dragDb)));
    }
    else
    {
        return;
    }

    repaint();
}

void Display::mouseUp (const juce::MouseEvent&)
{
    if (draggingThreshold || draggingInput)
    {
        endDrags();
        repaint();
    }
}

void Display::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto reset = [] (juce::RangedAudioParameter& p)
    {
        // JUCE delivers the double-click after the second mouseUp, which has already closed the
        // press's gesture, so the reset opens its own. getDefaultValue is already normalised and
        // needs no conversion.
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.getDefaultValue());
        p.endChangeGesture();
    };

    // Same order of tests as in mouseDown, so a double-click resets whatever a drag from that
    // point would have moved.
    if (isNearThresholdLine (e.position))
        reset (*thresholdParameter);
    else if (inputParameter != nullptr && insideGraph (e.position))
        reset (*inputParameter);
}

} // namespace ln27ui
