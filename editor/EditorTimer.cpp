/*
 * Runs the editor's periodic tick, which turns what the audio processor has measured into moving
 * needles, bars, lamps and keys. The content stays hidden until the fonts are warm or a time limit
 * passes, and until then a tick does nothing else. After that, a tick takes the processor's meter
 * values and resets them, smooths them into the editor's own fields, and passes levels to the
 * history display. Only then does it repaint, on odd ticks, the meters whose look has changed, so
 * the smoothing has to run before the repaint check.
 */
#include "editor/PluginEditor.h"
#include "editor/EditorBallistics.h"
#include "editor/EditorGeometry.h"
#include "ui/MeterFaces.h"
#include "ui/Skin.h"

#include <cmath>

using namespace ln27editor;

void LN27AudioProcessorEditor::showContentWhenReady()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (firstTickMs == 0.0)
        firstTickMs = now;

    // The wait is counted from the first tick, not from construction; a firstTickMs of 0.0 means
    // no tick has come yet.
    const auto waited = now - firstTickMs;
    const bool warm = ln27ui::fontsAreWarm();
    // Cold fonts can delay the window but not block it: at 1499 ms this still returns, at 1500 ms
    // the content is shown anyway.
    if (! warm && waited < 1500.0)
        return;

    if (! warm)
        trace ("editor: fonts still warming after 1.5 s; showing the window anyway");

    trace (juce::String ("editor: text input context ") + "unchanged (no window yet)" + "; background preload: " + ln27ui::getPreloadState());
    trace ("editor: fonts warm after " + juce::String (juce::roundToInt (waited)) + " ms waiting; showing the window");

    contentShown = true;
    content.setVisible (true);
}

void LN27AudioProcessorEditor::setMeterSource (bool showInput)
{
    meterShowsInput = showInput;
    outKey.repaint();
    inKey.repaint();

    // Reaches 26 units below the meter's face, because the static layer also depends on the meter
    // source and has to be redrawn there.
    const juce::Rectangle<float> r { std::round (rightMeterArea.getX()), std::round (rightMeterArea.getY()),
                                     std::round (rightMeterArea.getWidth()), std::round (rightMeterArea.getHeight()) + 26.0f };
    content.repaint (r.toNearestInt());
}

void LN27AudioProcessorEditor::layerSelectionChanged()
{
    // The indices are a fixed order shared with the selector: gain reduction, input, output.
    display.showGainReduction = layerSelector.layerOn[0];
    display.showInput = layerSelector.layerOn[1];
    display.showOutput = layerSelector.layerOn[2];
    display.repaint();
}

