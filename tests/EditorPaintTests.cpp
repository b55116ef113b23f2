// What the editor's face shows: review renders of both layouts at four widths, pixel probes
// at the places the layout fixes, and two editors in different modes painting in turn.

#include "EditorFixture.h"
#include "editor/EditorGeometry.h"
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
        // The sums are what a steady signal of this rms adds over 768 samples: at 0.08 that is
        // 0.0064 * 768, about 4.92 per channel. Dividing by the sample count and taking the root
        // gives the rms back. The count is added once, outside the loop, because both channels
        // cover the same samples.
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
        // Probe positions are written in the 760-wide design's units. At a width of 1140 the scale
        // is 1.5, so design x 740 reads pixel 1110.
        return image.getPixelAt (juce::roundToInt (designX * scale), juce::roundToInt (designY * scale));
    }
}

namespace
{
/** How a window shows the editor: device pixels per window unit, and where the editor's origin
    lands in device pixels (a title bar at 125 % puts it at 37.5). */
struct DeviceView
{
    float scale;
    juce::Point<float> origin;
};

const DeviceView deviceViews[] = {
    { 1.0f, {} }, { 2.0f, {} }, { 1.25f, { 5.0f, 37.5f } }, { 1.75f, { 7.0f, 52.5f } }, { 1.0f, { 0.0f, 0.5f } },
};

juce::String describe (const DeviceView& v)
{
    return "scale " + juce::String (v.scale) + " at (" + juce::String (v.origin.x) + ", " + juce::String (v.origin.y) + ")";
}

/** Device pixels per window unit on each axis (a peer may scale them a little apart). */
juce::AffineTransform windowToDevice (const DeviceView& v, float verticalScale)
{
    // A vertical scale of 0 means the same as the horizontal one. The translation comes after the
    // scaling, so the origin is in device pixels and is not scaled itself.
    return juce::AffineTransform::scale (v.scale, verticalScale > 0.0f ? verticalScale : v.scale).translated (v.origin);
}

juce::Image deviceImage (const LN27AudioProcessorEditor& e, const DeviceView& v, float verticalScale = 0.0f)
{
    const auto area = e.getLocalBounds().toFloat().transformedBy (windowToDevice (v, verticalScale)).getSmallestIntegerContainer();
    // The size runs to the right and bottom edges, not just the width and height, so the strip
    // left of and above the origin is part of the image. For 760 by 540 at 1.25 with the origin at
    // 5, 37.5 this gives 955 by 713.
    return juce::Image (juce::Image::ARGB, area.getRight(), area.getBottom(), true, juce::SoftwareImageType());
}

/** The editor painted as its window does: the whole of it, or over the previous frame only
    within a region (window units), as a repaint is. */
juce::Image paintAsWindow (LN27AudioProcessorEditor& e, const DeviceView& v, juce::Image* previous = nullptr,
                           juce::Rectangle<int> region = {})
{
    // A juce::Image is a handle to shared pixels, so copying it copies no picture. When a previous
    // frame is passed, the painting goes into the caller's own image, and the caller may ignore
    // the return value.
    auto image = previous != nullptr ? *previous : deviceImage (e, v);
    juce::Graphics g (image);
    g.addTransform (windowToDevice (v, 0.0f));
    // The clip is reduced after the transform is added, so the region is read in window units.
    // Everything outside it keeps the previous frame's pixels.
    if (! region.isEmpty())
        g.reduceClipRegion (region);
    e.paintEntireComponent (g, true);
    return image;
}

/** The content painted the plain way, every part once: the static layer without the meters,
    then each meter and the LED bar whole. */
juce::Image paintDirectly (LN27AudioProcessorEditor& e, const DeviceView& v, float verticalScale = 0.0f)
{
    auto image = deviceImage (e, v, verticalScale);
    juce::Graphics g (image);
    // No component painting happens here to apply the content's own transform, so it is added by
    // hand: first design units to window units, then window units to device pixels.
    g.addTransform (e.content.getTransform().followedBy (windowToDevice (v, verticalScale)));
    e.content.paintStaticLayer (g, false);
    e.content.paintMeters (g, nullptr);
    return image;
}

/** The device pixels to compare: inside the content by a pixel, and away from every widget. */
struct WidgetMask
{
    WidgetMask (LN27AudioProcessorEditor& e, const DeviceView& v, float verticalScale = 0.0f)
    {
        const auto toDevice = windowToDevice (v, verticalScale);
        const auto inside = e.getLocalArea (&e.content, e.content.getLocalBounds()).toFloat().transformedBy (toDevice);
        // Rounds inward and then gives up one more pixel, because edge pixels are only partly
        // covered. A content that starts at 37.5 and is 675 high yields rows 39 to 711, while its
        // true lower edge is at 712.5.
        area = { (int) std::ceil (inside.getX()) + 1, (int) std::ceil (inside.getY()) + 1,
                 (int) std::floor (inside.getWidth()) - 2, (int) std::floor (inside.getHeight()) - 2 };
        // The direct paint draws no child components, so the places where they sit would differ in
        // any comparison. The margin of 2 units also leaves out soft edges around them.
        for (auto* c : e.content.getChildren())
            if (c->isVisible())
                widgets.add (e.getLocalArea (&e.content, c->getBounds().expanded (2)).toFloat().transformedBy (toDevice).getSmallestIntegerContainer());
        // These bounds are already in the editor's units, so they need no conversion from the
        // content's.
        for (auto* c : e.getChildren()) // the corner resizer
            if (c != &e.content)
                widgets.add (c->getBounds().expanded (2).toFloat().transformedBy (toDevice).getSmallestIntegerContainer());
    }

