/*
 * Scales the content to the window and places the controls for the current mode. A resize changes
 * only the transform, as positions stay in 760 x 540 design units; a mode change goes through
 * layoutForMode, which picks the visible controls and takes their bounds from the editor's
 * geometry functions. The areas, mode and serial stored there are what painting later reads, so
 * drawing and controls agree on one mode.
 */
#include "editor/PluginEditor.h"
#include "editor/EditorGeometry.h"

using namespace ln27editor;

void LN27AudioProcessorEditor::resized()
{
    // A width below one unit would install a singular transform; keep the last good one.
    float s = contentScale;
    if (contentScaleForWidth (getWidth(), s))
        contentScale = s;

    // At a width of 1140 the scale is 1.5, and the 760-unit content fills 1140 across.
    content.setTransform (juce::AffineTransform::scale (contentScale));
    content.setBounds (0, 0, designWidth, designHeight);

    audioProcessor.editorWidth.exchange (getWidth());
}

void LN27AudioProcessorEditor::placeKnob (ln27ui::Knob& knob, int cx, int cy, int dia, int box)
{
    // The caption painter reads these two back, since the bounds also include the text box: centre
    // (530, 292) with diameter 62 and box 72 gives x 494, y 258, 72 by 91.
    knob.getProperties().set ("dia", dia);
    knob.getProperties().set ("cy", cy);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, box, 20);
    knob.setBounds (knobBounds (cx, cy, dia, box));
}

void LN27AudioProcessorEditor::layoutForMode()
{
    frameArea = frameRect();

    // One reading of the mode for the whole pass: the host may change it at any time.
    const bool bu = audioProcessor.modeValue != nullptr && audioProcessor.modeValue->load() > 0.5f;
    bottomUpLayout = bu;
    // Part of the static layer's key, so the cached background is drawn again after a layout pass.
    ++layoutSerial;
    meterRepaintForced = true;

    leftMeterArea = leftMeterRect (bu);
    ledStripArea = ledStripRect (bu);
    rightMeterArea = rightMeterRect (bu);

    for (auto* c : std::initializer_list<juce::Component*> { &attackKnob, &releaseKnob, &thresholdKnob, &mixKnob, &sidechainKnob, &weightKnob })
        c->setVisible (! bu);
    for (auto* c : std::initializer_list<juce::Component*> { &upThresholdKnob, &upFloorKnob, &upRangeKnob, &upFocusKnob, &upHpfKnob, &upMixKnob })
        c->setVisible (bu);
    upRatioKnob.setVisible (false);
    upReleaseKnob.setVisible (false);
    ratioSelector.setVisible (! bu);
    gainModeSelector.setVisible (! bu);
    learnKey.setVisible (bu);
    for (auto& k : upRatioKeys)
        k.setVisible (bu);
    for (auto& k : upReleaseKeys)
        k.setVisible (bu);

    // The order must match knobColumns and the caption tables; input and output keep the last two
    // columns in both modes.
    ln27ui::Knob* const topDownColumns[8] = { &attackKnob, &releaseKnob, &thresholdKnob, &mixKnob, &sidechainKnob, &weightKnob, &inputKnob, &outputKnob };
    ln27ui::Knob* const bottomUpColumns[8] = { &upThresholdKnob, &upFloorKnob, &upRangeKnob, &upMixKnob, &upHpfKnob, &upFocusKnob, &inputKnob, &outputKnob };
    const int cy = bu ? bottomUpKnobCy : topDownKnobCy;

    for (int i = 0; i < 8; ++i)
        placeKnob (*(bu ? bottomUpColumns : topDownColumns)[i], knobColumns[i].cx, cy, knobColumns[i].dia, knobColumns[i].box);

    compressToggle.setBounds (compressToggleRect (bu));
    colourSelector.setBounds (colourSelectorRect (bu));

    if (bu)
    {
        learnKey.setBounds (learnKeyRect());
        for (int i = 0; i < 4; ++i)
            upRatioKeys[i].setBounds (upRatioKeyRect (i));
        for (int i = 0; i < 2; ++i)
            upReleaseKeys[i].setBounds (upReleaseKeyRect (i));
    }
    else
    {
        ratioSelector.setBounds (ratioSelectorRect());
        gainModeSelector.setBounds (gainModeSelectorRect());
    }

    linkGlyph.setVisible (false);
    harmonicPrint.setVisible (false);

    topDownKey.setBounds (topDownKeyRect());
    bottomUpKey.setBounds (bottomUpKeyRect());
    prevKey.setBounds (prevKeyRect());
    presetWindow.setBounds (presetWindowRect());
    nextKey.setBounds (nextKeyRect());
}