void LN27AudioProcessorEditor::timerCallback()
{
    const int n = tickCount;

    if (! contentShown)
    {
        showContentWhenReady();
        // While hidden, no meter value is taken and tickCount stays put.
        if (! contentShown)
            return;
    }

    if (! firstTickTraced)
    {
        firstTickTraced = true;
        trace ("editor: first timer tick");
    }

    {
        const double total = ln27ui::windowPaintMs + ln27ui::displayPaintMs;
        if (! firstPaintTraced && total > 0.0)
        {
            firstPaintTraced = true;
            trace ("editor: first paint " + juce::String (total, 1) + " ms");
        }
        else
        {
            const double sinceStart = audioProcessor.trace != nullptr
                                          ? juce::Time::getMillisecondCounterHiRes() - audioProcessor.trace->startMs
                                          : 0.0;
            // The limit is 4 ms during the first 20 s of the trace and 15 ms later, so a 6 ms draw
            // is logged at 10 s but not at 30 s. Without a trace, sinceStart is 0 and the lower
            // limit applies.
            if (total > (sinceStart < 20000.0 ? 4.0 : 15.0))
                trace ("editor: draw display " + juce::String (ln27ui::displayPaintMs, 1)
                       + " window " + juce::String (ln27ui::windowPaintMs, 1) + " ms");
        }
        ln27ui::windowPaintMs = 0.0;
        ln27ui::displayPaintMs = 0.0;
    }

    display.thresholdDb = audioProcessor.thresholdValue != nullptr ? audioProcessor.thresholdValue->load() : -3.0f;

    // Reading and resetting in one exchange keeps a value stored between two separate steps from
    // being lost.
    const float r = audioProcessor.meterMaxReductionDb.exchange (0.0f);
    const float u = audioProcessor.meterMaxUpwardGainDb.exchange (0.0f);
    liftSmoothedDb = easeTowards (liftSmoothedDb, u, 0.55f, 0.1f);

    float learnedThreshold = 0.0f, learnedFloor = 0.0f;
    if (audioProcessor.suggestUpSettings (learnedThreshold, learnedFloor))
    {
        // Two gestures in one message-thread call: one undo step.
        const std::pair<const char*, float> learned[2] = { { "upThreshold", learnedThreshold }, { "upFloor", learnedFloor } };
        for (const auto& [id, value] : learned)
        {
            if (auto* parameter = audioProcessor.parameters.getParameter (id))
            {
                const auto& range = parameter->getNormalisableRange();
                parameter->beginChangeGesture();
                // The host expects a value in 0 to 1, so the learned one is first snapped to a
                // legal step in its own units and then converted.
                parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
                parameter->endChangeGesture();
            }
        }
    }

    const bool modeIsBottomUp = audioProcessor.modeValue != nullptr && audioProcessor.modeValue->load() > 0.5f;
    // The layout follows the parameter's value, not a click on a key, so a mode change from the
    // host or a preset switches it too.
    if (modeIsBottomUp != bottomUpLayout)
    {
        layoutForMode();
        content.repaint();
        topDownKey.repaint();
        bottomUpKey.repaint();
        presetWindow.repaint();
    }

    if (bottomUpLayout && n % 6 == 0)
    {
        learnKey.repaint();
        for (auto& k : upRatioKeys)
            k.repaint();
        for (auto& k : upReleaseKeys)
            k.repaint();
    }

    const float pIn = flooredPeakDb (audioProcessor.meterInputPeakDb.exchange (-120.0f));
    const float pOut = flooredPeakDb (audioProcessor.meterOutputPeakDb.exchange (-120.0f));

    grSmoothedDb = easeTowards (grSmoothedDb, r, 0.55f, 0.1f);

    // A louder peak is taken at once, while a quieter one lets the value fall 0.6 dB per tick:
    // from -10 dB, silence gives -10.6, then -11.2.
    inputFallingPeakDb = juce::jmax (inputFallingPeakDb - 0.6f, pIn);
    outputFallingPeakDb = juce::jmax (outputFallingPeakDb - 0.6f, pOut);
    // The bar covers 30 % of the remaining distance per tick, so at -20 dB with a peak of -10 dB
    // it moves to -17.
    inputMeterDb += (inputFallingPeakDb - inputMeterDb) * 0.3f;
    outputMeterDb += (outputFallingPeakDb - outputMeterDb) * 0.3f;

    display.pushHistory (grSmoothedDb, inputMeterDb, outputMeterDb);

    updatePeakHold (inputFallingPeakDb, inputHoldDb, inputHoldTicks, 0.5f);

    // Short gaps do not count as silence: hasAudio holds through 89 quiet ticks and drops on the
    // 90th.
    silentTicks = pIn > -70.0f ? 0 : silentTicks + 1;

    const bool compressorIn = compressToggle.getToggleState();
    display.compressorOn = compressorIn;

    if (n % 2 == 0)
        harmonicPrint.setLevel (audioProcessor.meterHarmonicsDb.load(), ! display.bypassed && silentTicks < 90);

    display.bypassed = audioProcessor.bypassValue != nullptr && audioProcessor.bypassValue->load() > 0.5f;
    display.hasAudio = silentTicks < 90;

    tickCount = n + 1;

    if ((n + 1) % 5 == 0)
    {
        const float alpha = compressorIn ? 1.0f : 0.25f;
        // The input, weight and output knobs are not in this list, so their opacity does not
        // follow the compressor switch.
        for (auto* knob : { &attackKnob, &releaseKnob, &sidechainKnob, &mixKnob, &thresholdKnob,
                            &upThresholdKnob, &upFloorKnob, &upRangeKnob, &upFocusKnob, &upHpfKnob, &upMixKnob })
            knob->setAlpha (alpha);

        if (ratioSelector.dimmed != ! compressorIn)
        {
            ratioSelector.dimmed = ! compressorIn;
            ratioSelector.repaint();
        }
    }

    {
        const int count = audioProcessor.meterSampleCount.exchange (0);
        auto& source = meterShowsInput ? audioProcessor.meterInputSumSquares : audioProcessor.meterOutputSumSquares;
        auto& other = meterShowsInput ? audioProcessor.meterOutputSumSquares : audioProcessor.meterInputSumSquares;
        const double left = source[0].exchange (0.0);
        const double right = source[1].exchange (0.0);
        // The source not shown is emptied as well; otherwise, after a switch, its old sum would be
        // divided by the sample count of a single tick.
        other[0].exchange (0.0);
        other[1].exchange (0.0);

        // Without new samples the smoothed level keeps its value, and the division by zero is
        // avoided.
        if (count > 0)
        {
            // The louder channel counts: sums of 4 and 1 over 100 samples give sqrt (0.04) = 0.2.
            const double rms = std::sqrt (juce::jmax (left, right, 0.0) / (double) count);
            // One infinite or NaN value would otherwise stay in rmsSmoothed for good.
            if (std::isfinite (rms))
                rmsSmoothed += (rms - rmsSmoothed) * 0.13;
        }
        // With the 3.01 dB added, an RMS of 0.7071, that of a full-scale sine, reads 0 dB. The
        // 1e-6 floor keeps the logarithm finite and ends the scale near -117 dB.
        levelRmsDb = (float) (20.0 * std::log10 (juce::jmax (rmsSmoothed, 1.0e-6)) + 3.01);
    }

    // Switching the compressor out sets the target to 0, so the needle glides back instead of
    // jumping. From 0 towards 10 dB it goes to 2.3, then about 4.07.
    grNeedleDb += ((compressorIn ? grSmoothedDb : 0.0f) - grNeedleDb) * 0.23f;
    liftNeedleDb += ((compressorIn ? liftSmoothedDb : 0.0f) - liftNeedleDb) * 0.23f;

    liftLampTicks = lampTicksAfter (liftLampTicks, liftSmoothedDb > 15.0f);
    grLampTicks = lampTicksAfter (grLampTicks, grSmoothedDb > 15.0f);
    // Tests this tick's own peak, since the smoothed level could miss a single short one.
    levelLampTicks = lampTicksAfter (levelLampTicks, (meterShowsInput ? pIn : pOut) > -1.0f);

    levelNeedleDb = levelNeedleStep (levelLinear, vuTarget (levelRmsDb, display.hasAudio));

    if (n % 2 == 1)
    {
        repaintChangedMeters();

        const int program = audioProcessor.getCurrentProgram();
        if (program != lastShownProgram)
        {
            lastShownProgram = program;
            presetWindow.repaint();
        }
    }
}

