#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ln27ui
{

// Process-wide embedded typefaces, shared through juce::SharedResourcePointer.
struct Fonts
{
    Fonts();
    ~Fonts();
};

// Warm-up state: 0 idle, 1 warming, 2 warm.
void startFontWarmUp();
bool fontsAreWarm();
bool fontsAreWarming();

} // namespace ln27ui
