#include "processor/BottomUpEngine.h"

#include <cmath>

void BottomUpEngine::prepare (double newSampleRate, const BottomUpSnapshot&)
{
    sampleRate = newSampleRate;
    lookahead = std::max (1, (int) std::lround (sampleRate * 0.0015));
}

float BottomUpEngine::process (float*, float*, int, const BottomUpSnapshot&)
{
    return 0.0f;
}
