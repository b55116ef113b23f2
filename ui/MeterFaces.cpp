/*
 * Draws two needle meters and a segmented bar, and turns levels into needle angles and segment
 * counts. Both needle meters go through drawFace, which paints from back to front: case, face,
 * scale, lamp, needle, hub, glass. The same two angle functions place the scale marks and the
 * needle, so the needle lines up with the printed numbers by construction. The bar takes its lit
 * count and peak index from two small functions that share one clamp. Nothing is kept between
 * calls; each paint depends on its arguments and the constants here.
 */
#include "ui/MeterFaces.h"

#include "ui/DrawKit.h"
#include "ui/Fonts.h"

#include <cmath>
#include <iterator>

namespace ln27ui
{

namespace
{
    const juce::Colour caseColour   { 0xff0e0f11 };
    const juce::Colour faceCentre   { 0xfff1e4c6 };
    const juce::Colour faceEdge     { 0xffe2d1ab };
    const juce::Colour ink          { 0xff3a332a };
    const juce::Colour redZone      { 0xffc0392b };
    const juce::Colour redInk       { 0xffb03226 };
    const juce::Colour hubColour    { 0xff17181b };
    // No alpha byte here, so a Colour built from it alone is fully transparent; withAlpha at the
    // needle supplies the opacity.
    constexpr juce::uint32 needleRgb = 0x1c1a17;

    // Radians either side of straight up. upwardAngleForDb writes the full sweep as 1.6, so the
    // two must change together.
    constexpr float halfSweep = 0.8f;

    // One tick of a scale. The value is in dB and is placed by the scale's angle function, so the
    // tables hold no angles.
    struct Mark
    {
        float value;
        bool major;
        const char* number;   // nullptr: no number
        bool red;
    };

    // Numbers below 0 are printed without their minus sign; the red flag starts above 0.
    const Mark levelMarks[] = {
        { -20.0f, true,  "20", false }, { -10.0f, true,  "10", false }, { -7.0f, true,  "7", false },
        {  -5.0f, true,  "5",  false }, {  -3.0f, true,  "3",  false }, { -2.0f, false, nullptr, false },
        {  -1.0f, false, "1",  false }, {   0.0f, true,  "0",  false }, {  1.0f, false, "+1", true },
        {   2.0f, false, "+2", true  }, {   3.0f, true,  "+3", true  },
    };

    const Mark upwardMarks[] = {
        {  0.0f, true,  "0",   false }, {  0.5f, false, nullptr, false }, {  1.0f, true,  "+1",  false },
        {  2.0f, false, "+2",  false }, {  3.0f, true,  "+3",    false }, {  4.0f, false, nullptr, false },
        {  5.0f, true,  "+5",  false }, {  7.0f, false, "+7",    false }, { 10.0f, true,  "+10", false },
        { 15.0f, false, "+15", false }, { 20.0f, true,  "+20",   false },
    };

    enum class Scale { level, upward };

    // Polar coordinates around the needle's pivot. Screen y grows downwards, hence the minus on
    // the cosine: angle 0 gives (cx, pivotY - rho), straight above the pivot.
    struct Geometry
    {
        float cx, pivotY, radius;

        juce::Point<float> at (float angle, float rho) const noexcept
        {
            return { cx + rho * std::sin (angle), pivotY - rho * std::cos (angle) };
        }
    };

