/*
 * Shows, steps and picks presets for whichever mode is active: the processor's programs in top
 * down, a table of eight presets plus a default in bottom up. Steps apply at once; the menu opens
 * asynchronously and its result comes back through presetMenuCallback to one of two handlers.
 * Bottom-up changes repaint the preset window directly, while program changes reset
 * lastShownProgram and leave the repaint to the timer.
 */
#include "editor/PluginEditor.h"
#include "editor/EditorBallistics.h"

namespace
{
    bool modeIsBottomUp (const LN27AudioProcessor& p)
    {
        return p.modeValue != nullptr && p.modeValue->load() > 0.5f;
    }
}

juce::String LN27AudioProcessorEditor::presetNameText()
{
    if (modeIsBottomUp (audioProcessor))
    {
        const int index = audioProcessor.upPresetIndex.load();
        // A negative index means the default and not a table entry; an index above 7 is held at
        // the last of the eight entries.
        return index < 0 ? juce::String ("Default") : juce::String (getUpPresetTable()[juce::jmin (index, 7)].name);
    }

    return audioProcessor.getProgramName (audioProcessor.getCurrentProgram());
}

void LN27AudioProcessorEditor::presetWindowClicked()
{
    showPresetMenu();
}

void LN27AudioProcessorEditor::stepPreset (int d)
{
    if (modeIsBottomUp (audioProcessor))
    {
        audioProcessor.applyUpPreset (ln27editor::steppedUpPreset (audioProcessor.upPresetIndex.load(), d));
        presetWindow.repaint();
        return;
    }

    const int n = audioProcessor.getNumPrograms();
    audioProcessor.setCurrentProgram (ln27editor::steppedProgram (audioProcessor.getCurrentProgram(), n, d));
    lastShownProgram = -1; // the timer repaints the window
}

juce::PopupMenu LN27AudioProcessorEditor::buildPresetMenu (bool bottomUp)
{
    juce::PopupMenu menu;

    if (bottomUp)
    {
        const int current = audioProcessor.upPresetIndex.load();
        // Item ids start at 1 because JUCE returns 0 for a dismissed menu. The default is 1 and
        // table entry i is i + 2, so ids 2 to 9 mean entries 0 to 7.
        menu.addItem (1, "DEFAULT", true, current < 0);
        for (int i = 0; i < 8; ++i)
            menu.addItem (i + 2, juce::String (getUpPresetTable()[i].name).toUpperCase(), true, i == current);
        return menu;
    }

    const int current = audioProcessor.getCurrentProgram();
    auto addProgram = [&] (int p)
    {
        menu.addItem (p + 1, audioProcessor.getProgramName (p).toUpperCase(), true, p == current);
    };

    // Programs 0 to 8 are grouped by fixed numbers, so a program added to the processor needs a
    // line here to be listed.
    addProgram (0);
    menu.addSectionHeader ("SOURCES");
    for (int p = 1; p <= 5; ++p)
        addProgram (p);
    menu.addSectionHeader ("BUSES");
    addProgram (6);
    addProgram (7);
    menu.addSectionHeader ("NO COMPRESSION");
    addProgram (8);
    return menu;
}

juce::PopupMenu::Options LN27AudioProcessorEditor::presetMenuOptions()
{
    // No look-and-feel and no parent: JUCE's default look draws the menu.
    return juce::PopupMenu::Options().withTargetComponent (&presetWindow)
                                     .withMinimumWidth (presetWindow.getWidth());
}

void LN27AudioProcessorEditor::showPresetMenu()
{
    // Read once, so that the menu and its result handler use the same ids even if the mode changes
    // while the menu is open.
    const bool bottomUp = modeIsBottomUp (audioProcessor);
    auto menu = buildPresetMenu (bottomUp);
    const auto options = presetMenuOptions();

    menu.showMenuAsync (options, presetMenuCallback (bottomUp));
}

std::function<void (int)> LN27AudioProcessorEditor::presetMenuCallback (bool bottomUp)
{
    // The menu can outlive the editor (the host closes the view while it is open).
    juce::Component::SafePointer<LN27AudioProcessorEditor> safe (this);
    return [safe, bottomUp] (int result)
    {
        if (auto* editor = safe.getComponent())
        {
            if (bottomUp)
                editor->onUpPresetMenuResult (result);
            else
                editor->onProgramMenuResult (result);
        }
    };
}

void LN27AudioProcessorEditor::onProgramMenuResult (int result)
{
    if (result <= 0)
        return;

    audioProcessor.setCurrentProgram (result - 1);
    lastShownProgram = -1;
}

void LN27AudioProcessorEditor::onUpPresetMenuResult (int result)
{
    if (result <= 0)
        return;

    // Takes the id offset off again: 1 gives -1, the default, and 9 gives 7.
    audioProcessor.applyUpPreset (result - 2);
    presetWindow.repaint();
}