    bool skips (int x, int y) const { return ! area.contains (x, y) || widgets.containsPoint (x, y); }

    juce::Rectangle<int> area;
    juce::RectangleList<int> widgets;
};

/** Whether two frames agree where the mask lets them be compared: no pixel more than 8 off in
    any channel, none more than 4 (text drawn into an opaque image rounds a little apart from
    text drawn into a transparent one). */
bool agree (const WidgetMask& mask, const juce::Image& a, const juce::Image& b, const char* what)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    int worst = 0, off = 0, wx = 0, wy = 0;
    // Only the area common to both images is compared, since sizes worked out in different ways
    // can be a pixel apart.
    const int w = juce::jmin (a.getWidth(), b.getWidth());
    const int h = juce::jmin (a.getHeight(), b.getHeight());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (mask.skips (x, y))
                continue;
            const int d = colourDistance (pa.getPixelColour (x, y), pb.getPixelColour (x, y));
            off += d > 8 ? 1 : 0;
            if (d > worst) { worst = d; wx = x; wy = y; }
        }
    // The verdict rests on the single worst pixel. The count of pixels more than 8 off only fills
    // in the message, so one pixel that is 5 off fails with a count of 0.
    if (worst <= 4)
        return true;
    ADD_FAILURE() << what << ": " << off << " pixels more than 8 off, worst " << worst << " at " << wx << ", " << wy;
    return false;
}

// Counts over the whole picture without a mask. It is used on two direct paints, which contain no
// widgets, to prove that something really changed.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            n += colourDistance (pa.getPixelColour (x, y), pb.getPixelColour (x, y)) > 8 ? 1 : 0;
    return n;
}
} // namespace

