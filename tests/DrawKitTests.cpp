/*
 * Checks the drawing helpers by painting them into off-screen images and comparing single pixels,
 * block averages or pixel counts with colours worked out by hand. The tests on the DrawKit fixture
 * share the process-wide skin: selectSkin fills it and drawPanel and drawSectionHeader paint from
 * it, so a test selects the skin first, renders next and then reads its expected colours from the
 * same skin. Helpers that paint nothing, such as alphaByte and withTrueMinus, run through tables
 * of inputs and results. The pixel positions follow from the rectangles passed in, so moving a
 * rectangle means working out its coordinates again.
 */
#include "ReviewRender.h"

#include "ui/DrawKit.h"
#include "ui/Fonts.h"
#include "ui/JuceCompat.h"
#include "ui/Logo.h"
#include "ui/Skin.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>

using namespace ln27ui;
using ln27test::colourDistance;
using ln27test::renderImage;

namespace
{

// Opaque and unlike any skin role or fixed colour tested here, so a pixel that still equals it
// counts as unpainted.
const juce::Colour canvas (0xff404850);

// Expected values for one skin, compared by position. The order must match the list in rolesOf
// (const Skin&); a change to one means the same change to the other and to both tables.
struct SkinTable
{
    juce::uint32 roles[12];
};

// In member order: textBright, keyBottom, keyShadow, textDim, panelBorder, panelTop, keyTop,
// keyBorder, menuSeparator, sectionRule, panelBottom, textNormal.
const SkinTable darkTable { { 0xffe4e0d6, 0xff222224, 0xff0a0a0b, 0xff94908a, 0xff333335, 0xff1c1c1d,
                              0xff2c2c2e, 0xff3e3e40, 0xff353537, 0xff625f5a, 0xff19191a, 0xffbdb9ae } };
const SkinTable lightTable { { 0xff23201c, 0xffd9d4c8, 0xff8c8579, 0xff6a6358, 0xff9d968a, 0xffcfcdc7,
                               0xffeeeae1, 0xffa49d90, 0xffb5ae9f, 0xff8f877a, 0xffe6dcc4, 0xff3f3a33 } };

// Flattens the skin to plain ARGB numbers, so a single EXPECT_EQ covers the whole set and a
// failure prints the numbers.
std::vector<juce::uint32> rolesOf (const Skin& s)
{
    return { s.textBright.getARGB(), s.keyBottom.getARGB(), s.keyShadow.getARGB(), s.textDim.getARGB(),
             s.panelBorder.getARGB(), s.panelTop.getARGB(), s.keyTop.getARGB(), s.keyBorder.getARGB(),
             s.menuSeparator.getARGB(), s.sectionRule.getARGB(), s.panelBottom.getARGB(), s.textNormal.getARGB() };
}

std::vector<juce::uint32> rolesOf (const SkinTable& t)
{
    return { std::begin (t.roles), std::end (t.roles) };
}

// The skin is process-wide: every test starts and ends dark, and keeps the fonts alive.
class DrawKit : public ::testing::Test
{
protected:
    // selectSkin writes nothing when the dark set is already in place, so this does not repair a
    // member that a test changed by hand. Such a test has to switch to light and back itself.
    void SetUp() override    { selectSkin (false); }
    void TearDown() override { selectSkin (false); }

    // JUCE creates the shared object with the first pointer and deletes it with the last, so as a
    // member it spans SetUp, the test body and TearDown.
    juce::SharedResourcePointer<Fonts> fonts;
};

// Compares exactly and stops at the first difference, so even a faint antialiased trace counts as
// touched.
bool untouched (const juce::Image& image, juce::Colour background)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != background)
                return false;

    return true;
}

// The average colour of a block, so the grain's specks cancel out.
juce::Colour blockAverage (const juce::Image& image, int x0, int y0, int size)
{
    // The block has to lie inside the image: getPixelAt gives transparent black outside it, which
    // would pull the average down.
    double r = 0, gr = 0, b = 0;

    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            r += c.getRed(); gr += c.getGreen(); b += c.getBlue();
        }

    // size must be above zero, as it ends up as the divisor. Alpha is not averaged; the three-byte
    // Colour constructor returns an opaque colour.
    const auto n = (double) (size * size);
    return juce::Colour ((juce::uint8) std::lround (r / n), (juce::uint8) std::lround (gr / n), (juce::uint8) std::lround (b / n));
}

} // namespace

