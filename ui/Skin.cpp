/*
 * Holds the palette that paints read, swaps it between a dark and a light set, and adds two
 * painting helpers. selectSkin replaces the whole palette together with its flag, so later reads
 * see the new set. ScopedPaintTimer keeps a running maximum in a variable its caller owns, and
 * alphaByte converts fractions to alpha.
 */
#include "ui/Skin.h"

#include <cmath>

namespace ln27ui
{

Skin Skin::dark() noexcept
{
    // Filled by position: the order must match the fields of Skin, here and in light().
    return { juce::Colour (0xffe4e0d6), juce::Colour (0xff222224), juce::Colour (0xff0a0a0b),
             juce::Colour (0xff94908a), juce::Colour (0xff333335), juce::Colour (0xff1c1c1d),
             juce::Colour (0xff2c2c2e), juce::Colour (0xff3e3e40), juce::Colour (0xff353537),
             juce::Colour (0xff625f5a), juce::Colour (0xff19191a), juce::Colour (0xffbdb9ae) };
}

Skin Skin::light() noexcept
{
    return { juce::Colour (0xff23201c), juce::Colour (0xffd9d4c8), juce::Colour (0xff8c8579),
             juce::Colour (0xff6a6358), juce::Colour (0xff9d968a), juce::Colour (0xffcfcdc7),
             juce::Colour (0xffeeeae1), juce::Colour (0xffa49d90), juce::Colour (0xffb5ae9f),
             juce::Colour (0xff8f877a), juce::Colour (0xffe6dcc4), juce::Colour (0xff3f3a33) };
}

Skin skin = Skin::dark();
bool skinIsLight = false;

double windowPaintMs = 0.0;
double displayPaintMs = 0.0;

void selectSkin (bool light)
{
    if (light == skinIsLight)
        return;

    // The flag and palette change together, because the early return trusts the flag alone.
    skinIsLight = light;
    skin = light ? Skin::light() : Skin::dark();
}

ScopedPaintTimer::ScopedPaintTimer (double& targetMs) noexcept
    : target (targetMs), startTicks (juce::Time::getHighResolutionTicks())
{
}

ScopedPaintTimer::~ScopedPaintTimer()
{
    const auto ms = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks) * 1000.0;

    if (ms > target)
        target = ms;
}

juce::uint8 alphaByte (float fraction) noexcept
{
    // Written as a negation so that NaN also returns 0.
    if (! (fraction > 0.0f))
        return 0;

    if (fraction >= 1.0f)
        return 255;

    return (juce::uint8) juce::roundToInt (fraction * 255.0f);
}

} // namespace ln27ui
