/*
 * Runs the processor's life cycle, from caching parameter pointers to preparing both processing
 * paths and routing audio. prepareToPlay has to succeed before audio is processed, because
 * processBlock returns early while there is no oversampler. Each block is scrubbed, checked for a
 * mode change, and then either passed whole to processBottomUp or cut into control pieces for
 * processTopDown. The top-down path takes its settings through smoothers, the bottom-up path
 * through a snapshot. Latency follows the mode, but the audio thread only requests that update and
 * leaves the setting of it to LatencySetter.
 */
#include "processor/PluginProcessor.h"
#include "processor/ControlGrid.h"
#include "editor/PluginEditor.h"

#include <cmath>
#include <cstring>

// Raises target to x without a lock. A failed exchange reloads current, so the loop ends as soon
// as another thread has stored something at least as large. A NaN x fails the comparison and is
// never stored.
void atomicMaxFloat (std::atomic<float>& target, float x) noexcept
{
    auto current = target.load();
    while (current < x && ! target.compare_exchange_weak (current, x))
    {
    }
}

void atomicAddDouble (std::atomic<double>& target, double x) noexcept
{
    auto current = target.load();
    // On failure current holds the fresh value and the sum is formed again, so an update made by
    // another thread in between is not lost.
    while (! target.compare_exchange_weak (current, current + x))
    {
    }
}

namespace
{
    // Measures one processBlock call for the trace's statistics.
    struct AudioBlockTimer
    {
        AudioBlockTimer (LN27AudioProcessor& p, int samples)
            : processor (p), numSamples (samples), start (juce::Time::getHighResolutionTicks()) {}

        // The work sits in the destructor so that every return path of processBlock is measured,
        // including the early ones.
        ~AudioBlockTimer()
        {
            if (numSamples <= 0 || processor.sampleRate <= 0.0)
                return;

            const auto now = juce::Time::getHighResolutionTicks();
            const auto ticksPerSecond = (double) juce::Time::getHighResolutionTicksPerSecond();
            const auto took = (double) (now - start) / ticksPerSecond * 1.0e6;
            // The time the block lasts when played: 480 samples at 48000 Hz give 10000
            // microseconds.
            const auto blockMicros = numSamples * 1.0e6 / processor.sampleRate;
            // Start-to-start distance beyond the block's own duration. A 10 ms block starting 12
            // ms after the previous one gives 2000; the first call has no predecessor and gives 0.
            const auto gap = processor.lastCallbackQpc != 0
                                 ? (double) (start - processor.lastCallbackQpc) / ticksPerSecond * 1.0e6 - blockMicros
                                 : 0.0;

            auto& t = *processor.trace;
            if ((float) took > t.maxBlockMicros.load()) t.maxBlockMicros.store ((float) took);
            if ((float) gap > t.maxGapMicros.load())    t.maxGapMicros.store ((float) gap);
            // A block counts as late once it uses more than half of its playing time, so over 5 ms
            // for a 10 ms block.
            if (took > blockMicros * 0.5)
                ++t.lateBlocks;
            ++t.blocks;
            t.lastCallbackMs.store (juce::Time::getMillisecondCounterHiRes());
            t.lastBlockMs.store ((float) (blockMicros / 1000.0));

            // Keeps the start, not the end, because the gap is measured from start to start.
            processor.lastCallbackQpc = start;
        }

        LN27AudioProcessor& processor;
        int numSamples;
        juce::int64 start;
    };

    // Magnitudes no audio reaches would overflow the loudness and envelope state for good.
    constexpr float unreachableMagnitude = 1.0e6f;

    void scrubNonFinite (float* samples, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const auto x = samples[i];
            // The comparison is negated on purpose: a NaN fails every comparison, so writing it as
            // "greater than" would let NaN through. Infinities and oversized values are zeroed by
            // the same test.
            if (! (std::abs (x) <= unreachableMagnitude))
                samples[i] = 0.0f;
        }
    }

    float gainFromDb (float db) noexcept
    {
        // At -100 dB and below the gain is exactly 0 rather than a tiny number; 0 dB gives 1 and
        // -6 dB about 0.501.
        return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
    }

    // Logs when the scope ends, so the early return for an unusable sample rate is recorded as
    // well as the normal end.
    struct TraceScope
    {
        vorndiag::StartupTrace& trace;
        ~TraceScope() { trace.log ("prepareToPlay done"); }
    };
}