juce::Rectangle<int> LN27AudioProcessorEditor::repaintChangedMeters()
{
    // A meter whose needle, lamp and fade look the same as at its last repaint is left alone:
    // at rest (silence, or a steady level) the meters cost nothing.
    const auto now = meterPaintState();
    const auto& last = lastMeterRepaint;
    constexpr float angleStep = 1.0e-4f; // well under a hundredth of a pixel at the needle's tip

    // Written as a negated comparison so that a NaN angle counts as moved.
    auto moved = [] (float a, float b) { return ! (std::abs (a - b) <= angleStep); };
    const auto leftAngle = [this] (float db) { return bottomUpLayout ? ln27ui::upwardAngleForDb (db) : ln27ui::vuAngleForDb (db); };

    const bool left = meterRepaintForced || moved (leftAngle (now.leftDb), leftAngle (last.leftDb))
                      || now.leftLamp != last.leftLamp || now.leftOpacity != last.leftOpacity;
    const bool right = meterRepaintForced || moved (ln27ui::vuAngleForDb (now.rightDb), ln27ui::vuAngleForDb (last.rightDb))
                       || now.rightLamp != last.rightLamp;
    // The bar shows whole segments, so a level change that lights no other segment needs no
    // repaint.
    const bool led = meterRepaintForced || ln27ui::ledBarLitCount (now.ledLevel) != ln27ui::ledBarLitCount (last.ledLevel)
                     || ln27ui::ledBarPeakIndex (now.ledPeak) != ln27ui::ledBarPeakIndex (last.ledPeak);

    if (! (left || right || led))
        return {};

    juce::Rectangle<float> area;
    // The meters share one rectangle, so whatever lies between two changed ones is repainted with
    // them.
    auto add = [&area] (juce::Rectangle<float> r) { area = area.isEmpty() ? r : area.getUnion (r); };
    if (left)  add (leftMeterArea);
    if (led)   add (ledStripArea);
    if (right) add (rightMeterArea);

    const auto region = meterRepaintRegion (area, {});
    content.repaint (region);
    // Stored only when something is repainted, so slow drift adds up while the meters rest: at
    // 0.00004 per call, the third call passes the 0.0001 step. It must follow the comparisons, as
    // last refers to this same field.
    lastMeterRepaint = now;
    meterRepaintForced = false;
    return region;
}
