/*
 * Paints and measures the standard JUCE widgets through look-and-feel hooks. The constructor fills
 * the colour table that base-class drawing looks up, while the overrides mostly use the local
 * palette, the shared drawing helpers and the current skin directly. Several hooks depend on each
 * other: popup rows and tooltips are measured in one call and drawn in another, so their fonts and
 * margins have to match. The slider's value box is likewise created in one hook and painted in
 * another, which takes its font from the label. Paint calls keep no state between them.
 */
#include "ui/Look.h"

#include "ui/DrawKit.h"
#include "ui/Fonts.h"
#include "ui/JuceCompat.h"
#include "ui/Keycaps.h"
#include "ui/Skin.h"

#include <cmath>

namespace ln27ui
{

namespace
{
    const juce::Colour lightText      { 0xffe6e9ee };
    const juce::Colour menuGround     { 0xff1d1f23 };
    const juce::Colour windowGround   { 0xff222428 };
    const juce::Colour highlightGrey  { 0xff34373d };
    const juce::Colour boxGrey        { 0xff3c4048 };
    const juce::Colour hoveredBoxGrey { 0xff454a53 };
    const juce::Colour outlineGrey    { 0xff545a63 };
    const juce::Colour tooltipGround  { 0xff0b0d0e };
    const juce::Colour menuRowGround  { 0xff141c17 };
    // Its alpha is zero because the pointer line sets the alpha itself when it is drawn.
    const juce::Colour pointerCream   { 0x00f2f2ee };

    // Wrapping width of the text alone; the box adds its margins, so it can reach 300.
    constexpr float tooltipMaxWidth = 280.0f;

    // Point at angle a (0 at 12 o'clock, clockwise) and radius r about (cx, cy).
    juce::Point<float> onCircle (float cx, float cy, float r, float a)
    {
        return { cx + r * std::sin (a), cy - r * std::cos (a) };
    }

    juce::uint8 scaledAlpha (int alpha, float k)
    {
        // The cap at 255 keeps the cast from wrapping round. For example, 255 at k = 0.4 gives
        // 102. There is no lower limit, so neither argument may be negative.
        return (juce::uint8) juce::jmin (255, juce::roundToInt ((float) alpha * k));
    }

    juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
    {
        // Components can be laid out at tiny or zero sizes, where the insets would make a width
        // negative; this yields an empty rectangle at the same origin instead.
        return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
    }
}

//==============================================================================
Look::Look()
{
    setColour (juce::ResizableWindow::backgroundColourId,          windowGround);
    setColour (juce::PopupMenu::backgroundColourId,                menuGround);
    setColour (juce::PopupMenu::textColourId,                      lightText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId,     highlightGrey);
    setColour (juce::PopupMenu::highlightedTextColourId,           creamAccent);
    setColour (juce::PopupMenu::headerTextColourId,                labelGrey);
    setColour (juce::ComboBox::textColourId,                       lightText);
    setColour (juce::ComboBox::backgroundColourId,                 boxGrey);
    setColour (juce::ComboBox::outlineColourId,                    outlineGrey);
    setColour (juce::ComboBox::arrowColourId,                      labelGrey);
    setColour (juce::Label::textColourId,                          lightText);
    setColour (juce::TextEditor::backgroundColourId,               tooltipGround);
    setColour (juce::TextEditor::textColourId,                     lightText);
    setColour (juce::TextEditor::highlightColourId,                highlightGrey);
    setColour (juce::TextEditor::highlightedTextColourId,          creamAccent);
    setColour (juce::TextEditor::outlineColourId,                  outlineGrey);
    setColour (juce::TextEditor::focusedOutlineColourId,           creamAccent);
    setColour (juce::CaretComponent::caretColourId,                creamAccent);
    setColour (juce::AlertWindow::backgroundColourId,              menuGround);
    setColour (juce::AlertWindow::textColourId,                    lightText);
    setColour (juce::AlertWindow::outlineColourId,                 outlineGrey);
    setColour (juce::TextButton::buttonColourId,                   boxGrey);
    setColour (juce::TextButton::textColourOffId,                  lightText);
    setColour (juce::TooltipWindow::backgroundColourId,            menuGround);
    setColour (juce::TooltipWindow::textColourId,                  lightText);
    setColour (juce::BubbleComponent::backgroundColourId,          menuGround);
    setColour (juce::BubbleComponent::outlineColourId,             outlineGrey);
    setColour (juce::Slider::textBoxTextColourId,                  lightText);
    setColour (juce::Slider::textBoxBackgroundColourId,            juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId,               juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxHighlightColourId,             highlightGrey);
}

Look::~Look() = default;

//==============================================================================
void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                 bool highlighted, bool down)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    // Half the height of the filled area, which makes the ends semicircles: a button 24 high gets
    // 11.5.
    const auto corner = juce::jmax (0.0f, (h - 1.0f) * 0.5f);

    // For the fill, a press outranks hovering; the outline below looks at hovering alone.
    g.setColour (juce::Colours::white.withAlpha (down ? 0.08f : (highlighted ? 0.05f : 0.02f)));
    g.fillRoundedRectangle (nonNegative (0.5f, 0.5f, w - 1.0f, h - 1.0f), corner);

    g.setColour (juce::Colours::white.withAlpha (highlighted ? 0.22f : 0.14f));
    g.drawRoundedRectangle (nonNegative (1.0f, 1.0f, w - 2.0f, h - 2.0f), corner, 1.0f);
}