//==============================================================================
LN27AudioProcessor::LN27AudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      trace (std::make_unique<vorndiag::StartupTrace> ("LN-27")),
      parameters (*this, nullptr, "LN27", createParameterLayout())
{
    trace->log ("processor: parameters made");

    // These pointers refer to atomics owned by parameters and stay valid as long as it lives.
    // Fetching them once spares the audio thread a lookup by string. Each id must match one in
    // createParameterLayout, since an unknown id yields a null pointer that would be dereferenced
    // later.
    inputValue = parameters.getRawParameterValue ("input");
    outputValue = parameters.getRawParameterValue ("output");
    weightValue = parameters.getRawParameterValue ("weight");
    colourValue = parameters.getRawParameterValue ("colour");
    attackValue = parameters.getRawParameterValue ("attack");
    releaseValue = parameters.getRawParameterValue ("release");
    ratioValue = parameters.getRawParameterValue ("ratio");
    mixValue = parameters.getRawParameterValue ("mix");
    sidechainValue = parameters.getRawParameterValue ("sidechain");
    compressValue = parameters.getRawParameterValue ("compress");
    gainModeValue = parameters.getRawParameterValue ("gainMode");
    bypassValue = parameters.getRawParameterValue ("bypass");
    thresholdValue = parameters.getRawParameterValue ("threshold");
    modeValue = parameters.getRawParameterValue ("mode");
    upThresholdValue = parameters.getRawParameterValue ("upThreshold");
    upFloorValue = parameters.getRawParameterValue ("upFloor");
    upRangeValue = parameters.getRawParameterValue ("upRange");
    upRatioValue = parameters.getRawParameterValue ("upRatio");
    upFocusValue = parameters.getRawParameterValue ("upFocus");
    upReleaseValue = parameters.getRawParameterValue ("upRelease");
    upHpfValue = parameters.getRawParameterValue ("upHpf");
    upMixValue = parameters.getRawParameterValue ("upMix");
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter ("bypass"));

    // Has to follow the bypassParameter lookup, because that pointer is passed in here.
    paramUndo = std::make_unique<vorn::ParamUndo> (*this, bypassParameter);

    fonts = std::make_shared<juce::SharedResourcePointer<ln27ui::Fonts>>();
    ln27ui::startFontWarmUp();

    trace->log ("processor: constructed");
}

LN27AudioProcessor::~LN27AudioProcessor()
{
    // A latency update must never reach a processor that is going away.
    latencySetter.cancel();

    // Sets the starting point for the first logClosingStep, which reports the time since this
    // value.
    closingStepMs = juce::Time::getMillisecondCounterHiRes();
    trace->log ("closing: processor destructor starts");

    // Released by hand while the processor's parameters still exist, since it was built on
    // references to them.
    paramUndo.reset();

    // Waits for the warm-up begun in the constructor, but gives up after 300 sleeps of 10 ms,
    // about 3 seconds, so closing cannot hang on it.
    for (int i = 0; i < 300 && ln27ui::fontsAreWarming(); ++i)
        juce::Thread::sleep (10);
    logClosingStep ("font warm-up wait");

    trace->log ("closing: destructor body done (members go next; 'trace end' is the last line)");
}

void LN27AudioProcessor::logClosingStep (const juce::String& step)
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    trace->log ("closing: " + step + " " + juce::String (now - closingStepMs, 1) + " ms");
    // Restarts the interval, so each logged figure covers one step and not the total.
    closingStepMs = now;
}

//==============================================================================
const juce::String LN27AudioProcessor::getName() const { return "VORN Compressor"; }
void LN27AudioProcessor::releaseResources() {}
double LN27AudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool LN27AudioProcessor::acceptsMidi() const { return false; }
bool LN27AudioProcessor::producesMidi() const { return false; }
juce::AudioProcessorParameter* LN27AudioProcessor::getBypassParameter() const { return bypassParameter; }
bool LN27AudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* LN27AudioProcessor::createEditor()
{
    trace->log ("editor: creating");
    auto* editor = new LN27AudioProcessorEditor (*this);
    trace->log ("editor: created");
    return editor;
}

bool LN27AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    // Only mono to mono and stereo to stereo are accepted; a mono input with a stereo output is
    // refused.
    return in == out && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

//==============================================================================
int LN27AudioProcessor::latencyForMode (int mode) const noexcept
{
    // Both figures are atomics because prepareToPlay writes them while a latency update may read
    // them from another thread.
    return mode == 1 ? bottomUpLatency.load() : reportedTopDownLatency.load();
}