// Runs first in its own program, before any fixture has touched the skin.
TEST (Skin, StartsDark)
{
    // A plain TEST, because the fixture's SetUp calls selectSkin (false) and would hide a wrong
    // initial value.
    EXPECT_FALSE (skinIsLight);
    EXPECT_EQ (rolesOf (skin), rolesOf (darkTable));
}

TEST_F (DrawKit, SelectSkinSwitchesBothWaysAndRestoresEveryDarkValue)
{
    selectSkin (true);
    EXPECT_TRUE (skinIsLight);
    EXPECT_EQ (rolesOf (skin), rolesOf (lightTable));
    // Two members are also checked by name, which catches a swap made alike in rolesOf and in the
    // tables.
    EXPECT_EQ (skin.panelTop, juce::Colour (0xffcfcdc7));
    EXPECT_EQ (skin.textBright, juce::Colour (0xff23201c));

    selectSkin (false);
    EXPECT_FALSE (skinIsLight);
    EXPECT_EQ (rolesOf (skin), rolesOf (darkTable));
}

TEST_F (DrawKit, SelectSkinWritesNothingWhenTheSetIsInPlace)
{
    // A marker survives a call that asks for the set already in place...
    skin.panelTop = juce::Colour (0xff123456);
    // SetUp has left the dark set in place, so this call has nothing to switch.
    selectSkin (false);
    EXPECT_EQ (skin.panelTop, juce::Colour (0xff123456));

    // ...and is overwritten by a real switch.
    selectSkin (true);
    // The detour through light is what makes selectSkin (false) write again. It also removes the
    // marker, which TearDown alone would leave for the next test.
    selectSkin (false);
    EXPECT_EQ (skin.panelTop, juce::Colour (0xff1c1c1d));
}

TEST_F (DrawKit, FixedColours)
{
    EXPECT_EQ (creamAccent.getARGB(), 0xfff3e3c3u);
    EXPECT_EQ (screenBlack.getARGB(), 0xff0b0d0eu);
    EXPECT_EQ (traceGreen.getARGB(), 0xff8dbf94u);
    EXPECT_EQ (meterRed.getARGB(), 0xffff5a4du);
    EXPECT_EQ (ledRed.getARGB(), 0xffff3b2fu);
    EXPECT_EQ (resizerGrey.getARGB(), 0xff8b919au);
    EXPECT_EQ (labelGrey.getARGB(), 0xffb4bac2u);
}

TEST (PaintTimer, RaisesOnlyToALongerPaint)
{
    // Far above anything the empty scope can last, so the shorter time must leave it alone. The
    // inner braces end the timer's life before the value is read.
    double target = 1.0e9;
    { const ScopedPaintTimer timer (target); }
    EXPECT_EQ (target, 1.0e9);

    target = 0.0;
    {
        const ScopedPaintTimer timer (target);
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
    }
    // The target is in milliseconds. The lower bound leaves slack under the 3 ms sleep, and the
    // wide upper one tolerates a busy machine. A wrong unit fails too: seconds would give about
    // 0.003, nanoseconds about 3,000,000.
    EXPECT_GE (target, 2.0);
    EXPECT_LT (target, 10000.0);
}

TEST (AlphaByte, RoundsAndClamps)
{
    struct Case { float fraction; int byte; };
    // The fractions tell rounding from truncation: 0.16 x 255 = 40.8 gives 41 and 0.12 x 255 =
    // 30.6 gives 31, while 0.17 x 255 = 43.35 stays at 43. NaN compares false with every limit, so
    // its result of 0 is a case of its own.
    const Case cases[] = { { 0.0f, 0 }, { -1.0f, 0 }, { 1.0f, 255 }, { 7.0f, 255 }, { 0.16f, 41 }, { 0.22f, 56 },
                           { 0.17f, 43 }, { 0.12f, 31 }, { 0.07f, 18 }, { 0.08f, 20 },
                           { std::numeric_limits<float>::quiet_NaN(), 0 },
                           { std::numeric_limits<float>::infinity(), 255 } };

    for (const auto& c : cases)
        EXPECT_EQ ((int) alphaByte (c.fraction), c.byte) << c.fraction;
}

