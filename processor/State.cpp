#include "processor/PluginProcessor.h"

void LN27AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void LN27AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->getTagName() == parameters.state.getType().toString())
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
}