void LN27AudioProcessor::applyLatencyForMode (int mode)
{
    setLatencySamples (latencyForMode (mode));
}

void LN27AudioProcessor::LatencySetter::handleAsyncUpdate()
{
    // Reads the mode now instead of carrying it with the request, so after several quick switches
    // the latency matches the latest mode.
    owner.applyLatencyForMode (owner.modeValue->load() > 0.5f ? 1 : 0);
}

// Copies the settings into one struct, so a caller that takes it once per block works with fixed
// values even if a control moves meanwhile.
BottomUpSnapshot LN27AudioProcessor::makeUpSnapshot() const noexcept
{
    BottomUpSnapshot s;
    s.inputDb = inputValue->load();
    s.outputDb = outputValue->load();
    s.link = gainModeValue->load() > 0.5f;
    s.thresholdDb = upThresholdValue->load();
    s.floorDb = upFloorValue->load();
    s.rangeDb = upRangeValue->load();
    s.upwardRatio = upRatioValue->load();
    s.focus = upFocusValue->load();
    s.releaseMs = upReleaseValue->load();
    s.hpfHz = upHpfValue->load();
    s.wetMix = upMixValue->load() * 0.01f;
    // Limited as a float first, because converting a float outside the int range is undefined; the
    // second limit keeps the index within the three characters.
    s.colourIndex = juce::jlimit (0, 2, (int) juce::jlimit (-8.0f, 8.0f, colourValue->load()));
    // Bypass and a switched-off compressor both lead to the same dry state in this path.
    s.dry = bypassValue->load() > 0.5f || compressValue->load() < 0.5f;
    return s;
}

//==============================================================================
void LN27AudioProcessor::prepareToPlay (double sr, int maximumBlockSize)
{
    trace->log ("prepareToPlay " + juce::String (sr) + " Hz, block " + juce::String (maximumBlockSize));
    // Declared before the lock, so it is destroyed after it and the closing line is logged once
    // the lock is released.
    TraceScope done { *trace };

    // Some hosts re-activate the plug-in from another thread while audio still runs; the
    // callback lock the clients hold around processBlock keeps the two apart.
    const juce::ScopedLock callback (getCallbackLock());

    // A host that hands over no usable rate keeps the previous preparation.
    if (! (std::isfinite (sr) && sr > 0.0))
        return;

    sampleRate = sr;
    controlBlockSize = 64;
    // The order is a power of two: 48 kHz runs at four times the rate and 96 kHz at twice, both
    // reaching 192 kHz.
    oversamplingOrder = sr <= 60000.0 ? 2 : 1;

    oversampler.reset();
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        2, (size_t) oversamplingOrder, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    // One control block is enough, because forEachControlPiece never hands out a longer piece.
    oversampler->initProcessing ((size_t) controlBlockSize);
    oversampler->reset();
    topDownLatency = (int) std::lround (oversampler->getLatencyInSamples());
    reportedTopDownLatency.store (topDownLatency);

    bottomUp.prepare (sr, makeUpSnapshot());
    // lookahead is read only after prepare has run for the new rate.
    bottomUpLatency.store (bottomUp.lookahead);
    upChunkPhase = 0;

    // Matching lastMode to the parameter keeps the first block from being taken for a mode change.
    lastMode = modeValue->load() > 0.5f ? 1 : 0;
    // Needs both latency figures stored above, since either may be the one selected.
    applyLatencyForMode (lastMode);

    // Drops a learn pass in progress, whose remaining count was in samples at the earlier rate.
    learnRemaining = 0;
    learning.store (false);

    prepareTopDown();
}