TEST (TrueMinus, EveryHyphenBecomesAMinusSign)
{
    // These three bytes are the UTF-8 form of U+2212. The explicit CharPointer_UTF8 is needed
    // because a juce::String built from a plain char pointer expects ASCII.
    const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    struct Case { const char* in; juce::String out; };
    const Case cases[] = {
        { "-12.0 dB", minus + "12.0 dB" },
        { "3.5 ms", "3.5 ms" },
        { "", "" },
        { "-1 to -2", minus + "1 to " + minus + "2" },
        { "--", minus + minus },
    };

    for (const auto& c : cases)
        EXPECT_EQ (withTrueMinus (c.in), c.out) << c.in;

    // Checks the code point itself, so a wrongly decoded minus constant cannot make both sides of
    // the table agree by mistake.
    EXPECT_EQ (withTrueMinus ("-6").getCharPointer()[0], (juce::juce_wchar) 0x2212);
}

TEST (Grain, OneFixedImageOfFaintSpecks)
{
    const auto& grain = makeGrainImage();
    ASSERT_EQ (grain.getWidth(), 128);
    ASSERT_EQ (grain.getHeight(), 128);
    EXPECT_EQ (grain.getFormat(), juce::Image::ARGB);
    // The same address both times: the image is built once and handed out by reference.
    EXPECT_EQ (&makeGrainImage(), &grain);

    // The same generator from the same seed gives every pixel again.
    juce::Random random (1448038990);
    int dark = 0;

    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            // One draw per pixel, row by row with x innermost. The generator has to draw in the
            // same order, or all values after the first mismatch shift.
            const auto u = random.nextFloat();
            const auto c = grain.getPixelAt (x, y);
            // The darkest speck comes from u just below 0.5: 0.5 x 0.12 x 255 = 15.3, which rounds
            // to 15.
            ASSERT_LE (c.getAlpha(), 15) << x << "," << y;

            if (u < 0.5f)
            {
                ++dark;
                // For example, u = 0.25 gives 0.25 x 0.12 x 255 = 7.65, so alpha 8.
                ASSERT_EQ ((int) c.getAlpha(), juce::roundToInt (u * 0.12f * 255.0f));
                // Colour is checked only where alpha is above zero: ARGB pixels are stored
                // premultiplied, so a fully transparent one keeps no colour and reads as black.
                if (c.getAlpha() > 0)
                {
                    ASSERT_EQ (c.getRed() + c.getGreen() + c.getBlue(), 0);
                }
            }
            else
            {
                // The light half is held to a lower ceiling than the dark half, which is why the
                // grain as a whole darkens what lies under it.
                ASSERT_LE (c.getAlpha(), 6);
                if (c.getAlpha() > 0)
                {
                    ASSERT_EQ (c.getRed() + c.getGreen() + c.getBlue(), 3 * 255);
                }
            }
        }

    // Half of the 128 x 128 = 16384 pixels is 8192. The standard deviation of that count is 64, so
    // 400 allows about six of them.
    EXPECT_NEAR (dark, 8192, 400);
}

TEST_F (DrawKit, PanelFaceRimAndCorners)
{
    // Covers x 10 to 210 and y 10 to 110, so the last pixels inside are column 209 and row 109.
    const juce::Rectangle<float> r (10.0f, 10.0f, 200.0f, 100.0f);

    for (const bool light : { false, true })
    {
        selectSkin (light);
        const auto image = renderImage (220, 120, canvas, [&] (juce::Graphics& g) { drawPanel (g, r, 8.0f); });
        ln27test::writeReviewPng (image, light ? "probe_panel_light" : "probe_panel_dark");

        // Face: the vertical gradient under the grain, which darkens by about 1.5 % on average.
        const auto top = blockAverage (image, 60, 12, 8);
        const auto bottom = blockAverage (image, 60, 100, 8);
        // Each expected fraction is the middle of its block: rows 12 to 19 centre on y = 16, and
        // (16 - 10) / 100 = 0.06; rows 100 to 107 centre on 104, which gives 0.94.
        EXPECT_LE (colourDistance (top, skin.panelTop.interpolatedWith (skin.panelBottom, 0.06f)), 6);
        EXPECT_LE (colourDistance (bottom, skin.panelTop.interpolatedWith (skin.panelBottom, 0.94f)), 6);

        // Rim: a one-unit line over the left, right, top and bottom edges.
        EXPECT_EQ (image.getPixelAt (10, 60), skin.panelBorder);
        EXPECT_EQ (image.getPixelAt (209, 60), skin.panelBorder);
        EXPECT_EQ (image.getPixelAt (100, 10), skin.panelBorder);
        EXPECT_EQ (image.getPixelAt (100, 109), skin.panelBorder);

        // Rounded corners leave the canvas, and nothing lands outside the area.
        EXPECT_EQ (image.getPixelAt (10, 10), canvas);
        EXPECT_EQ (image.getPixelAt (9, 60), canvas);
        EXPECT_EQ (image.getPixelAt (210, 60), canvas);
        EXPECT_EQ (image.getPixelAt (100, 110), canvas);
    }
}

