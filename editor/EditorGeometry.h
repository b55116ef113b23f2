#pragma once

#include "editor/PixelGrid.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// The editor's face is authored once in a 760 x 540 design space and scaled to the window.
// Everything here is plain data and arithmetic, so it can be checked without a window.
namespace ln27editor
{

constexpr int designWidth = 760;
constexpr int designHeight = 540;
constexpr int minEditorWidth = 570;
constexpr int maxEditorWidth = 1520;
constexpr int minEditorHeight = 405;
constexpr int maxEditorHeight = 1080;

/** Window size of a new editor from the width the processor saved (0 or less: none saved). */
inline juce::Point<int> windowSizeForSavedWidth (int savedWidth) noexcept
{
    const int w = juce::jlimit (minEditorWidth, maxEditorWidth, savedWidth > 0 ? savedWidth : designWidth);
    return { w, juce::roundToInt ((double) w * (double) designHeight / (double) designWidth) };
}

/** Scale of the content for a window width; false when the width gives no usable scale. */
inline bool contentScaleForWidth (int windowWidth, float& scale) noexcept
{
    if (windowWidth < 1)
        return false;

    scale = (float) windowWidth / (float) designWidth;
    return true;
}

/** Bounds of a knob with its text box below: centre x and y, diameter and box width. */
inline juce::Rectangle<int> knobBounds (int cx, int cy, int dia, int box) noexcept
{
    const int w = juce::jmax (dia + 6, box);
    return { cx - w / 2, cy - dia / 2 - 3, w, dia + 29 };
}

/** One knob column: the same centre x, diameter and box in both modes. */
struct KnobColumn
{
    int cx, dia, box;
};

/** Left to right; the sixth (index 5) is the large, highlighted knob of each mode. */
constexpr KnobColumn knobColumns[8] = {
    { 62, 54, 66 }, { 146, 54, 66 }, { 230, 54, 66 }, { 314, 50, 64 },
    { 446, 50, 64 }, { 530, 62, 72 }, { 614, 54, 66 }, { 698, 54, 66 },
};

constexpr int topDownKnobCy = 292;
constexpr int bottomUpKnobCy = 80;

/** Top of both needle meters in each layout. */
constexpr float meterTop (bool bottomUp) noexcept { return bottomUp ? 226.0f : 26.0f; }

inline juce::Rectangle<float> frameRect() noexcept                  { return { 4.0f, 4.0f, 752.0f, 532.0f }; }
inline juce::Rectangle<float> leftMeterRect (bool bottomUp) noexcept  { return { 60.0f, meterTop (bottomUp), 300.0f, 188.0f }; }
inline juce::Rectangle<float> rightMeterRect (bool bottomUp) noexcept { return { 400.0f, meterTop (bottomUp), 300.0f, 188.0f }; }
inline juce::Rectangle<float> ledStripRect (bool bottomUp) noexcept   { return { 371.0f, meterTop (bottomUp) + 10.0f, 18.0f, 168.0f }; }

// The row of switches and selectors under the knobs (Top Down) or under the knobs at the top
// (Bottom Up), and the keys that sit the same in both layouts.
inline juce::Rectangle<int> compressToggleRect (bool bottomUp) noexcept { return bottomUp ? juce::Rectangle<int> { 30, 178, 84, 22 } : juce::Rectangle<int> { 30, 396, 84, 22 }; }
inline juce::Rectangle<int> colourSelectorRect (bool bottomUp) noexcept { return bottomUp ? juce::Rectangle<int> { 216, 178, 162, 22 } : juce::Rectangle<int> { 132, 396, 186, 22 }; }
inline juce::Rectangle<int> ratioSelectorRect() noexcept    { return { 336, 396, 230, 22 }; }
inline juce::Rectangle<int> gainModeSelectorRect() noexcept { return { 584, 396, 146, 22 }; }
inline juce::Rectangle<int> learnKeyRect() noexcept         { return { 118, 178, 84, 22 }; }
inline juce::Rectangle<int> upRatioKeyRect (int i) noexcept   { return { 392 + 55 * i, 178, 52, 22 }; }
inline juce::Rectangle<int> upReleaseKeyRect (int i) noexcept { return { 620 + 56 * i, 178, 54, 22 }; }
inline juce::Rectangle<int> topDownKeyRect() noexcept   { return { 294, 458, 118, 22 }; }
inline juce::Rectangle<int> bottomUpKeyRect() noexcept  { return { 294, 484, 118, 22 }; }
inline juce::Rectangle<int> prevKeyRect() noexcept      { return { 430, 470, 28, 24 }; }
inline juce::Rectangle<int> presetWindowRect() noexcept { return { 464, 470, 232, 24 }; }
inline juce::Rectangle<int> nextKeyRect() noexcept      { return { 702, 470, 28, 24 }; }

/** A section header over a row: its caption and its box. */
struct SectionHeader
{
    const char* text;
    float x, y, w, h;
};

constexpr SectionHeader topDownHeaders[] = {
    { "COMPRESSION", 30, 382, 84, 9 }, { "CHARACTER", 132, 382, 186, 9 },
    { "RATIO", 336, 382, 230, 9 },     { "GAIN", 584, 382, 146, 9 },
};

constexpr SectionHeader bottomUpHeaders[] = {
    { "COMPRESSION", 30, 164, 172, 9 }, { "CHARACTER", 216, 164, 162, 9 },
    { "RATIO", 392, 164, 217, 9 },      { "RELEASE", 620, 164, 110, 9 },
};

constexpr SectionHeader sharedHeaders[] = {
    { "MODE", 294, 444, 118, 9 }, { "PRESET", 430, 456, 300, 9 },
};

/** Knob captions in column order for one layout; the sixth is highlighted. */
constexpr const char* topDownCaptions[8]  = { "ATTACK", "RELEASE", "THRESHOLD", "MIX", "SC HPF", "WEIGHT", "INPUT", "OUTPUT" };
constexpr const char* bottomUpCaptions[8] = { "THRESHOLD", "FLOOR", "RANGE", "MIX", "DET HPF", "FOCUS", "INPUT", "OUTPUT" };

/** The region the timer repaints for the meters: the union of the two meter areas (an empty one
    leaves the other), grown by 2 units (sizes not below 0), in whole units. */
inline juce::Rectangle<int> meterRepaintRegion (juce::Rectangle<float> left, juce::Rectangle<float> right) noexcept
{
    juce::Rectangle<float> u;
    if (left.isEmpty())       u = right;
    else if (right.isEmpty()) u = left;
    else                      u = left.getUnion (right);

    const juce::Rectangle<float> grown { u.getX() - 2.0f, u.getY() - 2.0f,
                                         juce::jmax (0.0f, u.getWidth() + 4.0f),
                                         juce::jmax (0.0f, u.getHeight() + 4.0f) };
    return grown.toNearestInt();
}

/** The face of a needle meter drawn in `bounds`: the case less its 6-unit rim. */
inline juce::Rectangle<float> meterFaceRect (juce::Rectangle<float> bounds) noexcept
{
    return { bounds.getX() + 6.0f, bounds.getY() + 6.0f,
             juce::jmax (0.0f, bounds.getWidth() - 12.0f), juce::jmax (0.0f, bounds.getHeight() - 12.0f) };
}

/** The part of a convex polygon between two heights, as the x range it covers there; false when
    it does not reach that band. */
inline bool polygonSpanInBand (const juce::Point<float>* pts, int n, float y0, float y1, float& xMin, float& xMax) noexcept
{
    bool any = false;
    auto take = [&] (float x)
    {
        xMin = any ? juce::jmin (xMin, x) : x;
        xMax = any ? juce::jmax (xMax, x) : x;
        any = true;
    };

    for (int i = 0; i < n; ++i)
    {
        const auto a = pts[i], b = pts[(i + 1) % n];
        if (a.y >= y0 && a.y <= y1)
            take (a.x);
        for (float y : { y0, y1 })
            if ((a.y - y) * (b.y - y) < 0.0f)
                take (a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y));
    }
    return any;
}

