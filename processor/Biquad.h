#pragma once

// One second-order section, transposed direct form II in float, with coefficient-shared
// state for two channels. Designs write coefficients only, so a redesign keeps the memory.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1[2] = { 0.0f, 0.0f };
    float z2[2] = { 0.0f, 0.0f };

    inline float process (float x, int channel) noexcept
    {
        const float y = b0 * x + z1[channel];
        z1[channel] = b1 * x - a1 * y + z2[channel];
        z2[channel] = b2 * x - a2 * y;
        return y;
    }

    void reset() noexcept
    {
        z1[0] = z1[1] = z2[0] = z2[1] = 0.0f;
    }

    void setIdentity() noexcept
    {
        b0 = 1.0f;
        b1 = b2 = a1 = a2 = 0.0f;
    }
};

// RBJ cookbook designs, computed in double. A frequency that is not below half the sample
// rate (or not positive) cannot be realised and leaves the section as the identity.
void designHighPass (Biquad& section, double sampleRate, double frequency, double q);
void designLowPass (Biquad& section, double sampleRate, double frequency, double q);
void designHighShelf (Biquad& section, double sampleRate, double frequency, double gainDb);
void designLowShelf (Biquad& section, double sampleRate, double frequency, double gainDb);
void designPeak (Biquad& section, double sampleRate, double frequency, double q, double gainDb);

// The saturator voicing the "colour" choice selects for Top Down.
struct CharacterVoicing
{
    float emphasisDb, bias, lowShelfDb, lowMidDb, presenceDb, airDb, drive;
};

extern const CharacterVoicing characterVoicings[3];

// Row for a raw "colour" value: truncated, clamped to 0..2.
const CharacterVoicing& characterVoicingFor (float colourValue) noexcept;