TEST_F (DrawKit, PanelGrainIsAnchoredToTheGraphicsOrigin)
{
    // Two panels at different places: inside both, the same absolute pixel gets the same speck.
    const auto a = renderImage (200, 60, canvas, [] (juce::Graphics& g) { drawPanel (g, { 0.0f, 0.0f, 200.0f, 60.0f }, 0.0f); });
    // Same top and height as the first panel, so the gradients match row by row and the left edge,
    // moved by 37, is what differs.
    const auto b = renderImage (200, 60, canvas, [] (juce::Graphics& g) { drawPanel (g, { 37.0f, 0.0f, 150.0f, 60.0f }, 0.0f); });

    int differing = 0;
    // The window stays clear of both rims; the second panel covers x 37 to 187. Grain tied to the
    // panel instead of the origin would arrive shifted by 37 pixels and differ here.
    for (int y = 5; y < 55; ++y)
        for (int x = 45; x < 180; ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);

    // And the grain really shows: a flat row has specks of more than one value.
    std::set<juce::uint32> values;
    // The gradient is vertical, so along a single row extra values can come only from the grain.
    for (int x = 10; x < 190; ++x)
        values.insert (a.getPixelAt (x, 30).getARGB());
    EXPECT_GT (values.size(), 3u);
}

TEST_F (DrawKit, ScreenIsRecessedAndClipped)
{
    // Covers y 10 to 50, so row 30 is the middle and row 49 the last one inside.
    const juce::Rectangle<float> r (10.0f, 10.0f, 180.0f, 40.0f);
    const auto image = renderImage (200, 60, canvas, [&] (juce::Graphics& g) { drawScreen (g, r, 4.0f); });
    ln27test::writeReviewPng (image, "probe_screen");

    // Centre: half way down the gradient from 0xff050607 to screenBlack, clear of the rings.
    EXPECT_LE (colourDistance (image.getPixelAt (100, 30), juce::Colour (0xff050607).interpolatedWith (screenBlack, 0.5f)), 2);

    // The top ring darkens the row below the top edge; the bottom highlight lightens the last row.
    EXPECT_LT (ln27test::lightness (image.getPixelAt (100, 12)), ln27test::lightness (image.getPixelAt (100, 30)));
    // The gradient climbs by about 7 levels over 40 rows, so it adds roughly half a level between
    // these two rows; the rest has to come from the highlight.
    EXPECT_GT (ln27test::lightness (image.getPixelAt (100, 49)), ln27test::lightness (image.getPixelAt (100, 46)));

    EXPECT_EQ (image.getPixelAt (9, 30), canvas);
    EXPECT_EQ (image.getPixelAt (190, 30), canvas);
    EXPECT_EQ (image.getPixelAt (100, 50), canvas);
}

TEST_F (DrawKit, GlassFadesOutOverTheTopPart)
{
    const auto image = renderImage (100, 60, juce::Colours::black, [] (juce::Graphics& g) { drawGlass (g, { 0.0f, 0.0f, 100.0f, 50.0f }, 0.0f); });

    // Over black, whatever the glass adds is read directly as the channel value.
    EXPECT_NEAR ((int) image.getPixelAt (50, 0).getRed(), 13, 1);
    EXPECT_LT (image.getPixelAt (50, 10).getRed(), image.getPixelAt (50, 2).getRed());
    EXPECT_EQ (image.getPixelAt (50, 22), juce::Colours::black);   // 0.42 x 50 = 21
    // Row 55 lies below the rectangle itself, which ends at 50.
    EXPECT_EQ (image.getPixelAt (50, 55), juce::Colours::black);
}

