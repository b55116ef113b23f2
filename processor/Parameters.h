#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ln27
{

// A two-state parameter whose value is always exactly 0 or 1, whatever a host sends.
class SnappedBoolParameter : public juce::RangedAudioParameter
{
public:
    SnappedBoolParameter (const juce::ParameterID& id, const juce::String& name, bool defaultOn);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    juce::StringArray getAllValueStrings() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    float defaultValue;
    std::atomic<float> value;
    juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f, 1.0f, false };
};

} // namespace ln27

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Value texts: plain value in, text out; the host's length limit is ignored.
juce::String decibelText (float v, int maximumLength);
juce::String upDecibelText (float v, int maximumLength);
juce::String percentText (float v, int maximumLength);
juce::String millisecondsText (float v, int maximumLength);
juce::String hertzText (float v, int maximumLength);
juce::String ratioText (float v, int maximumLength);
juce::String focusText (float v, int maximumLength);
juce::String upReleaseText (float v, int maximumLength);

// Parsers: typed text in, plain value out (the range clamps afterwards).
float parseNumber (const juce::String& t);
float parseHertz (const juce::String& t);
float parseUpRelease (const juce::String& t);
float parseRatio (const juce::String& t);
float parseFocus (const juce::String& t);
