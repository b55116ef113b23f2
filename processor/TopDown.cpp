#include "processor/PluginProcessor.h"

void LN27AudioProcessor::processTopDown (juce::AudioBuffer<float>&, int, int numSamples, int)
{
    controlPhase = (controlPhase + numSamples) % controlBlockSize;
}

void LN27AudioProcessor::updateCharacterFilters (bool) {}
