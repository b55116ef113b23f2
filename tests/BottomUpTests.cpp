/*
 * Exercises the upward compression engine and the processor that wraps it with synthetic signals
 * whose correct result can be worked out by hand or taken from a second run. Signal makers build
 * float vectors, runEngine or runProcessor pushes them through in place in short calls, and the
 * tests then read the overwritten samples or the engine's public state. Engine tests pass a
 * settings snapshot to prepare and again to process, while processor tests set parameters by id
 * and prepare before audio runs. Replaced global allocation operators share one counter with a
 * scope guard, which lets some tests demand that the audio path allocates nothing.
 */
#include <gtest/gtest.h>

#include "processor/BottomUpEngine.h"
#include "processor/PluginProcessor.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

//==============================================================================
// Allocation counter for the audio-path checks: counts operator new on the thread that armed it.
namespace
{
    // Being per thread, the flag keeps allocations made by other threads out of the count while a
    // probe is armed here.
    thread_local bool countAllocations = false;
    std::atomic<int> allocationCount { 0 };

    // Counts the request before trying it, so a failed allocation is counted too. A zero size
    // becomes one byte, because malloc(0) may return null and that would be taken for exhaustion.
    void* countedAlloc (std::size_t size)
    {
        if (countAllocations)
            ++allocationCount;
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    // Counts from construction until the end of the scope. Probes must not be nested: an inner one
    // resets the shared count and disarms the outer one when it dies. count() can be read while
    // still armed, because its value is taken before the assertion builds any message.
    struct AllocationProbe
    {
        AllocationProbe() { allocationCount = 0; countAllocations = true; }
        ~AllocationProbe() { countAllocations = false; }
        int count() const { return allocationCount.load(); }
    };
}

// These replace the operators for the whole test program, not just this file, so each form of new
// must use malloc to match the free in the deletes below.
void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
// The nothrow forms cannot go through countedAlloc, which throws on failure; they hand malloc's
// null back to the caller.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (countAllocations) ++allocationCount;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    if (countAllocations) ++allocationCount;
    return std::malloc (size == 0 ? 1 : size);
}
// Releases are not counted, so the probes measure allocations alone.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

//==============================================================================
namespace
{
    constexpr double fs = 48000.0;
    constexpr double pi = 3.14159265358979323846;

    // Computed in double and rounded once at the end: -40 dB gives 0.01f.
    float dbToGain (double db) { return (float) std::pow (10.0, db / 20.0); }
    double gainToDb (double g) { return 20.0 * std::log10 (g); }

    // Threshold -26, ratio 2, range 8, floor -50, no focus, unfiltered detector, auto release.
    BottomUpSnapshot workedExampleSettings()
    {
        BottomUpSnapshot s;
        s.thresholdDb = -26.0f;
        s.upwardRatio = 2.0f;
        s.rangeDb = 8.0f;
        s.floorDb = -50.0f;
        s.focus = 0.0f;
        s.hpfHz = 0.0f;
        // The top of the release range selects auto release;
        // AutoReleaseFromHalfAMillisecondUnderTheTop pins down where that begins.
        s.releaseMs = 1000.0f;
        s.colourIndex = 1;
        // Fully wet, so the output level shows the whole gain without a dry share diluting it.
        s.wetMix = 1.0f;
        return s;
    }

    // Threshold and floor keep the snapshot's defaults. With a wet mix below 1, focus, and the
    // detector filter on, it takes the engine through paths that the worked example leaves idle.
    BottomUpSnapshot drumBusParallel()
    {
        BottomUpSnapshot s;
        s.rangeDb = 10.0f;
        s.upwardRatio = 3.0f;
        s.focus = 40.0f;
        s.releaseMs = 1000.0f;
        s.hpfHz = 100.0f;
        s.wetMix = 0.45f;
        s.colourIndex = 0;
        return s;
    }

    // A signal whose magnitude is the same every sample: the detector sees a level without ripple.
    std::vector<float> steady (double levelDb, int numSamples)
    {
        std::vector<float> x ((size_t) numSamples);
        // Peak and RMS are equal because only the sign alternates, so the crest factor is 0 dB and
        // the mean is zero over an even length.
        const float a = dbToGain (levelDb);
        for (int i = 0; i < numSamples; ++i)
            x[(size_t) i] = (i & 1) ? -a : a;
        return x;
    }

    // The level is the peak, so the RMS value lies about 3 dB lower.
    std::vector<float> sine (double levelDb, double hz, int numSamples, double phase = 0.0)
    {
        std::vector<float> x ((size_t) numSamples);
        const double a = std::pow (10.0, levelDb / 20.0);
        for (int i = 0; i < numSamples; ++i)
            x[(size_t) i] = (float) (a * std::sin (2.0 * pi * hz * i / fs + phase));
        return x;
    }

    // Drum-like material: decaying noise hits over a quiet sustained tone.
    std::vector<float> hitsOverTone (int numSamples, unsigned seed)
    {
        // A fixed seed gives the same samples on each call within one build. The distribution's
        // output may differ between standard libraries, so tests compare two runs and store no
        // expected samples.
        std::mt19937 rng (seed);
        std::normal_distribution<float> noise (0.0f, 1.0f);
        std::vector<float> x ((size_t) numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            // A hit starts every 9000 samples, 187.5 ms at 48 kHz. By the end of that span the
            // envelope is 0.3 * exp(-6), about 0.0007, well under the 0.004 tone, so the level
            // really swings between hit and tone.
            const int sinceHit = i % 9000;
            const float hit = 0.3f * std::exp (-(float) sinceHit / 1500.0f) * noise (rng);
            x[(size_t) i] = hit + 0.004f * (float) std::sin (2.0 * pi * 220.0 * i / fs);
        }
        return x;
    }