    // Paints a whole meter for a needle angle that is already worked out. The order of the layers
    // matters, since each covers what lies below it.
    void drawFace (juce::Graphics& g, juce::Rectangle<float> b, Scale scale, float needleAngle, bool peakLamp,
                   const juce::String& caption, float opacity)
    {
        using namespace detail;

        if (! isDrawable (b))
            return;

        // Case, with its shadow and rim.
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 128), 10, { 0, 3 })
            .drawForRectangle (g, b.toNearestInt());
        g.setColour (caseColour);
        g.fillRoundedRectangle (b, 9.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 15));
        g.drawRoundedRectangle (rect (b.getX() + 0.5f, b.getY() + 0.5f, b.getWidth() - 1.0f, b.getHeight() - 1.0f), 9.0f, 1.0f);

        const auto f = rect (b.getX() + 6.0f, b.getY() + 6.0f, b.getWidth() - 12.0f, b.getHeight() - 12.0f);

        // The inset takes 12 off each dimension, so small bounds can leave no face; the case then
        // stands alone.
        if (! isDrawable (f))
            return;

        g.setGradientFill (juce::ColourGradient (faceCentre, f.getX() + f.getWidth() * 0.5f, f.getY() + 0.35f * f.getHeight(),
                                                 faceEdge, f.getX(), f.getBottom(), true));
        g.fillRoundedRectangle (f, 6.0f);

        // Ticks, needle and hub may reach past the face; the clip cuts them there and is undone
        // when this object goes out of scope.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (f.toNearestInt());

        const auto cx = f.getX() + f.getWidth() * 0.5f;
        // The width term keeps the arc's ends 24 inside the face's sides, the height term caps the
        // radius, and jmax stops a face narrower than 48 from giving a negative one. A 200 x 100
        // face gives min(76 / 0.717, 110), about 106.
        const auto radius = juce::jmax (0.0f, juce::jmin ((f.getWidth() * 0.5f - 24.0f) / std::sin (halfSweep), 1.1f * f.getHeight()));
        // The pivot is set from the radius so that the arc's top stays at 30% of the face height
        // whatever the radius is.
        const Geometry geo { cx, f.getY() + 0.3f * f.getHeight() + radius, radius };

        // JUCE measures arc angles clockwise from the top, the same convention as Geometry::at, so
        // angles pass through unchanged.
        const auto arc = [&] (float rho, float from, float to, juce::Colour colour, float thickness)
        {
            juce::Path p;
            p.addCentredArc (geo.cx, geo.pivotY, rho, rho, 0.0f, from, to, true);
            g.setColour (colour);
            g.strokePath (p, juce::PathStrokeType (thickness));
        };

        const auto angleOf = [scale] (float value)
        {
            return scale == Scale::level ? vuAngleForDb (value) : upwardAngleForDb (value);
        };

        if (scale == Scale::level)
        {
            arc (radius, vuAngleForDb (-20.0f), vuAngleForDb (0.0f), ink, 1.2f);
            // Moved out by 2 because the stroke is 5 thick: it covers radius - 0.5 to radius +
            // 4.5, so its inner edge nearly matches that of the thin ink line.
            arc (radius + 2.0f, vuAngleForDb (0.0f), vuAngleForDb (3.0f), redZone, 5.0f);
        }
        else
        {
            arc (radius, -halfSweep, halfSweep, ink, 1.2f);
        }

        const auto tickFont = makeFont (0.11f * f.getHeight(), 1, 0.0f);

        const auto* marks = scale == Scale::level ? levelMarks : upwardMarks;
        // The pointer above has lost its array's length, so the count must be chosen by the same
        // test.
        const auto numMarks = scale == Scale::level ? std::size (levelMarks) : std::size (upwardMarks);

        for (size_t m = 0; m < numMarks; ++m)
        {
            const auto& mark = marks[m];
            const auto a = angleOf (mark.value);
            const auto colour = mark.red ? redInk : ink;
            g.setColour (colour);
            g.drawLine ({ geo.at (a, radius), geo.at (a, radius + (mark.major ? 9.0f : 6.0f)) }, mark.major ? 1.4f : 1.0f);

            if (mark.number != nullptr)
            {
                const auto centre = geo.at (a, radius + 17.0f);
                drawText (g, mark.number, { centre.x - 14.0f, centre.y - 7.0f, 28.0f, 14.0f }, tickFont, colour,
                          juce::Justification::centred);
            }
        }

        drawText (g, "VU", { cx - 30.0f, f.getY() + 0.5f * f.getHeight(), 60.0f, 20.0f },
                  makeFont (0.14f * f.getHeight(), 2, 0.05f), ink.withAlpha ((juce::uint8) 217), juce::Justification::centred);

        if (scale == Scale::level && caption.isNotEmpty())
            drawText (g, caption, { f.getX() + 12.0f, f.getBottom() - 20.0f, 0.3f * f.getWidth(), 14.0f },
                      makeFont (9.775f, 0, 0.06f), ink.withAlpha ((juce::uint8) 191), juce::Justification::centredLeft);

        drawLed (g, { f.getRight() - 16.0f, f.getY() + 14.0f }, peakLamp, ledRed, 6.0f);
        drawText (g, "PEAK", { f.getRight() - 48.0f, f.getY() + 8.0f, 26.0f, 12.0f },
                  makeFont (8.625f, 0, 0.06f), ink.withAlpha ((juce::uint8) 153), juce::Justification::centredRight);

        // Needle and its shadow; only these follow the opacity.
        const auto fade = unitOpacity (opacity);
        const auto tail = geo.at (needleAngle, 0.45f * radius);
        const auto tip = geo.at (needleAngle, radius + 12.0f);
        const juce::Point<float> shadowOffset (3.0f, 3.0f);

        // The shadow's strength scales with the same fade as the needle, so both vanish together;
        // at full opacity its alpha is 41.
        g.setColour (juce::Colours::black.withAlpha (alphaByte (0.16f * fade)));
        g.drawLine ({ tail + shadowOffset, tip + shadowOffset }, 1.6f);
        g.setColour (juce::Colour (needleRgb).withAlpha (alphaByte (fade)));
        g.drawLine ({ tail, tip }, 1.5f);

        // Hub: the clip leaves only its dome at the bottom of the face.
        const juce::Rectangle<float> hub (cx - f.getWidth() * 0.25f, f.getY() + 0.86f * f.getHeight(),
                                          f.getWidth() * 0.5f, 0.4f * f.getHeight());
        // Drawn after the needle so that it covers whatever part of the tail reaches down to it.
        g.setColour (hubColour);
        g.fillEllipse (hub);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 20));
        g.drawEllipse (hub.reduced (0.5f), 1.0f);

        // Glass: a vignette towards the corners and a sheen over the top.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0), cx, f.getY() + f.getHeight() * 0.5f,
                                                 juce::Colours::black.withAlpha ((juce::uint8) 46), f.getX(), f.getY(), true));
        g.fillRect (f);

        const auto sheenHeight = 0.45f * f.getHeight();
        g.setGradientFill (vertical (juce::Colours::white.withAlpha ((juce::uint8) 46), f.getY(),
                                     juce::Colours::white.withAlpha ((juce::uint8) 0), f.getY() + sheenHeight));
        g.fillRect (f.withHeight (sheenHeight));
    }

    float unitClamp (float v) noexcept
    {
        // NaN reads as empty: a broken level shows silence, not a full bar.
        return v > 0.0f ? juce::jmin (v, 1.0f) : 0.0f;
    }
}

