/*
 * Shows and switches a three-way parameter through a parameter attachment. The value flows one
 * way: a click sends a new value to the parameter, whose callback then updates modeIndex and
 * repaints.
 */
#include "ui/LinkGlyph.h"

#include "ui/DrawKit.h"
#include "ui/Fonts.h"
#include "ui/Skin.h"

#include <cmath>

namespace ln27ui
{

LinkGlyph::LinkGlyph (juce::RangedAudioParameter& gainModeParameter)
    : attachment (gainModeParameter, [this] (float value) { parameterChanged (value); }, nullptr)
{
    // Must wait for the body: attachment is declared before modeIndex, whose default of 1 would
    // otherwise overwrite the value delivered here.
    attachment.sendInitialUpdate();
    setTooltip ("Input and Output linked: driving harder doesn't get louder. Click to switch Link on or off (Auto is in the GAIN keys).");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Link Input and Output");
}

LinkGlyph::~LinkGlyph() = default;

void LinkGlyph::parameterChanged (float value)
{
    // A non-finite value counts as OFF.
    modeIndex = std::isfinite (value) ? juce::roundToInt (value) : 0;
    repaint();
}

void LinkGlyph::mouseEnter (const juce::MouseEvent&) { repaint(); }
void LinkGlyph::mouseExit (const juce::MouseEvent&)  { repaint(); }

void LinkGlyph::mouseUp (const juce::MouseEvent& e)
{
    // A press that wandered off before its release changes nothing.
    if (e.x < 0 || e.x >= getWidth() || e.y < 0 || e.y >= getHeight())
        return;

    // modeIndex is not touched here; parameterChanged sets it when the new value comes back.
    attachment.setValueAsCompleteGesture (modeIndex >= 1 ? 0.0f : 1.0f);
}

void LinkGlyph::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto cx = width * 0.5f;
    const auto cy = height * 0.5f;
    const auto hovered = isMouseOver (false);

    juce::Colour colour;
    float o = 0.0f;

    if (modeIndex >= 1)
    {
        colour = hovered ? creamAccent.brighter (0.2f) : creamAccent;
        g.setColour (creamAccent.withAlpha ((juce::uint8) 0x29));
        g.fillRoundedRectangle ({ cx - 15.0f, cy - 9.0f, 30.0f, 18.0f }, 3.0f);
    }
    else
    {
        colour = hovered ? labelGrey : resizerGrey;
        o = 3.0f;
    }

    g.setColour (colour);
    // The links are 13 wide. With o at 0 their centres lie 9 apart and they overlap by 4; with o
    // at 3 they lie 15 apart, leaving a gap of 2.
    for (const auto linkCentre : { cx - 4.5f - o, cx + 4.5f + o })
        g.drawRoundedRectangle (juce::Rectangle<float> (13.0f, 7.0f).withCentre ({ linkCentre, cy }), 3.5f, 1.6f);

    if (modeIndex == 2)
        drawText (g, "AUTO", { 0.0f, cy + 7.0f, width, juce::jmax (0.0f, height - cy - 7.0f) },
                  makeFont (8.625f, 0, 0.06f), creamAccent.withAlpha ((juce::uint8) 0xd9),
                  juce::Justification::centredTop);
}

} // namespace ln27ui
