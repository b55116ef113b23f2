// What the editor's face shows: review renders of both layouts at four widths, pixel probes
// at the places the layout fixes, and two editors in different modes painting in turn.

#include "EditorFixture.h"
#include "ui/MeterFaces.h"
#include "ui/Skin.h"

using namespace ln27test;

namespace
{
    /** Feeds one tick's worth of meter values, as the audio thread publishes them. */
    void publishMeters (LN27AudioProcessor& p, float reductionDb, float liftDb, float inPeakDb, float outPeakDb, float rms)
    {
        atomicMaxFloat (p.meterMaxReductionDb, reductionDb);
        atomicMaxFloat (p.meterMaxUpwardGainDb, liftDb);
        atomicMaxFloat (p.meterInputPeakDb, inPeakDb);
        atomicMaxFloat (p.meterOutputPeakDb, outPeakDb);
        const int n = 768;
        for (int c = 0; c < 2; ++c)
        {
            atomicAddDouble (p.meterInputSumSquares[c], (double) rms * rms * n);
            atomicAddDouble (p.meterOutputSumSquares[c], (double) rms * rms * n);
        }
        p.meterSampleCount.fetch_add (n);
    }

    juce::Colour at (const juce::Image& image, float designX, float designY, float scale)
    {
        return image.getPixelAt (juce::roundToInt (designX * scale), juce::roundToInt (designY * scale));
    }
}

class EditorPaint : public EditorTest
{
protected:
    juce::Image renderAt (int width, bool bottomUp)
    {
        if (bottomUp)
            processor->setMode (1);
        processor->editorWidth.store (width);
        auto& e = openShown();
        for (int i = 0; i < 40; ++i)
        {
            publishMeters (*processor, 7.0f, 6.0f, -9.0f, -12.0f, 0.08f);
            e.timerCallback();
        }
        return snapshot();
    }
};

TEST_F (EditorPaint, ReviewRendersOfBothLayouts)
{
    for (bool bottomUp : { false, true })
    {
        for (int width : { 570, 760, 1140, 1520 })
        {
            SCOPED_TRACE (juce::String (bottomUp ? "bottom-up " : "top-down ") + juce::String (width));
            const auto image = renderAt (width, bottomUp);
            ASSERT_EQ (image.getWidth(), width);
            ASSERT_EQ (image.getHeight(), juce::roundToInt (width * 540.0 / 760.0));
            EXPECT_TRUE (writeReviewPng (image, juce::String ("editor-") + (bottomUp ? "bottom-up-" : "top-down-") + juce::String (width)));

            const float s = (float) width / 760.0f;
            // Outside the panel: Content's own background, the same in both skins.
            EXPECT_LE (colourDistance (at (image, 1.5f, 270.0f, s), juce::Colour (0xff0f0f10)), 2);
            // Inside the panel, away from everything: the skin's panel (dark or light).
            const auto panel = at (image, 740.0f, bottomUp ? 150.0f : 250.0f, s);
            if (bottomUp)
                EXPECT_GT (lightness (panel), 150.0f);
            else
                EXPECT_LT (lightness (panel), 60.0f);
            closeEditor();
            processor.reset();
            processor = std::make_unique<LN27AudioProcessor>();
            ASSERT_TRUE (waitForWarmFonts());
        }
    }
}

TEST_F (EditorPaint, SkinFollowsEachEditorsLayout)
{
    auto other = std::make_unique<LN27AudioProcessor>();
    other->setMode (1);

    auto& topDown = openShown();
    LN27AudioProcessorEditor bottomUp (*other);
    bottomUp.stopTimer();
    bottomUp.timerCallback();
    ASSERT_TRUE (bottomUp.bottomUpLayout);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        const auto light = bottomUp.createComponentSnapshot (bottomUp.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (ln27ui::skinIsLight);
        EXPECT_EQ (ln27ui::skin.panelTop.getARGB(), 0xffcfcdc7u);
        EXPECT_GT (lightness (light.getPixelAt (740, 150)), 150.0f);

        const auto dark = topDown.createComponentSnapshot (topDown.getLocalBounds(), true, 1.0f);
        EXPECT_FALSE (ln27ui::skinIsLight);
        EXPECT_EQ (ln27ui::skin.panelTop.getARGB(), 0xff1c1c1du);
        EXPECT_LT (lightness (dark.getPixelAt (740, 250)), 60.0f);
    }
}

