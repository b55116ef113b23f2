/*
 * Defines the plug-in's parameters and the conversions between their values and the text a user
 * reads or types. createParameterLayout gives every float parameter a range, a default, a text
 * function and a parser, and the two functions are paired so that special words such as "Off" or
 * "Auto" survive the round trip. The text helpers keep no state of their own. The compressor
 * switch uses SnappedBoolParameter, which reduces whatever it receives to 0 or 1. The processor
 * looks values up by the id strings given here, so the two sides must agree.
 */
#include "processor/Parameters.h"

#include <cmath>

namespace ln27
{

// value is initialised from defaultValue, which relies on the class declaring defaultValue first;
// swapping the two fields would read it before it is set.
SnappedBoolParameter::SnappedBoolParameter (const juce::ParameterID& id, const juce::String& parameterName, bool defaultOn)
    : juce::RangedAudioParameter (id, parameterName),
      defaultValue (defaultOn ? 1.0f : 0.0f),
      value (defaultValue)
{
}

float SnappedBoolParameter::getValue() const { return value.load(); }

void SnappedBoolParameter::setValue (float newValue)
{
    // A NaN fails the comparison and stores 0.
    value.exchange (newValue >= 0.5f ? 1.0f : 0.0f);
}

float SnappedBoolParameter::getDefaultValue() const { return defaultValue; }
int SnappedBoolParameter::getNumSteps() const { return 2; }
bool SnappedBoolParameter::isDiscrete() const { return true; }
bool SnappedBoolParameter::isBoolean() const { return true; }

juce::String SnappedBoolParameter::getText (float v, int) const
{
    // Uses the same 0.5 split as setValue, so the text for an unsnapped v names the state that v
    // would be stored as.
    return v >= 0.5f ? "On" : "Off";
}

// Accepts "on" in any letter case or a positive whole number. "2" gives 1, while "0.9" gives 0
// because reading stops at the point, and "Off" gives 0 because it has no digits.
float SnappedBoolParameter::getValueForText (const juce::String& text) const
{
    if (text.trim().equalsIgnoreCase ("on"))
        return 1.0f;

    // The leading decimal integer decides; only its sign matters, so overlong digit runs
    // cannot overflow anything.
    auto p = text.toRawUTF8();
    // trim() above worked on a copy, so leading blanks are still present here: the space, and the
    // control characters from tab to carriage return.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    // At most one sign is consumed; with "--1" the digit loop meets the second sign, stops at once
    // and the result is 0.
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');
    bool nonZero = false;
    for (; *p >= '0' && *p <= '9'; ++p)
        nonZero = nonZero || *p != '0';
    return (nonZero && ! negative) ? 1.0f : 0.0f;
}

juce::StringArray SnappedBoolParameter::getAllValueStrings() const { return { "Off", "On" }; }
const juce::NormalisableRange<float>& SnappedBoolParameter::getNormalisableRange() const { return range; }

} // namespace ln27

namespace
{
    juce::String oneDecimal (float v) { return juce::String ((double) v, 1); }
    juce::String rounded (float v)    { return juce::String (juce::roundToInt (v)); }

    // Drops every character outside the allowed set before converting, so units need no parsing:
    // "-3.5 dB" becomes "-3.5". Text without digits yields 0.
    float readNumber (const juce::String& t, const char* allowed)
    {
        return (float) t.retainCharacters (allowed).getDoubleValue();
    }
}

juce::String decibelText (float v, int)     { return (v > 0.0f ? "+" : "") + oneDecimal (v) + " dB"; }
juce::String upDecibelText (float v, int)   { return oneDecimal (v) + " dB"; }
juce::String percentText (float v, int)     { return rounded (v) + " %"; }
// One decimal is kept only below 10 ms: 2.5 shows as "2.5 ms" and 25 as "25 ms".
juce::String millisecondsText (float v, int) { return (v < 10.0f ? oneDecimal (v) : rounded (v)) + " ms"; }
// The parameters using this move in steps of 1 Hz, so only their 0 setting shows as "Off";
// parseHertz turns that word back into 0.
juce::String hertzText (float v, int)       { return v < 1.0f ? juce::String ("Off") : rounded (v) + " Hz"; }
juce::String ratioText (float v, int)       { return "1:" + oneDecimal (v); }

// The word carries the sign and the number only the magnitude: -30 reads "Attack 30". Magnitudes
// that round to 2 or less read "Even".
juce::String focusText (float v, int)
{
    const auto n = juce::roundToInt (std::abs (v));
    if (n <= 2)
        return "Even";
    return (v < 0.0f ? "Attack " : "Sustain ") + juce::String (n);
}

// The top of the release range stands for automatic release in the text; parseUpRelease maps
// "Auto" back to 1000.
juce::String upReleaseText (float v, int)
{
    return v >= 999.5f ? juce::String ("Auto") : rounded (v) + " ms";
}

float parseNumber (const juce::String& t)    { return readNumber (t, "0123456789.-+"); }
float parseHertz (const juce::String& t)     { return t.trim().equalsIgnoreCase ("off") ? 0.0f : parseNumber (t); }
float parseUpRelease (const juce::String& t) { return t.trim().equalsIgnoreCase ("auto") ? 1000.0f : parseNumber (t); }

