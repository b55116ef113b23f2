/*
 * Sets up a rotary slider and tracks whether a mouse button is held on it, so that a drag cut
 * short can still be closed. Presses and releases pass through to the base class while setting and
 * clearing that flag. endDrag hands the base class a made-up release when the flag is still set.
 */
#include "ui/Knob.h"

#include <cmath>

namespace ln27ui
{

Knob::Knob (const juce::String& tooltip)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // Angles run clockwise from 12 o'clock: 1.25 pi is 225 degrees and 2.75 pi is 495, a sweep of
    // 270.
    setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, 86, 24);
    setMouseDragSensitivity (220);
    setVelocityModeParameters (0.6, 1, 0.08, true, juce::ModifierKeys::shiftModifier);
    setTooltip (tooltip);
}

Knob::~Knob()
{
    // Neither juce::Slider nor its attachment ends a drag when it goes away: the host would
    // be left with a gesture that never ends.
    endDrag();
}

void Knob::mouseEnter (const juce::MouseEvent& e)
{
    Slider::mouseEnter (e);
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent& e)
{
    Slider::mouseExit (e);
    repaint();
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    buttonDown = true;
    Slider::mouseDown (e);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    buttonDown = false;
    Slider::mouseUp (e);
}

double Knob::getValueFromText (const juce::String& text)
{
    const auto v = Slider::getValueFromText (text);
    return std::isfinite (v) ? v : getValue();
}

void Knob::endDrag()
{
    if (! buttonDown)
        return;

    // Cleared before the base call, so a second endDrag, such as the destructor's after the
    // owner's, returns at once.
    buttonDown = false;
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent release (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation,
                                    juce::MouseInputSource::defaultRotation,
                                    juce::MouseInputSource::defaultTiltX,
                                    juce::MouseInputSource::defaultTiltY,
                                    this, this, now, {}, now, 1, false);
    Slider::mouseUp (release);
}

} // namespace ln27ui
