// What an open editor costs: one full paint of its face, one repaint of the meters' region (what
// the timer asks for every other tick), and one timer tick, at 760 and 1520 wide with the software
// renderer. The paints run on whole device pixels at 100 % (every VST3 view) and at 125 %, and
// as JUCE's standalone window shows the editor at 125 %, 30 units below its top: from 37.5
// device pixels down. The counter "core_%" scales the time of one call by how often an open editor makes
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

    /** Device pixels per window unit and where the editor's origin lands, in device pixels. */
    struct DeviceView
    {
        float scale = 1.0f;
        juce::Point<float> origin;
        const char* name = "whole pixels";
    };

    DeviceView deviceView (int64_t which)
    {
        if (which == 0)
            return {};
        if (which == 1)
            return { 1.25f, { 5.0f, 40.0f }, "125 %, origin at 40 px" };
        return { 1.25f, { 5.0f, 37.5f }, "125 %, origin at 37.5 px" };
    }

    struct OpenEditor
    {
        OpenEditor (int width, bool bottomUp, DeviceView v = {}) : view (v)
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
            const auto pixels = editor->getLocalBounds().toFloat().transformedBy (toDevice()).getSmallestIntegerContainer();
            image = juce::Image (juce::Image::ARGB, pixels.getRight(), pixels.getBottom(), true, juce::SoftwareImageType());
        }

        juce::AffineTransform toDevice() const { return juce::AffineTransform::scale (view.scale).translated (view.origin); }

        ~OpenEditor()
        {
            editor.reset();
        }

        /** The first paint also draws the background the later ones copy: keep it out of the figures. */
        void paintOnce()
        {
            paint ({});
        }

        /** As the window paints: all of it, or clipped to a dirty region (window units). */
        void paint (juce::Rectangle<int> region)
        {
            juce::Graphics g (image);
            g.addTransform (toDevice());
            if (! region.isEmpty())
                g.reduceClipRegion (region);
            editor->paintEntireComponent (g, true);
        }

        /** The region of the window the timer's meter repaint covers. */
        juce::Rectangle<int> meterRegionInWindow() const
        {
            const auto region = ln27editor::meterRepaintRegion (editor->leftMeterArea, editor->rightMeterArea);
            return editor->getLocalArea (&editor->content, region);
        }

        DeviceView view;
        LN27AudioProcessor processor;
        std::unique_ptr<LN27AudioProcessorEditor> editor;
        juce::Image image;
    };

    juce::String label (benchmark::State& state, const DeviceView& view)
    {
        return juce::String (state.range (1) != 0 ? "bottom up, " : "top down, ") + view.name;
    }

    void BM_EditorFullPaint (benchmark::State& state)
    {
        OpenEditor open ((int) state.range (0), state.range (1) != 0, deviceView (state.range (2)));
        open.paintOnce();
        for (auto _ : state)
            open.paint ({});
        state.SetLabel (label (state, open.view).toStdString());
    }

    void BM_EditorMeterRegionPaint (benchmark::State& state)
    {
        OpenEditor open ((int) state.range (0), state.range (1) != 0, deviceView (state.range (2)));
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
            open.paint (region);
            measured += secondsSince (start);
        }
        reportShare (state, measured, meterRepaintsPerSecond);
        state.SetLabel ((label (state, open.view) + ", " + juce::String (region.getWidth()) + " x "
                         + juce::String (region.getHeight()) + " units").toStdString());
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

BENCHMARK (BM_EditorFullPaint)->ArgsProduct ({ { 760, 1520 }, { 0, 1 }, { 0, 1, 2 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorMeterRegionPaint)->ArgsProduct ({ { 760, 1520 }, { 0, 1 }, { 0, 1, 2 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorTimerTick)->ArgsProduct ({ { 760, 1520 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
