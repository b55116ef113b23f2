/*
 * Builds the editor's controls and ties them to the processor, and undoes in the destructor what
 * must not outlive them. Knobs and the compressor switch reach their parameters through
 * attachments the editor owns, while the keys ask the editor whether they are lit and call it back
 * on a click. The constructor first adds and binds the controls, then sizes the window, lays it
 * out for the mode and starts the timer last. On closing, the timer stops first and held knobs are
 * let go while their attachments still exist.
 */
#include "editor/PluginEditor.h"
#include "editor/EditorGeometry.h"
#if LN27_HAS_BINARY_DATA
 #include "LN27BinaryData.h"
#endif

namespace
{
    // Turns an ID into a reference for the selectors and the link glyph, which are bound in the
    // initialiser list. The ID must exist in the layout: jassert checks it in debug builds only.
    juce::RangedAudioParameter& parameterOf (LN27AudioProcessor& p, const char* id)
    {
        auto* parameter = p.parameters.getParameter (id);
        jassert (parameter != nullptr); // the layout always has every ID the editor binds
        return *parameter;
    }

    const char* const ratioKeysTip = "How hard it lifts below the Threshold. 1:1.5 is gentle; 1:4 is strong.";
    // The 150 ms repeats fastReleaseMs in EditorBallistics.h. Nothing links the two, so change
    // them together.
    const char* const releaseKeysTip = "How fast the lift lets go. AUTO follows the material; FAST (150 ms) brings up the room between hits.";
}

//==============================================================================
LN27AudioProcessorEditor::TraceOnDestroy::~TraceOnDestroy()
{
    // Runs as a member of the editor, and so after the editor's destructor body: its line in the
    // log follows "editor: closed".
    traceEditorDestroyed (*this);
}

void traceEditorDestroyed (LN27AudioProcessorEditor::TraceOnDestroy& t) noexcept
{
    if (t.processor.trace != nullptr)
        t.processor.trace->log ("editor: fully destroyed");
}

// Stops mouse clicks from moving the keyboard focus to this component or to anything nested in it,
// text editors excepted, as they need the focus for typing. It walks the children present at the
// time of the call, so a component added later is not covered.
void disableClickFocusGrab (juce::Component& component)
{
    if (dynamic_cast<juce::TextEditor*> (&component) == nullptr)
        component.setMouseClickGrabsKeyboardFocus (false);

    for (auto* child : component.getChildren())
        disableClickFocusGrab (*child);
}

// Logs through the processor's trace if it has one; with a null trace the line is dropped.
void LN27AudioProcessorEditor::trace (const juce::String& line)
{
    if (audioProcessor.trace != nullptr)
        audioProcessor.trace->log (line);
}

