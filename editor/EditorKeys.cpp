/*
 * Turns clicks on the mode, ratio, release and learn keys, and the undo shortcut, into changes of
 * the processor, and tells those keys when to look lit. The lit state is read from the processor's
 * own values at each call and not remembered here, so a change made by the host counts too. Ratio
 * and release go through the parameter tree as host gestures, while learning is only requested
 * through a flag.
 */
#include "editor/PluginEditor.h"
#include "editor/EditorBallistics.h"

namespace
{
    bool modeIsBottomUp (const LN27AudioProcessor& p)
    {
        return p.modeValue != nullptr && p.modeValue->load() > 0.5f;
    }

    float rawValue (const std::atomic<float>* value, float fallback)
    {
        return value != nullptr ? value->load() : fallback;
    }

    // The plain value is snapped before it is normalised, because the host is notified in 0 to 1;
    // begin and end mark the click as one edit. An unknown id changes nothing.
    void setWithGesture (juce::AudioProcessorValueTreeState& tree, const char* id, float plainValue)
    {
        if (auto* parameter = tree.getParameter (id))
        {
            const auto& range = parameter->getNormalisableRange();
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
            parameter->endChangeGesture();
        }
    }
}

void LN27AudioProcessorEditor::selectMode (int bottomUp)
{
    if ((bottomUp != 0) == modeIsBottomUp (audioProcessor))
        return;

    // The mode must be set before layoutForMode, which reads it back from the processor.
    audioProcessor.setMode (bottomUp != 0 ? 1 : 0);
    lastShownProgram = -1;
    layoutForMode();

    content.repaint();
    topDownKey.repaint();
    bottomUpKey.repaint();
    presetWindow.repaint();
}

bool LN27AudioProcessorEditor::topDownKeyLit() const  { return ! modeIsBottomUp (audioProcessor); }
bool LN27AudioProcessorEditor::bottomUpKeyLit() const { return modeIsBottomUp (audioProcessor); }

bool LN27AudioProcessorEditor::ratioKeyLit (int i) const
{
    return ln27editor::nearestRatioKey (rawValue (audioProcessor.upRatioValue, 2.0f)) == i;
}

void LN27AudioProcessorEditor::ratioKeyClick (int i)
{
    if (i >= 0 && i < 4)
        setWithGesture (audioProcessor.parameters, "upRatio", ln27editor::upRatioTable[i]);
}

bool LN27AudioProcessorEditor::releaseKeyLit (int i) const
{
    // One of the two keys is lit at a time: 999.7 lights key 1, 400 lights key 0.
    return (i == 1) == (rawValue (audioProcessor.upReleaseValue, 1000.0f) >= 999.5f);
}

void LN27AudioProcessorEditor::releaseKeyClick (int i)
{
    setWithGesture (audioProcessor.parameters, "upRelease", i == 1 ? ln27editor::autoReleaseMs : ln27editor::fastReleaseMs);
}

bool LN27AudioProcessorEditor::learnKeyLit() const
{
    return audioProcessor.learning.load() || audioProcessor.learnRequest.load();
}

void LN27AudioProcessorEditor::learnKeyClick()
{
    audioProcessor.learnRequest.exchange (true);
}

bool LN27AudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto m = key.getModifiers();
    const bool isZ = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode()) == 'z';
    if (! m.isCtrlDown() || m.isAltDown() || ! isZ)
        return false;

    const bool redo = m.isShiftDown();
    bool done = false;
    if (audioProcessor.paramUndo != nullptr)
        done = redo ? audioProcessor.paramUndo->redo() : audioProcessor.paramUndo->undo();

    juce::String line (redo ? "redo" : "undo");
    if (! done)
        line << " (nothing to " << (redo ? "redo)" : "undo)");
    trace (line);
    // The shortcut is consumed even when there was nothing to undo or redo, so it goes no further.
    return true;
}

void LN27AudioProcessorEditor::ClickFocus::mouseDown (const juce::MouseEvent& e)
{
    if (! editor.contentShown || ! editor.isShowing())
        return;

    if (juce::Component::getCurrentlyFocusedComponent() == &editor)
        return;

    // A click inside a text field, or on a child of one, leaves the focus there so that typing can
    // go on.
    for (auto* c = e.eventComponent; c != nullptr && c != &editor; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return;

    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    editor.grabKeyboardFocus();
    const auto t1 = juce::Time::getMillisecondCounterHiRes();

    if (t1 - t0 > 2.0)
        editor.trace ("editor: taking keyboard focus took " + juce::String (t1 - t0, 1) + " ms");
}
