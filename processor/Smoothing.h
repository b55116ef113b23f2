#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cfloat>
#include <cmath>

using LinearSmoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// Restarts the ramp only when the target really moved: equal within float tolerance keeps
// the running ramp (JUCE 7's setTargetValue compares exactly).
inline void setSmoothedTarget (LinearSmoothed& s, float target) noexcept
{
    const float present = s.getTargetValue();
    const float diff = std::abs (present - target);
    if (diff <= FLT_MIN || diff <= FLT_EPSILON * std::max (std::abs (present), std::abs (target)))
        return;
    s.setTargetValue (target);
}

// Ramp length and a value that is both current and target, with no ramp running.
inline void resetSmoothed (LinearSmoothed& s, double sampleRate, double rampSeconds, float value) noexcept
{
    s.reset ((int) std::floor (sampleRate * rampSeconds));
    s.setCurrentAndTargetValue (value);
}
