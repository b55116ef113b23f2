#pragma once

#include "ui/Skin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ux
{

/** A keycap push button with an optional LED left of its label, or a triangle instead
    of the label (arrow -1 left, +1 right). Lit is asked of `isLit` at every paint; without
    a predicate the key is lit while its toggle state is on. */
class Key : public juce::Button
{
public:
    Key (const juce::String& label, bool hasLed, int arrow);
    ~Key() override;

    std::function<bool()> isLit;
    juce::Colour ledColour = ln27ui::ledRed;
    float fontSize = 9.5f;
    bool hasLed;
    int arrow;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Key)
};

} // namespace ux