//==============================================================================
LN27AudioProcessorEditor::LN27AudioProcessorEditor (LN27AudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      traceOnDestroy (p),
      audioProcessor (p),
      colourSelector (parameterOf (p, "colour"), { "WARM", "NEUTRAL", "BITE" },
                      "Voicing of the Weight stage. Warm: mostly 2nd harmonic, rounded top. Neutral: balanced. Bite: 3rd-order edge with upper-mid push."),
      linkGlyph (parameterOf (p, "gainMode")),
      ratioSelector (parameterOf (p, "ratio"), { "2:1", "4:1", "8:1", "20:1", "SLAM" },
                     "Ratio above the threshold (the dashed line on the graph: drag it to move it). SLAM over-compresses: loud hits push the level back down, with extra grit."),
      gainModeSelector (parameterOf (p, "gainMode"), { "OFF", "LINK", "AUTO" },
                        juce::String ("Gain. LINK: Output follows Input in reverse, so driving harder doesn't get louder. Fixed, safe to print.") + "\n"
                          + "AUTO: Link plus slow loudness matching of the compression and weight. Best for A/B, but it rides the level." + "\n"
                          + "OFF: Output only."),
      attackKnob ("How fast it grabs. 0.5 ms catches the front of a hit; turn up to let the crack through."),
      releaseKnob ("Recovery speed. Sustained compression eases out on a longer, programme-dependent tail."),
      sidechainKnob ("Keeps low end out of the detector, so kick and bass stop pumping everything else."),
      mixKnob ("Parallel blend of the compression. Weight still applies to the whole signal."),
      thresholdKnob ("Where the compression starts, in dBFS after Input. Lower it to compress more without adding drive; push Input to hit it harder and add weight."),
      inputKnob ("Drive into the threshold. More Input = more compression and more weight. To compress more without adding drive, lower Threshold instead."),
      weightKnob ("Harmonic weight and body contour. Stays on with the compressor out; zero is clean."),
      outputKnob ("Output trim, after Match Level."),
      upThresholdKnob ("Lifting starts below this level. Press LEARN and it's set for you."),
      upFloorKnob ("Below this, nothing is lifted, so hiss, hum and bleed stay down."),
      upRangeKnob ("The most it will ever lift, in dB. Start around 6 to 10."),
      upRatioKnob ("How hard it lifts below the Threshold. 1:2 is gentle; 1:4 is strong."),
      upFocusKnob ("What gets lifted: towards ATTACK, the start of each note or hit; towards SUSTAIN, the tail and room."),
      upReleaseKnob ("How fast the lift lets go. AUTO follows the material."),
      upHpfKnob ("Keeps low end out of the detector, so a kick or bass doesn't stop the lift."),
      upMixKnob ("Blend of the lifted signal with the original.")
{
    trace ("editor: constructor body starts");

    setLookAndFeel (&look);
    addAndMakeVisible (content);

    harmonicPrint.setTooltip ("How much harmonic weight is being added right now, measured on the audio. It grows as you drive harder and compress more.");

    // The list type is spelled out because pointers to different classes give auto no common type
    // to deduce.
    for (auto* c : std::initializer_list<juce::Component*> {
             &colourSelector, &harmonicPrint, &linkGlyph, &compressToggle, &gainModeSelector, &ratioSelector,
             &attackKnob, &releaseKnob, &sidechainKnob, &thresholdKnob, &mixKnob, &inputKnob, &weightKnob, &outputKnob,
             &prevKey, &nextKey, &presetWindow })
        content.addAndMakeVisible (c);

    // OUT and IN read the same flag in opposite senses, so exactly one of them is lit at a time.
    outKey.isLit = [this] { return ! meterShowsInput; };
    outKey.onClick = [this] { setMeterSource (false); };
    inKey.isLit = [this] { return meterShowsInput; };
    inKey.onClick = [this] { setMeterSource (true); };
    prevKey.onClick = [this] { stepPreset (-1); };
    nextKey.onClick = [this] { stepPreset (1); };
    presetWindow.nameProvider = [this] { return presetNameText(); };
    presetWindow.onClick = [this] { presetWindowClicked(); };

    // The 0 VU point named here is the one vuTarget uses: -18 dBFS + 18 gives 0 VU, and -24 dBFS
    // gives -6 VU.
    outKey.setTooltip ("Right-hand meter shows the output level (0 VU = -18 dBFS).");
    inKey.setTooltip ("Right-hand meter shows the level going into the compressor, after Input (0 VU = -18 dBFS).");
    prevKey.setTooltip ("Previous preset");
    nextKey.setTooltip ("Next preset");
    presetWindow.setTooltip ("Presets: starting points for each source. Input and Output are left alone.");

    display.inputParameter = audioProcessor.parameters.getParameter ("input");
    display.thresholdParameter = audioProcessor.parameters.getParameter ("threshold");

    compressToggle.setTooltip ("Compressor in/out. With it out, Weight and Character still shape the sound.");
    layerSelector.onChange = [this] { layerSelectionChanged(); };

    // Binds one knob to one parameter. The attachment is passed by reference so that it lands in
    // the caller's slot and lives as long as the editor. It removes itself from its slider when
    // destroyed, so it must go before the knob does.
    auto applyKnobSettings = [this] (ln27ui::Knob& knob, const char* id,
                                     std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment)
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.parameters, id, knob);

        if (auto* parameter = audioProcessor.parameters.getParameter (id))
        {
            // Parameters keep their default as 0 to 1, but the knob works in the parameter's own
            // units. On a linear 0 to 100 range, a default of 0.35 becomes a return value of 35.
            knob.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
            knob.setTitle (parameter->getName (32));
        }

        // The value bubble opens on a drag and not on hover. As a child of content it follows
        // content's transform and needs no desktop window of its own.
        knob.setPopupDisplayEnabled (true, false, &content, 2000);
    };

    const std::pair<ln27ui::Knob*, const char*> topDownKnobs[8] = {
        { &inputKnob, "input" }, { &weightKnob, "weight" }, { &outputKnob, "output" }, { &attackKnob, "attack" },
        { &releaseKnob, "release" }, { &sidechainKnob, "sidechain" }, { &mixKnob, "mix" }, { &thresholdKnob, "threshold" },
    };
    // The table's order also fixes which slot of knobAttachments each knob uses.
    for (int i = 0; i < 8; ++i)
        applyKnobSettings (*topDownKnobs[i].first, topDownKnobs[i].second, knobAttachments[i]);

    compressAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (audioProcessor.parameters, "compress", compressToggle);

    const std::pair<ln27ui::Knob*, const char*> upKnobs[8] = {
        { &upThresholdKnob, "upThreshold" }, { &upFloorKnob, "upFloor" }, { &upRangeKnob, "upRange" }, { &upRatioKnob, "upRatio" },
        { &upFocusKnob, "upFocus" }, { &upReleaseKnob, "upRelease" }, { &upHpfKnob, "upHpf" }, { &upMixKnob, "upMix" },
    };
    for (int i = 0; i < 8; ++i)
    {
        // Unlike addAndMakeVisible, addChildComponent leaves the visible flag as it is, so joining
        // content does not by itself show these knobs.
        content.addChildComponent (upKnobs[i].first);
        applyKnobSettings (*upKnobs[i].first, upKnobs[i].second, upKnobAttachments[i]);
    }

    // Set before the key has a parent; addChildComponent then keeps the flag, so the key is
    // visible within content.
    topDownKey.setVisible (true);
    content.addChildComponent (topDownKey);
    bottomUpKey.setVisible (true);
    content.addChildComponent (bottomUpKey);
    content.addChildComponent (learnKey);

    // Mode 0 is Top Down and mode 1 is Bottom Up, here and in the processor's setMode.
    topDownKey.isLit = [this] { return topDownKeyLit(); };
    topDownKey.onClick = [this] { selectMode (0); };
    bottomUpKey.isLit = [this] { return bottomUpKeyLit(); };
    bottomUpKey.onClick = [this] { selectMode (1); };
    topDownKey.setTooltip ("Top Down: turns the loud parts down (a compressor).");
    bottomUpKey.setTooltip (juce::String ("Bottom Up: brings the quiet parts up and leaves the loud ones alone (upward compression).") + "\n"
                            + "Switching starts it from scratch: settings don't carry over between Top Down and Bottom Up.");

    for (int i = 0; i < 4; ++i)
    {
        content.addChildComponent (upRatioKeys[i]);
        // The index is captured by value, because i is gone by the time the key is drawn or
        // clicked.
        upRatioKeys[i].isLit = [this, i] { return ratioKeyLit (i); };
        upRatioKeys[i].onClick = [this, i] { ratioKeyClick (i); };
        upRatioKeys[i].setTooltip (ratioKeysTip);
    }
    for (int i = 0; i < 2; ++i)
    {
        content.addChildComponent (upReleaseKeys[i]);
        upReleaseKeys[i].isLit = [this, i] { return releaseKeyLit (i); };
        upReleaseKeys[i].onClick = [this, i] { releaseKeyClick (i); };
        upReleaseKeys[i].setTooltip (releaseKeysTip);
    }

    learnKey.isLit = [this] { return learnKeyLit(); };
    learnKey.onClick = [this] { learnKeyClick(); };
    learnKey.setTooltip ("Play the part for a few seconds, including its quiet gaps. It listens and sets Threshold and Floor for you.");

    // The saved width is read before the limits resize the editor, since resized() stores
    // every new width.
    const auto size = ln27editor::windowSizeForSavedWidth (audioProcessor.editorWidth.load());
    setResizable (true, true);
    setResizeLimits (ln27editor::minEditorWidth, ln27editor::minEditorHeight,
                     ln27editor::maxEditorWidth, ln27editor::maxEditorHeight);
    // The casts keep the ratio fractional: 760 / 540 is about 1.407 in doubles but 1 between
    // integers. With it, a width of 1520 goes with a height of 1080.
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio ((double) ln27editor::designWidth / (double) ln27editor::designHeight);
    // Comes after the limits, so that the size worked out from the saved width replaces whatever
    // size they left.
    setSize (size.x, size.y);

    layoutForMode();
    // The look was set before the controls joined the tree. This tells each component now in it to
    // pick the look up.
    sendLookAndFeelChange();

    // Has to follow the last child added above, since it reaches only what is already in the tree.
    disableClickFocusGrab (*this);
    setWantsKeyboardFocus (true);
    // The true also passes on mouse events from nested children, so clickFocus hears clicks on the
    // controls and not just on bare background.
    addMouseListener (&clickFocus, true);

    // Hides the whole face through one flag. The controls keep their own flags, so showing content
    // brings back just those meant to be seen.
    content.setVisible (false);
    // 16 ms gives 62.5 ticks a second. The meters count in ticks, so a new interval would change
    // their timing: a lamp's 30 ticks last 0.48 s and a peak's 90 ticks 1.44 s.
    startTimer (16);

    trace ("editor: constructor done");
}

