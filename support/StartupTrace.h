#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace vorndiag
{

// Timestamped diagnostic line writer with a watchdog for audio and message-thread stalls.
// Without an attached stream every line is dropped after the lock; the watchdog only runs
// when someone starts the thread.
class StartupTrace : public juce::Thread
{
public:
    explicit StartupTrace (const juce::String& name);
    ~StartupTrace() override;

    void log (const juce::String& text);
    void run() override;

    // Hands the trace an output stream (it takes ownership); for diagnostics and tests.
    void attachStream (std::unique_ptr<juce::OutputStream> newStream);

    static juce::String formatLine (double elapsedMs, const juce::String& text);

    juce::CriticalSection lock;
    std::unique_ptr<juce::OutputStream> stream;
    double startMs = 0.0;
    std::shared_ptr<std::atomic<bool>> alive;

    // Audio-thread statistics, taken by the watchdog.
    std::atomic<float> maxBlockMicros { 0.0f };
    std::atomic<float> maxGapMicros { 0.0f };
    std::atomic<int> lateBlocks { 0 };
    std::atomic<int> blocks { 0 };
    std::atomic<double> lastCallbackMs { 0.0 };
    std::atomic<float> lastBlockMs { 0.0f };

private:
    double sinceStart() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StartupTrace)
};

} // namespace vorndiag