float vuAngleForDb (float db)
{
    // A level that is not a number rests at the bottom stop, like silence.
    const auto amplitude = std::isnan (db) ? 0.0f : std::pow (10.0f, db / 20.0f);
    // -20 dB is amplitude 0.1 and gives 0; +3 dB gives 1. At 0 dB this is 0.9 / 1.3125 = 0.686, an
    // angle of about 0.3. Silence would give -0.076 and is held at -0.04, just below the first
    // mark.
    const auto pos = juce::jlimit (-0.04f, 1.04f, (amplitude - 0.1f) / (std::pow (10.0f, 0.15f) - 0.1f));
    return halfSweep * (2.0f * pos - 1.0f);
}

float upwardAngleForDb (float liftDb)
{
    // The comparison is false for NaN as well as for negative lifts, so both rest at 0 and the
    // square root never sees a negative number.
    const auto v = liftDb > 0.0f ? juce::jmin (liftDb, 20.0f) : 0.0f;
    return 1.6f * std::sqrt (v / 20.0f) - halfSweep;
}

void drawVuMeter (juce::Graphics& g, juce::Rectangle<float> bounds, float valueDb, bool peakLamp,
                  const juce::String& caption, float opacity)
{
    drawFace (g, bounds, Scale::level, vuAngleForDb (valueDb), peakLamp, caption, opacity);
}

void drawUpwardMeter (juce::Graphics& g, juce::Rectangle<float> bounds, float liftDb, bool peakLamp, float opacity)
{
    drawFace (g, bounds, Scale::upward, upwardAngleForDb (liftDb), peakLamp, {}, opacity);
}

int ledBarLitCount (float level)
{
    // A level of 0.5 gives 6, which lights segments 0 to 5.
    return juce::roundToInt (unitClamp (level) * 12.0f);
}

int ledBarPeakIndex (float peak)
{
    // One less than the count, as segments are numbered from 0: a peak of 0.5 gives 5, the topmost
    // segment a level of 0.5 lights. An empty peak gives -1.
    return juce::roundToInt (unitClamp (peak) * 12.0f) - 1;
}

void drawLedBar (juce::Graphics& g, juce::Rectangle<float> b, float level, float peak, juce::Colour colour)
{
    if (! detail::isDrawable (b))
        return;

    // Twelve segments and eleven gaps of 2 fill the bar exactly.
    const auto segmentHeight = (b.getHeight() - 22.0f) / 12.0f;

    // Heights of 22 or less are used up by the gaps; the negated test also stops on NaN.
    if (! (segmentHeight > 0.0f))
        return;

    const auto n = ledBarLitCount (level);
    const auto p = ledBarPeakIndex (peak);

    for (int i = 0; i < 12; ++i)
    {
        // Counts up from the bottom. With a height of 142 each segment is 10 high, and segment 11
        // starts 120 + 22 above the bottom, exactly at the top edge.
        const auto y = b.getBottom() - (float) (i + 1) * segmentHeight - 2.0f * (float) i;
        const auto c = i >= 10 ? meterRed : colour;
        const juce::Rectangle<float> segment (b.getX(), y, b.getWidth(), segmentHeight);

        // The held peak lights one segment on its own above the level. Index 0 is left out, so a
        // tiny peak doesn't keep the lowest segment lit.
        if (i < n || (i == p && p > 0))
        {
            // A faint, slightly larger rectangle goes down first as a glow; the solid segment is
            // then painted over it.
            g.setColour (c.withAlpha ((juce::uint8) 46));
            g.fillRoundedRectangle (detail::rect (b.getX() - 1.5f, y - 1.5f, b.getWidth() + 3.0f, segmentHeight + 3.0f), 2.0f);
            g.setColour (c.withAlpha ((juce::uint8) 255));
        }
        else
        {
            g.setColour (c.withAlpha ((juce::uint8) 26));
        }

        g.fillRoundedRectangle (segment, 1.0f);
    }
}

} // namespace ln27ui