void LN27AudioProcessor::prepareTopDown()
{
    // At least one slot, so the ring buffers are never empty even when the latency is 0.
    const auto delayLength = (size_t) juce::jmax (1, topDownLatency);
    dryDelayLeft.assign (delayLength, 0.0f);
    dryDelayRight.assign (delayLength, 0.0f);
    // Filled with the present input gain and not with zeros, so the delayed gain does not start
    // from silence.
    gainDelay.assign (delayLength, gainFromDb (inputValue->load()));
    dryDelayPos = 0;

    wetBuffer.setSize (2, controlBlockSize);
    dryBuffer.setSize (2, controlBlockSize);
    wetBuffer.clear();
    dryBuffer.clear();

    // Sized here for a full control block, the longest piece the audio thread processes.
    for (auto* v : { &reductionScratch, &weightScratch, &driveScratch, &driveOffsetScratch,
                     &driveNormScratch, &inputLoudnessScratch })
        v->assign ((size_t) controlBlockSize, 0.0f);
    delayedGainScratch.assign ((size_t) controlBlockSize, 1.0f);

    // The smoothers start at the current settings, so playback does not open with a glide from
    // some older value.
    resetSmoothed (inputGainSmoothed, sampleRate, 0.030, gainFromDb (inputValue->load()));
    resetSmoothed (outputGainSmoothed, sampleRate, 0.030, gainFromDb (outputValue->load()));
    resetSmoothed (mixSmoothed, sampleRate, 0.030, mixValue->load() * 0.01f);
    resetSmoothed (compressSmoothed, sampleRate, 0.025, compressValue->load() > 0.5f ? 1.0f : 0.0f);
    resetSmoothed (drySmoothed, sampleRate, 0.025, bypassValue->load() > 0.5f ? 1.0f : 0.0f);
    resetSmoothed (weightSmoothed, sampleRate, 0.040, weightValue->load() * 0.01f);
    resetSmoothed (linkSmoothed, sampleRate, 0.030, gainModeValue->load() > 0.5f ? 1.0f : 0.0f);

    const auto& voicing = characterVoicingFor (colourValue->load());
    // The column order must equal the one in setTopDownTargets, because characterSmoothed is
    // addressed by position alone.
    const float columns[7] = { voicing.emphasisDb, voicing.bias, voicing.lowShelfDb, voicing.lowMidDb,
                               voicing.presenceDb, voicing.airDb, voicing.drive };
    for (size_t k = 0; k < characterSmoothed.size(); ++k)
        resetSmoothed (characterSmoothed[k], sampleRate, 0.060, columns[k]);
    resetSmoothed (slamSmoothed, sampleRate, 0.060, (int) ratioValue->load() == 4 ? 1.0f : 0.0f);

    for (auto* b : { &sidechainHpf[0], &sidechainHpf[1], &preEmphasis, &deEmphasis, &weightLowShelf,
                     &weightLowMid, &weightPresence, &weightAir, &inputKShelf, &inputKHighPass,
                     &outputKShelf, &outputKHighPass })
        b->reset();
    dcBlockerX1[0] = dcBlockerX1[1] = dcBlockerY1[0] = dcBlockerY1[1] = 0.0f;
    // Lies outside the parameter's range of 0 to 300 Hz, so it cannot equal any real setting.
    sidechainHpfHz = -1.0f;

    detectorHold = 0.0f;
    detectorHoldCount = 0;
    // 15 ms in samples, for example 720 at 48 kHz.
    detectorHoldSamples = (int) (sampleRate * 0.015);
    fastReductionDb = slowReductionDb = 0.0f;

    dcBlockerCoef = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 3.0 / sampleRate);

    designHighShelf (inputKShelf, sampleRate, 1681.0, 4.0);
    designHighShelf (outputKShelf, sampleRate, 1681.0, 4.0);
    designHighPass (inputKHighPass, sampleRate, 38.0, 0.5);
    designHighPass (outputKHighPass, sampleRate, 38.0, 0.5);

    inputLoudness = outputLoudness = 0.0f;
    autoGainDb = 0.0f;
    autoGain = 1.0f;
    autoGainStep = 0.0f;
    // The decay factors follow exp(-step / (seconds * rate)), which keeps their times the same at
    // any sample rate. autoGainCoef has a step of 16, so its 0.3 s holds when it is applied once
    // per 16 samples.
    loudnessCoef = (float) std::exp (-1.0 / (2.0 * sampleRate));
    autoGainCoef = (float) std::exp (-16.0 / (0.3 * sampleRate));
    dryPeakHold = 0.0f;
    boostLimiterGain = 1.0f;
    dryPeakDecay = (float) std::exp (-1.0 / (1.5 * sampleRate));
    boostLimiterRelease = (float) std::exp (-1.0 / (0.08 * sampleRate));

    harmonicDiffEnergy = harmonicEnergy = 0.0f;
    // Below the -100 mark in publishHarmonics, so the next valid reading is taken over directly.
    harmonicLevelDb = -120.0f;
    controlPhase = 0;

    updateCharacterFilters (true);
}

