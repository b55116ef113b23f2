/*
 * Computes second-order filter coefficients from a frequency, a Q or a gain, and picks a saturator
 * voicing from a colour value. A design first tests the frequency against the sample rate and
 * falls back to the identity; otherwise it derives the cosine and sine of the filter angle and
 * hands six raw coefficients to one normalising step. The work stays in double until that step
 * narrows the results to float.
 */
#include "processor/Biquad.h"

#include <cmath>

namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    struct Coefficients { double b0, b1, b2, a0, a1, a2; };

    // Biquad::process has no a0 term, so everything is divided by it here, before the rounding to
    // float.
    void store (Biquad& s, const Coefficients& c) noexcept
    {
        s.b0 = (float) (c.b0 / c.a0);
        s.b1 = (float) (c.b1 / c.a0);
        s.b2 = (float) (c.b2 / c.a0);
        s.a1 = (float) (c.a1 / c.a0);
        s.a2 = (float) (c.a2 / c.a0);
    }

    // Above Nyquist the formulas alias into an unstable filter whose NaN state never clears.
    bool realisable (double sampleRate, double frequency) noexcept
    {
        // Comparisons with NaN are false, so a NaN rate or frequency also ends as the identity.
        return sampleRate > 0.0 && frequency > 0.0 && frequency < 0.5 * sampleRate;
    }

    struct Angle { double c, s; };
    Angle angleFor (double sampleRate, double frequency) noexcept
    {
        // For example, 12 kHz at 48 kHz gives a quarter turn: c = 0 and s = 1.
        const double w0 = twoPi * frequency / sampleRate;
        return { std::cos (w0), std::sin (w0) };
    }
}

void designHighPass (Biquad& section, double sampleRate, double frequency, double q)
{
    if (! realisable (sampleRate, frequency)) { section.setIdentity(); return; }
    const auto [c, s] = angleFor (sampleRate, frequency);
    // q divides here and must not be zero; 0.7071 gives the Butterworth response.
    const double alpha = s / (2.0 * q);
    // The three b terms sum to zero, which blocks DC completely.
    store (section, { (1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha });
}

void designLowPass (Biquad& section, double sampleRate, double frequency, double q)
{
    if (! realisable (sampleRate, frequency)) { section.setIdentity(); return; }
    const auto [c, s] = angleFor (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    store (section, { (1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha });
}

void designHighShelf (Biquad& section, double sampleRate, double frequency, double gainDb)
{
    if (! realisable (sampleRate, frequency)) { section.setIdentity(); return; }
    const auto [c, s] = angleFor (sampleRate, frequency);
    // A is the square root of the linear gain, hence 40 and not 20: the shelf's plateau reaches A
    // * A. At 0 dB, A is 1 and numerator and denominator coincide, so the section is flat.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double beta = 2.0 * std::sqrt (A) * (s / 2.0) * std::sqrt (2.0);
    store (section, { A * ((A + 1.0) + (A - 1.0) * c + beta),
                      -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
                      A * ((A + 1.0) + (A - 1.0) * c - beta),
                      (A + 1.0) - (A - 1.0) * c + beta,
                      2.0 * ((A - 1.0) - (A + 1.0) * c),
                      (A + 1.0) - (A - 1.0) * c - beta });
}

void designLowShelf (Biquad& section, double sampleRate, double frequency, double gainDb)
{
    if (! realisable (sampleRate, frequency)) { section.setIdentity(); return; }
    const auto [c, s] = angleFor (sampleRate, frequency);
    const double A = std::pow (10.0, gainDb / 40.0);
    const double beta = 2.0 * std::sqrt (A) * (s / 2.0) * std::sqrt (2.0);
    // The high shelf with the sign of c turned round: gain A * A at DC and 1 at Nyquist.
    store (section, { A * ((A + 1.0) - (A - 1.0) * c + beta),
                      2.0 * A * ((A - 1.0) - (A + 1.0) * c),
                      A * ((A + 1.0) - (A - 1.0) * c - beta),
                      (A + 1.0) + (A - 1.0) * c + beta,
                      -2.0 * ((A - 1.0) + (A + 1.0) * c),
                      (A + 1.0) + (A - 1.0) * c - beta });
}

void designPeak (Biquad& section, double sampleRate, double frequency, double q, double gainDb)
{
    if (! realisable (sampleRate, frequency)) { section.setIdentity(); return; }
    const auto [c, s] = angleFor (sampleRate, frequency);
    const double A = std::pow (10.0, gainDb / 40.0);
    const double alpha = s / (2.0 * q);
    // At the centre frequency the gain is (alpha * A) / (alpha / A) = A * A, while DC and Nyquist
    // stay at 1.
    store (section, { 1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A });
}

const CharacterVoicing characterVoicings[3] = {
    { 6.0f, 0.34f, 2.2f, -1.0f, 0.0f, -1.2f, 1.0f },   // Warm
    { 6.0f, 0.20f, 1.5f, -1.2f, 0.4f, 0.0f, 0.9f },    // Neutral
    { 6.0f, 0.08f, 0.8f, -1.5f, 1.6f, 0.4f, 1.15f },   // Bite
};

const CharacterVoicing& characterVoicingFor (float colourValue) noexcept
{
    // The clamp to -8..8 comes before the cast because converting an out-of-range float to int is
    // undefined. NaN and both infinities select row 0, while 1.9 gives row 1 and 50 gives row 2.
    int index = std::isfinite (colourValue) ? (int) (colourValue < -8.0f ? -8.0f : (colourValue > 8.0f ? 8.0f : colourValue)) : 0;
    index = index < 0 ? 0 : (index > 2 ? 2 : index);
    return characterVoicings[index];
}
