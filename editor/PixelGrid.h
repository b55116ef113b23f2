#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace ln27editor
{

/** The device's pixel grid as a Graphics context's user space sees it: a user point p lands on
    device pixel coordinates p * scale + phase + (some whole number of pixels).

    A window's content need not start on a whole device pixel: at 125 % a title bar 30 units
    high puts it at 37.5 pixels. Whatever is to be copied or clipped pixel for pixel has to be
    aligned to this grid, not to the user origin. */
struct PixelGrid
{
    float scale = 1.0f;
    juce::Point<float> phase; ///< each in [0, 1)

    /** A user coordinate moved down (or up) to the nearest pixel edge. */
    float floorX (float x) const noexcept { return (std::floor (x * scale + phase.x) - phase.x) / scale; }
    float floorY (float y) const noexcept { return (std::floor (y * scale + phase.y) - phase.y) / scale; }
    float ceilX (float x) const noexcept  { return (std::ceil (x * scale + phase.x) - phase.x) / scale; }
    float ceilY (float y) const noexcept  { return (std::ceil (y * scale + phase.y) - phase.y) / scale; }

    bool operator== (const PixelGrid& o) const noexcept { return scale == o.scale && phase == o.phase; }

    /** The same grid but for a few thousandths of a pixel, which no pixel shows: what two reads
        of one context through different clips give. */
    bool isNear (const PixelGrid& o) const noexcept
    {
        return scale == o.scale && std::abs (phase.x - o.phase.x) < 0.004f && std::abs (phase.y - o.phase.y) < 0.004f;
    }
};

/** Reads the pixel grid of what `g` draws into, from the context itself, so it holds for a
    window's peer, a snapshot and an offscreen image alike. False when it cannot be told (an
    empty clip, a clip farther than 8192 pixels from the origin, axes scaled apart): the caller
    then draws without relying on whole pixels. */
bool findPixelGrid (juce::Graphics& g, PixelGrid& grid);

} // namespace ln27editor
