#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ln27ui
{

/** The shown level after one easing step towards `level` (or -120 when inactive): 0.4 of the
    way up, 0.08 of the way down. A non-finite level counts as inactive. */
float easeHarmonicLevel (float shownDb, float level, bool active);

/** Segments lit for a shown level: -60 dB and below none, -15 dB and above all 12
    (rounded, halves to even). */
int harmonicLitCount (float levelDb);

/** A row of 12 cream LED segments showing how much harmonic weight is being added. */
class HarmonicPrint : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    static constexpr int numSegments = 12;

    HarmonicPrint();
    ~HarmonicPrint() override;

    /** One easing step; repaints only when the shown level moved by more than 0.05 dB. */
    void setLevel (float level, bool active);

    void paint (juce::Graphics&) override;

    float levelDb = -120.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonicPrint)
};

} // namespace ln27ui
