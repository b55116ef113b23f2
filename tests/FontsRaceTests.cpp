// Draws text with the shared typefaces on the message thread while the glyph
// warm-up draws with the same typefaces on its own thread. Meant to be run
// under ThreadSanitizer as well (scripts/run-tsan.sh), which reports any
// glyph loading that is not ordered with the other thread's use of the glyph.
//
// ThreadSanitizer needs no real overlap in time, only accesses that nothing
// orders: the message thread therefore draws its first round before it looks
// at the warm-up state, since seeing the job's final state store would order
// everything the job did before it.

#include <gtest/gtest.h>

#include "ui/Fonts.h"

namespace
{
    void drawPanelText (juce::Image& image)
    {
        const auto text = ln27ui::detail::panelCharacters();
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);

        for (auto height : { 7.5f, 9.0f, 11.0f, 13.5f, 17.0f, 22.0f })
        {
            for (int face = 0; face <= 2; ++face)
            {
                g.setFont (ln27ui::makeFont (height, face, face == 2 ? 0.08f : 0.0f));
                g.drawText (text, image.getBounds(), juce::Justification::centredLeft, false);
            }

            for (bool bold : { false, true })
            {
                g.setFont (ln27ui::makeTypefaceFont (height, bold, 0.0f));
                g.drawFittedText (text.toUpperCase(), image.getBounds(), juce::Justification::centred, 2);
            }
        }
    }

    bool anyPixelLit (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;

        return false;
    }
}

TEST (FontsRace, MessageThreadDrawsWhileTheWarmUpRuns)
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());

    {
        juce::SharedResourcePointer<ln27ui::Fonts> fonts;
        ASSERT_NE (fonts->slots[0], nullptr);
        ASSERT_NE (fonts->slots[2], nullptr);

        juce::Image image (juce::Image::ARGB, 640, 48, true, juce::NativeImageType());

        ln27ui::startFontWarmUp();
        drawPanelText (image);

        // Bounded, so a job that never ends fails the test instead of hanging it.
        for (int rounds = 0; rounds < 20000 && ! ln27ui::fontsAreWarm(); ++rounds)
            drawPanelText (image);

        EXPECT_TRUE (ln27ui::fontsAreWarm());
        EXPECT_TRUE (anyPixelLit (image));
    }
}
