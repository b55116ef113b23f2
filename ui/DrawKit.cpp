/*
 * Paints the shared surfaces, captions, lamps and logo straight onto the caller's Graphics. The
 * drawing functions check their geometry first and return early when it is unusable; the helpers
 * in detail then clean up corner radii, opacities and inset sizes. Text from the section header
 * and the halo goes through drawText, so its area check applies there too. Colour, font and fill
 * are generally left changed in g, while the clips set for the screen and the glass are undone on
 * return. The grain image is the one piece of state kept here between calls.
 */
#include "ui/DrawKit.h"

#include "ui/Fonts.h"
#include "ui/JuceCompat.h"
#include "ui/Logo.h"

#include <cmath>

namespace ln27ui
{

namespace detail
{
    bool isDrawable (juce::Rectangle<float> r) noexcept
    {
        // The size comparisons alone would reject NaN but let infinity through, hence the isfinite
        // tests.
        return std::isfinite (r.getX()) && std::isfinite (r.getY())
            && std::isfinite (r.getWidth()) && std::isfinite (r.getHeight())
            && r.getWidth() > 0.0f && r.getHeight() > 0.0f;
    }

    float cornerOrZero (float corner) noexcept
    {
        return std::isfinite (corner) && corner > 0.0f ? corner : 0.0f;
    }

    float unitOpacity (float opacity) noexcept
    {
        // A fade that is not a number is taken as no fade at all.
        if (std::isnan (opacity))
            return 1.0f;

        // The clamp takes infinities to 0 or 1, but NaN would pass through it because every
        // comparison with NaN is false.
        return juce::jlimit (0.0f, 1.0f, opacity);
    }

    juce::Rectangle<float> rect (float x, float y, float w, float h) noexcept
    {
        // Insetting a tiny area can turn its size negative: a panel 0.6 wide asks for an outline
        // of -0.4, which becomes 0 here.
        return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
    }

    juce::ColourGradient vertical (juce::Colour top, float topY, juce::Colour bottom, float bottomY)
    {
        // The last argument selects a linear gradient. With both points at the same x, the colour
        // depends on y alone, so the area's horizontal position does not matter.
        return juce::ColourGradient (top, 0.0f, topY, bottom, 0.0f, bottomY, false);
    }
}

using namespace detail;

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    if (! isDrawable (area))
        return;

    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, area, justification, false);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius)
{
    if (! isDrawable (r))
        return;

    const auto k = cornerOrZero (cornerRadius);

    g.setGradientFill (vertical (skin.panelTop, r.getY(), skin.panelBottom, r.getBottom()));
    g.fillRoundedRectangle (r, k);

    // Tiles anchored at g's origin, so they scale with the editor rather than repeating per panel.
    g.setFillType (juce::FillType (makeGrainImage(), juce::AffineTransform()));
    g.fillRoundedRectangle (r, k);

    g.setColour (skin.panelBorder);
    // The half-unit inset keeps the whole 1-unit stroke inside r, since a stroke is centred on its
    // path.
    g.drawRoundedRectangle (rect (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f), k, 1.0f);
}

const juce::Image& makeGrainImage()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // the returned reference stays valid until static destruction at exit.
    static const juce::Image grain = []
    {
        juce::Image image (juce::Image::ARGB, 128, 128, true, juce::NativeImageType());
        juce::Random random (1448038990);

        // The fixed seed makes every editor and every run show the same grain.
        for (int y = 0; y < 128; ++y)
        {
            for (int x = 0; x < 128; ++x)
            {
                // One random number picks both the tint and its strength: 0.4 gives black at
                // 0.048, 0.9 gives white at 0.02. Each pixel consumes exactly one number, so
                // changing the loop order or drawing extra numbers changes the pattern.
                const auto u = random.nextFloat();
                const auto speck = u < 0.5f ? juce::Colours::black.withAlpha (alphaByte (u * 0.12f))
                                            : juce::Colours::white.withAlpha (alphaByte ((u - 0.5f) * 0.05f));
                image.setPixelAt (x, y, speck);
            }
        }

        return image;
    }();

    return grain;
}

void drawScreen (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius)
{
    if (! isDrawable (r))
        return;

    const auto k = cornerOrZero (cornerRadius);

    g.setGradientFill (vertical (juce::Colour (0xff050607), r.getY(), screenBlack, r.getBottom()));
    g.fillRoundedRectangle (r, k);

    // The rings below reach past the area, so they need the rounded clip; the saved state removes
    // it again when the function returns.
    const juce::Graphics::ScopedSaveState state (g);
    juce::Path clip;
    clip.addRoundedRectangle (r, k);
    g.reduceClipRegion (clip);

    // Four rings, each a little lower and fainter: light falling into a recess from above.
    for (int i = 0; i < 4; ++i)
    {
        const auto fi = (float) i;
        g.setColour (juce::Colours::black.withAlpha (alphaByte (0.22f - 0.05f * fi)));
        // Each ring moves down by 2 but loses 2 in height, so every bottom edge lies at
        // r.getBottom() + 1, outside the clip. The shadow therefore shows along the top and sides
        // but not along the bottom edge.
        g.drawRoundedRectangle (rect (r.getX() + fi + 0.5f, r.getY() + 2.0f * fi + 2.0f,
                                      r.getWidth() - 2.0f * fi - 1.0f, r.getHeight() - 2.0f * fi - 1.0f),
                                k, 1.5f);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 18));
    g.drawLine (r.getX() + k, r.getBottom() - 0.5f, r.getRight() - k, r.getBottom() - 0.5f, 1.0f);
}

