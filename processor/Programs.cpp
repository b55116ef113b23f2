/*
 * Holds the factory settings of both modes and writes them, and the defaults, into the parameters.
 * Programs are chosen by the host and serve Top Down, while presets serve Bottom Up. Each value
 * goes through a begin, set and end gesture, so the host sees it like a move made by the user.
 * setMode ties the two sets together: it resets the parameters, clears both selections and only
 * then changes the mode.
 */
#include "processor/PluginProcessor.h"

namespace
{
    // Values follow the field order of FactoryProgram, with ratio and colour given as indices. Row
    // 0 is program 1, because program 0 stands for the defaults. The limits 7, 8 and 9 further
    // down are written out by hand and must change with the number of rows.
    const FactoryProgram factoryPrograms[8] = {
        { "Drum Bus",       3.0f,  120.0f, 1, 90.0f,  70.0f,  55.0f, 0, true },
        { "Snare",          1.2f,  80.0f,  2, 60.0f,  100.0f, 60.0f, 2, true },
        { "Guitars",        1.5f,  150.0f, 1, 70.0f,  100.0f, 50.0f, 0, true },
        { "Bass",           4.0f,  200.0f, 1, 0.0f,   100.0f, 65.0f, 0, true },
        { "Vocal",          1.0f,  90.0f,  1, 100.0f, 100.0f, 35.0f, 1, true },
        { "Mix Bus",        25.0f, 250.0f, 0, 120.0f, 100.0f, 25.0f, 1, true },
        { "Parallel Smash", 0.5f,  60.0f,  4, 60.0f,  35.0f,  80.0f, 2, true },
        { "Weight Only",    25.0f, 160.0f, 0, 80.0f,  100.0f, 64.0f, 1, false },
    };

    // Unlike the programs, these rows are addressed directly: preset 0 is the first row, and a
    // negative index means the defaults.
    const UpPreset upPresets[8] = {
        { "Snare Body",        9.0f,  2.0f, 60.0f,  1000.0f, 120.0f, 100.0f, 0 },
        { "Toms",              10.0f, 2.0f, 70.0f,  1000.0f, 70.0f,  100.0f, 0 },
        { "Ghost Notes",       8.0f,  2.5f, -60.0f, 150.0f,  120.0f, 100.0f, 2 },
        { "Clean Guitar",      8.0f,  2.0f, 40.0f,  1000.0f, 90.0f,  100.0f, 1 },
        { "Vocal",             6.0f,  1.6f, 0.0f,   1000.0f, 100.0f, 100.0f, 1 },
        { "Brass & Strings",   6.0f,  1.8f, 20.0f,  1000.0f, 80.0f,  100.0f, 1 },
        { "Bass",              8.0f,  2.0f, 50.0f,  1000.0f, 0.0f,   100.0f, 0 },
        { "Drum Bus Parallel", 10.0f, 3.0f, 40.0f,  1000.0f, 100.0f, 45.0f,  0 },
    };
}

const FactoryProgram* getProgramTable() { return factoryPrograms; }
const UpPreset* getUpPresetTable() { return upPresets; }

// Eight table rows plus "Default".
int LN27AudioProcessor::getNumPrograms() { return 9; }
int LN27AudioProcessor::getCurrentProgram() { return currentProgram.load(); }

const juce::String LN27AudioProcessor::getProgramName (int index)
{
    // Index 5 reads row 4, "Vocal". Zero and below give "Default", and anything above 8 gives an
    // empty name.
    if (index <= 0)
        return "Default";
    if (index <= 8)
        return factoryPrograms[index - 1].name;
    return {};
}

void LN27AudioProcessor::changeProgramName (int, const juce::String&) {}

void LN27AudioProcessor::setCurrentProgram (int index)
{
    // Programs belong to Top Down; a repeated index would undo knob moves made since.
    if ((unsigned) index >= (unsigned) getNumPrograms() || index == currentProgram.load() || modeValue->load() > 0.5f)
        return;

    // Stored before the parameters move, so a host that answers the changes by selecting the same
    // program again is turned away at the top.
    currentProgram.exchange (index);

    if (index == 0)
    {
        // The same nine parameters that applyProgram writes, so "Default" undoes whatever a
        // program has set. Input, output and bypass stay as they are.
        for (auto* id : { "attack", "release", "ratio", "sidechain", "mix", "weight", "colour", "compress", "threshold" })
            resetParameterWithGesture (id);
        return;
    }

    applyProgram (index - 1);
}

