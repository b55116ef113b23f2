/*
 * Checks the look and feel and the knob by painting them into off-screen images and probing pixels
 * whose positions follow from the geometry. Many tests hand a Graphics straight to the look's
 * drawing methods; others put components in a desktop host, and some of those drive a simulated
 * mouse. Skin colours come from the global ln27ui::skin, which is read at paint time, so a skin
 * has to be selected before an image is rendered and before its expected colour is read. Tests
 * written with TEST_P run once in each skin, those written with TEST run once.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "ReviewRender.h"

#include "ui/DrawKit.h"
#include "ui/Fonts.h"
#include "ui/JuceCompat.h"
#include "ui/Knob.h"
#include "ui/Look.h"
#include "ui/Skin.h"

#include <cmath>

using namespace ln27test;

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    // Angles are radians clockwise from 12 o'clock, as JUCE's rotary sliders use them. 1.25 pi is
    // 225 degrees, or 7:30; 2.75 pi is 495 degrees, one full turn past 135, or 4:30. The end goes
    // beyond 2 pi so that it stays greater than the start: the sweep is 1.5 pi, and position 0.5
    // lands on exactly 2 pi, straight up.
    constexpr float arcStart = 1.25f * pi;
    constexpr float arcEnd = 2.75f * pi;

    // A knob with "dia" 54 drawn at (0, 0, 90, 76): R 27, centre (45, 30), cap radius c 20.14.
    juce::Image renderKnob (ln27ui::Look& look, juce::Slider& knob, float pos, juce::Colour background)
    {
        // The position is passed in, so a test need not set a slider value. The enabled state, the
        // hover state and "dia" are still taken from the knob at the moment of the call, which is
        // why changing the knob between two calls is enough to compare two states.
        return renderImage (90, 76, background, [&] (juce::Graphics& g)
        {
            look.drawRotarySlider (g, 0, 0, 90, 76, pos, arcStart, arcEnd, knob);
        });
    }

    // JUCE answers a coordinate outside the image with transparent black rather than failing, so a
    // probe that misses the image shows up as a colour mismatch.
    juce::Colour px (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

    // The parameter is the skin: false runs a test in the dark one, true in the light one.
    struct LookTest : ::testing::TestWithParam<bool>
    {
        bool light() const { return GetParam(); }
        // Members are built in declaration order, so the skin is already selected when the look
        // below it is constructed.
        ScopedSkin skinScope { GetParam() };
        ln27ui::Look look;
    };

    // GoogleTest appends this to each test's name. It must be unique per parameter and hold only
    // letters, digits and underscores.
    std::string skinParamName (const ::testing::TestParamInfo<bool>& info) { return skinName (info.param); }
}

//==============================================================================
TEST (Look, SetsEveryColourIdItNames)
{
    ln27ui::Look look;

    // The colours are written as literals, not taken from the drawing code's constants, so that a
    // change to a shared constant fails here instead of altering both sides of the comparison.
    const struct { int id; juce::uint32 argb; } table[] =
    {
        { juce::ResizableWindow::backgroundColourId,      0xff222428 },
        { juce::PopupMenu::backgroundColourId,            0xff1d1f23 },
        { juce::PopupMenu::textColourId,                  0xffe6e9ee },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff34373d },
        { juce::PopupMenu::highlightedTextColourId,       0xfff3e3c3 },
        { juce::PopupMenu::headerTextColourId,            0xffb4bac2 },
        { juce::ComboBox::textColourId,                   0xffe6e9ee },
        { juce::ComboBox::backgroundColourId,             0xff3c4048 },
        { juce::ComboBox::outlineColourId,                0xff545a63 },
        { juce::ComboBox::arrowColourId,                  0xffb4bac2 },
        { juce::Label::textColourId,                      0xffe6e9ee },
        { juce::TextEditor::backgroundColourId,           0xff0b0d0e },
        { juce::TextEditor::textColourId,                 0xffe6e9ee },
        { juce::TextEditor::highlightColourId,            0xff34373d },
        { juce::TextEditor::highlightedTextColourId,      0xfff3e3c3 },
        { juce::TextEditor::outlineColourId,              0xff545a63 },
        { juce::TextEditor::focusedOutlineColourId,       0xfff3e3c3 },
        { juce::CaretComponent::caretColourId,            0xfff3e3c3 },
        { juce::AlertWindow::backgroundColourId,          0xff1d1f23 },
        { juce::AlertWindow::textColourId,                0xffe6e9ee },
        { juce::AlertWindow::outlineColourId,             0xff545a63 },
        { juce::TextButton::buttonColourId,               0xff3c4048 },
        { juce::TextButton::textColourOffId,              0xffe6e9ee },
        { juce::TooltipWindow::backgroundColourId,        0xff1d1f23 },
        { juce::TooltipWindow::textColourId,              0xffe6e9ee },
        { juce::BubbleComponent::backgroundColourId,      0xff1d1f23 },
        { juce::BubbleComponent::outlineColourId,         0xff545a63 },
        { juce::Slider::textBoxTextColourId,              0xffe6e9ee },
        { juce::Slider::textBoxBackgroundColourId,        0x00000000 },
        { juce::Slider::textBoxOutlineColourId,           0x00000000 },
        { juce::Slider::textBoxHighlightColourId,         0xff34373d },
    };

    // Ties the table to a fixed size: a row lost in an edit fails here, where the loop would
    // simply check one colour fewer.
    EXPECT_EQ (std::size (table), 31u);
    for (auto& row : table)
    {
        // findColour falls back to a default colour for an ID that was never set, so this check
        // tells a missing ID from a wrong colour.
        EXPECT_TRUE (look.isColourSpecified (row.id)) << std::hex << row.id;
        EXPECT_EQ (look.findColour (row.id).getARGB(), row.argb) << std::hex << row.id;
    }
}

TEST (Look, FontsComeFromTheEmbeddedTypefaces)
{
    ln27ui::Look look;
    juce::TextButton button ("B");
    juce::ComboBox box;
    ln27ui::Knob knob ("tip");

    // Fonts are compared with Font's own ==, which covers name, style, height and spacing. The
    // text button is asked at height 40 and still has to answer 12, so its size does not scale
    // with the button.
    const struct { const char* use; juce::Font got, expected; } table[] =
    {
        { "text button",     look.getTextButtonFont (button, 40),  ln27ui::makeFont (12.0f, 2, 0.08f) },
        { "alert title",     look.getAlertWindowTitleFont(),       ln27ui::makeFont (17.0f, 2, 0.0f) },
        { "alert message",   look.getAlertWindowMessageFont(),     ln27ui::makeFont (14.0f, 0, 0.0f) },
        { "alert font",      look.getAlertWindowFont(),            ln27ui::makeFont (13.0f, 1, 0.0f) },
        { "popup menu",      look.getPopupMenuFont(),              ln27ui::makeTypefaceFont (14.0f, false, 0.0f) },
        { "combo box",       look.getComboBoxFont (box),           ln27ui::makeFont (15.0f, 1, 0.0f) },
        { "slider bubble",   look.getSliderPopupFont (knob),       ln27ui::makeTypefaceFont (13.0f, true, 0.0f) },
    };

    for (auto& row : table)
        EXPECT_TRUE (row.got == row.expected) << row.use << ": " << row.got.getTypefaceName() << " "
                                              << row.got.getTypefaceStyle() << " " << row.got.getHeight();

    // Bold and Regular really differ, so the table above tells them apart.
    EXPECT_FALSE (ln27ui::makeFont (12.0f, 2, 0.0f) == ln27ui::makeFont (12.0f, 0, 0.0f));
    EXPECT_EQ (look.getSliderPopupPlacement (knob), juce::BubbleComponent::above);
    // The same 5 units appear as "2 * 5" in the window size and as the first row's offset in the
    // real popup menu test below, so the two have to change together.
    EXPECT_EQ (look.getPopupMenuBorderSize(), 5);
}

TEST (Look, SliderTextBoxFontJustificationAndEditingColours)
{
    ln27ui::Look look;
    ln27ui::Knob knob ("tip");
    // Setting the look makes the slider rebuild its text box through it. The label must therefore
    // be searched for after this call: one found earlier would have been replaced.
    knob.setLookAndFeel (&look);

    juce::Label* label = nullptr;
    // Slider gives no access to its text box, so the label is picked out of the children by type.
    for (auto* child : knob.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;

    ASSERT_NE (label, nullptr);
    EXPECT_TRUE (label->getFont() == ln27ui::makeTypefaceFont (13.0f, false, 0.0f));
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
    // These are asked of the label itself, because the colours are set for a slider's text box
    // alone. The look's general label text colour in the first table is 0xffe6e9ee, which is not
    // what an idle knob value uses.
    EXPECT_EQ (label->findColour (juce::Label::textColourId), ln27ui::labelGrey);
    EXPECT_EQ (label->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (label->findColour (juce::Label::outlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (label->findColour (juce::Label::textWhenEditingColourId).getARGB(), 0xffe6e9eeu);
    EXPECT_EQ (label->findColour (juce::Label::backgroundWhenEditingColourId).getARGB(), 0xff0b0d0eu);
    EXPECT_EQ (label->findColour (juce::Label::outlineWhenEditingColourId), ln27ui::creamAccent);

    // JUCE requires that no component still points to a look when the look is destroyed, so the
    // link is cut while both exist.
    knob.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_P (LookTest, KnobPointerFollowsTheValueAndDimsWhenDisabled)
{
    ln27ui::Knob knob ("tip");
    // With "dia" set, the radius is half of it, 54 / 2 = 27, whatever the size of the area. The
    // worked coordinates below depend on this value.
    knob.getProperties().set ("dia", 54);
    const auto bg = ln27ui::skin.panelTop;
    const juce::Colour cream (0xfff2f2ee);

    const auto middle = renderKnob (look, knob, 0.5f, bg);
    const auto bottom = renderKnob (look, knob, 0.0f, bg);
    // The first two images have to be rendered before this line, since the enabled state is read
    // at paint time.
    knob.setEnabled (false);
    const auto middleOff = renderKnob (look, knob, 0.5f, bg);

    // At 0.5 the fin points straight up: the pointer line runs from 0.65 c to 0.95 c above the
    // centre, y 10.9 to 16.9, and 2.7 wide about x 45.
    EXPECT_LE (colourDistance (px (middle, 45, 13), cream), 3);
    EXPECT_LE (colourDistance (px (middle, 44, 11), cream), 3);
    // At 0 it points to 7:30, where 0.8 c lands on (33.6, 41.4); the top is then bare.
    EXPECT_LE (colourDistance (px (bottom, 33, 41), cream), 3);
    // A bare pixel here shows that the pointer moved, and was not just drawn a second time at the
    // bottom left.
    EXPECT_LE (colourDistance (px (bottom, 45, 11), bg), 3);
    // The counterpart for the other position: the 7:30 pixel is far from cream while the pointer
    // is up, so the match at 0 cannot come from something that is cream at both positions.
    EXPECT_GT (colourDistance (px (middle, 33, 41), cream), 100);

    // Disabled, the pointer line is drawn at alpha 102 over the dark fin.
    const auto dim = px (middleOff, 45, 13);
    // Alpha 102 is 0.4, so cream's red of 242 contributes about 97. The remaining 0.6 lets the fin
    // through, and the range of 105 to 130 leaves 8 to 33 for it. A pointer at full strength would
    // give about 242 and a missing one far less than 105.
    EXPECT_GE (dim.getRed(), 105);
    EXPECT_LE (dim.getRed(), 130);

    // The fin itself (0.3 c below the centre) does not change with the enabled state.
    EXPECT_EQ (px (middleOff, 45, 36), px (middle, 45, 36));

    // At 1 the pointer reaches 4:30, where 0.8 c lands on (56.4, 41.4).
    knob.setEnabled (true);
    const auto top = renderKnob (look, knob, 1.0f, bg);
    EXPECT_LE (colourDistance (px (top, 56, 41), cream), 3);
}

TEST_P (LookTest, KnobTicksInTheSkinAtFourTenthsWhenDisabled)
{
    ln27ui::Knob knob ("tip");
    knob.getProperties().set ("dia", 54);
    const auto bg = ln27ui::skin.panelTop;
    // The ticks take their colour from the skin, unlike the pointer, which is the same cream in
    // both.
    const auto tick = ln27ui::skin.textNormal;

    const auto on = renderKnob (look, knob, 0.5f, bg);
    knob.setEnabled (false);
    const auto off = renderKnob (look, knob, 0.5f, bg);

    // Tick 0 at 7:30, radius R - 3.5: (28.4, 46.6); tick 5 at 12 o'clock between y 3.5 and 8; and
    // nothing between ticks 0 and 1 at that radius.
    struct Probe { int x, y; float enabledAlpha, disabledAlpha; } probes[] =
    {
        { 28, 46, 242.0f, 97.0f },
        { 44, 5,  191.0f, 76.0f },
    };

    for (auto& p : probes)
    {
        // mixFraction tells how far the pixel has moved from the background towards the tick
        // colour, so the same limits work in both skins.
        const auto fOn = mixFraction (px (on, p.x, p.y), bg, tick);
        const auto fOff = mixFraction (px (off, p.x, p.y), bg, tick);
        // More than half proves that the probe really lies on a tick. It also keeps the division
        // below away from zero.
        EXPECT_GT (fOn, 0.5f) << p.x << "," << p.y;
        // Antialiasing can only weaken a tick, so its alpha is the upper limit. Tick 5 at 191 of
        // 255 may reach 0.749, plus 0.03 for rounding.
        EXPECT_LE (fOn, p.enabledAlpha / 255.0f + 0.03f) << p.x << "," << p.y;
        // Both images cover the pixel to the same extent, so dividing them cancels the
        // antialiasing and leaves the ratio of the alphas: 97 / 242 is 0.401 and 76 / 191 is
        // 0.398, the four tenths in the test's name.
        EXPECT_NEAR (fOff / fOn, p.disabledAlpha / p.enabledAlpha, 0.06f) << p.x << "," << p.y;
    }

    // Tick 5 sits at half the sweep, so ticks are 1.5 pi / 10 = 0.15 pi apart and half a step is
    // 0.075 pi. Screen y grows downwards, hence the minus before the cosine. At radius 23.5 this
    // gives about (25.0, 42.3), which is pixel (24, 42).
    const auto between = juce::Point<float> (45.0f, 30.0f)
                       + juce::Point<float> (std::sin (arcStart + 0.075f * pi), -std::cos (arcStart + 0.075f * pi)) * 23.5f;
    EXPECT_LE (colourDistance (px (on, (int) between.x, (int) between.y), bg), 2);
}

TEST_P (LookTest, KnobWithoutDiameterDrawsFromItsBounds)
{
    ln27ui::Knob knob ("tip");
    // No "dia" is set here, so the radius has to come from the area. Width and height differ on
    // purpose: taking the height would give (80 - 6) / 2 = 37 and move the pointer off the probed
    // pixel.
    const auto image = renderImage (60, 80, ln27ui::skin.panelTop, [&] (juce::Graphics& g)
    {
        look.drawRotarySlider (g, 0, 0, 60, 80, 0.5f, arcStart, arcEnd, knob);
    });

    // R = (60 - 6) / 2 = 27, centred at (30, 40): the pointer crosses (30, 23.9).
    EXPECT_LE (colourDistance (px (image, 30, 23), juce::Colour (0xfff2f2ee)), 3);

    // Bad sizes and values draw nothing and do not fail.
    for (auto dia : { juce::var ("abc"), juce::var (-5), juce::var (std::numeric_limits<double>::infinity()) })
    {
        // One value of each awkward kind: text that is not a number, a negative number and an
        // infinite one. The images are thrown away, as getting through the calls is all that is
        // tested.
        knob.getProperties().set ("dia", dia);
        renderImage (60, 80, juce::Colours::black, [&] (juce::Graphics& g)
        {
            look.drawRotarySlider (g, 0, 0, 60, 80, 0.5f, arcStart, arcEnd, knob);
            // By the bounds formula a 4 by 4 area gives (4 - 6) / 2 = -1, a negative radius, and
            // the NaN position would spread into every angle worked out from it.
            look.drawRotarySlider (g, 0, 0, 4, 4, std::numeric_limits<float>::quiet_NaN(), arcStart, arcEnd, knob);
            look.drawRotarySlider (g, 0, 0, 0, 0, 0.5f, arcStart, arcEnd, knob);
        });
    }
}

TEST_P (LookTest, CornerResizerDotsBrightenUnderTheMouse)
{
    auto draw = [&] (bool over, bool dragging)
    {
        return renderImage (20, 20, juce::Colours::black, [&] (juce::Graphics& g)
        {
            look.drawCornerResizer (g, 20, 20, over, dragging);
        });
    };

    const auto idle = draw (false, false);
    const auto over = draw (true, false);
    const auto dragging = draw (false, true);

    // Dots with their top-left corners at (13, 13), (8, 13) and (13, 8); nothing at (8, 8).
    for (auto [x, y] : { std::pair { 13, 13 }, { 8, 13 }, { 13, 8 } })
    {
        // The dots are translucent and may cover a pixel only in part, so the test measures their
        // share of resizerGrey and not a fixed colour.
        const auto fIdle = mixFraction (px (idle, x, y), juce::Colours::black, ln27ui::resizerGrey);
        EXPECT_GT (fIdle, 0.1f);
        // Alpha 89 when idle and 204 when lively give a ratio of about 2.29. Dividing cancels the
        // partial coverage, which is the same in both images.
        EXPECT_NEAR (mixFraction (px (over, x, y), juce::Colours::black, ln27ui::resizerGrey) / fIdle, 204.0f / 89.0f, 0.25f);
        // Dragging counts as lively even without hover, because the mouse can leave the corner in
        // the middle of a drag.
        EXPECT_EQ (px (over, x, y), px (dragging, x, y));
    }

    // The empty places are probed in the lively image, where a stray dot would be brightest. (8,
    // 8) shows that the dots form a triangle and not a full square.
    for (auto [x, y] : { std::pair { 8, 8 }, { 18, 18 }, { 3, 13 } })
        EXPECT_EQ (px (over, x, y), juce::Colours::black) << x << "," << y;
}

TEST_P (LookTest, ToggleButtonIsAKeycapWithItsLed)
{
    juce::ToggleButton toggle ("IN");
    toggle.setLookAndFeel (&look);
    // The size is part of the test: the LED and body positions below are worked out for a key of
    // 60 by 24.
    toggle.setBounds (0, 0, 60, 24);

    const auto bg = ln27ui::skin.panelTop;
    const auto off = snapshot (toggle, bg);
    // Set without a notification, as only the painted state matters. The "off" snapshot has to be
    // taken before this.
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto on = snapshot (toggle, bg);

    // The LED sits 13 units into the key, on its middle: centre (13.5, 11.25), diameter 5.5.
    EXPECT_LE (colourDistance (px (on, 14, 12), ln27ui::ledRed), 12);
    // The unlit LED is a dark brownish red and not a gap, so the same pixel is checked in both
    // states.
    EXPECT_LE (colourDistance (px (off, 14, 12), juce::Colour (0xff3a2a28)), 12);

    // The key body is the skin's keycap, not JUCE's tick box.
    EXPECT_LE (colourDistance (px (off, 50, 3), ln27ui::skin.keyTop), 20);

    toggle.setLookAndFeel (nullptr);
}

TEST_P (LookTest, SliderLabelShowsATrueMinusAndNothingWhileEdited)
{
    ln27ui::Knob knob ("tip");
    knob.setLookAndFeel (&look);
    knob.setRange (-24.0, 24.0, 0.1);
    // The look has to turn the hyphen this function produces into a true minus when it draws. The
    // function itself keeps the plain ASCII text.
    knob.textFromValueFunction = [] (double v) { return juce::String (v, 1) + " dB"; };
    knob.setValue (-3.0, juce::dontSendNotification);
    // Assigning textFromValueFunction does not refresh the text box by itself; this call makes the
    // label show the new format.
    knob.updateText();
    DesktopHost host (knob, 90, 100);

    juce::Label* label = nullptr;
    for (auto* child : knob.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);
    // Fixes the starting point: the label holds a hyphen, so a true minus in the image can only
    // come from the drawing.
    ASSERT_EQ (label->getText(), "-3.0 dB");

    const auto w = label->getWidth(), h = label->getHeight();
    const auto bounds = label->getLocalBounds().toFloat();
    // The idle colour depends on the skin, and the wrong one would fail the exact comparison below
    // even if the text were right.
    const auto idle = light() ? ln27ui::skin.textNormal : ln27ui::labelGrey;

    auto viaLook = renderImage (w, h, juce::Colours::black, [&] (juce::Graphics& g) { look.drawLabel (g, *label); });
    auto withMinus = renderImage (w, h, juce::Colours::black, [&] (juce::Graphics& g)
    {
        ln27ui::drawText (g, ln27ui::withTrueMinus ("-3.0 dB"), bounds, label->getFont(), idle, juce::Justification::centred);
    });
    auto withHyphen = renderImage (w, h, juce::Colours::black, [&] (juce::Graphics& g)
    {
        ln27ui::drawText (g, "-3.0 dB", bounds, label->getFont(), idle, juce::Justification::centred);
    });

    // Compares exactly, pixel by pixel, and stops at the first difference. Both images must be
    // equally large, since only a's size is used for the loops.
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    EXPECT_TRUE (same (viaLook, withMinus));
    // Guards the check above: if the font drew both signs alike, the match with the true minus
    // would prove nothing.
    EXPECT_FALSE (same (viaLook, withHyphen));
    // Code that reads or parses the value's text still gets the hyphen.
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "-3.0 dB");   // the value's own text is untouched

    // Lively while the mouse is over the knob.
    {
        Mouse mouse (host);
        // This point is the middle of the dial, not the label: hovering anywhere on the knob is
        // meant to brighten its value.
        mouse.move ({ 45.0f, 30.0f });
        const auto lively = light() ? ln27ui::skin.textBright : juce::Colour (0xffe6e9ee);
        auto hovered = renderImage (w, h, juce::Colours::black, [&] (juce::Graphics& g) { look.drawLabel (g, *label); });
        auto expected = renderImage (w, h, juce::Colours::black, [&] (juce::Graphics& g)
        {
            ln27ui::drawText (g, ln27ui::withTrueMinus ("-3.0 dB"), bounds, label->getFont(), lively, juce::Justification::centred);
        });
        EXPECT_TRUE (same (hovered, expected));
        // Takes the mouse off the knob again, so that hover does not carry over into the editing
        // check.
        mouse.move ({ -8.0f, -8.0f });
    }

    label->showEditor();
    ASSERT_TRUE (label->isBeingEdited());
    auto editing = renderImage (w, h, juce::Colours::black, [&] (juce::Graphics& g) { look.drawLabel (g, *label); });
    // While the text editor is open it shows the text itself. A label drawn underneath would show
    // through as doubled text, so the look has to leave the image untouched.
    EXPECT_TRUE (same (editing, renderImage (w, h, juce::Colours::black, [] (juce::Graphics&) {})));
    // True discards what is in the editor, so closing it does not write a value back to the knob.
    label->hideEditor (true);

    // A label that is not a slider's is JUCE's.
    juce::Label plain ("p", "-1");
    plain.setBounds (0, 0, 40, 20);
    // The qualified name bypasses virtual dispatch and runs JUCE's own drawing on the same object,
    // with the same colours. That makes it a fair reference for the override.
    auto viaBase = renderImage (40, 20, juce::Colours::black, [&] (juce::Graphics& g) { look.LookAndFeel_V4::drawLabel (g, plain); });
    auto viaOurs = renderImage (40, 20, juce::Colours::black, [&] (juce::Graphics& g) { look.drawLabel (g, plain); });
    EXPECT_TRUE (same (viaBase, viaOurs));

    knob.setLookAndFeel (nullptr);
}

TEST_P (LookTest, KnobFinLightensWhileTheMouseIsOverIt)
{
    ln27ui::Knob knob ("tip");
    knob.getProperties().set ("dia", 54);
    // Hover is found through the component's place on the desktop, so the knob needs a host
    // although the images are still drawn by calling the look directly.
    DesktopHost host (knob, 90, 100);
    Mouse mouse (host);
    const auto bg = ln27ui::skin.panelTop;

    mouse.move ({ -5.0f, -5.0f });
    const auto cold = renderKnob (look, knob, 0.5f, bg);
    mouse.move ({ 45.0f, 30.0f });
    // Stops here if the simulated mouse did not reach the knob. Without this, a failed hover would
    // look like a fault in the drawing.
    ASSERT_TRUE (knob.isMouseOverOrDragging());
    const auto hot = renderKnob (look, knob, 0.5f, bg);
    mouse.move ({ -5.0f, -5.0f });
    const auto coldAgain = renderKnob (look, knob, 0.5f, bg);

    // A fin pixel 0.3 c below the centre: the hot pair is 10 levels lighter at the top, 6 at the bottom.
    const auto dr = px (hot, 45, 36).getRed() - px (cold, 45, 36).getRed();
    // The lightening falls from 10 levels at the top to 6 at the bottom, so the probed pixel
    // should gain something in between. The limits of 4 and 12 leave 2 levels either way for
    // blending and rounding.
    EXPECT_GE (dr, 4);
    EXPECT_LE (dr, 12);
    // The lighter colours must not stick once the mouse has left.
    EXPECT_EQ (px (coldAgain, 45, 36), px (cold, 45, 36));

    // Ticks and the pointer do not change with hover.
    EXPECT_EQ (px (hot, 45, 13), px (cold, 45, 13));
    EXPECT_EQ (px (hot, 44, 5), px (cold, 44, 5));
}

TEST (Look, OneLookFollowsASkinSwitchAtTheNextPaint)
{
    // One look is used for both skins and is never rebuilt. If it stored skin colours when
    // constructed, the second round would still show the first skin.
    ln27ui::Look look;
    ln27ui::Knob knob ("tip");
    knob.getProperties().set ("dia", 54);

    // Paints three things that depend on the skin: a knob tick, an inactive menu row and a
    // separator. Everything is read from ln27ui::skin inside the lambda, so each call follows the
    // skin selected at that moment.
    auto paintBoth = [&]
    {
        const auto bg = ln27ui::skin.panelTop;
        const auto tick = renderKnob (look, knob, 0.5f, bg);
        const auto row = renderImage (200, 26, ln27ui::screenBlack, [&] (juce::Graphics& g)
        {
            look.drawPopupMenuItem (g, { 0, 0, 200, 26 }, false, false, false, false, false, "Drum Bus", {}, nullptr, nullptr);
        });
        const auto separator = renderImage (200, 9, ln27ui::screenBlack, [&] (juce::Graphics& g)
        {
            look.drawPopupMenuItem (g, { 0, 0, 200, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        });
        // Returning the tick as a fraction towards the current textNormal lets one limit serve
        // both skins, though their actual colours differ.
        return std::tuple { mixFraction (tick.getPixelAt (28, 46), bg, ln27ui::skin.textNormal), separator.getPixelAt (100, 4), row };
    };

    ScopedSkin dark (false);
    const auto [darkTick, darkSeparator, darkRow] = paintBoth();
    // Switches in place, with no message to the look or the knob. The next paint alone has to pick
    // up the change.
    ln27ui::selectSkin (true);
    const auto [lightTick, lightSeparator, lightRow] = paintBoth();

    EXPECT_GT (darkTick, 0.5f);
    EXPECT_GT (lightTick, 0.5f);                                   // drawn in the light textNormal
    EXPECT_EQ (darkSeparator, ln27ui::Skin::dark().menuSeparator);
    EXPECT_EQ (lightSeparator, ln27ui::Skin::light().menuSeparator);

    int differing = 0;                                             // inactive text: textDim of each skin
    // The row is drawn over the same black in both skins and its text starts at x 30, so any
    // difference found here comes from the text colour.
    for (int y = 0; y < 26; ++y)
        for (int x = 30; x < 200; ++x)
            differing += darkRow.getPixelAt (x, y) != lightRow.getPixelAt (x, y) ? 1 : 0;
    // If both rows used the same text colour the count would be 0. More than 20 pixels means that
    // the letters as a whole changed.
    EXPECT_GT (differing, 20);
}

TEST (Knob, RepaintsWhenTheMouseEntersAndLeaves)
{
    ln27ui::Look look;
    ln27ui::Knob knob ("tip");
    knob.setLookAndFeel (&look);
    DesktopHost host (knob, 90, 100);
    Mouse mouse (host);
    // The spy counts repaint requests and not finished paints, so no message loop has to run. It
    // is installed after the host has set the knob up.
    auto& spy = RepaintSpy::installOn (knob);

    mouse.move ({ -8.0f, -8.0f });
    // Cleared once the mouse is known to be outside, so that only requests caused by the next move
    // are counted.
    spy.requests = 0;
    mouse.move ({ 45.0f, 30.0f });
    EXPECT_GE (spy.requests, 1);

    spy.requests = 0;
    mouse.move ({ 46.0f, 31.0f });   // moving inside changes nothing the look draws
    EXPECT_EQ (spy.requests, 0);

    mouse.move ({ -8.0f, -8.0f });
    EXPECT_GE (spy.requests, 1);

    knob.setLookAndFeel (nullptr);
}

TEST (Knob, ValueBubbleOpensAboveTheKnobInTheLooksFace)
{
    ln27ui::Look look;
    juce::Component content;
    // The look is set on the parent only. The knob and the bubble have none of their own and
    // inherit it, as JUCE components do.
    content.setLookAndFeel (&look);
    ln27ui::Knob knob ("tip");
    knob.setRange (-24.0, 24.0, 0.1);
    // The two flags show the bubble on drag and on hover. Passing content as the parent makes the
    // bubble its child and not a desktop window, which is why it can be found among the children
    // below.
    knob.setPopupDisplayEnabled (true, true, &content);
    content.addAndMakeVisible (knob);
    knob.setBounds (100, 150, 90, 100);
    DesktopHost host (content, 300, 300);
    Mouse mouse (host);

    mouse.nextClick();
    mouse.move ({ 145.0f, 180.0f });
    // The bubble is looked up and inspected while the button is still held; the release comes at
    // the end.
    mouse.down ({ 145.0f, 180.0f });

    juce::BubbleComponent* bubble = nullptr;
    for (auto* child : content.getChildren())
        if (auto* b = dynamic_cast<juce::BubbleComponent*> (child))
            bubble = b;

    ASSERT_NE (bubble, nullptr);
    EXPECT_TRUE (bubble->isVisible());
    EXPECT_LT (bubble->getBounds().getCentreY(), knob.getY());   // its tip may reach just into the knob
    EXPECT_LE (bubble->getBottom(), knob.getY() + 10);
    // Knob and bubble share the centre line x = 100 + 90 / 2 = 145. The 2 pixels allow for
    // rounding when either width is odd.
    EXPECT_NEAR (bubble->getBounds().getCentreX(), knob.getBounds().getCentreX(), 2);

    // Its body is the look's: screen black inside a panel-border outline.
    const auto face = bubble->createComponentSnapshot (bubble->getLocalBounds());
    writeReviewPng (face, "look-value-bubble");
    // Counts along the middle row instead of probing one pixel, because the value's text crosses
    // it and may cover any single point.
    int black = 0;
    for (int x = 0; x < face.getWidth(); ++x)
        black += face.getPixelAt (x, face.getHeight() / 2) == ln27ui::screenBlack ? 1 : 0;
    EXPECT_GT (black, 4);

    mouse.up ({ 145.0f, 180.0f });
    content.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (Look, TooltipPlacementNearEachEdgeOfTheParent)
{
    const juce::Rectangle<int> parent (0, 0, 400, 300);

    // Right and below, the box starts 12 and 18 from the pointer: (5, 5) gives (17, 23). On the
    // far halves it ends 12 to the left and 8 above: (395, 295) gives 395 - 12 - 100 = 283 and 295
    // - 8 - 30 = 257. The halves are measured within the parent area, so in the last two rows the
    // centre is (300, 200).
    const struct { int w, h; juce::Point<int> pos; juce::Rectangle<int> parentArea, expected; } table[] =
    {
        { 100, 30,  { 5, 5 },     parent, { 17, 23, 100, 30 } },     // top left: below right of the pointer
        { 100, 30,  { 395, 5 },   parent, { 283, 23, 100, 30 } },    // top right: to the left
        { 100, 30,  { 5, 295 },   parent, { 17, 257, 100, 30 } },    // bottom left: above
        { 100, 30,  { 395, 295 }, parent, { 283, 257, 100, 30 } },   // bottom right: above left
        { 100, 30,  { 200, 150 }, parent, { 212, 168, 100, 30 } },   // at the centre counts as the near half
        { 100, 30,  { 201, 151 }, parent, { 89, 113, 100, 30 } },
        { 100, 200, { 5, 140 },   parent, { 17, 100, 100, 200 } },   // too tall below: pushed up inside
        { 100, 30,  { 399, 150 }, parent, { 287, 168, 100, 30 } },
        { 500, 30,  { 5, 5 },     parent, { 0, 23, 400, 30 } },      // wider than the parent: shrunk to it
        { 100, 30,  { 150, 60 },  { 100, 50, 400, 300 }, { 162, 78, 100, 30 } },
        { 100, 30,  { 350, 320 }, { 100, 50, 400, 300 }, { 238, 282, 100, 30 } },
    };

    for (auto& row : table)
        EXPECT_EQ (ln27ui::placeTooltipBox (row.w, row.h, row.pos, row.parentArea), row.expected)
            << row.pos.toString() << " in " << row.parentArea.toString();
}

TEST (Look, TooltipBoundsFollowTheTextLayoutAndStayInside)
{
    ln27ui::Look look;
    const juce::Rectangle<int> parent (0, 0, 500, 400);
    const juce::String shortTip ("Threshold");
    const juce::String longTip ("Input and Output linked: driving harder doesn't get louder. Click to switch Link on or off (Auto is in the GAIN keys).");

    for (auto& text : { shortTip, longTip })
    {
        const auto layout = ln27ui::layoutTooltipText (text);
        EXPECT_LE (layout.getWidth(), 280.0f);

        // The four points near the corners try each direction the box can open in, the last one
        // the exact centre.
        for (auto pos : { juce::Point<int> (2, 2), { 498, 2 }, { 2, 398 }, { 498, 398 }, { 250, 200 } })
        {
            const auto r = look.getTooltipBounds (text, pos, parent);
            // The look has to measure with the same layout it draws. The width is cut to a whole
            // number and 20 added for the margins, the height likewise with 14.
            EXPECT_EQ (r.getWidth(), (int) layout.getWidth() + 20);
            EXPECT_EQ (r.getHeight(), (int) layout.getHeight() + 14);
            EXPECT_TRUE (parent.contains (r)) << r.toString();
        }
    }

    EXPECT_GT (ln27ui::layoutTooltipText (longTip).getNumLines(), 1);   // wraps at 280

    // White shows both the dark body and the corner the rounding leaves bare. The body is probed
    // at y 2, above the text.
    const auto image = renderImage (120, 40, juce::Colours::white, [&] (juce::Graphics& g) { look.drawTooltip (g, shortTip, 120, 40); });
    EXPECT_EQ (image.getPixelAt (60, 2), ln27ui::screenBlack);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::white);   // rounded corner
    // The long text cannot fit into 10 by 10; the call only has to return.
    renderImage (10, 10, juce::Colours::white, [&] (juce::Graphics& g) { look.drawTooltip (g, longTip, 10, 10); });
}

TEST (Look, PopupMenuItemSizes)
{
    ln27ui::Look look;
    const auto font = ln27ui::makeTypefaceFont (14.0f, false, 0.0f);

    // A separator ignores its text and is always 50 by 9. Other rows are as wide as the text,
    // rounded up, plus 54 for the space around it, so an empty text gives exactly 54.
    const struct { const char* text; bool separator; int width, height; } table[] =
    {
        { "",               true,  50, 9 },
        { "Drum Bus",       true,  50, 9 },
        { "",               false, 54, 26 },
        { "Drum Bus",       false, (int) std::ceil (ln27ui::compat::stringWidth (font, "Drum Bus")) + 54, 26 },
        { "Parallel Smash", false, (int) std::ceil (ln27ui::compat::stringWidth (font, "Parallel Smash")) + 54, 26 },
    };

    for (auto& row : table)
    {
        // Starting at -1 shows that both results are really written, since no row expects that
        // value.
        int w = -1, h = -1;
        // The 17 is the standard item height JUCE would pass. The rows expect 26 whatever it is.
        look.getIdealPopupMenuItemSize (row.text, row.separator, 17, w, h);
        EXPECT_EQ (w, row.width) << row.text;
        EXPECT_EQ (h, row.height) << row.text;
    }

    int w = 0, h = 0;
    look.getIdealPopupMenuItemSize ("Drum Bus", false, 17, w, h);
    // The table measures text with the same function as its expected values, so a measurement of 0
    // would pass there. This makes sure that "Drum Bus" really is wider than 30.
    EXPECT_GT (w, 54 + 30);
}

TEST_P (LookTest, PopupMenuBackgroundAndRows)
{
    // Magenta is foreign to the menu's colours, so a spot the background leaves unpainted stands
    // out at once.
    const auto menu = renderImage (200, 100, juce::Colours::magenta, [&] (juce::Graphics& g) { look.drawPopupMenuBackground (g, 200, 100); });
    EXPECT_EQ (px (menu, 100, 50), ln27ui::screenBlack);
    EXPECT_EQ (px (menu, 0, 50), ln27ui::skin.panelBorder);
    EXPECT_EQ (px (menu, 199, 50), ln27ui::skin.panelBorder);
    EXPECT_GT (px (menu, 100, 1).getRed(), px (menu, 100, 50).getRed());   // the faint top line

    // The flags follow drawPopupMenuItem's own order: separator, active, highlighted, ticked. The
    // one fixed to false is the submenu arrow.
    auto row = [&] (int height, bool separator, bool active, bool highlighted, bool ticked)
    {
        return renderImage (200, height, ln27ui::screenBlack, [&] (juce::Graphics& g)
        {
            look.drawPopupMenuItem (g, { 0, 0, 200, height }, separator, active, highlighted, ticked, false,
                                    "Drum Bus", {}, nullptr, nullptr);
        });
    };

    const auto separator = row (9, true, true, false, false);
    EXPECT_EQ (px (separator, 100, 4), ln27ui::skin.menuSeparator);
    // The pixels above and below show a line one pixel thick, and those at x 5 and 195 show that
    // it stops short of both ends.
    for (auto [x, y] : { std::pair { 100, 3 }, { 100, 5 }, { 5, 4 }, { 195, 4 } })
        EXPECT_EQ (px (separator, x, y), ln27ui::screenBlack) << x << "," << y;

    const auto highlighted = row (26, false, true, true, false);
    EXPECT_EQ (px (highlighted, 6, 13), juce::Colour (0xff141c17));
    EXPECT_EQ (px (highlighted, 20, 13), juce::Colour (0xff141c17));
    // The highlight is inset: x 1 is still bare while x 6 is filled.
    EXPECT_EQ (px (highlighted, 1, 13), ln27ui::screenBlack);

    // Ticked but inactive: the LED shows, the highlight does not.
    const auto tickedInactive = row (26, false, false, true, true);
    // The LED is centred on (16, 13), and pixel (17, 14) lies just off that point. It must be lit
    // even though the item is inactive.
    EXPECT_LE (colourDistance (px (tickedInactive, 17, 14), ln27ui::ledRed), 12);
    EXPECT_EQ (px (tickedInactive, 6, 3), ln27ui::screenBlack);

    const auto plain = row (26, false, true, false, false);
    EXPECT_EQ (px (plain, 17, 14), ln27ui::screenBlack);

    // Text from x 30 in Regular 14: dim and haloed when ticked but inactive, cream at 0xb8 when
    // plain, full cream and haloed when highlighted.
    auto sameTextAs = [&] (const juce::Image& image, bool halo, juce::Colour colour)
    {
        // The reference is drawn over plain black, so this comparison suits only rows without a
        // highlight behind the text.
        const auto expected = renderImage (200, 26, ln27ui::screenBlack, [&] (juce::Graphics& g)
        {
            const auto font = ln27ui::makeTypefaceFont (14.0f, false, 0.0f);
            if (halo)
                ln27ui::drawHaloText (g, "Drum Bus", { 30.0f, 0.0f, 170.0f, 26.0f }, font, colour, juce::Justification::centredLeft);
            else
                ln27ui::drawText (g, "Drum Bus", { 30.0f, 0.0f, 170.0f, 26.0f }, font, colour, juce::Justification::centredLeft);
        });

        // Starts at x 30 to leave out the LED column, which the reference does not contain.
        for (int y = 0; y < 26; ++y)
            for (int x = 30; x < 200; ++x)
                if (image.getPixelAt (x, y) != expected.getPixelAt (x, y))
                    return false;
        return true;
    };

    const auto tickedOnly = row (26, false, false, false, true);
    EXPECT_TRUE (sameTextAs (tickedOnly, true, ln27ui::skin.textDim));
    EXPECT_TRUE (sameTextAs (plain, false, ln27ui::creamAccent.withAlpha ((juce::uint8) 0xb8)));
    // Alpha 0xb8 is 184 of 255, about 0.72. This shows that the exact comparison can tell that
    // from full cream, so the check above means something.
    EXPECT_FALSE (sameTextAs (plain, false, ln27ui::creamAccent));

    // Degenerate rows draw nothing harmful.
    renderImage (10, 10, juce::Colours::black, [&] (juce::Graphics& g)
    {
        // A row of 3 by 1 is smaller than the highlight's inset and the 30 units before the text,
        // so sizes derived from it can turn negative. These calls only have to return.
        look.drawPopupMenuItem (g, { 0, 0, 3, 1 }, false, true, true, true, false, "x", {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 0, 0, 0 }, true, true, true, true, false, "x", {}, nullptr, nullptr);
        look.drawPopupMenuBackground (g, 0, 0);
    });
}

TEST (Look, ARealPopupMenuTakesTheLooksSizesAndFace)
{
    ln27ui::Look look;
    juce::Component target;
    DesktopHost host (target, 200, 40);

    // As a knob's value field does for its context menu: the menu is given the look.
    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    menu.addItem (1, "Drum Bus", true, true);
    menu.addSeparator();
    menu.addItem (2, "Parallel Smash");

    auto& desktop = juce::Desktop::getInstance();
    // JUCE does not hand out the menu's window, so the desktop's components are noted before the
    // menu opens. The one that was not there before is the window.
    juce::Array<juce::Component*> before;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        before.add (desktop.getComponent (i));

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target));

    juce::Component* window = nullptr;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (! before.contains (desktop.getComponent (i)))
            window = desktop.getComponent (i);
    // Everything below uses the window, so the test has to stop here if none appeared.
    ASSERT_NE (window, nullptr);

    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    look.getIdealPopupMenuItemSize ("Drum Bus", false, 0, w1, h1);
    look.getIdealPopupMenuItemSize ("Parallel Smash", false, 0, w2, h2);
    // Two items of 26, a separator of 9 and a border of 5 at the top and bottom make 71. The width
    // is that of the widest item plus the same border on each side.
    EXPECT_EQ (window->getHeight(), 26 + 9 + 26 + 2 * 5);
    EXPECT_EQ (window->getWidth(), juce::jmax (w1, w2) + 2 * 5);

    const auto face = window->createComponentSnapshot (window->getLocalBounds());
    writeReviewPng (face, "look-popup-menu");
    // Row 68 of 71 lies in the bottom border, below the last item, so only the menu's background
    // is seen there.
    EXPECT_EQ (face.getPixelAt (window->getWidth() / 2, window->getHeight() - 3), ln27ui::screenBlack);
    EXPECT_EQ (face.getPixelAt (0, window->getHeight() / 2), ln27ui::skin.panelBorder);
    // 5 for the border, 26 for the first item and 4 to the middle of the separator row give y 35.
    // This shows that JUCE stacks the rows as the look measured them.
    EXPECT_EQ (face.getPixelAt (window->getWidth() / 2, 5 + 26 + 4), ln27ui::skin.menuSeparator);
    // Rows span the window's width below a 5-unit border: the tick's LED at (16, 5 + 13).
    EXPECT_LE (colourDistance (face.getPixelAt (17, 5 + 14), ln27ui::ledRed), 12);

    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissing a menu leaves work for the message loop. Running it for 50 ms lets that finish
    // while the look and the target still exist.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST_P (LookTest, ButtonBackgroundComboBoxAndBubble)
{
    juce::TextButton button ("OK");
    button.setBounds (0, 0, 60, 24);

    // Over black, the red channel of a white overlay is its alpha times 255. The red passed as
    // button colour must be ignored: if it were used, the result would be far higher.
    auto buttonAt = [&] (bool highlighted, bool down)
    {
        return renderImage (60, 24, juce::Colours::black, [&] (juce::Graphics& g)
        {
            look.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
        }).getPixelAt (30, 12).getRed();
    };

    // 0.02 * 255 is 5.1. The next two are 0.05 * 255 = 12.75 and 0.08 * 255 = 20.4, each with 1
    // allowed for rounding.
    EXPECT_NEAR (buttonAt (false, false), 5, 1);    // white at 0.02
    EXPECT_NEAR (buttonAt (true, false), 13, 1);    // 0.05
    EXPECT_NEAR (buttonAt (true, true), 20, 1);     // 0.08

    juce::ComboBox box;
    box.setBounds (0, 0, 100, 24);
    const auto combo = renderImage (100, 24, juce::Colours::black, [&] (juce::Graphics& g)
    {
        look.drawComboBox (g, 100, 24, false, 0, 0, 100, 24, box);
    });
    EXPECT_EQ (px (combo, 10, 12), juce::Colour (0xff3c4048));

    juce::Label comboLabel;
    look.positionComboBoxText (box, comboLabel);
    // The text starts 5 from the left and leaves 1 free above and below. It ends at x 75, which
    // keeps the last 25 units of the box clear for the arrow.
    EXPECT_EQ (comboLabel.getBounds(), juce::Rectangle<int> (5, 1, 70, 22));
    EXPECT_TRUE (comboLabel.getFont() == ln27ui::makeFont (15.0f, 1, 0.0f));

    juce::BubbleComponent* bubble = nullptr;
    // BubbleComponent is abstract, so the two methods are filled in with the least that compiles.
    // The look gets the body rectangle as an argument and does not depend on this content size.
    struct Bubble : juce::BubbleComponent { void getContentSize (int& w, int& h) override { w = 10; h = 10; }
                                            void paintContent (juce::Graphics&, int, int) override {} } b;
    bubble = &b;
    const auto bubbleImage = renderImage (100, 60, juce::Colours::white, [&] (juce::Graphics& g)
    {
        look.drawBubble (g, *bubble, { 50.0f, 55.0f }, { 10.0f, 10.0f, 80.0f, 30.0f });
    });
    EXPECT_EQ (px (bubbleImage, 50, 25), ln27ui::screenBlack);
    // The body ends at y 10 + 30 = 40, so y 42 is outside it and can only be darkened by the
    // shadow.
    EXPECT_LT (px (bubbleImage, 50, 42).getRed(), 250);   // drop shadow below the body
    EXPECT_EQ (px (bubbleImage, 50, 55), juce::Colours::white);   // the tip is not drawn
}

//==============================================================================
TEST_P (LookTest, ReviewSheet)
{
    const auto bg = ln27ui::skin.panelTop;

    // Collects the controls in one picture to be looked at by eye. No pixels are compared here;
    // the tests above do that.
    auto sheet = renderImage (1120, 660, bg, [&] (juce::Graphics& g)
    {
        ln27ui::Knob knob ("tip");
        knob.getProperties().set ("dia", 54);

        // setOrigin moves relative to the current origin, so each knob restores the state
        // afterwards. Otherwise the offsets would add up from one knob to the next.
        auto knobAt = [&] (int x, int y, float pos)
        {
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (x, y);
            look.drawRotarySlider (g, 0, 0, 90, 76, pos, arcStart, arcEnd, knob);
        };

        knobAt (0, 0, 0.0f);
        knobAt (90, 0, 0.5f);
        knobAt (180, 0, 1.0f);
        knob.setEnabled (false);
        knobAt (270, 0, 0.5f);
        // The same knob is handed to the look again for the bubble's font further down, so the
        // disabled state is undone here.
        knob.setEnabled (true);

        {
            juce::ToggleButton off ("IN"), on ("IN");
            for (auto* t : { &off, &on })
            {
                t->setLookAndFeel (&look);
                t->setBounds (0, 0, 60, 24);
            }
            on.setToggleState (true, juce::dontSendNotification);

            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (380, 10);
            off.paintEntireComponent (g, false);
            // Added to the (380, 10) already set, so the second key lands at (450, 10).
            g.setOrigin (70, 0);
            on.paintEntireComponent (g, false);
            // The look belongs to the fixture and outlives these two buttons, but they are
            // detached before they go out of scope, as in the other tests.
            off.setLookAndFeel (nullptr);
            on.setLookAndFeel (nullptr);
        }

        {
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (380, 50);
            look.drawCornerResizer (g, 20, 20, false, false);
            g.setOrigin (30, 0);
            look.drawCornerResizer (g, 20, 20, true, false);
        }

        {
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (10, 90);
            g.reduceClipRegion (0, 0, 200, 5 + 26 * 3 + 9 + 26 + 5);   // as the menu's own window would
            look.drawPopupMenuBackground (g, 200, 5 + 26 * 3 + 9 + 26 + 5);
            // Starts below the 5-unit border. The lambda moves y on by each row's height, so the
            // rows stack in the order of the calls, as in a real menu.
            int y = 5;
            auto item = [&] (int h, bool sep, bool active, bool hi, bool ticked, const char* text)
            {
                look.drawPopupMenuItem (g, { 5, y, 190, h }, sep, active, hi, ticked, false, text, {}, nullptr, nullptr);
                y += h;
            };
            item (26, false, true, false, true, "Drum Bus");
            item (26, false, true, true, false, "Snare");
            item (26, false, true, false, false, "Guitars");
            item (9, true, true, false, false, "");
            item (26, false, false, false, true, "Weight Only");
        }

        {
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (230, 90);
            const juce::String tip ("Input and Output linked: driving harder doesn't get louder.");
            // Only the size of the result is used; the position comes from the origin set above.
            const auto r = look.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 400, 400 });
            look.drawTooltip (g, tip, r.getWidth(), r.getHeight());
        }

        {
            struct Bubble : juce::BubbleComponent { void getContentSize (int& w, int& h) override { w = 10; h = 10; }
                                                    void paintContent (juce::Graphics&, int, int) override {} } b;
            look.drawBubble (g, b, {}, { 240.0f, 170.0f, 70.0f, 24.0f });
            // The escaped bytes are the true minus sign in UTF-8. The literal is split because a
            // hex escape takes in every hex digit that follows, so "\x92" directly before "3.0"
            // would swallow the 3.
            ln27ui::drawText (g, juce::CharPointer_UTF8 ("\xe2\x88\x92" "3.0 dB"), { 240.0f, 170.0f, 70.0f, 24.0f },
                              look.getSliderPopupFont (knob), juce::Colour (0xffe6e9ee), juce::Justification::centred);
        }

        {
            juce::TextButton button ("OK");
            button.setBounds (0, 0, 70, 24);
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (330, 170);
            look.drawButtonBackground (g, button, {}, false, false);
            g.setOrigin (80, 0);
            look.drawButtonBackground (g, button, {}, true, false);

            juce::ComboBox box;
            box.setBounds (0, 0, 120, 24);
            // Relative to the second button at (410, 170), so the combo box lands at (330, 210),
            // below the first button.
            g.setOrigin (-80, 40);
            look.drawComboBox (g, 120, 24, false, 0, 0, 120, 24, box);
        }
    }, 2.0f);

    // The skin's name is part of the file name, so the second run does not overwrite the picture
    // from the first.
    EXPECT_TRUE (writeReviewPng (sheet, juce::String ("look-") + skinName (light())));
}

// Bool() supplies false and true, so every TEST_P above runs in the dark skin and in the light
// one. Without this line none of them would run.
INSTANTIATE_TEST_SUITE_P (Skins, LookTest, ::testing::Bool(), skinParamName);
