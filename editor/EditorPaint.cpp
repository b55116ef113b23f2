/*
 * Draws the editor's face and the preset window, keeping the part that rarely changes apart from
 * the moving needles. Content::paint finds the device's pixel grid, renders panel, captions and
 * needle-less meter faces into a cached image when its key changes, copies that image, then lets
 * paintMeters redraw what follows the meter values. Without a grid, everything is drawn directly.
 * Positions come from the areas and knob properties that layoutForMode stored, so it has to run
 * before painting, and the meter values come from one snapshot per paint.
 */
#include "editor/PluginEditor.h"
#include "editor/EditorGeometry.h"
#include "ui/DrawKit.h"
#include "ui/JuceCompat.h"
#include "ui/MeterFaces.h"
#include "ui/Skin.h"

#include <cmath>

using namespace ln27editor;

namespace
{
    const juce::Colour editorFill { 0xff222428 };
    const juce::Colour contentBackground { 0xff0f0f10 };
    const juce::Colour ledWell { 0xff0e0f11 };

    const char* const footerCountry = "MADE IN NORWAY";
}

void LN27AudioProcessorEditor::paint (juce::Graphics& g)
{
    // Once shown, the content covers the window: fill only what lies outside it (a host may
    // give the window another shape than the design's).
    if (content.isVisible())
    {
        // Rounded inwards, so a pixel the content covers only in part still gets the fill behind
        // it: at a window width of 700 the content ends at about 497.4 down, so the first 497 rows
        // are left out and the next one is filled.
        const auto covered = getLocalArea (&content, content.getLocalBounds().toFloat());
        g.excludeClipRegion ({ (int) std::ceil (covered.getX()), (int) std::ceil (covered.getY()),
                               (int) std::floor (covered.getRight()) - (int) std::ceil (covered.getX()),
                               (int) std::floor (covered.getBottom()) - (int) std::ceil (covered.getY()) });
    }

    g.fillAll (editorFill);
}

void LN27AudioProcessorEditor::Content::paint (juce::Graphics& g)
{
    const ln27ui::ScopedPaintTimer paintTimer (ln27ui::windowPaintMs);

    // Each editor brings the shared skin to its own layout before drawing anything.
    ln27ui::selectSkin (editor.bottomUpLayout);

    // Everything but the meters changes only with the layout, the skin or the device's pixel
    // grid; it is drawn once into an image on that grid and copied pixel for pixel after that.
    // The grid is read from the context each time: a window can move to another display, and
    // its content need not start on a whole device pixel (a title bar at 125 %).
    ln27editor::PixelGrid grid;
    if (! ln27editor::findPixelGrid (g, grid))
    {
        paintStaticLayer (g, false);
        paintMeters (g, nullptr);
        return;
    }
    // Taking over the stored grid when the new one is near keeps the key equal, so a rounding
    // difference between two paints does not redraw the whole image.
    if (grid.isNear (staticLayerKey.grid))
        grid = staticLayerKey.grid;

    // Holds what the static drawing depends on. Anything new that alters the static part must show
    // up in this key, or the old image stays on screen.
    const StaticLayerKey key { editor.bottomUpLayout, editor.meterShowsInput, editor.layoutSerial, grid };
    if (! staticLayer.isValid() || ! (key == staticLayerKey))
    {
        // The image's pixel (0, 0) is the device pixel in which the content's origin lies.
        const int w = juce::roundToInt (std::ceil ((float) designWidth * grid.scale + grid.phase.x));
        const int h = juce::roundToInt (std::ceil ((float) designHeight * grid.scale + grid.phase.y));
        // Beyond 16384 pixels a side, or when empty, no image is kept and the static part is drawn
        // straight to the window on every paint.
        if (w > 0 && h > 0 && w <= 16384 && h <= 16384)
        {
            staticLayer = juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
            juce::Graphics layer (staticLayer);
            // A design coordinate x lands on pixel x * scale + phase; the copy to the window below
            // applies the inverse.
            layer.addTransform (juce::AffineTransform::scale (grid.scale).translated (grid.phase));
            paintStaticLayer (layer);
            staticLayerKey = key;
        }
        else
        {
            staticLayer = {};
        }
    }

    if (staticLayer.isValid() && key == staticLayerKey)
    {
        // On the grid this is a whole-pixel copy; the low quality only keeps JUCE from
        // resampling over a rounding error of the transform.
        const juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (staticLayer, juce::AffineTransform::translation (-grid.phase).scaled (1.0f / grid.scale));
    }
    else
    {
        paintStaticLayer (g);
    }

    paintMeters (g, &grid);
}

