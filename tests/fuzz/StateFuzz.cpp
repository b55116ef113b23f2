// libFuzzer target: any bytes handed to setStateInformation.
//
// Besides the sanitizers' own checks it traps when a load or a save throws (the fuzzing build
// lets through what a host never sees), when a load leaves a parameter that is not a finite
// number, or when a state saved after the load is refused or does not load back to itself. The
// run script sets an allocation limit, so that an input which makes the loader allocate far
// beyond its own size is a finding too.

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
    LN27AudioProcessor* processor = nullptr;

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    juce::String textOf (const juce::MemoryBlock& blob)
    {
        return blob.getSize() > 9 ? juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9)
                                  : juce::String();
    }

    void loadAndCheck (const std::uint8_t* data, std::size_t size)
    {
        processor->setStateInformation (data, (int) size);

        // A plug-in wrapper may hand over more bytes than there are; while the blob's own length
        // field stays inside the data, nothing past it may be read (the input buffer is exactly
        // size bytes, so the address sanitizer sees any such read).
        if (size > 8)
        {
            const auto length = (std::int32_t) juce::ByteOrder::littleEndianInt (data + 4);
            if (length > 0 && (std::size_t) length + 8 <= size)
                processor->setStateInformation (data, (int) size + 4096);
        }

        for (auto* parameter : processor->getParameters())
            if (! std::isfinite (parameter->getValue()))
                __builtin_trap();

        // A state of our own always loads, and a real load always asks the undo recorder to
        // forget (nothing here runs the message loop that would act on it).
        const auto first = save();
        processor->paramUndo->clearRequested.store (false);
        processor->setStateInformation (first.getData(), (int) first.getSize());
        if (! processor->paramUndo->clearRequested.load())
            __builtin_trap();
        const auto second = save();
        if (first != second)
        {
            std::fprintf (stderr, "StateFuzz: saved states differ:\n%s\n%s\n", textOf (first).toRawUTF8(),
                          textOf (second).toRawUTF8());
            __builtin_trap();
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never torn down: the fuzzer ends with exit(), and static teardown would shut JUCE down
    // after the statics it relies on were gone.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInitialiser);
    processor = new LN27AudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max() - 8192)
        return 0;

    try
    {
        loadAndCheck (data, size);
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "StateFuzz: exception thrown: %s\n", e.what());
        __builtin_trap();
    }
    catch (...)
    {
        std::fprintf (stderr, "StateFuzz: exception thrown\n");
        __builtin_trap();
    }

    return 0;
}