juce::Font Look::getTextButtonFont (juce::TextButton&, int)
{
    return makeFont (12.0f, 2, 0.08f);
}

void Look::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    drawKeycap (g, button.getLocalBounds().toFloat(), button.getButtonText(), highlighted, down,
                button.isEnabled(), true, button.getToggleState(), 0, 8.5f, ledRed);
}

//==============================================================================
void Look::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                       const juce::Rectangle<float>& body)
{
    juce::Path p;
    p.addRoundedRectangle (body, 5.0f);

    // The shadow goes first so that the body covers its inner part. The tip position is ignored,
    // so the bubble is a plain rounded box without a pointer.
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x80), 8, { 0, 2 }).drawForPath (g, p);

    g.setColour (screenBlack);
    g.fillPath (p);
    g.setColour (skin.panelBorder);
    g.strokePath (p, juce::PathStrokeType (1.0f));
}

//==============================================================================
juce::Font Look::getAlertWindowTitleFont()   { return makeFont (17.0f, 2, 0.0f); }
juce::Font Look::getAlertWindowMessageFont() { return makeFont (14.0f, 0, 0.0f); }
juce::Font Look::getAlertWindowFont()        { return makeFont (13.0f, 1, 0.0f); }

//==============================================================================
void Look::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (screenBlack);

    g.setColour (skin.panelBorder);
    g.drawRect (0, 0, width, height, 1);

    // A faint light line just inside the top border, one pixel in from each side so that it does
    // not paint over the frame.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0a));
    g.fillRect (1, 1, juce::jmax (0, width - 2), 1);
}

void Look::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                              bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool,
                              const juce::String& text, const juce::String&,
                              const juce::Drawable*, const juce::Colour*)
{
    const auto x = (float) area.getX();
    const auto y = (float) area.getY();
    const auto w = (float) area.getWidth();
    const auto h = (float) area.getHeight();

    if (isSeparator)
    {
        g.setColour (skin.menuSeparator);
        g.fillRect (area.getX() + 10, area.getY() + area.getHeight() / 2, juce::jmax (0, area.getWidth() - 20), 1);
        return;
    }

    // An inactive row gets no highlight ground, even under the mouse.
    if (isHighlighted && isActive)
    {
        g.setColour (menuRowGround);
        g.fillRoundedRectangle (nonNegative (x + 4.0f, y + 1.0f, w - 8.0f, h - 2.0f), 4.0f);
    }

    if (isTicked)
        drawLed (g, { x + 16.0f, y + h * 0.5f }, true, ledRed, 6.0f);

    // Inactive outranks the other states. Among active rows, ticked or highlighted ones get the
    // full cream and the rest the same cream at alpha 0xb8, about 72 percent.
    const auto colour = ! isActive ? skin.textDim
                                   : ((isTicked || isHighlighted) ? creamAccent
                                                                  : creamAccent.withAlpha ((juce::uint8) 0xb8));
    // The text starts 30 in whether or not the row is ticked, so the labels line up and the LED
    // centred at 16 has room. The font must stay the one getIdealPopupMenuItemSize measures with,
    // or rows come out too narrow or too wide.
    const auto textArea = nonNegative (x + 30.0f, y, w - 30.0f, h);
    const auto font = makeTypefaceFont (14.0f, false, 0.0f);

    if (isTicked || isHighlighted)
        drawHaloText (g, text, textArea, font, colour, juce::Justification::centredLeft);
    else
        drawText (g, text, textArea, font, colour, juce::Justification::centredLeft);
}

juce::Font Look::getPopupMenuFont()
{
    return makeTypefaceFont (14.0f, false, 0.0f);
}

