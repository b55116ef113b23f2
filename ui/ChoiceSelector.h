#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ln27ui
{

/** Segment under x in a row of `count` equal segments across `width`: x / (width / count)
    truncated, then kept within 0 .. count - 1. Left of the row gives 0, right of it the last;
    a row without width or segments gives 0. */
int segmentIndexAt (float x, float width, int count);

/** A row of keycap segments bound to a choice parameter, one segment per label (the
    parameter's choices in count and order). A press selects its segment at once, as one
    complete gesture; pressing the segment already set makes no gesture. */
class ChoiceSelector : public juce::Component,
                       public juce::SettableTooltipClient
{
public:
    ChoiceSelector (juce::RangedAudioParameter& parameter, juce::StringArray labels, const juce::String& tooltip);
    ~ChoiceSelector() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Sets `dimmed`, repainting only when it changes. */
    void setDimmed (bool shouldBeDimmed);

    juce::StringArray labels;
    juce::ParameterAttachment attachment;
    int index = 0;
    int hoverIndex = -1;
    bool dimmed = false;

private:
    void parameterChanged (float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceSelector)
};

} // namespace ln27ui
