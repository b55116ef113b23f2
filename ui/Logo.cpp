/*
 * Parses the embedded SVG into a drawable and derives a second, recoloured one from it; a build
 * without binary data gets an empty pointer.
 */
#include "ui/Logo.h"

#if LN27_HAS_BINARY_DATA
 #include "LN27BinaryData.h"
#endif

namespace ln27ui
{

std::unique_ptr<juce::Drawable> createLogoDrawable()
{
   #if LN27_HAS_BINARY_DATA
    int size = 0;

    if (const auto* data = LN27BinaryData::getNamedResource ("logo_svg", size); data != nullptr && size > 0)
        return juce::Drawable::createFromImageData (data, (size_t) size);
   #endif

    return {};
}

} // namespace ln27ui

namespace ux
{

Logo::Logo()
    : main (ln27ui::createLogoDrawable())
{
    if (main == nullptr)
        return;

    // Recolouring works on a copy, so main keeps its cream.
    light = main->createCopy();
    light->replaceColour (ln27ui::logoCream, ln27ui::logoCreamLight);
}

} // namespace ux
