#pragma once

// Shared pieces of the widget tests: a desktop window that real mouse events go through,
// a gesture counter on real parameters, and pixel helpers.

#include "ReviewRender.h"
#include "TestDisplay.h"

#include "processor/PluginProcessor.h"
#include "ui/Fonts.h"
#include "ui/Skin.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <unistd.h>
#endif

#include <map>

namespace ln27test
{

//==============================================================================
/** Keeps the shared typefaces alive for the whole run, so font calls don't rebuild them. */
struct FontsEnvironment : ::testing::Environment
{
    void SetUp() override    { fonts = std::make_unique<juce::SharedResourcePointer<ln27ui::Fonts>>(); }
    void TearDown() override { fonts.reset(); }

    std::unique_ptr<juce::SharedResourcePointer<ln27ui::Fonts>> fonts;
};

inline ::testing::Environment* const fontsEnvironment = ::testing::AddGlobalTestEnvironment (new FontsEnvironment);

//==============================================================================
/** Counts begin and end gestures on the parameters it listens to, and notes any begin that
    arrives while a gesture of the same parameter is still open. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (std::initializer_list<juce::AudioProcessorParameter*> params)
    {
        for (auto* p : params)
        {
            p->addListener (this);
            watched.add (p);
        }
    }

    ~GestureCounter() override
    {
        for (auto* p : watched)
            p->removeListener (this);
    }

    void parameterValueChanged (int, float) override { ++valueChanges; }

    void parameterGestureChanged (int index, bool starting) override
    {
        auto& open = openByIndex[index];

        if (starting)
        {
            ++begins;
            if (open > 0)
                ++nested;
            ++open;
        }
        else
        {
            ++ends;
            if (open == 0)
                ++unmatchedEnds;
            else
                --open;
        }
    }

    int openGestures() const
    {
        int n = 0;
        for (auto& kv : openByIndex)
            n += kv.second;
        return n;
    }

    bool balanced() const { return begins == ends && nested == 0 && unmatchedEnds == 0 && openGestures() == 0; }

    void reset() { begins = ends = nested = unmatchedEnds = valueChanges = 0; openByIndex.clear(); }

    juce::Array<juce::AudioProcessorParameter*> watched;
    std::map<int, int> openByIndex;
    int begins = 0, ends = 0, nested = 0, unmatchedEnds = 0, valueChanges = 0;
};

//==============================================================================
// JUCE reads the atoms once, when it first opens the display: make them before anything can.
inline const bool testDisplayPrepared = (prepareTestDisplay(), true);

//==============================================================================
/** A top-level window holding one widget at (10, 10), so that mouse events go through JUCE's
    own mouse source, hit testing, enter and exit, drag tracking and double-click counting. */
struct DesktopHost
{
    DesktopHost (juce::Component& widget, int width, int height)
    {
        // Test programs run side by side on one X server: each process puts its windows in a
        // place of its own, so a pointer warped by one never lands in another's window.
        holder.setBounds (origin().x, origin().y, width + 20, height + 20);
        holder.addAndMakeVisible (widget);
        widget.setBounds (10, 10, width, height);
        holder.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        holder.setVisible (true);
    }

    ~DesktopHost()
    {
        holder.removeFromDesktop();
    }

    static juce::Point<int> origin()
    {
       #if JUCE_LINUX
        const auto slot = (int) (getpid() % 40);
       #else
        const auto slot = 0;
       #endif
        return { 20 + (slot % 5) * 250, 20 + (slot / 5) * 120 };
    }

    juce::Component holder;
};

/** Sends mouse events to a host's window through its peer, with a clock of its own that
    puts one second between separate clicks so that none count as a double-click. */
struct Mouse
{
    explicit Mouse (DesktopHost& hostToUse) : host (hostToUse) {}

    ~Mouse() { juce::ModifierKeys::currentModifiers = {}; }

    // Positions are in the widget's coordinates (the widget sits at (10, 10) in the window).
    void move (juce::Point<float> p)                { send (p, {}); }
    void down (juce::Point<float> p)                { send (p, buttons()); }
    void drag (juce::Point<float> p)                { send (p, buttons()); }
    void up (juce::Point<float> p)                  { send (p, {}); }

    void click (juce::Point<float> p)
    {
        nextClick();
        move (p);
        down (p);
        up (p);
    }

    void doubleClick (juce::Point<float> p)
    {
        nextClick();
        move (p);
        down (p);
        up (p);
        time += 80;
        down (p);
        up (p);
    }

    void nextClick() { time += 1000; }

    void setShift (bool on)
    {
        juce::ModifierKeys::currentModifiers = on ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier)
                                                  : juce::ModifierKeys();
        shift = on;
    }

    juce::ModifierKeys buttons() const
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                   | (shift ? juce::ModifierKeys::shiftModifier : 0));
    }

    void send (juce::Point<float> p, juce::ModifierKeys mods)
    {
        time += 16;
        if (auto* peer = host.holder.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p + juce::Point<float> (10.0f, 10.0f),
                                    mods.withFlags (shift ? juce::ModifierKeys::shiftModifier : 0),
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time);
    }

    DesktopHost& host;
    juce::int64 time = juce::Time::currentTimeMillis();
    bool shift = false;
};

//==============================================================================
/** Counts a component's repaint requests as they are made, through the cached-image hook that
    Component::repaint calls first; no paint has to happen. The component owns the spy, and
    while it is installed it paints nothing itself. */
struct RepaintSpy : juce::CachedComponentImage
{
    static RepaintSpy& installOn (juce::Component& c)
    {
        auto* spy = new RepaintSpy();
        c.setCachedComponentImage (spy);
        return *spy;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override                          { ++requests; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++requests; return true; }
    void releaseResources() override {}

    int requests = 0;
};

//==============================================================================
/** A mouse event for calling a handler directly (for events JUCE's mouse source never sends,
    such as a release without a press). */
inline juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, p, now, 1, false);
}

//==============================================================================
inline juce::RangedAudioParameter& param (LN27AudioProcessor& p, const char* id)
{
    return *p.parameters.getParameter (id);
}

inline float plainValue (juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}

inline void setPlain (juce::RangedAudioParameter& p, float v)
{
    p.setValueNotifyingHost (p.convertTo0to1 (v));
}

//==============================================================================
/** How far a pixel has moved from `from` towards `to`, 0 .. 1, over the channel that differs most. */
inline float mixFraction (juce::Colour pixel, juce::Colour from, juce::Colour to)
{
    const int dr = to.getRed() - from.getRed(), dg = to.getGreen() - from.getGreen(), db = to.getBlue() - from.getBlue();
    const auto ar = std::abs (dr), ag = std::abs (dg), ab = std::abs (db);

    if (ar >= ag && ar >= ab && ar > 0) return (float) (pixel.getRed() - from.getRed()) / (float) dr;
    if (ag >= ab && ag > 0)             return (float) (pixel.getGreen() - from.getGreen()) / (float) dg;
    if (ab > 0)                         return (float) (pixel.getBlue() - from.getBlue()) / (float) db;
    return 0.0f;
}

/** Renders a component the way it paints itself, on an opaque background. */
inline juce::Image snapshot (juce::Component& c, juce::Colour background, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

/** Selects a skin for a scope and puts the dark one back afterwards. */
struct ScopedSkin
{
    explicit ScopedSkin (bool light) { ln27ui::selectSkin (light); }
    ~ScopedSkin() { ln27ui::selectSkin (false); }
};

inline const char* skinName (bool light) { return light ? "light" : "dark"; }

} // namespace ln27test