TEST_F (DrawKit, LedOnGlowsToHalfDiameterPlusFour)
{
    const juce::Colour green (0xff33dd55);
    const juce::Point<float> c (50.0f, 50.0f);
    // Gives a disc radius of 10 and a glow that ends at 20 / 2 + 4 = 14 units from the centre.
    constexpr float d = 20.0f;

    const auto on = renderImage (100, 100, juce::Colours::black, [&] (juce::Graphics& g) { drawLed (g, c, true, green, d); });
    ln27test::writeReviewPng (on, "probe_led_on");

    // Two glow discs overlap close to the lamp and only the wider, fainter one reaches further
    // out. For the green channel of 221, alpha 26 over black gives about 23, and alpha 56 on top
    // of that about 66.
    const auto innerGlow = juce::Colours::black.overlaidWith (green.withAlpha ((juce::uint8) 26)).overlaidWith (green.withAlpha ((juce::uint8) 56));
    const auto outerGlow = juce::Colours::black.overlaidWith (green.withAlpha ((juce::uint8) 26));

    EXPECT_EQ (on.getPixelAt (50, 50), green);                              // disc, clear of the specular dot
    EXPECT_LE (colourDistance (on.getPixelAt (60, 50), innerGlow), 2);     // 10..11 from the centre
    EXPECT_LE (colourDistance (on.getPixelAt (62, 50), outerGlow), 2);     // 12..13
    EXPECT_EQ (on.getPixelAt (64, 50), juce::Colours::black);              // 14..15: past d / 2 + 4
    EXPECT_EQ (on.getPixelAt (50, 35), juce::Colours::black);              // above, also past it

    // Specular dot, up and to the left of the centre.
    const auto specular = on.getPixelAt (46, 46);
    // The lamp colour has red 51 and blue 85, so values above 150 need a pale dot painted over the
    // disc.
    EXPECT_GT (specular.getRed(), 150);
    EXPECT_GT (specular.getBlue(), 150);
}

TEST_F (DrawKit, LedOffIsOneDarkDiscWhateverTheColour)
{
    const auto off = renderImage (100, 100, juce::Colours::black, [] (juce::Graphics& g)
    {
        drawLed (g, { 50.0f, 50.0f }, false, juce::Colour (0xff33dd55), 20.0f);
    });

    // The lamp colour passed in is green, yet the disc keeps its fixed dark brown.
    EXPECT_EQ (off.getPixelAt (50, 50), juce::Colour (0xff3a2a28));
    // Where the lit lamp has its specular dot; equal to the centre, so the unlit one has none.
    EXPECT_EQ (off.getPixelAt (46, 46), juce::Colour (0xff3a2a28));
    // Just past the radius of 10, where a lit lamp would already glow.
    EXPECT_EQ (off.getPixelAt (60, 50), juce::Colours::black);
    EXPECT_EQ (off.getPixelAt (50, 41), juce::Colour (0xff3a2a28));
}

TEST_F (DrawKit, SectionHeaderGapRulesAndTicks)
{
    // y = 20.5 puts the rule (5 below the top) exactly on pixel row 25.
    const juce::Rectangle<float> r (0.0f, 20.5f, 300.0f, 9.0f);

    for (const bool light : { false, true })
    {
        // Has to come before the render and before rule is worked out, since both read the current
        // skin.
        selectSkin (light);
        const auto image = renderImage (300, 40, juce::Colours::black, [&] (juce::Graphics& g) { drawSectionHeader (g, r, {}, 1.0f); });
        const auto rule = juce::Colours::black.overlaidWith (skin.sectionRule);

        // An empty text still leaves a 16-unit gap centred on the area: 142..158.
        EXPECT_EQ (image.getPixelAt (20, 25), rule);
        EXPECT_EQ (image.getPixelAt (141, 25), rule);
        EXPECT_EQ (image.getPixelAt (142, 25), juce::Colours::black);
        EXPECT_EQ (image.getPixelAt (150, 25), juce::Colours::black);
        EXPECT_EQ (image.getPixelAt (157, 25), juce::Colours::black);
        EXPECT_EQ (image.getPixelAt (158, 25), rule);
        EXPECT_EQ (image.getPixelAt (280, 25), rule);

        // End ticks run 6 units down from the rule at both edges.
        EXPECT_EQ (image.getPixelAt (0, 30), rule);
        EXPECT_LE (colourDistance (image.getPixelAt (299, 30), rule), 2);
        EXPECT_EQ (image.getPixelAt (0, 32), juce::Colours::black);
        EXPECT_EQ (image.getPixelAt (1, 30), juce::Colours::black);
        // The rows above and below stay black, so the rule is one pixel thick and not smeared over
        // two.
        EXPECT_EQ (image.getPixelAt (20, 24), juce::Colours::black);
        EXPECT_EQ (image.getPixelAt (20, 26), juce::Colours::black);
    }
}

