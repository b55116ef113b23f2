#include "ui/Fonts.h"

#include "ui/JuceCompat.h"

#if LN27_HAS_BINARY_DATA
 #include "LN27BinaryData.h"
#endif

#include <atomic>
#include <initializer_list>
#include <memory>

#if (JUCE_LINUX || JUCE_BSD) && __has_include(<ft2build.h>)
 #include <ft2build.h>
 #include FT_FREETYPE_H
 #define LN27_CHECK_FONT_DATA_WITH_FREETYPE 1
#endif

namespace ln27ui
{

namespace
{
    // 0 idle, 1 warming, 2 warm.
    std::atomic<int> fontWarmUpState { 0 };

    juce::SpinLock preloadStatusLock;
    juce::String preloadStatus;
    std::atomic<bool> preloadStatusSet { false };

    bool launchOnLowPriorityThread (std::function<void()> job)
    {
       #if JUCE_WINDOWS
        // JUCE 7's Windows typeface made from memory reads every glyph outline through one GDI
        // device context shared by all threads, so a warm-up drawing while the editor paints
        // races on it. There the fonts count as warm at once, as when no thread can start.
        juce::ignoreUnused (job);
        return false;
       #else
        return juce::Thread::launch (juce::Thread::Priority::low, std::move (job));
       #endif
    }

    std::atomic<detail::WarmUpLauncher> warmUpLauncher { &launchOnLowPriorityThread };

    enum Slot { slotRegular = 0, slotRegularFace1 = 1, slotBold = 2, slotTypefaceRegular = 3, slotTypefaceBold = 4 };

    juce::Font fontFrom (const Fonts& fonts, int slot, float height, float kerningFactor)
    {
        const auto& typeface = fonts.slots[slot];

        // A typeface that could not be built still gives readable text.
        if (typeface == nullptr)
            return juce::Font (height).withExtraKerningFactor (kerningFactor);

        return compat::fontFromTypeface (typeface, height, kerningFactor);
    }

    int slotForFace (int face) noexcept
    {
        return face >= 2 ? slotBold : (face == 1 ? slotRegularFace1 : slotRegular);
    }

    // JUCE's FreeType typeface loads a glyph the first time it is asked for it and
    // adds it to its tables without a lock. Asking for every character up front,
    // before any other thread sees the typeface, leaves later lookups read-only.
    void loadPanelGlyphs (juce::Typeface* typeface)
    {
        if (typeface != nullptr)
            typeface->getStringWidth (detail::panelCharacters());
    }

    void setPreloadStatusOnce()
    {
        if (preloadStatusSet.exchange (true))
            return;

        const juce::String text ("not macOS");
        const juce::SpinLock::ScopedLockType lock (preloadStatusLock);
        preloadStatus = text;
    }

    void drawLine (juce::Graphics& g, const juce::Font& font, const juce::String& text)
    {
        g.setFont (font);
        g.setColour (juce::Colour (0xffffffff));
        g.drawText (text, juce::Rectangle<int> (0, 0, 640, 48), juce::Justification::centredLeft, false);
    }

    bool hasEveryTypeface (const Fonts& fonts)
    {
        for (const auto& slot : fonts.slots)
            if (slot == nullptr)
                return false;

        return true;
    }

    // JUCE 7's software renderer creates its process-wide glyph cache on first use
    // without a lock. Drawing one glyph on the thread that starts the warm-up makes
    // the cache exist before the warm-up thread can race anyone for it.
    void createRendererGlyphCache (const Fonts& fonts)
    {
        juce::Image image (juce::Image::ARGB, 16, 16, true, juce::NativeImageType());
        juce::Graphics g (image);
        g.setFont (fontFrom (fonts, slotRegular, 10.0f, 0.0f));
        g.drawSingleLineText ("A", 0, 12);
    }