void Look::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                      int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }

    // The 54 is the 30 in front of the text plus 24 spare behind it. Rounding up keeps a fraction
    // of a pixel from being lost: text 80.3 wide asks for 81 + 54 = 135.
    idealWidth = (int) std::ceil (compat::stringWidth (makeTypefaceFont (14.0f, false, 0.0f), text)) + 54;
    idealHeight = 26;
}

int Look::getPopupMenuBorderSize()
{
    return 5;
}

//==============================================================================
void Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;
    // Passing true counts child components too; without it, hovering over the label that covers
    // most of the box would not count as hovering over the box.
    const auto over = box.isMouseOver (true);
    const auto focused = box.isPopupActive() || box.hasKeyboardFocus (true);
    const auto r = nonNegative (0.5f, 0.5f, w - 1.0f, h - 1.0f);

    g.setColour (over ? hoveredBoxGrey : boxGrey);
    g.fillRoundedRectangle (r, 5.0f);

    g.setColour (focused ? creamAccent.withAlpha ((juce::uint8) 0xb2) : outlineGrey);
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    juce::Path arrow;
    // An open chevron 9 wide, centred 16 from the right edge.
    arrow.startNewSubPath (w - 20.5f, h * 0.5f - 2.2f);
    arrow.lineTo (w - 16.0f, h * 0.5f + 2.6f);
    arrow.lineTo (w - 11.5f, h * 0.5f - 2.2f);

    g.setColour (over ? lightText : labelGrey);
    g.strokePath (arrow, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font Look::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (15.0f, 1, 0.0f);
}

void Look::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 25 short of the right edge, while the chevron begins 20.5 from it, so long
    // text stops before the arrow.
    label.setBounds (5, 1, juce::jmax (0, box.getWidth() - 30), juce::jmax (0, box.getHeight() - 2));
    label.setFont (makeFont (15.0f, 1, 0.0f));
}

//==============================================================================
void Look::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A label whose direct parent is a slider is that slider's value box and is painted here;
    // other labels take the base class's drawing.
    auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent());

    if (slider == nullptr)
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    // While the text editor is open it shows the text itself, so painting the old value underneath
    // would risk showing both.
    if (label.isBeingEdited())
        return;

    // Hovering over or dragging the knob brightens its value as well. The colour is chosen here,
    // so the label's own textColourId has no effect on a slider's value.
    const auto lively = slider->isMouseOverOrDragging() || label.isMouseOver();
    const auto colour = skinIsLight ? (lively ? skin.textBright : skin.textNormal)
                                    : (lively ? lightText : labelGrey);

    // The minus sign is exchanged in the drawn copy only; the label keeps its own text.
    drawText (g, withTrueMinus (label.getText()), label.getLocalBounds().toFloat(), label.getFont(),
              colour, juce::Justification::centred);
}

