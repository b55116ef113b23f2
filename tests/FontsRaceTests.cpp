// Draws text with the shared typefaces on the message thread while the glyph
// warm-up draws with the same typefaces on its own thread. Meant to be run
// under ThreadSanitizer as well (scripts/run-tsan.sh), which reports any
// unsynchronised glyph loading.

#include <gtest/gtest.h>

#include "ui/Fonts.h"

#include <functional>

namespace
{
    // The warm-up thread starts its job only once the message thread is drawing,
    // so the two always overlap, however fast the job is.
    juce::WaitableEvent messageThreadDrawing;

    bool launchAfterMessageThreadDraws (std::function<void()> job)
    {
        return juce::Thread::launch (juce::Thread::Priority::low, [job]
        {
            messageThreadDrawing.wait (-1);
            job();
        });
    }

    int drawPanelText (juce::Image& image)
    {
        const auto text = ln27ui::detail::panelCharacters();
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        int drawn = 0;

        for (auto height : { 7.5f, 9.0f, 11.0f, 13.5f, 17.0f, 22.0f })
        {
            for (int face = 0; face <= 2; ++face)
            {
                g.setFont (ln27ui::makeFont (height, face, face == 2 ? 0.08f : 0.0f));
                g.drawText (text, image.getBounds(), juce::Justification::centredLeft, false);
                ++drawn;
            }

            for (bool bold : { false, true })
            {
                g.setFont (ln27ui::makeTypefaceFont (height, bold, 0.0f));
                g.drawFittedText (text.toUpperCase(), image.getBounds(), juce::Justification::centred, 2);
                ++drawn;
            }
        }

        return drawn;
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
    ln27ui::detail::setWarmUpLauncher (&launchAfterMessageThreadDraws);

    {
        juce::SharedResourcePointer<ln27ui::Fonts> fonts;
        ASSERT_NE (fonts->slots[0], nullptr);
        ASSERT_NE (fonts->slots[2], nullptr);

        ln27ui::startFontWarmUp();
        ASSERT_TRUE (ln27ui::fontsAreWarming());

        juce::Image image (juce::Image::ARGB, 640, 48, true, juce::NativeImageType());
        int rounds = 0;

        // Bounded, so a job that never ends fails the test instead of hanging it.
        for (; rounds < 20000 && ! ln27ui::fontsAreWarm(); ++rounds)
        {
            drawPanelText (image);
            messageThreadDrawing.signal();
        }

        EXPECT_TRUE (ln27ui::fontsAreWarm());
        EXPECT_GE (rounds, 1);
        EXPECT_TRUE (anyPixelLit (image));
    }

    ln27ui::detail::setWarmUpLauncher (nullptr);
}
