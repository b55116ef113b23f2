// The drawing kit's costliest calls at the editor's largest scale: the 760 x 540 design drawn
// 2x into a 1520 x 1080 software image, as the editor's paint does at full size.
// Each figure is CPU time per call, to set the budget of the editor's paint.

#include <benchmark/benchmark.h>

#include "ui/DrawKit.h"
#include "ui/Fonts.h"
#include "ui/Keycaps.h"
#include "ui/MeterFaces.h"
#include "ui/Skin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace
{
    // Times one drawing call: it paints once untimed, then once per iteration into the same image,
    // which is not cleared in between, so each pass draws over the last. Callers give their
    // rectangles in design units. Making the Graphics object is part of the figure.
    void paintLoop (benchmark::State& state, const std::function<void (juce::Graphics&)>& paint)
    {
        // Holds the shared fonts for the whole run, so they are not destroyed and built again
        // between paints.
        const juce::SharedResourcePointer<ln27ui::Fonts> fonts;
        // Chosen before the warm paint, so that the warm and the measured paints use the same
        // skin.
        ln27ui::selectSkin (state.range (0) != 0);
        juce::Image image (juce::Image::ARGB, 1520, 1080, true, juce::SoftwareImageType());

        {
            juce::Graphics warm (image);   // the first call builds the grain and the logo
            paint (warm);
        }

        for (auto _ : state)
        {
            juce::Graphics g (image);
            // Set again on each new Graphics, since a transform ends with its context. The VU
            // meter's 300 x 188 units thus cover 600 x 376 pixels.
            g.addTransform (juce::AffineTransform::scale (2.0f));
            paint (g);
        }

        // The skin choice outlives this call, so dark is put back for whatever runs next.
        ln27ui::selectSkin (false);
        state.SetLabel (state.range (0) != 0 ? "light" : "dark");
    }

    void panelWithGrain (benchmark::State& state)
    {
        paintLoop (state, [] (juce::Graphics& g) { ln27ui::drawPanel (g, { 0.0f, 0.0f, 760.0f, 540.0f }, 8.0f); });
    }

    void vuMeter (benchmark::State& state)
    {
        paintLoop (state, [] (juce::Graphics& g)
        {
            ln27ui::drawVuMeter (g, { 440.0f, 60.0f, 300.0f, 188.0f }, -3.0f, true, {}, 1.0f);
        });
    }

    void upwardMeter (benchmark::State& state)
    {
        paintLoop (state, [] (juce::Graphics& g)
        {
            ln27ui::drawUpwardMeter (g, { 20.0f, 60.0f, 300.0f, 188.0f }, 6.0f, false, 1.0f);
        });
    }

    void ledBar (benchmark::State& state)
    {
        paintLoop (state, [] (juce::Graphics& g)
        {
            ln27ui::drawLedBar (g, { 371.0f, 70.0f, 18.0f, 168.0f }, 0.6f, 0.85f, ln27ui::creamAccent);
        });
    }

    void keyRow (benchmark::State& state)
    {
        // Built once, outside the timed calls. The lambda can hold it by reference because
        // paintLoop returns before the array goes.
        const juce::StringArray ratios { "1.5:1", "2:1", "4:1", "8:1", "SLAM" };
        paintLoop (state, [&] (juce::Graphics& g)
        {
            ln27ui::drawKeyRow (g, { 200.0f, 300.0f, 372.0f, 24.0f }, ratios, [] (int i) { return i == 2; }, -1, 8.5f);
        });
    }

    void keycap (benchmark::State& state)
    {
        paintLoop (state, [] (juce::Graphics& g)
        {
            ln27ui::drawKeycap (g, { 200.0f, 300.0f, 84.0f, 26.0f }, "BYPASS", false, false, true, true, true, 0, 8.5f, ln27ui::ledRed);
        });
    }

    void logo (benchmark::State& state)
    {
        paintLoop (state, [] (juce::Graphics& g) { ln27ui::drawLogo (g, { 58.0f, 482.0f }, 25.0f); });
    }
}

// The Arg is what paintLoop reads as range (0): 0 runs dark, 1 runs light, and two Args give two
// separate results.
BENCHMARK (panelWithGrain)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (vuMeter)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK (upwardMeter)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (ledBar)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK (keyRow)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (keycap)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK (logo)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
