/*
 * Checks the filter design functions and the voicing table of Biquad.h. design() picks a design
 * function by name so that tables of cases can drive it, and responseDb() evaluates the resulting
 * coefficients at one frequency. The tests compare coefficients with reference numbers, check
 * gains at telling frequencies, and then run samples through filters to check cancellation, the
 * identity fallback and the handling of state. The last test covers which voicing row a colour
 * value selects.
 */
#include <gtest/gtest.h>

#include "processor/Biquad.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>

namespace
{
    // Magnitude response in dB, from the stored coefficients.
    double responseDb (const Biquad& b, double sampleRate, double frequency)
    {
        // This is the unit delay, z to the power -1, hence the negative angle. At half the sample
        // rate it equals -1.
        const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / sampleRate);
        const auto num = (double) b.b0 + (double) b.b1 * z + (double) b.b2 * z * z;
        // The leading 1 is the normalised a0. The plus signs mean that a1 and a2 are stored with
        // the sign they have in the denominator, so the recurrence subtracts them.
        const auto den = 1.0 + (double) b.a1 * z + (double) b.a2 * z * z;
        return 20.0 * std::log10 (std::abs (num / den));
    }

    // The pass filters ignore g and the shelves ignore q, which is why the tables hold 0 there. An
    // unknown kind returns a default-constructed Biquad.
    Biquad design (const std::string& kind, double fs, double f, double q, double g)
    {
        Biquad b;
        if (kind == "HighPass")  designHighPass (b, fs, f, q);
        if (kind == "LowPass")   designLowPass (b, fs, f, q);
        if (kind == "HighShelf") designHighShelf (b, fs, f, g);
        if (kind == "LowShelf")  designLowShelf (b, fs, f, g);
        if (kind == "Peak")      designPeak (b, fs, f, q, g);
        return b;
    }
}

TEST (Biquad, DesignsMatchIndependentlyComputedCoefficients)
{
    struct Case { const char* kind; double fs, f, q, g; double c[5]; };
    // b0, b1, b2, a1, a2 from a double-precision reference implementation of the cookbook
    const Case cases[] = {
        { "HighPass", 48000, 80, 0.7071, 0, { 0.992622473, -1.98524495, 0.992622473, -1.98519052, 0.985299373 } },
        { "HighPass", 44100, 38, 0.5, 0, { 0.994607809, -1.98921562, 0.994607809, -1.98920104, 0.989230196 } },
        { "LowPass", 44100, 4200, 0.7071, 0, { 0.0621316392, 0.124263278, 0.0621316392, -1.18174971, 0.430276264 } },
        { "HighShelf", 48000, 1681, 0, 4, { 1.52935769, -2.63642796, 1.15868141, -1.65395023, 0.705561368 } },
        { "HighShelf", 96000, 2400, 0, -6, { 0.52081309, -0.904894826, 0.400055705, -1.81345169, 0.829425659 } },
        { "LowShelf", 48000, 95, 0, 2.2, { 1.00111493, -1.98347352, 0.982532677, -1.983493, 0.98362813 } },
        { "LowShelf", 44100, 220, 0, 2.5, { 1.003197, -1.95861574, 0.956530316, -1.95875474, 0.959588313 } },
        { "Peak", 48000, 320, 0.9, -1.2, { 0.996861602, -1.94964473, 0.954494799, -1.94964473, 0.951356402 } },
        { "Peak", 44100, 2800, 0.9, 4, { 1.0855878, -1.57327199, 0.621750892, -1.57327199, 0.707338695 } },
    };
    for (const auto& c : cases)
    {
        const auto b = design (c.kind, c.fs, c.f, c.q, c.g);
        const float got[5] = { b.b0, b.b1, b.b2, b.a1, b.a2 };
        // The tolerance is absolute up to magnitude 1 and relative above it: 2e-7 for 0.062, about
        // 4e-7 for -1.985. That is a few float rounding steps, so the design has to be computed in
        // more than single precision steps throughout.
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (got[i], c.c[i], 2e-7 * std::max (1.0, std::abs (c.c[i]))) << c.kind << " " << c.f << " coefficient " << i;
    }
}

TEST (Biquad, ResponsesHaveTheDesignedShape)
{
    const double fs = 48000;
    auto hp = design ("HighPass", fs, 1000, std::sqrt (0.5), 0);
    // At the corner the gain equals q, and 20 * log10(0.7071) is -3.01 dB.
    EXPECT_NEAR (responseDb (hp, fs, 1000), -3.0103, 0.01);
    // A second-order slope falls with the square of frequency: 1000 / 20 = 50, and 40 * log10(50)
    // is about 68 dB.
    EXPECT_LT (responseDb (hp, fs, 20), -60.0);

    auto shelf = design ("HighShelf", fs, 1681, 0, 4);
    EXPECT_NEAR (responseDb (shelf, fs, 5), 0.0, 0.01);
    // Close to the 24000 Hz limit, where the shelf has reached its full gain.
    EXPECT_NEAR (responseDb (shelf, fs, 23000), 4.0, 0.1);
    EXPECT_NEAR (responseDb (shelf, fs, 1681), 2.0, 0.05); // half the gain at the corner

    auto peak = design ("Peak", fs, 3400, 0.8, 1.6);
    // At the centre the gain is g whatever q is, so the tolerance can be tight.
    EXPECT_NEAR (responseDb (peak, fs, 3400), 1.6, 1e-4);
    EXPECT_NEAR (responseDb (peak, fs, 20), 0.0, 0.01);

    auto low = design ("LowShelf", fs, 95, 0, 0.8);
    EXPECT_NEAR (responseDb (low, fs, 2), 0.8, 0.01);
    EXPECT_NEAR (responseDb (low, fs, 10000), 0.0, 0.01);
}