//==============================================================================
void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                             float sliderPos, float startAngle, float endAngle, juce::Slider& slider)
{
    // 1. Geometry: the layout stores the knob's diameter in "dia"; without it the bounds decide.
    const auto diaVar = slider.getProperties().getWithDefault ("dia", 0);
    auto dia = (float) (double) diaVar;
    // A non-finite diameter is treated like a missing one and falls back to the bounds.
    if (! std::isfinite (dia))
        dia = 0.0f;

    // A stored diameter of 60 gives R = 30; without one, bounds of 66 by 80 give (66 - 6) / 2 = 30
    // as well.
    const auto R = (dia > 0.0f ? dia : (float) juce::jmin (width, height) - 6.0f) * 0.5f;
    // Written as a negated comparison so that a NaN radius is turned away along with zero and
    // negative ones.
    if (! (R > 0.0f) || ! std::isfinite (sliderPos))
        return;

    const auto cx = (float) x + (float) width * 0.5f;
    // With a stored diameter the knob hangs 3 below the top edge and spare height stays
    // underneath; otherwise it is centred vertically.
    const auto cy = dia > 0.0f ? (float) y + 3.0f + R : (float) y + (float) height * 0.5f;
    // With the angles Knob sets, a position of 0.5 gives 1.25 pi + 0.75 pi = 2 pi, which points
    // straight up.
    const auto theta = startAngle + sliderPos * (endAngle - startAngle);

    // 2. State.
    const auto enabled = slider.isEnabled();
    const auto hot = slider.isMouseOverOrDragging() && enabled;
    // Dims the ticks and the pointer line of a disabled slider; the body and fin keep their normal
    // shades.
    const auto k = enabled ? 1.0f : 0.4f;

    // 3. Scale: 11 ticks, the end ones longer and brighter.
    for (int i = 0; i <= 10; ++i)
    {
        const auto a = startAngle + (float) i * (endAngle - startAngle) / 10.0f;
        const auto isEnd = i == 0 || i == 10;
        // Gives 242 for the end ticks and 191 for the others; on a disabled slider scaledAlpha
        // turns these into 97 and 76.
        const auto q = juce::roundToInt ((isEnd ? 0.95f : 0.75f) * 255.0f);
        // The ticks all start at R - 0.5, so the end ones are 6 long and the others 4.5.
        const auto inner = R - (isEnd ? 6.5f : 5.0f);

        g.setColour (skin.textNormal.withAlpha (scaledAlpha (q, k)));
        g.drawLine ({ onCircle (cx, cy, R - 0.5f, a), onCircle (cx, cy, inner, a) }, 1.6f);
    }

    // 4. Knob sizes.
    const auto c = (R - 8.0f) * 1.06f;
    // At a radius of 8 or less no room is left for a knob, so just the scale drawn above remains.
    if (! (c > 0.0f))
        return;

    // For R = 30, c is about 23.3, the body radius b about 18.7 and the fin width w about 9.3, so
    // the fin's tip reaches past the body almost to the ticks.
    const auto b = 0.8f * c;
    const auto w = 0.4f * c;
    // Rotates first and then moves, so the fin can be modelled upright around the origin and still
    // turn about the knob's centre.
    const auto T = juce::AffineTransform::rotation (theta).translated (cx, cy);

    juce::Path fin;
    // Runs from -c to 0.72 c, longer on the pointer's side of the centre than on the other.
    fin.addRoundedRectangle (-w * 0.5f, -c, w, 1.72f * c, 2.0f);

    juce::Path body;
    body.addEllipse (cx - b, cy - b, 2.0f * b, 2.0f * b);

    // 5. Silhouette shadow, twice.
    juce::Path silhouette (body);
    // Body and fin are joined in one path so that each translucent shadow is a single fill and
    // does not darken where they overlap. The shape is a copy because the body is filled alone
    // later.
    silhouette.addPath (fin, T);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillPath (silhouette, juce::AffineTransform::translation (1.5f, 3.0f));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2e));
    g.fillPath (silhouette, juce::AffineTransform::translation (2.5f, 5.5f));

    // 6. Body.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2b2e), cx - 0.7f * b, cy - 0.8f * b,
                                             juce::Colour (0xff0c0d0e), cx + 0.6f * b, cy + 0.8f * b, false));
    g.fillPath (body);

    // 7. Rim light.
    {
        juce::Path rim;
        // From -2.6 to 0.4 radians, clockwise across the left side and just past the top. It uses
        // no theta, so this light stays still while the knob turns.
        rim.addCentredArc (cx, cy, b - 0.6f, b - 0.6f, 0.0f, -2.6f, 0.4f, true);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.strokePath (rim, juce::PathStrokeType (1.0f));
    }

    // 8. Body edge.
    {
        // Inset by 0.4, half the stroke width, so the outer side of the line lands exactly on the
        // body's radius.
        const auto d = juce::jmax (0.0f, 2.0f * b - 0.8f);
        g.setColour (juce::Colours::black);
        g.drawEllipse (cx - b + 0.4f, cy - b + 0.4f, d, d, 0.8f);
    }

    // 9. Fin shadow.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    // The offset is added after the rotation, so the shadow falls to the lower right at every
    // angle instead of turning with the fin.
    g.fillPath (fin, T.translated (1.2f, 2.2f));

    // 10. Fin.
    g.setGradientFill (juce::ColourGradient (juce::Colour (hot ? 0xff3a3c40 : 0xff303236), cx - 0.6f * c, cy - 0.7f * c,
                                             juce::Colour (hot ? 0xff1a1b1e : 0xff141517), cx + 0.6f * c, cy + 0.7f * c,
                                             false));
    // T moves the path but not the gradient, which is given in component coordinates, so the fin
    // is shaded from the upper left however it is turned.
    g.fillPath (fin, T);

    // 11. Fin edges: the light moves from one edge to the other as the knob turns.
    {
        // Maps the cosine to 0..1. Pointing straight up, l is about 0.85, giving the left edge an
        // alpha of about 0.135 and the right one 0.065; the two add up to 0.2 at any angle.
        const auto l = std::cos (theta + 0.8f) * 0.5f + 0.5f;
        const auto edge = [&] (float ex)
        {
            // Both ends stop 2 short of the fin's ends, where its corners of radius 2 begin to
            // curve.
            auto p0 = juce::Point<float> (ex, 2.0f - c);
            auto p1 = juce::Point<float> (ex, 0.72f * c - 2.0f);
            return juce::Line<float> (p0.transformedBy (T), p1.transformedBy (T));
        };

        g.setColour (juce::Colours::white.withAlpha (l * 0.1f + 0.05f));
        g.drawLine (edge (-w * 0.5f), 1.0f);
        g.setColour (juce::Colours::white.withAlpha ((1.0f - l) * 0.1f + 0.05f));
        g.drawLine (edge (w * 0.5f), 1.0f);
    }

    // 12. Fin outline.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    g.strokePath (fin, juce::PathStrokeType (0.8f), T);

    // 13. Pointer line.
    {
        juce::Path pointer;
        // A bar from 0.95 c down to 0.65 c from the centre, about a third of the fin's width, so
        // it sits just inside the tip.
        pointer.addRectangle (-0.17f * w, 0.05f * c - c, 0.34f * w, 0.3f * c);
        g.setColour (pointerCream.withAlpha (scaledAlpha (255, k)));
        g.fillPath (pointer, T);
    }
}