    // Runs mono or stereo (right may be empty) in calls of the given length.
    void runEngine (BottomUpEngine& e, std::vector<float>& left, std::vector<float>* right,
                    const BottomUpSnapshot& s, int callLength = 64)
    {
        // Works in place, and the last call takes the remainder: 100 samples in calls of 64 become
        // 64 and 36. The right vector must be at least as long as the left, and callLength must be
        // positive or the loop would not advance.
        const int n = (int) left.size();
        for (int done = 0; done < n; done += callLength)
        {
            const int len = std::min (callLength, n - done);
            e.process (left.data() + done, right != nullptr ? right->data() + done : nullptr, len, s);
        }
    }

    // Feeds the steady levels one after another and returns the engine's gain at the end.
    float settledGain (BottomUpEngine& e, const BottomUpSnapshot& s, std::initializer_list<double> levels,
                       double secondsEach = 1.5)
    {
        // The engine is not prepared again between levels, so gate and gain state carry over. The
        // hysteresis cases depend on that: the first level sets the gate, the second tests it.
        for (double level : levels)
        {
            auto x = steady (level, (int) (secondsEach * fs));
            runEngine (e, x, nullptr, s);
        }
        return e.gainDb;
    }

    //==========================================================================
    void setPlain (LN27AudioProcessor& p, const juce::String& id, float plain)
    {
        // Values are in the parameter's own units and are normalised here. An unknown id fails the
        // test but returns only from this helper, so the caller carries on.
        auto* param = p.parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    // The processor's counterpart of drumBusParallel, in parameter units: the mix is 45 here and
    // 0.45 in the snapshot.
    void setDrumBusParallel (LN27AudioProcessor& p)
    {
        setPlain (p, "upRange", 10.0f);
        setPlain (p, "upRatio", 3.0f);
        setPlain (p, "upFocus", 40.0f);
        setPlain (p, "upRelease", 1000.0f);
        setPlain (p, "upHpf", 100.0f);
        setPlain (p, "upMix", 45.0f);
        setPlain (p, "colour", 0.0f);
    }

    std::unique_ptr<LN27AudioProcessor> bottomUpProcessor (double rate = fs, bool drumBus = false)
    {
        auto p = std::make_unique<LN27AudioProcessor>();
        // The mode is set before prepareToPlay, so the processor starts in it and the latency can
        // be read straight away, without running the message loop.
        setPlain (*p, "mode", 1.0f);
        if (drumBus)
            setDrumBusParallel (*p);
        p->setPlayConfigDetails (2, 2, rate, 512);
        p->prepareToPlay (rate, 512);
        return p;
    }

    // Processes a stereo signal through processBlock with the given host block sizes (cycled).
    void runProcessor (LN27AudioProcessor& p, std::vector<float>& left, std::vector<float>& right,
                       const std::vector<int>& blockSizes)
    {
        juce::MidiBuffer midi;
        // The block sizes repeat until the signal is used up, with the last block cut to fit: 400
        // samples with { 63, 65, 1, 200 } run as 63, 65, 1, 200, 63, 8. The list must not be empty
        // and its sizes must be positive.
        const int n = (int) left.size();
        size_t next = 0;
        for (int done = 0; done < n;)
        {
            const int len = std::min (blockSizes[next++ % blockSizes.size()], n - done);
            // The buffer refers to the vectors' own memory instead of copying it, so the output
            // replaces the input.
            float* channels[2] = { left.data() + done, right.data() + done };
            juce::AudioBuffer<float> buffer (channels, 2, len);
            p.processBlock (buffer, midi);
            done += len;
        }
    }
}

//==============================================================================
TEST (BottomUpEngine, LookaheadFollowsTheSampleRate)
{
    struct Case { double rate; int lookahead; };
    // The lookahead is 1.5 ms in whole samples: 44100 * 0.0015 = 66.15 gives 66, and 48000 *
    // 0.0015 gives 72.
    for (const auto c : { Case { 44100.0, 66 }, Case { 48000.0, 72 }, Case { 96000.0, 144 }, Case { 8000.0, 12 } })
    {
        SCOPED_TRACE (c.rate);
        BottomUpEngine e;
        auto s = workedExampleSettings();
        // Set before prepare, so the engine starts fully dry. Switched on later it would glide in,
        // as the bypass test shows, and the impulse would not come out at exactly 1.
        s.dry = true;
        e.prepare (c.rate, s);
        EXPECT_EQ (e.lookahead, c.lookahead);
        // One slot more than the delay, so the newest sample and the one a full lookahead older
        // are held together.
        EXPECT_EQ (e.ringSize, c.lookahead + 1);

        // The dry signal is the input delayed by exactly the lookahead.
        std::vector<float> x (400, 0.0f);
        // The impulse leaves at 82 for a 72-sample lookahead and at 154 for the longest one, well
        // inside the 400 samples.
        x[10] = 1.0f;
        e.process (x.data(), nullptr, (int) x.size(), s);
        for (int i = 0; i < (int) x.size(); ++i)
            EXPECT_NEAR (x[(size_t) i], i == 10 + c.lookahead ? 1.0f : 0.0f, 1.0e-6f) << i;
    }
}

// Hosts align tracks by the reported figure, so it has to equal the delay that the engine really
// adds.
TEST (BottomUpEngine, ReportedLatencyIsTheLookahead)
{
    for (const auto& [rate, latency] : { std::pair { 44100.0, 66 }, std::pair { 48000.0, 72 },
                                        std::pair { 96000.0, 144 }, std::pair { 8000.0, 12 } })
    {
        SCOPED_TRACE (rate);
        auto p = bottomUpProcessor (rate);
        EXPECT_EQ (p->getLatencySamples(), latency);
        EXPECT_EQ (p->latencyForMode (1), latency);
    }
}

TEST (BottomUpEngine, ModeSwitchReportsTheLookaheadAfterTheMessageThreadRuns)
{
    LN27AudioProcessor p;
    p.setPlayConfigDetails (2, 2, 96000.0, 256);
    p.prepareToPlay (96000.0, 256);
    const int topDown = p.getLatencySamples();

    setPlain (p, "mode", 1.0f);
    std::vector<float> l (256, 0.0f), r (256, 0.0f);
    runProcessor (p, l, r, { 256 });
    // The block has already run in the new mode, yet the reported latency must stay as it was: the
    // audio callback leaves the change to the message thread.
    EXPECT_EQ (p.getLatencySamples(), topDown);

    // Pumps the message loop for 50 ms so the pending update can run; 144 samples is 1.5 ms at 96
    // kHz.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (p.getLatencySamples(), 144);
}

//==============================================================================
TEST (BottomUpEngine, StaticLiftAtTheWorkedLevels)
{
    // -40 dB: 14 dB under the threshold at ratio 2 asks for 7 dB, which the range corner softens.
    // -48 dB (gate already open): 11 dB asked, limited to the 8 dB range, then faded in at f = 1/4.
    struct Case { std::initializer_list<double> levels; double expectedDb; };
    // The first case comes to 7 - 0.0417 = 6.958 dB, a figure that later tests reuse. In the
    // second, f = (-48 + 50) / 8 = 1/4, and 8 * f * f * (3 - 2f) = 1.25 dB.
    for (const auto& c : { Case { { -40.0 }, 7.0 - 0.25 / 6.0 }, Case { { -40.0, -48.0 }, 1.25 } })
    {
        const double finalLevel = *(c.levels.end() - 1);
        SCOPED_TRACE (finalLevel);
        BottomUpEngine e;
        const auto s = workedExampleSettings();
        e.prepare (fs, s);
        EXPECT_NEAR (settledGain (e, s, c.levels), c.expectedDb, 1.0e-3);

        // The lift reaches the audio: the output is the delayed input raised by that gain.
        auto x = steady (finalLevel, 4800);
        // Read before the run, because runEngine overwrites x. The matching output sits one
        // lookahead later, at index 172.
        const float in = x[100];
        runEngine (e, x, nullptr, s);
        EXPECT_NEAR (gainToDb (std::abs (x[100 + (size_t) e.lookahead]) / std::abs (in)), c.expectedDb, 1.0e-3);
    }
}

TEST (BottomUpEngine, StaticLiftWithASine)
{
    BottomUpEngine e;
    auto s = workedExampleSettings();
    // The tolerance is wider than for the steady signal, since a sine makes the detector ripple
    // and the filter takes a trace off the level.
    s.hpfHz = 90.0f;
    e.prepare (fs, s);
    auto x = sine (-40.0, 1000.0, (int) (2 * fs));
    runEngine (e, x, nullptr, s);
    EXPECT_NEAR (e.gainDb, 6.958, 0.02);
}

TEST (BottomUpEngine, FloorAboveTheThresholdGateHasNoEffect)
{
    // With a -26 dB threshold the gate sits at -32 dB for any floor from -32 dB up.
    auto run = [] (float floorDb)
    {
        BottomUpEngine e;
        auto s = workedExampleSettings();
        s.floorDb = floorDb;
        e.prepare (fs, s);
        auto x = hitsOverTone ((int) fs, 3);
        runEngine (e, x, nullptr, s);
        return x;
    };
    // The limit is threshold minus 6 dB, -26 - 6 = -32. Exact equality shows that higher floors
    // are replaced by it, and the -40 run proves that this signal does react to the floor.
    const auto reference = run (-32.0f);
    EXPECT_EQ (run (-20.0f), reference);
    EXPECT_EQ (run (-30.0f), reference);
    EXPECT_NE (run (-40.0f), reference);
}

TEST (BottomUpEngine, GateHasTwoDecibelsOfHysteresis)
{
    // gateLevel -50 dB: opens above -48, closes below -52.
    struct Case { double from, to; bool open; double liftDb; };
    // The lift follows f = (level + 50) / 8 in 8 * f * f * (3 - 2f). At -47.5 dB, f is 0.3125 and
    // the lift about 1.86 dB. Below -50 dB it is zero even with the gate open, so the gate is
    // checked separately from the gain.
    const Case cases[] = {
        { -40.0, -49.0, true, 8.0 * 0.125 * 0.125 * (3.0 - 0.25) },     // stays open, faded lift
        { -60.0, -49.0, false, 0.0 },                                    // stays closed
        { -60.0, -48.5, false, 0.0 },                                    // still closed just under the top
        { -60.0, -47.5, true, 8.0 * 0.3125 * 0.3125 * (3.0 - 0.625) },  // opens
        { -40.0, -51.5, true, 0.0 },                                     // open, but no lift at the floor
        { -40.0, -51.9, true, 0.0 },
        { -40.0, -52.5, false, 0.0 },                                    // closes
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.from) + " -> " + std::to_string (c.to));
        BottomUpEngine e;
        const auto s = workedExampleSettings();
        e.prepare (fs, s);
        EXPECT_NEAR (settledGain (e, s, { c.from, c.to }), c.liftDb, 1.0e-3);
        EXPECT_EQ (e.gateOpen, c.open);
    }
}

