#pragma once

#include "editor/PixelGrid.h"
#include "processor/PluginProcessor.h"
#include "ui/ChoiceSelector.h"
#include "ui/Display.h"
#include "ui/HarmonicPrint.h"
#include "ui/Key.h"
#include "ui/Knob.h"
#include "ui/LayerSelector.h"
#include "ui/LinkGlyph.h"
#include "ui/Logo.h"
#include "ui/Look.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** The product's editor: one window whose face is drawn in a 760 x 540 design space and
    scaled to the window's width, with a Top Down and a Bottom Up layout.

    Members are declared in the order their lifetimes need: every attachment after the
    widget it binds (so it goes first), the widgets after the content that holds them,
    and traceOnDestroy first, so its line follows everything else. They are public so the
    tests can drive the editor the way the timer and the handlers do. */
class LN27AudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::Timer
{
public:
    explicit LN27AudioProcessorEditor (LN27AudioProcessor&);
    ~LN27AudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void timerCallback() override;
    void parentHierarchyChanged() override;

    //==============================================================================
    struct Content : public juce::Component
    {
        explicit Content (LN27AudioProcessorEditor& e) : editor (e) {}

        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override {}

        /** Panel, captions, title, footer, logo, LED well, meter captions and headers, and the
            meters' faces without needles and with dark lamps unless they are to be drawn whole. */
        void paintStaticLayer (juce::Graphics&, bool withMeterFaces = true);
        /** The two needle meters and the LED bar, each only where the clip reaches it. Over the
            static layer's needle-less faces, a meter is drawn only around its needle and lamp
            when the device's pixel grid is known, and whole when it is not. */
        void paintMeters (juce::Graphics&, const ln27editor::PixelGrid* grid);
        static void drawMeterLive (juce::Graphics&, juce::Rectangle<float> bounds, float needleAngle,
                                   const ln27editor::PixelGrid& grid, const std::function<void()>& drawMeter);

        struct StaticLayerKey
        {
            bool bottomUp = false, meterShowsInput = false;
            int layoutSerial = -1;
            ln27editor::PixelGrid grid { 0.0f, {} };
            bool operator== (const StaticLayerKey& o) const
            {
                return bottomUp == o.bottomUp && meterShowsInput == o.meterShowsInput
                    && layoutSerial == o.layoutSerial && grid == o.grid;
            }
        };

        LN27AudioProcessorEditor& editor;
        juce::Image staticLayer;
        StaticLayerKey staticLayerKey;
    };

