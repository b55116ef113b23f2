/*
 * Draws the meters and the LED bar into off-screen images and checks single pixels, and checks the
 * level-to-angle and level-to-segment functions against tables. The render helpers wrap one draw
 * call each in renderImage. The geometry helper turns an angle and a radius into the pixel where
 * the needle should be, and the probes compare lightness there. The drawing tests run in a fixture
 * that selects the same skin before and after each one, so no skin choice carries over between
 * them.
 */
#include "ReviewRender.h"

#include "ui/DrawKit.h"
#include "ui/Fonts.h"
#include "ui/MeterFaces.h"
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
constexpr float kInf = std::numeric_limits<float>::infinity();

// The ground around the meters. Tests compare against this exact colour to show that a pixel was
// not touched.
const juce::Colour canvas (0xff2a2d31);

// Resets the skin on both sides of a test, so the result does not depend on test order. The shared
// pointer keeps one Fonts object alive for the whole test instead of letting it be built and
// destroyed around single draw calls.
class MeterFaces : public ::testing::Test
{
protected:
    void SetUp() override    { selectSkin (false); }
    void TearDown() override { selectSkin (false); }

    juce::SharedResourcePointer<Fonts> fonts;
};

// The editor's meter: 300 x 188 bounds at (10, 10), so the face is 288 x 176 at (16, 16).
const juce::Rectangle<float> meterBounds (10.0f, 10.0f, 300.0f, 188.0f);
// The bounds inset by 6 on each side: 300 - 12 = 288 wide and 188 - 12 = 176 high.
const juce::Rectangle<float> face (16.0f, 16.0f, 288.0f, 176.0f);

// The circle the needle tip runs on, worked out here from the face alone so that a wrong pivot or
// radius in the drawing code shows up as a missed probe.
struct MeterGeometry
{
    float cx = 160.0f;
    // Half the face is 144 wide and 24 of it is margin, so at 0.8 radians the tip is 120 from the
    // centre line: radius = 120 / sin 0.8, about 167.3.
    float radius = (144.0f - 24.0f) / std::sin (0.8f);
    // The top of the arc lies 30 % down the face, at 68.8, which puts the pivot near y = 236,
    // below the 215 rows of the image.
    float pivotY = 16.0f + 0.3f * 176.0f + radius;

    // Angle 0 points straight up and positive angles lean right; y grows downwards, hence the
    // minus. At angle 0 and 0.7 of the radius, y is 236.1 - 117.1, so the probe is pixel (160,
    // 118).
    juce::Point<int> pixelAt (float angle, float rho) const
    {
        return { (int) std::floor (cx + rho * std::sin (angle)), (int) std::floor (pivotY - rho * std::cos (angle)) };
    }
};

const MeterGeometry geo;

// The image leaves 17 rows below the bounds, which end at y = 198, so that the shadow of the case
// and the clean rows after it can both be seen.
juce::Image renderVu (float db, float opacity = 1.0f, bool peak = false)
{
    return renderImage (320, 215, canvas, [&] (juce::Graphics& g) { drawVuMeter (g, meterBounds, db, peak, {}, opacity); });
}

juce::Image renderUpward (float lift, float opacity = 1.0f)
{
    return renderImage (320, 215, canvas, [&] (juce::Graphics& g) { drawUpwardMeter (g, meterBounds, lift, false, opacity); });
}

// The needle is dark over the cream face: darkest pixel within a pixel of the probe.
float darkestNear (const juce::Image& image, juce::Point<int> p)
{
    // Starts at the highest lightness there is. The 3 x 3 search allows for an antialiased needle
    // whose darkest pixel is next to the computed one.
    float darkest = 255.0f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            darkest = juce::jmin (darkest, lightness (image.getPixelAt (p.x + dx, p.y + dy)));
    return darkest;
}

// Asks for dark pixels at two radii, so a single dark mark of the scale cannot pass for a needle,
// and neither can a needle that crosses the right line at one point only.
bool needleAt (const juce::Image& image, float angle)
{
    return darkestNear (image, geo.pixelAt (angle, 0.7f * geo.radius)) < 90.0f
        && darkestNear (image, geo.pixelAt (angle, 0.9f * geo.radius)) < 90.0f;
}

} // namespace

