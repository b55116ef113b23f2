#pragma once

// Shared pieces of the editor tests: a processor with its editor, a trace that can be read
// back, a gesture counter, and real mouse and key events through the window's peer.

#include "editor/PluginEditor.h"
#include "ReviewRender.h"
#include "TestDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace ln27test
{

inline void makeWindowManagerAtoms() { prepareTestDisplay(); }

/** Waits (bounded) until the glyph warm-up that the processor started has finished. */
inline bool waitForWarmFonts()
{
    for (int i = 0; i < 500 && ! ln27ui::fontsAreWarm(); ++i)
        juce::Thread::sleep (10);
    return ln27ui::fontsAreWarm();
}

/** Counts begin and end of gestures on every parameter of a processor. */
struct GestureCounter : public juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureCounter() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

    int open() const { return begins - ends; }

    juce::AudioProcessor& processor;
    int begins = 0, ends = 0;
};

/** A trace stream whose text can be read back. */
struct TraceCapture
{
    explicit TraceCapture (LN27AudioProcessor& p) : processor (p)
    {
        auto stream = std::make_unique<juce::MemoryOutputStream>();
        memory = stream.get();
        processor.trace->attachStream (std::move (stream));
    }

    juce::String text() const
    {
        const juce::ScopedLock sl (processor.trace->lock);
        return memory->toString();
    }

    bool contains (const juce::String& s) const { return text().contains (s); }

    juce::StringArray lines() const
    {
        juce::StringArray result;
        result.addLines (text());
        result.removeEmptyStrings();
        return result;
    }

    LN27AudioProcessor& processor;
    juce::MemoryOutputStream* memory = nullptr;
};

inline float rawValue (LN27AudioProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

inline void setPlain (LN27AudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** Runs the message loop for a moment so posted work (undo commits, async updates) lands. */
inline void pumpMessages (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** The processor and an editor with its timer stopped: the test ticks it by hand. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        makeWindowManagerAtoms();
        processor = std::make_unique<LN27AudioProcessor>();
        ASSERT_TRUE (waitForWarmFonts());
    }

    void TearDown() override
    {
        closeEditor();
        processor.reset();
    }

    LN27AudioProcessorEditor& openEditor()
    {
        editor.reset (new LN27AudioProcessorEditor (*processor));
        editor->stopTimer();
        return *editor;
    }

    /** Opens the editor and shows its content at the first tick (the fonts are warm). */
    LN27AudioProcessorEditor& openShown()
    {
        auto& e = openEditor();
        e.timerCallback();
        EXPECT_TRUE (e.contentShown);
        return e;
    }

    void closeEditor()
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        editor.reset();
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            editor->timerCallback();
    }

    /** Puts the editor in a real window, so mouse and key events go through its peer. */
    juce::ComponentPeer& putOnDesktop()
    {
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        editor->toFront (false);
        pumpMessages (50);
        return *editor->getPeer();
    }

    /** Other test programs may share the X display and put their windows over ours; the peer
        takes an event only where its window is the top one. */
    void raiseWindow()
    {
        editor->toFront (false);
        pumpMessages (5);
    }

    /** A mouse press and release at a point of the editor (window pixels). */
    void clickAt (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        raiseWindow();
        auto& peer = *editor->getPeer();
        const auto t = juce::Time::currentTimeMillis();
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods.withoutMouseButtons(), juce::MouseInputSource::defaultPressure, 0.0f, t);
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods.withFlags (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure, 0.0f, t + 1);
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods.withoutMouseButtons(), juce::MouseInputSource::defaultPressure, 0.0f, t + 2);
    }

    void mouseDownAt (juce::Point<float> p)
    {
        raiseWindow();
        auto& peer = *editor->getPeer();
        const auto t = juce::Time::currentTimeMillis();
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, {}, juce::MouseInputSource::defaultPressure, 0.0f, t);
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure, 0.0f, t + 1);
    }

    void mouseDragTo (juce::Point<float> p)
    {
        auto& peer = *editor->getPeer();
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    }

    void mouseUpAt (juce::Point<float> p)
    {
        auto& peer = *editor->getPeer();
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, {}, juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    }

    /** Centre of a content child in window pixels. */
    juce::Point<float> centreOf (juce::Component& c)
    {
        return editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    /** The editor drawn through its own paint calls, at its window size. */
    juce::Image snapshot()
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    }

    std::unique_ptr<LN27AudioProcessor> processor;
    std::unique_ptr<LN27AudioProcessorEditor> editor;
};

} // namespace ln27test
