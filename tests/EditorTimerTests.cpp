// The editor's 16 ms tick, driven by hand: holds and falls, lamps, silence, dimming, learn
// results, repaint regions.

#include "EditorFixture.h"
#include "editor/EditorBallistics.h"
#include "editor/EditorGeometry.h"

using namespace ln27test;

class EditorTimer : public EditorTest {};

TEST_F (EditorTimer, InputPeakIsHeldForNinetyTicksThenFalls)
{
    auto& e = openShown();
    atomicMaxFloat (processor->meterInputPeakDb, -10.0f);
    e.timerCallback(); // the peak arrives on this tick

    const struct { int ticksAfter; float hold; float falling; } rows[] = {
        { 0, -10.0f, -10.0f }, { 1, -10.0f, -10.6f }, { 90, -10.0f, -64.0f },
        { 91, -10.5f, -64.6f }, { 92, -11.0f, -65.2f }, { 100, -15.0f, -70.0f },
    };

    int done = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.ticksAfter);
        for (; done < row.ticksAfter; ++done)
            e.timerCallback();
        EXPECT_NEAR (e.inputHoldDb, row.hold, 1e-3f);
        EXPECT_NEAR (e.inputFallingPeakDb, row.falling, 1e-3f);
    }

    // A hold never falls below the falling peak.
    float hold = -10.0f;
    int ticks = 95;
    ln27editor::updatePeakHold (-10.2f, hold, ticks, 0.5f);
    EXPECT_FLOAT_EQ (hold, -10.2f);
    ln27editor::updatePeakHold (-3.0f, hold, ticks, 0.5f);
    EXPECT_FLOAT_EQ (hold, -3.0f);
    EXPECT_EQ (ticks, 0);
}

TEST_F (EditorTimer, LampsStayLitThirtyTicksAfterTheLastTickOver)
{
    auto& e = openShown();

    // Gain reduction: 20 dB a tick until the smoothed value is well over 15.
    for (int i = 0; i < 10; ++i)
    {
        atomicMaxFloat (processor->meterMaxReductionDb, 20.0f);
        e.timerCallback();
    }
    ASSERT_GT (e.grSmoothedDb, 15.0f);
    EXPECT_EQ (e.grLampTicks, 30);

    int lastOver = 0, lampOffAt = -1;
    for (int t = 1; t <= 80 && lampOffAt < 0; ++t)
    {
        e.timerCallback();
        if (e.grSmoothedDb > 15.0f)
            lastOver = t;
        if (e.grLampTicks == 0)
            lampOffAt = t;
    }
    EXPECT_EQ (lampOffAt, lastOver + 30);

    // The level lamp: over -1 dBFS of the output lights it, exactly -1 does not.
    const struct { float peak; int ticks; } rows[] = { { -0.5f, 30 }, { -1.0f, 29 }, { -20.0f, 28 }, { 0.0f, 30 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.peak);
        processor->meterOutputPeakDb.store (row.peak);
        e.timerCallback();
        EXPECT_EQ (e.levelLampTicks, row.ticks);
    }
}

TEST_F (EditorTimer, NinetyQuietTicksMeanNoAudio)
{
    auto& e = openShown();
    processor->meterInputPeakDb.store (-20.0f);
    e.timerCallback();
    EXPECT_TRUE (e.display.hasAudio);

    const struct { float peak; int ticks; bool hasAudio; int silent; } rows[] = {
        { -70.0f, 89, true, 89 },    // at -70 counts as quiet
        { -80.0f, 1, false, 90 },
        { -120.0f, 30, false, 120 },
        { -69.0f, 1, true, 0 },      // one tick above -70 brings it back at once
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.peak);
        for (int i = 0; i < row.ticks; ++i)
        {
            processor->meterInputPeakDb.store (row.peak);
            e.timerCallback();
        }
        EXPECT_EQ (e.display.hasAudio, row.hasAudio);
        EXPECT_EQ (e.silentTicks, row.silent);
    }

    // Without audio the level needle heads for -24 VU whatever the RMS says.
    for (int i = 0; i < 300; ++i)
    {
        processor->meterInputPeakDb.store (-100.0f);
        processor->meterHarmonicsDb.store (-20.0f);
        e.timerCallback();
    }
    EXPECT_NEAR (e.levelNeedleDb, -24.0f, 0.05f);
    EXPECT_LT (e.harmonicPrint.levelDb, -110.0f);
}

