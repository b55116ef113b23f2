#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "processor/Biquad.h"
#include "processor/BottomUpEngine.h"
#include "processor/Parameters.h"
#include "processor/Smoothing.h"
#include "support/ParamUndo.h"
#include "support/StartupTrace.h"
#include "ui/Fonts.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// Raises target to x; the stored value only grows until a reader resets it.
void atomicMaxFloat (std::atomic<float>& target, float x) noexcept;
void atomicAddDouble (std::atomic<double>& target, double x) noexcept;

struct FactoryProgram
{
    const char* name;
    float attack, release;
    int ratio;
    float sidechain, mix, weight;
    int colour;
    bool compress;
};

struct UpPreset
{
    const char* name;
    float upRange, upRatio, upFocus, upRelease, upHpf, upMix;
    int colour;
};

const FactoryProgram* getProgramTable();
const UpPreset* getUpPresetTable();

class LN27AudioProcessor : public juce::AudioProcessor
{
public:
    LN27AudioProcessor();
    ~LN27AudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Calls of the editor (message thread).
    void setMode (int mode);
    void applyUpPreset (int index);
    bool suggestUpSettings (float& threshold, float& floor);

    // One begin / set / end gesture on a parameter, the pattern of every value the system
    // sets by itself.
    void setParameterWithGesture (const juce::String& id, float plainValue);
    void resetParameterWithGesture (const juce::String& id);

    BottomUpSnapshot makeUpSnapshot() const noexcept;

    // JUCE's plug-in clients pass a value the processor sets by itself on to the host's view
    // only when it is set on the message thread. A value set on any other thread (a host's
    // program change from its own thread) is kept here with a lock-free mark per parameter
    // index, and set once more from the message thread.
    std::atomic<juce::uint64> parametersToAnnounce { 0 };
    std::array<std::atomic<float>, 64> valuesToAnnounce {};
    void announceParametersSetElsewhere();

    // The latency the given mode reports (1 = Bottom Up).
    int latencyForMode (int mode) const noexcept;

    // Applies the latency of the current mode on the message thread. The audio thread only
    // raises a flag: posting a message from it would take the message queue's lock and can
    // allocate, so a message-thread timer picks the flag up.
    struct LatencySetter : public juce::AsyncUpdater, private juce::Timer
    {
        explicit LatencySetter (LN27AudioProcessor& o) : owner (o) { startTimer (10); }
        ~LatencySetter() override { cancel(); }

        void handleAsyncUpdate() override;
        void requestFromAudioThread() noexcept { requested.store (true); }
        void cancel()
        {
            stopTimer();
            requested.store (false);
            cancelPendingUpdate();
        }

        LN27AudioProcessor& owner;
        std::atomic<bool> requested { false };

    private:
        void timerCallback() override
        {
            if (requested.exchange (false))
                handleAsyncUpdate();
            owner.announceParametersSetElsewhere();
        }
    };

    //==============================================================================
    std::unique_ptr<vorndiag::StartupTrace> trace;
    juce::int64 lastCallbackQpc = 0;
    juce::AudioProcessorValueTreeState parameters;
    std::unique_ptr<vorn::ParamUndo> paramUndo;
    std::shared_ptr<juce::SharedResourcePointer<ln27ui::Fonts>> fonts;
    std::atomic<int> editorWidth { 0 };

    // Meters: written by the audio thread, taken by the editor's timer.
    std::atomic<float> meterMaxReductionDb { 0.0f };
    std::atomic<float> meterInputPeakDb { -120.0f };
    std::atomic<float> meterOutputPeakDb { -120.0f };
    std::atomic<float> meterHarmonicsDb { -120.0f };
    std::atomic<double> meterInputSumSquares[2] { { 0.0 }, { 0.0 } };
    std::atomic<double> meterOutputSumSquares[2] { { 0.0 }, { 0.0 } };
    std::atomic<int> meterSampleCount { 0 };
    std::atomic<float> meterMaxUpwardGainDb { 0.0f };

    std::atomic<int> upPresetIndex { -1 };

    // Raw parameter values, read without locks by the audio thread and the editor.
    std::atomic<float>* inputValue = nullptr;
    std::atomic<float>* outputValue = nullptr;
    std::atomic<float>* weightValue = nullptr;
    std::atomic<float>* colourValue = nullptr;
    std::atomic<float>* attackValue = nullptr;
    std::atomic<float>* releaseValue = nullptr;
    std::atomic<float>* ratioValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* sidechainValue = nullptr;
    std::atomic<float>* compressValue = nullptr;
    std::atomic<float>* gainModeValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;
    std::atomic<float>* modeValue = nullptr;
    std::atomic<float>* upThresholdValue = nullptr;
    std::atomic<float>* upFloorValue = nullptr;
    std::atomic<float>* upRangeValue = nullptr;
    std::atomic<float>* upRatioValue = nullptr;
    std::atomic<float>* upFocusValue = nullptr;
    std::atomic<float>* upReleaseValue = nullptr;
    std::atomic<float>* upHpfValue = nullptr;
    std::atomic<float>* upMixValue = nullptr;