//==============================================================================
void LN27AudioProcessor::setTopDownTargets() noexcept
{
    // Only targets are set here; the smoothers keep their current values and glide, which avoids
    // steps when a control moves.
    setSmoothedTarget (inputGainSmoothed, gainFromDb (inputValue->load()));
    setSmoothedTarget (outputGainSmoothed, gainFromDb (outputValue->load()));
    setSmoothedTarget (mixSmoothed, mixValue->load() * 0.01f);
    setSmoothedTarget (compressSmoothed, compressValue->load() > 0.5f ? 1.0f : 0.0f);
    setSmoothedTarget (linkSmoothed, gainModeValue->load() > 0.5f ? 1.0f : 0.0f);
    setSmoothedTarget (drySmoothed, bypassValue->load() > 0.5f ? 1.0f : 0.0f);
    setSmoothedTarget (weightSmoothed, weightValue->load() * 0.01f);

    const auto& voicing = characterVoicingFor (colourValue->load());
    const float columns[7] = { voicing.emphasisDb, voicing.bias, voicing.lowShelfDb, voicing.lowMidDb,
                               voicing.presenceDb, voicing.airDb, voicing.drive };
    for (size_t k = 0; k < characterSmoothed.size(); ++k)
        setSmoothedTarget (characterSmoothed[k], columns[k]);
}

void LN27AudioProcessor::publishHarmonics() noexcept
{
    const float e = harmonicEnergy, d = harmonicDiffEnergy;
    // Too little energy gives no usable ratio, and the previous level then stays, unless the
    // weight has faded out.
    if (e > 1.0e-9f)
    {
        // The root turns an energy ratio into an amplitude ratio: d / e of 0.0001 gives 0.01, or
        // -40 dB.
        const float a = std::sqrt (d / e);
        const float level = a > 0.0f ? juce::jmax (-120.0f, 20.0f * std::log10 (a)) : -120.0f;
        // The first reading after the floor is adopted at once; later ones move a tenth of the
        // way, so -40 heading for -30 becomes -39.
        if (harmonicLevelDb < -100.0f)
            harmonicLevelDb = level;
        else
            harmonicLevelDb += (level - harmonicLevelDb) * 0.1f;
    }
    else if (weightSmoothed.getCurrentValue() < 0.002f)
    {
        harmonicLevelDb = -120.0f;
    }

    meterHarmonicsDb.exchange (harmonicLevelDb);
    // The sums start again for every top-down block, so each reading covers one block.
    harmonicDiffEnergy = harmonicEnergy = 0.0f;
}

void LN27AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    AudioBlockTimer timer (*this, buffer.getNumSamples());

    const int c = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels(), 2);
    const int n = buffer.getNumSamples();
    if (c <= 0 || n <= 0 || oversampler == nullptr)
        return;

    // Runs before the paths split, so neither takes a NaN into state that carries over between
    // blocks.
    for (int ch = 0; ch < c; ++ch)
        scrubNonFinite (buffer.getWritePointer (ch), n);

    const int m = modeValue->load() > 0.5f ? 1 : 0;
    if (m != lastMode)
    {
        if (m == 1)
        {
            // Prepares the engine afresh, and the chunk phase returns to 0 with it so that both
            // start together.
            bottomUp.prepare (sampleRate, makeUpSnapshot());
            upChunkPhase = 0;
        }
        else
        {
            // Removes the audio left from before the switch to the other mode, which would
            // otherwise come out of the delay now.
            std::fill (dryDelayLeft.begin(), dryDelayLeft.end(), 0.0f);
            std::fill (dryDelayRight.begin(), dryDelayRight.end(), 0.0f);
        }
        lastMode = m;
        latencySetter.requestFromAudioThread();
    }

    if (m == 1)
    {
        processBottomUp (buffer, c, n);
        // processBottomUp clears surplus channels and stores the harmonics meter itself, so the
        // steps below are not needed.
        return;
    }

    setTopDownTargets();
    // controlPhase is passed by reference and has to advance within processTopDown. With a phase
    // of 40 and 100 samples, the pieces are 24, 64 and 12 long.
    forEachControlPiece (controlPhase, n, controlBlockSize, [&] (int start, int length)
    {
        processTopDown (buffer, start, length, c);
    });

    // Channels beyond the processed ones would otherwise pass on whatever the host left in them.
    for (int ch = c; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    // Comes after the last piece, because it reads and then clears the energy sums.
    publishHarmonics();
}