//==============================================================================
namespace
{
    // All three figures come from the last hit, after two full periods in which the engine can
    // settle.
    struct FocusTrace
    {
        double steadyDb = 0.0;   // just before a hit
        double hitMaxDb = 0.0;   // within 5 ms of a hit's onset
        double hitMinDb = 0.0;
    };

    // A -50 dB tone with 10 dB louder hits of 20 ms every second; lift wanted everywhere
    // (threshold -20, range 12, floor -60), so focus alone decides where it goes.
    FocusTrace traceFocus (float focus)
    {
        BottomUpEngine e;
        BottomUpSnapshot s;
        s.thresholdDb = -20.0f;
        s.upwardRatio = 2.0f;
        s.rangeDb = 12.0f;
        s.floorDb = -60.0f;
        s.hpfHz = 0.0f;
        s.focus = focus;
        s.releaseMs = 1000.0f;
        e.prepare (fs, s);

        // Each hit fills the last 960 samples of its period, so 47040 quiet samples come before
        // it.
        const int period = 48000, hitLength = 960, total = period * 3;
        const auto quiet = sine (-50.0, 1000.0, total);
        const auto loud = sine (-40.0, 1000.0, total);
        std::vector<float> gain ((size_t) total);
        // One sample per call exposes the gain at each sample; the processed audio itself is
        // thrown away.
        for (int i = 0; i < total; ++i)
        {
            // Both tones have the same frequency and phase, so switching between them changes the
            // level without a jump in phase.
            float x = (i % period) >= period - hitLength ? loud[(size_t) i] : quiet[(size_t) i];
            e.process (&x, nullptr, 1, s);
            gain[(size_t) i] = e.gainDb;
        }

        FocusTrace t;
        // The last hit starts at 144000 - 960 = 143040. Sample 143039 gives the steady gain and
        // the next 240 samples are the first 5 ms of the hit.
        const int lastHit = total - hitLength;
        t.steadyDb = gain[(size_t) lastHit - 1];
        t.hitMaxDb = -1.0e9;
        t.hitMinDb = 1.0e9;
        for (int i = lastHit; i < lastHit + 240; ++i)
        {
            t.hitMaxDb = std::max (t.hitMaxDb, (double) gain[(size_t) i]);
            t.hitMinDb = std::min (t.hitMinDb, (double) gain[(size_t) i]);
        }
        return t;
    }
}