    struct PresetWindow : public juce::Component,
                          public juce::SettableTooltipClient
    {
        PresetWindow();

        void paint (juce::Graphics&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override { repaint(); }
        void mouseExit (const juce::MouseEvent&) override  { repaint(); }

        std::function<juce::String()> nameProvider;
        std::function<void()> onClick;
    };

    struct ClickFocus : public juce::MouseListener
    {
        explicit ClickFocus (LN27AudioProcessorEditor& e) : editor (e) {}
        void mouseDown (const juce::MouseEvent&) override;

        LN27AudioProcessorEditor& editor;
    };

    struct TraceOnDestroy
    {
        explicit TraceOnDestroy (LN27AudioProcessor& p) : processor (p) {}
        ~TraceOnDestroy();

        LN27AudioProcessor& processor;
    };

    //==============================================================================
    // Timer, meters and first show.
    void showContentWhenReady();
    void setMeterSource (bool showInput);
    void layerSelectionChanged();
    /** The timer's repaint of the meters: the union of those whose look changed, grown by 2;
        returns the region it repainted (empty when nothing changed). */
    juce::Rectangle<int> repaintChangedMeters();

    // Layout.
    void layoutForMode();
    void placeKnob (ln27ui::Knob& knob, int cx, int cy, int dia, int box);

    // Preset bar.
    juce::String presetNameText();
    void presetWindowClicked();
    void stepPreset (int d);
    void showPresetMenu();
    juce::PopupMenu buildPresetMenu (bool bottomUp);
    juce::PopupMenu::Options presetMenuOptions();
    /** The menu's completion: the mode's result handler, while the editor still lives. */
    std::function<void (int)> presetMenuCallback (bool bottomUp);
    void onProgramMenuResult (int result);
    void onUpPresetMenuResult (int result);

    // Keys.
    void selectMode (int bottomUp);
    bool topDownKeyLit() const;
    bool bottomUpKeyLit() const;
    bool ratioKeyLit (int i) const;
    void ratioKeyClick (int i);
    bool releaseKeyLit (int i) const;
    void releaseKeyClick (int i);
    bool learnKeyLit() const;
    void learnKeyClick();

    /** Ends the drag of any knob still held, so no parameter gesture outlives the editor. */
    void endOpenKnobDrags();

    /** Every knob, Top Down and then Bottom Up, in member order. */
    std::array<ln27ui::Knob*, 16> allKnobs();

    void trace (const juce::String& line);

    //==============================================================================
    TraceOnDestroy traceOnDestroy;
    bool contentShown = false;
    double firstTickMs = 0.0;
    ClickFocus clickFocus { *this };
    bool firstPaintTraced = false;
    bool firstTickTraced = false;

    LN27AudioProcessor& audioProcessor;
    ln27ui::Look look;
    juce::SharedResourcePointer<ln27ui::Fonts> fonts;
    Content content { *this };
    juce::TooltipWindow tooltipWindow { this, 650 };

    ux::Key prevKey { "PREV", false, -1 };
    ux::Key nextKey { "NEXT", false, 1 };
    PresetWindow presetWindow;
    ux::Key outKey { "OUT", true, 0 };
    ux::Key inKey { "IN", true, 0 };
    bool meterShowsInput = false;

    float grNeedleDb = 0.0f;
    float levelNeedleDb = -20.0f;
    float levelRmsDb = -120.0f;
    int grLampTicks = 0;
    int levelLampTicks = 0;
    double rmsSmoothed = 0.0;
    float levelLinear = 0.0f;

    juce::Rectangle<float> frameArea, leftMeterArea, rightMeterArea, ledStripArea;
    int lastShownProgram = -1;
    juce::SharedResourcePointer<ux::Logo> logo;

    ln27ui::ChoiceSelector colourSelector;
    ln27ui::HarmonicPrint harmonicPrint;
    ln27ui::LinkGlyph linkGlyph;
    juce::ToggleButton compressToggle { "IN" };
    ln27ui::ChoiceSelector ratioSelector;
    ln27ui::ChoiceSelector gainModeSelector;
    ln27ui::LayerSelector layerSelector;
    ln27ui::Display display;

    ln27ui::Knob attackKnob, releaseKnob, sidechainKnob, mixKnob, thresholdKnob, inputKnob, weightKnob, outputKnob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> knobAttachments[8];
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> compressAttachment;

    ux::Key topDownKey { "TOP DOWN", true, 0 };
    ux::Key bottomUpKey { "BOTTOM UP", true, 0 };
    ux::Key learnKey { "LEARN", true, 0 };
    ux::Key upRatioKeys[4] { { "1:1.5", true, 0 }, { "1:2", true, 0 }, { "1:3", true, 0 }, { "1:4", true, 0 } };
    ux::Key upReleaseKeys[2] { { "FAST", true, 0 }, { "AUTO", true, 0 } };

    ln27ui::Knob upThresholdKnob, upFloorKnob, upRangeKnob, upRatioKnob, upFocusKnob, upReleaseKnob, upHpfKnob, upMixKnob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> upKnobAttachments[8];

    bool bottomUpLayout = false;
    float liftNeedleDb = 0.0f;
    float liftSmoothedDb = 0.0f;
    int liftLampTicks = 0;
    float grSmoothedDb = 0.0f;
    float inputFallingPeakDb = -120.0f;
    float outputFallingPeakDb = -120.0f;
    float inputMeterDb = -120.0f;
    float outputMeterDb = -120.0f;
    float inputHoldDb = -120.0f;
    int inputHoldTicks = 0;
    int tickCount = 0;
    int silentTicks = 0;

    /** The last scale installed on the content; kept when a width gives none. */
    float contentScale = 1.0f;

    /** Counts layout passes, so the content knows when its cached background is stale. */
    int layoutSerial = 0;

    /** What the meters show, as the content paints them; the timer repaints a meter only when
        what it shows has changed since its last repaint. */
    struct MeterPaintState
    {
        float leftDb = 0.0f, leftOpacity = 1.0f, rightDb = 0.0f, ledLevel = 0.0f, ledPeak = 0.0f;
        bool leftLamp = false, rightLamp = false;
    };
    MeterPaintState meterPaintState() const;
    MeterPaintState lastMeterRepaint;
    bool meterRepaintForced = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LN27AudioProcessorEditor)
};

/** The line a TraceOnDestroy writes when it goes, if the processor still has its trace. */
void traceEditorDestroyed (LN27AudioProcessorEditor::TraceOnDestroy&) noexcept;

/** Keeps a click from moving the keyboard focus to any component but a text field. */
void disableClickFocusGrab (juce::Component&);