TEST_F (EditorPaint, LedBarShowsNothingWithoutAudio)
{
    auto& e = openShown();
    for (int i = 0; i < 10; ++i)
    {
        publishMeters (*processor, 0.0f, 0.0f, 0.0f, 0.0f, 0.3f);
        e.timerCallback();
    }
    ASSERT_TRUE (e.display.hasAudio);
    const auto lit = snapshot();

    // 90 quiet ticks: no audio, and the bar goes dark at once (level and peak both 0).
    for (int i = 0; i < 90; ++i)
        e.timerCallback();
    ASSERT_FALSE (e.display.hasAudio);
    EXPECT_GT (e.inputHoldDb, -48.0f); // the hold has not fallen away yet...
    const auto dark = snapshot();

    // ...yet the bar's middle segments, lit before, are now dark.
    const auto strip = e.ledStripArea;
    const int x = juce::roundToInt (strip.getCentreX());
    const int y = juce::roundToInt (strip.getY() + strip.getHeight() * 0.6f);
    EXPECT_GT (lightness (lit.getPixelAt (x, y)), lightness (dark.getPixelAt (x, y)) + 40.0f);
}

TEST_F (EditorPaint, CompressorOutHalvesTheLeftMeterOnly)
{
    auto& e = openShown();
    for (int i = 0; i < 30; ++i)
    {
        publishMeters (*processor, 20.0f, 0.0f, -6.0f, -6.0f, 0.1f);
        e.timerCallback();
    }
    ASSERT_GT (e.grLampTicks, 0);
    const auto in = snapshot();

    setPlain (*processor, "compress", 0.0f);
    pumpMessages();
    ASSERT_FALSE (e.compressToggle.getToggleState());
    const auto out = snapshot();

    // The right meter is drawn the same; somewhere in the left one something changed.
    int leftChanged = 0, rightChanged = 0;
    for (int y = 30; y < 210; y += 3)
        for (int x = 62; x < 358; x += 3)
        {
            leftChanged += colourDistance (in.getPixelAt (x, y), out.getPixelAt (x, y)) > 8 ? 1 : 0;
            rightChanged += colourDistance (in.getPixelAt (x + 340, y), out.getPixelAt (x + 340, y)) > 8 ? 1 : 0;
        }
    EXPECT_GT (leftChanged, 10);
    EXPECT_EQ (rightChanged, 0);
}

TEST_F (EditorPaint, CachedBackgroundMatchesADirectPaint)
{
    for (int width : { 760, 1140 })
    {
        SCOPED_TRACE (width);
        processor->editorWidth.store (width);
        auto& e = openShown();
        ticks (10);

        const auto cached = snapshot();
        const auto again = snapshot(); // from the cache this time
        juce::Image direct (juce::Image::ARGB, e.getWidth(), e.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (direct);
            g.addTransform (juce::AffineTransform::scale ((float) width / 760.0f));
            e.content.paintStaticLayer (g);
            e.content.paintMeters (g);
        }

        // Compare where no widget sits: the meters, the title and footer, the headers.
        int worst = 0;
        for (int y = 0; y < e.getHeight(); y += 2)
            for (int x = 0; x < e.getWidth(); x += 2)
            {
                const auto design = juce::Point<float> ((float) x, (float) y) * (760.0f / (float) width);
                bool onWidget = false;
                for (auto* c : e.content.getChildren())
                    onWidget = onWidget || (c->isVisible() && c->getBounds().expanded (2).toFloat().contains (design));
                for (auto* c : e.getChildren()) // the corner resizer
                    onWidget = onWidget || (c != &e.content && c->getBounds().expanded (2).contains (x, y));
                if (onWidget)
                    continue;
                const int d = juce::jmax (colourDistance (cached.getPixelAt (x, y), direct.getPixelAt (x, y)),
                                          colourDistance (cached.getPixelAt (x, y), again.getPixelAt (x, y)));
                if (d > worst)
                {
                    worst = d;
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << d;
                }
            }
        EXPECT_LE (worst, 2);
        closeEditor();
    }
}