TEST (BottomUpEngine, FocusSteersTheLiftBetweenAttacksAndSustains)
{
    const auto even = traceFocus (0.0f);
    const auto attack = traceFocus (-100.0f);
    const auto sustain = traceFocus (100.0f);

    // Even: the sustain gets the full 12 dB, and a hit only moves the gain to its own static lift.
    EXPECT_NEAR (even.steadyDb, 12.0, 0.05);
    // At -40 dB the hit is 20 dB under the threshold, so ratio 2 asks for 10 dB. The tone would
    // get 15 dB and is held to the 12 dB range, hence a bound just under 10.
    EXPECT_GT (even.hitMinDb, 9.5);

    // Attack: steady material keeps 10 % of the lift, while a hit gets its full lift quickly.
    EXPECT_NEAR (attack.steadyDb, 1.2, 0.05);
    EXPECT_GT (attack.hitMaxDb, 8.0);

    // Sustain: the steady lift is untouched, while a hit takes the lift away.
    EXPECT_NEAR (sustain.steadyDb, 12.0, 0.05);
    EXPECT_LT (sustain.hitMinDb, 1.0);
}

//==============================================================================
namespace
{
    // Gain curve after a drop from above the threshold (no lift) to -40 dB (6.958 dB of lift).
    std::vector<float> riseAfterDrop (float releaseMs)
    {
        BottomUpEngine e;
        auto s = workedExampleSettings();
        s.releaseMs = releaseMs;
        e.prepare (fs, s);
        // At -20 dB the signal is over the -26 dB threshold. The exact zero checked next means
        // each curve starts from the same point whatever the release time.
        settledGain (e, s, { -20.0 }, 1.0);
        EXPECT_EQ (e.gainDb, 0.0f);

        auto x = steady (-40.0, (int) fs);
        std::vector<float> curve;
        for (size_t i = 0; i < x.size(); ++i)
        {
            e.process (&x[i], nullptr, 1, s);
            curve.push_back (e.gainDb);
        }
        return curve;
    }

