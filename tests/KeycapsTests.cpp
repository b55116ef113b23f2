/*
 * Checks drawn keys, key rows and label fitting by rendering small pictures and reading back
 * single pixels. The helpers draw a key or a row over a flat background colour, so a pixel still
 * of that colour shows that nothing was painted there. Most expectations are coordinates worked
 * out from the key's geometry: the body starts half a unit inside the bounds, is 1 narrower and
 * 2.5 lower than them, and moves down by one unit when pressed. The chosen skin is global state
 * that drawing reads, so a test must select it before it renders or reads a skin colour.
 */
#include "ReviewRender.h"

#include "ui/DrawKit.h"
#include "ui/Fonts.h"
#include "ui/JuceCompat.h"
#include "ui/Keycaps.h"
#include "ui/Skin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ln27ui;
using ln27test::colourDistance;
using ln27test::lightness;
using ln27test::renderImage;

namespace
{

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Opaque, so that a half-covered edge pixel blends to a different colour and counts as drawn in
// the exact comparisons.
const juce::Colour canvas (0xff505a64);

// Puts the dark skin back both before and after a test, because a test that ends on the light skin
// would otherwise change the colours seen by whatever runs next.
class Keycaps : public ::testing::Test
{
protected:
    void SetUp() override    { selectSkin (false); }
    void TearDown() override { selectSkin (false); }

    // Holding the shared object for the whole test keeps the typefaces loaded between renders
    // instead of letting the last user release them.
    juce::SharedResourcePointer<Fonts> fonts;
};

// The defaults describe a plain enabled key. Bounds of (10, 10, 60, 24) give a body from 10.5 to
// 69.5 across and from 10.5 to 32 down, which is where the pixel positions in the tests come from.
struct KeyArgs
{
    juce::Rectangle<float> bounds { 10.0f, 10.0f, 60.0f, 24.0f };
    juce::String text { "RATIO" };
    bool highlighted = false, down = false, enabled = true, hasLed = false, lit = false;
    int arrow = 0;
    float fontSize = 8.5f;
};

juce::Image renderKey (const KeyArgs& k, int w = 80, int h = 44)
{
    return renderImage (w, h, canvas, [&] (juce::Graphics& g)
    {
        drawKeycap (g, k.bounds, k.text, k.highlighted, k.down, k.enabled, k.hasLed, k.lit, k.arrow, k.fontSize, ledRed);
    });
}

// Walks the size of the first image only, so both must have the same size; extra area in the
// second would go unnoticed.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

bool untouched (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != canvas)
                return false;
    return true;
}

// The label colour: the pixel of the text area that stands out most from the key's body
// in its row, which for a thick enough stem is the colour itself.
juce::Colour labelInk (const juce::Image& image, juce::Rectangle<int> textArea, int bodyColumn)
{
    // Starting at -1 lets the first pixel win even at distance 0, so a blank label yields the body
    // colour. An empty text area returns the default transparent colour.
    juce::Colour best;
    int bestDistance = -1;

    for (int y = textArea.getY(); y < textArea.getBottom(); ++y)
    {
        // The body is shaded from top to bottom, so the reference is taken afresh in every row.
        // The column must lie on the key but clear of the label and the LED.
        const auto body = image.getPixelAt (bodyColumn, y);
        for (int x = textArea.getX(); x < textArea.getRight(); ++x)
        {
            const auto d = colourDistance (image.getPixelAt (x, y), body);
            if (d > bestDistance)
            {
                bestDistance = d;
                best = image.getPixelAt (x, y);
            }
        }
    }

    return best;
}

int countReddish (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // A margin of 60 separates a lit LED from the rest: an unlit one (0x3a red, 0x2a
            // green) differs by 16, and the background has less red than green.
            const auto c = image.getPixelAt (x, y);
            n += (int) c.getRed() - (int) c.getGreen() > 60 ? 1 : 0;
        }
    return n;
}

} // namespace