void drawGlass (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius)
{
    if (! isDrawable (r))
        return;

    const juce::Graphics::ScopedSaveState state (g);
    juce::Path clip;
    clip.addRoundedRectangle (r, cornerOrZero (cornerRadius));
    g.reduceClipRegion (clip);

    // The gradient reaches zero alpha exactly where the filled strip ends, so the sheen has no
    // visible lower edge. A screen 50 high gets a strip of 21.
    const auto h = r.getHeight() * 0.42f;
    g.setGradientFill (vertical (juce::Colours::white.withAlpha ((juce::uint8) 13), r.getY(),
                                 juce::Colours::white.withAlpha ((juce::uint8) 0), r.getY() + h));
    g.fillRect (rect (r.getX(), r.getY(), r.getWidth(), h));
}

void drawLed (juce::Graphics& g, juce::Point<float> c, bool on, juce::Colour colour, float d)
{
    if (! (std::isfinite (c.x) && std::isfinite (c.y) && std::isfinite (d) && d > 0.0f))
        return;

    const auto disc = [&] (juce::Point<float> centre, float diameter)
    {
        g.fillEllipse (centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter);
    };

    if (! on)
    {
        g.setColour (juce::Colour (0xff3a2a28));
        disc (c, d);
        return;
    }

    // The discs go from largest to smallest, because each one is painted over the last. With d =
    // 5.5 the glows are 13.5 and 9.5 wide, and the highlight is 1.65 wide, shifted 0.825 up and
    // left.
    g.setColour (colour.withAlpha ((juce::uint8) 26));
    disc (c, d + 8.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 56));
    disc (c, d + 4.0f);
    g.setColour (colour);
    disc (c, d);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 178));
    disc ({ c.x - 0.15f * d, c.y - 0.15f * d }, 0.3f * d);
}

void drawSectionHeader (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, float opacity)
{
    if (! isDrawable (r))
        return;

    const auto alpha = unitOpacity (opacity);
    const auto font = makeFont (10.35f, 0, 0.06f);
    // The 16 extra units leave 8 between the caption and the rule on either side. In an area 200
    // wide starting at 0, a 44-wide caption gives w = 60, so the rule stops at 70 and resumes at
    // 130.
    const auto w = compat::stringWidth (font, text) + 16.0f;
    const auto y = r.getY() + 5.0f;
    const auto cx = r.getX() + r.getWidth() * 0.5f;

    g.setColour (skin.sectionRule.withMultipliedAlpha (alpha));
    g.drawLine (r.getX() + 0.5f, y, cx - w * 0.5f, y, 1.0f);
    g.drawLine (cx + w * 0.5f, y, r.getRight() - 0.5f, y, 1.0f);
    g.drawLine (r.getX() + 0.5f, y, r.getX() + 0.5f, y + 6.0f, 1.0f);
    g.drawLine (r.getRight() - 0.5f, y, r.getRight() - 0.5f, y + 6.0f, 1.0f);

    drawText (g, text, { cx - w * 0.5f, r.getY(), w, 10.0f }, font,
              skin.textDim.withMultipliedAlpha (alpha), juce::Justification::centred);
}

void drawHaloText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    if (! isDrawable (area))
        return;

    const auto halo = colour.withAlpha ((juce::uint8) 41);

    // The four faint copies go first so that the full-strength text lies on top of them.
    for (const auto offset : { juce::Point<float> (-1.0f, 0.0f), juce::Point<float> (1.0f, 0.0f),
                               juce::Point<float> (0.0f, -1.0f), juce::Point<float> (0.0f, 1.0f) })
        drawText (g, text, area + offset, font, halo, justification);

    drawText (g, text, area, font, colour, justification);
}

void drawLogo (juce::Graphics& g, juce::Point<float> centre, float size)
{
    // This holder keeps the shared logo alive for the whole draw.
    const juce::SharedResourcePointer<ux::Logo> logo;

    if (logo->main == nullptr)
        return;

    // A light skin without a light copy falls back to the main one.
    const auto& drawable = skinIsLight && logo->light != nullptr ? logo->light : logo->main;
    const auto s = 2.25f * size;
    const juce::Rectangle<float> square (centre.x - s * 0.5f, centre.y - s * 0.5f, s, s);

    if (! isDrawable (square))
        return;

    drawable->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
}

juce::String withTrueMinus (juce::String text)
{
    // The bytes are UTF-8, so they need the explicit CharPointer_UTF8; a juce::String built from a
    // plain char pointer expects ASCII.
    return text.replace ("-", juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")));
}

} // namespace ln27ui