    // A level that is not reached gives a huge time instead of an error, so the computed release
    // rate lands far from 20 and its check fails.
    double secondsToReach (const std::vector<float>& curve, float db)
    {
        for (size_t i = 0; i < curve.size(); ++i)
            if (curve[i] >= db)
                return (double) i / fs;
        return 1.0e9;
    }
}

TEST (BottomUpEngine, AutoReleaseFromHalfAMillisecondUnderTheTop)
{
    const auto auto1000 = riseAfterDrop (1000.0f);
    // Identical curves at 999.5 and 1000 and a different one at 999 place the switch to auto
    // release between 999 and 999.5 ms.
    EXPECT_EQ (riseAfterDrop (999.5f), auto1000);
    EXPECT_NE (riseAfterDrop (999.0f), auto1000);

    // A dense signal (crest factor 0 dB) releases linearly at 20 dB/s.
    const double rate = 4.0 / (secondsToReach (auto1000, 5.0f) - secondsToReach (auto1000, 1.0f));
    EXPECT_NEAR (rate, 20.0, 0.5);

    // A manual release is a one-pole approach: once the level has settled, the distance to the
    // final lift shrinks by 1/e per release time.
    const auto manual = riseAfterDrop (100.0f);
    const double final = manual.back();
    EXPECT_NEAR (final, 6.958, 2.0e-3);
    // The two points lie 0.1 s apart, one release time of 100 ms, so the remaining distance should
    // shrink to about 0.368 of itself.
    const double ratio = (final - manual[(size_t) (0.4 * fs)]) / (final - manual[(size_t) (0.3 * fs)]);
    EXPECT_NEAR (ratio, std::exp (-1.0), 0.01);
}

//==============================================================================
TEST (BottomUpEngine, DryGivesTheDelayedRawInput)
{
    // Bypass on, compressor off, or both: output = input delayed by the lookahead, input and
    // output gain removed.
    struct Case { bool bypass, compress; };
    // The fourth combination, bypass off with the compressor on, is left out because it is the one
    // that processes the signal.
    for (const auto c : { Case { true, true }, Case { false, false }, Case { true, false } })
    {
        SCOPED_TRACE (std::to_string (c.bypass) + std::to_string (c.compress));
        auto p = bottomUpProcessor();
        setPlain (*p, "input", 6.0f);
        setPlain (*p, "output", -3.0f);
        setPlain (*p, "gainMode", 0.0f);
        setPlain (*p, "bypass", c.bypass ? 1.0f : 0.0f);
        setPlain (*p, "compress", c.compress ? 1.0f : 0.0f);
        // bottomUpProcessor has already prepared with the earlier values. Preparing again starts
        // the engine from these settings, so the match must hold from the first delayed sample
        // with no glide.
        p->prepareToPlay (fs, 512);

        auto l = hitsOverTone (24000, 1), r = hitsOverTone (24000, 2);
        const auto inL = l, inR = r;
        runProcessor (*p, l, r, { 512 });
        // The first 72 outputs come from before the input began, so the comparison starts after
        // them.
        for (size_t i = 72; i < l.size(); ++i)
        {
            ASSERT_NEAR (l[i], inL[i - 72], 1.0e-6f) << i;
            ASSERT_NEAR (r[i], inR[i - 72], 1.0e-6f) << i;
        }
    }
}

TEST (BottomUpEngine, BypassGlidesInOverThirtyMilliseconds)
{
    BottomUpEngine e;
    auto s = workedExampleSettings();
    e.prepare (fs, s);
    auto x = steady (-40.0, (int) fs);
    runEngine (e, x, nullptr, s);   // 6.958 dB of lift in place

    s.dry = true;
    auto y = steady (-40.0, (int) (0.3 * fs));
    const float a = std::abs (y[0]);
    // The first 72 outputs still come from x, but at the same magnitude as y, so the delay does
    // not disturb the glide being measured.
    runEngine (e, y, nullptr, s);
    const float lifted = a * dbToGain (6.958);
    // One time constant in: 63 % of the way from the lifted to the raw level.
    EXPECT_NEAR (std::abs (y[(size_t) (0.03 * fs)]), lifted + (a - lifted) * (1.0f - std::exp (-1.0f)), 0.01f * a);
    EXPECT_NEAR (std::abs (y.back()), a, 1.0e-4f * a);
}

TEST (BottomUpEngine, MonoMatchesStereoWithEqualChannels)
{
    for (const auto& s : { workedExampleSettings(), drumBusParallel() })
    {
        BottomUpEngine mono, stereo;
        mono.prepare (fs, s);
        stereo.prepare (fs, s);
        auto m = hitsOverTone (20000, 7);
        auto l = m, r = m;
        // Calls of 37 samples fall out of step with the 32-sample grid. Equality is exact, so
        // linking two equal channels must not add even a rounding difference.
        runEngine (mono, m, nullptr, s, 37);
        runEngine (stereo, l, &r, s, 37);
        EXPECT_EQ (m, l);
        EXPECT_EQ (r, l);
    }
}