void LN27AudioProcessor::applyProgram (int row)
{
    // The cast turns a negative row into a huge number, so one comparison covers both ends.
    if ((unsigned) row > 7u)
        return;

    const auto& program = factoryPrograms[row];
    setParameterWithGesture ("attack", program.attack);
    setParameterWithGesture ("release", program.release);
    setParameterWithGesture ("ratio", (float) program.ratio);
    setParameterWithGesture ("sidechain", program.sidechain);
    setParameterWithGesture ("mix", program.mix);
    setParameterWithGesture ("weight", program.weight);
    setParameterWithGesture ("colour", (float) program.colour);
    setParameterWithGesture ("compress", program.compress ? 1.0f : 0.0f);
    // The row is recognised by its position, so reordering the table means changing this 5 too.
    setParameterWithGesture ("threshold", row == 5 ? -3.0f : -20.0f); // "Mix Bus" works near the top
}

void LN27AudioProcessor::applyUpPreset (int index)
{
    upPresetIndex.exchange (index);

    if (index < 0)
    {
        // The same seven parameters a preset writes; colour is among them although Top Down uses
        // it as well.
        for (auto* id : { "upRange", "upRatio", "upFocus", "upRelease", "upHpf", "upMix", "colour" })
            resetParameterWithGesture (id);
        return;
    }

    if (index > 7)
        return;

    // Threshold and floor are the material's, set by learning, so a preset leaves them alone.
    const auto& preset = upPresets[index];
    setParameterWithGesture ("upRange", preset.upRange);
    setParameterWithGesture ("upRatio", preset.upRatio);
    setParameterWithGesture ("upFocus", preset.upFocus);
    // Caps the release at 1000; no row is above that at present.
    setParameterWithGesture ("upRelease", juce::jmin (preset.upRelease, 1000.0f));
    setParameterWithGesture ("upHpf", preset.upHpf);
    setParameterWithGesture ("upMix", preset.upMix);
    setParameterWithGesture ("colour", (float) preset.colour);
}

void LN27AudioProcessor::setParameterWithGesture (const juce::String& id, float plainValue)
{
    if (auto* p = parameters.getParameter (id))
    {
        // Snapping to a legal step comes first, then the conversion to the 0 to 1 scale the host
        // expects: on a linear range of 0 to 100, 70 becomes 0.7. An unknown ID does nothing.
        const auto& range = p->getNormalisableRange();
        p->beginChangeGesture();
        p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
        p->endChangeGesture();
    }
}

void LN27AudioProcessor::resetParameterWithGesture (const juce::String& id)
{
    if (auto* p = parameters.getParameter (id))
    {
        p->beginChangeGesture();
        // The default is already normalised, so it needs no conversion.
        p->setValueNotifyingHost (p->getDefaultValue());
        p->endChangeGesture();
    }
}

void LN27AudioProcessor::setMode (int mode)
{
    // Anything but 1 means Top Down. Choosing the mode already in use returns below without
    // touching any setting.
    const int target = mode == 1 ? 1 : 0;
    const int current = modeValue->load() > 0.5f ? 1 : 0;
    if (target == current)
        return;

    // Each mode starts from its defaults; the bypass stays where the user left it.
    for (auto* parameter : getParameters())
    {
        // "mode" is left out because it is set last, after the defaults are in place.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ranged->paramID == "bypass" || ranged->paramID == "mode")
            continue;

        ranged->beginChangeGesture();
        ranged->setValueNotifyingHost (ranged->getDefaultValue());
        ranged->endChangeGesture();
    }

    // Both selections now match the defaults just set. This also lets the user pick the earlier
    // program again, which setCurrentProgram would otherwise ignore as a repeat.
    currentProgram.exchange (0);
    upPresetIndex.exchange (-1);

    setParameterWithGesture ("mode", (float) target);

    // Tell the host at once rather than after the next processed block.
    applyLatencyForMode (target);
}
