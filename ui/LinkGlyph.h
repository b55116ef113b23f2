#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ln27ui
{

/** A small chain-link toggle bound to "gainMode": two overlapping links on a cream pill in
    LINK and AUTO (AUTO also shows its word), two separate grey links in OFF. A release inside
    switches LINK or AUTO to OFF and OFF to LINK; it never selects AUTO. */
class LinkGlyph : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    explicit LinkGlyph (juce::RangedAudioParameter& gainModeParameter);
    ~LinkGlyph() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::ParameterAttachment attachment;
    int modeIndex = 1;   // 0 OFF, 1 LINK, 2 AUTO

private:
    void parameterChanged (float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkGlyph)
};

} // namespace ln27ui