TEST_F (DrawKit, SectionHeaderTextAndOpacity)
{
    const juce::Rectangle<float> r (0.0f, 20.5f, 300.0f, 9.0f);
    const auto full = renderImage (300, 40, juce::Colours::black, [&] (juce::Graphics& g) { drawSectionHeader (g, r, "COMPRESSOR", 1.0f); });
    const auto half = renderImage (300, 40, juce::Colours::black, [&] (juce::Graphics& g) { drawSectionHeader (g, r, "COMPRESSOR", 0.5f); });

    // The gap widens with the text, so the middle of the rule row carries only text ink.
    const auto w = ln27ui::compat::stringWidth (makeFont (10.35f, 0, 0.06f), "COMPRESSOR") + 16.0f;
    // The font given above must equal the one drawSectionHeader uses, or the gap lands elsewhere.
    // For a text 70 wide, w = 86 and the gap starts at 150 - 43 = 107: pixel 105 is rule and 109
    // lies in the 8 units of padding before the text.
    const auto gapLeft = (int) std::ceil (150.0f - w / 2.0f);
    EXPECT_EQ (full.getPixelAt (gapLeft - 2, 25), juce::Colours::black.overlaidWith (skin.sectionRule));
    EXPECT_EQ (full.getPixelAt (gapLeft + 2, 25), juce::Colours::black);

    // Counts clearly lit pixels inside the gap, to show that the letters were drawn and not just
    // room left for them.
    int textInk = 0;
    for (int y = 20; y < 31; ++y)
        for (int x = gapLeft + 4; x < 300 - gapLeft - 4; ++x)
            textInk += full.getPixelAt (x, y).getRed() > 40 ? 1 : 0;
    EXPECT_GT (textInk, 20);

    // Opacity multiplies the alpha of the rule and, on the next line, of the end tick.
    EXPECT_EQ (half.getPixelAt (20, 25), juce::Colours::black.overlaidWith (skin.sectionRule.withMultipliedAlpha (0.5f)));
    EXPECT_EQ (half.getPixelAt (0, 30), juce::Colours::black.overlaidWith (skin.sectionRule.withMultipliedAlpha (0.5f)));
}

TEST_F (DrawKit, HaloTextAddsOnlyAOnePixelRing)
{
    const auto font = makeFont (30.0f, 2, 0.0f);
    const juce::Rectangle<float> area (10.0f, 10.0f, 100.0f, 40.0f);
    // The reference: same font, area and colour without the halo, so any difference between the
    // images is the halo's.
    const auto plain = renderImage (120, 60, juce::Colours::black, [&] (juce::Graphics& g)
    {
        drawText (g, "V8", area, font, creamAccent, juce::Justification::centred);
    });
    const auto halo = renderImage (120, 60, juce::Colours::black, [&] (juce::Graphics& g)
    {
        drawHaloText (g, "V8", area, font, creamAccent, juce::Justification::centred);
    });

    int ringPixels = 0;
    // Starts and ends one pixel in, so the neighbours read below are still inside the image.
    for (int y = 1; y < 59; ++y)
        for (int x = 1; x < 119; ++x)
        {
            const auto p = plain.getPixelAt (x, y);
            const auto h = halo.getPixelAt (x, y);

            // Full ink has to match exactly, which needs the text painted over its halo and not
            // under it.
            if (p == creamAccent)
            {
                EXPECT_EQ (h, creamAccent);   // full ink stays the colour itself
            }

            if (p == juce::Colours::black && h != juce::Colours::black)
            {
                // Halo without ink. Four passes of alpha 41 leave (1 - 41 / 255)^4 = 0.496 of the
                // black, so red reaches about 0.504 x 243 = 122, within the limit of 121 + 2 = 123
                // below.
                ++ringPixels;
                bool besideInk = false;
                // Direct neighbours only: a halo pass shifted by one pixel along one axis cannot
                // reach a pixel that touches ink just at a corner.
                for (const auto& [dx, dy] : { std::pair (-1, 0), std::pair (1, 0), std::pair (0, -1), std::pair (0, 1) })
                    besideInk = besideInk || plain.getPixelAt (x + dx, y + dy) != juce::Colours::black;
                EXPECT_TRUE (besideInk) << x << "," << y;
                // At most four overlapping halo passes of alpha 41: about half the colour.
                EXPECT_LE (h.getRed(), 0xf3 / 2 + 2);
            }
        }

    // Without this count, a halo that paints nothing would pass the loop.
    EXPECT_GT (ringPixels, 20);
}