TEST_F (EditorPaint, ModeSwitchRedrawsTheBackgroundInTheOtherSkin)
{
    auto& e = openShown();
    const auto dark = snapshot();
    EXPECT_LT (lightness (dark.getPixelAt (740, 250)), 60.0f);

    e.selectMode (1);
    const auto light = snapshot();
    EXPECT_GT (lightness (light.getPixelAt (740, 150)), 150.0f);
    EXPECT_TRUE (ln27ui::skinIsLight);

    e.selectMode (0);
    EXPECT_LT (lightness (snapshot().getPixelAt (740, 250)), 60.0f);
}

TEST (EditorMeterLive, FaceAndLiveAreaMakeTheWholeMeter)
{
    const juce::SharedResourcePointer<ln27ui::Fonts> fonts;
    const juce::Rectangle<float> bounds { 20.0f, 16.0f, 300.0f, 188.0f };
    const juce::Colour ground (0xff1b1b1c);

    struct Row { bool upward; float value; bool lamp; float opacity; };
    const Row rows[] = {
        { false, -20.0f, false, 1.0f }, { false, -7.3f, true, 1.0f }, { false, 0.0f, false, 0.5f },
        { false, 3.0f, true, 1.0f }, { false, 9.0f, false, 1.0f }, { false, -40.0f, true, 0.5f },
        { true, 0.0f, false, 1.0f }, { true, 5.0f, true, 0.5f }, { true, 13.7f, false, 1.0f }, { true, 25.0f, true, 1.0f },
    };

    for (float scale : { 1.0f, 1.5f, 2.0f })
        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (scale) + (row.upward ? " upward " : " level ") + juce::String (row.value));
            auto meter = [&] (juce::Graphics& g, float value, bool lamp, float opacity)
            {
                if (row.upward)
                    ln27ui::drawUpwardMeter (g, bounds, value, lamp, opacity);
                else
                    ln27ui::drawVuMeter (g, bounds, value, lamp, {}, opacity);
            };

            const int w = juce::roundToInt (340 * scale), h = juce::roundToInt (220 * scale);
            const auto whole = renderImage (w, h, ground, [&] (juce::Graphics& g) { meter (g, row.value, row.lamp, row.opacity); }, scale);
            const auto pieced = renderImage (w, h, ground, [&] (juce::Graphics& g)
            {
                meter (g, 0.0f, false, 0.0f);
                const float angle = row.upward ? ln27ui::upwardAngleForDb (row.value) : ln27ui::vuAngleForDb (row.value);
                LN27AudioProcessorEditor::Content::drawMeterLive (g, bounds, angle, [&] { meter (g, row.value, row.lamp, row.opacity); });
            }, scale);

            int worst = 0, wx = 0, wy = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const int d = colourDistance (whole.getPixelAt (x, y), pieced.getPixelAt (x, y));
                    if (d > worst) { worst = d; wx = x; wy = y; }
                }
            EXPECT_LE (worst, 2) << "at " << wx << ", " << wy;
            if (worst > 2)
            {
                writeReviewPng (whole, "meterlive-whole");
                writeReviewPng (pieced, "meterlive-pieced");
            }
        }
}

TEST_F (EditorPaint, WindowOutsideTheContentShowsTheEditorFill)
{
    auto& e = openShown();
    // A host that gives the view another shape than the design's: below the content, the fill.
    e.juce::Component::setBounds (0, 0, 760, 600);
    const auto image = snapshot();
    EXPECT_EQ (image.getPixelAt (380, 570).getARGB(), 0xff222428u);
    EXPECT_EQ (image.getPixelAt (5, 595).getARGB(), 0xff222428u);
    EXPECT_LE (colourDistance (image.getPixelAt (1, 270), juce::Colour (0xff0f0f10)), 2);
}
