#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ln27ui
{
/** The logo drawing parsed from the embedded SVG document; empty when it cannot be parsed. */
std::unique_ptr<juce::Drawable> createLogoDrawable();

/** The logo's cream, which the light copy recolours, and what it becomes. */
inline const juce::Colour logoCream      { 0xffebe7db };
inline const juce::Colour logoOrange     { 0xffd87431 };
inline const juce::Colour logoCreamLight { 0xff23201c };
}

namespace ux
{
/** The shared logo: hold it through juce::SharedResourcePointer<ux::Logo>.
    `light` is `main` with its cream recoloured for the light skin; both empty when the
    document cannot be parsed. Destroyed light first, then main. */
struct Logo
{
    Logo();

    std::unique_ptr<juce::Drawable> main;
    std::unique_ptr<juce::Drawable> light;
};
}
