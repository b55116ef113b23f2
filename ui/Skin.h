#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ln27ui
{

/** The twelve colour roles every paint reads at draw time. One process-wide
    instance, `skin`, holds either the dark set (Top Down) or the light set (Bottom Up). */
struct Skin
{
    juce::Colour textBright;
    juce::Colour keyBottom;
    juce::Colour keyShadow;
    juce::Colour textDim;
    juce::Colour panelBorder;
    juce::Colour panelTop;
    juce::Colour keyTop;
    juce::Colour keyBorder;
    juce::Colour menuSeparator;
    juce::Colour sectionRule;
    juce::Colour panelBottom;
    juce::Colour textNormal;

    static Skin dark() noexcept;
    static Skin light() noexcept;
};

/** The process-wide palette and its flag; message thread only. Dark at start. */
extern Skin skin;
extern bool skinIsLight;

/** Puts the light or the dark set in place; writes nothing when it already is. */
void selectSkin (bool light);

// Colours that do not follow the skin.
inline const juce::Colour creamAccent { 0xfff3e3c3 };
inline const juce::Colour screenBlack { 0xff0b0d0e };
inline const juce::Colour traceGreen  { 0xff8dbf94 };
inline const juce::Colour meterRed    { 0xffff5a4d };
inline const juce::Colour ledRed      { 0xffff3b2f };
inline const juce::Colour resizerGrey { 0xff8b919a };
inline const juce::Colour labelGrey   { 0xffb4bac2 };

/** Longest content paint and Display paint, in ms, since the editor timer last reset them. */
extern double windowPaintMs;
extern double displayPaintMs;

/** Measures its own lifetime and raises the target to it when longer. */
class ScopedPaintTimer
{
public:
    explicit ScopedPaintTimer (double& target) noexcept;
    ~ScopedPaintTimer();

    ScopedPaintTimer (const ScopedPaintTimer&) = delete;
    ScopedPaintTimer& operator= (const ScopedPaintTimer&) = delete;

private:
    double& target;
    juce::int64 startTicks;
};

/** The alpha byte of a fraction: rounded, 0 at or below 0, 255 at or above 1 (and 0 for NaN). */
juce::uint8 alphaByte (float fraction) noexcept;

} // namespace ln27ui
