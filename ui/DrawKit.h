#pragma once

#include "ui/Skin.h"

#include <juce_graphics/juce_graphics.h>

// Stateless drawing pieces shared by every paint. Each takes the caller's Graphics first
// and draws in its coordinate space; an empty, negative or non-finite area draws nothing.
namespace ln27ui
{

/** Colour, font, then one line of text without ellipsis. */
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               const juce::Font& font, juce::Colour colour, juce::Justification justification);

/** Vertical panelTop-to-panelBottom gradient, the tiled grain, a panelBorder outline. */
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

/** The recessed black window of the preset bar, with its inner shadow. */
void drawScreen (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

/** The faint sheen over the upper part of a screen. */
void drawGlass (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

/** On: glow, disc and specular dot in the colour. Off: one dark disc, whatever the colour. */
void drawLed (juce::Graphics& g, juce::Point<float> centre, bool on, juce::Colour colour, float diameter);

/** A caption centred on a rule that runs out to both edges and ends in small ticks. */
void drawSectionHeader (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, float opacity);

/** Text with a faint one-unit halo on four sides. */
void drawHaloText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   const juce::Font& font, juce::Colour colour, juce::Justification justification);

/** The shared logo centred on `centre`, in a square 2.25 x size wide; light-skin copy when light. */
void drawLogo (juce::Graphics& g, juce::Point<float> centre, float size);

/** The process-wide 128 x 128 panel grain, made once from a fixed seed. */
const juce::Image& makeGrainImage();

/** Every "-" becomes U+2212 MINUS SIGN. */
juce::String withTrueMinus (juce::String text);

namespace detail
{
    /** Finite, with width and height above 0. */
    bool isDrawable (juce::Rectangle<float> r) noexcept;
    /** A corner radius, 0 when negative or not finite. */
    float cornerOrZero (float corner) noexcept;
    /** 0..1; NaN counts as 1. */
    float unitOpacity (float opacity) noexcept;
    /** (x, y, w, h) with negative sizes made 0. */
    juce::Rectangle<float> rect (float x, float y, float w, float h) noexcept;
    /** From top at topY to bottom at bottomY, both points at x 0. */
    juce::ColourGradient vertical (juce::Colour top, float topY, juce::Colour bottom, float bottomY);
}

} // namespace ln27ui