TEST_F (DrawKit, TextDrawsInItsColour)
{
    const auto image = renderImage (100, 40, juce::Colours::black, [] (juce::Graphics& g)
    {
        drawText (g, "IIII", { 0.0f, 0.0f, 100.0f, 40.0f }, makeFont (30.0f, 2, 0.0f), juce::Colour (0xff20e040), juce::Justification::centred);
    });

    // Antialiased edges blend with the black and do not match, so this counts fully covered
    // pixels; the thick upright strokes supply plenty.
    int exact = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            exact += image.getPixelAt (x, y) == juce::Colour (0xff20e040) ? 1 : 0;
    EXPECT_GT (exact, 40);
}

namespace
{
    // The logo at centre (100, 100), size 80: a square of 180 from (10, 10), 0.9 pixels per unit.
    constexpr float logoScale = 0.9f;
    // Maps a point of the 200-unit drawing to the pixel that contains it. For x = 186: 10 + 186 x
    // 0.9 = 177.4, so column 177.
    juce::Colour logoPixel (const juce::Image& image, float svgX, float svgY)
    {
        return image.getPixelAt ((int) (10.0f + svgX * logoScale), (int) (10.0f + svgY * logoScale));
    }
}

TEST_F (DrawKit, LogoBothCopiesExist)
{
    const juce::SharedResourcePointer<ux::Logo> logo;
    ASSERT_NE (logo->main, nullptr);
    // The dark skin is in place here, yet the light copy must exist as well.
    ASSERT_NE (logo->light, nullptr);
    EXPECT_NE (createLogoDrawable(), nullptr);
}

TEST_F (DrawKit, LogoCreamAndOrangeInBothSkinsAndNoInkOutsideItsSquare)
{
    for (const bool light : { false, true })
    {
        selectSkin (light);
        const auto image = renderImage (200, 200, canvas, [] (juce::Graphics& g) { drawLogo (g, { 100.0f, 100.0f }, 80.0f); });
        ln27test::writeReviewPng (image, light ? "probe_logo_light" : "probe_logo_dark");

        // Written out and not read from the skin: the light value equals the light textBright, but
        // the dark one differs from the dark textBright.
        const auto cream = light ? juce::Colour (0xff23201c) : juce::Colour (0xffebe7db);
        const auto orange = juce::Colour (0xffd87431);

        // The ring (radius 89, stroke 9), which lands where it does only when the 200-unit frame is kept.
        EXPECT_EQ (logoPixel (image, 100.0f + 86.0f, 100.0f), cream);
        EXPECT_EQ (logoPixel (image, 100.0f - 87.0f, 100.0f), cream);
        EXPECT_EQ (logoPixel (image, 100.0f, 100.0f - 88.0f), cream);
        EXPECT_EQ (logoPixel (image, 100.0f + 78.0f, 100.0f), canvas);
        // The V's left arm, the lamp in its notch, and the open notch below the lamp.
        EXPECT_EQ (logoPixel (image, 76.0f, 100.0f), cream);
        EXPECT_EQ (logoPixel (image, 100.0f, 80.0f), orange);
        EXPECT_EQ (logoPixel (image, 100.0f, 106.0f), canvas);

        // ASSERT leaves the test at the first stray pixel instead of reporting thousands; TearDown
        // still brings back the dark skin.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (x < 10 || x >= 190 || y < 10 || y >= 190)
                {
                    ASSERT_EQ (image.getPixelAt (x, y), canvas) << x << "," << y;
                }
    }
}

