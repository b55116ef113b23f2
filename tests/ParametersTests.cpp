/*
 * Pins down the processor's 22 parameters as host and user see them: order, names, defaults, and
 * the conversion between values and text. The fixture goes through each parameter's normalised 0
 * to 1 value in both directions, so its range takes part in the result. Tests outside the fixture
 * call the formatting functions and the on/off parameter directly, where no range can alter the
 * input first. Together the tables fix the rounding, the special words and the treatment of odd
 * typed text.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

namespace
{
    // A plain value in the parameter's own unit and the text expected for it. The round-trip test
    // leaves the text null because it compares values only.
    struct TextCase { const char* id; float plain; const char* text; };

    class ParametersTest : public ::testing::Test
    {
    protected:
        // GoogleTest builds a new fixture for each test, so each one starts from the default
        // values.
        LN27AudioProcessor processor;

        juce::RangedAudioParameter& param (const char* id)
        {
            auto* p = processor.parameters.getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        // The value is normalised first, so the range may clamp or snap it before it is formatted.
        // The length 0 asks for no limit.
        juce::String textOf (const char* id, float plain)
        {
            auto& p = param (id);
            return p.getText (p.convertTo0to1 (plain), 0);
        }

        // Converts back to plain units after parsing, so a number beyond the range comes out at
        // its limit: "100" for the input gives 24.
        float parsed (const char* id, const juce::String& text)
        {
            auto& p = param (id);
            return p.convertFrom0to1 (p.getValueForText (text));
        }
    };
}

TEST_F (ParametersTest, LayoutHasTheTwentyTwoIdsInOrder)
{
    const char* ids[] = { "input", "threshold", "weight", "output", "attack", "release", "ratio", "mix",
                          "sidechain", "compress", "colour", "gainMode", "bypass", "mode", "upThreshold",
                          "upFloor", "upRange", "upRatio", "upFocus", "upRelease", "upHpf", "upMix" };
    const auto& all = processor.getParameters();
    // Fatal, because the loop below indexes 22 entries.
    ASSERT_EQ (all.size(), 22);
    for (int i = 0; i < 22; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (all[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, ids[i]);
        // The first 13 parameters, up to "bypass", carry version hint 2 and the 9 after them hint
        // 3.
        EXPECT_EQ (withId->getVersionHint(), i < 13 ? 2 : 3) << ids[i];
    }
}

TEST_F (ParametersTest, NamesLabelsAndDefaults)
{
    struct Row { const char* id; const char* name; const char* label; float defaultPlain; };
    const Row rows[] = {
        { "input", "Input", "dB", 0.0f },          { "threshold", "Threshold", "dB", -3.0f },
        { "weight", "Weight", "%", 40.0f },        { "output", "Output", "dB", 0.0f },
        { "attack", "Attack", "ms", 25.0f },       { "release", "Release", "ms", 160.0f },
        { "ratio", "Ratio", "", 0.0f },            { "mix", "Mix", "%", 100.0f },
        { "sidechain", "SC HPF", "Hz", 80.0f },    { "compress", "Compressor", "", 1.0f },
        { "colour", "Character", "", 1.0f },       { "gainMode", "Gain Mode", "", 2.0f },
        { "bypass", "Bypass", "", 0.0f },          { "mode", "Mode", "", 0.0f },
        { "upThreshold", "Up Threshold", "dB", -26.0f }, { "upFloor", "Up Floor", "dB", -50.0f },
        { "upRange", "Up Range", "dB", 8.0f },     { "upRatio", "Up Ratio", "", 2.0f },
        { "upFocus", "Up Focus", "", 30.0f },      { "upRelease", "Up Release", "", 1000.0f },
        { "upHpf", "Up Det. HPF", "Hz", 90.0f },   { "upMix", "Up Mix", "%", 100.0f },
    };
    for (const auto& r : rows)
    {
        auto& p = param (r.id);
        EXPECT_EQ (p.getName (100), r.name);
        EXPECT_EQ (p.getLabel(), r.label) << r.id;
        // The default is checked twice: as declared by the parameter, and as the live value of a
        // new processor on the next line. The tolerance absorbs the trip through the normalised
        // value.
        EXPECT_NEAR (p.convertFrom0to1 (p.getDefaultValue()), r.defaultPlain, 1e-4f) << r.id;
        EXPECT_NEAR (processor.parameters.getRawParameterValue (r.id)->load(), r.defaultPlain, 1e-4f) << r.id;
    }
}

TEST_F (ParametersTest, ValueTexts)
{
    // Whole numbers round halves to even: 40.5 gives 40 and 41.5 gives 42. Milliseconds choose
    // their format before rounding, so 9.96 is still below 10 and shows as "10.0 ms", while 10.0
    // shows as "10 ms". Focus reads "Even" from -2 to 2 and names a side from 3 on; a release of
    // 1000 reads "Auto" instead of a time.
    const TextCase cases[] = {
        { "input", 3.0f, "+3.0 dB" },        { "input", 0.0f, "0.0 dB" },        { "threshold", -3.0f, "-3.0 dB" },
        { "upThreshold", -26.0f, "-26.0 dB" }, { "upRange", 8.0f, "8.0 dB" },
        { "weight", 40.0f, "40 %" },         { "weight", 40.5f, "40 %" },         { "weight", 41.5f, "42 %" },
        { "attack", 0.5f, "0.5 ms" },        { "attack", 9.96f, "10.0 ms" },      { "attack", 10.0f, "10 ms" },
        { "attack", 10.5f, "10 ms" },        { "attack", 11.5f, "12 ms" },        { "release", 160.0f, "160 ms" },
        { "sidechain", 0.0f, "Off" },        { "sidechain", 1.0f, "1 Hz" },       { "upHpf", 90.0f, "90 Hz" },
        { "upRatio", 2.0f, "1:2.0" },
        { "upFocus", -2.0f, "Even" },        { "upFocus", 0.0f, "Even" },         { "upFocus", 2.0f, "Even" },
        { "upFocus", -3.0f, "Attack 3" },    { "upFocus", 3.0f, "Sustain 3" },    { "upFocus", -40.0f, "Attack 40" },
        { "upRelease", 999.0f, "999 ms" },   { "upRelease", 1000.0f, "Auto" },
        { "ratio", 4.0f, "Slam" },           { "colour", 2.0f, "Bite" },          { "gainMode", 2.0f, "Auto" },
        { "mode", 1.0f, "Bottom Up" },       { "compress", 1.0f, "On" },          { "compress", 0.0f, "Off" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textOf (c.id, c.plain), c.text) << c.id << " " << c.plain;
}

// Repeats the rounding cases without a parameter, so they hold for the formatter itself even if a
// range would have snapped 40.5 beforehand.
TEST (ValueTextFunctions, FormatWithoutTheRangeInTheWay)
{
    EXPECT_EQ (millisecondsText (9.96f, 0), "10.0 ms");
    EXPECT_EQ (percentText (40.5f, 0), "40 %");
    EXPECT_EQ (percentText (41.5f, 0), "42 %");
    EXPECT_EQ (decibelText (0.0f, 0), "0.0 dB");
    // Zero has no sign but a small positive value does. 0.05f lies slightly above 0.05, so it
    // rounds up to 0.1.
    EXPECT_EQ (decibelText (0.05f, 0), "+0.1 dB");
    EXPECT_EQ (upDecibelText (8.0f, 3), "8.0 dB"); // the length limit never cuts
}

TEST_F (ParametersTest, ParsersReadTypedText)
{
    struct ParseCase { const char* id; const char* text; float plain; };
    // A comma is dropped, not read as a decimal point, so "1,5" becomes 15, and text without
    // digits gives 0. For focus the word decides the side: "Attack 40" is -40, while a typed "-40"
    // loses its minus and becomes 40. The ratio reads what follows the colon and also ignores a
    // minus.
    const ParseCase cases[] = {
        { "input", "+3.0 dB", 3.0f },     { "input", "-24", -24.0f },      { "input", "100", 24.0f },
        { "weight", "1,5", 15.0f },       { "threshold", "nothing", 0.0f },
        { "sidechain", "  OFF ", 0.0f },  { "sidechain", "offset", 0.0f }, { "sidechain", "120 Hz", 120.0f },
        { "upRelease", "Auto", 1000.0f }, { "upRelease", " auto", 1000.0f }, { "upRelease", "150 ms", 150.0f },
        { "upRatio", "1:2.5", 2.5f },     { "upRatio", "2.5", 2.5f },      { "upRatio", "1:-2", 2.0f },
        { "upFocus", "Even", 0.0f },      { "upFocus", "Attack 40", -40.0f }, { "upFocus", "Sustain 40", 40.0f },
        { "upFocus", "40", 40.0f },       { "upFocus", "-40", 40.0f },
        { "upHpf", "Off", 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (parsed (c.id, c.text), c.plain, 1e-3f) << c.id << " '" << c.text << "'";
}

TEST_F (ParametersTest, EveryTextReadsBackToItsValue)
{
    // These values survive formatting without loss. A focus of 2 would not: it shows as "Even",
    // which reads back as 0.
    const TextCase cases[] = {
        { "upRelease", 1000.0f, nullptr }, { "sidechain", 0.0f, nullptr }, { "upFocus", 0.0f, nullptr },
        { "upFocus", -40.0f, nullptr },    { "upRatio", 2.0f, nullptr },    { "input", -12.5f, nullptr },
        { "attack", 3.7f, nullptr },       { "mix", 35.0f, nullptr },       { "upFloor", -50.0f, nullptr },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (parsed (c.id, textOf (c.id, c.plain)), c.plain, 1e-3f) << c.id;
}

// Values from 0.5 up are stored as 1, all others as 0, also outside 0 to 1. NaN must give 0, which
// a test for "at least 0.5" delivers and a test for "below 0.5" would not.
TEST (SnappedBoolParameter, StoresOnlyZeroOrOne)
{
    ln27::SnappedBoolParameter p ({ "compress", 2 }, "Compressor", true);
    EXPECT_EQ (p.getValue(), 1.0f);
    EXPECT_EQ (p.getDefaultValue(), 1.0f);

    const std::pair<float, float> sets[] = { { 0.5f, 1.0f }, { 0.49f, 0.0f }, { 0.7f, 1.0f }, { 2.0f, 1.0f },
                                             { -1.0f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
    for (auto [in, stored] : sets)
    {
        p.setValue (in);
        EXPECT_EQ (p.getValue(), stored) << in;
    }

    EXPECT_EQ (p.getNumSteps(), 2);
    EXPECT_TRUE (p.isDiscrete());
    EXPECT_TRUE (p.isBoolean());
    EXPECT_EQ (p.getAllValueStrings(), juce::StringArray ({ "Off", "On" }));
    // The text follows the same threshold, and a length limit of 1 does not shorten "On".
    EXPECT_EQ (p.getText (0.5f, 1), "On");
    EXPECT_EQ (p.getText (0.2f, 0), "Off");
}

TEST (SnappedBoolParameter, TextParser)
{
    ln27::SnappedBoolParameter p ({ "compress", 2 }, "Compressor", true);
    // "On" counts in any case and with spaces around it. Otherwise a leading number above zero
    // means on, so "  7 dB" is on, while "-1", "000" and words such as "yes" are off.
    const std::pair<const char*, float> cases[] = {
        { "On", 1.0f }, { " on ", 1.0f }, { "1", 1.0f }, { "2", 1.0f }, { "  7 dB", 1.0f }, { "+3", 1.0f },
        { "Off", 0.0f }, { "0", 0.0f }, { "yes", 0.0f }, { "-1", 0.0f }, { "", 0.0f }, { "000", 0.0f },
        // far beyond any integer type: the sign of the digits still decides
        { "99999999999999999999999999999999999999", 1.0f }, { "-99999999999999999999999999999999", 0.0f },
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ (p.getValueForText (text), expected) << "'" << text << "'";
}