void LN27AudioProcessorEditor::Content::paintStaticLayer (juce::Graphics& g, bool withMeterFaces)
{
    auto& e = editor;
    const bool bu = e.bottomUpLayout;
    const auto& skin = ln27ui::skin;

    g.fillAll (contentBackground);
    ln27ui::drawPanel (g, e.frameArea, 8.0f);

    // Ink bounds of one line of text at the origin: the drawn shapes, not the line box.
    auto measureText = [] (const juce::String& text, const juce::Font& font)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);
        return path.getBounds();
    };

    auto drawKnobCaption = [&g] (const ln27ui::Knob& knob, const char* text, bool highlighted)
    {
        const auto& props = knob.getProperties();
        const int dia = props.contains ("dia") ? (int) props["dia"] : 50;
        const int cy = props.contains ("cy") ? (int) props["cy"] : 292;
        // Centred over the knob, with its top 22 units above the dial: for the first top-down
        // knob, centre (62, 292) and diameter 54 give a 120-wide box from x 2, with y from 243 to
        // 255, clear of the knob's bounds that start at 262.
        const juce::Rectangle<float> box { (float) (knob.getX() + knob.getWidth() / 2 - 60),
                                           (float) cy - (float) dia / 2.0f - 22.0f, 120.0f, 12.0f };
        const auto font = highlighted ? ln27ui::makeFont (1.18f * 12.5f, 2, 0.04f) : ln27ui::makeFont (1.18f * 11.5f, 2, 0.04f);
        ln27ui::drawText (g, text, box, font, highlighted ? skin.textBright : skin.textNormal, juce::Justification::centred);
    };

    {
        // Same order as in layoutForMode, because the caption is picked by index; a swap in only
        // one place would label the wrong knob.
        const ln27ui::Knob* const topDown[8] = { &e.attackKnob, &e.releaseKnob, &e.thresholdKnob, &e.mixKnob, &e.sidechainKnob, &e.weightKnob, &e.inputKnob, &e.outputKnob };
        const ln27ui::Knob* const bottomUp[8] = { &e.upThresholdKnob, &e.upFloorKnob, &e.upRangeKnob, &e.upMixKnob, &e.upHpfKnob, &e.upFocusKnob, &e.inputKnob, &e.outputKnob };
        for (int i = 0; i < 8; ++i)
            drawKnobCaption (*(bu ? bottomUp : topDown)[i], (bu ? bottomUpCaptions : topDownCaptions)[i], i == 5);
    }

    ln27ui::drawLogo (g, { 58.0f, 482.0f }, 25.0f);

    {
        const juce::String title (bu ? "UPWARD COMPRESSOR" : "COMPRESSOR");
        // The title is measured at size 20 and rescaled so that its ink is 17.2 units high, as 344
        // / h equals 20 * 17.2 / h: an h of 16 gives size 21.5. A height of 0 means there was no
        // ink to measure, and the title is skipped.
        const float h = measureText (title, ln27ui::makeFont (20.0f, 2, 0.0f)).getHeight();
        if (h > 0.0f)
        {
            const auto font = ln27ui::makeFont (344.0f / h, 2, 0.0f);
            const auto r = measureText (title, font);
            // Narrows the title to at most 186 units and never widens it: ink 248 wide is squeezed
            // by 0.75.
            const float squeeze = r.getWidth() > 0.0f ? juce::jmin (1.0f, 186.0f / r.getWidth()) : 1.0f;

            juce::GlyphArrangement glyphs;
            // Shifting by the ink's own corner makes the transform below put that corner at (94,
            // 472.5), whatever space the font leaves around its glyphs.
            glyphs.addLineOfText (font, title, -r.getX(), -r.getY());
            g.setColour (skin.textBright);
            glyphs.draw (g, juce::AffineTransform (squeeze, 0.0f, 94.0f, 0.0f, 1.0f, 472.5f));
        }
    }

    {
        const auto font = ln27ui::makeFont (10.35f, 0, 0.06f);
        const std::pair<juce::String, juce::Colour> runs[3] = {
            { "VORN AUDIO", skin.textNormal }, { footerCountry, skin.textDim }, { "V2.4.3", skin.textDim },
        };
        float x = 95.0f;
        for (const auto& [text, colour] : runs)
        {
            const float w = ln27ui::compat::stringWidth (font, text);
            ln27ui::drawText (g, text, { x, 495.0f, w + 4.0f, 14.0f }, font, colour, juce::Justification::centredLeft);
            x += w + 12.0f;
        }
    }

    // The meters' faces without their needles (which follow the opacity) and with dark lamps:
    // what every value draws outside the meters' live areas.
    if (withMeterFaces)
    {
        if (bu)
            ln27ui::drawUpwardMeter (g, e.leftMeterArea, 0.0f, false, 0.0f);
        else
            ln27ui::drawVuMeter (g, e.leftMeterArea, 0.0f, false, {}, 0.0f);
        ln27ui::drawVuMeter (g, e.rightMeterArea, 0.0f, false, {}, 0.0f);
    }

    // The well behind the LED bar; the bar itself moves and is drawn over it.
    {
        const auto strip = e.ledStripArea;
        g.setColour (ledWell);
        g.fillRoundedRectangle ({ strip.getX() - 4.0f, strip.getY() - 4.0f,
                                  juce::jmax (0.0f, strip.getWidth() + 8.0f), juce::jmax (0.0f, strip.getHeight() + 8.0f) }, 3.0f);
    }

    {
        const auto font = ln27ui::makeFont (12.075f, 0, 0.06f);
        const float y = e.leftMeterArea.getBottom() + 6.0f;
        ln27ui::drawText (g, bu ? "LIFT" : "GAIN REDUCTION", { e.leftMeterArea.getX(), y, e.leftMeterArea.getWidth(), 14.0f },
                          font, skin.textNormal, juce::Justification::centred);
        ln27ui::drawText (g, "IN", { e.ledStripArea.getX() + e.ledStripArea.getWidth() / 2.0f - 14.0f, y, 28.0f, 14.0f },
                          font, skin.textNormal, juce::Justification::centred);
        ln27ui::drawText (g, e.meterShowsInput ? "INPUT" : "OUTPUT", { e.rightMeterArea.getX(), y, e.rightMeterArea.getWidth(), 14.0f },
                          font, skin.textNormal, juce::Justification::centred);
    }

    auto drawHeaders = [&g] (const auto& headers)
    {
        for (const auto& h : headers)
            ln27ui::drawSectionHeader (g, { h.x, h.y, h.w, h.h }, h.text, 1.0f);
    };
    if (bu)
        drawHeaders (bottomUpHeaders);
    else
        drawHeaders (topDownHeaders);
    drawHeaders (sharedHeaders);
}