TEST_F (DrawKit, BadRectanglesDrawNothing)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // Zero and negative sizes on each axis, then a NaN position and an infinite width.
    const juce::Rectangle<float> bad[] = { { 10.0f, 10.0f, 0.0f, 20.0f }, { 10.0f, 10.0f, 20.0f, 0.0f },
                                           { 10.0f, 10.0f, -5.0f, 20.0f }, { 10.0f, 10.0f, 20.0f, -1.0f },
                                           { nan, 10.0f, 20.0f, 20.0f }, { 10.0f, 10.0f, inf, 20.0f } };
    const auto font = makeFont (12.0f, 0, 0.0f);

    for (const auto& r : bad)
    {
        // All six helpers share one image, so a failure names the rectangle but not the helper
        // that painted.
        const auto image = renderImage (60, 60, canvas, [&] (juce::Graphics& g)
        {
            drawPanel (g, r, 8.0f);
            drawScreen (g, r, 4.0f);
            drawGlass (g, r, 4.0f);
            drawSectionHeader (g, r, "HEAD", 1.0f);
            drawText (g, "TEXT", r, font, juce::Colours::white, juce::Justification::centred);
            drawHaloText (g, "TEXT", r, font, juce::Colours::white, juce::Justification::centred);
        });
        EXPECT_TRUE (untouched (image, canvas)) << r.toString();
    }

    const auto image = renderImage (60, 60, canvas, [&] (juce::Graphics& g)
    {
        // The same rule for shapes given by centre and size: zero, negative or NaN sizes and
        // non-finite centres paint nothing.
        drawLed (g, { 30.0f, 30.0f }, true, ledRed, 0.0f);
        drawLed (g, { 30.0f, 30.0f }, true, ledRed, -4.0f);
        drawLed (g, { nan, 30.0f }, true, ledRed, 6.0f);
        drawLed (g, { 30.0f, 30.0f }, false, ledRed, nan);
        drawLogo (g, { 30.0f, 30.0f }, 0.0f);
        drawLogo (g, { 30.0f, 30.0f }, -10.0f);
        drawLogo (g, { 30.0f, 30.0f }, nan);
        drawLogo (g, { inf, 30.0f }, 10.0f);
    });
    EXPECT_TRUE (untouched (image, canvas));

    // Odd corner radii and opacities still draw, sensibly.
    const auto odd = renderImage (60, 60, canvas, [&] (juce::Graphics& g)
    {
        // Of these four calls only the panel's corner is checked afterwards; the others just have
        // to return with a NaN or negative argument.
        drawPanel (g, { 5.0f, 5.0f, 50.0f, 50.0f }, -3.0f);
        drawSectionHeader (g, { 5.0f, 5.0f, 50.0f, 9.0f }, "X", nan);
        drawSectionHeader (g, { 5.0f, 20.0f, 50.0f, 9.0f }, "X", -2.0f);
        drawScreen (g, { 5.0f, 30.0f, 50.0f, 20.0f }, nan);
    });
    EXPECT_EQ (odd.getPixelAt (5, 5), skin.panelBorder);   // a negative corner is square
}

TEST_F (DrawKit, ScaledPaintStaysSharp)
{
    // The kit draws in design units; at scale 2 the panel's rim is two pixels wide.
    const auto image = renderImage (440, 240, canvas, [] (juce::Graphics& g) { drawPanel (g, { 10.0f, 10.0f, 200.0f, 100.0f }, 8.0f); }, 2.0f);
    // The rim spans 10 to 11 units, so columns 20 and 21. Row 120 is unit 60, half way down and
    // clear of the rounded corners.
    EXPECT_EQ (image.getPixelAt (20, 120), skin.panelBorder);
    EXPECT_EQ (image.getPixelAt (21, 120), skin.panelBorder);
    EXPECT_NE (image.getPixelAt (22, 120), skin.panelBorder);
    EXPECT_EQ (image.getPixelAt (19, 120), canvas);
}
