/*
 * Passes a button's state and its own settings to drawKeycap, which does all the painting.
 */
#include "ui/Key.h"

#include "ui/Keycaps.h"

namespace ux
{

Key::Key (const juce::String& label, bool hasLedToUse, int arrowToUse)
    : juce::Button (label), hasLed (hasLedToUse), arrow (arrowToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Key::~Key() = default;

void Key::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A set predicate overrides the toggle state, and a change in its answer shows only at the
    // next repaint.
    const auto lit = isLit ? isLit() : getToggleState();

    ln27ui::drawKeycap (g, getLocalBounds().toFloat(), getButtonText(), highlighted, down, isEnabled(),
                        hasLed, lit, arrow, fontSize, ledColour);
}

} // namespace ux