juce::Label* Look::createSliderTextBox (juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);

    // drawLabel reads this font back from the label, so it decides how the value is painted.
    label->setFont (makeTypefaceFont (13.0f, false, 0.0f));
    if (label->getJustificationType() != juce::Justification::centred)
        label->setJustificationType (juce::Justification::centred);

    label->setColour (juce::Label::textColourId, labelGrey);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // The editing colours apply while the user types; the resting background and outline are
    // transparent, so the value seems to stand directly on the panel.
    label->setColour (juce::Label::textWhenEditingColourId, lightText);
    label->setColour (juce::Label::backgroundWhenEditingColourId, tooltipGround);
    label->setColour (juce::Label::outlineWhenEditingColourId, creamAccent);
    return label;
}

juce::Font Look::getSliderPopupFont (juce::Slider&)
{
    return makeTypefaceFont (13.0f, true, 0.0f);
}

int Look::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above;
}

//==============================================================================
void Look::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    g.setColour (resizerGrey.withAlpha (isMouseOver || isMouseDragging ? 0.8f : 0.35f));

    // Distances from the bottom right corner, making a small triangle of dots. In a 16 by 16 area
    // they start at (9, 9), (4, 9) and (9, 4).
    const int offsets[3][2] = { { 5, 5 }, { 10, 5 }, { 5, 10 } };
    for (auto& o : offsets)
        g.fillEllipse ((float) (w - o[0] - 2), (float) (h - o[1] - 2), 2.0f, 2.0f);
}

//==============================================================================
juce::TextLayout layoutTooltipText (const juce::String& text)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::left);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, makeFont (13.0f, 0, 0.0f), lightText);

    juce::TextLayout layout;
    // Measuring and drawing both come through here with the same wrapping width, so the lines
    // break at the same words in both.
    layout.createLayout (s, tooltipMaxWidth);
    return layout;
}

juce::Rectangle<int> placeTooltipBox (int boxWidth, int boxHeight, juce::Point<int> pos, juce::Rectangle<int> parentArea)
{
    // Puts the box on the side of the pointer that faces the middle of the parent area; a pointer
    // exactly in the middle counts as left or upper. In an 800 by 600 area at the origin, a 120 by
    // 40 box for (700, 500) goes to (568, 452), and for (100, 100) to (112, 118).
    const auto x = pos.x > parentArea.getX() + parentArea.getWidth() / 2 ? pos.x - boxWidth - 12 : pos.x + 12;
    const auto y = pos.y > parentArea.getY() + parentArea.getHeight() / 2 ? pos.y - boxHeight - 8 : pos.y + 18;

    // Moves a box that would stick out back inside the parent area.
    return juce::Rectangle<int> (x, y, boxWidth, boxHeight).constrainedWithin (parentArea);
}

juce::Rectangle<int> Look::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                             juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText);
    // The extra 20 and 14 are twice the margins of 10 and 7 that drawTooltip leaves around the
    // text; change them together.
    return placeTooltipBox ((int) layout.getWidth() + 20, (int) layout.getHeight() + 14, screenPos, parentArea);
}

void Look::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (tooltipGround);
    g.fillRoundedRectangle (nonNegative (0.0f, 0.0f, (float) width, (float) height), 5.0f);

    layoutTooltipText (text).draw (g, nonNegative (10.0f, 7.0f, (float) width - 20.0f, (float) height - 14.0f));
}

} // namespace ln27ui