float parseRatio (const juce::String& t)
{
    // Only the part after the last colon counts. Without the cut, "1:2.5" would lose its colon in
    // readNumber and come out as 12.5.
    const auto colon = t.lastIndexOfChar (':');
    return readNumber (colon >= 0 ? t.substring (colon + 1) : t, "0123456789.");
}

// Reverses focusText: the leading word sets the sign, so "Attack 30" gives -30 and "Sustain 30"
// gives 30. "att" is enough to select the negative side.
float parseFocus (const juce::String& t)
{
    const auto s = t.trim().toLowerCase();
    if (s.startsWith ("even"))
        return 0.0f;
    const auto m = std::abs (parseNumber (s));
    return s.startsWith ("att") ? -m : m;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    using Text = juce::String (*) (float, int);
    using Parser = float (*) (const juce::String&);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    auto addFloat = [&layout] (const char* id, int version, const char* name, Range range, float def,
                               const char* label, Text text, Parser parser)
    {
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction (text)
                              .withValueFromStringFunction (parser);
        // A null label means none is set; the check keeps a null pointer from being passed on as
        // text.
        if (label != nullptr)
            attributes = attributes.withLabel (label);
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, version }, name, range, def, attributes));
    };
    auto addChoice = [&layout] (const char* id, int version, const char* name, juce::StringArray choices, int def)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, version }, name, choices, def));
    };

    addFloat ("input", 2, "Input", Range (-24.0f, 24.0f, 0.1f, 1.0f), 0.0f, "dB", decibelText, parseNumber);
    addFloat ("threshold", 2, "Threshold", Range (-30.0f, 0.0f, 0.1f, 1.0f), -3.0f, "dB", decibelText, parseNumber);
    addFloat ("weight", 2, "Weight", Range (0.0f, 100.0f, 0.1f, 1.0f), 40.0f, "%", percentText, parseNumber);
    addFloat ("output", 2, "Output", Range (-24.0f, 24.0f, 0.1f, 1.0f), 0.0f, "dB", decibelText, parseNumber);
    // The last Range argument is the skew; below 1 it gives low values more of the control's
    // travel. With 0.35, the middle of this control is about 7.3 ms, not 25 ms.
    addFloat ("attack", 2, "Attack", Range (0.5f, 50.0f, 0.01f, 0.35f), 25.0f, "ms", millisecondsText, parseNumber);
    addFloat ("release", 2, "Release", Range (40.0f, 1200.0f, 1.0f, 0.4f), 160.0f, "ms", millisecondsText, parseNumber);
    // The processor compares the index with 4 to detect "Slam", so inserting or reordering choices
    // changes what that test selects.
    addChoice ("ratio", 2, "Ratio", { "2:1", "4:1", "8:1", "20:1", "Slam" }, 0);
    addFloat ("mix", 2, "Mix", Range (0.0f, 100.0f, 0.1f, 1.0f), 100.0f, "%", percentText, parseNumber);
    addFloat ("sidechain", 2, "SC HPF", Range (0.0f, 300.0f, 1.0f, 0.6f), 80.0f, "Hz", hertzText, parseHertz);
    layout.add (std::make_unique<ln27::SnappedBoolParameter> (juce::ParameterID { "compress", 2 }, "Compressor", true));
    addChoice ("colour", 2, "Character", { "Warm", "Neutral", "Bite" }, 1);
    // The processor treats any index above 0 as linked, so both "Link" and "Auto" turn linking on.
    addChoice ("gainMode", 2, "Gain Mode", { "Off", "Link", "Auto" }, 2);
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 2 }, "Bypass", false));
    // Index 1 selects the bottom-up path throughout the processor, so the order of these two names
    // is fixed.
    addChoice ("mode", 3, "Mode", { "Top Down", "Bottom Up" }, 0);
    addFloat ("upThreshold", 3, "Up Threshold", Range (-60.0f, -6.0f, 0.1f, 1.0f), -26.0f, "dB", upDecibelText, parseNumber);
    addFloat ("upFloor", 3, "Up Floor", Range (-72.0f, -20.0f, 0.1f, 1.0f), -50.0f, "dB", upDecibelText, parseNumber);
    addFloat ("upRange", 3, "Up Range", Range (0.0f, 24.0f, 0.1f, 1.0f), 8.0f, "dB", upDecibelText, parseNumber);
    addFloat ("upRatio", 3, "Up Ratio", Range (1.2f, 4.0f, 0.01f, 0.6f), 2.0f, nullptr, ratioText, parseRatio);
    addFloat ("upFocus", 3, "Up Focus", Range (-100.0f, 100.0f, 1.0f, 1.0f), 30.0f, nullptr, focusText, parseFocus);
    addFloat ("upRelease", 3, "Up Release", Range (20.0f, 1000.0f, 1.0f, 0.45f), 1000.0f, nullptr, upReleaseText, parseUpRelease);
    addFloat ("upHpf", 3, "Up Det. HPF", Range (0.0f, 300.0f, 1.0f, 0.6f), 90.0f, "Hz", hertzText, parseHertz);
    addFloat ("upMix", 3, "Up Mix", Range (0.0f, 100.0f, 0.1f, 1.0f), 100.0f, "%", percentText, parseNumber);

    return layout;
}