// Fitting lowers the height by 0.5 while the text is too wide and the height is above 8. From
// 11.21 with 10 units of width per unit of height and room for 100, the widths are 112.1, 107.1,
// 102.1 and then 97.1, so it stops at 9.71. The last step may start just above 8 and land below
// it, as 8.21 does on its way to 7.71.
TEST (LabelFit, Table)
{
    // Makes a text width proportional to the height, so the stepping can be checked with exact
    // numbers and without a real font.
    const auto linear = [] (float perUnit) { return [perUnit] (float h) { return h * perUnit; }; };

    struct Case { float start; float room; float perUnit; float expected; };
    const Case cases[] = {
        { 11.21f, 100.0f, 5.0f, 11.21f },   // fits at once
        { 11.21f, 10.0f, 5.0f, 7.71f },     // never fits: stops at the first height not above 8
        { 11.21f, 100.0f, 10.0f, 9.71f },   // fits at 9.71 (width 97.1)
        { 8.0f, 1.0f, 5.0f, 8.0f },         // 8 is not above 8: no step
        { 8.3f, 1.0f, 5.0f, 7.8f },
        { 10.03f, 1.0f, 5.0f, 7.53f },
        { 7.0f, 1.0f, 5.0f, 7.0f },         // already small: left alone
        { 11.21f, -5.0f, 0.0f, 7.71f },     // no room at all
    };

    for (const auto& c : cases)
        EXPECT_NEAR (fitLabelHeight (c.start, c.room, linear (c.perUnit)), c.expected, 1.0e-4f) << c.start << " " << c.room;

    // Width exactly equal to the room fits (the test is "exceeds").
    EXPECT_FLOAT_EQ (fitLabelHeight (10.0f, 50.0f, linear (5.0f)), 10.0f);

    // Bad starts end at once.
    EXPECT_TRUE (std::isnan (fitLabelHeight (kNaN, 10.0f, linear (5.0f))));
    EXPECT_TRUE (std::isinf (fitLabelHeight (std::numeric_limits<float>::infinity(), 10.0f, linear (5.0f))));
    // At this size a float cannot change by 0.5, so a loop that just kept subtracting would not
    // end. The test needs the call to return, and the height to be still above 8.
    EXPECT_GT (fitLabelHeight (1.0e30f, 10.0f, linear (5.0f)), 8.0f);
    // Without a measuring function there is no width to compare, and the start height comes back
    // unchanged.
    EXPECT_FLOAT_EQ (fitLabelHeight (9.0f, 10.0f, {}), 9.0f);
}

TEST_F (Keycaps, FitKeyFontShrinksARealLabel)
{
    const juce::String label ("A VERY LONG LABEL INDEED");
    // A key size of 9.5 starts at a height of 11.21, a factor of 1.18. Seven half-unit steps then
    // lead to 7.71, as in the table.
    EXPECT_NEAR (fitKeyFont (label, 9.5f, 10.0f).getHeight(), 7.71f, 1.0e-4f);
    EXPECT_NEAR (fitKeyFont ("X", 9.5f, 200.0f).getHeight(), 11.21f, 1.0e-4f);

    const auto fitted = fitKeyFont (label, 9.5f, 80.0f);
    EXPECT_LT (fitted.getHeight(), 11.21f);
    EXPECT_LE (compat::stringWidth (fitted, label), 80.0f);
    // One step higher must be too wide, which proves that fitting stopped at the first height that
    // fits. The face and spacing given here have to be those of the fitted font, or the widths
    // cannot be compared.
    EXPECT_GT (compat::stringWidth (makeFont (fitted.getHeight() + 0.5f, 2, 0.04f), label), 80.0f);
}

