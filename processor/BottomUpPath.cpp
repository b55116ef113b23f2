#include "processor/PluginProcessor.h"

void LN27AudioProcessor::processBottomUp (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    for (int ch = numChannels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
    meterHarmonicsDb.store (-120.0f);
}

bool LN27AudioProcessor::suggestUpSettings (float&, float&) { return false; }
