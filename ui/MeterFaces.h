#pragma once

#include <juce_graphics/juce_graphics.h>

// The two needle meters and the LED bar. Values beyond a scale (and non-finite ones)
// hold the needle or the bar at its stop; nothing is drawn outside the bounds' face.
namespace ln27ui
{

/** Needle angle of the level scale in radians, 0 straight up, positive to the right:
    -0.8 at -20 dB, +0.8 at +3 dB, linear in amplitude, overshooting to +-0.864 at most. */
float vuAngleForDb (float db);

/** Needle angle of the upward (LIFT) scale: 0..20 dB on a square-root scale, 5 dB straight up. */
float upwardAngleForDb (float liftDb);

/** Level meter, -20..+3 with a red zone above 0. Opacity (0..1) fades the needle and its shadow only. */
void drawVuMeter (juce::Graphics& g, juce::Rectangle<float> bounds, float valueDb, bool peakLamp,
                  const juce::String& caption, float opacity);

/** The Bottom Up LIFT meter, 0..20 dB of upward gain. */
void drawUpwardMeter (juce::Graphics& g, juce::Rectangle<float> bounds, float liftDb, bool peakLamp, float opacity);

/** Twelve vertical segments; level and peak are fractions of the height. The top two are meterRed. */
void drawLedBar (juce::Graphics& g, juce::Rectangle<float> bounds, float level, float peak, juce::Colour colour);

/** Segments lit from the bottom for a level (0..12, halves to even). */
int ledBarLitCount (float level);

/** Index of the held peak segment; below 1 it marks nothing. */
int ledBarPeakIndex (float peak);

} // namespace ln27ui