    //==============================================================================
    // Audio thread (and prepareToPlay, which never overlaps it).
    BottomUpEngine bottomUp;
    int lastMode = -1;
    int upChunkPhase = 0;

    LatencySetter latencySetter { *this };

    // A loaded state replaces every value: nothing set elsewhere before it may be announced
    // over it afterwards.
    struct AnnouncementsDroppedOnLoad : private juce::ValueTree::Listener
    {
        explicit AnnouncementsDroppedOnLoad (LN27AudioProcessor& o) : owner (o) { owner.parameters.state.addListener (this); }
        ~AnnouncementsDroppedOnLoad() override { owner.parameters.state.removeListener (this); }
        void valueTreeRedirected (juce::ValueTree&) override { owner.parametersToAnnounce.store (0); }
        LN27AudioProcessor& owner;
    } announcementsDroppedOnLoad { *this };

    // Learn pass: flags shared with the message thread; the histogram copy is written by the
    // audio thread only before it sets learnDone.
    int levelHistogram[96] = {};
    std::atomic<bool> learnRequest { false };
    std::atomic<bool> learning { false };
    std::atomic<bool> learnDone { false };
    juce::int64 learnRemaining = 0;
    juce::SpinLock levelHistogramLock;   // the audio thread only tries it

    std::atomic<float>* thresholdValue = nullptr;
    juce::AudioParameterBool* bypassParameter = nullptr;

    double sampleRate = 48000.0;
    int controlBlockSize = 64;
    int controlPhase = 0;
    int oversamplingOrder = 2;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;

    //==============================================================================
    // Top Down state, audio thread only.
    juce::AudioBuffer<float> wetBuffer, dryBuffer;
    std::vector<float> reductionScratch, weightScratch, delayedGainScratch, driveScratch,
                       driveOffsetScratch, driveNormScratch, inputLoudnessScratch;

    LinearSmoothed inputGainSmoothed, outputGainSmoothed, mixSmoothed, compressSmoothed,
                   drySmoothed, weightSmoothed, linkSmoothed;
    std::array<LinearSmoothed, 7> characterSmoothed;
    LinearSmoothed slamSmoothed;

    Biquad sidechainHpf[2];
    float sidechainHpfHz = -1.0f;
    float detectorHold = 0.0f;
    int detectorHoldCount = 0;
    int detectorHoldSamples = 0;
    float fastReductionDb = 0.0f;
    float slowReductionDb = 0.0f;

    Biquad preEmphasis, deEmphasis, weightLowShelf, weightLowMid, weightPresence, weightAir;
    float dcBlockerX1[2] = { 0.0f, 0.0f };
    float dcBlockerY1[2] = { 0.0f, 0.0f };
    float dcBlockerCoef = 0.0f;
    float characterFilterCache[6] = {};

    Biquad inputKShelf, inputKHighPass, outputKShelf, outputKHighPass;
    float inputLoudness = 0.0f, outputLoudness = 0.0f;
    float autoGainDb = 0.0f, autoGain = 1.0f, autoGainStep = 0.0f;
    float loudnessCoef = 0.0f, autoGainCoef = 0.0f;
    float dryPeakHold = 0.0f, boostLimiterGain = 1.0f;
    float dryPeakDecay = 0.0f, boostLimiterRelease = 0.0f;

    std::vector<float> dryDelayLeft, dryDelayRight, gainDelay;
    int dryDelayPos = 0;

    int topDownLatency = 0;
    float harmonicDiffEnergy = 0.0f, harmonicEnergy = 0.0f;
    float harmonicLevelDb = -120.0f;

    std::atomic<int> currentProgram { 0 };

private:
    void processTopDown (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int numChannels);
    void updateCharacterFilters (bool force);
    void processBottomUp (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);
    void applyProgram (int row);
    void noteValueForHost (const juce::AudioProcessorParameter& parameter, float normalisedValue) noexcept;

    void setTopDownTargets() noexcept;
    void prepareTopDown();
    void applyLatencyForMode (int mode);
    void publishHarmonics() noexcept;
    void logClosingStep (const juce::String& step);

    double closingStepMs = 0.0;

    // Top Down envelope coefficients, recomputed only when the rate, times or curve change.
    struct EnvelopeCoefficients
    {
        double rate = 0.0;
        float attackMs = -1.0f, releaseMs = -1.0f;
        bool slam = false;
        float attack = 0.0f, release = 0.0f, slowAttack = 0.0f, slowRelease = 0.0f;
    } envelopeCoefficients;

    // Latencies the two paths report, readable from any thread (setMode runs on the message
    // thread while a host may be preparing on its own).
    std::atomic<int> bottomUpLatency { 72 };
    std::atomic<int> reportedTopDownLatency { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LN27AudioProcessor)
};
