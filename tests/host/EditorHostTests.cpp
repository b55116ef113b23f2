// Opens the product's editor of the built VST3 through JUCE's VST3 hosting, resizes it as a
// host would and closes it.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "../TestDisplay.h"

namespace
{
    std::unique_ptr<juce::AudioPluginInstance> loadForEditor()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, LN27_VST3_BUNDLE);
        if (types.size() != 1)
        {
            ADD_FAILURE() << "expected one plug-in in " << LN27_VST3_BUNDLE;
            return {};
        }

        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // As a host closes a view: the editor goes first (the plug-in's view is detached from the
    // window), then the window. JUCE 7.0.5's embedding component answers each configure event of
    // the plug-in's window with a message that holds a bare pointer to itself; the view is
    // settled and hidden first so that none is still queued when it goes.
    void closeView (std::unique_ptr<juce::AudioProcessorEditor>& view)
    {
        pump (300);
        view->setVisible (false);
        pump (200);
        view.reset();
        pump (50);
    }

    // The width the plug-in saved for its editor, read back from its state.
    int savedEditorWidth (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);

        // The host keeps the plug-in's own blob base64-encoded in its "IComponent" element.
        const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
            return -1;
        juce::MemoryBlock blob;
        blob.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText());
        if (blob.getSize() <= 8)
            return -1;

        // Past the blob's 8-byte header: the XML text.
        const auto text = juce::String::fromUTF8 ((const char*) blob.getData() + 8, (int) blob.getSize() - 8);
        const auto at = text.indexOf ("uiWidth=\"");
        return at < 0 ? -1 : text.substring (at + 9).getIntValue();
    }
}

TEST (EditorHost, OpensResizesAndCloses)
{
    ln27test::prepareTestDisplay();
    auto instance = loadForEditor();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (instance->hasEditor());

    {
        std::unique_ptr<juce::AudioProcessorEditor> view (instance->createEditorIfNeeded());
        ASSERT_NE (view, nullptr);

        view->setTopLeftPosition (20, 20);
        view->addToDesktop (0);
        view->setVisible (true);
        pump (300);

        // The product's editor opens at its design size.
        EXPECT_EQ (view->getWidth(), 760);
        EXPECT_EQ (view->getHeight(), 540);

        for (int width : { 570, 1140, 1520 })
        {
            SCOPED_TRACE (width);
            const int height = juce::roundToInt (width * 540.0 / 760.0);
            view->setSize (width, height);
            pump (200);
            EXPECT_EQ (view->getWidth(), width);
            EXPECT_EQ (view->getHeight(), height);
            // The plug-in's editor followed: it keeps its width for the next view and the state.
            EXPECT_EQ (savedEditorWidth (*instance), width);
        }

        closeView (view);
    }
    pump (100);

    // A second view opens at the last width.
    {
        std::unique_ptr<juce::AudioProcessorEditor> view (instance->createEditorIfNeeded());
        ASSERT_NE (view, nullptr);
        view->addToDesktop (0);
        view->setVisible (true);
        pump (300);
        EXPECT_EQ (view->getWidth(), 1520);
        closeView (view);
    }
    pump (100);

    instance->releaseResources();
    instance.reset();
}