TEST (BottomUpEngine, MonoLayoutWritesOnlyTheFirstChannel)
{
    auto p = std::make_unique<LN27AudioProcessor>();
    setPlain (*p, "mode", 1.0f);
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout has to be accepted before prepareToPlay, and bottomUpProcessor is no use here
    // because it sets up two channels in and out.
    ASSERT_TRUE (p->setBusesLayout (mono));
    p->prepareToPlay (fs, 512);

    auto l = hitsOverTone (9600, 4);
    // Filled with 0.5 so that a second channel set to silence can be told from one left untouched.
    std::vector<float> r (l.size(), 0.5f);
    auto expected = l;
    runProcessor (*p, l, r, { 512 });

    BottomUpEngine e;
    e.prepare (fs, p->makeUpSnapshot());
    // The engine runs in calls of 64 and the processor in blocks of 512; they can match exactly
    // only because the result does not depend on how the signal is cut.
    runEngine (e, expected, nullptr, p->makeUpSnapshot());
    EXPECT_EQ (l, expected);
    for (float v : r)
        ASSERT_EQ (v, 0.0f);
}

//==============================================================================
TEST (BottomUpEngine, HistogramCountsEvery32ndSampleInOneDecibelBins)
{
    struct Case { double levelDb; int bin; };   // bin -1: no count
    // The bin is the level plus 96, rounded down: -29.5 gives 66.5 and so bin 66. Levels above 0
    // dB go into the top bin, and -95.5 dB, which would be bin 0, is not counted.
    const Case cases[] = { { -29.5, 66 }, { -94.5, 1 }, { -95.5, -1 }, { -0.5, 95 }, { 6.0, 95 }, { -300.0, -1 } };
    for (const auto c : cases)
    {
        SCOPED_TRACE (c.levelDb);
        BottomUpEngine e;
        const auto s = workedExampleSettings();
        e.prepare (fs, s);
        // The -300 entry stands for true digital silence, so its samples are exact zeros. 3200
        // samples at one count in 32 give the expected 100.
        auto x = c.levelDb < -200.0 ? std::vector<float> (3200, 0.0f) : steady (c.levelDb, 3200);
        runEngine (e, x, nullptr, s, 50);

        for (int i = 0; i < BottomUpEngine::histogramBins; ++i)
            EXPECT_EQ (e.histogram[i], i == c.bin ? 100 : 0) << i;
    }
}

TEST (BottomUpEngine, HistogramGridRunsOnAcrossPrepare)
{
    BottomUpEngine e;
    const auto s = workedExampleSettings();
    e.prepare (fs, s);
    auto a = steady (-29.5, 20);
    runEngine (e, a, nullptr, s);
    // Preparing must not restart the 32-sample count: 20 samples before and 12 after make one full
    // step. A restart would leave the bin at 0.
    e.prepare (fs, s);
    auto b = steady (-29.5, 12);
    runEngine (e, b, nullptr, s);
    EXPECT_EQ (e.histogram[66], 1);   // the 32nd sample since construction
}

TEST (BottomUpEngine, HistogramBinsSaturate)
{
    BottomUpEngine e;
    const auto s = workedExampleSettings();
    e.prepare (fs, s);
    // One below the limit, with ten counts to come from 320 samples. The bin has to stop at the
    // maximum, since overflowing a signed int is undefined.
    e.histogram[66] = std::numeric_limits<int>::max() - 1;
    auto x = steady (-29.5, 320);
    runEngine (e, x, nullptr, s);
    EXPECT_EQ (e.histogram[66], std::numeric_limits<int>::max());
}

TEST (BottomUpEngine, SampleCountersWrapWithoutAChange)
{
    for (const auto& s : { workedExampleSettings(), drumBusParallel() })
    {
        BottomUpEngine fresh, old;
        fresh.prepare (fs, s);
        old.prepare (fs, s);
        // Twelve-odd hours in: both counters just short of the wrap, on the same 32-sample grid.
        old.sampleCounter = 0xffffffffu - 63u;
        old.histogramCounter = 0xffffffffu - 63u;
        auto x = hitsOverTone (20000, 5), y = x;
        runEngine (fresh, x, nullptr, s);
        runEngine (old, y, nullptr, s);
        EXPECT_EQ (x, y);
        EXPECT_EQ (std::memcmp (fresh.histogram, old.histogram, sizeof (fresh.histogram)), 0);
        EXPECT_EQ (old.sampleCounter, 20000u - 64u);
    }
}

//==============================================================================
TEST (BottomUpEngine, OutputIsBitIdenticalForAnyHostBlockPartition)
{
    // The first partition supplies the reference. 4096 is larger than the 512 announced in
    // prepareToPlay and must still give the same output.
    const std::vector<std::vector<int>> partitions = {
        { 512 }, { 1 }, { 32 }, { 63, 65, 1, 200 }, { 4096 }, { 7, 1000, 3, 64, 129 },
    };
    for (const bool drumBus : { false, true })
    {
        SCOPED_TRACE (drumBus);
        std::vector<float> refL, refR;
        for (const auto& blocks : partitions)
        {
            // A new processor for each partition, so no state from the previous run can leak into
            // the comparison.
            auto p = bottomUpProcessor (fs, drumBus);
            auto l = hitsOverTone ((int) fs, 11), r = hitsOverTone ((int) fs, 12);
            runProcessor (*p, l, r, blocks);
            if (refL.empty())
            {
                refL = l;
                refR = r;
                continue;
            }
            // Comparing bytes is stricter than comparing floats: it also tells -0.0 from 0.0.
            EXPECT_EQ (std::memcmp (l.data(), refL.data(), l.size() * sizeof (float)), 0) << blocks.size();
            EXPECT_EQ (std::memcmp (r.data(), refR.data(), r.size() * sizeof (float)), 0) << blocks.size();
        }
    }
}

