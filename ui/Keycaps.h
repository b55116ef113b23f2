#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace ln27ui
{

/** One keycap. arrow: 0 draws the label, -1 / +1 a left / right triangle instead.
    The body sinks by one unit when down; the shadow stays. */
void drawKeycap (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                 bool highlighted, bool down, bool enabled, bool hasLed, bool lit, int arrow,
                 float fontSize, juce::Colour ledColour);

/** A row of equal keys, one per label; a lit key is drawn pressed in. No labels draw nothing;
    an empty predicate lights nothing. */
void drawKeyRow (juce::Graphics& g, juce::Rectangle<float> area, const juce::StringArray& labels,
                 std::function<bool (int)> isLit, int hoverIndex, float fontSize);

/** drawKeyRow at font size 8, faded as a whole to 0.45 when dimmed. */
void drawSelectorRow (juce::Graphics& g, juce::Rectangle<float> area, const juce::StringArray& labels,
                      std::function<bool (int)> isLit, int hoverIndex, bool dimmed);

/** The label-fit loop: from startHeight, steps of 0.5 down while widthAtHeight (height) exceeds
    room and the height is still above 8 (so it may end just below 8, e.g. 7.71). */
float fitLabelHeight (float startHeight, float room, const std::function<float (float height)>& widthAtHeight);

/** The keycap label font (Bold, kerning 0.04) at fontSize x 1.18, shrunk until text plus
    extraWidth fits room. */
juce::Font fitKeyFont (const juce::String& text, float fontSize, float room, float extraWidth = 0.0f);

} // namespace ln27ui
