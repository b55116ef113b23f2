#pragma once

// Drawing tests write what they drew as PNGs into one review folder of the build tree.

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <functional>

namespace ln27test
{

inline juce::File reviewDirectory()
{
   #ifdef LN27_REVIEW_DIR
    const juce::File dir (LN27_REVIEW_DIR);
   #else
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile ("review");
   #endif
    dir.createDirectory();
    return dir;
}

/** Writes image as <review dir>/<name>.png, replacing an older file. Returns false on failure. */
inline bool writeReviewPng (const juce::Image& image, const juce::String& name)
{
    if (! image.isValid())
        return false;

    const auto file = reviewDirectory().getChildFile (juce::File::createLegalFileName (name) + ".png");
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

/** An ARGB software image of width x height pixels, filled with background, drawn by paint
    in a space scaled by scale (so a 760-unit design at scale 2 fills 1520 pixels) whose origin
    lies at `origin` pixels (a window's content need not start on a whole pixel). */
inline juce::Image renderImage (int width, int height, juce::Colour background,
                                const std::function<void (juce::Graphics&)>& paint, float scale = 1.0f,
                                juce::Point<float> origin = {})
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale).translated (origin));
    paint (g);
    return image;
}

/** The largest difference of the four channels, 0..255. */
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
}

/** Perceived lightness of an opaque pixel, 0..255. */
inline float lightness (juce::Colour c)
{
    return 0.299f * (float) c.getRed() + 0.587f * (float) c.getGreen() + 0.114f * (float) c.getBlue();
}

} // namespace ln27test