class EditorPaint : public EditorTest
{
protected:
    juce::Image renderAt (int width, bool bottomUp)
    {
        // Sets the mode only for Bottom Up and relies on a new processor starting in Top Down, so
        // each call needs a fresh one.
        if (bottomUp)
            processor->setMode (1);
        // The width has to be stored before the editor opens, because the editor takes its size
        // from it then.
        processor->editorWidth.store (width);
        auto& e = openShown();
        // The same values are published before each of the 40 ticks, which gives the needles time
        // to travel to their readings before the picture is taken.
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
            // The height follows the 760 by 540 design: 570 wide gives 405 high, and 1520 wide
            // gives 1080.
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
            // The editor is closed before its processor is destroyed, since it refers to it. The
            // new processor then starts the next render without the mode, width or meter values of
            // this one.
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
    // Declared after the processor it uses, so it is destroyed first.
    LN27AudioProcessorEditor bottomUp (*other);
    // With the timer stopped, the single tick below is the only one this editor gets from the
    // test, and it is enough to bring up the Bottom Up layout.
    bottomUp.stopTimer();
    bottomUp.timerCallback();
    ASSERT_TRUE (bottomUp.bottomUpLayout);

    // The skin is one global shared by both editors, so each paint has to select its own before
    // drawing. Alternating for three rounds would show an editor that paints with whatever skin
    // the other one left behind.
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
    // The strip's position is used as pixels without scaling, which holds because the editor is at
    // its design size of 760 by 540 here.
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
    // A lit reduction lamp is part of the starting picture, so the test does not go on until the
    // 20 dB of reduction has set it.
    ASSERT_GT (e.grLampTicks, 0);
    const auto in = snapshot();

    setPlain (*processor, "compress", 0.0f);
    pumpMessages();
    ASSERT_FALSE (e.compressToggle.getToggleState());
    const auto out = snapshot();

    // The right meter is drawn the same; somewhere in the left one something changed.
    int leftChanged = 0, rightChanged = 0;
    // Samples every third pixel, 60 rows by 99 columns, in the left meter. The right meter is read
    // at the same places 340 pixels further on, so both counts cover the same area.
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
    for (bool bottomUp : { false, true })
        for (int width : { 760, 1140 })
            for (const auto& view : deviceViews)
            {
                SCOPED_TRACE (juce::String (bottomUp ? "bottom up, " : "top down, ") + juce::String (width) + " wide, "
                              + describe (view));
                // A new processor for each of the 20 combinations, so neither meter readings nor a
                // cached layer carry over. The previous editor was closed at the end of the last
                // pass.
                processor = std::make_unique<LN27AudioProcessor>();
                processor->setMode (bottomUp ? 1 : 0);
                processor->editorWidth.store (width);
                auto& e = openShown();
                for (int i = 0; i < 10; ++i)
                {
                    publishMeters (*processor, 7.0f, 6.0f, -9.0f, -12.0f, 0.08f);
                    e.timerCallback();
                }
                const WidgetMask mask (e, view);

                // The first frame draws the cached layer, the second copies it.
                auto shown = paintAsWindow (e, view);
                // The identity of the layer's pixel storage is remembered. A layer replaced by a
                // new image would have different storage, which is how the later checks notice it
                // without comparing pictures.
                const auto layer = e.content.staticLayer.getPixelData();
                // The phase is the fraction of a device pixel by which the origin is off the grid:
                // 37.5 gives 0.5 and 5 gives 0. A layer drawn for one phase would look blurred or
                // shifted at another.
                EXPECT_NEAR (e.content.staticLayerKey.grid.phase.x, view.origin.x - std::floor (view.origin.x), 0.004f);
                EXPECT_NEAR (e.content.staticLayerKey.grid.phase.y, view.origin.y - std::floor (view.origin.y), 0.004f);
                const auto again = paintAsWindow (e, view);
                EXPECT_EQ (e.content.staticLayer.getPixelData(), layer) << "the second frame drew the layer again";

                auto direct = paintDirectly (e, view);
                EXPECT_TRUE (agree (mask, shown, direct, "cached"));
                EXPECT_TRUE (agree (mask, again, direct, "copied"));

                // The needles move; the timer's meter repaint paints over the previous frame.
                for (int i = 0; i < 12; ++i)
                {
                    publishMeters (*processor, 16.0f, 12.0f, -2.0f, -3.0f, 0.25f);
                    e.timerCallback();
                }
                // The region is worked out in the content's units, and getLocalArea converts it to
                // the editor's, which paintAsWindow expects.
                const auto region = e.getLocalArea (&e.content, ln27editor::meterRepaintRegion (e.leftMeterArea, e.rightMeterArea));
                // This paints into shown itself, which still holds the old needles outside the
                // region. The comparison below therefore also proves that the region covers
                // everything that moved.
                paintAsWindow (e, view, &shown, region);
                EXPECT_EQ (e.content.staticLayer.getPixelData(), layer) << "a meter repaint drew the layer again";
                const auto moved = paintDirectly (e, view);
                // Without this guard the next check would pass even if the meters had stood still
                // and nothing needed repainting.
                EXPECT_GT (differingPixels (direct, moved), 500) << "the needles did not move";
                EXPECT_TRUE (agree (mask, shown, moved, "meter repaint"));

                if (width == 1140 && ! view.origin.isOrigin())
                    writeReviewPng (shown, juce::String ("editor-") + (bottomUp ? "bottom-up-" : "top-down-") + "1140-at-"
                                    + juce::String (view.scale) + "-origin-" + juce::String (view.origin.x) + "-" + juce::String (view.origin.y));
                closeEditor();
            }
}

TEST_F (EditorPaint, AWindowAt125PercentShowsTheDirectPaint)
{
    // JUCE's standalone window draws its own frame: the editor sits 4 units in and 30 down, and
    // at 125 % that is 37.5 device pixels. With the usual 4-unit border below, JUCE fits the
    // 574-unit frame into 718 pixels, so its two axes scale a little apart; with 6 units below
    // they scale alike.
    struct Frame : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    };

