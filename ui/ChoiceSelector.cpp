/*
 * Binds a row of equal segments to a parameter and turns mouse positions into segment numbers. A
 * press only writes to the parameter; the highlighted index changes when the attachment calls
 * back, so host automation and presses take the same path to the screen. Hover is tracked
 * separately and never reaches the parameter.
 */
#include "ui/ChoiceSelector.h"

#include "ui/Keycaps.h"

#include <cmath>

namespace ln27ui
{

int segmentIndexAt (float x, float width, int count)
{
    // Written as `! (width > 0.0f)` so that a NaN width is caught too.
    if (count <= 0 || ! (width > 0.0f) || std::isnan (x))
        return 0;

    // With width 300 and count 3, x = 250 gives 2.5, so segment 2.
    const auto s = x / (width / (float) count);

    // Compared as floats first: a float far outside int's range has no int value.
    if (! (s > 0.0f))
        return 0;
    if (s >= (float) count)
        return count - 1;

    return juce::jlimit (0, count - 1, (int) s);
}

ChoiceSelector::ChoiceSelector (juce::RangedAudioParameter& parameter, juce::StringArray labelsToUse,
                                const juce::String& tooltip)
    : labels (std::move (labelsToUse)),
      attachment (parameter, [this] (float value) { parameterChanged (value); }, nullptr)
{
    // Must wait for the body: index is declared after attachment, so its own initialiser would
    // overwrite a value delivered earlier.
    attachment.sendInitialUpdate();
    setTooltip (tooltip);
    setTitle (parameter.getName (32));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ChoiceSelector::~ChoiceSelector() = default;

void ChoiceSelector::parameterChanged (float value)
{
    index = std::isfinite (value) ? juce::roundToInt (value) : 0;
    repaint();
}

void ChoiceSelector::mouseMove (const juce::MouseEvent& e)
{
    const auto s = segmentIndexAt (e.position.x, (float) getWidth(), labels.size());

    if (s != hoverIndex)
    {
        hoverIndex = s;
        repaint();
    }
}

void ChoiceSelector::mouseExit (const juce::MouseEvent&)
{
    hoverIndex = -1;
    repaint();
}

void ChoiceSelector::mouseDown (const juce::MouseEvent& e)
{
    if (labels.isEmpty())
        return;

    // The attachment takes the plain value, not a 0..1 one, so the segment number goes in
    // directly.
    attachment.setValueAsCompleteGesture ((float) segmentIndexAt (e.position.x, (float) getWidth(), labels.size()));
}

void ChoiceSelector::paint (juce::Graphics& g)
{
    drawSelectorRow (g, getLocalBounds().toFloat(), labels, [this] (int i) { return i == index; }, hoverIndex, dimmed);
}

void ChoiceSelector::setDimmed (bool shouldBeDimmed)
{
    if (dimmed != shouldBeDimmed)
    {
        dimmed = shouldBeDimmed;
        repaint();
    }
}

} // namespace ln27ui