TEST (VuAngle, Table)
{
    struct Case { float db; float angle; };
    const Case cases[] = {
        { -20.0f, -0.8f }, { 0.0f, 0.2971f }, { 3.0f, 0.8f }, { -40.0f, -0.864f }, { 10.0f, 0.864f },
        { -1000.0f, -0.864f }, { 1000.0f, 0.864f }, { kNaN, -0.864f }, { -kInf, -0.864f }, { kInf, 0.864f },
        { -10.0f, 0.8f * (2.0f * (0.31623f - 0.1f) / (1.41254f - 0.1f) - 1.0f) },
        { -2.4265f, 0.0f },   // amplitude 0.75627: half way along the sweep
    };

    for (const auto& c : cases)
        EXPECT_NEAR (vuAngleForDb (c.db), c.angle, 2.0e-4f) << c.db;
}

// The sweep follows the square root of the lift: 1.6 * sqrt (5 / 20) - 0.8 = 0. Unlike the level
// scale there is no travel past the ends; values outside 0..20 stay at 0.8 on their side and NaN
// goes to the low end.
TEST (UpwardAngle, Table)
{
    struct Case { float db; float angle; };
    const Case cases[] = {
        { 0.0f, -0.8f }, { 5.0f, 0.0f }, { 20.0f, 0.8f }, { 10.0f, 1.6f * std::sqrt (0.5f) - 0.8f },
        { -3.0f, -0.8f }, { 25.0f, 0.8f }, { -1000.0f, -0.8f }, { 1000.0f, 0.8f }, { kNaN, -0.8f }, { kInf, 0.8f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (upwardAngleForDb (c.db), c.angle, 1.0e-5f) << c.db;
}

// The level times 12 gives the lit count. Levels in eighths are exact in binary, so they land
// precisely on the halves: 0.125 gives 1.5 and rounds up to 2, while 0.375 gives 4.5 and rounds
// down to 4.
TEST (LedBar, LitCountRoundsHalvesToEven)
{
    struct Case { float level; int lit; };
    const Case cases[] = {
        { 0.0f, 0 }, { 1.0f, 12 }, { 0.5f, 6 }, { 0.75f, 9 },
        { 0.125f, 2 }, { 0.375f, 4 }, { 0.625f, 8 }, { 0.875f, 10 },   // 1.5, 4.5, 7.5, 10.5
        { -1.0f, 0 }, { 7.0f, 12 }, { kNaN, 0 }, { kInf, 12 }, { -kInf, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ledBarLitCount (c.level), c.lit) << c.level;

    // The peak marks one segment, counted from 0, so its index is one less than the lit count of
    // the same value: 0.75 is 9 segments and marks number 8. -1 means that there is no peak to
    // mark.
    struct PeakCase { float peak; int index; };
    const PeakCase peaks[] = { { 0.0f, -1 }, { 0.75f, 8 }, { 1.0f, 11 }, { 1.0f / 12.0f, 0 }, { 2.0f, 11 }, { kNaN, -1 }, { -0.5f, -1 } };

    for (const auto& c : peaks)
        EXPECT_EQ (ledBarPeakIndex (c.peak), c.index) << c.peak;
}

namespace
{
    // The editor's bar: 18 x 168 at (10, 10); segments 146 / 12 high with gaps of 2.
    const juce::Rectangle<float> barBounds (10.0f, 10.0f, 18.0f, 168.0f);

    // Black ground makes the expected blend of a translucent segment or glow easy to compute with
    // overlaidWith.
    juce::Image renderBar (float level, float peak)
    {
        return renderImage (40, 190, juce::Colours::black, [&] (juce::Graphics& g) { drawLedBar (g, barBounds, level, peak, creamAccent); });
    }

    // Segment 0 is at the bottom, whose edge is 10 + 168 = 178. The 11 gaps take 22 units and
    // leave 12.17 for each segment, so the centre of segment 0 is in row 171 and that of segment
    // 11 in row 16.
    int segmentCentreY (int i)
    {
        const auto h = (168.0f - 22.0f) / 12.0f;
        return (int) std::floor (178.0f - ((float) i + 0.5f) * h - 2.0f * (float) i);
    }

    enum class Seg { lit, dim };

    // The array reference fixes the length at 12: a longer list does not compile, but a shorter
    // one would be filled up with the first enumerator, lit.
    void expectBar (const juce::Image& image, const Seg (&expected)[12])
    {
        for (int i = 0; i < 12; ++i)
        {
            // The top two segments are red whatever accent colour is passed in.
            const auto c = i >= 10 ? meterRed : creamAccent;
            const auto y = segmentCentreY (i);
            const auto centre = image.getPixelAt (19, y);
            // Column 9 is just left of the bar, which starts at x = 10, so what shows there can
            // only be the glow around a lit segment.
            const auto glow = image.getPixelAt (9, y);

            if (expected[i] == Seg::lit)
            {
                EXPECT_EQ (centre, c) << "segment " << i;
                EXPECT_LE (colourDistance (glow, juce::Colours::black.overlaidWith (c.withAlpha ((juce::uint8) 46))), 2) << "segment " << i;
            }
            else
            {
                // An unlit segment still shows as a faint tint of its own colour, alpha 26 of 255,
                // and must have no glow beside it.
                EXPECT_LE (colourDistance (centre, juce::Colours::black.overlaidWith (c.withAlpha ((juce::uint8) 26))), 1) << "segment " << i;
                EXPECT_EQ (glow, juce::Colours::black) << "segment " << i;
            }
        }
    }
}

TEST_F (MeterFaces, LedBarAtTheExampleLevels)
{
    constexpr auto L = Seg::lit;
    constexpr auto D = Seg::dim;

    expectBar (renderBar (0.0f, 0.0f), { D, D, D, D, D, D, D, D, D, D, D, D });
    expectBar (renderBar (1.0f, 1.0f), { L, L, L, L, L, L, L, L, L, L, L, L });
    // 0.5 lights the lower 6. The peak of 0.75 lights segment 8 alone, with two dim ones between.
    expectBar (renderBar (0.5f, 0.75f), { L, L, L, L, L, L, D, D, L, D, D, D });
    // A peak on the bottom segment is not marked on its own; one in the red is.
    expectBar (renderBar (0.0f, 1.0f / 12.0f), { D, D, D, D, D, D, D, D, D, D, D, D });
    expectBar (renderBar (0.25f, 1.0f), { L, L, L, D, D, D, D, D, D, D, D, L });
}

// Bad levels have to end up as an empty or a full bar. NaN counts as empty for both the level and
// the peak.
TEST_F (MeterFaces, LedBarHoldsBadValuesAtItsLimits)
{
    constexpr auto L = Seg::lit;
    constexpr auto D = Seg::dim;

    expectBar (renderBar (kNaN, kNaN), { D, D, D, D, D, D, D, D, D, D, D, D });
    expectBar (renderBar (-1000.0f, -1000.0f), { D, D, D, D, D, D, D, D, D, D, D, D });
    expectBar (renderBar (1000.0f, 1000.0f), { L, L, L, L, L, L, L, L, L, L, L, L });
    // An infinite level fills the bar, while a peak of minus infinity marks nothing and takes
    // nothing away.
    expectBar (renderBar (kInf, -kInf), { L, L, L, L, L, L, L, L, L, L, L, L });

    // Nothing beyond the glow's 1.5 units around the bar.
    const auto image = renderBar (1.0f, 1.0f);
    // The bar covers x 10..28 and y 10..178. With 1.5 units of glow it touches columns 8 to 29 and
    // rows 8 to 179, and whatever lies outside those must still be pure black.
    for (int y = 0; y < 190; ++y)
        for (int x = 0; x < 40; ++x)
            if (x < 8 || x >= 30 || y < 8 || y >= 180)
            {
                ASSERT_EQ (image.getPixelAt (x, y), juce::Colours::black) << x << "," << y;
            }

    // A bar too short for its gaps, and empty bounds, draw nothing.
    const auto tiny = renderImage (40, 40, juce::Colours::black, [] (juce::Graphics& g)
    {
        // 20 units of height are less than the 22 that the gaps need, so no height is left for the
        // segments.
        drawLedBar (g, { 5.0f, 5.0f, 18.0f, 20.0f }, 1.0f, 1.0f, creamAccent);
        drawLedBar (g, { 5.0f, 5.0f, 0.0f, 30.0f }, 1.0f, 1.0f, creamAccent);
        drawLedBar (g, { 5.0f, 5.0f, -3.0f, 30.0f }, 1.0f, 1.0f, creamAccent);
        drawLedBar (g, { kNaN, 5.0f, 18.0f, 30.0f }, 1.0f, 1.0f, creamAccent);
    });
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (tiny.getPixelAt (x, y), juce::Colours::black);
}

// Takes the expected angle from vuAngleForDb, which the table test checks by itself, so a failure
// here points at the drawing.
TEST_F (MeterFaces, VuNeedleSitsOnItsAngle)
{
    for (const float db : { -20.0f, -7.0f, 0.0f, 3.0f })
    {
        const auto image = renderVu (db);
        EXPECT_TRUE (needleAt (image, vuAngleForDb (db))) << db;
        // And is not somewhere else: the face is light a quarter radian away.
        EXPECT_GT (darkestNear (image, geo.pixelAt (vuAngleForDb (db) + 0.25f, 0.8f * geo.radius)), 150.0f) << db;
        EXPECT_GT (darkestNear (image, geo.pixelAt (vuAngleForDb (db) - 0.25f, 0.8f * geo.radius)), 150.0f) << db;
    }

    // Past the ends of the scale the needle must be drawn at its stop, not at the last mark of
    // 0.8.
    EXPECT_TRUE (needleAt (renderVu (-1000.0f), -0.864f));
    EXPECT_TRUE (needleAt (renderVu (kNaN), -0.864f));
    EXPECT_TRUE (needleAt (renderVu (1000.0f), 0.864f));
    EXPECT_TRUE (needleAt (renderVu (kInf), 0.864f));
}

// 5 dB is the middle of the sweep. Negative and NaN lifts have to rest on the left end mark, as
// this scale has no travel beyond it.
TEST_F (MeterFaces, UpwardNeedleSitsOnItsAngle)
{
    EXPECT_TRUE (needleAt (renderUpward (5.0f), 0.0f));
    EXPECT_TRUE (needleAt (renderUpward (0.0f), -0.8f));
    EXPECT_TRUE (needleAt (renderUpward (-6.0f), -0.8f));
    EXPECT_TRUE (needleAt (renderUpward (20.0f), 0.8f));
    EXPECT_TRUE (needleAt (renderUpward (1000.0f), 0.8f));
    EXPECT_TRUE (needleAt (renderUpward (kNaN), -0.8f));
    EXPECT_GT (darkestNear (renderUpward (5.0f), geo.pixelAt (0.3f, 0.8f * geo.radius)), 150.0f);
}

// Compares three renderings that differ in opacity alone. A lift of 5 is chosen because its angle
// is 0, which keeps the needle and its shadow in a few fixed columns.
TEST_F (MeterFaces, OpacityFadesTheNeedleAndItsShadowOnly)
{
    const auto full = renderUpward (5.0f, 1.0f);
    const auto half = renderUpward (5.0f, 0.5f);
    const auto none = renderUpward (5.0f, 0.0f);

    // A vertical needle on x = 160 (columns 159 and 160), its shadow 3 units to the right.
    for (const int y : { 80, 110, 140 })
    {
        for (const int x : { 159, 160, 162, 163 })
        {
            const auto a = full.getPixelAt (x, y), b = half.getPixelAt (x, y), c = none.getPixelAt (x, y);
            // Alpha 128 of 255: half way, pixel for pixel, to within rounding.
            EXPECT_NEAR ((int) b.getRed(), ((int) a.getRed() + (int) c.getRed()) / 2, 2) << x << "," << y;
            EXPECT_NEAR ((int) b.getGreen(), ((int) a.getGreen() + (int) c.getGreen()) / 2, 2) << x << "," << y;
        }

        // Without these two checks a needle that was not drawn at all would pass the half-way
        // comparison. The shadow is much weaker, so it gets the smaller margin.
        EXPECT_LT (lightness (full.getPixelAt (160, y)), lightness (none.getPixelAt (160, y)) - 80.0f);
        EXPECT_LT (lightness (full.getPixelAt (163, y)), lightness (none.getPixelAt (163, y)) - 10.0f);
    }

    // Away from the needle nothing changes.
    for (int y = 0; y < 215; ++y)
        for (int x = 0; x < 320; ++x)
            if (x < 155 || x > 168)
            {
                ASSERT_EQ (full.getPixelAt (x, y), none.getPixelAt (x, y)) << x << "," << y;
            }

    // Opacities outside 0..1 are held there.
    EXPECT_TRUE (full.getPixelAt (160, 110) == renderUpward (5.0f, 7.0f).getPixelAt (160, 110));
    EXPECT_TRUE (none.getPixelAt (160, 110) == renderUpward (5.0f, -1.0f).getPixelAt (160, 110));
}

TEST_F (MeterFaces, CaseFaceRedZoneAndLamp)
{
    const auto vu = renderVu (-20.0f);
    const auto up = renderUpward (0.0f);

    // Case and face.
    EXPECT_EQ (vu.getPixelAt (12, 100), juce::Colour (0xff0e0f11));
    // (160, 130) is well inside the face and clear of the needle, which lies far to the left at
    // -20 dB.
    EXPECT_GT (lightness (vu.getPixelAt (160, 130)), 170.0f);

    // The red zone above 0 on the level scale only.
    const auto zone = geo.pixelAt (vuAngleForDb (1.5f), geo.radius + 2.0f);
    // The probe sits 2 units outside the arc at 1.5 dB, half way through the part of the scale
    // above 0.
    const auto red = vu.getPixelAt (zone.x, zone.y);
    // Red minus green tells the zone from the cream face, whose red is high too but whose green is
    // nearly as high.
    EXPECT_GT ((int) red.getRed() - (int) red.getGreen(), 80);
    const auto plain = up.getPixelAt (zone.x, zone.y);
    EXPECT_LT ((int) plain.getRed() - (int) plain.getGreen(), 30);

    // The PEAK lamp at (f.right - 16, f.y + 14): a dark disc when off, bright red when on.
    const auto off = vu.getPixelAt (288, 30);
    // The face ends at x = 304 and starts at y = 16, which puts the lamp centre at (288, 30).
    EXPECT_LT (lightness (off), 70.0f);
    EXPECT_GT (off.getRed(), off.getBlue());
    const auto on = renderVu (-20.0f, 1.0f, true).getPixelAt (289, 31);
    EXPECT_GT (on.getRed(), 200);
    EXPECT_LT (on.getGreen(), 120);
}

TEST_F (MeterFaces, NothingDrawsOutsideTheFaceButTheCase)
{
    // Needles at the two stops differ only inside the face.
    const auto low = renderVu (-1000.0f);
    // The two levels are far outside the scale, so the needles rest at opposite stops; a needle or
    // shadow not clipped to the face would make the images differ outside it.
    const auto high = renderVu (1000.0f);

    for (int y = 0; y < 215; ++y)
        for (int x = 0; x < 320; ++x)
            if (! face.contains ((float) x + 0.5f, (float) y + 0.5f))
            {
                ASSERT_EQ (low.getPixelAt (x, y), high.getPixelAt (x, y)) << x << "," << y;
            }

    // The case's shadow reaches 10 + 3 below the bounds and no further.
    for (int y = 212; y < 215; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ (low.getPixelAt (x, y), canvas);
}

// Empty, negative, NaN and infinite bounds must leave the canvas as it was, even with the lamp on
// and a caption given.
TEST_F (MeterFaces, SmallAndBadBoundsDoNotFail)
{
    const auto image = renderImage (60, 60, canvas, [] (juce::Graphics& g)
    {
        drawVuMeter (g, { 5.0f, 5.0f, 0.0f, 40.0f }, 0.0f, true, "X", 1.0f);
        drawVuMeter (g, { 5.0f, 5.0f, -10.0f, 40.0f }, 0.0f, true, "X", 1.0f);
        drawUpwardMeter (g, { kNaN, 5.0f, 40.0f, 40.0f }, 0.0f, true, 1.0f);
        drawUpwardMeter (g, { 5.0f, 5.0f, 40.0f, kInf }, 0.0f, true, 1.0f);
    });
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), canvas);

    // Tiny meters (a face narrower than the scale's margins, or no face at all) just draw their case.
    const auto tiny = renderImage (60, 60, canvas, [] (juce::Graphics& g)
    {
        // With 6 units of rim on each side, 10 x 10 bounds leave no face. 30 x 30 leave one 18
        // wide, less than the two scale margins of 24, and a height of 12 leaves a face of no
        // height.
        drawVuMeter (g, { 5.0f, 5.0f, 10.0f, 10.0f }, kNaN, true, "CAPTION", kNaN);
        drawVuMeter (g, { 20.0f, 5.0f, 30.0f, 30.0f }, 1000.0f, true, "CAPTION", 1.0f);
        drawUpwardMeter (g, { 5.0f, 40.0f, 40.0f, 12.0f }, -1000.0f, true, 0.5f);
    });
    // This pixel is in the middle of the first tiny meter. It shows the colour of the case because
    // there is no face to cover it.
    EXPECT_EQ (tiny.getPixelAt (9, 9), juce::Colour (0xff0e0f11));
}
