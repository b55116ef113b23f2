#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

namespace vorn
{

// Records parameter gestures made on the message thread as undoable steps.
class ParamUndo
{
public:
    ParamUndo (juce::AudioProcessor& processor, juce::AudioProcessorParameter* ignored);
    ~ParamUndo();

    bool undo();
    bool redo();
    void clearRequested();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamUndo)
};

} // namespace vorn
