#pragma once

#include <juce_graphics/juce_graphics.h>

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

} // namespace ln27editor
