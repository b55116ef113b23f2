#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ln27ui
{

/** y of a level on the graph's -42 .. +6 dB scale: +6 at the top, -42 (and NaN) at the bottom. */
float levelToY (float db, juce::Rectangle<float> graph);

/** y of a gain reduction on the graph's 0 .. 24 dB scale hanging from the top; NaN counts as 0. */
float gainReductionToY (float db, juce::Rectangle<float> graph);

/** 360 points across the graph, oldest ring entry (at writeIndex) first. */
std::vector<juce::Point<float>> buildLevelTrace (const float (&ring)[360], int writeIndex, juce::Rectangle<float> graph);
std::vector<juce::Point<float>> buildReductionTrace (const float (&ring)[360], int writeIndex, juce::Rectangle<float> graph);

/** Quadratic segments through the midpoints of the points, ending with a line to the last;
    empty for fewer than two points. */
juce::Path makeSmoothPath (const std::vector<juce::Point<float>>& points);

/** The status pill's text: bypass wins over missing audio, missing audio over a switched-out
    compressor; empty when nothing needs saying. */
juce::String displayStatusText (bool bypassed, bool hasAudio, bool compressorOn);

/** The threshold a drag to y sets: the graph's level scale in 0.5 dB steps, within -30 .. 0. */
float thresholdForDragY (float y, juce::Rectangle<float> graph);

/** The input gain after a drag step from lastY to y: the graph's height is 48 dB (12 with
    Shift), kept within -24 .. +24. */
float inputAfterDrag (float dragDb, float lastY, float y, juce::Rectangle<float> graph, bool shift);

/** The input readout's text, true minus signs included. */
juce::String inputReadoutText (bool dragging, float dragDb);

/** A history graph of the last 360 editor ticks: input and output level, gain reduction from
    the top edge, the threshold line. The threshold line drags in 0.5 dB steps, a drag
    elsewhere in the graph drives the input, a double-click resets either. */
class Display : public juce::Component
{
public:
    static constexpr int historySize = 360;

    Display();
    ~Display() override;

    /** Stores one tick's values and advances the ring. */
    void pushHistory (float gainReductionDb, float inputDb, float outputDb);

    bool isNearThresholdLine (juce::Point<float> point) const;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    float thresholdDb = -20.0f;
    juce::RangedAudioParameter* inputParameter = nullptr;
    juce::RangedAudioParameter* thresholdParameter = nullptr;
    bool showInput = true;
    bool showGainReduction = true;
    bool showOutput = true;
    bool compressorOn = true;
    bool bypassed = false;
    bool hasAudio = false;
    bool hoverLine = false;
    bool draggingThreshold = false;
    float gainReductionHistory[historySize];
    float inputHistory[historySize];
    float outputHistory[historySize];
    int writeIndex = 0;
    juce::Rectangle<float> graphArea;
    bool hoverGraph = false;
    bool draggingInput = false;
    float dragDb = 0.0f;
    float lastDragY = 0.0f;

private:
    bool insideGraph (juce::Point<float> p) const;
    void endDrags();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Display)
};

} // namespace ln27ui