TEST_F (EditorTimer, CompressorOutDimsAndInRestores)
{
    auto& e = openShown();
    for (int i = 0; i < 20; ++i)
    {
        atomicMaxFloat (processor->meterMaxReductionDb, 8.0f);
        e.timerCallback();
    }
    ASSERT_GT (e.grNeedleDb, 5.0f);

    ln27ui::Knob* const dimmable[] = { &e.attackKnob, &e.releaseKnob, &e.sidechainKnob, &e.mixKnob, &e.thresholdKnob,
                                       &e.upThresholdKnob, &e.upFloorKnob, &e.upRangeKnob, &e.upFocusKnob, &e.upHpfKnob, &e.upMixKnob };
    ln27ui::Knob* const never[] = { &e.inputKnob, &e.weightKnob, &e.outputKnob, &e.upRatioKnob, &e.upReleaseKnob };

    const struct { float compress; float alpha; bool dimmed; } rows[] = { { 0.0f, 0.25f, true }, { 1.0f, 1.0f, false } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.compress);
        setPlain (*processor, "compress", row.compress);
        pumpMessages();
        ticks (5); // within five ticks, whatever the phase
        for (auto* k : dimmable)
            EXPECT_NEAR (k->getAlpha(), row.alpha, 0.005f); // stored as a byte
        for (auto* k : never)
            EXPECT_FLOAT_EQ (k->getAlpha(), 1.0f);
        EXPECT_EQ (e.ratioSelector.dimmed, row.dimmed);
        EXPECT_EQ (e.display.compressorOn, ! row.dimmed);

        for (int i = 0; i < 60; ++i)
        {
            atomicMaxFloat (processor->meterMaxReductionDb, 8.0f);
            e.timerCallback();
        }
        if (row.dimmed)
            EXPECT_NEAR (e.grNeedleDb, 0.0f, 0.01f);
        else
            EXPECT_NEAR (e.grNeedleDb, 8.0f, 0.05f);
    }
}

TEST_F (EditorTimer, FinishedLearnPassIsAppliedAsOneUndoStep)
{
    processor->setMode (1);
    auto& e = openShown();
    pumpMessages();

    const float thresholdBefore = rawValue (*processor, "upThreshold");
    const float floorBefore = rawValue (*processor, "upFloor");

    // A pass that heard a steady level around -30 dBFS with a quiet tail.
    for (auto& c : processor->levelHistogram)
        c = 0;
    processor->levelHistogram[96 - 30] = 400;
    processor->levelHistogram[96 - 70] = 20;
    processor->learnDone.store (true);

    e.timerCallback();
    pumpMessages();
    const float thresholdLearned = rawValue (*processor, "upThreshold");
    const float floorLearned = rawValue (*processor, "upFloor");
    EXPECT_TRUE (thresholdLearned != thresholdBefore || floorLearned != floorBefore);
    EXPECT_FALSE (processor->learnDone.load());

    // Nothing more to apply on the next tick.
    e.timerCallback();
    EXPECT_FLOAT_EQ (rawValue (*processor, "upThreshold"), thresholdLearned);

    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FLOAT_EQ (rawValue (*processor, "upThreshold"), thresholdBefore);
    EXPECT_FLOAT_EQ (rawValue (*processor, "upFloor"), floorBefore);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FLOAT_EQ (rawValue (*processor, "upThreshold"), thresholdLearned);
    EXPECT_FLOAT_EQ (rawValue (*processor, "upFloor"), floorLearned);
}

TEST_F (EditorTimer, ProgramChangeByTheHostRepaintsThePresetWindowWithinTwoTicks)
{
    auto& e = openShown();
    e.timerCallback();
    EXPECT_EQ (e.lastShownProgram, 0);
    processor->setCurrentProgram (3);
    ticks (2);
    EXPECT_EQ (e.lastShownProgram, 3);
}