/** Where a needle meter's look depends on its value: a strip around the needle, one around its
    shadow, and the PEAK lamp, within the face. The rest of the face is the same at every value,
    so the editor keeps it in its cached background and redraws only this. The needle geometry is
    the meter face's own (pivot below the face, needle from 0.45 to 1 radius + 12, shadow 3 units
    down and right).

    The area is made of rectangles on whole pixels of the device's grid (so that a clip to it has
    no partly covered pixels, through which each layer of the face would blend again). */
inline juce::Path meterLiveArea (juce::Rectangle<float> bounds, float needleAngle, const PixelGrid& grid)
{
    juce::Path area;
    const auto f = meterFaceRect (bounds);
    const float s = grid.scale;
    if (f.isEmpty() || ! std::isfinite (needleAngle) || ! (s > 0.0f) || ! std::isfinite (s))
        return area;

    const float cx = f.getCentreX();
    const float radius = juce::jmax (0.0f, juce::jmin ((f.getWidth() * 0.5f - 24.0f) / std::sin (0.8f), 1.1f * f.getHeight()));
    const float pivotY = f.getY() + 0.3f * f.getHeight() + radius;
    const auto at = [&] (float rho) { return juce::Point<float> (cx + rho * std::sin (needleAngle), pivotY - rho * std::cos (needleAngle)); };

    // A rectangle in pixels, given in design units; grown to whole pixels.
    auto addPixelRect = [&area, &grid] (float x0, float y0, float x1, float y1)
    {
        const float px0 = grid.floorX (x0), py0 = grid.floorY (y0);
        const float px1 = grid.ceilX (x1), py1 = grid.ceilY (y1);
        if (px1 > px0 && py1 > py0)
            area.addRectangle (px0, py0, px1 - px0, py1 - py0);
    };

    auto addStrip = [&] (juce::Point<float> a, juce::Point<float> b, float halfWidth)
    {
        const auto d = b - a;
        const float length = d.getDistanceFromOrigin();
        if (! (length > 0.0f))
            return;
        const juce::Point<float> along (d.x / length * halfWidth, d.y / length * halfWidth);
        const juce::Point<float> across (-along.y, along.x);
        const juce::Point<float> quad[4] = { a - along + across, b + along + across, b + along - across, a - along - across };

        float top = quad[0].y, bottom = quad[0].y;
        for (const auto& q : quad)
        {
            top = juce::jmin (top, q.y);
            bottom = juce::jmax (bottom, q.y);
        }

        // Bands two pixels high, each as wide as the strip is within it.
        const float band = 2.0f / s;
        for (float y0 = grid.floorY (top); y0 < bottom; y0 += band)
        {
            float x0 = 0.0f, x1 = 0.0f;
            if (polygonSpanInBand (quad, 4, y0, y0 + band, x0, x1))
                addPixelRect (x0, y0, x1, y0 + band);
        }
    };

    const auto tail = at (0.45f * radius);
    const auto tip = at (radius + 12.0f);
    const juce::Point<float> shadow (3.0f, 3.0f);
    addStrip (tail, tip, 2.5f);
    addStrip (tail + shadow, tip + shadow, 2.5f);
    addPixelRect (f.getRight() - 26.0f, f.getY() + 4.0f, f.getRight() - 6.0f, f.getY() + 24.0f); // the lamp and its glow
    return area;
}

/** The face as whole pixels of the device's grid: the live area's outer limit. */
inline juce::Path meterFacePixels (juce::Rectangle<float> bounds, const PixelGrid& grid)
{
    juce::Path p;
    const auto f = meterFaceRect (bounds);
    if (f.isEmpty() || ! (grid.scale > 0.0f) || ! std::isfinite (grid.scale))
        return p;
    const float x0 = grid.ceilX (f.getX()), y0 = grid.ceilY (f.getY());
    const float x1 = grid.floorX (f.getRight()), y1 = grid.floorY (f.getBottom());
    if (x1 > x0 && y1 > y0)
        p.addRectangle (x0, y0, x1 - x0, y1 - y0);
    return p;
}

} // namespace ln27editor