void LN27AudioProcessorEditor::Content::paintMeters (juce::Graphics& g, const ln27editor::PixelGrid* grid)
{
    auto& e = editor;
    const auto m = e.meterPaintState();

    // With a grid the face is already in the background and only the live area is redrawn;
    // otherwise the whole meter is drawn, if the repaint touches it.
    auto meter = [&] (juce::Rectangle<float> bounds, float angle, const std::function<void()>& draw)
    {
        if (grid != nullptr)
            drawMeterLive (g, bounds, angle, *grid, draw);
        else if (g.clipRegionIntersects (bounds.getSmallestIntegerContainer()))
            draw();
    };

    // The angle must come from the same dB value as the drawing, since it decides where the clip
    // lets the needle through; a mismatch would cut the needle off.
    if (e.bottomUpLayout)
        meter (e.leftMeterArea, ln27ui::upwardAngleForDb (m.leftDb),
               [&] { ln27ui::drawUpwardMeter (g, e.leftMeterArea, m.leftDb, m.leftLamp, m.leftOpacity); });
    else
        meter (e.leftMeterArea, ln27ui::vuAngleForDb (m.leftDb),
               [&] { ln27ui::drawVuMeter (g, e.leftMeterArea, m.leftDb, m.leftLamp, {}, m.leftOpacity); });

    meter (e.rightMeterArea, ln27ui::vuAngleForDb (m.rightDb),
           [&] { ln27ui::drawVuMeter (g, e.rightMeterArea, m.rightDb, m.rightLamp, {}, 1.0f); });

    if (g.clipRegionIntersects (e.ledStripArea.getSmallestIntegerContainer()))
        ln27ui::drawLedBar (g, e.ledStripArea, m.ledLevel, m.ledPeak, ln27ui::creamAccent);
}

