#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace ln27ui
{

/** The two embedded panel typefaces, built once per process and shared through
    juce::SharedResourcePointer<Fonts>.

    Slots 1 and 3 hold the same object as slot 0 (Regular), slot 4 the same as
    slot 2 (Bold). A slot is empty only when its typeface could not be built.
    Every glyph the panel draws is loaded while the typefaces are built, so after
    construction the typefaces are only read, from any thread.
*/
struct Fonts
{
    Fonts();
    ~Fonts();

    juce::Typeface::Ptr slots[5];
};

/** The shared instance. Takes and drops a temporary holder, so the result stays
    valid only while another holder (the processor's, an editor's) keeps it alive. */
Fonts& fontsInstance();

/** Face 0 and 1 (and anything below 1) give Regular, 2 and above Bold. */
juce::Font makeFont (float height, int face, float kerningFactor);

/** Regular or Bold from the typeface slots 3 and 4. */
juce::Font makeTypefaceFont (float height, bool bold, float kerningFactor);

/** Starts the background glyph warm-up once per Fonts instance: 0 (idle) -> 1
    (warming) -> 2 (warm). When no thread can be started the fonts count as warm. */
void startFontWarmUp();

bool fontsAreWarm();
bool fontsAreWarming();

/** Background-preload status for the editor's first-show trace; empty until the
    first warm-up job of the process has started. */
juce::String getPreloadState();

namespace detail
{
    /** Builds a typeface from font file data; null when the data gives no usable face. */
    juce::Typeface::Ptr buildTypeface (const void* data, size_t size);

    /** Every character the panel draws with the embedded typefaces, including the
        few outside them that the warm-up draws. */
    juce::String panelCharacters();

    /** How the warm-up job gets its thread; returns false when none could be started. */
    using WarmUpLauncher = bool (*) (std::function<void()> job);

    /** Replaces the launcher, for tests; nullptr restores juce::Thread::launch at low priority. */
    void setWarmUpLauncher (WarmUpLauncher launcher);
}

} // namespace ln27ui
