/*
 * Draws single keycaps and rows of keys from plain values, keeping no state between calls. A
 * single key sinks while it is held down, whereas a key in a row sinks while it is lit. Both take
 * their label font from fitKeyFont, which shrinks the text through fitLabelHeight until it fits
 * the room left beside the LED. The selector row is the same key row at a fixed font size,
 * optionally faded as a whole.
 */
#include "ui/Keycaps.h"

#include "ui/DrawKit.h"
#include "ui/Fonts.h"
#include "ui/JuceCompat.h"
#include "ui/Skin.h"

#include <cmath>

namespace ln27ui
{

namespace
{
    constexpr float cornerSize = 3.0f;

    juce::Font keyFont (float height)
    {
        // Measuring and drawing both use this font, so a label that was measured to fit has the
        // same width when drawn.
        return makeFont (height, 2, 0.04f);
    }
}

float fitLabelHeight (float startHeight, float room, const std::function<float (float height)>& widthAtHeight)
{
    auto height = startHeight;

    // Calling an empty std::function would throw, so a missing measure returns the start height
    // unchanged.
    if (! std::isfinite (height) || widthAtHeight == nullptr)
        return height;

    // The limit is tested before each step, so the result can end just under 8: from 11.21 the
    // last steps are 8.21 and 7.71. A start height of 8 or less is never reduced, and a label may
    // still be too wide at the end.
    while (widthAtHeight (height) > room && height > 8.0f)
    {
        const auto next = height - 0.5f;

        if (next == height)   // too large for a half step to register
            break;

        height = next;
    }

    return height;
}

juce::Font fitKeyFont (const juce::String& text, float fontSize, float room, float extraWidth)
{
    // extraWidth is added at every height because the LED's room does not shrink with the text.
    const auto height = fitLabelHeight (fontSize * 1.18f, room, [&] (float h)
    {
        return compat::stringWidth (keyFont (h), text) + extraWidth;
    });

    return keyFont (height);
}

void drawKeycap (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                 bool highlighted, bool down, bool enabled, bool hasLed, bool lit, int arrow,
                 float fontSize, juce::Colour ledColour)
{
    if (! detail::isDrawable (bounds))
        return;

    const auto w = juce::jmax (bounds.getWidth() - 1.0f, 0.0f);
    // The 1.5 units taken off here leave room below the body for its shadow.
    const auto h = juce::jmax (juce::jmax (bounds.getHeight() - 1.0f, 0.0f) - 1.5f, 0.0f);
    const auto x0 = bounds.getX() + 0.5f;
    const auto y0 = bounds.getY() + 0.5f + (down ? 1.0f : 0.0f);

    // A key with no body shows nothing (and its gradient would have no length).
    if (w <= 0.0f || h <= 0.0f)
        return;

    // The shadow keeps its place while the key sinks onto it.
    g.setColour (skin.keyShadow);
    // For a key 24 high at y 0, the shadow starts at 2 either way: 0.5 + 1.5 when up, 1.5 + 0.5
    // when down.
    g.fillRoundedRectangle (x0, y0 + (down ? 0.5f : 1.5f), w, h, cornerSize);

    const auto top = highlighted ? skin.keyTop.brighter (0.07f) : skin.keyTop;
    g.setGradientFill (detail::vertical (top, y0, skin.keyBottom, y0 + h));
    g.fillRoundedRectangle (x0, y0, w, h, cornerSize);

    g.setColour (skin.keyBorder.withAlpha ((juce::uint8) 204));
    g.drawRoundedRectangle (detail::rect (x0 + 0.5f, y0 + 0.5f, w - 1.0f, h - 1.0f), cornerSize, 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 26));
    g.drawLine (x0 + 3.0f, y0 + 1.5f, x0 + w - 3.0f, y0 + 1.5f, 1.0f);

    // Disabled is tested first, so a disabled key stays dim under the mouse.
    const auto labelColour = ! enabled     ? skin.textDim
                           : highlighted   ? skin.textBright
                           : skinIsLight   ? skin.textNormal
                                           : juce::Colour (0xffdfe4ea);

    // An arrow key returns from this block, so it shows neither LED nor label.
    if (arrow != 0)
    {
        const auto dir = arrow < 0 ? -1.0f : 1.0f;
        const auto cx = x0 + w * 0.5f;
        const auto cy = y0 + h * 0.5f;

        juce::Path triangle;
        // dir mirrors the triangle: its tip lies 5 units from the centre in the arrow's direction
        // and its base 3.5 units behind.
        triangle.startNewSubPath (cx + 5.0f * dir, cy);
        triangle.lineTo (cx - 3.5f * dir, cy - 5.0f);
        triangle.lineTo (cx - 3.5f * dir, cy + 5.0f);
        triangle.closeSubPath();
        g.setColour (labelColour);
        g.fillPath (triangle);
        return;
    }

    auto textArea = detail::rect (x0 + 10.0f, y0, w - 20.0f, h);