    for (int bottomBorder : { 4, 6 })
    {
        SCOPED_TRACE ("bottom border " + juce::String (bottomBorder));
        auto& e = openShown();
        ticks (10);
        juce::Desktop::getInstance().setGlobalScaleFactor (1.25f);
        // The scale factor applies to the whole process. A destructor restores it even when an
        // ASSERT leaves the test early, so later tests do not run at 125 %.
        struct RestoreScale { ~RestoreScale() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); } } restoreScale;

        Frame frame;
        // At 760 by 540 the frame is 768 wide and 574 or 576 high. Times 1.25, 574 gives 717.5,
        // which becomes 718 pixels and a vertical scale of about 1.25087, while 576 gives exactly
        // 720.
        frame.setSize (e.getWidth() + 8, e.getHeight() + 30 + bottomBorder);
        frame.addAndMakeVisible (e);
        e.setTopLeftPosition (4, 30);
        frame.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        frame.setVisible (true);
        pumpMessages (50);
        auto* peer = frame.getPeer();
        ASSERT_NE (peer, nullptr);

        // What the peer paints, the way its repaint manager does: an image of the window's
        // pixels, the platform scale, then the peer's own paint.
        const float platform = (float) peer->getPlatformScaleFactor();
        const auto pixels = (peer->getBounds().toFloat() * platform).getSmallestIntegerContainer();
        juce::Image shown (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true, juce::SoftwareImageType());
        auto paintPeer = [&] (juce::Rectangle<int> region)
        {
            // The clip region is given in image pixels, because it is set before the platform
            // scale is added.
            juce::LowLevelGraphicsSoftwareRenderer context (shown, {}, juce::RectangleList<int> (region));
            context.addTransform (juce::AffineTransform::scale (platform));
            peer->handlePaint (context);
        };
        paintPeer (shown.getBounds());

        // Where the content landed: the frame fills the window's pixels.
        const float sx = (float) pixels.getWidth() / (float) frame.getWidth();
        const float sy = (float) pixels.getHeight() / (float) frame.getHeight();
        const DeviceView view { sx, { 4.0f * sx, 30.0f * sy } };
        SCOPED_TRACE (describe (view) + ", vertical scale " + juce::String (sy));
        // The tolerance is far below the difference of about 0.00087 that the 4-unit border
        // causes, so the two cases cannot be confused.
        const bool alike = std::abs (sx - sy) < 1.0e-5f;
        EXPECT_EQ (alike, bottomBorder == 6);
        const auto layer = e.content.staticLayer.getPixelData();
        // With uneven axes findPixelGrid finds no grid, so the phase is only checked when the
        // scales agree. The expected 0.5 comes from 30 * 1.25 = 37.5.
        if (alike)
        {
            EXPECT_NEAR (e.content.staticLayerKey.grid.phase.y, 0.5f, 0.004f);
        }

        const WidgetMask mask (e, view, sy);
        EXPECT_TRUE (agree (mask, shown, paintDirectly (e, view, sy), "window"));

        for (int i = 0; i < 12; ++i)
        {
            publishMeters (*processor, 16.0f, 12.0f, -2.0f, -3.0f, 0.25f);
            e.timerCallback();
        }
        const auto region = frame.getLocalArea (&e.content, ln27editor::meterRepaintRegion (e.leftMeterArea, e.rightMeterArea));
        // Turned from frame units into pixels and rounded outward, so pixels that the region only
        // partly covers are repainted too.
        paintPeer (region.toFloat().transformedBy (juce::AffineTransform::scale (sx, sy)).getSmallestIntegerContainer());
        EXPECT_TRUE (agree (mask, shown, paintDirectly (e, view, sy), "window meter repaint"));
        if (alike)
        {
            EXPECT_EQ (e.content.staticLayer.getPixelData(), layer) << "a meter repaint drew the layer again";
        }
        writeReviewPng (shown, "editor-window-at-125-percent-border-" + juce::String (bottomBorder));

        frame.removeFromDesktop();
        // The editor leaves the frame before it is closed, because the frame is a local that only
        // borrowed it as a child.
        frame.removeChildComponent (&e);
        closeEditor();
    }
}

