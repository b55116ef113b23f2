// Writes a PNG of every drawing function of the kit, in both skins, at the editor's largest
// scale (2x), into the review folder. Each render is also checked to have drawn something.

#include "ReviewRender.h"

#include "ui/DrawKit.h"
#include "ui/Fonts.h"
#include "ui/Keycaps.h"
#include "ui/MeterFaces.h"
#include "ui/Skin.h"

#include <gtest/gtest.h>

using namespace ln27ui;

namespace
{

// Multiplies only the pixel size of the image and is handed to the renderer; coordinates inside
// the paint functions stay in design units, so a 380 by 200 sheet becomes 760 by 400 pixels.
constexpr float scale = 2.0f;

// Filled by brace initialisation in sheets(), so the order of the fields matters.
struct Sheet
{
    // Becomes the stem of the PNG name and labels a failed check, so keep it unique. The pointer
    // is not owned; string literals satisfy that because they last as long as the program.
    const char* name;
    int width, height;   // design units
    std::function<void (juce::Graphics&)> paint;
};

// Panel first, so each sheet shows its pieces on the surface they sit on in the editor.
void onPanel (juce::Graphics& g, int w, int h)
{
    drawPanel (g, { 0.0f, 0.0f, (float) w, (float) h }, 8.0f);
}

// Builds the list without drawing anything. The paint functions capture nothing and read skin
// colours only when they run, which lets one list serve both skins. A colour read out here instead
// would stay fixed at the skin selected when the list was built.
std::vector<Sheet> sheets()
{
    std::vector<Sheet> s;

    // The panel is the subject here, so it is inset by 10 units on each side instead of going
    // through onPanel, which would fill the sheet to its edges.
    s.push_back ({ "kit_panel", 380, 200, [] (juce::Graphics& g)
    {
        drawPanel (g, { 10.0f, 10.0f, 360.0f, 180.0f }, 8.0f);
    } });

    s.push_back ({ "kit_section_header", 380, 90, [] (juce::Graphics& g)
    {
        onPanel (g, 380, 90);
        drawSectionHeader (g, { 20.0f, 14.0f, 340.0f, 9.0f }, "COMPRESSOR", 1.0f);
        drawSectionHeader (g, { 20.0f, 40.0f, 160.0f, 9.0f }, "OUTPUT", 1.0f);
        // An empty title, to show the header with no text beside the titled one.
        drawSectionHeader (g, { 200.0f, 40.0f, 160.0f, 9.0f }, {}, 1.0f);
        drawSectionHeader (g, { 20.0f, 66.0f, 340.0f, 9.0f }, "FADED TO 0.4", 0.4f);
    } });

    s.push_back ({ "kit_screen_glass_halo", 380, 70, [] (juce::Graphics& g)
    {
        onPanel (g, 380, 70);
        const juce::Rectangle<float> screen (20.0f, 15.0f, 340.0f, 40.0f);
        // Order matters: the screen goes down first, then the text, and the glass last so that it
        // lies over both. The two texts share one rectangle, inset 14 units at each end, and stay
        // apart through opposite justification.
        drawScreen (g, screen, 4.0f);
        drawHaloText (g, "DRUM BUS", screen.reduced (14.0f, 0.0f), makeFont (17.0f, 2, 0.08f), creamAccent,
                      juce::Justification::centredLeft);
        drawHaloText (g, withTrueMinus ("-12.5 dB"), screen.reduced (14.0f, 0.0f), makeFont (13.0f, 0, 0.02f), creamAccent,
                      juce::Justification::centredRight);
        drawGlass (g, screen, 4.0f);
    } });

    s.push_back ({ "kit_text", 380, 60, [] (juce::Graphics& g)
    {
        onPanel (g, 380, 60);
        drawText (g, "VORN COMPRESSOR", { 20.0f, 8.0f, 340.0f, 24.0f }, makeFont (20.0f, 2, 0.08f), skin.textBright,
                  juce::Justification::centredLeft);
        drawText (g, withTrueMinus ("Threshold -20.0 dB  Ratio 4:1  Attack 10 ms"), { 20.0f, 32.0f, 340.0f, 18.0f },
                  makeFont (11.0f, 0, 0.0f), skin.textNormal, juce::Justification::centredLeft);
    } });

    s.push_back ({ "kit_leds", 200, 40, [] (juce::Graphics& g)
    {
        onPanel (g, 200, 40);
        const float d[] = { 4.5f, 5.5f, 6.0f, 10.0f };
        for (int i = 0; i < 4; ++i)
        {
            // Each column shows one diameter, lit above and unlit below, with centres 45 units
            // apart at x = 25, 70, 115 and 160.
            drawLed (g, { 25.0f + 45.0f * (float) i, 14.0f }, true, ledRed, d[i]);
            drawLed (g, { 25.0f + 45.0f * (float) i, 30.0f }, false, ledRed, d[i]);
        }
    } });

    s.push_back ({ "kit_logo", 120, 120, [] (juce::Graphics& g)
    {
        onPanel (g, 120, 120);
        drawLogo (g, { 60.0f, 60.0f }, 25.0f);
    } });

    s.push_back ({ "meter_vu", 640, 420, [] (juce::Graphics& g)
    {
        onPanel (g, 640, 420);
        drawVuMeter (g, { 14.0f, 14.0f, 300.0f, 188.0f }, -20.0f, false, {}, 1.0f);
        drawVuMeter (g, { 326.0f, 14.0f, 300.0f, 188.0f }, 0.0f, true, "OUTPUT", 1.0f);
        drawVuMeter (g, { 14.0f, 218.0f, 300.0f, 188.0f }, -6.0f, false, "COMP OUT: 0.5", 0.5f);
        // A reading far beyond those of the other three meters, to show how the face copes with an
        // extreme value.
        drawVuMeter (g, { 326.0f, 218.0f, 300.0f, 188.0f }, 1000.0f, true, {}, 1.0f);
    } });

    s.push_back ({ "meter_upward", 640, 216, [] (juce::Graphics& g)
    {
        onPanel (g, 640, 216);
        drawUpwardMeter (g, { 14.0f, 14.0f, 300.0f, 188.0f }, 5.0f, false, 1.0f);
        drawUpwardMeter (g, { 326.0f, 14.0f, 300.0f, 188.0f }, 12.0f, true, 1.0f);
    } });

    s.push_back ({ "meter_ledbar", 200, 200, [] (juce::Graphics& g)
    {
        onPanel (g, 200, 200);
        // The second value of each pair is never below the first; the pairs include both ends of
        // the range, 0 and 1.
        const float levels[][2] = { { 0.0f, 0.0f }, { 0.5f, 0.75f }, { 0.85f, 0.95f }, { 1.0f, 1.0f }, { 0.2f, 0.4f } };
        for (int i = 0; i < 5; ++i)
            drawLedBar (g, { 16.0f + 36.0f * (float) i, 16.0f, 18.0f, 168.0f }, levels[i][0], levels[i][1], creamAccent);
    } });

    s.push_back ({ "keycap", 400, 110, [] (juce::Graphics& g)
    {
        onPanel (g, 400, 110);
        struct K { const char* text; bool hi, down, enabled, led, lit; int arrow; };
        const K keys[] = {
            { "UNDO", false, false, true, false, false, 0 }, { "HOVER", true, false, true, false, false, 0 },
            { "DOWN", false, true, true, false, false, 0 },  { "OFF", false, false, false, false, false, 0 },
            { "COMP", false, false, true, true, true, 0 },   { "BYPASS", false, false, true, true, false, 0 },
            { "", false, false, true, false, false, -1 },    { "", true, false, true, false, false, 1 },
        };
        for (int i = 0; i < 8; ++i)
        {
            const auto& k = keys[i];
            // Four keys to a row: i = 5 gives column 1, row 1, so x = 110 and y = 60. The second
            // row ends at y = 86, just above the long label drawn at 88.
            const juce::Rectangle<float> b (14.0f + 96.0f * (float) (i % 4), 14.0f + 46.0f * (float) (i / 4), 84.0f, 26.0f);
            drawKeycap (g, b, k.text, k.hi, k.down, k.enabled, k.led, k.lit, k.arrow, 8.5f, ledRed);
        }
        // Narrower than the grid keys (60 units against 84) and in larger type, so the label
        // cannot fit at its natural width.
        drawKeycap (g, { 14.0f, 88.0f, 60.0f, 16.0f }, "A LABEL THAT IS FAR TOO LONG", false, false, true, false, false, 0, 9.5f, ledRed);
    } });

    s.push_back ({ "keyrow", 400, 120, [] (juce::Graphics& g)
    {
        onPanel (g, 400, 120);
        const juce::StringArray ratios { "1.5:1", "2:1", "4:1", "8:1", "SLAM" };
        // The predicate marks index 2, while the separate index argument names key 3, so the two
        // states show on different keys. The next row passes -1, which matches no key.
        drawKeyRow (g, { 14.0f, 14.0f, 372.0f, 24.0f }, ratios, [] (int i) { return i == 2; }, 3, 8.5f);
        drawKeyRow (g, { 14.0f, 50.0f, 372.0f, 20.0f }, { "OFF", "LINK", "AUTO" }, [] (int i) { return i == 0; }, -1, 8.5f);
        drawKeyRow (g, { 14.0f, 82.0f, 372.0f, 16.0f }, { "OUT", "IN" }, [] (int i) { return i == 1; }, 0, 8.0f);
    } });

    s.push_back ({ "selector_row", 400, 80, [] (juce::Graphics& g)
    {
        onPanel (g, 400, 80);
        const juce::StringArray voices { "WARM", "NEUTRAL", "BITE" };
        drawSelectorRow (g, { 14.0f, 14.0f, 372.0f, 22.0f }, voices, [] (int i) { return i == 1; }, -1, false);
        drawSelectorRow (g, { 14.0f, 46.0f, 372.0f, 22.0f }, voices, [] (int i) { return i == 1; }, 2, true);
    } });

    return s;
}

class DrawKitReview : public ::testing::Test
{
protected:
    // The selected skin outlives a test, and the loop below ends on the light one. Going back to
    // dark here, even after a failed check, keeps later tests in the same process from inheriting
    // it.
    void TearDown() override { selectSkin (false); }
    // Holds the shared Fonts object for the whole test, TearDown included, so it is not destroyed
    // and rebuilt between sheets.
    juce::SharedResourcePointer<Fonts> fonts;
};

} // namespace

