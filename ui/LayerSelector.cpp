/*
 * Draws three toggle keys and maps the mouse's x position to one of them, for hover as well as for
 * presses; painting reads the same layerOn flags that a press flips.
 */
#include "ui/LayerSelector.h"

#include "ui/ChoiceSelector.h"
#include "ui/Keycaps.h"

namespace ln27ui
{

LayerSelector::LayerSelector()
{
    setTooltip ("Choose what the display draws: gain reduction, the driven input, the output.");
    setTitle ("Display layers");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

LayerSelector::~LayerSelector() = default;

void LayerSelector::paint (juce::Graphics& g)
{
    drawKeyRow (g, getLocalBounds().toFloat(), { "GR", "IN", "OUT" },
                [this] (int i) { return i >= 0 && i < 3 && layerOn[i]; }, hoverIndex, 8.0f);
}

void LayerSelector::mouseMove (const juce::MouseEvent& e)
{
    const auto i = segmentIndexAt (e.position.x, (float) getWidth(), 3);

    // Repaints when the mouse crosses into another key, not on every movement.
    if (i != hoverIndex)
    {
        hoverIndex = i;
        repaint();
    }
}

void LayerSelector::mouseExit (const juce::MouseEvent&)
{
    hoverIndex = -1;
    repaint();
}

void LayerSelector::mouseDown (const juce::MouseEvent& e)
{
    const auto i = segmentIndexAt (e.position.x, (float) getWidth(), 3);
    layerOn[i] = ! layerOn[i];
    repaint();

    // Called after the flip, so the callback already reads the new layerOn.
    if (onChange)
        onChange();
}

} // namespace ln27ui
