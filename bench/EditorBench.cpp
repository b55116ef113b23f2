// What an open editor costs: one full paint of its face, one repaint of the meters' region (what
// the timer asks for every other tick), and one timer tick, at 760 and 1520 wide with the software
// renderer. The counter "core_%" scales the time of one call by how often an open editor makes
// it: the meter region 31.25 times a second, the tick 62.5 times. Their sum is the share of one
// core that an open editor with moving meters costs (without the window system's own blit).

#include <benchmark/benchmark.h>

#include "editor/EditorGeometry.h"
#include "editor/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
    constexpr double meterRepaintsPerSecond = 1000.0 / 32.0;
    constexpr double ticksPerSecond = 1000.0 / 16.0;

    // Moving meters: what the audio thread publishes between two ticks.
    void publishMeters (LN27AudioProcessor& p, int tick)
    {
        const float wobble = (float) (tick % 40) / 40.0f;
        atomicMaxFloat (p.meterMaxReductionDb, 4.0f + 8.0f * wobble);
        atomicMaxFloat (p.meterMaxUpwardGainDb, 2.0f + 6.0f * wobble);
        atomicMaxFloat (p.meterInputPeakDb, -18.0f + 12.0f * wobble);
        atomicMaxFloat (p.meterOutputPeakDb, -20.0f + 12.0f * wobble);
        for (int c = 0; c < 2; ++c)
        {
            atomicAddDouble (p.meterInputSumSquares[c], 768.0 * 0.01 * (1.0 + wobble));
            atomicAddDouble (p.meterOutputSumSquares[c], 768.0 * 0.008 * (1.0 + wobble));
        }
        p.meterSampleCount.fetch_add (768);
    }

    // Share of one core of a call made `rate` times a second, from the measured seconds per call.
    void reportShare (benchmark::State& state, double measuredSeconds, double rate)
    {
        if (state.iterations() > 0)
            state.counters["core_%"] = measuredSeconds / (double) state.iterations() * rate * 100.0;
    }

    double secondsSince (juce::int64 startTicks)
    {
        return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    }

    struct OpenEditor
    {
        OpenEditor (int width, bool bottomUp)
        {
            for (int i = 0; i < 300 && ! ln27ui::fontsAreWarm(); ++i)
                juce::Thread::sleep (10);
            if (bottomUp)
                processor.setMode (1);
            processor.editorWidth.store (width);
            editor = std::make_unique<LN27AudioProcessorEditor> (processor);
            editor->stopTimer();
            for (int i = 0; i < 20; ++i)
            {
                publishMeters (processor, i);
                editor->timerCallback();
            }
            image = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        }

        ~OpenEditor()
        {
            editor.reset();
        }

        /** The first paint also draws the background the later ones copy: keep it out of the figures. */
        void paintOnce()
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }

        /** The region of the window the timer's meter repaint covers. */
        juce::Rectangle<int> meterRegionInWindow() const
        {
            const auto region = ln27editor::meterRepaintRegion (editor->leftMeterArea, editor->rightMeterArea);
            return editor->getLocalArea (&editor->content, region);
        }

        LN27AudioProcessor processor;
        std::unique_ptr<LN27AudioProcessorEditor> editor;
        juce::Image image;
    };

    void BM_EditorFullPaint (benchmark::State& state)
    {
        OpenEditor open ((int) state.range (0), state.range (1) != 0);
        open.paintOnce();
        for (auto _ : state)
        {
            juce::Graphics g (open.image);
            open.editor->paintEntireComponent (g, true);
        }
        state.SetLabel (state.range (1) != 0 ? "bottom up" : "top down");
    }

    void BM_EditorMeterRegionPaint (benchmark::State& state)
    {
        OpenEditor open ((int) state.range (0), state.range (1) != 0);
        const auto region = open.meterRegionInWindow();
        open.paintOnce();
        int tick = 0;
        double measured = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            publishMeters (open.processor, tick++);
            open.editor->timerCallback(); // the needles move between two repaints
            state.ResumeTiming();

            // As the window repaints a dirty region: clipped to it, every component that meets it.
            const auto start = juce::Time::getHighResolutionTicks();
            juce::Graphics g (open.image);
            g.reduceClipRegion (region);
            open.editor->paintEntireComponent (g, true);
            measured += secondsSince (start);
        }
        reportShare (state, measured, meterRepaintsPerSecond);
        state.SetLabel (juce::String ((state.range (1) != 0 ? "bottom up, " : "top down, ")
                        + juce::String (region.getWidth()) + " x " + juce::String (region.getHeight()) + " px").toStdString());
    }

    void BM_EditorTimerTick (benchmark::State& state)
    {
        OpenEditor open ((int) state.range (0), state.range (1) != 0);
        int tick = 0;
        double measured = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            publishMeters (open.processor, tick++);
            state.ResumeTiming();
            const auto start = juce::Time::getHighResolutionTicks();
            open.editor->timerCallback();
            measured += secondsSince (start);
        }
        reportShare (state, measured, ticksPerSecond);
        state.SetLabel (state.range (1) != 0 ? "bottom up" : "top down");
    }
}

BENCHMARK (BM_EditorFullPaint)->ArgsProduct ({ { 760, 1520 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorMeterRegionPaint)->ArgsProduct ({ { 760, 1520 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorTimerTick)->ArgsProduct ({ { 760, 1520 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
