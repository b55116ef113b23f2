/*
 * Gives the JUCE wrapper a new processor, which it owns.
 */
#include "processor/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LN27AudioProcessor();
}
