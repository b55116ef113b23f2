#include "support/ParamUndo.h"

namespace vorn
{

ParamUndo::ParamUndo (juce::AudioProcessor&, juce::AudioProcessorParameter*) {}
ParamUndo::~ParamUndo() = default;
bool ParamUndo::undo() { return false; }
bool ParamUndo::redo() { return false; }
void ParamUndo::clearRequested() {}

} // namespace vorn