TEST_F (Keycaps, PressingMovesTheKeyDownOneUnitAndTheShadowStays)
{
    for (const bool light : { false, true })
    {
        selectSkin (light);
        KeyArgs up;
        up.hasLed = true;
        up.lit = true;
        auto down = up;
        down.down = true;

        const auto a = renderKey (up);
        const auto b = renderKey (down);

        // Body, highlight, LED and label: row y of the up key is row y + 1 of the pressed key.
        for (int y = 10; y < 31; ++y)
            for (int x = 14; x < 66; ++x)
            {
                // Columns 14 to 65 stay clear of the key's left and right edges. An assertion that
                // ends the test is used so that one shift error does not report a thousand pixels.
                ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y + 1)) << x << "," << y;
            }

        // The shadow ends at bounds.y + 2 + h = 33.5 in both: row 32 is pure shadow only when up.
        EXPECT_EQ (a.getPixelAt (40, 32), skin.keyShadow);
        // The pressed body reaches from 11.5 to 33 and so covers row 32, where the raised one
        // ended at 32.
        EXPECT_NE (b.getPixelAt (40, 32), skin.keyShadow);
        // The shadow covers the upper half of row 33 in both states, giving the same blend of
        // shadow and background.
        EXPECT_EQ (a.getPixelAt (40, 33), b.getPixelAt (40, 33));
        EXPECT_NE (a.getPixelAt (40, 33), canvas);
        EXPECT_EQ (a.getPixelAt (40, 34), canvas);
        EXPECT_EQ (b.getPixelAt (40, 34), canvas);
        // Nothing above the key when up: its top edge is at 10.5.
        EXPECT_EQ (a.getPixelAt (40, 9), canvas);
        // The pressed body begins at 11.5, so row 10, half covered by the raised key, is now
        // empty.
        EXPECT_EQ (b.getPixelAt (40, 10), canvas);
    }
}

TEST_F (Keycaps, LabelColoursPerSkinAndState)
{
    KeyArgs k;
    // Wide letters at a large size give stems thick enough for some pixels to show the pure label
    // colour.
    k.text = "MWMW";
    k.fontSize = 14.0f;
    const juce::Rectangle<int> textArea (21, 12, 38, 20);

    struct Case { bool light, enabled, highlighted; juce::Colour expected; };
    // Disabled wins over highlighted in both skins. The normal label of the dark skin is a fixed
    // colour here and not a skin entry, unlike the light skin's.
    const Case cases[] = {
        { false, true,  false, juce::Colour (0xffdfe4ea) },
        { false, true,  true,  Skin::dark().textBright },
        { false, false, false, Skin::dark().textDim },
        { false, false, true,  Skin::dark().textDim },
        { true,  true,  false, Skin::light().textNormal },
        { true,  true,  true,  Skin::light().textBright },
        { true,  false, true,  Skin::light().textDim },
    };

    for (const auto& c : cases)
    {
        selectSkin (c.light);
        k.enabled = c.enabled;
        k.highlighted = c.highlighted;
        const auto image = renderKey (k);
        EXPECT_LE (colourDistance (labelInk (image, textArea, 13), c.expected), 6)
            << "light " << c.light << " enabled " << c.enabled << " highlighted " << c.highlighted;
    }
}

TEST_F (Keycaps, HighlightBrightensTheTop)
{
    KeyArgs k;
    // Without a label, column 40 shows the bare body.
    k.text = {};
    const auto plain = renderKey (k);
    k.highlighted = true;
    const auto lit = renderKey (k);

    // The centre of row 13 is at 13.5, 3 units below the body's top at 10.5, so the expected
    // colour lies 3 / 21.5, about 14 percent, of the way from the top colour to the bottom one.
    EXPECT_LE (colourDistance (plain.getPixelAt (40, 13), skin.keyTop.interpolatedWith (skin.keyBottom, (13.5f - 10.5f) / 21.5f)), 2);
    EXPECT_GT (lightness (lit.getPixelAt (40, 13)), lightness (plain.getPixelAt (40, 13)));
}