// Opposite gains at the same corner swap poles and zeros, so the two in series give back the
// input. Only rounding is left, and the bound of 1e-5 is 100 dB below full scale.
TEST (Biquad, ShelfPairCancels)
{
    Biquad cut, boost;
    designHighShelf (cut, 44100, 2400, -6);
    designHighShelf (boost, 44100, 2400, 6);
    juce::Random random (7);
    double maxError = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const float x = random.nextFloat() * 2.0f - 1.0f;
        const float y = boost.process (cut.process (x, 0), 0);
        maxError = std::max (maxError, (double) std::abs (y - x));
    }
    EXPECT_LT (maxError, 1e-5);
}

TEST (Biquad, DesignsAtOrAboveNyquistGiveTheIdentity)
{
    // At 16 kHz the 11 kHz and at 8 kHz the 3400, 2400 and 1681 Hz sections cannot exist.
    struct Case { const char* kind; double fs, f, q, g; };
    // The first two rows lie above half the sample rate, and the next three exactly on it, such as
    // 2400 at 4800. The last row tests the other end, a frequency of zero.
    const Case cases[] = { { "HighShelf", 16000, 11000, 0, 0.4 }, { "Peak", 6000, 3400, 0.8, 1.6 },
                           { "HighShelf", 4800, 2400, 0, -6 },    { "HighShelf", 3362, 1681, 0, 4 },
                           { "HighPass", 8000, 4000, 0.7071, 0 },  { "LowPass", 8000, 0, 0.7071, 0 } };
    for (const auto& c : cases)
    {
        auto b = design ("Peak", 48000, 1000, 1, 6); // start from a real design
        b = design (c.kind, c.fs, c.f, c.q, c.g);
        EXPECT_EQ (b.b0, 1.0f) << c.kind << " " << c.f << " at " << c.fs;
        EXPECT_EQ (b.b1, 0.0f);
        EXPECT_EQ (b.b2, 0.0f);
        EXPECT_EQ (b.a1, 0.0f);
        EXPECT_EQ (b.a2, 0.0f);
        // Alternating signs are a tone at exactly half the sample rate, the frequency these cases
        // are about.
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE (std::isfinite (b.process (i % 2 ? 1.0f : -1.0f, 0)));
    }
    // Just below Nyquist it is a real filter again.
    auto air = design ("HighShelf", 22050, 11000, 0, 0.4);
    // Half of 22050 is 11025, so 11000 is still 25 Hz inside the range.
    EXPECT_NE (air.b1, 0.0f);
}

TEST (Biquad, DesignKeepsTheStateAndChannelsAreIndependent)
{
    Biquad b;
    designLowPass (b, 48000, 1000, 0.7071);
    // Puts something into the delay line of channel 0. Otherwise the comparisons below would only
    // compare zeros.
    b.process (1.0f, 0);
    const float z1 = b.z1[0], z2 = b.z2[0];
    // Redesigning while audio runs must keep the history, since clearing it would make a jump in
    // the output.
    designLowPass (b, 48000, 2000, 0.7071);
    EXPECT_EQ (b.z1[0], z1);
    EXPECT_EQ (b.z2[0], z2);
    // Only channel 0 was fed, so anything here would have leaked across.
    EXPECT_EQ (b.z1[1], 0.0f);
    b.reset();
    EXPECT_EQ (b.z1[0], 0.0f);
    EXPECT_EQ (b.z2[0], 0.0f);
}

TEST (CharacterVoicing, TableAndRowSelection)
{
    EXPECT_FLOAT_EQ (characterVoicings[0].bias, 0.34f);
    EXPECT_FLOAT_EQ (characterVoicings[1].drive, 0.9f);
    EXPECT_FLOAT_EQ (characterVoicings[2].presenceDb, 1.6f);
    for (const auto& row : characterVoicings)
        EXPECT_EQ (row.emphasisDb, 6.0f);

    // Fractions are cut off, not rounded, so 0.99 stays in row 0 and 2.7 in row 2. Values outside
    // the table go to the nearest end, and NaN gets row 0.
    const std::pair<float, int> rows[] = { { -3.0f, 0 }, { 0.0f, 0 }, { 0.99f, 0 }, { 1.0f, 1 }, { 2.0f, 2 },
                                           { 2.7f, 2 }, { 57.0f, 2 }, { std::nanf (""), 0 } };
    for (auto [colour, row] : rows)
        EXPECT_EQ (&characterVoicingFor (colour), &characterVoicings[row]) << colour;
}