    if (hasLed)
    {
        drawLed (g, { x0 + 13.0f, y0 + h * 0.5f }, lit, ledColour, 5.5f);
        // The trim is capped at the width available, so a narrow key ends with an empty text area,
        // which drawText skips.
        const auto m = juce::jmin (textArea.getWidth(), 10.0f);
        textArea = textArea.withTrimmedLeft (m);
    }

    // This test comes after the LED, so a key without a usable label still shows its lamp.
    if (! (std::isfinite (fontSize) && fontSize > 0.0f) || text.isEmpty())
        return;

    drawText (g, text, textArea, fitKeyFont (text, fontSize, textArea.getWidth()), labelColour, juce::Justification::centred);
}

void drawKeyRow (juce::Graphics& g, juce::Rectangle<float> area, const juce::StringArray& labels,
                 std::function<bool (int)> isLit, int hoverIndex, float fontSize)
{
    const auto n = labels.size();

    if (n <= 0 || ! detail::isDrawable (area))
        return;

    const auto gap = area.getHeight() > 22.0f ? 5.0f : 3.0f;
    // Only the gaps between keys are subtracted: four keys in an area 200 wide and 24 high have
    // three gaps of 5 and are 46.25 wide each.
    const auto keyWidth = (area.getWidth() - (float) (n - 1) * gap) / (float) n;
    const auto compact = area.getHeight() <= 16.0f;
    const auto labelsDrawn = std::isfinite (fontSize) && fontSize > 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const auto lit = isLit != nullptr && isLit (i);
        const auto hovered = i == hoverIndex;

        const auto w = juce::jmax (keyWidth - 1.0f, 0.0f);
        const auto h = juce::jmax (juce::jmax (area.getHeight() - 1.0f, 0.0f) - 1.5f, 0.0f);
        const auto x0 = area.getX() + (float) i * (keyWidth + gap) + 0.5f;
        // A lit key sits 1 unit lower, and its shadow offset below shrinks by the same amount, so
        // the shadow stays put.
        const auto y0 = area.getY() + 0.5f + (lit ? 1.0f : 0.0f);

        if (w <= 0.0f || h <= 0.0f)
            continue;

        g.setColour (skin.keyShadow);
        g.fillRoundedRectangle (x0, y0 + (lit ? 0.5f : 1.5f), w, h, cornerSize);

        if (lit)
            g.setGradientFill (detail::vertical (skin.keyBottom.darker (0.3f), y0, skin.keyBottom.darker (0.05f), y0 + h));
        else
            g.setGradientFill (detail::vertical (hovered ? skin.keyTop.brighter (0.07f) : skin.keyTop, y0, skin.keyBottom, y0 + h));

        g.fillRoundedRectangle (x0, y0, w, h, cornerSize);

        g.setColour (skin.keyBorder.withAlpha ((juce::uint8) (lit ? 128 : 204)));
        g.drawRoundedRectangle (detail::rect (x0 + 0.5f, y0 + 0.5f, w - 1.0f, h - 1.0f), cornerSize, 1.0f);

        if (lit)
        {
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
            g.fillRect (detail::rect (x0 + 3.0f, y0 + 0.5f, w - 6.0f, 1.5f));
        }
        else
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 26));
            g.drawLine (x0 + 3.0f, y0 + 1.5f, x0 + w - 3.0f, y0 + 1.5f, 1.0f);
        }

        // Unlike in drawKeycap, an unusable font size here drops the LED together with the label.
        if (! labelsDrawn)
            continue;

        const auto ledRoom = compact ? 0.0f : 10.0f;
        // The 10 units taken from w are the side margins; ledRoom then counts as part of the
        // label's width. A body 45.25 wide leaves 35.25, of which the text gets 25.25 beside an
        // LED.
        const auto font = fitKeyFont (labels[i], fontSize, w - 10.0f, ledRoom);
        const auto tw = compat::stringWidth (font, labels[i]);
        const auto left = x0 + w * 0.5f - (tw + ledRoom) * 0.5f;

        // The LED and the label are centred together.
        if (! compact)
            drawLed (g, { left + 2.5f, y0 + h * 0.5f }, lit, ledRed, 4.5f);

        // The 2 spare units give the text some slack, and left justification keeps them from
        // shifting it.
        drawText (g, labels[i], { left + ledRoom, y0, tw + 2.0f, h }, font,
                  lit || hovered ? skin.textBright : skin.textDim, juce::Justification::centredLeft);
    }
}

void drawSelectorRow (juce::Graphics& g, juce::Rectangle<float> area, const juce::StringArray& labels,
                      std::function<bool (int)> isLit, int hoverIndex, bool dimmed)
{
    // The saved state keeps the row's colour, font and fill changes from reaching the caller.
    g.saveState();

    if (dimmed)
        g.beginTransparencyLayer (0.45f);

    drawKeyRow (g, area, labels, std::move (isLit), hoverIndex, 8.0f);

    if (dimmed)
        g.endTransparencyLayer();

    g.restoreState();
}

} // namespace ln27ui
