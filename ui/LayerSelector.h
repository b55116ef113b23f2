#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ln27ui
{

/** Three keycaps, "GR", "IN" and "OUT", that switch the Display's traces; a press toggles its
    key and calls onChange once. */
class LayerSelector : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    LayerSelector();
    ~LayerSelector() override;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    bool layerOn[3] = { true, true, true };
    std::function<void()> onChange;
    int hoverIndex = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerSelector)
};

} // namespace ln27ui