void LN27AudioProcessorEditor::Content::drawMeterLive (juce::Graphics& g, juce::Rectangle<float> bounds, float needleAngle,
                                                       const ln27editor::PixelGrid& grid, const std::function<void()>& drawMeter)
{
    // Over the needle-less face of the background, the meter drawn again only where its value
    // shows: the same pixels as a whole meter, for a sliver of the fill work.
    if (! g.clipRegionIntersects (ln27editor::meterFaceRect (bounds).getSmallestIntegerContainer()))
        return;

    const juce::Graphics::ScopedSaveState state (g);
    // The face is the outer limit: the live area rounds outwards and does not itself stop at the
    // face's edge. Both clips lie on whole pixels, so their overlap does too.
    g.reduceClipRegion (ln27editor::meterFacePixels (bounds, grid));
    g.reduceClipRegion (ln27editor::meterLiveArea (bounds, needleAngle, grid));
    if (! g.isClipEmpty())
        drawMeter();
}

LN27AudioProcessorEditor::MeterPaintState LN27AudioProcessorEditor::meterPaintState() const
{
    MeterPaintState m;
    const bool on = compressToggle.getToggleState();
    m.leftDb = bottomUpLayout ? liftNeedleDb : -grNeedleDb;
    // The lamp needs the compress toggle on as well as ticks left; switching it off also halves
    // the needle's opacity below.
    m.leftLamp = on && (bottomUpLayout ? liftLampTicks : grLampTicks) > 0;
    m.leftOpacity = on ? 1.0f : 0.5f;
    m.rightDb = levelNeedleDb;
    m.rightLamp = levelLampTicks > 0;

    const bool audio = display.hasAudio;
    // Maps -48 dB to 0 and +3 dB to 1, a span of 51 dB, so -22.5 dB gives 0.5; values outside are
    // clamped, and without audio the bar is empty.
    m.ledLevel = audio ? juce::jlimit (0.0f, 1.0f, (inputFallingPeakDb + 48.0f) / 51.0f) : 0.0f;
    m.ledPeak = audio ? juce::jlimit (0.0f, 1.0f, (inputHoldDb + 48.0f) / 51.0f) : 0.0f;
    return m;
}

//==============================================================================
LN27AudioProcessorEditor::PresetWindow::PresetWindow()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void LN27AudioProcessorEditor::PresetWindow::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const juce::Rectangle<float> local { 0.0f, 0.0f, W, H };

    ln27ui::drawScreen (g, local, 3.0f);

    const bool hovered = isMouseOver (false);
    const auto colour = hovered ? ln27ui::creamAccent.brighter (0.2f) : ln27ui::creamAccent.withAlpha ((juce::uint8) 0xeb);
    const auto font = ln27ui::makeTypefaceFont (12.0f, true, 0.0f);
    // At a width of 232 the text box runs from 10 to 208 and the mark from 215 to 223; the lower
    // limits stop the box width from going negative in a narrow window.
    const juce::Rectangle<float> textBox { 10.0f, 0.0f, juce::jmax (0.0f, juce::jmax (0.0f, W - 20.0f) - 14.0f), H };
    // The name is asked for at each paint, so a preset change shows only after a repaint; without
    // a provider the text is empty.
    const auto text = nameProvider ? nameProvider().toUpperCase() : juce::String();
    ln27ui::drawHaloText (g, text, textBox, font, colour, juce::Justification::centredLeft);

    juce::Path mark;
    mark.startNewSubPath (W - 17.0f, H / 2.0f - 2.0f);
    mark.lineTo (W - 13.0f, H / 2.0f + 2.5f);
    mark.lineTo (W - 9.0f, H / 2.0f - 2.0f);
    g.setColour (hovered ? ln27ui::skin.textBright : ln27ui::skin.textDim);
    g.strokePath (mark, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    ln27ui::drawGlass (g, local, 5.0f);
}

void LN27AudioProcessorEditor::PresetWindow::mouseUp (const juce::MouseEvent& e)
{
    // Acts on release, and a press that turned into a drag does not count as a click.
    if (onClick && ! e.mouseWasDraggedSinceMouseDown())
        onClick();
}
