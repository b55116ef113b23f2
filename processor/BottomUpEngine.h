#pragma once

#include "processor/Biquad.h"

#include <vector>

// The parameter values of one host block for the upward engine.
struct BottomUpSnapshot
{
    float inputDb = 0.0f, outputDb = 0.0f;
    bool link = true;
    float thresholdDb = -26.0f, floorDb = -50.0f, rangeDb = 8.0f, upwardRatio = 2.0f, focus = 30.0f;
    float releaseMs = 1000.0f, hpfHz = 90.0f, wetMix = 1.0f;
    int colourIndex = 1;
    bool dry = false;
};

// Upward compressor with a 1.5 ms lookahead.
struct BottomUpEngine
{
    void prepare (double newSampleRate, const BottomUpSnapshot& snapshot);
    float process (float* left, float* right, int numSamples, const BottomUpSnapshot& snapshot);

    double sampleRate = 48000.0;
    int lookahead = 72;
    int histogram[96] = {};
};
