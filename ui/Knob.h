#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ln27ui
{

/** The rotary knob of every continuous parameter: a 270-degree arc from 7:30 to 4:30,
    an editable value box below, 220 pixels of vertical drag for the whole range and,
    with Shift held, JUCE's velocity-sensitive drag. Drawn by Look; bound by the owner's
    slider attachment. */
class Knob : public juce::Slider
{
public:
    explicit Knob (const juce::String& tooltip);
    ~Knob() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Typed text the parser turns into a non-finite number keeps the current value
        (so no gesture starts for it). */
    double getValueFromText (const juce::String& text) override;

    /** Ends a drag in progress as a mouse release would, so its gesture is closed; does
        nothing when no button is down. The destructor calls it; an owner whose attachments
        go before its knobs calls it first. */
    void endDrag();

private:
    bool buttonDown = false;   // between a press and its release
};

} // namespace ln27ui