TEST (BottomUpEngine, EngineCallsLongerThanAChunkMatchShortOnes)
{
    const auto s = drumBusParallel();
    BottomUpEngine a, b;
    a.prepare (fs, s);
    b.prepare (fs, s);
    auto x = hitsOverTone (30000, 9), y = x;
    // One call takes the whole signal while the other engine gets five samples at a time, so any
    // work done at call boundaries would show up as a difference.
    runEngine (a, x, nullptr, s, 30000);
    runEngine (b, y, nullptr, s, 5);
    EXPECT_EQ (x, y);
}

//==============================================================================
TEST (BottomUpEngine, PrepareAtTheSameRateDoesNotAllocate)
{
    BottomUpEngine e;
    // The first prepare is outside the probe because it may allocate its rings. At 44.1 kHz the
    // ring needs 67 slots, which fit in the 73 held for 48 kHz.
    e.prepare (fs, {});
    const float* storage = e.ringLeft.data();
    {
        AllocationProbe probe;
        e.prepare (fs, drumBusParallel());
        e.prepare (44100.0, {});   // smaller: fits the capacity too
        EXPECT_EQ (probe.count(), 0);
    }
    e.prepare (fs, {});
    // An unchanged address shows that going down to 44.1 kHz and back reused the same memory.
    EXPECT_EQ (e.ringLeft.data(), storage);
    EXPECT_EQ ((int) e.ringLeft.size(), 73);
}

TEST (BottomUpEngine, SwitchingToBottomUpOnTheAudioThreadDoesNotAllocate)
{
    LN27AudioProcessor p;
    p.setPlayConfigDetails (2, 2, fs, 512);
    p.prepareToPlay (fs, 512);   // Top Down; sizes the rings for this rate
    std::vector<float> l (512, 0.1f), r (512, -0.1f);
    const std::vector<int> blocks { 512 };
    runProcessor (p, l, r, blocks);

    // Changed before the probe is armed, since notifying the host is not part of the audio path
    // being measured.
    setPlain (p, "mode", 1.0f);
    {
        AllocationProbe probe;
        runProcessor (p, l, r, blocks);   // re-prepares the upward engine
        EXPECT_EQ (probe.count(), 0);
    }
    // 72 samples of lookahead plus one slot, which shows that the block really did prepare the
    // upward engine for 48 kHz.
    EXPECT_EQ ((int) p.bottomUp.ringLeft.size(), 73);
}

TEST (BottomUpEngine, AudioPathDoesNotAllocate)
{
    auto p = bottomUpProcessor (fs, true);
    auto l = hitsOverTone (8192, 1), r = hitsOverTone (8192, 2);
    // Raises the learn request so that the measured blocks run with it pending.
    p->learnRequest = true;
    const std::vector<int> blocks { 512, 37, 1, 200 };
    // Armed only after the signals, the processor and the block list exist, since building them
    // allocates.
    AllocationProbe probe;
    runProcessor (*p, l, r, blocks);
    EXPECT_EQ (probe.count(), 0);
}