TEST_F (EditorTimer, FirstShownTickTakesWhatAccumulatedWhileHidden)
{
    auto& e = openEditor();
    atomicMaxFloat (processor->meterInputPeakDb, -6.0f);
    atomicMaxFloat (processor->meterMaxReductionDb, 12.0f);
    processor->meterSampleCount.store (1000);
    processor->meterOutputSumSquares[0].store (10.0);
    processor->meterOutputSumSquares[1].store (40.0);

    e.timerCallback();
    EXPECT_FLOAT_EQ (e.inputFallingPeakDb, -6.0f);
    EXPECT_NEAR (e.grSmoothedDb, 12.0f * 0.55f, 1e-4f);
    EXPECT_NEAR (e.rmsSmoothed, std::sqrt (40.0 / 1000.0) * 0.13, 1e-6);
    EXPECT_EQ (processor->meterSampleCount.load(), 0);
    EXPECT_EQ (processor->meterOutputSumSquares[1].load(), 0.0);
    EXPECT_EQ (processor->meterInputPeakDb.load(), -120.0f);

    // An untouched meter gives the rest values: the count stays 0 and the RMS holds.
    const auto rms = e.rmsSmoothed;
    e.timerCallback();
    EXPECT_EQ (e.rmsSmoothed, rms);
}

TEST_F (EditorTimer, MeterRegionIsTheTwoMetersGrownByTwo)
{
    auto& e = openShown();
    EXPECT_EQ (ln27editor::meterRepaintRegion (e.leftMeterArea, e.rightMeterArea), juce::Rectangle<int> (58, 24, 644, 192));
    EXPECT_EQ (ln27editor::meterRepaintRegion ({}, e.rightMeterArea), juce::Rectangle<int> (398, 24, 304, 192));
    EXPECT_EQ (ln27editor::meterRepaintRegion ({}, {}), juce::Rectangle<int> (-2, -2, 4, 4));
}

TEST_F (EditorTimer, NonFiniteMetersDoNotPoisonTheNeedles)
{
    auto& e = openShown();
    processor->meterInputPeakDb.store (std::numeric_limits<float>::quiet_NaN());
    processor->meterOutputPeakDb.store (std::numeric_limits<float>::infinity());
    processor->meterSampleCount.store (10);
    processor->meterOutputSumSquares[0].store (std::numeric_limits<double>::infinity());
    e.timerCallback();
    ticks (3);
    EXPECT_TRUE (std::isfinite (e.inputFallingPeakDb));
    EXPECT_TRUE (std::isfinite (e.outputMeterDb));
    EXPECT_TRUE (std::isfinite (e.levelNeedleDb));
    EXPECT_TRUE (std::isfinite ((float) e.rmsSmoothed));
}

TEST_F (EditorTimer, OnlyMetersThatChangedAreRepainted)
{
    auto& e = openShown();

    // Right after the first show everything is painted once.
    EXPECT_EQ (e.repaintChangedMeters(), juce::Rectangle<int> (58, 24, 644, 192));

    // Silence: the needles settle, and then a repaint would show nothing new.
    ticks (400);
    EXPECT_TRUE (e.repaintChangedMeters().isEmpty());

    // Each change arrives on a tick that does not repaint by itself (an even one).
    auto evenTick = [&]
    {
        if (e.tickCount % 2 == 1)
            e.timerCallback();
        e.repaintChangedMeters();
    };

    // Gain reduction alone moves the left meter only.
    evenTick();
    atomicMaxFloat (processor->meterMaxReductionDb, 6.0f);
    e.timerCallback();
    EXPECT_EQ (e.repaintChangedMeters(), juce::Rectangle<int> (58, 24, 304, 192));

    // An output level moves the right meter; the input reaches the LED bar between them.
    ticks (600);
    evenTick();
    processor->meterOutputPeakDb.store (-0.5f); // lights the right meter's lamp
    e.timerCallback();
    EXPECT_EQ (e.repaintChangedMeters(), juce::Rectangle<int> (398, 24, 304, 192));

    for (int i = 0; i < 600; ++i)
    {
        processor->meterInputPeakDb.store (-60.0f); // audio, but below the bar's range
        e.timerCallback();
    }
    evenTick();
    processor->meterInputPeakDb.store (-6.0f);
    e.timerCallback();
    EXPECT_EQ (e.repaintChangedMeters(), juce::Rectangle<int> (369, 34, 22, 172));

    // A layout pass repaints everything at the next chance.
    e.layoutForMode();
    EXPECT_EQ (e.repaintChangedMeters(), juce::Rectangle<int> (58, 24, 644, 192));
}
