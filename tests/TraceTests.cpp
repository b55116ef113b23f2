/*
 * Tests the startup trace from its pure line formatter up to a running watchdog thread. The tests
 * that read output hand the trace a stream writing into a shared memory block, let the trace go
 * out of scope, and only then parse the block. That order matters, because the closing line is
 * expected as the last one written.
 */
#include <gtest/gtest.h>

#include "support/StartupTrace.h"

#include <juce_events/juce_events.h>

namespace
{
    // Keeps what the trace writes readable after the trace took ownership of the stream.
    struct SharedTextStream : juce::OutputStream
    {
        explicit SharedTextStream (std::shared_ptr<juce::MemoryBlock> b) : block (std::move (b)) {}
        void flush() override { ++flushes; }
        bool setPosition (juce::int64) override { return false; }
        // Writes only append and seeking is refused, so the position is always the block's size.
        juce::int64 getPosition() override { return (juce::int64) block->getSize(); }
        bool write (const void* data, size_t n) override { block->append (data, n); return true; }

        std::shared_ptr<juce::MemoryBlock> block;
        int flushes = 0;
    };

    juce::String textOf (const juce::MemoryBlock& b) { return juce::String::fromUTF8 ((const char*) b.getData(), (int) b.getSize()); }
}

TEST (StartupTrace, LineFormat)
{
    // The time is right-aligned to eight characters with one decimal: 5.0 takes three, so five
    // spaces precede it.
    EXPECT_EQ (vorndiag::StartupTrace::formatLine (5.0, "x"), "     5.0 ms  x\n");
    EXPECT_EQ (vorndiag::StartupTrace::formatLine (1234.5, "editor: creating"), "  1234.5 ms  editor: creating\n");
    EXPECT_EQ (vorndiag::StartupTrace::formatLine (100000.0, "late"), "100000.0 ms  late\n");
    // Eleven characters exceed the width of eight, so the column grows; .75 rounds to .8.
    EXPECT_EQ (vorndiag::StartupTrace::formatLine (123456789.75, "y"), "123456789.8 ms  y\n"); // never cut
    EXPECT_EQ (vorndiag::StartupTrace::formatLine (0.04, ""), "     0.0 ms  \n");
}

TEST (StartupTrace, ThreadNameAndQuietWithoutStream)
{
    vorndiag::StartupTrace trace ("LN-27");
    EXPECT_EQ (trace.getThreadName(), "LN-27 startup trace");
    EXPECT_FALSE (trace.isThreadRunning());
    trace.log ("dropped");
    EXPECT_EQ (trace.blocks.load(), 0);
    EXPECT_EQ (trace.maxBlockMicros.load(), 0.0f);
}

TEST (StartupTrace, WritesStampedLinesAndTheEndLine)
{
    auto block = std::make_shared<juce::MemoryBlock>();
    {
        // The inner scope destroys the trace before the block is read; the third expected line
        // depends on it.
        vorndiag::StartupTrace trace ("LN-27");
        trace.attachStream (std::make_unique<SharedTextStream> (block));
        trace.log ("processor: constructed");
        trace.log (juce::CharPointer_UTF8 ("caf\xc3\xa9"));
    }
    // Without trimEnd the final newline would yield an extra empty entry and break the count of
    // three.
    const auto lines = juce::StringArray::fromLines (textOf (*block).trimEnd());
    ASSERT_EQ (lines.size(), 3);
    EXPECT_TRUE (lines[0].endsWith (" ms  processor: constructed"));
    // Holds while the elapsed time stays below a million milliseconds, where the stamp still fits
    // its eight characters.
    EXPECT_EQ (lines[0].indexOf (" ms  "), 8);
    EXPECT_TRUE (lines[1].endsWith (juce::CharPointer_UTF8 ("caf\xc3\xa9")));
    EXPECT_TRUE (lines[2].contains ("trace end (plug-in closed; trace thread took "));
    EXPECT_TRUE (lines[2].endsWith (" ms to stop)"));
}

TEST (StartupTrace, WatchdogWritesStatisticsAndStopsPromptly)
{
    auto block = std::make_shared<juce::MemoryBlock>();
    {
        vorndiag::StartupTrace trace ("LN-27");
        trace.attachStream (std::make_unique<SharedTextStream> (block));
        trace.startThread();
        // The message thread answers the probes while this loop runs.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (600);
    }
    const auto text = textOf (*block);
    const auto lines = juce::StringArray::fromLines (text.trimEnd());
    int statistics = 0;
    for (auto& l : lines)
    {
        const auto body = l.fromFirstOccurrenceOf (" ms  ", false, false);
        if (body.startsWith ("S audio_ms "))
        {
            ++statistics;
            // No audio block is reported in this test, so the late count and gap must stay at
            // zero.
            EXPECT_TRUE (body.contains (" late 0 gap_ms 0.00 msg_ms ")) << body;
            EXPECT_TRUE (body.endsWith (" blocks 0")) << body;
        }
    }
    // A lower bound, since thread timing decides how many statistics lines fit into the 600 ms
    // loop.
    EXPECT_GE (statistics, 2);
    EXPECT_TRUE (lines[lines.size() - 1].contains ("trace end"));
}
