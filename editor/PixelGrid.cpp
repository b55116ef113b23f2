#include "editor/PixelGrid.h"

#include <cmath>

namespace ln27editor
{

bool findPixelGrid (juce::Graphics& g, PixelGrid& grid)
{
    // JUCE keeps a context's transform to itself, but its clip is always made of whole device
    // pixels, and getClipBounds() hands that clip back in user space, rounded outwards to whole
    // user units. In a user space of 1/1024 device pixel whose origin is the context's, the
    // clip's edges therefore read (edge - origin) to within 1/1024 pixel, and since the edges
    // are whole pixels, that tells where the origin lies within its pixel.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (scale > 0.0f) || ! std::isfinite (scale) || g.isClipEmpty())
        return false;

    auto clipIn = [&g] (float unitsPerPixel)
    {
        g.saveState();
        g.addTransform (juce::AffineTransform::scale (1.0f / unitsPerPixel));
        const auto bounds = g.getClipBounds();
        g.restoreState();
        return bounds;
    };

    // Far from the origin, float loses the fine measure (and 1/1024-pixel units the int range).
    constexpr int reach = 8192;
    const auto inPixels = clipIn (scale);
    if (inPixels.getX() < -reach || inPixels.getY() < -reach || inPixels.getRight() > reach || inPixels.getBottom() > reach)
        return false;

    constexpr float fine = 1024.0f;
    const auto edges = clipIn (scale * fine).toFloat() / fine;

    // The clip is whole pixels wide and high in a context scaled alike on both axes; where its
    // size reads otherwise, the scales differ (JUCE's fit of a component to its peer can do
    // that) and no whole-pixel copy would match the context.
    auto isWhole = [] (float v) { const float f = v - std::floor (v); return f <= 3.0f / fine || f >= 1.0f - 1.0f / fine; };
    if (! isWhole (edges.getWidth()) || ! isWhole (edges.getHeight()))
        return false;

    // Within a few thousandths of a pixel of whole is whole: that is float noise.
    auto phaseOf = [] (float edge)
    {
        const float phase = std::ceil (edge) - edge;
        return (phase < 2.0f / fine || phase > 1.0f - 2.0f / fine) ? 0.0f : phase;
    };

    grid.scale = scale;
    grid.phase = { phaseOf (edges.getX()), phaseOf (edges.getY()) };
    return true;
}

} // namespace ln27editor