    void warmUpFonts (const Fonts& fonts)
    {
        setPreloadStatusOnce();

        // Without both typefaces the fonts come from JUCE's shared default typeface,
        // which this thread must not lay out while the message thread may.
        if (hasEveryTypeface (fonts))
        {
            juce::Image image (juce::Image::ARGB, 640, 48, true, juce::NativeImageType());

            const auto sample = juce::String ("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 +-.,:;%/()[]&'!?#=<>")
                              + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 \xe2\x80\x93 \xe2\x80\x94 \xe2\x88\x92 \xe2\x80\xa6"));
            const auto sampleUpper = sample.toUpperCase();

            {
                juce::Graphics g (image);
                drawLine (g, fontFrom (fonts, slotRegularFace1, 11.0f, 0.0f),
                          juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xbe \xc3\xa9 \xe2\x9c\x93")));
            }

            for (auto height : { 7.5f, 8.5f, 9.0f, 9.5f, 10.0f, 10.5f, 11.0f, 11.5f, 12.0f,
                                 13.0f, 13.5f, 14.0f, 14.5f, 15.0f, 17.0f, 20.0f, 22.0f })
            {
                juce::Graphics g (image);

                for (int face = 0; face <= 2; ++face)
                    drawLine (g, fontFrom (fonts, slotForFace (face), height, 0.0f), sample);

                drawLine (g, fontFrom (fonts, slotBold, height, 0.08f), sampleUpper);
                drawLine (g, fontFrom (fonts, slotTypefaceBold, height, 0.0f), sample);
                drawLine (g, fontFrom (fonts, slotTypefaceRegular, height, 0.0f), sample);
            }
        }

        int expected = 1;
        fontWarmUpState.compare_exchange_strong (expected, 2);
    }

    void warmUpJob (std::shared_ptr<juce::SharedResourcePointer<Fonts>> holder)
    {
        warmUpFonts (holder->get());
    }
}

//==============================================================================
Fonts::Fonts()
{
    fontWarmUpState.exchange (0);

   #if LN27_HAS_BINARY_DATA
    slots[slotRegular] = detail::buildTypeface (LN27BinaryData::VORNPanelCnRegular_ttf,
                                            (size_t) LN27BinaryData::VORNPanelCnRegular_ttfSize);
    loadPanelGlyphs (slots[slotRegular].get());

    slots[slotRegularFace1] = slots[slotRegular];

    slots[slotBold] = detail::buildTypeface (LN27BinaryData::VORNPanelCnBold_ttf,
                                         (size_t) LN27BinaryData::VORNPanelCnBold_ttfSize);
    loadPanelGlyphs (slots[slotBold].get());

    slots[slotTypefaceRegular] = slots[slotRegular];
    slots[slotTypefaceBold] = slots[slotBold];
   #endif
}

Fonts::~Fonts()
{
    for (int i = 4; i >= 0; --i)
        slots[i] = nullptr;
}

Fonts& fontsInstance()
{
    juce::SharedResourcePointer<Fonts> holder;
    return holder.get();
}

juce::Font makeFont (float height, int face, float kerningFactor)
{
    // The font keeps its own reference to the typeface; the holder only has to
    // cover the look-up.
    juce::SharedResourcePointer<Fonts> fonts;
    return fontFrom (*fonts, slotForFace (face), height, kerningFactor);
}

juce::Font makeTypefaceFont (float height, bool bold, float kerningFactor)
{
    juce::SharedResourcePointer<Fonts> fonts;
    return fontFrom (*fonts, bold ? slotTypefaceBold : slotTypefaceRegular, height, kerningFactor);
}

void startFontWarmUp()
{
    // The job's holder is taken before the state is claimed: should this be the
    // first holder, the new Fonts resets the state and its typefaces get a job.
    auto holder = std::make_shared<juce::SharedResourcePointer<Fonts>>();

    int expected = 0;
    if (! fontWarmUpState.compare_exchange_strong (expected, 1))
        return;

    if (hasEveryTypeface (holder->get()))
        createRendererGlyphCache (holder->get());

    if (! warmUpLauncher.load() ([holder] { warmUpJob (holder); }))
        fontWarmUpState.exchange (2);
}

bool fontsAreWarm()    { return fontWarmUpState.load() == 2; }
bool fontsAreWarming() { return fontWarmUpState.load() == 1; }

juce::String getPreloadState()
{
    const juce::SpinLock::ScopedLockType lock (preloadStatusLock);
    return preloadStatus;
}

//==============================================================================
namespace
{
   #if LN27_CHECK_FONT_DATA_WITH_FREETYPE
    // JUCE 7's FreeType typeface dereferences the face without checking it when
    // FreeType rejects the data, and picks its first character map when there is
    // no Unicode one: so only data that opens as a face with a character map and
    // a family name is handed over.
    bool freeTypeCanUse (const void* data, size_t size)
    {
        FT_Library library = nullptr;
        if (FT_Init_FreeType (&library) != 0)
            return false;

        FT_Face face = nullptr;
        bool usable = false;

        if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0)
        {
            usable = face->num_glyphs > 0 && face->num_charmaps > 0 && face->family_name != nullptr;
            FT_Done_Face (face);
        }

        FT_Done_FreeType (library);
        return usable;
    }
   #else
    bool freeTypeCanUse (const void*, size_t) { return true; }
   #endif
}

namespace detail
{
    juce::Typeface::Ptr buildTypeface (const void* data, size_t size)
    {
        if (data == nullptr || size == 0 || ! freeTypeCanUse (data, size))
            return nullptr;

        auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);

        // FreeType refusing the data still leaves a typeface object, but one without
        // a face (and so without a name) that can draw nothing.
        if (typeface == nullptr || typeface->getName().isEmpty())
            return nullptr;

        return typeface;
    }

    juce::String panelCharacters()
    {
        juce::String chars;
        chars.preallocateBytes (1024);

        // Line breaks and tabs reach the typeface through text layout.
        for (juce::juce_wchar c : std::initializer_list<juce::juce_wchar> { 0x09, 0x0a, 0x0d })
            chars += juce::String::charToString (c);

        for (juce::juce_wchar c = 0x20; c <= 0x7e; ++c)
            chars += juce::String::charToString (c);

        for (juce::juce_wchar c = 0xa0; c <= 0xff; ++c)
            chars += juce::String::charToString (c);

        for (juce::juce_wchar c : std::initializer_list<juce::juce_wchar> { 0x2013, 0x2014, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2026, 0x2192, 0x2212,
                              // Not in the typefaces, but drawn by the warm-up: JUCE gives them the
                              // empty .notdef glyph, which it loads like any other.
                              0x25be, 0x2713 })
            chars += juce::String::charToString (c);

        return chars;
    }

    void setWarmUpLauncher (WarmUpLauncher launcher)
    {
        warmUpLauncher.store (launcher != nullptr ? launcher : &launchOnLowPriorityThread);
    }
}

} // namespace ln27ui
