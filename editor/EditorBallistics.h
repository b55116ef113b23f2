#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// The meters' ballistics, one tick at a time; pure so that the timer's arithmetic can be
// checked value by value.
namespace ln27editor
{

/** Moves value towards target by the rising or the falling fraction of the distance. */
inline float easeTowards (float value, float target, float rising, float falling) noexcept
{
    return value + (target - value) * (target > value ? rising : falling);
}

/** A held peak: raised at once; after 90 ticks without a new high it falls by `step` a tick,
    never below the value. */
inline void updatePeakHold (float value, float& hold, int& ticks, float step) noexcept
{
    if (value >= hold)
    {
        hold = value;
        ticks = 0;
        return;
    }

    ++ticks;
    if (ticks > 90)
        hold = juce::jmax (value, hold - step);
}

/** A lamp's remaining ticks: 30 after a tick over its threshold, then counting down to 0. */
inline int lampTicksAfter (int ticks, bool over) noexcept
{
    return over ? 30 : juce::jmax (ticks - 1, 0);
}

/** Meter peaks arrive floored at -120 dBFS; a non-finite one counts as silence. */
inline float flooredPeakDb (float db) noexcept
{
    return std::isfinite (db) && db > -120.0f ? db : -120.0f;
}

/** The level needle's VU target: 0 VU at -18 dBFS, held between -24 and +6; -24 without audio. */
inline float vuTarget (float levelRmsDb, bool hasAudio) noexcept
{
    return hasAudio ? juce::jlimit (-24.0f, 6.0f, levelRmsDb + 18.0f) : -24.0f;
}

/** One tick of the level needle: eases the linear level towards the VU target, returns dB. */
inline float levelNeedleStep (float& levelLinear, float vu) noexcept
{
    levelLinear += (std::pow (10.0f, vu / 20.0f) - levelLinear) * 0.19f;
    return 20.0f * std::log10 (juce::jmax (levelLinear, 1.0e-4f));
}

/** The ratio keys 1:1.5, 1:2, 1:3 and 1:4: the one nearest to a ratio in ratio terms
    (ties to the lower key). */
inline int nearestRatioKey (float ratio) noexcept
{
    constexpr float table[4] = { 1.5f, 2.0f, 3.0f, 4.0f };
    if (! (ratio > 0.0f))
        return 0;

    int best = 0;
    for (int j = 1; j < 4; ++j)
        if (std::abs (std::log (table[j] / ratio)) < std::abs (std::log (table[best] / ratio)))
            best = j;
    return best;
}

constexpr float upRatioTable[4] = { 1.5f, 2.0f, 3.0f, 4.0f };
constexpr float fastReleaseMs = 150.0f;
constexpr float autoReleaseMs = 1000.0f;

/** Next preset index on a ring of Default (-1) and rows 0 to 7. */
inline int steppedUpPreset (int index, int d) noexcept
{
    return ((index + d + 10) % 9 + 9) % 9 - 1;
}

/** Next program on a ring of n programs. */
inline int steppedProgram (int current, int n, int d) noexcept
{
    return n > 0 ? ((current + n + d) % n + n) % n : 0;
}

} // namespace ln27editor