TEST_F (Keycaps, ArrowsReplaceTheLabel)
{
    // Bounds (0, 0, 41, 23): w 40, h 20.5, so the centre is (20.5, 10.75).
    KeyArgs k;
    k.bounds = { 0.0f, 0.0f, 41.0f, 23.0f };
    k.arrow = 1;
    const auto right = renderKey (k, 41, 23);
    const auto ink = juce::Colour (0xffdfe4ea);

    EXPECT_EQ (right.getPixelAt (18, 10), ink);                  // inside, near the base (x 17 .. 25.5)
    EXPECT_EQ (right.getPixelAt (23, 10), ink);                  // towards the tip
    EXPECT_NE (right.getPixelAt (26, 10), ink);                  // past the tip at 25.5
    EXPECT_NE (right.getPixelAt (15, 10), ink);                  // left of the base at 17
    EXPECT_NE (right.getPixelAt (18, 4), ink);                   // above the base's top at 5.75
    // The upper edge slopes from 5.75 at the base to the centre line at the tip. Near x 18.5 it is
    // at about 6.6, so row 7 is already inside.
    EXPECT_EQ (right.getPixelAt (18, 7), ink);

    // The left arrow mirrors the right one about x 20.5: its base is at 24 and its tip at 15.5,
    // which puts columns 17 and 22 inside and 14 and 25 outside.
    k.arrow = -1;
    const auto left = renderKey (k, 41, 23);
    EXPECT_EQ (left.getPixelAt (22, 10), ink);
    EXPECT_EQ (left.getPixelAt (17, 10), ink);
    EXPECT_NE (left.getPixelAt (14, 10), ink);
    EXPECT_NE (left.getPixelAt (25, 10), ink);

    // No label and no LED, whatever the text and LED settings.
    k.arrow = 1;
    k.text = "NEXT";
    k.hasLed = true;
    k.lit = true;
    const auto withText = renderKey (k, 41, 23);
    k.text = {};
    k.hasLed = false;
    EXPECT_TRUE (sameImage (withText, renderKey (k, 41, 23)));

    // Any other non-zero value is a direction too.
    k.arrow = 5;
    // The key is still marked lit here but was not when the first picture was drawn, so equality
    // also shows that the lit flag changes nothing on an arrow key without an LED.
    EXPECT_TRUE (sameImage (right, renderKey (k, 41, 23)));
}

TEST_F (Keycaps, LedTakesTheWholeTextAreaOfANarrowKey)
{
    KeyArgs k;
    // The label is dropped at a width of 28 and shown at 34. The test fixes these two sides and
    // leaves the exact limit between them open.
    k.bounds = { 5.0f, 5.0f, 28.0f, 22.0f };
    k.hasLed = true;
    k.text = "AB";
    const auto withText = renderKey (k, 40, 32);
    k.text = {};
    EXPECT_TRUE (sameImage (withText, renderKey (k, 40, 32)));

    // A wider key does show its label.
    k.bounds = { 5.0f, 5.0f, 34.0f, 22.0f };
    const auto blank = renderKey (k, 40, 32);
    k.text = "AB";
    EXPECT_FALSE (sameImage (blank, renderKey (k, 40, 32)));
}

TEST_F (Keycaps, LedOnTheKeyLightsInItsColour)
{
    KeyArgs k;
    k.hasLed = true;
    k.lit = true;
    // LED centre (x0 + 13, y0 + h / 2) = (23.5, 21.25).
    EXPECT_EQ (renderKey (k).getPixelAt (24, 21), ledRed);
    k.lit = false;
    EXPECT_EQ (renderKey (k).getPixelAt (24, 21), juce::Colour (0xff3a2a28));
}

namespace
{
    juce::Image renderRow (juce::Rectangle<float> area, const juce::StringArray& labels, std::function<bool (int)> isLit,
                           int hover = -1, float fontSize = 8.0f, int w = 240, int h = 40)
    {
        return renderImage (w, h, canvas, [&] (juce::Graphics& g) { drawKeyRow (g, area, labels, isLit, hover, fontSize); });
    }

    // Counts background pixels in one pixel row, with the end column excluded. They need not be
    // adjacent, so the range must span a single gap.
    int emptyColumnsBetweenKeys (const juce::Image& image, int y, int from, int to)
    {
        int n = 0;
        for (int x = from; x < to; ++x)
            n += image.getPixelAt (x, y) == canvas ? 1 : 0;
        return n;
    }
}