TEST_F (DrawKitReview, WritesEverySheetInBothSkins)
{
    for (const auto& sheet : sheets())
    {
        for (const bool light : { false, true })
        {
            // Must come before the render, since the paint functions pick up the skin as they
            // draw.
            selectSkin (light);
            const auto background = juce::Colour (0xff000000);
            const auto image = ln27test::renderImage ((int) ((float) sheet.width * scale), (int) ((float) sheet.height * scale), background,
                                                      sheet.paint, scale);

            // Samples every third pixel in both directions, about a ninth of the image, to keep
            // the count quick. For 760 by 400 pixels that is 254 by 134 samples, of which at least
            // 11 must differ from the background.
            int drawn = 0;
            for (int y = 0; y < image.getHeight(); y += 3)
                for (int x = 0; x < image.getWidth(); x += 3)
                    drawn += image.getPixelAt (x, y) != background ? 1 : 0;
            // EXPECT rather than ASSERT, so one failing sheet does not stop the others from being
            // rendered and written.
            EXPECT_GT (drawn, 10) << sheet.name;

            // The suffix keeps the two skins apart, as in kit_panel_dark and kit_panel_light.
            const auto name = juce::String (sheet.name) + (light ? "_light" : "_dark");
            EXPECT_TRUE (ln27test::writeReviewPng (image, name)) << name;
        }
    }
}
