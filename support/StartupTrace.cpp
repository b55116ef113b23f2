/*
 * Writes time-stamped lines to a stream and, while its thread runs, watches two other threads for
 * stalls. About every 10 ms run() checks a probe posted to the message thread and the time of the
 * last audio callback, then reports a stall or its end. Roughly every 100 ms it also collects the
 * audio counters into one statistics line. Output goes through log(), whose lock lets several
 * threads share the stream.
 */
#include "support/StartupTrace.h"

#include <juce_events/juce_events.h>

namespace vorndiag
{

namespace
{
    using Answer = std::shared_ptr<std::atomic<double>>;

    // Runs on the message thread and stamps the moment it got its turn, so the measured delay does
    // not depend on how often the watchdog polls. Both arguments are shared, so a probe may run
    // after the trace is gone.
    void answerProbe (Answer answer, std::shared_ptr<std::atomic<bool>> alive)
    {
        if (alive->load())
            answer->store (juce::Time::getMillisecondCounterHiRes());
    }

    juce::String oneDecimal (double v) { return juce::String (v, 1); }
}

StartupTrace::StartupTrace (const juce::String& name)
    : juce::Thread (name + " startup trace"),
      alive (std::make_shared<std::atomic<bool>> (true))
{
    startMs = juce::Time::getMillisecondCounterHiRes();
}

StartupTrace::~StartupTrace()
{
    // The order matters: probes are disarmed, then the thread is woken from its wait and joined,
    // and only then is the last line written. The members are destroyed after this body, so run()
    // must have finished by then.
    alive->exchange (false);
    signalThreadShouldExit();
    notify();
    const auto before = juce::Time::getMillisecondCounterHiRes();
    stopThread (2000);
    const auto after = juce::Time::getMillisecondCounterHiRes();
    log ("trace end (plug-in closed; trace thread took " + oneDecimal (after - before) + " ms to stop)");
}

juce::String StartupTrace::formatLine (double elapsedMs, const juce::String& text)
{
    // For example, 1234.5 becomes "1234.5" padded to eight characters, so the times line up in a
    // column.
    return oneDecimal (elapsedMs).paddedLeft (' ', 8) + " ms  " + text + "\n";
}

void StartupTrace::log (const juce::String& text)
{
    // The time is taken under the lock too, so lines from different threads appear in time order.
    const juce::ScopedLock sl (lock);
    if (stream == nullptr)
        return;

    const auto line = formatLine (juce::Time::getMillisecondCounterHiRes() - startMs, text);
    const auto utf8 = line.toRawUTF8();
    // The length is in bytes, not characters, because the text may hold multi-byte UTF-8. The
    // flush hands each line on at once, so a later hang does not keep it in the buffer.
    stream->write (utf8, std::strlen (utf8));
    stream->flush();
}

void StartupTrace::attachStream (std::unique_ptr<juce::OutputStream> newStream)
{
    const juce::ScopedLock sl (lock);
    // The previous stream is destroyed while the lock is held, so no log() call can still be
    // writing to it. A null stream turns output off.
    stream = std::move (newStream);
}

double StartupTrace::sinceStart() const
{
    return juce::Time::getMillisecondCounterHiRes() - startMs;
}

void StartupTrace::run()
{
    bool quiet = false;
    double heartbeatTime = 0.0, statsTime = 0.0;
    // The cell holds -2 before the first probe, -1 while a probe is out, and otherwise the time of
    // the answer.
    auto answer = std::make_shared<std::atomic<double>> (-2.0);
    double probePostedAt = 0.0;
    double worstMessageMs = -1.0;
    bool messageLate = false;
    bool audioSeen = false;
    double lastSeenCallback = 0.0;
    int stallCount = 0;
    double lastStallReport = -1e9;
    bool stallActive = false, stallWasAudio = false;

    while (! threadShouldExit())
    {
        // 1. After 20 s, only slow periods and a heartbeat are written.
        const auto t = sinceStart();
        if (t >= 20000.0 && ! quiet)
        {
            quiet = true;
            heartbeatTime = t;
            log ("from here on: a line only when something is slow, plus a heartbeat every 10 s");
        }

        // 2. One message-thread probe at a time.
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            const auto a = answer->load();
            if (a == -1.0)
            {
                const auto wait = now - probePostedAt;
                // An unanswered probe counts with its wait so far, so a blocked message thread
                // shows up before it answers.
                worstMessageMs = juce::jmax (worstMessageMs, wait);
                if (wait > 20.0)
                    messageLate = true;
            }
            else
            {
                // A probe posted at 1000.0 and answered at 1007.5 counts as 7.5 ms. The initial -2
                // is skipped.
                if (a >= 0.0)
                    worstMessageMs = juce::jmax (worstMessageMs, a - probePostedAt);
                answer = std::make_shared<std::atomic<double>> (-1.0);
                probePostedAt = now;
                juce::MessageManager::callAsync ([answer, flag = alive] { answerProbe (answer, flag); });
            }
        }

        // 3. Ages of the audio and message threads.
        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto lastCallback = lastCallbackMs.load();
        if (lastCallback != lastSeenCallback)
        {
            audioSeen = true;
            lastSeenCallback = lastCallback;
        }
        // Zero means no callback has happened yet, which must not look like a very old one.
        const auto audioAge = lastCallback > 0.0 ? now - lastCallback : 0.0;
        const auto messageWait = answer->load() == -1.0 ? now - probePostedAt : 0.0;

        // 4.
        const bool audioStopped = audioSeen && audioAge > (double) lastBlockMs.load() + 20.0 && audioAge < 2000.0;
        const bool messageStuck = messageWait > 20.0;

        // 5. Stall report.
        if ((audioStopped || messageStuck) && stallCount < 30 && t - lastStallReport > 500.0)
        {
            ++stallCount;
            lastStallReport = t;
            const auto audioPart = audioStopped ? "audio stopped " + juce::String (juce::roundToInt (audioAge)) + " ms ago"
                                                : juce::String ("audio flowing");
            const auto messagePart = messageStuck ? "not answering for " + juce::String (juce::roundToInt (messageWait)) + " ms"
                                                  : juce::String ("answering");
            log ("STALL " + juce::String (stallCount) + ": " + audioPart + ", message thread " + messagePart + ". Snapshots:");
            stallActive = true;
            stallWasAudio = audioStopped;
        }

        // 6. Recovery.
        if (stallActive)
        {
            const bool over = stallWasAudio ? audioAge < 40.0 : messageWait <= 0.0;
            if (over)
            {
                stallActive = false;
                log ("STALL " + juce::String (stallCount) + " over ("
                     + (stallWasAudio ? "audio is back" : "message thread answering again") + ")");
            }
        }

        // 7.
        if (audioAge >= 2000.0)
            audioSeen = false;

        // 8.
        wait (10);

        // 9. Statistics.
        const auto t2 = sinceStart();
        if (t2 - statsTime >= 100.0)
        {
            statsTime = t2;
            // Reading and zeroing in one atomic step keeps a value stored in between from being
            // lost. The four counters are taken one after another, so a block may be split across
            // two lines.
            const auto blockUs = maxBlockMicros.exchange (0.0f);
            const auto gapUs = maxGapMicros.exchange (0.0f);
            const auto late = lateBlocks.exchange (0);
            const auto count = blocks.exchange (0);
            const auto audioMs = blockUs / 1000.0;
            const auto gapMs = gapUs / 1000.0;
            const bool slow = late > 0 || gapMs > 2.0 || worstMessageMs > 20.0 || messageLate;

            bool write = true;
            if (quiet)
            {
                // The heartbeat clock starts when the quiet period does, so the first forced line
                // comes 10 s later. Slow lines in between do not move it.
                if (t - heartbeatTime >= 10000.0)
                    heartbeatTime = t;
                else
                    write = slow;
            }

            if (write)
                log (juce::String (slow && quiet ? "SLOW " : "S ") + "audio_ms " + juce::String (audioMs, 3)
                     + " late " + juce::String (late) + " gap_ms " + juce::String (gapMs, 2)
                     + " msg_ms " + (worstMessageMs < 0.0 ? juce::String ("-") : juce::String (worstMessageMs, 1))
                     + " blocks " + juce::String (count));

            // Back to "nothing measured", which the line prints as "-".
            worstMessageMs = -1.0;
            messageLate = false;
        }
    }
}

} // namespace vorndiag