TEST_F (Keycaps, RowGapIsFiveOnlyAboveHeight22)
{
    // Two keys in 123 units: gap 3 leaves keys of 60 (bodies 0.5..59.5 and 63.5..122.5),
    // gap 5 keys of 59 (0.5..58.5 and 64.5..122.5).
    const juce::StringArray two { "A", "B" };
    const auto none = [] (int) { return false; };

    // With gap 3, columns 59 and 63 are half covered by the bodies, leaving 60 to 62 empty. With
    // gap 5, the empty columns are 59 to 63.
    EXPECT_EQ (emptyColumnsBetweenKeys (renderRow ({ 0.0f, 0.0f, 123.0f, 22.0f }, two, none), 10, 50, 70), 3);
    EXPECT_EQ (emptyColumnsBetweenKeys (renderRow ({ 0.0f, 0.0f, 123.0f, 23.0f }, two, none), 10, 50, 70), 5);
}

TEST_F (Keycaps, CompactRowsHaveNoLeds)
{
    const juce::StringArray labels { "OFF", "LINK", "AUTO" };
    const auto all = [] (int) { return true; };

    // All keys are lit, so any LED would show as red. Height 16 is the last compact one and 17
    // already has LEDs.
    EXPECT_EQ (countReddish (renderRow ({ 0.0f, 0.0f, 200.0f, 16.0f }, labels, all)), 0);
    EXPECT_GT (countReddish (renderRow ({ 0.0f, 0.0f, 200.0f, 17.0f }, labels, all)), 6);
}

TEST_F (Keycaps, RowLightsAndHover)
{
    const juce::StringArray labels { "1:1", "2:1", "4:1" };
    const juce::Rectangle<float> area (0.0f, 0.0f, 200.0f, 22.0f);
    const auto middle = [] (int i) { return i == 1; };

    const auto image = renderRow (area, labels, middle);
    ln27test::writeReviewPng (image, "probe_keyrow_dark");

    // keyWidth (200 - 6) / 3: key 1's body from 68.17, 1 lower when lit; its top is darkest.
    EXPECT_EQ (image.getPixelAt (100, 0), canvas);
    EXPECT_NE (image.getPixelAt (30, 1), canvas);
    // A lit key is shaded the other way round, darker at the top. Rows 4 and 17 lie above and
    // below the LED and the label.
    EXPECT_LT (lightness (image.getPixelAt (75, 4)), lightness (image.getPixelAt (75, 17)));
    EXPECT_GT (lightness (image.getPixelAt (10, 4)), lightness (image.getPixelAt (10, 17)));
    // The lit key's LED is on; the others' are off (dark discs).
    EXPECT_GT (countReddish (image.getClippedImage ({ 66, 0, 66, 22 })), 4);

    // Hover: the brighter top only on an unlit key, the bright label on either.
    const auto hoverUnlit = renderRow (area, labels, middle, 0);
    const auto hoverLit = renderRow (area, labels, middle, 1);
    EXPECT_GT (lightness (hoverUnlit.getPixelAt (10, 4)), lightness (image.getPixelAt (10, 4)));
    // Exact equality, since hovering must leave the body of a lit key alone.
    EXPECT_EQ (hoverLit.getPixelAt (75, 4), image.getPixelAt (75, 4));

    // Takes the lightest pixel of a key as its label, which works in the dark skin because the
    // text is lighter than the body.
    const auto ink = [] (const juce::Image& im, int x0, int x1)
    {
        float most = 0.0f;
        for (int y = 4; y < 18; ++y)
            for (int x = x0; x < x1; ++x)
                most = juce::jmax (most, lightness (im.getPixelAt (x, y)));
        return most;
    };
    EXPECT_GT (ink (hoverUnlit, 5, 60), ink (image, 5, 60) + 30.0f);        // textDim -> textBright
    EXPECT_NEAR (ink (hoverLit, 70, 130), ink (image, 70, 130), 2.0f);       // already textBright
}

