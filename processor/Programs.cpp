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
        const auto& range = p->getNormalisableRange();
        const auto value = range.convertTo0to1 (range.snapToLegalValue (plainValue));
        p->beginChangeGesture();
        p->setValueNotifyingHost (value);
        p->endChangeGesture();
        noteValueForHost (*p, value);
    }
}

void LN27AudioProcessor::resetParameterWithGesture (const juce::String& id)
{
    if (auto* p = parameters.getParameter (id))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->getDefaultValue());
        p->endChangeGesture();
        noteValueForHost (*p, p->getDefaultValue());
    }
}

void LN27AudioProcessor::setMode (int mode)
{
    const int target = mode == 1 ? 1 : 0;
    const int current = modeValue->load() > 0.5f ? 1 : 0;
    if (target == current)
        return;

    // Each mode starts from its defaults; the bypass stays where the user left it.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ranged->paramID == "bypass" || ranged->paramID == "mode")
            continue;

        ranged->beginChangeGesture();
        ranged->setValueNotifyingHost (ranged->getDefaultValue());
        ranged->endChangeGesture();
        noteValueForHost (*ranged, ranged->getDefaultValue());
    }

    currentProgram.exchange (0);
    upPresetIndex.exchange (-1);

    setParameterWithGesture ("mode", (float) target);

    // Tell the host at once rather than after the next processed block.
    applyLatencyForMode (target);
}

void LN27AudioProcessor::noteValueForHost (const juce::AudioProcessorParameter& parameter, float normalisedValue) noexcept
{
    const auto index = parameter.getParameterIndex();
    if (index < 0 || index >= (int) valuesToAnnounce.size())
        return;

    const auto bit = juce::uint64 (1) << index;
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Announced already; an older value from elsewhere must not come back over it.
        parametersToAnnounce.fetch_and (~bit);
        return;
    }

    valuesToAnnounce[(size_t) index].store (normalisedValue);
    parametersToAnnounce.fetch_or (bit);
}

void LN27AudioProcessor::announceParametersSetElsewhere()
{
    // Off the message thread JUCE's VST3 client only queues the new values for its next
    // process call, and JUCE's own VST3 hosting hands those to the edit controller but never
    // to the host's parameter list. Set again on the message thread, a value reaches the edit
    // controller and, through performEdit, the host. It is the value set elsewhere rather than
    // the one the parameter holds now: a host that got an earlier announcement and has not
    // processed since sends that older value back with its next block, which would otherwise
    // undo the newer change. The processor usually holds this value already, so nothing moves.
    // The first change made elsewhere was no undo step, and neither is this one.
    const auto pending = parametersToAnnounce.exchange (0);
    if (pending == 0)
        return;

    const auto wasApplying = paramUndo != nullptr && paramUndo->applying;
    if (paramUndo != nullptr)
        paramUndo->applying = true;

    const auto& all = getParameters();
    for (int i = 0; i < all.size() && i < (int) valuesToAnnounce.size(); ++i)
    {
        if (((pending >> i) & 1u) == 0)
            continue;

        auto* parameter = all[i];
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (valuesToAnnounce[(size_t) i].load());
        parameter->endChangeGesture();
    }

    if (paramUndo != nullptr)
        paramUndo->applying = wasApplying;
}