//==============================================================================
TEST (BottomUpEngine, BadInputFallsBack)
{
    BottomUpEngine unprepared;
    std::vector<float> x (100, 0.25f);
    // Without prepare there is no ring to work with, so the call reports a gain of 0 and leaves
    // the samples as they were.
    EXPECT_EQ (unprepared.process (x.data(), nullptr, 100, {}), 0.0f);
    EXPECT_EQ (x, std::vector<float> (100, 0.25f));

    BottomUpEngine e;
    e.prepare (std::nan (""), {});
    // NaN and negative rates both fall back to 48 kHz, seen here as its 72-sample lookahead.
    EXPECT_EQ (e.lookahead, 72);
    e.prepare (-5.0, {});
    EXPECT_EQ (e.lookahead, 72);
    EXPECT_EQ (e.process (nullptr, nullptr, 10, {}), 0.0f);
    EXPECT_EQ (e.process (x.data(), nullptr, 0, {}), 0.0f);
    EXPECT_EQ (e.process (x.data(), nullptr, -3, {}), 0.0f);

    BottomUpSnapshot bad;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    bad.inputDb = nan;
    bad.outputDb = inf;
    bad.thresholdDb = -inf;
    bad.rangeDb = inf;
    bad.upwardRatio = nan;
    // Finite but far out of range, like the colour index below, so a check for NaN and infinity
    // alone would not catch it.
    bad.focus = 1.0e9f;
    bad.releaseMs = nan;
    bad.hpfHz = inf;
    bad.wetMix = nan;
    bad.colourIndex = 17;
    auto y = hitsOverTone (20000, 8);
    const float maxGain = e.process (y.data(), nullptr, (int) y.size(), bad);
    EXPECT_TRUE (std::isfinite (maxGain));
    for (float v : y)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (BottomUpEngine, NonFiniteSamplesActAsSilence)
{
    auto withBad = bottomUpProcessor(), withZeros = bottomUpProcessor();
    auto l = hitsOverTone (4096, 1), r = hitsOverTone (4096, 2);
    // The two bad samples sit in different channels and different blocks, so each channel's input
    // has to be checked on its own.
    l[100] = std::numeric_limits<float>::quiet_NaN();
    r[2000] = std::numeric_limits<float>::infinity();
    auto l0 = l, r0 = r;
    l0[100] = 0.0f;
    r0[2000] = 0.0f;
    runProcessor (*withBad, l, r, { 512 });
    runProcessor (*withZeros, l0, r0, { 512 });
    // This also fails if a NaN survives in l, because NaN is not equal to itself.
    EXPECT_EQ (l, l0);
    EXPECT_EQ (r, r0);
}

TEST (BottomUpEngine, OutputIsClippedAtSixtyFour)
{
    auto p = bottomUpProcessor();
    setPlain (*p, "output", 24.0f);
    setPlain (*p, "gainMode", 0.0f);
    p->prepareToPlay (fs, 512);
    // 24 dB is a factor of about 15.8, so the output would reach roughly 15800 without the limit.
    // The last sample is used, long after the start-up delay.
    std::vector<float> l (4096, 1000.0f), r (4096, -1000.0f);
    runProcessor (*p, l, r, { 512 });
    EXPECT_EQ (l.back(), 64.0f);
    EXPECT_EQ (r.back(), -64.0f);
}

TEST (BottomUpEngine, MetersOfABlock)
{
    auto p = bottomUpProcessor();
    setPlain (*p, "input", 6.0f);
    // Preset to another value, so the -120 checked below must have been written by this block.
    p->meterHarmonicsDb = 0.0f;
    auto l = steady (-46.0, 512), r = steady (-46.0, 512);
    runProcessor (*p, l, r, { 512 });

    EXPECT_NEAR (p->meterInputPeakDb.load(), -46.0 + 6.0, 0.01);   // input gain applied, no lookahead
    // After the 6 dB of input gain each sample has a square of 0.0001, so 512 of them sum to
    // 0.0512.
    EXPECT_NEAR (p->meterInputSumSquares[0].load(), 512.0 * std::pow (10.0, -40.0 / 10.0), 1.0e-6);
    EXPECT_EQ (p->meterSampleCount.load(), 512);
    EXPECT_EQ (p->meterHarmonicsDb.load(), -120.0f);
    EXPECT_GT (p->meterMaxUpwardGainDb.load(), 0.0f);
    EXPECT_GT (p->meterOutputPeakDb.load(), -46.0f);
}

TEST (BottomUpEngine, CharacterShapesTheLiftedPart)
{
    // The lifted part goes through Warm's low-pass / low shelf or Bite's high-pass / presence peak.
    auto level = [] (int colour, double hz)
    {
        BottomUpEngine e;
        auto s = workedExampleSettings();
        s.colourIndex = colour;
        s.hpfHz = 90.0f;
        e.prepare (fs, s);
        auto x = sine (-40.0, hz, (int) (1.5 * fs));
        runEngine (e, x, nullptr, s);
        float peak = 0.0f;
        // Only the last 100 ms count, once the gain has settled; that is still ten periods of the
        // lowest tone, 100 Hz. Adding 40 removes the input level and leaves the net gain in dB.
        for (size_t i = x.size() - 4800; i < x.size(); ++i)
            peak = std::max (peak, std::abs (x[i]));
        return gainToDb (peak) + 40.0;
    };
    EXPECT_NEAR (level (1, 1000.0), 6.96, 0.05);
    // Colours 0 and 2 are judged against colour 1 at the same frequency, so whatever the detector
    // filter does to the level there mostly cancels out.
    EXPECT_LT (level (2, 100.0), level (1, 100.0) - 3.0);
    EXPECT_GT (level (2, 3000.0), level (1, 3000.0) + 1.0);
    EXPECT_LT (level (0, 10000.0), level (1, 10000.0) - 3.0);
    EXPECT_GT (level (0, 150.0), level (1, 150.0) + 0.5);
}

TEST (BottomUpEngine, LevelConversionsStayWithinFloatRounding)
{
    double worstDb = 0.0, worstGain = 0.0;
    for (double db = -121.0; db < 40.0; db += 0.0137)
    {
        const float x = (float) std::pow (10.0, db / 20.0);
        // The reference uses the rounded float x instead of db, so the rounding of the input is
        // not blamed on the conversion.
        worstDb = std::max (worstDb, std::abs (BottomUpEngine::decibelsOf (x) - 20.0 * std::log10 ((double) x)));
    }
    for (double db = 0.0; db < 40.0; db += 0.00731)
    {
        const double exact = std::pow (10.0, db / 20.0);
        worstGain = std::max (worstGain, std::abs (BottomUpEngine::gainOfDecibels ((float) db) - exact) / exact);
    }
    EXPECT_LT (worstDb, 3.0e-5);      // a few ulps of a -120 dB figure
    EXPECT_LT (worstGain, 1.0e-6);    // as close as powf of a rounded dB / 20
    // Exact, so a lift of 0 dB multiplies by one and leaves a sample's bits unchanged.
    EXPECT_EQ (BottomUpEngine::gainOfDecibels (0.0f), 1.0f);
}
