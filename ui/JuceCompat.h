#pragma once

#include <juce_graphics/juce_graphics.h>

// The few font calls whose form changed between JUCE versions, kept here so that a
// JUCE upgrade swaps them in one place.
namespace ln27ui::compat
{

/** A font of the given typeface, height and kerning factor; every other option default.
    (Later JUCE: juce::Font (juce::FontOptions (typeface).withHeight (h).withKerningFactor (k)).) */
inline juce::Font fontFromTypeface (const juce::Typeface::Ptr& typeface, float height, float kerningFactor)
{
    return juce::Font (typeface).withHeight (height).withExtraKerningFactor (kerningFactor);
}

/** The advance width of a single line of text in the font.
    (Later JUCE: juce::GlyphArrangement::getStringWidth (font, text).) */
inline float stringWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

} // namespace ln27ui::compat
