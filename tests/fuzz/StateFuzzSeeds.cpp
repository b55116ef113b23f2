// Writes state blobs of the processor into a folder, as seeds for StateFuzz.

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <iostream>

namespace
{
    juce::MemoryBlock save (LN27AudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Builds JUCE's binary XML form by hand: four magic bytes, the text's length, the text and a
    // zero byte, so n bytes of text give n + 9. Doing it here rather than through an XmlElement
    // keeps odd or damaged text exactly as written.
    juce::MemoryBlock blobOf (const juce::String& xml)
    {
        juce::MemoryBlock block;
        {
            // The stream trims the block to the bytes written when it is destroyed, so it must go
            // out of scope before the block is returned.
            juce::MemoryOutputStream out (block, false);
            const auto* utf8 = xml.toRawUTF8();
            const auto n = std::strlen (utf8);
            out.writeInt (0x21324356);
            out.writeInt ((int) n);
            out.write (utf8, n);
            out.writeByte (0);
        }
        return block;
    }

    // Takes the value in the parameter's own units and maps it to 0..1 itself. The id must be one
    // the processor has, as the pointer is used straight away.
    void setPlain (LN27AudioProcessor& p, const char* id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: StateFuzzSeeds <folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
        return 1;

    int count = 0;
    auto write = [&] (const juce::String& name, const juce::MemoryBlock& blob)
    {
        if (folder.getChildFile (name).replaceWithData (blob.getData(), blob.getSize()))
            ++count;
    };

    {
        // One processor makes three seeds in turn, each on top of what the last one set:
        // bottom-up.bin therefore starts from program 7, not from the defaults.
        LN27AudioProcessor p;
        write ("default.bin", save (p));

        p.setCurrentProgram (7);
        setPlain (p, "input", 3.7f);
        setPlain (p, "upRatio", 2.35f);
        p.editorWidth.store (1111);
        write ("program7.bin", save (p));

        p.setMode (1);
        p.applyUpPreset (2);
        write ("bottom-up.bin", save (p));
    }

    const juce::String declaration ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");
    write ("version1.bin", blobOf (declaration + "<LN27 uiWidth=\"900\" program=\"3\"><PARAM id=\"threshold\" value=\"-7.0\"/>"
                                                 "<PARAM id=\"mix\" value=\"55.5\"/></LN27>"));
    write ("version2.bin", blobOf (declaration + "<LN27 stateVersion=\"2\" application=\"x\" userPreset=\"4\">"
                                                 "<PARAM id=\"attack\" value=\"3.5\"/></LN27>"));
    // The root has a threshold attribute beside its PARAM child, and that child's value is not a
    // number.
    write ("version3.bin", blobOf (declaration + "<LN27 stateVersion=\"3\" threshold=\"-12.5\" uiWidth=\"950\" uiDesign=\"950\" "
                                                 "upPreset=\"9\"><PARAM id=\"upRange\" value=\"nan\"/></LN27>"));
    write ("lowercase.bin", blobOf (declaration + "<ln27 stateVersion=\"4\" extra=\"a &amp; b &#x41;\"><!-- c -->"
                                                  "<PARAM id='mode' value='1'/><![CDATA[x]]></ln27>"));
    // Damaged: binary attributes, which once made the loader allocate what their text said.
    write ("base64-negative.bin", blobOf (declaration + "<LN27 stateVersion=\"4\"><PARAM id=\"attack\" value=\"10.0\"/>"
                                                        "<PARAM id=\"threshold\" base64:value=\"-3.0\"/></LN27>"));
    write ("base64-huge.bin", blobOf (declaration + "<LN27 stateVersion=\"4\"><PARAM id=\"attack\" value=\"10.0\"/>"
                                                    "<PARAM id=\"threshold\" base64:value=\"2000000000.AAAA\"/></LN27>"));
    std::cout << "wrote " << count << " seeds to " << folder.getFullPathName() << "\n";
    // Three seeds come from the processor and six from text. A new seed needs this number raised,
    // or a full run reports failure.
    return count == 9 ? 0 : 1;
}
