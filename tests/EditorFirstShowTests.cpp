// The paced first show: the content waits for the glyph warm-up, at most 1.5 s after the
// first tick. The warm-up job is parked here, so the test decides when the fonts are warm.

#include "EditorFixture.h"

#include <functional>

using namespace ln27test;

namespace
{
    // Outside the fixture because parkJob is a free function and cannot reach its members. Holds
    // one job; parking another replaces it.
    std::function<void()> parkedJob;

    bool parkJob (std::function<void()> job)
    {
        parkedJob = std::move (job);
        return true;
    }

    void runParkedJob()
    {
        // Runs on the calling thread, so the job has finished when this returns. With nothing
        // parked it does nothing.
        if (auto job = std::move (parkedJob))
            job();
        // A moved-from std::function may still hold something, so it is cleared; TearDown calls
        // this again after a test that already ran the job.
        parkedJob = nullptr;
    }
}

class EditorFirstShow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        makeWindowManagerAtoms();
        // Must precede the processor, whose construction starts the warm-up.
        ln27ui::detail::setWarmUpLauncher (&parkJob);
        processor = std::make_unique<LN27AudioProcessor>(); // builds the typefaces: nothing else holds them
        trace = std::make_unique<TraceCapture> (*processor);
    }

    void TearDown() override
    {
        // The editor refers to the processor, so it goes first. The parked job then has to run
        // before processor.reset(), which would otherwise wait for a job that nothing runs.
        editor.reset();
        runParkedJob(); // the processor waits for a warm-up still running
        trace.reset();
        processor.reset();
        ln27ui::detail::setWarmUpLauncher (nullptr);
    }

    LN27AudioProcessorEditor& open()
    {
        editor = std::make_unique<LN27AudioProcessorEditor> (*processor);
        // Ticks now come only from the tests' own timerCallback calls.
        editor->stopTimer();
        return *editor;
    }

    std::unique_ptr<LN27AudioProcessor> processor;
    std::unique_ptr<TraceCapture> trace;
    std::unique_ptr<LN27AudioProcessorEditor> editor;
};

TEST_F (EditorFirstShow, WaitsForWarmFontsThenShows)
{
    ASSERT_FALSE (ln27ui::fontsAreWarm());
    auto& e = open();
    // A marker: it must survive the hidden ticks and be picked up by the first visible one.
    atomicMaxFloat (processor->meterInputPeakDb, -6.0f);

    for (int i = 0; i < 5; ++i)
        e.timerCallback();
    EXPECT_FALSE (e.contentShown);
    EXPECT_FALSE (e.content.isVisible());
    // The first tick starts the waiting time even though tickCount stays at 0.
    EXPECT_GT (e.firstTickMs, 0.0);
    EXPECT_EQ (e.tickCount, 0);
    EXPECT_FALSE (trace->contains ("editor: first timer tick"));
    EXPECT_FLOAT_EQ (processor->meterInputPeakDb.load(), -6.0f); // no meter read while hidden

    runParkedJob();
    ASSERT_TRUE (ln27ui::fontsAreWarm());
    e.timerCallback();
    EXPECT_TRUE (e.contentShown);
    EXPECT_TRUE (e.content.isVisible());
    EXPECT_EQ (e.tickCount, 1);
    EXPECT_FLOAT_EQ (e.inputFallingPeakDb, -6.0f);

    const auto text = trace->text();
    EXPECT_FALSE (text.contains ("still warming"));
    EXPECT_TRUE (text.contains ("editor: text input context unchanged (no window yet); background preload: "));
    EXPECT_TRUE (text.contains (" ms waiting; showing the window"));
    EXPECT_LT (text.indexOf ("showing the window"), text.indexOf ("editor: first timer tick"));
}

TEST_F (EditorFirstShow, ShowsAnywayAfterOneAndAHalfSeconds)
{
    auto& e = open();
    e.timerCallback();
    ASSERT_FALSE (e.contentShown);

    // Just short of 1.5 s since the first tick: still hidden.
    e.firstTickMs = juce::Time::getMillisecondCounterHiRes() - 1400.0;
    e.timerCallback();
    EXPECT_FALSE (e.contentShown);

    e.firstTickMs = juce::Time::getMillisecondCounterHiRes() - 1500.0;
    e.timerCallback();
    EXPECT_TRUE (e.contentShown);
    EXPECT_FALSE (ln27ui::fontsAreWarm());

    const auto lines = trace->lines();
    // Index of the timeout line, or -1, which the next check turns into a stop before the list is
    // indexed.
    const int still = [&] { for (int i = 0; i < lines.size(); ++i) if (lines[i].endsWith ("editor: fonts still warming after 1.5 s; showing the window anyway")) return i; return -1; }();
    ASSERT_GE (still, 0);
    ASSERT_LT (still + 3, lines.size());
    EXPECT_TRUE (lines[still + 1].contains ("editor: text input context unchanged (no window yet); background preload: "));
    // The prefix accepts 1500 up to just under 1510 ms, as the tick follows right after the start
    // was moved.
    EXPECT_TRUE (lines[still + 2].contains ("editor: fonts warm after 150"));
    EXPECT_TRUE (lines[still + 2].endsWith (" ms waiting; showing the window"));
    EXPECT_TRUE (lines[still + 3].endsWith ("editor: first timer tick"));
}

TEST_F (EditorFirstShow, NeverShownEditorClosesCleanly)
{
    {
        auto& e = open();
        e.timerCallback();
        EXPECT_FALSE (e.contentShown);
        // Closes the editor while the warm-up is still parked; the trace belongs to the processor
        // and stays readable.
        editor.reset();
    }
    const auto text = trace->text();
    EXPECT_TRUE (text.contains ("editor: closed"));
    EXPECT_TRUE (text.trimEnd().endsWith ("editor: fully destroyed"));
}
