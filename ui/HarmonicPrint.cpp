/*
 * Smooths a level and shows it as a row of lamps. Each setLevel call moves the stored level one
 * step, so the speed of the display follows the rate of the calls; paint only reads the stored
 * value and turns it into a number of lit segments.
 */
#include "ui/HarmonicPrint.h"

#include "ui/Skin.h"

#include <cmath>

namespace ln27ui
{

float easeHarmonicLevel (float shownDb, float level, bool active)
{
    const auto target = (active && std::isfinite (level)) ? level : -120.0f;
    const auto old = std::isfinite (shownDb) ? shownDb : -120.0f;
    // Rising from -120 towards -20 gives -80 after one step; falling from -20 towards -120 gives
    // -28.
    return old + (target - old) * (target > old ? 0.4f : 0.08f);
}

int harmonicLitCount (float levelDb)
{
    if (std::isnan (levelDb))
        return 0;

    // For example, -37.5 dB is halfway up the 45 dB range and lights 6 segments.
    return juce::roundToInt (juce::jlimit (0.0f, 1.0f, (levelDb + 60.0f) / 45.0f) * (float) HarmonicPrint::numSegments);
}

HarmonicPrint::HarmonicPrint() = default;
HarmonicPrint::~HarmonicPrint() = default;

void HarmonicPrint::setLevel (float level, bool active)
{
    const auto old = levelDb;
    levelDb = easeHarmonicLevel (old, level, active);

    if (std::abs (levelDb - old) > 0.05f)
        repaint();
}

void HarmonicPrint::paint (juce::Graphics& g)
{
    const auto lit = harmonicLitCount (levelDb);
    // The 22 units are the 11 gaps of 2 between 12 segments: a width of 142 gives segments 10
    // wide.
    const auto w = ((float) getWidth() - 22.0f) / (float) numSegments;
    const auto y = (float) getHeight() * 0.5f - 2.5f;

    if (! (w > 0.0f))
        return;

    for (int i = 0; i < numSegments; ++i)
    {
        const auto x = (float) i * (w + 2.0f);
        const auto on = i < lit;

        if (on)
        {
            g.setColour (creamAccent.withAlpha ((juce::uint8) 0x2e));
            g.fillRoundedRectangle ({ x - 1.5f, y - 1.5f, juce::jmax (0.0f, w + 3.0f), 8.0f }, 2.0f);
        }

        g.setColour (creamAccent.withAlpha (on ? 0.95f : 0.1f));
        g.fillRoundedRectangle ({ x, y, w, 5.0f }, 1.0f);
    }
}

} // namespace ln27ui