LN27AudioProcessorEditor::~LN27AudioProcessorEditor()
{
    // First, so that no tick can reach an editor that is being taken apart.
    stopTimer();
    // Component keeps a bare pointer to its listener, and clickFocus, being a member, is destroyed
    // before the Component base.
    removeMouseListener (&clickFocus);
    trace ("editor: closed");

    // JUCE ends no drag when a slider or its attachment goes: a knob still held would leave
    // its parameter's gesture open for good.
    endOpenKnobDrags();

    // The look is a member too and goes before the Component base, which must not be left pointing
    // at it.
    setLookAndFeel (nullptr);
}

// The knobs of both modes, as pointers the editor still owns. The size must match the list: a
// shorter list would leave null pointers at the end, and endOpenKnobDrags follows each one.
std::array<ln27ui::Knob*, 16> LN27AudioProcessorEditor::allKnobs()
{
    return { &attackKnob, &releaseKnob, &sidechainKnob, &mixKnob, &thresholdKnob, &inputKnob, &weightKnob, &outputKnob,
             &upThresholdKnob, &upFloorKnob, &upRangeKnob, &upRatioKnob, &upFocusKnob, &upReleaseKnob, &upHpfKnob, &upMixKnob };
}

// Must run in the destructor's body, while the attachments are alive to pass the end of the
// gesture on to the parameter.
void LN27AudioProcessorEditor::endOpenKnobDrags()
{
    // The thumb index is -1 when nothing is held and 0 for a knob's single thumb, so idle knobs
    // are left alone.
    for (auto* knob : allKnobs())
        if (knob->getThumbBeingDragged() >= 0)
            knob->endDrag();
}

void LN27AudioProcessorEditor::parentHierarchyChanged()
{
    // The standalone program's window is JUCE's own: give it the product's icon once it has one.
    // A host's window is the host's, and keeps its icon.
   #if LN27_HAS_BINARY_DATA
    if (! juce::JUCEApplicationBase::isStandaloneApp())
        return;

    // This is called on each change among the parents, also before a window exists. The peer is
    // null then, and the icon waits for a later call.
    if (auto* peer = getTopLevelComponent()->getPeer())
    {
        // The cache hands back the decoded image while it still holds it, so repeated calls need
        // not decode the PNG each time.
        const auto icon = juce::ImageCache::getFromMemory (LN27BinaryData::icon_256_png,
                                                           LN27BinaryData::icon_256_pngSize);
        // An image that could not be decoded is invalid, and the window then keeps the icon it
        // has.
        if (icon.isValid())
            peer->setIcon (icon);
    }
   #endif
}