TEST_F (EditorPaint, ModeSwitchRedrawsTheBackgroundInTheOtherSkin)
{
    auto& e = openShown();
    const auto dark = snapshot();
    EXPECT_LT (lightness (dark.getPixelAt (740, 250)), 60.0f);

    e.selectMode (1);
    // No tick runs between the switch and the picture, so the dark background cached by the first
    // snapshot must already be out of use here, and the light one after the switch back.
    const auto light = snapshot();
    EXPECT_GT (lightness (light.getPixelAt (740, 150)), 150.0f);
    EXPECT_TRUE (ln27ui::skinIsLight);

    e.selectMode (0);
    EXPECT_LT (lightness (snapshot().getPixelAt (740, 250)), 60.0f);
}

TEST (EditorMeterLive, FaceAndLiveAreaMakeTheWholeMeter)
{
    // There is no fixture in this test, so the pointer itself keeps the shared fonts alive until
    // the last meter is drawn.
    const juce::SharedResourcePointer<ln27ui::Fonts> fonts;
    const juce::Rectangle<float> bounds { 20.0f, 16.0f, 300.0f, 188.0f };
    const juce::Colour ground (0xff1b1b1c);

    struct Row { bool upward; float value; bool lamp; float opacity; };
    // The rows take both meters from one end of their travel to the other, with the lamp on and
    // off and at full and half opacity, since each of these changes what the live part has to
    // draw.
    const Row rows[] = {
        { false, -20.0f, false, 1.0f }, { false, -7.3f, true, 1.0f }, { false, 0.0f, false, 0.5f },
        { false, 3.0f, true, 1.0f }, { false, 9.0f, false, 1.0f }, { false, -40.0f, true, 0.5f },
        { true, 0.0f, false, 1.0f }, { true, 5.0f, true, 0.5f }, { true, 13.7f, false, 1.0f }, { true, 25.0f, true, 1.0f },
    };
    const DeviceView views[] = { { 1.0f, {} }, { 1.5f, {} }, { 2.0f, {} },
                                 { 1.25f, { 5.0f, 37.5f } }, { 1.75f, { 7.0f, 52.5f } }, { 1.0f, { 0.0f, 0.5f } } };

    for (const auto& view : views)
        for (const auto& row : rows)
        {
            SCOPED_TRACE (describe (view) + (row.upward ? " upward " : " level ") + juce::String (row.value));
            auto meter = [&] (juce::Graphics& g, float value, bool lamp, float opacity)
            {
                if (row.upward)
                    ln27ui::drawUpwardMeter (g, bounds, value, lamp, opacity);
                else
                    ln27ui::drawVuMeter (g, bounds, value, lamp, {}, opacity);
            };

            const int w = juce::roundToInt (340 * view.scale + view.origin.x), h = juce::roundToInt (220 * view.scale + view.origin.y);
            const auto whole = renderImage (w, h, ground, [&] (juce::Graphics& g) { meter (g, row.value, row.lamp, row.opacity); },
                                            view.scale, view.origin);
            const auto pieced = renderImage (w, h, ground, [&] (juce::Graphics& g)
            {
                // The face is drawn first with an opacity of 0, then drawMeterLive adds the moving
                // part using the same drawing function. The two steps together must match the
                // meter drawn in one go, in all 60 combinations of view and row.
                meter (g, 0.0f, false, 0.0f);
                ln27editor::PixelGrid grid;
                // A failed ASSERT only leaves this lambda, not the test. The live part is then
                // missing and the comparison below still runs.
                ASSERT_TRUE (ln27editor::findPixelGrid (g, grid));
                // The angle has to come from the same scale as the meter being drawn, because the
                // live area is placed by the angle and the needle by the value.
                const float angle = row.upward ? ln27ui::upwardAngleForDb (row.value) : ln27ui::vuAngleForDb (row.value);
                LN27AudioProcessorEditor::Content::drawMeterLive (g, bounds, angle, grid, [&] { meter (g, row.value, row.lamp, row.opacity); });
            }, view.scale, view.origin);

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

TEST (EditorPixelGrid, ReadsWhereTheOriginLiesWithinADevicePixel)
{
    struct Case { float scale; juce::Point<float> origin; juce::Rectangle<int> clip; };
    const Case cases[] = {
        { 1.0f, {}, {} },                         { 1.0f, { 3.0f, 7.0f }, {} },
        { 1.25f, { 5.0f, 37.5f }, {} },           { 1.75f, { 7.0f, 52.5f }, {} },
        { 1.0f, { 0.0f, 0.5f }, {} },             { 2.0f, { 0.25f, 0.75f }, {} },
        { 0.75f, { 10.125f, 3.3f }, {} },         { 2.6f, { 0.0f, 78.0f }, {} },
        // A repaint's clip far from the origin, and one only a pixel or so across.
        { 1.25f, { 5.0f, 37.5f }, { 300, 200, 400, 260 } }, { 1.75f, { 7.0f, 52.5f }, { 613, 5, 2, 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " at " + juce::String (c.origin.x) + ", " + juce::String (c.origin.y));
        juce::Image image (juce::Image::ARGB, 1400, 1000, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // The clip is set before the transform, so it is in device pixels. The last case leaves
        // only 2 by 3 pixels from which to read the grid.
        if (! c.clip.isEmpty())
            g.reduceClipRegion (c.clip);
        g.addTransform (juce::AffineTransform::scale (c.scale).translated (c.origin));

        ln27editor::PixelGrid grid;
        ASSERT_TRUE (ln27editor::findPixelGrid (g, grid));
        EXPECT_FLOAT_EQ (grid.scale, c.scale);
        EXPECT_NEAR (grid.phase.x, c.origin.x - std::floor (c.origin.x), 0.003f);
        EXPECT_NEAR (grid.phase.y, c.origin.y - std::floor (c.origin.y), 0.003f);
        // This check is exact, unlike the two above: an origin on whole pixels must give a phase
        // of precisely zero, even at a scale such as 2.6, and any other origin must not.
        EXPECT_EQ (grid.phase.isOrigin(), c.origin.x == std::floor (c.origin.x) && c.origin.y == std::floor (c.origin.y));
    }

    // Nothing to read: an empty clip; and scales that differ between the axes.
    juce::Image image (juce::Image::ARGB, 200, 200, true, juce::SoftwareImageType());
    ln27editor::PixelGrid grid;
    {
        juce::Graphics g (image);
        g.reduceClipRegion (juce::Rectangle<int> (10, 10, 0, 0));
        EXPECT_FALSE (ln27editor::findPixelGrid (g, grid));
    }
    {
        juce::Graphics g (image);
        // The vertical scale is 718 / 574, the one a 125 % window gets with a 4-unit border. A
        // difference this small must already be refused.
        g.addTransform (juce::AffineTransform::scale (1.25f, 1.2508711f).translated (5.0f, 37.5f));
        EXPECT_FALSE (ln27editor::findPixelGrid (g, grid));
    }
}

TEST_F (EditorPaint, WindowOutsideTheContentShowsTheEditorFill)
{
    auto& e = openShown();
    // A host that gives the view another shape than the design's: below the content, the fill.
    e.juce::Component::setBounds (0, 0, 760, 600);
    // The width stays at 760, so the content keeps its 540 height and rows 570 and 595 lie below
    // it. The last probe, at row 270, shows that the content itself is still in place.
    const auto image = snapshot();
    EXPECT_EQ (image.getPixelAt (380, 570).getARGB(), 0xff222428u);
    EXPECT_EQ (image.getPixelAt (5, 595).getARGB(), 0xff222428u);
    EXPECT_LE (colourDistance (image.getPixelAt (1, 270), juce::Colour (0xff0f0f10)), 2);
}