TEST_F (Keycaps, EmptyRowsAndBadInputDrawNothing)
{
    EXPECT_TRUE (untouched (renderRow ({ 0.0f, 0.0f, 200.0f, 22.0f }, {}, [] (int) { return true; })));
    EXPECT_TRUE (untouched (renderRow ({ 0.0f, 0.0f, 0.0f, 22.0f }, { "A" }, [] (int) { return true; })));
    EXPECT_TRUE (untouched (renderRow ({ 0.0f, 0.0f, 200.0f, -3.0f }, { "A" }, [] (int) { return true; })));
    // A NaN position has to be caught on its own: the width and height are valid here, and
    // ordinary comparisons with NaN are false.
    EXPECT_TRUE (untouched (renderRow ({ kNaN, 0.0f, 200.0f, 22.0f }, { "A" }, [] (int) { return true; })));

    KeyArgs k;
    k.bounds = { 10.0f, 10.0f, 0.0f, 20.0f };
    EXPECT_TRUE (untouched (renderKey (k)));
    k.bounds = { 10.0f, 10.0f, 20.0f, -20.0f };
    EXPECT_TRUE (untouched (renderKey (k)));

    // An empty predicate lights nothing; a NaN font size draws keys without labels.
    const juce::StringArray labels { "A", "B" };
    EXPECT_TRUE (sameImage (renderRow ({ 0.0f, 0.0f, 200.0f, 22.0f }, labels, {}),
                            renderRow ({ 0.0f, 0.0f, 200.0f, 22.0f }, labels, [] (int) { return false; })));
    const auto noFont = renderRow ({ 0.0f, 0.0f, 200.0f, 22.0f }, labels, [] (int) { return false; }, -1, kNaN);
    // Shows only that the keys themselves are still painted when their labels cannot be sized.
    EXPECT_FALSE (untouched (noFont));
    k.bounds = { 10.0f, 10.0f, 60.0f, 24.0f };
    k.fontSize = kNaN;
    EXPECT_FALSE (untouched (renderKey (k)));

    // Many labels in a narrow row: keys shrink to nothing, no failure.
    juce::StringArray many;
    for (int i = 0; i < 50; ++i)
        many.add ("KEY " + juce::String (i));
    // The 49 gaps of 3 need 147 units, far more than the 40 available, so the computed key width
    // is negative. The picture is not examined; the call just has to return.
    renderRow ({ 0.0f, 0.0f, 40.0f, 22.0f }, many, [] (int i) { return i % 2 == 0; });
}

TEST_F (Keycaps, DimmedSelectorRowIsTheRowAtOpacity045)
{
    const juce::StringArray labels { "WARM", "NEUTRAL", "BITE" };
    const juce::Rectangle<float> area (0.0f, 0.0f, 200.0f, 22.0f);
    const auto lit = [] (int i) { return i == 2; };

    const auto plain = renderImage (240, 40, canvas, [&] (juce::Graphics& g) { drawSelectorRow (g, area, labels, lit, -1, false); });
    const auto dim = renderImage (240, 40, canvas, [&] (juce::Graphics& g) { drawSelectorRow (g, area, labels, lit, -1, true); });

    // Undimmed, the selector row must be exactly the ordinary key row with font size 8.
    EXPECT_TRUE (sameImage (plain, renderRow (area, labels, lit, -1, 8.0f)));

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 240; ++x)
        {
            // The finished row is blended as a whole, so parts hidden under others do not shine
            // through. A red value of 223 over the background's 80 becomes 80 + 0.45 * 143, about
            // 144; the tolerance of 2 absorbs rounding.
            const auto expected = canvas.interpolatedWith (plain.getPixelAt (x, y), 0.45f);
            ASSERT_LE (colourDistance (dim.getPixelAt (x, y), expected), 2) << x << "," << y;
        }
}
